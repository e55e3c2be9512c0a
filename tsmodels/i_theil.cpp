// THEIL: forecast error statistics step by step. A setup call (SETUP) fixes the equations
// or the model, the largest number of steps and the last entry that may be used, and
// clears the sums; each ordinary call forecasts dynamically from one or more origins (the
// next origin starting from the actual data) and adds the errors at each step; a dump
// call (DUMP) turns the sums into mean error, mean absolute error, root mean squared error
// and Theil's U (the RMS error over that of the no-change forecast) per step. %THEIL holds
// the sums, one 5 x steps array per equation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_6xx.h"
#include "core/messages_13xx.h"
#include "core/messages_19xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/state.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/view.h"
#include "regression/lastreg_equation.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// Accumulates out-of-sample forecast errors over separate THEIL calls and reduces them to
// statistics by step. InstrTheil sends each call to Setup, Accumulate or Dump, which share one
// TheilSetup held in the workspace, so a setup has to succeed before the other two will run.
// Accumulate builds a new ForecastEngine for each origin, solves it or takes forecasts from FOR,
// and adds the errors into the flat sums array. Dump works on a copy of those sums, so
// accumulation can go on afterwards unless REPLACE is on. PublishSums copies the array to %THEIL
// after each change to it.
constexpr OptionDescriptor kTheilOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"FROM", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"TO", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"ESTIMATE", OptionKind::Integer, 0, nullptr, 1},
    {"SETUP", OptionKind::Switch, 0, nullptr, 0},
    {"ITERS", OptionKind::Integer, 0, nullptr, 50},
    {"DAM", OptionKind::Real, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
    {"DUMP", OptionKind::Switch, 0, nullptr, 0},
    {"REPLACE", OptionKind::Switch, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"FOR", OptionKind::Object, kTypeUndefined, nullptr, 0},  // a series or VECTOR[SERIES]
};
// The slots are looked up by name at compile time, so the table can be reordered without touching
// the code that reads the options.
constexpr auto kOptPrint = OptionIndex(kTheilOptions, "PRINT");
constexpr auto kOptWindow = OptionIndex(kTheilOptions, "WINDOW");
constexpr auto kOptModel = OptionIndex(kTheilOptions, "MODEL");
constexpr auto kOptSteps = OptionIndex(kTheilOptions, "STEPS");
constexpr auto kOptFrom = OptionIndex(kTheilOptions, "FROM");
constexpr auto kOptTo = OptionIndex(kTheilOptions, "TO");
constexpr auto kOptEst = OptionIndex(kTheilOptions, "ESTIMATE");
constexpr auto kOptSetup = OptionIndex(kTheilOptions, "SETUP");
constexpr auto kOptIters = OptionIndex(kTheilOptions, "ITERS");
constexpr auto kOptDam = OptionIndex(kTheilOptions, "DAM");
constexpr auto kOptCvcrit = OptionIndex(kTheilOptions, "CVCRIT");
constexpr auto kOptTra = OptionIndex(kTheilOptions, "TRA");
constexpr auto kOptDump = OptionIndex(kTheilOptions, "DUMP");
constexpr auto kOptRep = OptionIndex(kTheilOptions, "REPLACE");
constexpr auto kOptTitle = OptionIndex(kTheilOptions, "TITLE");
constexpr auto kOptFor = OptionIndex(kTheilOptions, "FOR");

// The five sums of one equation at one step.
enum { kSum, kAbsSum, kSquares, kNoChange, kCount, kSums };

