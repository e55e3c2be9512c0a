// UFORECAST: forecasts of one equation (by default the last regression), dynamic or
// static, optionally with normal or resampled shocks and standard errors. SIMULATE:
// FORECAST with random shocks, correlated through the Choleski factor of a covariance.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_14xx.h"
#include "core/model.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/view.h"
#include "numeric/random.h"
#include "regression/regresults.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// Forecasts over a range with one equation (UFORECAST), or with a set of equations or a model
// under random shocks (SIMULATE). Both fix the range on a ForecastEngine, bind the equations,
// assign and link them, allocate storage and set the term pointers, in that order. Shocks are then
// written by entry into the slots, and they must be in place before Solve runs. Results are stored
// afterwards and printed on request. UFORECAST may draw its shocks from the equation's own
// residuals or from a normal distribution, while SIMULATE mixes normal draws through the engine's
// shock loading.
constexpr OptionDescriptor kUforecastOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"STATIC", OptionKind::Switch, 0, nullptr, 0},
    {"STDERRS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"ERRORS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"SIM", OptionKind::Switch, 0, nullptr, 0, {}, "SIMULATE"},
    {"BOOTSTRAP", OptionKind::Switch, 0, nullptr, 0},
};
// These positions belong to this table alone; SIMULATE has its own set below, so the two must not
// be mixed.
constexpr auto kUPrint = OptionIndex(kUforecastOptions, "PRINT");
constexpr auto kUWindow = OptionIndex(kUforecastOptions, "WINDOW");
constexpr auto kUEquation = OptionIndex(kUforecastOptions, "EQUATION");
constexpr auto kUSteps = OptionIndex(kUforecastOptions, "STEPS");
constexpr auto kUFrom = OptionIndex(kUforecastOptions, "FROM");
constexpr auto kUTo = OptionIndex(kUforecastOptions, "TO");
constexpr auto kUStatic = OptionIndex(kUforecastOptions, "STATIC");
constexpr auto kUStderrs = OptionIndex(kUforecastOptions, "STDERRS");
constexpr auto kUErrors = OptionIndex(kUforecastOptions, "ERRORS");
constexpr auto kUSim = OptionIndex(kUforecastOptions, "SIM");
constexpr auto kUBootstrap = OptionIndex(kUforecastOptions, "BOOTSTRAP");

// A temporary equation made from the last regression, with its residuals as the
// equation's own series; 1401 without one.
EQUATION* EquationFromLastRegression() {
    const RegResults& r = LastRegression();
    // The flag is tested before anything is built, so a last regression that is not linear raises
    // the same error as none at all.
    if (!(r.flags & kResultLinear)) RaiseErrorHere(Msg::NoLastRegression);
    // The equation comes from the temporary pool, so nothing here frees it.
    EQUATION* equation = NewEQUATION(kPoolCurrentTemp);
    RegResults::DefineEquation(r, equation, EntryArray<double>());
    // The regression's residuals are those %RESIDS holds over its range.
    const SymbolEntry* e = LookupSymbol("%RESIDS");
    const SERIES* resids = e ? static_cast<const SERIES*>(e->value) : nullptr;
    // InstrUforecast finds the residuals through the equation's own series, so this copy lets the
    // default range and the bootstrap work as they do for a named equation.
    if (resids && resids->HasWritten()) Univariate::CopySeries(equation, resids);
    return equation;
}

// The entries of the residual series' written range whose residuals are valid: the pool
// a bootstrap draws from (a missing residual would turn a forecast into NA).
std::vector<Entry> ValidResidualEntries(const SERIES* residuals) {
    std::vector<Entry> entries;
    // Three cases give an empty pool: no series, nothing written, or a written range that does not
    // start at a positive entry.
    if (!residuals || !residuals->HasWritten() || residuals->writtenFirst <= 0) return entries;
    for (Entry t = residuals->writtenFirst; t <= residuals->writtenLast; ++t) {
        const double* v = SeriesEntryAddress(residuals, t);
        // If entries 5 to 9 are written and 7 is missing, the pool is 5, 6, 8, 9, so each draw
        // lands on a usable residual.
        if (v && IsValidValue(*v)) entries.push_back(t);
    }
    return entries;
}

