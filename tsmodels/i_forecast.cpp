// FORECAST: dynamic (or, with STATIC, one-step) forecasts of a set of equations or of a
// model, with optional shocks, result series, errors and standard errors. STEPS: one-step
// forecasts over a range with their errors.
#include <cstdint>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/model.h"
#include "language/instable.h"
#include "language/view.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

constexpr OptionDescriptor kForecastOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"RES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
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
constexpr int kFPrint = OptionIndex(kForecastOptions, "PRINT");
constexpr int kFWindow = OptionIndex(kForecastOptions, "WINDOW");
constexpr int kFModel = OptionIndex(kForecastOptions, "MODEL");
constexpr int kFRes = OptionIndex(kForecastOptions, "RES");
constexpr int kFSteps = OptionIndex(kForecastOptions, "STEPS");
constexpr int kFFrom = OptionIndex(kForecastOptions, "FROM");
constexpr int kFTo = OptionIndex(kForecastOptions, "TO");
constexpr int kFStderrs = OptionIndex(kForecastOptions, "STDERRS");
constexpr int kFErrors = OptionIndex(kForecastOptions, "ERRORS");
constexpr int kFStatic = OptionIndex(kForecastOptions, "STATIC");
constexpr int kFIters = OptionIndex(kForecastOptions, "ITERS");
constexpr int kFDam = OptionIndex(kForecastOptions, "DAM");
constexpr int kFCvcrit = OptionIndex(kForecastOptions, "CVCRIT");
constexpr int kFTra = OptionIndex(kForecastOptions, "TRA");
constexpr int kFPat = OptionIndex(kForecastOptions, "PAT");
constexpr int kFInp = OptionIndex(kForecastOptions, "INP");
constexpr int kFSho = OptionIndex(kForecastOptions, "SHO");
constexpr int kFMat = OptionIndex(kForecastOptions, "MAT");
constexpr int kFSki = OptionIndex(kForecastOptions, "SKI");

constexpr TypeCode kForecastCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, 0};
constexpr TypeCode kStepsCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, kTypeSeriesToWrite, 0};

// An array of series option of any shape; 125 for an object of another type.
MATRIX* SeriesArrayOption(const InstructionView& p, int k) {
    EObject* object = ObjectOption<EObject>(p, k);
    if (!object) return nullptr;
    const TypeCode type = static_cast<TypeCode>(CurrentInstruction().options[k].second);
    const int kind = KindOf(type);
    if (kind < kKindVector || kind > kKindMatrix || KindOf(ElementOf(type)) != kKindSeries) {
        char want[64], have[64];
        FormatTypeName(InternTypeCode(kKindRectangular, kTypeSeriesReal, 0), want, sizeof want);
        FormatTypeName(type, have, sizeof have);
        RaiseErrorHere(125, p.OptionObjectName(k), have, want);
    }
    return static_cast<MATRIX*>(object);
}

