// IMPULSE: the responses of a linear system (cards or a MODEL) to each orthogonalised
// shock in turn, to one chosen shock, or to shocks the program gives, over steps 1 .. N.
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_13xx.h"
#include "core/messages_15xx.h"
#include "core/model.h"
#include "language/instable.h"
#include "language/view.h"
#include "regression/report.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// PRINT is on unless switched off. COLUMN defaults to 0, which InstrImpulse reads as no particular
// shock chosen, so real shock numbers start at 1.
constexpr OptionDescriptor kImpulseOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"FACTOR", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"CV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"PAT", OptionKind::Switch, 0, nullptr, 0},
    {"INP", OptionKind::Switch, 0, nullptr, 0},
    {"SHO", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"MAT", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"RES", OptionKind::Object, kTypeUndefined, nullptr, 0, {}, "RESULT"},  // RECTANGULAR[SERIES]
    {"LAB", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"COLUMN", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kImpulseOptions, "PRINT");
constexpr auto kOptWindow = OptionIndex(kImpulseOptions, "WINDOW");
constexpr auto kOptFactor = OptionIndex(kImpulseOptions, "FACTOR");
constexpr auto kOptCv = OptionIndex(kImpulseOptions, "CV");
constexpr auto kOptModel = OptionIndex(kImpulseOptions, "MODEL");
constexpr auto kOptSteps = OptionIndex(kImpulseOptions, "STEPS");
constexpr auto kOptPat = OptionIndex(kImpulseOptions, "PAT");
constexpr auto kOptInp = OptionIndex(kImpulseOptions, "INP");
constexpr auto kOptSho = OptionIndex(kImpulseOptions, "SHO");
constexpr auto kOptMat = OptionIndex(kImpulseOptions, "MAT");
constexpr auto kOptFrom = OptionIndex(kImpulseOptions, "FROM");
constexpr auto kOptRes = OptionIndex(kImpulseOptions, "RES");
constexpr auto kOptLab = OptionIndex(kImpulseOptions, "LAB");
constexpr auto kOptColumn = OptionIndex(kImpulseOptions, "COLUMN");

constexpr TypeCode kImpulseCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, kTypeInteger, 0};