// What the setup call fixes, kept until the next setup or the workspace reset.
struct TheilSetup {
    // Set as the last step but one of Setup, so a setup that stops on an error leaves it false and
    // later calls raise the not-set-up error.
    bool ready = false;
    // Null when the equations came from a supplementary card; the code tests this pointer to
    // choose between the two sources.
    MODEL* model = nullptr;
    std::vector<EQUATION*> equations;
    // Equations, steps per origin, and origins per ordinary call; count and steps also fix the
    // layout of sums.
    std::int64_t count = 0, steps = 0, origins = 1;
    // Zero stands for no limit, since Accumulate applies it when it is above zero.
    Entry endLimit = 0;
    std::int64_t iters = 50;
    // Separate flags are kept because 0.0 could also be a value the user gave; SetSolver receives
    // a null pointer for one that was not given.
    bool dampGiven = false, cvGiven = false;
    double damp = 0.0, cvCrit = 0.0;
    std::vector<double> sums;  // by equation, then step: kSums values

    // Both indexes start at zero. With steps = 4, equation 1 at h = 2 begins at (1 * 4 + 2) * 5 =
    // 30. The five sums of a step lie together, which makes each step one column when the block is
    // copied to a matrix stored by columns.
    double* At(std::int64_t i, std::int64_t h) { return sums.data() + (i * steps + h) * kSums; }
};

TheilSetup& TheTheilSetup() {
    // The same object comes back on each call, which is how the sums last from one instruction to
    // the next.
    return TheWorkspace().stores.Get<TheilSetup>();
}

// %THEIL: one 5 x steps array per equation, column h holding step h + 1's sums.
void PublishSums(TheilSetup& s) {
    auto* symbol = GlobalSymbols().Find("%THEIL");
    MATRIX* vector = symbol ? static_cast<MATRIX*>(symbol->value) : nullptr;
    // Without the variable there is nothing to publish, and the internal sums are still kept.
    if (!vector) return;
    DimensionArray(vector, s.count, 1);
    // VectorElement counts from 1 while the sums count from 0, hence i + 1 beside At(i, 0).
    for (std::int64_t i = 0; i < s.count; ++i)
        if (MATRIX** element = static_cast<MATRIX**>(MATRIX::VectorElement(vector, i + 1)); element && *element)
            MATRIX::DimensionAndCopy(*element, kSums, s.steps, s.At(i, 0));
}

void Setup(const InstructionView& p) {
    TheilSetup& s = TheTheilSetup();
    // Everything from an earlier setup is dropped before the new options are read, including
    // ready, the equation list and the old sums.
    s = TheilSetup();
    s.model = p.ExistingObject<MODEL>(kOptModel);
    if (s.model) {
        s.count = MODEL::Size(s.model);
        s.iters = p.OptionInteger(kOptIters);
        if ((s.dampGiven = p.OptionGiven(kOptDam))) s.damp = *p.OptionReal(kOptDam);
        if ((s.cvGiven = p.OptionGiven(kOptCvcrit))) s.cvCrit = *p.OptionReal(kOptCvcrit);
    } else {
        constexpr int kMost = 64;
        TypeCode templ[kMost + 1];
        // The card template is 64 equation codes followed by the zero that ends it, so one card
        // gives at most 64 equations.
        std::fill(templ, templ + kMost, kTypeEquation);
        templ[kMost] = 0;
        Word values[kMost] = {};
        TypeCode types[kMost] = {};
        const int n = ReadSupplementaryCardEntry(0, templ, values, types);
        // Blank positions are passed over, so the equations kept are numbered without gaps.
        for (int k = 0; k < n; ++k)
            if (types[k] && values[k]) s.equations.push_back(reinterpret_cast<EQUATION*>(values[k]));
        if (s.equations.empty()) RaiseErrorHere(Msg::SupplementaryCardGivesNoEquation);
        s.count = static_cast<std::int64_t>(s.equations.size());
    }
    // The STEPS option wins over the second parameter; with neither, zero falls through to the
    // error below.
    s.steps = p.OptionGiven(kOptSteps) ? p.OptionInteger(kOptSteps) : p.ParameterGiven(2) ? p.ParameterInteger(2) : 0;
    if (s.steps < 1) RaiseErrorHere(Msg::RequiresParameter, "THEIL", "steps parameter or STEPS option");
    const Entry to = OptionEntry(p, kOptTo);
    // The TO option wins over the third parameter, and zero leaves the range open.
    s.endLimit = to != kNotGiven ? to : p.ParameterGiven(3) ? p.EntryParameter(3) : 0;
    // Values below 1 are raised to 1, so each ordinary call has at least one origin.
    s.origins = std::max<std::int64_t>(p.OptionInteger(kOptEst), 1);
    // The size needs count and steps in their final form, so this comes after both have been
    // settled.
    s.sums.assign(static_cast<std::size_t>(s.count * s.steps * kSums), 0.0);
    s.ready = true;
    // Publishing the zeros gives %THEIL its new shape before any forecast has been made.
    PublishSums(s);
}

