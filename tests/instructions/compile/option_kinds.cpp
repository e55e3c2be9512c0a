// Compiled, not run, by the option_kinds tests (tests/instructions/CMakeLists.txt): each
// CASE must fail to compile with the message its test expects, and CASE 0, reads of the
// right kinds, must compile.
#include "language/instable.h"
#include "language/view.h"

namespace {

// Two small option tables are joined into one, and each name is looked up at compile time to give
// an index that carries its slot and its kind. The reads below take those indexes, so a read of
// the wrong kind is rejected while compiling; the handler is never run.
constexpr OptionDescriptor kOwn[] = {
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"COUNT", OptionKind::Integer, 0, nullptr, 0},
    {"LAGS", OptionKind::Real, 0, nullptr, 0},
    {"FORM", OptionKind::Choice, 0, "ONE TWO", 1},
};
constexpr OptionDescriptor kGroup[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"RESULT", OptionKind::Object, kTypeVectorReal, nullptr, 0},
};
// Slots count from 0 through the first table and on into the second: TITLE is 0, FORM is 3, PRINT
// is 4 and RESULT is 5.
constexpr auto kOptions = JoinOptions(kOwn, kGroup);
constexpr auto kTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kCount = OptionIndex(kOptions, "COUNT");
constexpr auto kLags = OptionIndex(kOptions, "LAGS");
constexpr auto kForm = OptionIndex(kOptions, "FORM");
constexpr auto kPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kResult = OptionIndex(kOptions, "RESULT");

[[maybe_unused]] void Reads(const InstructionView& p) {
#if CASE == 0
    (void)p.OptionText(kTitle);
    (void)p.OptionInteger(kCount);
    (void)p.OptionInteger(kForm);
    (void)p.OptionInteger(kPrint);
    (void)p.Switch(kPrint);
    (void)p.GivenReal(kLags);
    (void)p.OptionObject<MATRIX>(kResult);
    (void)p.OptionGiven(kTitle);
    static_assert(kOptions.size() == 6 && kResult.slot == 5);
    // A name the table lacks gives slot -1 here, where OptionIndex refuses to compile.
    static_assert(GroupOptionIndex(kOptions, "DAMP", OptionKind::Real).slot == -1);
    static_assert(WithoutOptions(kGroup, {"PRINT"}).size() == 1);
    static_assert(WithOptionDefault(kGroup, "PRINT", 0)[0].defaultValue == 0);
    static_assert(WithOptionBounds(kOwn, "COUNT", AtLeast(1))[1].bounds.lowest == 1);
    // Above excludes its limit, while Between includes its upper one.
    static_assert(Above(0).Holds(0.5) && !Above(0).Holds(0) && Between(0, 100).Holds(100) && !AtLeast(1).Holds(0));
#elif CASE == 1
    (void)p.OptionReal(kTitle);  // a text read as a real
#elif CASE == 2
    (void)p.OptionObject<MATRIX>(kCount);  // an integer read as an object
#elif CASE == 3
    (void)p.Switch(kCount);  // an integer read as a switch
#elif CASE == 4
    (void)p.OptionInteger(4);  // a plain slot number
#elif CASE == 5
    // The constexpr forces the lookup of the misspelt name to happen while compiling.
    constexpr auto kMissing = OptionIndex(kOptions, "TITEL");
    (void)p.OptionText(kMissing);
#elif CASE == 6
    // Joining a table with itself repeats every name.
    constexpr auto kTwice = JoinOptions(kOwn, kOwn);
    (void)kTwice;
#elif CASE == 7
    // LAGS does sit in slot 2, so only its kind, Real and not Integer, can make this fail.
    static_assert(GroupOptionIndex(kOptions, "LAGS", OptionKind::Integer).slot == 2);
#elif CASE == 8
    // Static storage lets a constexpr record refer to the table; here a switch is given bounds.
    static constexpr OptionDescriptor kBoundedSwitch[] = {{"PRINT", OptionKind::Switch, 0, nullptr, 0, AtLeast(0)}};
    constexpr InstructionRecord kRecord = MakeInstructionRecord("SMPL", kBoundedSwitch, "SMPL", nullptr);
    (void)kRecord;
#elif CASE == 9
    // The lowest value, 5, lies above the highest, 1.
    static constexpr OptionDescriptor kBackwards[] = {{"COUNT", OptionKind::Integer, 0, nullptr, 0, Between(5, 1)}};
    constexpr InstructionRecord kRecord = MakeInstructionRecord("SMPL", kBackwards, "SMPL", nullptr);
    (void)kRecord;
#endif
}

}  // namespace
