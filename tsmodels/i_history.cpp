// HISTORY: the historical decomposition of a linear system over a range: the dynamic
// forecast from the range's start with no shocks (the base projection) and, for each
// orthogonalised shock, the part of the path that the shock's values over the range
// (recovered from the equations' residuals) account for. Base plus contributions is the
// path driven by the residuals themselves: the actual data when the residuals are actual
// minus fitted values.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_13xx.h"
#include "core/messages_19xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// OptionIndex finds each row by its name at compile time, so code below does not depend on the
// order of the rows. STEPS, FROM and TO default to kIntegerNotGiven rather than 0, which keeps an
// option left out distinct from a zero the program typed.
constexpr OptionDescriptor kHistoryOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"FACTOR", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"CV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"ADD", OptionKind::Switch, 0, nullptr, 0},
    {"RES", OptionKind::Object, kTypeUndefined, nullptr, 0, {}, "RESULT"},  // RECTANGULAR[SERIES]
    {"LAB", OptionKind::Object, kTypeVectorString, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kHistoryOptions, "PRINT");
constexpr auto kOptWindow = OptionIndex(kHistoryOptions, "WINDOW");
constexpr auto kOptFactor = OptionIndex(kHistoryOptions, "FACTOR");
constexpr auto kOptCv = OptionIndex(kHistoryOptions, "CV");
constexpr auto kOptModel = OptionIndex(kHistoryOptions, "MODEL");
constexpr auto kOptSteps = OptionIndex(kHistoryOptions, "STEPS");
constexpr auto kOptFrom = OptionIndex(kHistoryOptions, "FROM");
constexpr auto kOptTo = OptionIndex(kHistoryOptions, "TO");
constexpr auto kOptAdd = OptionIndex(kHistoryOptions, "ADD");
constexpr auto kOptRes = OptionIndex(kHistoryOptions, "RES");
constexpr auto kOptLab = OptionIndex(kHistoryOptions, "LAB");

// The fields of one card in order: the equation, the series that takes the base projection, and
// two integers.
constexpr TypeCode kHistoryCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, kTypeInteger, 0};

// The inverse of the s x s shock loading (column-major); error 1912 when it has none, as
// the shocks could not then be recovered from the residuals.
std::vector<double> InverseLoading(const std::vector<double>& loading, std::int64_t s) {
    // The inversion works in place, so it gets a copy; the caller still needs the loading itself
    // to turn recovered shocks back into equation shocks.
    std::vector<double> inverse = loading;
    std::vector<long> pivots(static_cast<std::size_t>(s));
    std::vector<double> work(static_cast<std::size_t>(2 * s));
    double determinant = 0.0;
    // With no shocks there is nothing to invert and the empty matrix is returned, which leaves the
    // caller with the base projection alone. Writing the determinant test as "not greater than
    // zero" also rejects a NaN determinant, which a comparison with zero would let through.
    if (s > 0 && (InvertGaussJordan(inverse.data(), static_cast<long>(s), pivots.data(), work.data(), &determinant) != 0 ||
                  !(std::fabs(determinant) > 0.0)))
        RaiseErrorHere(Msg::ShockLoadingMatrixSingular);
    return inverse;
}

// The s + 1 output series of equation i: the base, then one per shock.
std::vector<SERIES*> OutputSeries(const ForecastEngine& engine, SERIES** resArray, std::int64_t i, std::int64_t s) {
    // A null entry means that column has no series to go to; the caller skips it.
    std::vector<SERIES*> out(static_cast<std::size_t>(s + 1), nullptr);
    if (resArray) {
        // The results array is column-major with s + 1 rows and one column per equation. With s =
        // 2, equation i = 1 owns elements 3, 4 and 5, and its base is element 3.
        for (std::int64_t k = 0; k <= s; ++k) out[static_cast<std::size_t>(k)] = resArray[k + i * (s + 1)];
        return out;
    }
    // Under a MODEL no card series is used, so without a results array the decomposition goes to
    // no series and can only be printed.
    SERIES* first = engine.model ? nullptr : engine.slots[static_cast<std::size_t>(i)].cardSeries;
    if (!first) return out;
    out[0] = first;
    const Entry number = SeriesNumberOf(first);
    if (number <= 0) return out;  // a series outside the table has no neighbours by number
    // The shocks' series are the s numbers that follow the base series, and numbers run up to
    // SeriesTableSize() - 1. With a table size of 10, a base numbered 8 and s = 3, number 11 is
    // needed, so 11 + 1 - 10 = 2 series are created. Existing series with these numbers are taken
    // as they are and overwritten, so the cards' base series must lie at least s + 1 numbers apart
    // to keep one equation's columns off another's.
    if (SeriesTableSize() <= number + s) CreateSeries(number + s + 1 - SeriesTableSize());
    for (std::int64_t k = 1; k <= s; ++k) out[static_cast<std::size_t>(k)] = SeriesByNumber(number + k);
    return out;
}

