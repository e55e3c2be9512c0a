// An instruction's option field and parameters parsed once and kept, for a statement that
// runs many times (an ordinary instruction inside a compiled block).
//
// What the text fixes is kept as it is (numbers, dates, texts, choice words, switches,
// "*" and "/"); what has to be evaluated at each run (expressions, such as loop variables
// in options and ranges) is kept as compiled code and evaluated again; names are looked up
// again at each run, so that a name that becomes a series or a variable on the way is read
// as one. DEF defaults are taken at each run. The text after the parameters ("= ..." of
// SET) and the cards are kept for the handler, which reads them at each run.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "language/parsed.h"
#include "language/types.h"

class TextSource;
struct InstructionEntry;
struct OptionDescriptor;
struct ExpressionCode;

// One option value or parameter as kept.
struct KeptValue {
    enum Form : unsigned char { Fixed, Evaluated, Named, Empty, Formula, Variable };
    Form form = Fixed;
    int index = 0;                   // an option's slot
    Slot fixed = {};                 // Fixed: the slot's value (options: its value word)
    ExpressionCode* code = nullptr;  // Evaluated, Formula: the code (owned by a kept instruction)
    TypeCode codeType = 0;           // the type the code was compiled to
    std::string name;                // Named, Variable: the name as written
};

class KeptInstruction {
public:
    KeptInstruction() = default;
    KeptInstruction(const KeptInstruction&) = delete;
    KeptInstruction& operator=(const KeptInstruction&) = delete;
    ~KeptInstruction();

    std::vector<KeptValue> options;
    std::vector<KeptValue> parameters;
    bool endedAtEquals = false;
    std::string rest;  // the statement after the parameters, then the cards
};

// Whether statements of an instruction can be kept parsed: the language reads its option
// field and parameters, and its text holds no array literal (whose array belongs to the
// run that made it).
bool CanKeepParsed(const InstructionEntry& entry, const std::string& text);
// Parses the statement at the source (its text and cards: `text`) as ParseInstruction
// does, for this run, and returns what it read.
std::unique_ptr<KeptInstruction> ParseInstructionKept(InstructionEntry& entry, TextSource& source,
                                                      const std::string& text);
// Fills the current instruction's option and parameter slots from a kept parse, as
// ParseInstruction would from the text.
void ApplyKeptInstruction(const InstructionEntry& entry, const KeptInstruction& kept);

// Keeping stops while an instruction runs in the middle of a kept parse (a user function
// called by an option's or a parameter's expression runs statements of its own), and goes
// on after it.
class KeepingPause {
public:
    KeepingPause();
    ~KeepingPause();
    KeepingPause(const KeepingPause&) = delete;
    KeepingPause& operator=(const KeepingPause&) = delete;

private:
    std::vector<KeptValue>* options_;
    std::vector<KeptValue>* parameters_;
};

// The option field's part, in options.cpp: while `into` is set, every option the field
// writes is also kept there (with a copy of its code), and the previous target is
// returned; and the slots filled again from kept options.
std::vector<KeptValue>* KeepOptionsInto(std::vector<KeptValue>* into);
void ApplyKeptOptions(int count, const OptionDescriptor* options, const std::vector<KeptValue>& kept);