// The series of FOR for each equation: one series for one equation, else a vector of as
// many series as equations (errors 601 and 1914).
std::vector<SERIES*> ForecastSeries(const InstructionView& p, std::int64_t count) {
    std::vector<SERIES*> out;
    // An empty list tells Accumulate to solve for the forecasts itself.
    if (!p.OptionGiven(kOptFor)) return out;
    // The option accepts any type, so the object is fetched untyped and its type code is checked
    // before each cast.
    EObject* object = p.ExistingObject<EObject>(kOptFor);
    const TypeCode type = p.OptionObjectType(kOptFor);
    if (KindOf(type) == kKindSeries) {
        if (count != 1) RaiseErrorHere(Msg::TheilGivesSeriesForEquations, 1L, static_cast<long>(count));
        out.push_back(static_cast<SERIES*>(object));
        return out;
    }
    auto* vector = static_cast<MATRIX*>(object);
    if (KindOf(type) != kKindVector || KindOf(ElementOf(type)) != kKindSeries) p.BadInput();
    // This must come before the size test, because rows means something only for a dimensioned
    // array.
    if (!vector->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptFor));
    if (vector->rows != count) RaiseErrorHere(Msg::TheilGivesSeriesForEquations, static_cast<long>(vector->rows), static_cast<long>(count));
    for (std::int64_t i = 0; i < count; ++i) out.push_back(*static_cast<SERIES**>(MATRIX::VectorElement(vector, i + 1)));
    return out;
}

double ActualValue(const SERIES* series, Entry t) {
    // A null series or an entry without an address reads as missing, so callers need a single
    // validity test.
    const double* v = series ? SeriesEntryAddress(series, t) : nullptr;
    return v ? *v : MissingValue;
}

