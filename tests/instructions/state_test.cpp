// The interpreter's state is one object: two states share no series and no settings, and a
// workspace reset leaves behind none of the stores the instructions built on the workspace,
// while the session's settings outlive it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <strings.h>

#include "core/calendar.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/units.h"
#include "engine.h"
#include "instructions/series_io_instructions.h"
#include "language/state.h"
#include "nonlinear/optimizer.h"
#include "regression/cmomstore.h"
#include "regression/i_instruments.h"
#include "regression/regresults.h"
#include "../common/tempfile.h"
#include "tsmodels/var_system.h"

namespace {

using instructionstest::Engine;
using instructionstest::output;

double ValueAt(const char* name, Entry entry) {
    const SERIES* s = FindSeriesByLabel(name);
    const double* v = s ? SeriesEntryAddress(s, entry) : nullptr;
    return v ? *v : -1.0;
}

// A quarterly workspace of 20 entries with a sample, a series and two settings changed.
constexpr const char* kFirstProgram =
    "calendar(q) 1990:1\nallocate 20\nset x = t\nsmpl 3 8\nnlpar(cvcrit=0.001)\nenv col=90\n";

bool HasUnit(const char* name) {
    for (UNIT* u = FirstUnit(); u; u = u->Next())
        if (strcasecmp(u->Name(), name) == 0) return true;
    return false;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InterpreterStates : public Engine {};

// The open units belong to the session: a reset keeps them, another state sees none of
// them, and the end of the state closes its files with what was written to them.
TEST_F(InterpreterStates, OpenUnitsBelongToTheSession) {
    const std::string path = testsupport::TempFilePath("state_kept_unit.txt");
    std::remove(path.c_str());
    ASSERT_TRUE(HasUnit("SCREEN"));
    {
        InterpreterState first;
        InterpreterStateScope use(first);
        ResetWorkspace(1);
        EXPECT_EQ(FirstUnit(), nullptr);
        CreateStandardUnits();
        ASSERT_EQ(Run("open kept " + path + "\ndisplay(unit=kept) \"before\"\nend(reset)\n"), 0) << output;
        EXPECT_TRUE(HasUnit("KEPT"));
        ASSERT_EQ(Run("display(unit=kept) \"after\"\n"), 0) << output;
        {
            InterpreterState second;
            InterpreterStateScope useSecond(second);
            ResetWorkspace(1);
            EXPECT_EQ(FirstUnit(), nullptr);
            EXPECT_EQ(FindUnit("KEPT", kFindWithFile), nullptr);
        }
        // The second's end took none of the first's units with it.
        EXPECT_TRUE(HasUnit("KEPT"));
        EXPECT_TRUE(HasUnit("SCREEN"));
    }
    EXPECT_EQ(FileText(path), "before\nafter\n");
    EXPECT_FALSE(HasUnit("KEPT"));
    EXPECT_TRUE(HasUnit("SCREEN"));
    ASSERT_EQ(Run("display \"still here\"\n"), 0) << output;
    EXPECT_NE(output.find("still here"), std::string::npos) << output;
    std::remove(path.c_str());
}

// A dialog left half built by one state is not the next state's: the second's radio
// group has its own two buttons, and the answer 2 picks its second.
TEST_F(InterpreterStates, ADialogBeingBuiltStaysWithItsState) {
    const std::string answers = testsupport::TempFilePath("state_dialog_answers.txt");
    std::ofstream(answers) << "2\n";
    InterpreterState first, second;
    for (InterpreterState* state : {&first, &second}) {
        InterpreterStateScope use(*state);
        ResetWorkspace(1);
        CreateStandardUnits();
    }
    {
        InterpreterStateScope use(first);
        ASSERT_EQ(Run("declare integer r\ndbox(radio=\"One\",default=1) r\ndbox(radio=\"Two\")\n"), 0) << output;
    }
    {
        InterpreterStateScope use(second);
        output.clear();
        ASSERT_EQ(Run("open answers " + answers +
                      "\ndeclare integer pick status\ndbox(radio=\"A\",default=1) pick\ndbox(radio=\"B\")\n"
                      "dbox(act=run,status=status)\ndisplay \"picked\" status pick\n"),
                  0)
            << output;
        EXPECT_NE(output.find("picked 1 2"), std::string::npos) << output;
    }
    std::remove(answers.c_str());
}

TEST_F(InterpreterStates, TwoFreshStatesShareNoSeriesNorSettings) {
    ASSERT_EQ(Run("allocate 5\nset own = 10*t\n"), 0) << output;
    const OptimizerSettings defaults;
    InterpreterState first, second;
    {
        InterpreterStateScope use(first);
        ResetWorkspace(1);
        ASSERT_EQ(Run(kFirstProgram), 0) << output;
        EXPECT_EQ(FindSeriesByLabel("OWN"), nullptr);
    }
    {
        InterpreterStateScope use(second);
        ResetWorkspace(1);
        EXPECT_EQ(FindSeriesByLabel("X"), nullptr);
        EXPECT_EQ(FindSeriesByLabel("OWN"), nullptr);
        EXPECT_EQ(TheOptimizerSettings().cvCrit, defaults.cvCrit);
        EXPECT_EQ(OutputWidthSetting(), 135);
        EXPECT_EQ(TheWorkspace().calendar.type, DefaultCalendar().type);
        EXPECT_EQ(TheWorkspace().sampleInForce.load(), 0);
        EXPECT_EQ(TheWorkspace().defaultLength.load(), kNotGiven);
        ASSERT_EQ(Run("allocate 5\nset y = 2*t\n"), 0) << output;
    }
    {
        // The first is as its program left it: the second's reset freed none of its memory.
        InterpreterStateScope use(first);
        EXPECT_EQ(ValueAt("X", 4), 4.0);
        EXPECT_EQ(FindSeriesByLabel("Y"), nullptr);
        EXPECT_EQ(TheOptimizerSettings().cvCrit, 0.001);
        EXPECT_EQ(OutputWidthSetting(), 90);
        EXPECT_EQ(TheWorkspace().calendar.type, kCalPeriodsPerYear);
        EXPECT_EQ(TheWorkspace().calendar.frequency, 4);
        EXPECT_EQ(TheWorkspace().sampleInForce.load(), 1);
        EXPECT_EQ(TheWorkspace().sample.start, 3);
        EXPECT_EQ(TheWorkspace().sample.end, 8);
        EXPECT_EQ(TheWorkspace().defaultLength.load(), 20);
    }
    // And the program's own state has neither.
    EXPECT_EQ(ValueAt("OWN", 3), 30.0);
    EXPECT_EQ(FindSeriesByLabel("X"), nullptr);
    EXPECT_EQ(FindSeriesByLabel("Y"), nullptr);
    EXPECT_EQ(TheOptimizerSettings().cvCrit, defaults.cvCrit);
    EXPECT_EQ(OutputWidthSetting(), 135);
}

TEST_F(InterpreterStates, ResetLeavesNoStoreBehindAndKeepsTheSession) {
    InterpreterState state;
    InterpreterStateScope use(state);
    ResetWorkspace(1);
    ASSERT_EQ(Run("allocate 40\nset x1 = t\nset x2 = sin(t)\nset y = 1 + 2*x1 + 3*x2 + cos(t)\n"
                  "linreg(noprint) y\n# constant x1 x2\n"
                  "cmom\n# constant x1 x2 y\n"
                  "instruments constant x1 x2\n"
                  "declare model var1\nsystem(model=var1)\nvariables y x2\nlags 1\ndet constant\nend(system)\n"
                  "nlpar(cvcrit=0.001)\nenv col=90\n"),
              0)
        << output;
    ASSERT_NE(LastRegression().flags, 0);
    ASSERT_EQ(TheCmomStore().d, 4);
    ASSERT_EQ(InstrumentCount(), 3);
    ASSERT_EQ(TheSystem().stage, 3);

    ASSERT_EQ(Run("end(reset)\n"), 0) << output;
    StateStores& stores = TheWorkspace().stores;
    EXPECT_EQ(stores.IfMade<RegResults>(), nullptr);
    EXPECT_EQ(stores.IfMade<CmomStore>(), nullptr);
    EXPECT_EQ(stores.IfMade<SystemDefinition>(), nullptr);
    EXPECT_EQ(InstrumentCount(), 0);
    EXPECT_EQ(LastRegression().flags, 0);
    EXPECT_EQ(FindSeriesByLabel("X1"), nullptr);
    // Nothing stale answers for them: the system has to be defined again.
    output.clear();
    EXPECT_EQ(Run("estimate\n"), 1104) << output;
    // The settings belong to the session, which the reset keeps.
    EXPECT_EQ(TheOptimizerSettings().cvCrit, 0.001);
    EXPECT_EQ(OutputWidthSetting(), 90);
}

}  // namespace
