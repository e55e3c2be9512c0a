// The writer of an instruction's option field, beside its reader (options.h): the window
// side composes NAME(option,option,...) through the instruction's own record, so that what
// it writes is what the record declares.
//
//     InstructionText t("LINREG");
//     t.Switch("ROBUST").Real("LAGS", 4).Choice("LWINDOW", "NEWEY");
//
// Options are written in full (DIFFS=1, LAGTYPE=HARMONIC), although the reader matches
// them on their first three letters. While checking is on (debug builds, and tests that
// turn it on) the writer refuses, by throwing InstructionTextError, an instruction name the
// reader does not know, an option the record does not declare (by its name or a synonym),
// an abbreviation of one, an option of another kind than the call writes, and a choice
// word its descriptor does not list or abbreviates. With
// checking off it writes what it is given, and so it always does for a procedure call
// (@NAME), whose options only its file declares.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct InstructionEntry;
struct OptionDescriptor;

// A text the instruction's record does not allow.
class InstructionTextError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class InstructionText {
public:
    // Looks the instruction's record up as the reader finds it (a procedure call: @NAME).
    explicit InstructionText(const char* name);

    const std::string& Name() const { return name_; }
    // The options written so far, in order.
    const std::vector<std::string>& Options() const { return options_; }

    // NAME: a switch on.
    InstructionText& Switch(const char* option);
    // NONAME: a switch off.
    InstructionText& SwitchOff(const char* option);
    // NAME=WORD: one of the choice words.
    InstructionText& Choice(const char* option, const char* choice);
    // NAME=value, the integer printed in full.
    InstructionText& Integer(const char* option, long long value);
    // NAME=value, the real printed as %lg prints it.
    InstructionText& Real(const char* option, double value);
    // NAME=text with the text as given: an expression, an object's name, a quoted text, a
    // list, or a choice given by number.
    InstructionText& Value(const char* option, std::string_view text);

    // Whether the record check runs: on in debug builds, off in release builds unless a
    // test turns it on. Returns the previous setting.
    static bool SetChecking(bool on);
    static bool Checking();

private:
    // The descriptor of a fully spelt option name or synonym (null for a procedure call and,
    // with checking off, for one the record lacks); refuses the rest while checking.
    const OptionDescriptor* Find(const char* option) const;
    // Refuses (while checking) an option of a kind the call does not write.
    void RequireKind(const char* option, const OptionDescriptor* d, unsigned kinds, const char* what) const;
    [[noreturn]] void Refuse(const std::string& why) const;

    std::string name_;
    const InstructionEntry* entry_ = nullptr;
    std::vector<std::string> options_;
};