void Accumulate(const InstructionView& p) {
    TheilSetup& s = TheTheilSetup();
    if (!s.ready) RaiseErrorHere(Msg::TheilHasNotBeenSetUp);
    Entry start = EntryOptionOrParameter(p, kOptFrom, 1);
    // With no start given, forecasting begins at the entry after the last regression's range: a
    // regression ending at 100 gives a start of 101.
    if (start == kNotGiven) {
        const RegResults& last = LastRegression();
        if (last.flags == 0 || last.range.end == kNotGiven) RaiseErrorHere(Msg::RequiresParameter, "THEIL", "FROM option or start parameter");
        start = last.range.end + 1;
    }
    // The furthest entry that the last origin can reach. Start 101 with 3 origins and 4 steps
    // gives 101 + 2 + 3 = 106, before the limit is applied.
    Entry last = start + s.origins - 1 + s.steps - 1;
    if (s.endLimit > 0) last = std::min(last, s.endLimit);
    if (start > last) return;
    // FOR is checked before the loop, so a wrong type or count stops the call before any sum has
    // changed.
    const std::vector<SERIES*> given = ForecastSeries(p, s.count);

    for (Entry o = start; o < start + s.origins; ++o) {
        // Windows shrink at the limit. With origins 101 to 103, 4 steps and a limit of 104, they
        // are 101-104, 102-104 and 103-104, so steps 1 to 4 receive 3, 3, 2 and 1 errors.
        const Entry windowEnd = std::min(o + s.steps - 1, last);
        // Later origins lie even further past the end, so the loop can stop here.
        if (windowEnd < o) break;
        // A fresh solution from each origin: the engine takes the actual data before it.
        ForecastEngine engine;
        engine.SetRange("THEIL", 0, kNotGiven, o, windowEnd);
        engine.trace = p.Switch(kOptTra);
        if (s.model) {
            engine.model = s.model;
            engine.BindModel(false);
            engine.SetSolver(s.iters, s.cvGiven ? &s.cvCrit : nullptr, s.dampGiven ? &s.damp : nullptr);
        } else {
            engine.equationCount = s.count;
            engine.modelKind = 0;
            // The slots get their full number before any is bound, since resizing the vector
            // afterwards would move them.
            engine.slots.assign(static_cast<std::size_t>(s.count), EquationSlot{});
            for (std::int64_t i = 0; i < s.count; ++i)
                engine.BindEquation(engine.slots[static_cast<std::size_t>(i)], s.equations[static_cast<std::size_t>(i)]);
        }
        // Equations are assigned, terms linked, storage allocated and pointers set in the same
        // order as in UFORECAST and SIMULATE. The FOR branch needs the storage too, because it
        // writes into the forecasts arrays.
        engine.AssignEquations();
        engine.LinkTerms(LinkMode::kDynamic);
        engine.AllocateStorage(LinkMode::kDynamic);
        engine.SetTermPointers(LinkMode::kDynamic);
        if (given.empty()) {
            engine.Solve();
        } else {
            EntryRange window;
            window.start = o;
            window.end = windowEnd;
            for (std::int64_t i = 0; i < s.count; ++i) {
                SERIES* series = given[static_cast<std::size_t>(i)];
                if (!SeriesEnsureRange(series, window, "Using")) AbandonInstruction();
                // The supplied values take the place of a solution; entries missing in the series
                // are skipped later like any missing forecast.
                for (Entry t = o; t <= windowEnd; ++t) engine.slots[static_cast<std::size_t>(i)].forecasts[t] = ActualValue(series, t);
            }
        }
        if (p.Switch(kOptPrint)) engine.Print(2 | 4, nullptr);
        for (std::int64_t i = 0; i < s.count; ++i) {
            const EquationSlot& slot = engine.slots[static_cast<std::size_t>(i)];
            // The no-change forecast holds the last actual value before the origin for all steps
            // of the window.
            const double before = ActualValue(slot.dependent, o - 1);
            for (Entry t = o; t <= windowEnd; ++t) {
                const double a = ActualValue(slot.dependent, t), f = slot.forecasts[t];
                // A missing actual or forecast adds nothing, not even to the count, so each step
                // can have its own number of observations.
                if (!IsValidValue(a) || !IsValidValue(f)) continue;
                const double e = a - f;
                // t - o is the step counted from zero, and it stays below steps because windowEnd
                // is at most o + steps - 1.
                double* sum = s.At(i, t - o);
                // With actual 105, forecast 103 and 100 before the origin, the error is 2, and the
                // sums grow by 1 for the count, 2, 2, 4 for the squares and 25 for no change.
                sum[kCount] += 1.0;
                sum[kSum] += e;
                sum[kAbsSum] += std::fabs(e);
                sum[kSquares] += e * e;
                if (IsValidValue(before)) sum[kNoChange] += (a - before) * (a - before);
            }
        }
    }
    PublishSums(s);
}

