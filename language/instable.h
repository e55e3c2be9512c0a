// The instruction table: every recognised word (instruction_list.h) with, once its folder
// has registered it, its option descriptors, usage text and handler; and a usage counter.
//
// An instruction is recognised by the first three letters of its name ("DISPLAY", "DIS",
// "display"); a key of one or two letters ("DO", "IF", "QZ") only by an equal word.
//
// A handler's facts are one record, written beside the handler:
//     constexpr InstructionRecord kRecord = MakeInstructionRecord("SMPL", kOptions, kUsage, InstrSmpl);
// The code comes from the list by name and the option count from the array, both at
// compile time. Each folder hands its records to RegisterInstructionRecords from its one
// registration function.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "language/instruction_list.h"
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

using InstructionHandler = void (*)();

// What a handler's folder registers for one instruction.
struct InstructionRecord {
    const char* name;
    int code;
    std::span<const OptionDescriptor> options;
    const char* usage;  // usage text for syntax error 303
    InstructionHandler handler;
};

consteval InstructionRecord MakeInstructionRecord(const char* name, std::span<const OptionDescriptor> options,
                                                  const char* usage, InstructionHandler handler) {
    return {name, InstructionCode(name), options, usage, handler};
}
consteval InstructionRecord MakeInstructionRecord(const char* name, const char* usage, InstructionHandler handler) {
    return {name, InstructionCode(name), {}, usage, handler};
}

// The index of an option in a descriptor array by its name; a name that is not there
// does not compile.
consteval int OptionIndex(std::span<const OptionDescriptor> options, const char* name) {
    for (std::size_t k = 0; k < options.size(); ++k)
        if (instruction_list_detail::SameText(options[k].name, name)) return static_cast<int>(k);
    throw "no option of that name";
}

struct InstructionEntry {
    const char* name;  // full name
    char key[4];       // the first three letters (fewer for a shorter name)
    int code;
    int flags;
    ParseMode parse;
    const OptionDescriptor* options;
    int optionCount;
    const char* usage;  // usage text for syntax error 303, or null
    std::int64_t useCount;
};

// Codes of the instructions the language itself handles or recognises.
inline constexpr int kInstrProcedure = InstructionCode("PROCEDURE");
inline constexpr int kInstrFunction = InstructionCode("FUNCTION");
inline constexpr int kInstrDo = InstructionCode("DO");
inline constexpr int kInstrDofor = InstructionCode("DOFOR");
inline constexpr int kInstrWhile = InstructionCode("WHILE");
inline constexpr int kInstrUntil = InstructionCode("UNTIL");
inline constexpr int kInstrLoop = InstructionCode("LOOP");
inline constexpr int kInstrIf = InstructionCode("IF");
inline constexpr int kInstrElse = InstructionCode("ELSE");
inline constexpr int kInstrOpenBrace = InstructionCode("{");
inline constexpr int kInstrCloseBrace = InstructionCode("}");
inline constexpr int kInstrEnd = InstructionCode("END");
inline constexpr int kInstrBreak = InstructionCode("BREAK");
inline constexpr int kInstrNext = InstructionCode("NEXT");
inline constexpr int kInstrReturn = InstructionCode("RETURN");
inline constexpr int kInstrMenu = InstructionCode("MENU");
inline constexpr int kInstrChoice = InstructionCode("CHOICE");
inline constexpr int kInstrDeclare = InstructionCode("DECLARE");
inline constexpr int kInstrCompute = InstructionCode("COMPUTE");
inline constexpr int kInstrSource = InstructionCode("SOURCE");
inline constexpr int kInstrHalt = InstructionCode("HALT");
inline constexpr int kInstrDimension = InstructionCode("DIMENSION");
inline constexpr int kInstrLocal = InstructionCode("LOCAL");
inline constexpr int kInstrType = InstructionCode("TYPE");
inline constexpr int kInstrOption = InstructionCode("OPTION");
inline constexpr int kInstrExecute = InstructionCode("EXECUTE");
inline constexpr int kInstrDisplay = InstructionCode("DISPLAY");
inline constexpr int kInstrResetWorkspace = InstructionCode("END(RESET)");
inline constexpr int kInstrMvs = InstructionCode("MVSTATS");
inline constexpr int kInstrEndSystem = InstructionCode("END(SYSTEM)");
inline constexpr int kInstrFind = InstructionCode("FIND");
// The control words are the codes from PROCEDURE to CHOICE.
static_assert(kInstrChoice - kInstrProcedure == 16, "the seventeen control words are consecutive");

// The table, in list order, and its length.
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
