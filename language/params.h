// The parameter list of an instruction, and the parser step of the interpreter.
//
// Parameters are separated by blanks. Each is one of:
//   *                not given (type 0)
//   /                two parameters not given (a range start and end)
//   =                the separator of SET, FRML and the like: the parameters end there
//                    and the handler reads the rest of the line as its expression
//   a date or entry  1990:1, 1990:1:15, 3//5, 12: an INTEGER entry
//   a number         INTEGER or REAL
//   a quoted text    STRING: value = pointer to the text
//   a name           a variable: its value (scalars) or object (arrays, series ...), with
//                    its type; an unknown word: a keyword, its text (at most 16
//                    characters, upper case, blank-padded) in the value and second words
//                    with type LABEL
//   an expression    compiled and evaluated once: its value and type
// Instructions whose handlers read their own rest of line get no parameter parsing
// (their parse mode in instruction_list.h).
#pragma once
#include "language/parsed.h"
#include "language/types.h"

class TextSource;
struct InstructionEntry;

// Parses the parameters up to the end of the statement (the line end is left unread).
void ParseParameters(TextSource& source);
// True when the list ended at "=" (the "=" is read; the rest of the line follows).
bool ParametersEndedAtEquals();


// How the parser takes a parameter. Most parameters are evaluated once, as they are
// read; an instruction that evaluates an expression at every entry keeps it as compiled
// code (Formula), and one that stores results into variables takes the variable itself
// (Variable: a name, declared with the instruction's type when it is unknown, optionally
// followed by "<<" and an INTEGER value the instruction takes in place of what it finds).
//   Formula:  value = the code (temporary memory, like an expression option's), second =
//             the type it was compiled to, type word kTypeFormulaAny.
//   Variable: value = the address of its INTEGER or REAL storage, second = the value after
//             "<<" (kIntegerNotGiven without one), type word kTypeReferenceInteger or
//             kTypeReferenceReal. Error 115 for a name that is no scalar INTEGER or REAL
//             variable or for more than a name.
// Target: a Variable for a name that is unknown or a scalar, a Value otherwise (an array or
// a series, which the instruction fills itself).
// AnyVariable: a Variable that may also be a COMPLEX, LABEL or STRING variable: type word
// the reference type of the variable's type (ElementOf gives that type back), value the
// address of its storage (two reals; 16 characters; a text record).
// AnyTarget: an AnyVariable for a name that is unknown or a scalar, a Value otherwise.
enum class ParameterForm : unsigned char { Value, Formula, Variable, Target, AnyVariable, AnyTarget };
// Sets how the parameters of an instruction (by code) are taken: form(i) for parameter
// i from 1; Formula parameters are compiled to `type`, and unknown Variable names declared
// with it.
void SetParameterForms(int code, ParameterForm (*form)(int parameter), TypeCode type);

// The text of a keyword parameter (type LABEL), trailing blanks dropped; empty otherwise.
void ParameterWord(int i, char* out17);

// The parser step of the interpreter: the option field, then the parameters.
void ParseInstruction(InstructionEntry& entry, TextSource& source);
// Installs ParseInstruction and the resets of parsing state.
void InitializeInstructionParsing();