void InstrUforecast() {
    const InstructionView p;
    ForecastEngine engine;
    EQUATION* equation = p.ExistingObject<EQUATION>(kUEquation);
    // Without the EQUATION option the last regression is used, and this call raises an error if
    // there is none.
    if (!equation) equation = EquationFromLastRegression();
    const bool isStatic = p.Switch(kUStatic), sim = p.Switch(kUSim), bootstrap = p.Switch(kUBootstrap);

    const Entry from = EntryOptionOrParameter(p, kUFrom, 2), to = EntryOptionOrParameter(p, kUTo, 3);
    // Declared at this level because the engine keeps a pointer to it; inside the block below it
    // would be gone before SetRange reads it.
    EntryRange fitted;
    SERIES* residuals = equation->ownSeries;
    // Only static forecasts and those with shocks get the range of the residuals as a default; a
    // plain dynamic forecast is left without one.
    if ((isStatic || sim || bootstrap) && residuals && residuals->HasWritten() && residuals->writtenFirst > 0) {
        fitted.start = residuals->writtenFirst;
        fitted.end = residuals->writtenLast;
        engine.defaultRange = &fitted;
    }
    // The default range has to be set before this call, and the work range read further down is
    // its result.
    engine.SetRange("UFORECAST", 0, OptionEntry(p, kUSteps), from, to);

    engine.equationCount = 1;
    engine.modelKind = 0;
    engine.staticMode = isStatic;
    // The single slot is created before the reference to it is taken; resizing slots later would
    // leave that reference dangling.
    engine.slots.assign(1, EquationSlot{});
    EquationSlot& slot = engine.slots[0];
    engine.BindEquation(slot, equation);
    const Entry a = engine.workRange.start, b = engine.workRange.end;
    EntryRange range;
    range.start = a;
    range.end = b;
    slot.cardSeries = p.SeriesNamed(1, true, "Writing");
    // An empty range leaves nothing to write, so the target series is then left untouched.
    if (slot.cardSeries && engine.steps > 0) {
        // The series is made ready for the whole range first, and the instruction is abandoned if
        // that fails, so no forecast is computed without a place to put it.
        if (PrepareSeriesForWriting(slot.cardSeries, range).empty()) AbandonInstruction();
        slot.resultTarget = slot.cardSeries;
    }
    if (SERIES* errors = p.OutputSeriesOption(kUErrors); errors && engine.steps > 0) {
        if (PrepareSeriesForWriting(errors, range).empty()) AbandonInstruction();
        slot.errorTarget = errors;
    }
    slot.covColumn = 0;

    engine.AssignEquations();
    // One mode is passed to all three calls below, so that links, storage and pointers agree.
    const LinkMode mode = isStatic ? LinkMode::kStatic : LinkMode::kDynamic;
    engine.LinkTerms(mode);
    engine.AllocateStorage(mode);
    engine.SetTermPointers(mode);
    engine.AllocateShocks();

    // Shock storage exists from AllocateShocks on; a slot without it is solved without shocks.
    if (slot.shocks && engine.steps > 0) {
        // BOOTSTRAP takes precedence over SIM. If it finds no valid residual, neither branch below
        // runs and the shocks stay as they were allocated.
        const std::vector<Entry> pool = bootstrap ? ValidResidualEntries(residuals) : std::vector<Entry>();
        if (bootstrap && !pool.empty()) {
            // The indexes are drawn first, then the shocks read.
            std::vector<std::size_t> picks(static_cast<std::size_t>(engine.steps));
            const double size = static_cast<double>(pool.size());
            for (std::size_t& k : picks) {
                // A uniform number is scaled to an index: 0.62 with 4 entries gives 2.48, so index
                // 2. Draws are made with replacement, and a residual may appear more than once.
                k = static_cast<std::size_t>(std::floor(RandomUniform() * size));
                // Guards against a product that reaches the pool size, which would index one past
                // the end.
                if (k >= pool.size()) k = pool.size() - 1;
            }
            // Shocks are addressed by entry, so step h goes to a + h: with a = 101 the third shock
            // lands at entry 103.
            for (std::int64_t h = 0; h < engine.steps; ++h)
                slot.shocks[a + h] = *SeriesEntryAddress(residuals, pool[picks[static_cast<std::size_t>(h)]]);
        } else if (sim && !bootstrap) {
            std::vector<double> z(static_cast<std::size_t>(engine.steps));
            RandomNormalFill(z.data(), engine.steps);
            const double v = slot.variance;
            // A missing, zero or negative variance gives a scale of zero and so no disturbance.
            // With variance 4 the scale is 2, and a draw of -0.5 becomes a shock of -1.
            const double scale = IsValidValue(v) && v > 0.0 ? std::sqrt(v) : 0.0;
            for (std::int64_t h = 0; h < engine.steps; ++h) slot.shocks[a + h] = scale * z[static_cast<std::size_t>(h)];
        }
    }
    // The shocks must be filled by now, since they enter the solution.
    engine.Solve();
    engine.StoreResults();
    // Naming a window is enough to get the output, even with PRINT off.
    if (p.Switch(kUPrint) || p.GivenText(kUWindow)) engine.Print(isStatic ? 2 | 4 : 2, p.GivenText(kUWindow));

    if (SERIES* stderrs = p.OutputSeriesOption(kUStderrs)) {
        // No covariance or factor is passed here, unlike in SIMULATE.
        engine.BuildShockLoading(nullptr, nullptr);
        // The storing routine takes an array of targets, so the one series is wrapped in an array
        // of one.
        SERIES* targets[1] = {stderrs};
        StoreSeriesValues(engine, targets, 1, engine.StandardErrors());
    }
}

