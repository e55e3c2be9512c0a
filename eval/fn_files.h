// Expressions and the workspace's surroundings: the file name behind an I/O unit and its
// parts, binding a file name to the unit %FILE, environment variables, the program's
// directory; and series numbers by label picture or from a row or column of an array of
// series.
#pragma once
#include "eval/builtins.h"

void BuiltinUnitFn(const BuiltinRecord&);      // %UNITFN(unit)
void BuiltinUnitFnPath(const BuiltinRecord&);  // %UNITFNPATH(unit)
void BuiltinUnitFnRoot(const BuiltinRecord&);  // %UNITFNROOT(unit)
void BuiltinUnitFnExt(const BuiltinRecord&);   // %UNITFNEXT(unit)
void BuiltinFile(const BuiltinRecord&);        // %FILE(name)
void BuiltinGetEnv(const BuiltinRecord&);      // %GETENV(variable)
void BuiltinExecPath(const BuiltinRecord&);    // %EXECPATH()
void BuiltinSLike(const BuiltinRecord&);       // %SLIKE(picture)
void BuiltinSRow(const BuiltinRecord&);        // %SROW(series array, i)
void BuiltinSCol(const BuiltinRecord&);        // %SCOL(series array, j)
