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

class TextSource;
struct InstructionEntry;

// Parses the parameters up to the end of the statement (the line end is left unread).
void ParseParameters(TextSource& source);
// True when the list ended at "=" (the "=" is read; the rest of the line follows).
bool ParametersEndedAtEquals();


// The text of a keyword parameter (type LABEL), trailing blanks dropped; empty otherwise.
void ParameterWord(int i, char* out17);

// The parser step of the interpreter: the option field, then the parameters.
void ParseInstruction(InstructionEntry& entry, TextSource& source);
// Installs ParseInstruction and the resets of parsing state.
void InitializeInstructionParsing();