constexpr OptionDescriptor kSimulateOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"FACTOR", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"CV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"ITERS", OptionKind::Integer, 0, nullptr, 50},
    {"DAM", OptionKind::Real, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
    {"RES", OptionKind::Object, kTypeVectorSeries, nullptr, 0, {}, "RESULT"},
};
// The same names as in UFORECAST can sit at other positions here, hence a separate set of indexes.
constexpr auto kMPrint = OptionIndex(kSimulateOptions, "PRINT");
constexpr auto kMWindow = OptionIndex(kSimulateOptions, "WINDOW");
constexpr auto kMFactor = OptionIndex(kSimulateOptions, "FACTOR");
constexpr auto kMCv = OptionIndex(kSimulateOptions, "CV");
constexpr auto kMModel = OptionIndex(kSimulateOptions, "MODEL");
constexpr auto kMSteps = OptionIndex(kSimulateOptions, "STEPS");
constexpr auto kMFrom = OptionIndex(kSimulateOptions, "FROM");
constexpr auto kMTo = OptionIndex(kSimulateOptions, "TO");
constexpr auto kMIters = OptionIndex(kSimulateOptions, "ITERS");
constexpr auto kMDam = OptionIndex(kSimulateOptions, "DAM");
constexpr auto kMCvcrit = OptionIndex(kSimulateOptions, "CVCRIT");
constexpr auto kMTra = OptionIndex(kSimulateOptions, "TRA");
constexpr auto kMRes = OptionIndex(kSimulateOptions, "RES");

// One card per equation: the equation, the series to receive the forecasts, and two integers; the
// zero ends the template.
constexpr TypeCode kSimulateCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, kTypeInteger, 0};

void InstrSimulate() {
    const InstructionView p;
    ForecastEngine engine;
    // The number of steps is parameter 2 and the start parameter 3, since the equations come
    // first; the end can be given by the TO option but not by a parameter.
    engine.SetRange("SIMULATE", 0, CountOptionOrParameter(p, kMSteps, 2), EntryOptionOrParameter(p, kMFrom, 3),
                    OptionEntry(p, kMTo));
    engine.trace = p.Switch(kMTra);
    // Solver options and equations or model are put in place before the engine assigns and links
    // them.
    SetSolverOptions(engine, p, kMIters, kMCvcrit, kMDam);
    BindCardsOrModel(engine, p, p.ExistingObject<MODEL>(kMModel), kSimulateCard, CardMode::kForecast);

    engine.AssignEquations();
    engine.LinkTerms(LinkMode::kDynamic);
    engine.AllocateStorage(LinkMode::kDynamic);
    engine.SetTermPointers(LinkMode::kDynamic);
    engine.AllocateShocks();

    // The fourth parameter wins over the CV option. Both may be absent, and the null pointer is
    // then passed on along with whatever FACTOR gives.
    MATRIX* covariance = p.ParameterObject<MATRIX>(4);
    if (!covariance) covariance = p.ExistingObject<MATRIX>(kMCv);
    engine.BuildShockLoading(covariance, p.ExistingObject<MATRIX>(kMFactor));

    // s standard normal numbers per entry, drawn at once, turned into shocks with the
    // covariance L L'.
    const std::int64_t s = engine.shockCount;
    if (s > 0 && engine.steps > 0) {
        // Laid out by entry: the s numbers for step h start at h * s, so each step has draws of
        // its own.
        std::vector<double> z(static_cast<std::size_t>(s * engine.steps));
        RandomNormalFill(z.data(), s * engine.steps);
        const Entry a = engine.workRange.start;
        for (std::int64_t h = 0; h < engine.steps; ++h)
            for (std::int64_t i = 0; i < s; ++i) {
                double shock = 0.0;
                // The loading is stored by columns, with row i and column j at i + j * s. For L
                // with rows (2, 0) and (1, 3), stored as 2, 1, 0, 3, the draws 0.5 and -1 give
                // shocks 1 and 0.5 - 3 = -2.5. The sum runs over all j, so a factor need not be
                // triangular.
                for (std::int64_t j = 0; j < s; ++j)
                    shock += engine.shockLoading[static_cast<std::size_t>(i + j * s)] * z[static_cast<std::size_t>(h * s + j)];
                // Shock i belongs to slot i, so the equations with shocks have to come first in
                // the slots.
                EquationSlot& slot = engine.slots[static_cast<std::size_t>(i)];
                if (slot.shocks) slot.shocks[a + h] = shock;
            }
    }
    engine.Solve();
    const std::int64_t n = engine.equationCount;
    // RES is optional: a null array sets the count to zero, so the two fields agree.
    engine.resultSeries = ResultArray(p.ExistingObject<MATRIX>(kMRes), n, 1);
    engine.resultSeriesCount = engine.resultSeries ? n : 0;
    // The targets are attached before StoreResults, which does the writing.
    engine.AttachResults(0);
    engine.StoreResults();
    if (p.Switch(kMPrint) || p.GivenText(kMWindow)) engine.Print(2, p.GivenText(kMWindow));
}

}  // namespace

std::span<const InstructionRecord> UforecastInstructionRecords() {
    // One table registers both instructions, and its static storage keeps the returned span valid.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("UFORECAST", kUforecastOptions, "UFORECAST(options) series start end", InstrUforecast),
        MakeInstructionRecord("SIMULATE", kSimulateOptions, "SIMULATE(options) equations steps start covariance",
                              InstrSimulate),
    };
    return kRecords;
}
