// The forecast engine on models of formulas with dependent variables of their own: the
// workspace comes from a program run, the model is put together here. The
// solution per entry is checked against R's uniroot (fixtures/formula_model.R), and an
// error or a break in the middle of a solution must leave the dependent series as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/hooks.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/symbols.h"
#include "tsmodels/forecast.h"

namespace {

// y = 0.5 y{1} + 0.5 cos(y) + x, and a formula that explodes from its second entry on,
// both with y as their dependent variable.
const char kSetup[] =
    "allocate 15\n"
    "set x = 0.1*t\n"
    "set y = t/10.0\n"
    "frml f y = 0.5*y{1}+0.5*cos(y)+x\n"
    "frml g y = 1e60*y{1}\n";

void RunSetup() {
    // One file per test: the tests may run in parallel processes.
    const std::string path = std::string(::testing::TempDir()) + "forecast_engine_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vkp";
    std::ofstream(path) << kSetup;
    ASSERT_EQ(RunProgramFile(path), 0);
}

MODEL* ModelOf(const char* formula) {
    FRML* f = static_cast<FRML*>(FindSymbolOfType(formula, kTypeFrml));
    EXPECT_NE(f, nullptr);
    MODEL* m = NewMODEL(kPoolCurrentTemp);
    MODEL::SetFormulaMember(m, 0, f);
    return m;
}

// Drives the engine as FORECAST does for a model over entries 11 to 15.
void Forecast(ForecastEngine& e, MODEL* m, double criterion) {
    e.model = m;
    e.SetRange("FORECAST", 0, kNotGiven, 11, 15);
    e.SetSolver(200, &criterion, nullptr);
    e.BindModel(true);
    e.AssignEquations();
    e.LinkTerms(LinkMode::kDynamic);
    e.AllocateStorage(LinkMode::kDynamic);
    e.SetTermPointers(LinkMode::kDynamic);
    e.Solve();
}

struct SeriesState {
    std::vector<double> values;
    Entry first, last;
};

SeriesState StateOf(const SERIES* s) {
    SeriesState state{{}, s->writtenFirst, s->writtenLast};
    for (Entry t = 1; t <= 15; ++t) {
        const double* v = SeriesEntryAddress(s, t);
        state.values.push_back(v ? *v : MissingValue);
    }
    return state;
}

void ExpectSameState(const SeriesState& a, const SeriesState& b) {
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t i = 0; i < a.values.size(); ++i) EXPECT_EQ(a.values[i], b.values[i]) << "entry " << i + 1;
}

TEST(FormulaModel, SolvesEachEntryAsUniroot) {
    RunSetup();
    SERIES* y = FindSeriesByLabel("Y");
    ASSERT_NE(y, nullptr);
    const SeriesState before = StateOf(y);
    ForecastEngine e;
    Forecast(e, ModelOf("F"), 1e-12);
    const double expected[] = {1.590265852266, 1.854956989746, 2.013352919053, 2.138027153173, 2.253548319311};
    for (Entry t = 11; t <= 15; ++t) EXPECT_NEAR(e.slots[0].forecasts[t], expected[t - 11], 1e-10) << "entry " << t;
    // The trial values went through the series, which ends as it was.
    ExpectSameState(StateOf(y), before);
}

TEST(FormulaModel, AnErrorHalfWayLeavesTheDependentSeriesAsItWas) {
    RunSetup();
    SERIES* y = FindSeriesByLabel("Y");
    ASSERT_NE(y, nullptr);
    const SeriesState before = StateOf(y);
    ForecastEngine e;
    int code = 0;
    try {
        Forecast(e, ModelOf("G"), 1e-5);
    } catch (const VoskInterrupt& interrupt) {
        code = interrupt.code;
    }
    EXPECT_EQ(code, 1307);
    ExpectSameState(StateOf(y), before);
}

int breakPolls = 0;
void BreakAtThirdPoll() {
    if (++breakPolls == 3) BreakFlag.store(1);
}

TEST(FormulaModel, ABreakHalfWayLeavesTheDependentSeriesAsItWas) {
    RunSetup();
    SERIES* y = FindSeriesByLabel("Y");
    ASSERT_NE(y, nullptr);
    const SeriesState before = StateOf(y);
    const auto savedHook = Hooks().checkBreak;
    Hooks().checkBreak = BreakAtThirdPoll;
    breakPolls = 0;
    ForecastEngine e;
    int code = 0;
    try {
        Forecast(e, ModelOf("F"), 1e-12);
    } catch (const VoskInterrupt& interrupt) {
        code = interrupt.code;
    }
    Hooks().checkBreak = savedHook;
    EXPECT_EQ(code, 1506);
    EXPECT_EQ(breakPolls, 3);
    ExpectSameState(StateOf(y), before);
}

}  // namespace
