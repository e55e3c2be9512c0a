// The parsed form of the current instruction, filled by the parsers and read by its handler
// through InstructionView (view.h).
//
// Option slots follow the instruction's option descriptors; parameter slots are numbered
// from 1. Every slot is three 8-byte words, the layout handlers read positionally:
//   option:    value (switch 0/1, choice number, integer, or a pointer), the type code of
//              an expression value, and a flag set when the option was written;
//   parameter: value, a second word, and the type code (0 = not given or "*"). An
//              INTEGER written as the name T (the current entry) has kWrittenAsEntry as
//              its second word, so that an instruction taking a series number can tell it
//              from a number.
#pragma once
#include <cstdint>
#include <cstring>

struct InstructionEntry;

using Word = std::int64_t;

// The text a word holding a pointer points to. The pointer is copied out of the word, not
// cast from it: g++ 12 at -O2 takes a text reached by casting an element of a local word
// array to a pointer to be shorter than the array, and so copied a 25-character file name
// read through `Word value[2]` into a 16-character string buffer.
inline const char* WordText(const Word& word) {
    const char* text;
    std::memcpy(&text, &word, sizeof text);
    return text;
}

struct Slot {
    Word value;
    Word second;
    Word typeOrFlag;
};
static_assert(sizeof(Slot) == 24, "slots are three words");

inline constexpr int kMaxOptionSlots = 64;
inline constexpr int kMaxParameterSlots = 256;
inline constexpr Word kIntegerNotGiven = -32766;
inline constexpr Word kWrittenAsEntry = 'T';

struct ParsedInstruction {
    int code = 0;
    const InstructionEntry* entry = nullptr;
    char word[17] = {};  // the instruction's name as written, upper case
    Slot options[kMaxOptionSlots] = {};
    Slot parameters[kMaxParameterSlots + 1] = {};  // [0] unused
    int parameterCount = 0;

    bool OptionGiven(int k) const { return options[k].typeOrFlag != 0; }
    Word Option(int k) const { return options[k].value; }
    bool Switch(int k) const { return options[k].value != 0; }
    const Slot& Parameter(int i) const { return parameters[i]; }
    bool ParameterGiven(int i) const { return i >= 1 && i <= parameterCount && parameters[i].typeOrFlag != 0; }
};

// The instruction being run.
ParsedInstruction& CurrentInstruction();
// Empties the slots for a new instruction.
void ClearParsedInstruction(int code, const InstructionEntry* entry, const char* word);
