// The instruction table: every instruction with its three-letter key, its code, its
// option descriptors and flags, and a usage counter; and the aliases.
//
// An instruction is recognised by the first three letters of its name ("DISPLAY", "DIS",
// "display"); a key of one or two letters ("DO", "IF", "QZ") only by an equal word.
#pragma once
#include <cstdint>

#include "language/types.h"

// Kinds of options.
enum class OptionKind : int {
    Switch,      // NAME / NONAME: 0 or 1
    Choice,      // NAME=word: the choice number from 1, 0 when not given
    Integer,     // NAME=expression: the value
    Real,        // NAME=expression: the address of the value, null when not given
    Text,        // NAME="text" or NAME=word: the text, null when not given
    Expression,  // NAME=expression: compiled code of the option's type
    Object,      // NAME=name: the object
};

struct OptionDescriptor {
    const char* name;             // upper case; matched on its first three letters
    OptionKind kind;
    TypeCode type;                // for expression and object options
    const char* choices;          // for choice options: the words separated by blanks
    std::int64_t defaultValue;    // switch or choice number or integer when not given
};

// Flags of an instruction.
inline constexpr int kInstrControl = 1;       // one of the words that start or continue a compile
inline constexpr int kInstrOpensCompile = 2;  // runs while compiling too and opens a block (FIND)
inline constexpr int kInstrAlias = 4;         // a second key of another instruction
inline constexpr int kInstrByCodeOnly = 8;    // reached through another word (END(RESET)), not by its name

struct InstructionEntry {
    const char* name;  // full name
    char key[4];       // the first three letters (fewer for a shorter name)
    int code;
    int flags;
    const OptionDescriptor* options;
    int optionCount;
    const char* usage;  // usage text for syntax error 303, or null
    std::int64_t useCount;
};

// Codes of the instructions the language itself handles or recognises.
inline constexpr int kInstrProcedure = 1;
inline constexpr int kInstrFunction = 2;
inline constexpr int kInstrDo = 3;
inline constexpr int kInstrDofor = 4;
inline constexpr int kInstrWhile = 5;
inline constexpr int kInstrUntil = 6;
inline constexpr int kInstrLoop = 7;
inline constexpr int kInstrIf = 8;
inline constexpr int kInstrElse = 9;
inline constexpr int kInstrOpenBrace = 10;
inline constexpr int kInstrCloseBrace = 11;
inline constexpr int kInstrEnd = 12;
inline constexpr int kInstrBreak = 13;
inline constexpr int kInstrNext = 14;
inline constexpr int kInstrReturn = 15;
inline constexpr int kInstrMenu = 16;
inline constexpr int kInstrChoice = 17;
inline constexpr int kInstrDeclare = 18;
inline constexpr int kInstrCompute = 19;
inline constexpr int kInstrSource = 20;
inline constexpr int kInstrHalt = 21;
inline constexpr int kInstrDimension = 22;
inline constexpr int kInstrLocal = 23;
inline constexpr int kInstrType = 24;
inline constexpr int kInstrOption = 25;
inline constexpr int kInstrExecute = 26;
inline constexpr int kInstrDisplay = 27;
inline constexpr int kInstrResetWorkspace = 40;  // END(RESET)
inline constexpr int kInstrMvs = 109;
inline constexpr int kInstrEndSystem = 170;      // END(SYSTEM)
inline constexpr int kInstrFind = 97;
inline constexpr int kMaxInstructionCode = 255;

// The table, in table order, and its length.
InstructionEntry* InstructionTable();
int InstructionCount();
// The entry of a code, or null.
InstructionEntry* FindInstructionByCode(int code);
// The entry that a word names (case-insensitive, first three letters), or null.
InstructionEntry* FindInstructionByName(const char* word);
// Option descriptors of an instruction (set by the subsystem that parses its options).
void SetInstructionOptions(int code, const OptionDescriptor* options, int count, const char* usage);
// Puts every usage counter back to 0.
void ClearInstructionCounters();
// Writes "key,count\n" for every instruction through the output.
void ListInstructionCounters();