// Solves the system s + 1 times over the same range: once with zero shocks for the base, then once
// for each orthogonalised shock with that shock's part of the residuals switched on. Because the
// equations are linear, the difference from the base is that shock's contribution. The paths are
// collected in memory and written to series after the last solve, so an output series that is also
// an input cannot disturb a later run.
void InstrHistory() {
    const InstructionView p;
    ForecastEngine engine;
    EntryRange lastRange;
    // The last regression supplies the default range when it has one with a known end. The engine
    // keeps the address of lastRange, not the values, which is why the variable is declared
    // outside this block.
    if (LastRegression().flags != 0 && LastRegression().range.end != kNotGiven) {
        lastRange = LastRegression().range;
        engine.defaultRange = &lastRange;
    }
    engine.SetRange("HISTORY", 4, CountOptionOrParameter(p, kOptSteps, 2), EntryOptionOrParameter(p, kOptFrom, 3),
                    OptionEntry(p, kOptTo));
    BindCardsOrModel(engine, p, p.ExistingObject<MODEL>(kOptModel), kHistoryCard, CardMode::kHistory);
    // The decomposition relies on effects of shocks adding up, so any model kind other than 0 is
    // refused.
    if (engine.modelKind != 0) RaiseErrorHere(Msg::NeedsModelOfLinearEquations, "HISTORY");
    for (EquationSlot& slot : engine.slots) slot.resultTarget = nullptr;  // outputs are written below
    engine.AssignEquations();
    engine.LinkTerms(LinkMode::kDynamic);
    engine.AllocateStorage(LinkMode::kDynamic);
    // A covariance matrix given as the fourth parameter takes precedence over the CV option.
    MATRIX* covariance = p.ParameterObject<MATRIX>(4);
    if (!covariance) covariance = p.ExistingObject<MATRIX>(kOptCv);
    engine.BuildShockLoading(covariance, p.ExistingObject<MATRIX>(kOptFactor));
    // The counts are read after BuildShockLoading, since the shocks are the engine's to count.
    // Shocks belong to the first s slots; equations from s to n - 1 carry none, yet they still
    // respond and get a full set of columns.
    const std::int64_t n = engine.equationCount, s = engine.shockCount;
    const std::vector<double>& L = engine.shockLoading;
    // Inverting here, ahead of the solves, means a singular loading stops the instruction before
    // an output series has been touched.
    const std::vector<double> Linv = InverseLoading(L, s);
    engine.AllocateShocks();
    if (MATRIX* labels = p.ExistingObject<MATRIX>(kOptLab)) engine.SetShockLabels(labels);
    const Entry a = engine.workRange.start, b = engine.workRange.end;
    // An empty range leaves nothing to decompose, and the arrays below are sized b - a + 1, which
    // must be positive.
    if (engine.steps <= 0) return;

    // The residuals of the shock-carrying equations over the range.
    EntryRange range;
    range.start = a;
    range.end = b;
    // Rows start at zero, so an equation without a residual series counts as having zero residuals
    // once the warning below is given.
    std::vector<std::vector<double>> residuals(static_cast<std::size_t>(s), std::vector<double>(static_cast<std::size_t>(b - a + 1), 0.0));
    for (std::int64_t m = 0; m < s; ++m) {
        const EquationSlot& slot = engine.slots[static_cast<std::size_t>(m)];
        if (!slot.residualSeries) {
            ReportWarning(Msg::EquationHasNoResiduals, slot.equation ? slot.equation->Name() : slot.name);
            continue;
        }
        if (!SeriesEnsureRange(slot.residualSeries, range, "Using")) AbandonInstruction();
        for (Entry t = a; t <= b; ++t) {
            const double* v = SeriesEntryAddress(slot.residualSeries, t);
            residuals[static_cast<std::size_t>(m)][static_cast<std::size_t>(t - a)] = v ? *v : MissingValue;
        }
    }

    MATRIX* res = SeriesArrayOption(p, kOptRes);
    SERIES** resArray = ResultArray(res, s + 1, n);
    // columns[i][k]: equation i's base (k = 0) and the contribution of shock k over the range.
    std::vector<std::vector<std::vector<double>>> columns(
        static_cast<std::size_t>(n), std::vector<std::vector<double>>(static_cast<std::size_t>(s + 1)));
    // Run k = 0 must come first, as later runs subtract its column. Every run rewrites the shocks
    // of the first s slots at each entry, so nothing is carried over from the run before.
    for (std::int64_t k = 0; k <= s; ++k) {
        for (std::int64_t i = 0; i < s; ++i) {
            EquationSlot& slot = engine.slots[static_cast<std::size_t>(i)];
            for (Entry t = a; t <= b; ++t) {
                double shock = 0.0;
                if (k > 0) {
                    double u = 0.0;
                    // Row k - 1 of the inverse times the residuals at t gives the value of
                    // orthogonalised shock k. Take the loading with rows (2, 0) and (1, 1), whose
                    // inverse has rows (0.5, 0) and (-0.5, 1): residuals 4 and 5 give shocks 2 and
                    // -2 + 5 = 3.
                    for (std::int64_t m = 0; m < s; ++m) u += Linv[static_cast<std::size_t>((k - 1) + m * s)] * residuals[static_cast<std::size_t>(m)][static_cast<std::size_t>(t - a)];
                    // Column k - 1 of the loading spreads the shock back over the equations. In
                    // the same example shock 1 adds (4, 2) and shock 2 adds (0, 3), which sum to
                    // the residuals (4, 5); this is why the contributions together rebuild the
                    // full path.
                    shock = L[static_cast<std::size_t>(i + (k - 1) * s)] * u;
                }
                slot.shocks[t] = shock;
            }
        }
        engine.SetTermPointers(LinkMode::kDynamic);
        engine.Solve();
        for (std::int64_t i = 0; i < n; ++i) {
            const EquationSlot& slot = engine.slots[static_cast<std::size_t>(i)];
            std::vector<double>& column = columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            column.resize(static_cast<std::size_t>(b - a + 1));
            for (Entry t = a; t <= b; ++t) {
                double v = slot.forecasts[t];
                // With ADD the column keeps the base plus the contribution. For a base of 10 and a
                // path of 12.5, the column holds 2.5 without ADD and 12.5 with it.
                if (k > 0 && !p.Switch(kOptAdd)) {
                    const double base = columns[static_cast<std::size_t>(i)][0][static_cast<std::size_t>(t - a)];
                    // Missing is a coded value, so it is tested for rather than subtracted; a gap
                    // in either path makes the contribution missing.
                    v = IsValidValue(v) && IsValidValue(base) ? v - base : MissingValue;
                }
                column[static_cast<std::size_t>(t - a)] = v;
            }
        }
    }

    for (std::int64_t i = 0; i < n; ++i) {
        // Targets are looked up one equation at a time, and this may enlarge the series table.
        const std::vector<SERIES*> targets = OutputSeries(engine, resArray, i, s);
        for (std::int64_t k = 0; k <= s; ++k) {
            SERIES* target = targets[static_cast<std::size_t>(k)];
            if (!target) continue;
            EntryArray<double> out = PrepareSeriesForWriting(target, range);
            if (out.empty()) AbandonInstruction();
            for (Entry t = a; t <= b; ++t) out[t] = columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)][static_cast<std::size_t>(t - a)];
        }
    }

    const char* window = p.GivenText(kOptWindow);
    // WINDOW asks for the report even when PRINT is off. The series have been written by now, so
    // returning here loses nothing.
    if (!p.Switch(kOptPrint) && !window) return;
    std::unique_ptr<SPREADREPORT> report(NewSpreadReport(kPoolCurrentTemp));
    for (std::int64_t i = 0; i < n; ++i) {
        const EquationSlot& slot = engine.slots[static_cast<std::size_t>(i)];
        // Leaves a blank row between one equation's block and the next; the first block starts at
        // row 0.
        std::int64_t row = report->RowsUsed() > 0 ? report->RowsUsed() + 1 : 0;
        const std::int64_t first = row;
        char label[17];
        ForecastEngine::DependentLabel(slot, label);
        report->PutFormattedText(row, 0, kReportLast, 0x24, "Historical Decomposition for Series %s", label);
        ++row;
        report->PutText(row, 0, kCellCentre, "Entry");
        report->PutText(row, 1, kCellCentre, "Actual");
        report->PutText(row, 2, kCellCentre, "Forecast");
        // Shock k is headed with the name of the equation in slot k, whose residuals sit in the
        // same position, and its column is k + 3 after the entry, actual and forecast columns.
        for (std::int64_t k = 0; k < s; ++k) report->PutText(row, k + 3, kCellCentre, engine.slots[static_cast<std::size_t>(k)].name);
        ++row;
        for (Entry t = a; t <= b; ++t, ++row) {
            char date[kDateLabelBytes];
            report->PutText(row, 0, 0, FormatEntryDate(t, TheWorkspace().calendar, date, 1));
            // An equation without a dependent series, or an entry the series does not reach, shows
            // as missing.
            const double* actual = slot.dependent ? SeriesEntryAddress(slot.dependent, t) : nullptr;
            report->PutReal(row, 1, kCellRight, actual ? *actual : MissingValue);
            // Here k counts from the base, so k = 0 falls under "Forecast" and shock 1 under
            // column 3, in line with the headings.
            for (std::int64_t k = 0; k <= s; ++k)
                report->PutReal(row, k + 2, kCellRight, columns[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)][static_cast<std::size_t>(t - a)]);
        }
        // The common format covers the numbers alone: first + 2 steps over the title and heading
        // rows, row - 1 is the last entry written, and column 0 holds dates.
        report->SetCommonFormat(first + 2, row - 1, 1, s + 2, 10);
    }
    if (window) report->SetTitle(window);
    ShowReport(std::move(report), window);
}

}  // namespace

std::span<const InstructionRecord> HistoryInstructionRecords() {
    // The records are static because the returned span merely refers to them and must outlive the
    // call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("HISTORY", kHistoryOptions, "HISTORY(options) equations steps start covariance",
                              InstrHistory),
    };
    return kRecords;
}
