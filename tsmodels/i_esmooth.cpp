// ESMOOTH: exponential smoothing of one series in error-correction form, with no, linear
// or exponential trend and no, additive or multiplicative seasonal. The smoothing
// constants are given, estimated by the simplex search on the sum of squared one-step
// errors, or the trend and seasonal kinds are chosen by the Schwarz criterion. The level,
// factors, fitted values, residuals and forecasts go to series.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/optimizer.h"
#include "nonlinear/search.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "sources/himemory/himemory.h"
#include "tsmodels/registration.h"

namespace {


// Positions in this table are looked up by name in the constants below, so a row can move freely,
// but a renamed option must be renamed there too. The words of a Choice count from one:
// TREND=LINEAR arrives as 2, and the default 1 of TREND and SEASONAL means NONE.
constexpr OptionDescriptor kOptions[] = {
    {"TREND", OptionKind::Choice, 0, "NONE LINEAR EXPONENTIAL SELECT", 1},
    {"SEASONAL", OptionKind::Choice, 0, "NONE ADDITIVE MULTIPLICATIVE SELECT", 1},
    {"ALPHA", OptionKind::Real, 0, nullptr, 0},
    {"GAMMA", OptionKind::Real, 0, nullptr, 0},
    {"DELTA", OptionKind::Real, 0, nullptr, 0},
    {"ESTIMATE", OptionKind::Switch, 0, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"SMOOTHED", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"FACTORS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"FITTED", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"FORECASTS", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "FORECAST"},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"CONSTRAIN", OptionKind::Switch, 0, nullptr, 0},
    {"INITIAL", OptionKind::Choice, 0, "FULL START", 1},
    {"STEPS", OptionKind::Integer, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptTrend = OptionIndex(kOptions, "TREND");
constexpr auto kOptSeasonal = OptionIndex(kOptions, "SEASONAL");
constexpr auto kOptAlpha = OptionIndex(kOptions, "ALPHA");
constexpr auto kOptGamma = OptionIndex(kOptions, "GAMMA");
constexpr auto kOptDelta = OptionIndex(kOptions, "DELTA");
constexpr auto kOptEstimate = OptionIndex(kOptions, "ESTIMATE");
constexpr auto kOptSpan = OptionIndex(kOptions, "SPAN");
constexpr auto kOptSmoothed = OptionIndex(kOptions, "SMOOTHED");
constexpr auto kOptFactors = OptionIndex(kOptions, "FACTORS");
constexpr auto kOptResids = OptionIndex(kOptions, "RESIDS");
constexpr auto kOptFitted = OptionIndex(kOptions, "FITTED");
constexpr auto kOptFor = OptionIndex(kOptions, "FORECASTS");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptWindow = OptionIndex(kOptions, "WINDOW");
constexpr auto kOptConstrain = OptionIndex(kOptions, "CONSTRAIN");
constexpr auto kOptInitial = OptionIndex(kOptions, "INITIAL");
constexpr auto kOptSteps = OptionIndex(kOptions, "STEPS");

// The values equal the places of the words in the TREND and SEASONAL choice lists and also index
// the name tables below. Reordering a list without changing these would silently run a different
// model.
constexpr int kNone = 1, kLinear = 2, kExponential = 3, kSelect = 4;  // trend kinds
// The seasonal kinds share kNone and kSelect with the trend kinds, so 1 and 4 mean the same in
// both lists while 2 and 3 differ.
constexpr int kAdditive = 2, kMultiplicative = 3;                       // seasonal kinds

// Indexed by trend kind. Kinds count from 1, so slot 0 is a filler, and there is no name for
// kSelect because a fitted model has a definite kind.
const char* const kTrendNames[] = {"", "None", "Linear", "Exponential"};
const char* const kSeasonalNames[] = {"", "None", "Additive", "Multiplicative"};

// The state of one smoothing run: data, the per-entry results over start .. end + steps
// (the factors also over the span before start) and the model.
struct Smoothing {
    // The data cover start .. end; the forecasts take the further steps entries after end in the
    // same arrays.
    Entry start = 0, end = 0, steps = 0;
    std::vector<double> y;  // the data, start .. end
    // Nonzero where the entry takes part in the sample. The entries left out hold 0.0 in y, so
    // this flag has to be tested before a y value is used as data.
    std::vector<char> usable;
    // Four of these have Length() + steps elements and are indexed through At; factor has span
    // more at its front and is indexed through Factor.
    std::vector<double> level, trend, factor, residual, fitted;
    // Element i belongs to the entries with (t - start) % span == i. Without a seasonal it holds
    // the additive neutral value 0.0.
    std::vector<double> seasonWork;  // the factors of the season before start
    double initialLevel = 0.0, initialTrend = 0.0;
    int trendKind = kNone, seasonalKind = kNone, code = 0;
    // InitialValues may clear fullInit when the full-sample start fails, so it is set again from
    // the option before another model is fitted.
    bool constrain = false, fullInit = true;
    Entry span = 1;
    // The recursion applies a to the level, c = gamma * alpha to the trend and b = delta * (1 -
    // alpha) to the factors. With all three options at 0.3 this gives c = 0.3 * 0.3 = 0.09 and b =
    // 0.3 * 0.7 = 0.21.
    double a = 0.3, c = 0.09, b = 0.21;  // the internal constants
    // Kept apart from a, c and b because the search overwrites those; FitModel starts from these
    // copies for each model it fits.
    double givenA = 0.3, givenC = 0.09, givenB = 0.21;  // as the options give them

    // Valid for t from start on. Entries after end are good for the result arrays, which have room
    // for the forecasts, but not for y and usable, which stop at end.
    std::size_t At(Entry t) const { return static_cast<std::size_t>(t - start); }
    // The factor array runs from start - span.
    double& Factor(Entry t) { return factor[static_cast<std::size_t>(t - start + span)]; }
    // Counts both ends and includes the entries that are masked out.
    Entry Length() const { return end - start + 1; }
};

int ModelCode(int trendKind, int seasonalKind) {
    // Packs the two kinds into 0 .. 3 for the switch in Recursion. No trend shares its code with a
    // linear one, and no seasonal with an additive one, because a trend or factor held at 0 drops
    // out of the sum. Exponential with multiplicative gives 2 + 1 = 3; exponential with no
    // seasonal gives 2.
    return (trendKind == kExponential ? 2 : 0) + (seasonalKind == kMultiplicative ? 1 : 0);
}

// The initial level, trend and factors: least squares of the (deseasonalised, with an
// exponential trend logged) data on time, alternating with the seasonal means of the
// deviations from that line.
void InitialValues(Smoothing& s) {
    const bool seasonal = s.seasonalKind != kNone, trend = s.trendKind != kNone;
    const bool multiplicative = s.seasonalKind == kMultiplicative, exponential = s.trendKind == kExponential;
    // Runs at most twice: a restart needs fullInit, and the restart clears it before going round
    // again.
    for (;;) {
        // The full start makes one pass over the whole sample. The other start uses just the first
        // few usable entries and alternates line and factors 50 times.
        const int passes = s.fullInit ? 1 : 50;
        // The number of values to determine: span - 1 free factors, since they are centred, a
        // slope if there is a trend, and the intercept. Quarterly data with a trend need 3 + 1 + 1
        // = 5 entries.
        const Entry m = (seasonal ? s.span - 1 : 0) + (trend ? 1 : 0) + 1;
        // Neutral factors make the first pass fit the line to the data as they stand. After a
        // restart this also discards the factors of the abandoned attempt.
        s.seasonWork.assign(static_cast<std::size_t>(s.span), multiplicative ? 1.0 : 0.0);
        double slope = 0.0, intercept = 0.0;
        bool restart = false;
        for (int pass = 0; pass < passes && !restart; ++pass) {
            double k = 0, sn = 0, sz = 0, snn = 0, snz = 0;
            Entry used = 0;
            for (Entry t = s.start; t <= s.end; ++t) {
                if (!s.usable[s.At(t)]) continue;
                // The limit counts usable entries, so gaps push the starting stretch further into
                // the sample instead of shortening it. The second loop over the entries has to
                // stop at the same place.
                if (!s.fullInit && used >= m) break;
                ++used;
                const double n = static_cast<double>(t - s.start);
                const double season = s.seasonWork[static_cast<std::size_t>((t - s.start) % s.span)];
                double z = multiplicative ? s.y[s.At(t)] / season : s.y[s.At(t)] - season;
                // Logs need positive values; the instruction replaces or skips the exponential
                // trend when the data contain a value that is not positive.
                if (exponential) z = std::log(z);
                k += 1;
                sn += n;
                sz += z;
                snn += n * n;
                snz += n * z;
            }
            // With no usable entry there is nothing to average; slope and intercept stay at 0.
            if (k == 0) break;
            if (trend) {
                // Zero when all the time values coincide, as with a single usable entry at n = 4:
                // 1 * 16 - 4 * 4 = 0. The slope is then 0 and the intercept becomes the plain
                // mean.
                const double d = k * snn - sn * sn;
                slope = d != 0.0 ? (k * snz - sn * sz) / d : 0.0;
            }
            intercept = (sz - slope * sn) / k;
            // Without factors a second pass would repeat the same line, so one fit is enough.
            if (!seasonal) break;
            std::vector<double> sum(static_cast<std::size_t>(s.span), 0.0), count(sum.size(), 0.0);
            used = 0;
            for (Entry t = s.start; t <= s.end; ++t) {
                if (!s.usable[s.At(t)]) continue;
                if (!s.fullInit && used >= m) break;
                ++used;
                const double n = static_cast<double>(t - s.start);
                double H = slope * n + intercept;
                if (exponential) H = std::exp(H);
                const std::size_t season = static_cast<std::size_t>((t - s.start) % s.span);
                if (multiplicative) {
                    // The factors are averaged in logs of y / H, which needs a positive line. A
                    // linear trend fitted to the whole sample can cross zero, and the fit is then
                    // begun again from the first entries. Written as a negation, the test also
                    // catches a NaN.
                    if (!(H > 0.0) && s.fullInit) {
                        restart = true;
                        break;
                    }
                    sum[season] += std::log(s.y[s.At(t)] / H);
                } else {
                    sum[season] += s.y[s.At(t)] - H;
                }
                count[season] += 1;
            }
            if (restart) break;
            double mean = 0.0;
            for (std::size_t i = 0; i < sum.size(); ++i) {
                // A season with no usable entry gets the neutral 0 before the centring.
                sum[i] = count[i] > 0 ? sum[i] / count[i] : 0.0;
                mean += sum[i];
            }
            // Centring stops the factors from taking up part of the level: additive factors sum to
            // 0 and multiplicative ones have product 1. Season means of 0.2, -0.1, 0.0 and 0.1
            // average 0.05 and become 0.15, -0.15, -0.05 and 0.05.
            mean /= static_cast<double>(sum.size());
            for (std::size_t i = 0; i < sum.size(); ++i)
                s.seasonWork[i] = multiplicative ? std::exp(sum[i] - mean) : sum[i] - mean;
        }
        if (restart) {
            // The change stays in s after the return, so the caller must set the flag again before
            // the next model.
            s.fullInit = false;
            continue;
        }
        // An exponential trend is a growth factor per entry, so a log slope of 0.02 becomes about
        // 1.0202. Without a trend the value is 0, which leaves L + T equal to L.
        s.initialTrend = !trend ? 0.0 : exponential ? std::exp(slope) : slope;
        s.initialLevel = exponential ? std::exp(intercept) : intercept;
        s.initialLevel = multiplicative ? s.initialLevel / s.seasonWork[0] : s.initialLevel - s.seasonWork[0];
        return;
    }
}

// The smoothing recursion with the internal constants; false when it breaks down.
bool Recursion(Smoothing& s) {
    // In terms of the options this is alpha, gamma and delta each within 0 .. 1: with a = 0.4, c
    // may reach 0.4 and b 0.6. A refusal reaches the search as a missing objective, which is how
    // the bounds are imposed. The negated form refuses a NaN as well.
    if (s.constrain && !(s.a >= 0.0 && s.a <= 1.0 && s.c >= 0.0 && s.c <= s.a && s.b >= 0.0 && s.b <= 1.0 - s.a))
        return false;
    // The factors of the season before start, then the first entry.
    for (Entry i = 0; i < s.span; ++i) s.Factor(s.start - s.span + i) = s.seasonWork[static_cast<std::size_t>(i)];
    // The first entry seeds the recursion. Its fitted value is set to the data and its residual to
    // 0, so it adds nothing to the sum of squares.
    s.residual[s.At(s.start)] = 0.0;
    s.fitted[s.At(s.start)] = s.y[s.At(s.start)];
    s.level[s.At(s.start)] = s.initialLevel;
    s.trend[s.At(s.start)] = s.initialTrend;
    // Entry start + span looks back to this element. With span = 1 that is the very next entry, so
    // the value must be in place before the loop begins.
    s.Factor(s.start) = s.seasonWork[0];
    for (Entry t = s.start + 1; t <= s.end; ++t) {
        // Copies of the previous state. The updates below can therefore store a new trend or
        // factor before the level and still compute with the old values.
        const double L = s.level[s.At(t - 1)], T = s.trend[s.At(t - 1)], S = s.Factor(t - s.span);
        double h = 0.0;
        switch (s.code) {
            case 0: h = L + T + S; break;
            case 1: h = (L + T) * S; break;
            case 2: h = L * T + S; break;
            default: h = L * T * S; break;
        }
        // A missing entry counts as forecast exactly: with a zero error the level moves along the
        // trend, and the trend and the factor carry over unchanged.
        const double u = s.usable[s.At(t)] ? s.y[s.At(t)] - h : 0.0;
        s.residual[s.At(t)] = u;
        s.fitted[s.At(t)] = h;
        // The first test catches an overflow or a NaN, for which the comparison is false. The
        // second applies to the forms with a multiplicative part, whose updates divide by a level
        // and need the one carried in to be positive.
        if (!(std::fabs(u) <= 1e100) || (s.code > 0 && !(L > 0.0))) return false;
        double& level = s.level[s.At(t)];
        double& trend = s.trend[s.At(t)];
        double& factor = s.Factor(t);
        switch (s.code) {
            case 0:
                // With L = 100, T = 2, S = 5 and y = 110 the forecast is 107 and the error 3. At
                // the default constants the trend becomes 2 + 0.09 * 3 = 2.27, the factor 5 + 0.21
                // * 3 = 5.63 and the level 102 + 0.3 * 3 = 102.9.
                trend = T + s.c * u;
                factor = S + s.b * u;
                level = L + T + s.a * u;
                break;
            case 1:
                // The level comes first because the factor update divides by the new level.
                // Dividing the error by S takes it from the units of the data to those of the
                // deseasonalised level.
                level = L + T + s.a * u / S;
                trend = T + s.c * u / S;
                factor = S + s.b * u / level;
                break;
            case 2:
                // The trend is a ratio here, so the error is taken relative to the level: with L =
                // 100, T = 1.02, S = 0 and an error of 3 it becomes 1.02 + 0.09 * 3 / 100 =
                // 1.0227.
                trend = T + s.c * u / L;
                factor = S + s.b * u;
                level = L * T + s.a * u;
                break;
            default:
                // As in case 1 the level must be stored before the factor, which divides by it.
                level = L * T + s.a * u / S;
                trend = T + s.c * u / (S * L);
                factor = S + s.b * u / level;
                break;
        }
    }
    return true;
}

double SumOfSquares(const Smoothing& s) {
    // Reads the residuals of the latest Recursion, so the result belongs to whatever constants
    // were tried last.
    double sse = 0.0;
    for (Entry t = s.start; t <= s.end; ++t)
        if (s.usable[s.At(t)]) sse += s.residual[s.At(t)] * s.residual[s.At(t)];
    return sse;
}

// The constants the simplex varies, in the order a, c (with a trend), b (with a seasonal).
void StoreConstants(Smoothing& s, const double* x) {
    // The position of b depends on the model: x[2] with a trend, x[1] without one. The count n in
    // FitModel has to follow the same rule. A constant that is not searched keeps the 0 FitModel
    // gave it.
    int k = 0;
    s.a = x[k++];
    if (s.trendKind != kNone) s.c = x[k++];
    if (s.seasonalKind != kNone) s.b = x[k++];
}

// The callback of the simplex search, with the Smoothing passed as context. Each call overwrites
// the constants and the result arrays, so after the search s reflects the last point tried and not
// necessarily the best. A missing value marks a point where the recursion cannot run.
double Objective(const double* x, void* context) {
    auto& s = *static_cast<Smoothing*>(context);
    StoreConstants(s, x);
    return Recursion(s) ? SumOfSquares(s) : MissingValue;
}

// Fits the model of the current kinds; the sum of squared errors.
double FitModel(Smoothing& s, bool estimating) {
    // The kinds must be set in s before the call. Initial values are found once, since they do not
    // depend on the constants, and the search then reuses them at each point.
    s.code = ModelCode(s.trendKind, s.seasonalKind);
    // A model without a trend (a seasonal) keeps its trend (factors) where they start.
    s.a = s.givenA;
    s.c = s.trendKind != kNone ? s.givenC : 0.0;
    s.b = s.seasonalKind != kNone ? s.givenB : 0.0;
    InitialValues(s);
    if (!estimating) {
        // With given constants there is nothing else to try, so a breakdown is an error. When
        // estimating, a missing value is returned instead and model selection can pass on to the
        // next model.
        if (!Recursion(s)) RaiseErrorHere(Msg::SmoothingRecursionBreaksDown);
        return SumOfSquares(s);
    }
    const std::int64_t n = 1 + (s.trendKind != kNone ? 1 : 0) + (s.seasonalKind != kNone ? 1 : 0);
    MemLevelScope level;
    SimplexWork work;
    const std::vector<double> zero(static_cast<std::size_t>(n), 0.0);
    // The call sets up the work area; the vertices are then replaced by the ones written below.
    BuildInitialSimplex(n, zero.data(), work, false);
    // Vertex 0: a = 1 and the rest 0; vertex k: a = 1 and coordinate k at 0.5; vertex n: 0.
    for (std::int64_t i = 0; i <= n; ++i) {
        // The vertices lie one after another, n values each. For n = 3 they are (1, 0, 0), (1,
        // 0.5, 0), (1, 0, 0.5) and (0, 0, 0).
        double* v = work.vertices + i * n;
        std::fill(v, v + n, 0.0);
        if (i < n) v[0] = 1.0;
        if (i > 0 && i < n) v[i] = 0.5;
    }
    for (std::int64_t j = 0; j < n; ++j) work.floors[j] = j == 0 ? 1.0 : 0.5;
    OptimizerState state;
    StartOptimizerState(state);
    state.n = n;
    // One block cut into four vectors of n values for the optimizer state, which holds bare
    // pointers into it. The block must outlive RunSimplex.
    std::vector<double> points(static_cast<std::size_t>(4 * n));
    state.xNew = points.data();
    state.step = state.xNew + n;
    state.x = state.step + n;
    state.direction = state.x + n;
    state.iterLimit = 30;
    state.printIterations = 0;
    // The search leaves the arrays at its last trial, so the best constants are stored and the
    // recursion is run once more to make the level, factors and residuals match them.
    const double* best = RunSimplex(work, state, Objective, 0, &s);
    StoreConstants(s, best);
    // No constants the search tried let the recursion run: the model has no fit.
    return Recursion(s) ? SumOfSquares(s) : MissingValue;
}

// Offset is the distance from the front of values to the element of start: span for the factors, 0
// for the others. A null target means the output was not asked for. Forecast entries are not
// written here.
void WriteSeries(SERIES* target, const Smoothing& s, const std::vector<double>& values, std::size_t offset) {
    if (!target) return;
    EntryRange range;
    range.start = s.start;
    range.end = s.end;
    EntryArray<double> out = PrepareSeriesForWriting(target, range);
    if (out.empty()) return;
    for (Entry t = s.start; t <= s.end; ++t) out[t] = values[s.At(t) + offset];
}


void InstrEsmooth() {
    const InstructionView p;
    SERIES* series = p.SeriesNamed(1, false, "Using");
    if (!series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Using", 0L, 0L);
    EntryRange range;
    p.RangeParameters(2, range);
    // The bounds are settled first, by trimming to the series and filling the defaults, because
    // the masks that follow are built over the final range.
    if (!TrimRangeToSeries(range, series, 0)) AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
    if (range.end < range.start) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    if (!BuildSmplMask(range, nullptr)) AbandonInstruction();
    if (!series->constant && !MaskMissingEntries(range, series, 0)) AbandonInstruction();
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    Smoothing s;
    s.start = range.start;
    s.end = range.end;
    const std::int64_t spanOption = p.OptionInteger(kOptSpan);
    // A SPAN of at least 1 wins over the calendar. Otherwise the calendar's frequency is used, or
    // 1 when its type is at most 1.
    s.span = spanOption >= 1 ? spanOption : TheWorkspace().calendar.type <= 1 ? 1 : std::max(1, TheWorkspace().calendar.frequency);
    int trendChoice = static_cast<int>(p.OptionInteger(kOptTrend));
    int seasonalChoice = static_cast<int>(p.OptionInteger(kOptSeasonal));
    if (trendChoice < kNone || trendChoice > kSelect) trendChoice = kNone;
    if (seasonalChoice < kNone || seasonalChoice > kSelect) seasonalChoice = kNone;
    // A season of one entry cannot be told from the level, so even SELECT becomes NONE.
    if (s.span == 1) seasonalChoice = kNone;

    const Entry N = s.Length();
    // A season longer than the data has no factors to estimate (and would size the work
    // arrays by the span, not by the data).
    if (spanOption >= 1 && s.span > N) RaiseErrorHere(Msg::OutsideBounds, "SPAN", static_cast<long>(s.span), 1L, static_cast<long>(N));
    s.y.assign(static_cast<std::size_t>(N), 0.0);
    s.usable.assign(static_cast<std::size_t>(N), 0);
    bool nonPositive = false;
    for (Entry t = s.start; t <= s.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const double* v = SeriesEntryAddress(series, t);
        s.y[s.At(t)] = *v;
        s.usable[s.At(t)] = 1;
        if (!(*v > 0.0)) nonPositive = true;
    }
    // Log and ratio models need positive data. A kind asked for by name falls back to its additive
    // counterpart with a warning; SELECT is left alone, and the loop over the models skips those
    // kinds.
    if (nonPositive && (trendChoice == kExponential || seasonalChoice == kMultiplicative)) {
        ReportWarning(Msg::SeriesHasValuesThatZero);
        if (trendChoice == kExponential) trendChoice = kLinear;
        if (seasonalChoice == kMultiplicative) seasonalChoice = kAdditive;
    }
    const std::int64_t stepsOption = p.OptionInteger(kOptSteps);
    s.steps = std::max<std::int64_t>(stepsOption, 0);
    // The fifth parameter overrides the STEPS option when it is at least 1.
    if (p.ParameterGiven(5)) {
        const std::int64_t steps = p.ParameterInteger(5);
        if (steps >= 1) s.steps = steps;
    }
    // The five work arrays over the data and the forecasts (the factors from a season
    // earlier): a count of forecasts beyond the memory gets 1504, not the system's killer.
    MemRequireRequest(N + std::min<std::int64_t>(s.steps, INT64_MAX / 2) + s.span, 5 * static_cast<std::int64_t>(sizeof(double)));
    const std::size_t total = static_cast<std::size_t>(N + s.steps);
    s.level.assign(total, 0.0);
    s.trend.assign(total, 0.0);
    s.residual.assign(total, 0.0);
    s.fitted.assign(total, 0.0);
    s.factor.assign(total + static_cast<std::size_t>(s.span), 0.0);

    const double alpha = p.GivenReal(kOptAlpha, 0.3);
    s.givenA = alpha;
    // Gamma and delta are converted to the internal constants: alpha = 0.2 with gamma = delta =
    // 0.5 gives c = 0.1 and b = 0.4.
    s.givenC = p.GivenReal(kOptGamma, 0.3) * alpha;
    s.givenB = p.GivenReal(kOptDelta, 0.3) * (1.0 - alpha);
    const bool selecting = trendChoice == kSelect || seasonalChoice == kSelect;
    // CONSTRAIN and SELECT imply estimation. The bounds in turn are applied just when estimating,
    // so constants given by the user are used as they are.
    const bool estimating = p.Switch(kOptEstimate) || p.Switch(kOptConstrain) || selecting;
    s.constrain = estimating && p.Switch(kOptConstrain);
    s.fullInit = p.OptionInteger(kOptInitial) != 2;
    const bool reporting = p.Switch(kOptPrint) && estimating;

    // Created even when nothing is printed, because the row numbers are read from it around the
    // model loop.
    auto owned = std::make_unique<SPREADREPORT_TEMP>();
    SPREADREPORT& report = *owned;
    char title[200];
    char label[40];
    series->LabelText(label, sizeof label);
    std::snprintf(title, sizeof title, "Exponential Smoothing for Series %s", label);
    if (reporting) {
        report.SetTitle(title);
        report.PutTextSpan(kReportCurrentRow, 0, kReportLast, kCellLeft | kCellSpan, title);
        report.AdvanceRow();
        if (selecting) {
            report.PutTextSpan(kReportCurrentRow, 0, kReportLast, kCellLeft | kCellSpan, "Model Selection");
            report.AdvanceRow();
            const char* heads[] = {"TREND", "SEASONAL", "SumSquares", "SBC"};
            for (int c = 0; c < 4; ++c) report.PutText(kReportCurrentRow, c, c < 2 ? kCellLeft : kCellRight, heads[c]);
            report.AdvanceRow();
        }
    }
    const std::int64_t firstModelRow = report.CurrentRow();
    // A zero bestTrend means no model has been fitted yet, since the kinds count from 1.
    int bestTrend = 0, bestSeasonal = 0;
    double bestSbc = 0.0;
    // Goes through the pairs of kinds that match the choices; a definite choice leaves one value
    // in its loop. With both at SELECT there are 9 models, 4 when the data are not all positive,
    // and 3 for positive data with a span of 1.
    for (int tk = kNone; tk <= kExponential; ++tk) {
        if (!(tk == trendChoice || trendChoice == kSelect) || (tk == kExponential && nonPositive)) continue;
        for (int sk = kNone; sk <= kMultiplicative; ++sk) {
            if (!(sk == seasonalChoice || seasonalChoice == kSelect) || (sk == kMultiplicative && nonPositive))
                continue;
            if (sk != kNone && s.span == 1) continue;
            s.trendKind = tk;
            s.seasonalKind = sk;
            // An earlier model may have switched to the short start, which must not carry over to
            // this one.
            s.fullInit = p.OptionInteger(kOptInitial) != 2;
            const double sse = FitModel(s, estimating);
            const double k = 1.0 + (tk != kNone ? 1 : 0) + (sk != kNone ? 1 : 0);
            const double n = static_cast<double>(N);
            // k counts the smoothing constants, not the initial values. For N = 100, a sum of
            // squares of 50 and k = 2 the criterion is 100 * log(0.5) + 2 * log(100), about -60.1.
            const double sbc = IsValidValue(sse) ? n * std::log(sse / n) + std::log(n) * k : MissingValue;
            if (reporting && selecting) {
                report.PutText(kReportCurrentRow, 0, kCellLeft, kTrendNames[tk]);
                report.PutText(kReportCurrentRow, 1, kCellLeft, kSeasonalNames[sk]);
                report.PutReal(kReportCurrentRow, 2, kCellRight, sse);
                report.PutReal(kReportCurrentRow, 3, kCellRight, sbc);
                report.AdvanceRow();
            }
            // The strict comparison keeps the earlier model on a tie, which is the one with the
            // simpler kinds.
            if (IsValidValue(sbc) && (bestTrend == 0 || sbc < bestSbc)) {
                bestTrend = tk;
                bestSeasonal = sk;
                bestSbc = sbc;
            }
        }
    }
    const std::int64_t lastModelRow = report.CurrentRow() - 1;
    if (bestTrend == 0) RaiseErrorHere(Msg::SmoothingRecursionBreaksDown);
    s.trendKind = bestTrend;
    s.seasonalKind = bestSeasonal;
    // After a selection s holds the state of the last model tried, so the winner is fitted again.
    // Without one, the single fit is still in place.
    if (selecting || !IsValidValue(bestSbc)) {
        s.fullInit = p.OptionInteger(kOptInitial) != 2;
        if (!IsValidValue(FitModel(s, estimating))) RaiseErrorHere(Msg::SmoothingRecursionBreaksDown);
    }
    const double sse = SumOfSquares(s);
    // Undoes the conversion made from the options: c = 0.09 with a = 0.3 shows as 0.3. Gamma has
    // no value when a = 0, and likewise delta when a = 1.
    const double gammaShown = s.a != 0.0 ? s.c / s.a : MissingValue;
    const double deltaShown = s.a != 1.0 ? s.b / (1.0 - s.a) : MissingValue;

    if (reporting) {
        if (selecting) report.AdvanceRow(2);
        report.PutFormattedText(kReportCurrentRow, 0, kReportLast, kCellLeft | kCellSpan, "Model with TREND=%s , SEASONAL=%s",
                                kTrendNames[s.trendKind], kSeasonalNames[s.seasonalKind]);
        report.AdvanceRow();
        auto line = [&](const char* text, double value) {
            report.PutText(kReportCurrentRow, 0, kCellLeft, text);
            report.PutReal(kReportCurrentRow, 1, kCellRight, value);
            report.AdvanceRow();
        };
        line("Alpha (level)", s.a);
        if (s.trendKind != kNone) line("Gamma (trend)", gammaShown);
        if (s.seasonalKind != kNone) line("Delta (seasonal)", deltaShown);
        if (selecting && lastModelRow >= firstModelRow) {
            report.SetCommonFormat(firstModelRow, lastModelRow, 2, 2, 10);
            report.SetCommonFormat(firstModelRow, lastModelRow, 3, 3, 7);
        }
        report.AdvanceRow(2);
        // Ownership passes to ShowReport here, so the reference report must not be used after this
        // call.
        ShowReport(std::move(owned), p.GivenText(kOptWindow));
    }

    WriteSeries(p.OutputSeriesOption(kOptSmoothed), s, s.level, 0);
    // The factor array begins one season before start, so its values are read from position span.
    WriteSeries(p.OutputSeriesOption(kOptFactors), s, s.factor, static_cast<std::size_t>(s.span));
    WriteSeries(p.OutputSeriesOption(kOptResids), s, s.residual, 0);
    WriteSeries(p.OutputSeriesOption(kOptFitted), s, s.fitted, 0);
    EntryArray<double> residuals = NewTempEntryArray<double>(s.start, s.end);
    for (Entry t = s.start; t <= s.end; ++t) residuals[t] = s.residual[s.At(t)];
    StoreResiduals(residuals, range, nullptr, nullptr);

    // The fourth parameter takes precedence over the FORECASTS option.
    SERIES* forecasts = p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : p.OutputSeriesOption(kOptFor);
    if (forecasts && s.steps > 0) {
        EntryRange ahead;
        ahead.start = s.end + 1;
        ahead.end = s.end + s.steps;
        EntryArray<double> out = PrepareSeriesForWriting(forecasts, ahead);
        for (Entry t = ahead.start; t <= ahead.end && !out.empty(); ++t) {
            // The forecasts extend the same arrays past end, so each step reads what the one
            // before stored.
            const double L = s.level[s.At(t - 1)], T = s.trend[s.At(t - 1)];
            s.trend[s.At(t)] = T;
            // The last season of factors repeats. With span 4 the fifth forecast reads the copy
            // made for the first, which came from end - 3.
            s.Factor(t) = s.Factor(t - s.span);
            s.level[s.At(t)] = s.code < 2 ? L + T : L * T;
            out[t] = (s.code == 0 || s.code == 2) ? s.level[s.At(t)] + s.Factor(t) : s.level[s.At(t)] * s.Factor(t);
        }
    }

    SetScalarVariable("%NOBS", static_cast<std::int64_t>(N));
    SetScalarVariable("%RSS", sse);
    SetScalarVariable("%SSERROR", sse);
    SetScalarVariable("%ESALPHA", s.a);
    // Left unset when a is 0, as gamma is then undefined; the next line does the same for delta
    // when a is 1.
    if (s.a != 0.0) SetScalarVariable("%ESGAMMA", gammaShown);
    if (s.a != 1.0) SetScalarVariable("%ESDELTA", deltaShown);
}

}  // namespace

std::span<const InstructionRecord> EsmoothInstructionRecords() {
    // Static storage keeps the returned span valid after the function ends.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ESMOOTH", kOptions, "ESMOOTH(options) series start end forecasts steps", InstrEsmooth),
    };
    return kRecords;
}
