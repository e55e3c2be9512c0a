/*
 * Builds instruction texts option by option and checks which spellings a registered record lets
 * through. The fixture registers one small LINREG record and turns checking on; the tests chain
 * option calls on an InstructionText and read the words back with Options(). With checking on, an
 * undeclared spelling or kind throws InstructionTextError; with it off, the same call writes the
 * words as given. Record table and checking switch outlive a test, so the fixture undoes both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/instable.h"
#include "language/instruction_text.h"
#include "language/interp.h"

namespace {

// A record of each kind of option, the way an estimator declares them: the lag window
// group, a switch with the short spelling its wizard writes, and an order read by two
// other names.
constexpr OptionDescriptor kOptions[] = {
    {"ROBUST", OptionKind::Switch, 0, nullptr, 0},
    {"LAGS", OptionKind::Real, 0, nullptr, 0},
    {"LWINDOW", OptionKind::Choice, 0, "NEWEY BARTLETT PARZEN QUADRATIC PANEL", 0},
    {"INSTRUMENTS", OptionKind::Switch, 0, nullptr, 0, {}, "INST"},
    {"D", OptionKind::Real, 0, nullptr, 0, {}, "DIFFS FRACTION"},
    {"ITERATIONS", OptionKind::Integer, 0, nullptr, 100},
    {"SMPL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
};
// TearDown clears options by the code of element 0 alone, so a second record added here needs its
// own clearing there.
constexpr InstructionRecord kRecords[] = {MakeInstructionRecord("LINREG", kOptions, "LINREG(options)", nullptr)};

class InstructionTextTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterInstructionRecords(kRecords);
        wasChecking_ = InstructionText::SetChecking(true);
    }
    // A null list of length 0 replaces the options, so no later test in the same program is
    // checked against this table.
    void TearDown() override {
        InstructionText::SetChecking(wasChecking_);
        SetInstructionOptions(kRecords[0].code, nullptr, 0, nullptr);
    }

private:
    bool wasChecking_ = false;
};

TEST_F(InstructionTextTest, WritesEachKindOfOptionInFull) {
    InstructionText t("LINREG");
    // INST is a synonym of INSTRUMENTS, and DIFFS and FRACTION both stand for D; the text keeps
    // the spelling the caller used. SwitchOff puts NO before the name, so PRINT becomes NOPRINT.
    t.Switch("ROBUST").Real("LAGS", 4).Choice("LWINDOW", "NEWEY").Switch("INST").Integer("DIFFS", 2);
    t.Real("FRACTION", 0.25).Integer("ITERATIONS", 200).Value("SMPL", "X>0").SwitchOff("PRINT");
    EXPECT_EQ(t.Name(), "LINREG");
    EXPECT_EQ(t.Options(), (std::vector<std::string>{"ROBUST", "LAGS=4", "LWINDOW=NEWEY", "INST", "DIFFS=2",
                                                     "FRACTION=0.25", "ITERATIONS=200", "SMPL=X>0", "NOPRINT"}));
}

// What the record check refuses, and what release builds write all the same.
TEST_F(InstructionTextTest, RefusesWhatTheRecordDoesNotDeclare) {
    struct Case {
        const char* what;
        void (*write)(InstructionText&);
        const char* written;  // with checking off
    };
    const Case cases[] = {
        {"a misspelt option", [](InstructionText& t) { t.Switch("ROBUTS"); }, "ROBUTS"},
        {"an abbreviated option", [](InstructionText& t) { t.Real("LAG", 4); }, "LAG=4"},
        {"an abbreviation the reader would take", [](InstructionText& t) { t.Integer("ITERS", 50); }, "ITERS=50"},
        {"an abbreviated synonym", [](InstructionText& t) { t.Integer("DIFF", 1); }, "DIFF=1"},
        {"a choice not in the descriptor", [](InstructionText& t) { t.Choice("LWINDOW", "HANNING"); }, "LWINDOW=HANNING"},
        {"an abbreviated choice", [](InstructionText& t) { t.Choice("LWINDOW", "QUAD"); }, "LWINDOW=QUAD"},
        {"a switch given a value", [](InstructionText& t) { t.Value("ROBUST", "1"); }, "ROBUST=1"},
        {"a value option as a switch", [](InstructionText& t) { t.Switch("LAGS"); }, "LAGS"},
        {"a choice for a number", [](InstructionText& t) { t.Choice("LAGS", "NEWEY"); }, "LAGS=NEWEY"},
    };
    // Each case runs twice. The checked text must be empty after the throw, so a refused option
    // leaves nothing behind; checking is off for the second text only and back on before the next
    // case, which expects a throw again.
    for (const Case& c : cases) {
        InstructionText checked("LINREG");
        EXPECT_THROW(c.write(checked), InstructionTextError) << c.what;
        EXPECT_TRUE(checked.Options().empty()) << c.what;
        InstructionText::SetChecking(false);
        InstructionText unchecked("LINREG");
        c.write(unchecked);
        InstructionText::SetChecking(true);
        EXPECT_EQ(unchecked.Options(), std::vector<std::string>{c.written}) << c.what;
    }
}

TEST_F(InstructionTextTest, FindsTheInstructionAsTheReaderDoes) {
    // An unknown name throws in the constructor, before any option is written.
    EXPECT_THROW(InstructionText("ZQXWORD"), InstructionTextError);
    // A short name the reader takes names the same record.
    InstructionText shortName("LINR");
    // Only the instruction may be abbreviated: LINR finds LINREG, but ROB is refused where ROBUST
    // passes.
    EXPECT_THROW(shortName.Switch("ROB"), InstructionTextError);
    shortName.Switch("ROBUST");
    // A procedure's options are its file's own: nothing to check them against.
    InstructionText call("@DFUNIT");
    call.Integer("LAGS", 4).Choice("DET", "TREND");
    EXPECT_EQ(call.Options(), (std::vector<std::string>{"LAGS=4", "DET=TREND"}));
}

}  // namespace
