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
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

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

// The values an integer or real option may be given. A value the field gives outside them
// is refused where the field is read: an integer with error 1501 and the bounds, a real
// with error 1505 and the condition, a missing real with error 207. A descriptor without
// bounds takes any value.
struct OptionBounds {
    double lowest = -kUnbounded;
    double highest = kUnbounded;
    bool aboveLowest = false;   // the lowest value itself is refused (a real above 0)
    bool belowHighest = false;  // the highest value itself is refused

    static constexpr double kUnbounded = 1.0e300;
    constexpr bool Bounded() const { return lowest > -kUnbounded || highest < kUnbounded; }
    constexpr bool Holds(double v) const {
        return (aboveLowest ? v > lowest : v >= lowest) && (belowHighest ? v < highest : v <= highest);
    }
};
consteval OptionBounds AtLeast(double lowest) { return {lowest, OptionBounds::kUnbounded, false, false}; }
consteval OptionBounds Above(double lowest) { return {lowest, OptionBounds::kUnbounded, true, false}; }
consteval OptionBounds Between(double lowest, double highest) { return {lowest, highest, false, false}; }

struct OptionDescriptor {
    const char* name;             // upper case; matched on its first three letters
    OptionKind kind;
    TypeCode type;                // for expression and object options
    const char* choices;          // for choice options: the words separated by blanks
    std::int64_t defaultValue;    // switch or choice number or integer when not given
    OptionBounds bounds{};        // for integer and real options: the values allowed
    // Other names the instruction documents for the option, blank-separated, each spelt in
    // full: a word whose first three letters are a synonym's is read as this option.
    const char* synonyms = nullptr;
    // For choice options: other spellings of choice words that the instruction's texts use,
    // blank-separated, each standing for the listed choice the reader takes it for.
    const char* choiceSynonyms = nullptr;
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
    for (const OptionDescriptor& d : options) {
        if (d.bounds.Bounded() && d.kind != OptionKind::Integer && d.kind != OptionKind::Real)
            throw "only integer and real options take bounds";
        if (d.bounds.lowest > d.bounds.highest) throw "the bounds of an option run backwards";
    }
    return {name, InstructionCode(name), options, usage, handler};
}
consteval InstructionRecord MakeInstructionRecord(const char* name, const char* usage, InstructionHandler handler) {
    return {name, InstructionCode(name), {}, usage, handler};
}

// Option groups: the options that several instructions take alike (the sample options,
// the lag-window covariance options, the instruments) are one constexpr array each,
// joined into an instruction's own at compile time:
//     constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup);
// A group member an instruction lacks is left out with WithoutOptions; one whose default
// or choices differ takes them from WithOptionDefault or WithOptionChoices, one that the
// instruction names otherwise its name from WithOptionName. The join
// refuses two options that share their key (the first three letters), which could never
// both be written. A group's reader finds its members by name (GroupOptionIndex).
namespace option_detail {
template <class T>
struct Count;
template <std::size_t N>
struct Count<const OptionDescriptor[N]> : std::integral_constant<std::size_t, N> {};
template <std::size_t N>
struct Count<const std::array<OptionDescriptor, N>> : std::integral_constant<std::size_t, N> {};
template <class T>
inline constexpr std::size_t kCount = Count<std::remove_reference_t<T>>::value;

constexpr bool SameKey(const char* a, const char* b) {
    std::size_t la = 0, lb = 0;
    while (a[la]) ++la;
    while (b[lb]) ++lb;
    if (la < 3 || lb < 3) return instruction_list_detail::SameText(a, b);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
}  // namespace option_detail

template <class... Parts>
consteval auto JoinOptions(const Parts&... parts) {
    std::array<OptionDescriptor, (option_detail::kCount<const Parts> + ...)> all{};
    std::size_t n = 0;
    auto append = [&](const auto& part) {
        for (const OptionDescriptor& d : part) all[n++] = d;
    };
    (append(parts), ...);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (option_detail::SameKey(all[i].name, all[j].name)) throw "two options share their first three letters";
    return all;
}

// A group without the members named (each must be in it).
template <class Group, std::size_t M>
consteval auto WithoutOptions(const Group& group, const char* const (&names)[M]) {
    constexpr std::size_t N = option_detail::kCount<const Group>;
    static_assert(M <= N);
    std::array<OptionDescriptor, N - M> kept{};
    std::size_t n = 0, dropped = 0;
    for (const OptionDescriptor& d : group) {
        bool drop = false;
        for (const char* name : names) drop = drop || instruction_list_detail::SameText(d.name, name);
        if (drop) {
            ++dropped;
        } else {
            if (n == kept.size()) break;
            kept[n++] = d;
        }
    }
    if (dropped != M) throw "a name that is not in the group";
    return kept;
}

namespace option_detail {
// A group with change applied to the member of the name (which must be in it).
template <class Group, class Change>
consteval auto WithMember(const Group& group, const char* name, Change change) {
    std::array<OptionDescriptor, kCount<const Group>> out{};
    bool found = false;
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = group[k];
        if (instruction_list_detail::SameText(out[k].name, name)) {
            change(out[k]);
            found = true;
        }
    }
    if (!found) throw "a name that is not in the group";
    return out;
}
}  // namespace option_detail

