// DECLARE: global variables of a type.
#pragma once

// The handler of DECLARE.
void InstrDeclare();
// DIMENSION name(rows[,columns]) ...: sizes arrays (a name not declared yet becomes a
// VECTOR or RECTANGULAR array).
void InstrDimension();
