// FORECAST: dynamic (or, with STATIC, one-step) forecasts of a set of equations or of a
// model, with optional shocks, result series, errors and standard errors. STEPS: one-step
// forecasts over a range with their errors.
#include <cstdint>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_13xx.h"
#include "core/model.h"
#include "language/instable.h"
#include "language/view.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// Each entry gives a name, a kind, a type for object options and a default. STEPS, FROM and TO
// default to kIntegerNotGiven rather than 0, so an omitted option can be told from a typed zero
// and the positional parameter can stand in for it.
constexpr OptionDescriptor kForecastOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"RES", OptionKind::Object, kTypeVectorSeries, nullptr, 0, {}, "RESULT"},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"STDERRS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"ERRORS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"STATIC", OptionKind::Switch, 0, nullptr, 0},
    {"ITERS", OptionKind::Integer, 0, nullptr, 50},
    {"DAM", OptionKind::Real, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
    {"PAT", OptionKind::Switch, 0, nullptr, 0},
    {"INP", OptionKind::Switch, 0, nullptr, 0},
    {"SHO", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"MAT", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"SKI", OptionKind::Integer, 0, nullptr, 0},
};
// The indexes are looked up by name at compile time, so entries can be reordered freely, but
// renaming one means changing the string here as well.
constexpr auto kFPrint = OptionIndex(kForecastOptions, "PRINT");
constexpr auto kFWindow = OptionIndex(kForecastOptions, "WINDOW");
constexpr auto kFModel = OptionIndex(kForecastOptions, "MODEL");
constexpr auto kFRes = OptionIndex(kForecastOptions, "RES");
constexpr auto kFSteps = OptionIndex(kForecastOptions, "STEPS");
constexpr auto kFFrom = OptionIndex(kForecastOptions, "FROM");
constexpr auto kFTo = OptionIndex(kForecastOptions, "TO");
constexpr auto kFStderrs = OptionIndex(kForecastOptions, "STDERRS");
constexpr auto kFErrors = OptionIndex(kForecastOptions, "ERRORS");
constexpr auto kFStatic = OptionIndex(kForecastOptions, "STATIC");
constexpr auto kFIters = OptionIndex(kForecastOptions, "ITERS");
constexpr auto kFDam = OptionIndex(kForecastOptions, "DAM");
constexpr auto kFCvcrit = OptionIndex(kForecastOptions, "CVCRIT");
constexpr auto kFTra = OptionIndex(kForecastOptions, "TRA");
constexpr auto kFPat = OptionIndex(kForecastOptions, "PAT");
constexpr auto kFInp = OptionIndex(kForecastOptions, "INP");
constexpr auto kFSho = OptionIndex(kForecastOptions, "SHO");
constexpr auto kFMat = OptionIndex(kForecastOptions, "MAT");
constexpr auto kFSki = OptionIndex(kForecastOptions, "SKI");

// Both lists of card field types end in 0. A STEPS card differs from a FORECAST card only by a
// second series to write after the integer.
constexpr TypeCode kForecastCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, 0};
constexpr TypeCode kStepsCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, kTypeSeriesToWrite, 0};

// Runs in a fixed sequence: range and solver settings, equations, linking, storage, shocks, solve,
// and only then the outputs. Every output step reads what Solve left in the engine, so none can
// move above it.
void InstrForecast() {
    const InstructionView p;
    ForecastEngine engine;
    engine.SetRange("FORECAST", 0, CountOptionOrParameter(p, kFSteps, 2), EntryOptionOrParameter(p, kFFrom, 3), OptionEntry(p, kFTo));
    engine.trace = p.Switch(kFTra);
    SetSolverOptions(engine, p, kFIters, kFCvcrit, kFDam);
    BindCardsOrModel(engine, p, p.ExistingObject<MODEL>(kFModel), kForecastCard, CardMode::kForecast);

    engine.AssignEquations();
    engine.staticMode = p.Switch(kFStatic);
    // One mode value is passed to linking, allocation and pointer setup, so the three steps agree
    // on whether terms are static or dynamic.
    const LinkMode mode = engine.staticMode ? LinkMode::kStatic : LinkMode::kDynamic;
    engine.LinkTerms(mode);
    engine.AllocateStorage(mode);
    engine.SetTermPointers(mode);
    engine.ShocksFromOptions(p.ExistingObject<MATRIX>(kFSho), p.Switch(kFInp), p.Switch(kFPat),
                             p.ExistingObject<MATRIX>(kFMat), kNotGiven, engine.staticMode);
    engine.Solve();

    const std::int64_t n = engine.equationCount;
    // RES is taken as n by 1, one series per equation. When there is no result array the count is
    // 0, so the pointer and the count stay consistent.
    engine.resultSeries = ResultArray(p.ExistingObject<MATRIX>(kFRes), n, 1);
    engine.resultSeriesCount = engine.resultSeries ? n : 0;
    const std::int64_t skip = p.OptionInteger(kFSki);
    // Clamps SKI to between 0 and the number of steps. With 12 steps, 3 stays 3, 20 becomes 12 and
    // -1 becomes 0.
    engine.skip = skip > 0 ? (skip < engine.steps ? skip : engine.steps) : 0;
    engine.AttachResults(0);
    // ERRORS is read only under STATIC; in a dynamic forecast the option has no effect. The
    // targets must be set in the slots before StoreResults runs.
    if (engine.staticMode) {
        if (SERIES** errors = ResultArray(p.ExistingObject<MATRIX>(kFErrors), n, 1))
            for (std::int64_t i = 0; i < n; ++i) {
                EntryRange r;
                r.start = engine.workRange.start;
                r.end = engine.workRange.end;
                // With zero steps the check short-circuits and the series is not prepared.
                // Otherwise an empty prepared range abandons the whole instruction, not just this
                // equation.
                if (engine.steps > 0 && PrepareSeriesForWriting(errors[i], r).empty()) AbandonInstruction();
                engine.slots[static_cast<std::size_t>(i)].errorTarget = errors[i];
                engine.slots[static_cast<std::size_t>(i)].resultOffset = 0;
            }
    }
    engine.StoreResults();
    // Giving WINDOW text is enough to produce output, even without PRINT.
    if (p.Switch(kFPrint) || p.GivenText(kFWindow)) engine.Print(2, p.GivenText(kFWindow));

    // Standard errors come last, so an error raised in this block occurs after the forecasts have
    // already been stored.
    if (MATRIX* stderrs = p.ExistingObject<MATRIX>(kFStderrs)) {
        SERIES** targets = ResultArray(stderrs, n, 1);
        if (engine.modelKind != 0) RaiseErrorHere(Msg::NeedsModelOfLinearEquations, "FORECAST(STDERRS)");
        // Shocks and identities together may not exceed the equations. With n = 3, two shocks and
        // one identity pass, while three shocks and one identity raise the error.
        if (n < engine.shockCount + engine.identityCount) RaiseErrorHere(Msg::IdentityStandsBeforeEquationThatCarries);
        engine.BuildShockLoading(nullptr, nullptr);
        StoreSeriesValues(engine, targets, n, engine.StandardErrors());
    }
}

