#include "language/instruction_text.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "language/instable.h"
#include "language/options.h"

namespace {

#ifdef NDEBUG
std::atomic<bool> checking{false};
#else
std::atomic<bool> checking{true};
#endif

// Whether test holds for one of the blank-separated words of the list.
template <class Test>
bool AnyWordOf(const char* list, Test test) {
    const char* p = list ? list : "";
    while (*p) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (p > start && test(std::string_view(start, static_cast<std::size_t>(p - start)))) return true;
    }
    return false;
}

// Whether the word is one of the words of the list, spelt in full.
bool InWordList(const char* list, std::string_view word) {
    return AnyWordOf(list, [word](std::string_view w) { return w == word; });
}

// Whether text is a shorter spelling of the word (or of a word of the list) that the
// reader would take for it.
bool Abbreviates(std::string_view text, std::string_view word) {
    return text.size() < word.size() && word.substr(0, text.size()) == text;
}
bool AbbreviatesWordOf(const char* list, std::string_view text) {
    return AnyWordOf(list, [text](std::string_view w) { return Abbreviates(text, w); });
}

}  // namespace

bool InstructionText::SetChecking(bool on) {
    return checking.exchange(on);
}

bool InstructionText::Checking() {
    return checking.load();
}

InstructionText::InstructionText(const char* name) : name_(name ? name : "") {
    // A procedure's options are declared by its file when that is compiled, so a call of
    // one (@NAME) has no record to check against.
    if (name_.starts_with('@')) return;
    // The instruction is found as the reader finds it: the wizards write some by the short
    // names their users know (DIFF, ACCUM).
    entry_ = FindInstructionByName(name_.c_str());
    if (!entry_ && Checking()) Refuse("no instruction is named so");
}

void InstructionText::Refuse(const std::string& why) const {
    throw InstructionTextError(name_ + ": " + why);
}

const OptionDescriptor* InstructionText::Find(const char* option) const {
    const std::string_view text(option ? option : "");
    if (!entry_) return nullptr;  // a procedure call, or checking off
    const OptionDescriptor* options = entry_->options;
    const int count = options ? entry_->optionCount : 0;
    for (int k = 0; k < count; ++k)
        if (text == options[k].name || InWordList(options[k].synonyms, text)) return &options[k];
    if (!Checking()) return nullptr;
    for (int k = 0; k < count; ++k)
        if (Abbreviates(text, options[k].name) || AbbreviatesWordOf(options[k].synonyms, text))
            Refuse(std::string(text) + " abbreviates the option " + options[k].name);
    Refuse("the record has no option " + std::string(text));
}

void InstructionText::RequireKind(const char* option, const OptionDescriptor* d, unsigned kinds,
                                  const char* what) const {
    if (Checking() && d && !(OptionKindBit(d->kind) & kinds))
        Refuse(std::string(option) + " is not " + what);
}

InstructionText& InstructionText::Switch(const char* option) {
    RequireKind(option, Find(option), OptionKindBit(OptionKind::Switch), "a switch");
    options_.emplace_back(option);
    return *this;
}

InstructionText& InstructionText::SwitchOff(const char* option) {
    RequireKind(option, Find(option), OptionKindBit(OptionKind::Switch), "a switch");
    options_.push_back(std::string("NO") + option);
    return *this;
}

InstructionText& InstructionText::Choice(const char* option, const char* choice) {
    const OptionDescriptor* d = Find(option);
    RequireKind(option, d, OptionKindBit(OptionKind::Choice), "a choice option");
    const char* word = choice ? choice : "";
    // A spelling the record declares for a choice stands for the listed choice the reader
    // takes it for.
    const bool declared = InWordList(d ? d->choiceSynonyms : nullptr, word) && d && MatchChoiceWord(d->choices, word) > 0;
    if (Checking() && d && !InWordList(d->choices, word) && !declared) {
        if (AbbreviatesWordOf(d->choices, choice ? choice : ""))
            Refuse(std::string(choice) + " abbreviates a choice of " + option);
        Refuse(std::string(option) + " has no choice " + (choice ? choice : ""));
    }
    options_.push_back(std::string(option) + "=" + (choice ? choice : ""));
    return *this;
}

namespace {
constexpr unsigned kNumberKinds = OptionKindBit(OptionKind::Integer) | OptionKindBit(OptionKind::Real) |
                                  OptionKindBit(OptionKind::Expression);
}

InstructionText& InstructionText::Integer(const char* option, long long value) {
    RequireKind(option, Find(option), kNumberKinds, "a number option");
    options_.push_back(std::string(option) + "=" + std::to_string(value));
    return *this;
}

InstructionText& InstructionText::Real(const char* option, double value) {
    RequireKind(option, Find(option), kNumberKinds, "a number option");
    char text[64];
    std::snprintf(text, sizeof text, "%lg", value);
    options_.push_back(std::string(option) + "=" + text);
    return *this;
}

InstructionText& InstructionText::Value(const char* option, std::string_view text) {
    RequireKind(option, Find(option), kAllOptionKinds & ~OptionKindBit(OptionKind::Switch), "a value option");
    std::string written(option);
    written += '=';
    written += text;
    options_.push_back(std::move(written));
    return *this;
}
