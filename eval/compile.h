// The entry point of the expression compiler as the instructions that read expressions
// call it. The compiler (part of the command language) installs itself in the evaluator's
// hooks; until it does, compiling raises error 619.
#pragma once
#include "eval/evaluator.h"

class TextSource;

// What the compiler reads.
inline constexpr int kCompileStatement = 0;  // the rest of the statement (COMPUTE)
inline constexpr int kCompileField = 1;      // one blank-separated field (DISPLAY items, parameters)

// Compiles one expression from the source, stopping where the context ends it. The code
// lives in temporary memory; null after a reported compile error. wantedType 0 takes any
// type; otherwise the result is converted to it (or error 122).
ExpressionCode* CompileExpression(int wantedType, int context, TextSource& source);