// RES is declared with an undefined type because it holds a rectangular array of series;
// SeriesArrayOption reads it in the handler.
constexpr OptionDescriptor kStepsOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"RES", OptionKind::Object, kTypeUndefined, nullptr, 0, {}, "RESULT"},  // RECTANGULAR[SERIES]
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"ITERS", OptionKind::Integer, 0, nullptr, 50},
    {"DAM", OptionKind::Real, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
};
// These indexes are separate from the FORECAST set because positions differ: counting from zero,
// ITERS is entry 7 here but 10 there. Using a kF constant in InstrSteps would read the wrong
// option.
constexpr auto kSPrint = OptionIndex(kStepsOptions, "PRINT");
constexpr auto kSWindow = OptionIndex(kStepsOptions, "WINDOW");
constexpr auto kSModel = OptionIndex(kStepsOptions, "MODEL");
constexpr auto kSRes = OptionIndex(kStepsOptions, "RES");
constexpr auto kSSteps = OptionIndex(kStepsOptions, "STEPS");
constexpr auto kSFrom = OptionIndex(kStepsOptions, "FROM");
constexpr auto kSTo = OptionIndex(kStepsOptions, "TO");
constexpr auto kSIters = OptionIndex(kStepsOptions, "ITERS");
constexpr auto kSDam = OptionIndex(kStepsOptions, "DAM");
constexpr auto kSCvcrit = OptionIndex(kStepsOptions, "CVCRIT");
constexpr auto kSTra = OptionIndex(kStepsOptions, "TRA");

// Follows the same sequence as InstrForecast, but static mode is fixed rather than chosen, and is
// set before the cards or model are bound.
void InstrSteps() {
    const InstructionView p;
    ForecastEngine engine;
    engine.SetRange("STEPS", 1, CountOptionOrParameter(p, kSSteps, 2), EntryOptionOrParameter(p, kSFrom, 3), OptionEntry(p, kSTo));
    engine.trace = p.Switch(kSTra);
    SetSolverOptions(engine, p, kSIters, kSCvcrit, kSDam);
    engine.staticMode = true;
    BindCardsOrModel(engine, p, p.ExistingObject<MODEL>(kSModel), kStepsCard, CardMode::kSteps);

    engine.AssignEquations();
    engine.LinkTerms(LinkMode::kStatic);
    engine.AllocateStorage(LinkMode::kStatic);
    engine.SetTermPointers(LinkMode::kStatic);
    // STEPS has no shock options, so the shocks are only allocated here, in the place where
    // FORECAST fills them from its options.
    engine.AllocateShocks();
    engine.Solve();

    const std::int64_t n = engine.equationCount;
    // The result array has two rows and one column per equation, so three equations need 2 * 3 = 6
    // series. FORECAST uses one series per equation with equations down the rows.
    engine.resultSeries = ResultArray(SeriesArrayOption(p, kSRes), 2, n);
    engine.resultSeriesCount = engine.resultSeries ? 2 * n : 0;
    engine.AttachResults(2);
    engine.StoreResults();
    // The flags combine to 6: the 2 that FORECAST passes, plus 4.
    if (p.Switch(kSPrint) || p.GivenText(kSWindow)) engine.Print(2 | 4, p.GivenText(kSWindow));
}

}  // namespace

// The handlers have internal linkage, so other source files reach them through these records.
std::span<const InstructionRecord> ForecastInstructionRecords() {
    // The array must be static: the returned span only points at it and would dangle if the
    // records were an ordinary local.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FORECAST", kForecastOptions, "FORECAST(options) equations steps start", InstrForecast),
        MakeInstructionRecord("STEPS", kStepsOptions, "STEPS(options) equations steps start", InstrSteps),
    };
    return kRecords;
}