// Sets up the system once, decides which shocks to run, then repeats the same cycle for each: load
// the shock, solve, store, report, and reset storage for the next. The engine holds one run's
// responses at a time, so storing and reporting have to happen before the reset.
void InstrImpulse() {
    const InstructionView p;
    ForecastEngine engine;
    SetResponseRange(engine, p, kOptSteps, "IMPULSE");
    BindCardsOrModel(engine, p, p.ExistingObject<MODEL>(kOptModel), kImpulseCard, CardMode::kImpulse);
    if (engine.modelKind != 0) RaiseErrorHere(Msg::NeedsModelOfLinearEquations, "IMPULSE");

    engine.AssignEquations();
    engine.LinkTerms(LinkMode::kResponse);
    engine.AllocateStorage(LinkMode::kResponse);
    // When the program supplies its own shocks, the engine takes them here and the true result
    // makes the code below pass over the covariance matrix, the factor and the shock number.
    const bool userShocks = engine.ShocksFromOptions(p.ExistingObject<MATRIX>(kOptSho), p.Switch(kOptInp), p.Switch(kOptPat),
                                                     p.ExistingObject<MATRIX>(kOptMat), OptionEntry(p, kOptFrom), true);
    engine.SetTermPointers(LinkMode::kResponse);

    // The runs: the user's shocks once, one chosen shock, or every shock in turn.
    std::vector<std::int64_t> runs;
    if (userShocks) {
        // The value -1 marks a run whose shocks are already in the engine, so the loop must not
        // load a column of the loading over them.
        runs.push_back(-1);
    } else {
        MATRIX* covariance = p.ParameterObject<MATRIX>(4);
        if (!covariance) covariance = p.ExistingObject<MATRIX>(kOptCv);
        engine.BuildShockLoading(covariance, p.ExistingObject<MATRIX>(kOptFactor));
        std::int64_t chosen = p.ParameterGiven(3) ? p.ParameterInteger(3) : 0;
        // The third parameter wins over COLUMN. A zero there counts as not given, and zero in both
        // places selects every shock.
        if (chosen == 0) chosen = p.OptionInteger(kOptColumn);
        if (chosen != 0) {
            // Checked once the loading is built, because shockCount is the upper bound. The
            // program counts shocks from 1 and the loading's columns count from 0, so a request
            // for shock 2 becomes run j = 1.
            if (chosen < 1 || chosen > engine.shockCount)
                RaiseErrorHere(Msg::OutsideBounds, "shock to parameter/COLUMN option", static_cast<long>(chosen), 1L,
                               static_cast<long>(engine.shockCount));
            runs.push_back(chosen - 1);
        } else {
            for (std::int64_t j = 0; j < engine.shockCount; ++j) runs.push_back(j);
        }
    }
    const std::int64_t n = engine.equationCount, nruns = static_cast<std::int64_t>(runs.size());
    const char* window = p.GivenText(kOptWindow);
    // A window title is enough to ask for a report, even with PRINT off.
    const bool print = p.Switch(kOptPrint) || window;
    std::unique_ptr<SPREADREPORT> report = print ? engine.CreateReport(0) : nullptr;
    MATRIX* res = SeriesArrayOption(p, kOptRes);
    // The results array has a row per equation and a column per run, so it has a single column
    // when one shock is chosen or the program gives its own.
    SERIES** resSeries = ResultArray(res, n, nruns);
    if (MATRIX* labels = p.ExistingObject<MATRIX>(kOptLab)) engine.SetShockLabels(labels);

    for (std::int64_t r = 0; r < nruns; ++r) {
        const std::int64_t j = runs[static_cast<std::size_t>(r)];
        // Column j of the loading holds the impact of shock j on the equations.
        if (j >= 0) engine.SetImpulseColumn(engine.shockLoading.data(), j);
        engine.Solve();
        if (resSeries) {
            // A run whose slots in the results array are empty writes nowhere, not into
            // the series of the run before.
            for (EquationSlot& slot : engine.slots) slot.resultTarget = nullptr;
            // Column r begins r * n series into the array: with n = 3 the third run starts at
            // element 6. The position follows the run and not the shock, so a chosen shock 4 still
            // fills the first column.
            engine.resultSeries = resSeries + r * n;
            engine.resultSeriesCount = n;
            engine.AttachResults(1);
        }
        // With several runs and no results array, nothing is stored: the runs would share the same
        // targets, and each would overwrite the one before. A single run can go to the series on
        // the cards.
        if (nruns == 1 || resSeries) engine.StoreResults();
        if (report) {
            // A single run needs no heading to tell it from others. More than one run arises just
            // from looping over the shocks, so j is a valid slot index here and not -1.
            if (nruns > 1) {
                // A blank row separates this shock's block from the one above.
                std::int64_t row = report->RowsUsed() > 0 ? report->RowsUsed() + 1 : 0;
                report->PutTextSpan(row, 0, kReportLast, 0x24, "");
                report->PutFormattedText(row, 0, kReportLast, 0x24, "Responses to Shock in %s",
                                         engine.slots[static_cast<std::size_t>(j)].name);
                // Moves below the heading so that the table does not begin on the same row.
                report->SetCurrentRow(row + 1);
            }
            engine.FillReport(*report, 0);
        }
        // The next run starts from zero responses.
        if (r + 1 < nruns) engine.AllocateStorage(LinkMode::kResponse);
    }
    // The report is handed over here, and there is none when neither PRINT nor WINDOW asked for
    // it.
    if (report) ForecastEngine::ShowForecastReport(std::move(report), n, 10, window);
}

}  // namespace

std::span<const InstructionRecord> ImpulseInstructionRecords() {
    // Static storage keeps the records alive for the span that is returned.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("IMPULSE", kImpulseOptions, "IMPULSE(options) equations steps shock covariance", InstrImpulse),
    };
    return kRecords;
}
