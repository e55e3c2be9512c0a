// The option field of an instruction: NAME(option,option,...).
//
// Each option is matched on the first three letters of its word against the instruction's
// option descriptors (a key of one or two letters only by an equal word); the first
// descriptor with those letters wins, after a synonym an option declares has rewritten
// the word to the option's name. Forms: NAME (switch on), NONAME (switch off), NAME=choice (first three letters
// of a choice word, or an INTEGER expression giving its number), NAME=expression,
// NAME="text", NAME=object. Slots start from the descriptor defaults and the defaults set
// by DEF; an option written in the field has its given flag set.
#pragma once
#include "language/instable.h"
#include "language/parsed.h"

class TextSource;

// Parsing modes: 1 the instruction's own field; 2 the values become the instruction's new
// defaults (DEF); 3 a procedure call's field, where a choice value that is neither a
// choice nor a name is syntax error 207 and a switch given with "=" keeps the integer.
inline constexpr int kOptionsParse = 1;
inline constexpr int kOptionsSetDefaults = 2;
inline constexpr int kOptionsProcedure = 3;

// Fills the option slots of the current instruction from its defaults, then, when the
// next character is "(", parses the field. After the field a blank, a tab, the line end
// or ";" must follow (error 104). Errors: 202 a separator other than ","; 203 an option
// the instruction does not have; 204 an option given twice; 205 "NO" before a value
// option; 207 a choice number out of range; 208 a value option without "="; 404 a word
// that is none of the choices.
void ParseOptionField(int count, const OptionDescriptor* options, int mode, TextSource& source);

// The number (from 1) of the choice of the option just parsed that the first three
// letters of the text name; 0 when none does.
int MatchOptionChoice(const char* text);
// The number (from 1) of the word among blank-separated choices that a word names (first
// three letters; a choice of one or two letters only by an equal word); 0 when none.
int MatchChoiceWord(const char* choices, const char* word);

// The name written for an object option k of the current instruction (empty when not
// given); the slot holds the object, or null when no object of that name exists yet.
const char* OptionObjectName(int k);

// Forgets every default set by DEF (the workspace reset).
void ClearOptionDefaults();
// The handler of DEF: DEF name(options).
void InstrDefault();