void Dump(const InstructionView& p) {
    TheilSetup& s = TheTheilSetup();
    // PRINT counts as on when it is not given, although its default in the table is off; ordinary
    // calls read the plain switch.
    const bool printing = !p.OptionGiven(kOptPrint) || p.Switch(kOptPrint);
    if (!s.ready) RaiseErrorHere(Msg::TheilHasNotBeenSetUp);
    const char* window = p.GivenText(kOptWindow);
    const char* given = p.GivenText(kOptTitle);
    const char* title = given ? given : window ? window : "Forecast Error Statistics";
    // The statistics are worked out in a copy, so the stored sums remain sums.
    std::vector<double> results = s.sums;
    for (std::size_t r = 0; r + kSums <= results.size(); r += kSums) {
        double* v = results.data() + r;
        const double n = v[kCount];
        // A step without observations keeps its zeros, which also avoids dividing by zero.
        if (n == 0.0) continue;
        // The four sums are read first because the lines below overwrite them in place, and U
        // still needs the raw sum of squares.
        const double S = v[kSum], A = v[kAbsSum], Q = v[kSquares], B = v[kNoChange];
        v[kSum] = S / n;
        v[kAbsSum] = A / n;
        v[kSquares] = std::sqrt(Q / n);
        // The number of observations cancels in the ratio of the two RMS values. Errors 3 and -1
        // give mean 1, mean absolute 2 and RMS sqrt(10 / 2) = 2.236; a no-change sum of 40 gives U
        // = sqrt(10 / 40) = 0.5. A zero no-change sum gives a missing U.
        v[kNoChange] = B > 0.0 ? std::sqrt(Q / B) : MissingValue;
    }
    // This precedes the return below, so REPLACE works without any output. From then on the stored
    // array holds statistics, until a new setup or a workspace reset.
    if (p.Switch(kOptRep)) {
        s.sums = results;
        PublishSums(s);
    }
    if (!printing && !window) return;
    std::unique_ptr<SPREADREPORT> report(NewSpreadReport(kPoolCurrentTemp));
    report->SetTitle(title);
    const char* heads[] = {"Step", "Mean Error", "Mean Abs Err", "RMS Error", "Theil U", "N Obs"};
    for (std::int64_t i = 0; i < s.count; ++i) {
        // From the second equation on, one empty row separates its block from the one above.
        std::int64_t row = report->RowsUsed() > 0 ? report->RowsUsed() + 1 : 0;
        const EQUATION* equation = s.model ? s.model->members[i].Equation() : s.equations[static_cast<std::size_t>(i)];
        SERIES* dependent = equation ? equation->dependent : nullptr;
        char label[40] = "";
        if (dependent) dependent->LabelText(label, sizeof label);
        report->PutFormattedText(row, 0, kReportLast, 0x24, "Forecast Statistics for Series %s", label);
        ++row;
        for (int c = 0; c < 6; ++c) report->PutText(row, c, kCellCentre, heads[c]);
        ++row;
        const std::int64_t first = row;
        for (std::int64_t h = 0; h < s.steps; ++h, ++row) {
            const double* v = results.data() + (i * s.steps + h) * kSums;
            report->PutInteger(row, 0, kCellRight, h + 1);
            // The columns follow the order of the enum, so moving a sum there would put numbers
            // under the wrong heading.
            for (int c = 0; c < 4; ++c) report->PutReal(row, c + 1, kCellRight, v[c]);
            report->PutInteger(row, 5, kCellRight, static_cast<std::int64_t>(v[kCount]));
        }
        report->SetCommonFormat(first, row - 1, 1, 3, 10);
    }
    report->SetPicture(0, kReportLast, 4, 4, "%10.4lf");
    // Without a window, a title given by the user is also printed as a line ahead of the report.
    if (!window && given) OutputPrintf("%s\n\n", given);
    ShowReport(std::move(report), window);
}

void InstrTheil() {
    const InstructionView p;
    // SETUP is tested first, so it wins when DUMP is given as well.
    if (p.Switch(kOptSetup))
        Setup(p);
    else if (p.Switch(kOptDump))
        Dump(p);
    else
        Accumulate(p);
}

}  // namespace

std::span<const InstructionRecord> TheilInstructionRecords() {
    // Static storage keeps the records alive after the return, as the span does not own them.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("THEIL", kTheilOptions, "THEIL(options) start steps end", InstrTheil),
    };
    return kRecords;
}
