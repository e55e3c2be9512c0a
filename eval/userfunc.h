// Calls of functions written in the command language (opcode 24).
//
// The operand of opcode 24 is the address of the function's block header, eight or more
// words:
//   [0] header length   [1] kind (2: function)   [2] the address of the LocalFrame
//   [3] number of parameters plus one             [6] activations in progress
//   [7] word index of the result slot             [8...] each parameter's slot index, with
//                                                  bit 32 set for a reference parameter
// A frame slot is four words: declared type, value (scalars: the address of the slot's
// own storage; objects and references: the object or the caller's variable; 0 when no
// argument was given), the type of what the slot holds now (a scalar slot holds its
// reference type; 0 nothing) and the slot's own object.
//
// The arguments are the entries above the value stack top after it is moved down by the
// parameter count, the first argument lowest. Scalars are copied into the slots' storage,
// everything else (and reference parameters) is bound by address. An array result is a
// new array in the caller's temporary level. A call of a function that is already running
// (recursion) saves the frame and the scalar storage first and restores them afterwards.
#pragma once
#include "eval/evaluator.h"


inline constexpr Word kUserFunctionByReference = Word{1} << 32;
inline constexpr int kMaxFunctionDepth = 32;

// Opcode 24: pops the arguments, runs the function (through the evaluator's hooks, 302
// when the language has not filled them) and pushes its value.
void CallUserFunction(Word function);
