// Model functions (members, dependent variables, coefficients, lag sums, the companion
// matrix and its largest root, storing and finding members) and the operators that build
// models: equation ~ equation, model ~ equation, model + model and assignment.
#pragma once
#include <cstdint>

#include "eval/builtins.h"

// Carries out the operator variant on the value stack; false when it is no model operator.
bool OpModelOperator(std::int32_t opcode);

void BuiltinModelSize(const BuiltinRecord& self);
void BuiltinModelDepVars(const BuiltinRecord& self);
void BuiltinModelGetCoeffs(const BuiltinRecord& self);
void BuiltinModelSetCoeffs(const BuiltinRecord& self);
void BuiltinModelGetVcv(const BuiltinRecord& self);
void BuiltinModelSetVcv(const BuiltinRecord& self);
void BuiltinModelEqn(const BuiltinRecord& self);
void BuiltinModelSubstEct(const BuiltinRecord& self);
void BuiltinModelLagSums(const BuiltinRecord& self);
void BuiltinModelLagMatrix(const BuiltinRecord& self);
void BuiltinModelCompanion(const BuiltinRecord& self);
void BuiltinModelLargestRoot(const BuiltinRecord& self);
void BuiltinModelPoke(const BuiltinRecord& self);
void BuiltinModelFind(const BuiltinRecord& self);
void BuiltinModelLabel(const BuiltinRecord& self);