// A group with one member's choice words replaced.
template <class Group>
consteval auto WithOptionChoices(const Group& group, const char* name, const char* choices) {
    return option_detail::WithMember(group, name, [choices](OptionDescriptor& d) {
        if (d.kind != OptionKind::Choice) throw "not a choice option";
        d.choices = choices;
    });
}

// A group with one member's default (a switch, choice or integer) replaced.
template <class Group>
consteval auto WithOptionDefault(const Group& group, const char* name, std::int64_t value) {
    return option_detail::WithMember(group, name, [value](OptionDescriptor& d) { d.defaultValue = value; });
}

// A group with one member under another name (an instruction that documents ITERS for
// the group's ITERATIONS keeps its name).
template <class Group>
consteval auto WithOptionName(const Group& group, const char* name, const char* newName) {
    return option_detail::WithMember(group, name, [newName](OptionDescriptor& d) { d.name = newName; });
}

// A group with bounds on one member's values.
template <class Group>
consteval auto WithOptionBounds(const Group& group, const char* name, OptionBounds bounds) {
    return option_detail::WithMember(group, name, [bounds](OptionDescriptor& d) { d.bounds = bounds; });
}

// An option's slot in its instruction's descriptor array, with the option's kind. Slot -1
// stands for an option the instruction lacks (see GroupOptionIndex): it reads as not given.
struct OptionRef {
    int slot;
    OptionKind kind;
};

// The index of an option in a descriptor array by its name; a name that is not there
// does not compile.
consteval OptionRef OptionIndex(std::span<const OptionDescriptor> options, const char* name) {
    for (std::size_t k = 0; k < options.size(); ++k)
        if (instruction_list_detail::SameText(options[k].name, name)) return {static_cast<int>(k), options[k].kind};
    throw "no option of that name";
}
// The same for a member of an option group that an instruction may leave out: slot -1
// when the array has no option of the name, else the option, which must be of the kind.
consteval OptionRef GroupOptionIndex(std::span<const OptionDescriptor> options, const char* name, OptionKind kind) {
    for (std::size_t k = 0; k < options.size(); ++k) {
        if (!instruction_list_detail::SameText(options[k].name, name)) continue;
        if (options[k].kind != kind) throw "the option is of another kind than its group's";
        return {static_cast<int>(k), kind};
    }
    return {-1, kind};
}

// The index of an option an instruction does not have, for the slots of a shared reader.
consteval OptionRef NoOption(OptionKind kind) { return {-1, kind}; }

constexpr unsigned OptionKindBit(OptionKind kind) { return 1u << static_cast<unsigned>(kind); }

// The index of an option of one of the kinds in Kinds (OptionKindBit bits), as the
// accessors of InstructionView take it. It is made at compile time from what OptionIndex
// gives, and only for an option of one of those kinds, so that reading a text option as a
// real, or an integer as an object, does not compile. An index of fewer kinds converts to
// one of more; a plain int converts to none.
template <unsigned Kinds>
class TypedOptionIndex {
public:
    consteval TypedOptionIndex(OptionRef option) : slot_(option.slot) {
        if (!(OptionKindBit(option.kind) & Kinds)) throw "the option is of another kind";
    }
    template <unsigned Fewer>
        requires((Fewer & ~Kinds) == 0)
    constexpr TypedOptionIndex(TypedOptionIndex<Fewer> option) : slot_(option.Slot()) {}
    constexpr int Slot() const { return slot_; }
    friend constexpr bool operator==(TypedOptionIndex, TypedOptionIndex) = default;

    // For code that walks a descriptor array at run time (a procedure's own options): the
    // index of an option whose kind is known only then. One of a kind outside Kinds gives
    // slot -1, which reads as not given.
    static constexpr TypedOptionIndex AtRunTime(OptionRef option) {
        return TypedOptionIndex((OptionKindBit(option.kind) & Kinds) ? option.slot : -1, 0);
    }

private:
    constexpr TypedOptionIndex(int slot, int) : slot_(slot) {}

    int slot_;
};

using SwitchOption = TypedOptionIndex<OptionKindBit(OptionKind::Switch)>;
using ChoiceOption = TypedOptionIndex<OptionKindBit(OptionKind::Choice)>;
using IntegerOption = TypedOptionIndex<OptionKindBit(OptionKind::Integer)>;
using RealOption = TypedOptionIndex<OptionKindBit(OptionKind::Real)>;
using TextOption = TypedOptionIndex<OptionKindBit(OptionKind::Text)>;
using CodeOption = TypedOptionIndex<OptionKindBit(OptionKind::Expression)>;
using ObjectOption = TypedOptionIndex<OptionKindBit(OptionKind::Object)>;
// A switch, choice or integer: an option whose value is a number.
using NumberOption = TypedOptionIndex<OptionKindBit(OptionKind::Switch) | OptionKindBit(OptionKind::Choice) |
                                      OptionKindBit(OptionKind::Integer)>;
inline constexpr unsigned kAllOptionKinds = (1u << (static_cast<unsigned>(OptionKind::Object) + 1)) - 1;
using AnyOption = TypedOptionIndex<kAllOptionKinds>;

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