void InstrForecast() {
    const InstructionView p;
    ForecastEngine engine;
    engine.SetRange("FORECAST", 0, CountOptionOrParameter(p, kFSteps, 2), EntryOptionOrParameter(p, kFFrom, 3), OptionEntry(p, kFTo));
    engine.trace = p.Switch(kFTra);
    SetSolverOptions(engine, p, kFIters, kFCvcrit, kFDam);
    BindCardsOrModel(engine, p, ObjectOption<MODEL>(p, kFModel), kForecastCard, CardMode::kForecast);

    engine.AssignEquations();
    engine.staticMode = p.Switch(kFStatic);
    const LinkMode mode = engine.staticMode ? LinkMode::kStatic : LinkMode::kDynamic;
    engine.LinkTerms(mode);
    engine.AllocateStorage(mode);
    engine.SetTermPointers(mode);
    engine.ShocksFromOptions(ObjectOption<MATRIX>(p, kFSho), p.Switch(kFInp), p.Switch(kFPat),
                             ObjectOption<MATRIX>(p, kFMat), kNotGiven, engine.staticMode);
    engine.Solve();

    const std::int64_t n = engine.equationCount;
    engine.resultSeries = ResultArray(ObjectOption<MATRIX>(p, kFRes), n, 1);
    engine.resultSeriesCount = engine.resultSeries ? n : 0;
    const std::int64_t skip = p.OptionInteger(kFSki);
    engine.skip = skip > 0 ? (skip < engine.steps ? skip : engine.steps) : 0;
    engine.AttachResults(0);
    if (engine.staticMode) {
        if (SERIES** errors = ResultArray(ObjectOption<MATRIX>(p, kFErrors), n, 1))
            for (std::int64_t i = 0; i < n; ++i) {
                EntryRange r;
                r.start = engine.workRange.start;
                r.end = engine.workRange.end;
                if (engine.steps > 0 && PrepareSeriesForWriting(errors[i], r).empty()) AbandonInstruction();
                engine.slots[static_cast<std::size_t>(i)].errorTarget = errors[i];
                engine.slots[static_cast<std::size_t>(i)].resultOffset = 0;
            }
    }
    engine.StoreResults();
    if (p.Switch(kFPrint) || TextOption(p, kFWindow)) engine.Print(2, TextOption(p, kFWindow));

    if (MATRIX* stderrs = ObjectOption<MATRIX>(p, kFStderrs)) {
        SERIES** targets = ResultArray(stderrs, n, 1);
        if (engine.modelKind != 0) RaiseErrorHere(1311, "FORECAST(STDERRS)");
        if (n < engine.shockCount + engine.identityCount) RaiseErrorHere(1304);
        engine.BuildShockLoading(nullptr, nullptr);
        StoreSeriesValues(engine, targets, n, engine.StandardErrors());
    }
}

constexpr OptionDescriptor kStepsOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"RES", OptionKind::Object, kTypeUndefined, nullptr, 0},  // RECTANGULAR[SERIES]
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"ITERS", OptionKind::Integer, 0, nullptr, 50},
    {"DAM", OptionKind::Real, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
};
constexpr int kSPrint = OptionIndex(kStepsOptions, "PRINT");
constexpr int kSWindow = OptionIndex(kStepsOptions, "WINDOW");
constexpr int kSModel = OptionIndex(kStepsOptions, "MODEL");
constexpr int kSRes = OptionIndex(kStepsOptions, "RES");
constexpr int kSSteps = OptionIndex(kStepsOptions, "STEPS");
constexpr int kSFrom = OptionIndex(kStepsOptions, "FROM");
constexpr int kSTo = OptionIndex(kStepsOptions, "TO");
constexpr int kSIters = OptionIndex(kStepsOptions, "ITERS");
constexpr int kSDam = OptionIndex(kStepsOptions, "DAM");
constexpr int kSCvcrit = OptionIndex(kStepsOptions, "CVCRIT");
constexpr int kSTra = OptionIndex(kStepsOptions, "TRA");

void InstrSteps() {
    const InstructionView p;
    ForecastEngine engine;
    engine.SetRange("STEPS", 1, CountOptionOrParameter(p, kSSteps, 2), EntryOptionOrParameter(p, kSFrom, 3), OptionEntry(p, kSTo));
    engine.trace = p.Switch(kSTra);
    SetSolverOptions(engine, p, kSIters, kSCvcrit, kSDam);
    engine.staticMode = true;
    BindCardsOrModel(engine, p, ObjectOption<MODEL>(p, kSModel), kStepsCard, CardMode::kSteps);

    engine.AssignEquations();
    engine.LinkTerms(LinkMode::kStatic);
    engine.AllocateStorage(LinkMode::kStatic);
    engine.SetTermPointers(LinkMode::kStatic);
    engine.AllocateShocks();
    engine.Solve();

    const std::int64_t n = engine.equationCount;
    engine.resultSeries = ResultArray(SeriesArrayOption(p, kSRes), 2, n);
    engine.resultSeriesCount = engine.resultSeries ? 2 * n : 0;
    engine.AttachResults(2);
    engine.StoreResults();
    if (p.Switch(kSPrint) || TextOption(p, kSWindow)) engine.Print(2 | 4, TextOption(p, kSWindow));
}

}  // namespace

std::span<const InstructionRecord> ForecastInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FORECAST", kForecastOptions, "FORECAST(options) equations steps start", InstrForecast),
        MakeInstructionRecord("STEPS", kStepsOptions, "STEPS(options) equations steps start", InstrSteps),
    };
    return kRecords;
}
