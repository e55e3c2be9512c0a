// AR1: linear regression with first-order autocorrelated errors u[t] = rho u[t-1] + e[t],
// by Cochrane-Orcutt or Beach-MacKinnon iterations, by a grid search refined with Brent's
// minimiser (Hildreth-Lu, maximum likelihood, Prais-Winsten), or at a given rho. Entries
// left out of the sample are bridged by rho^c over a gap of c entries. With instruments
// the transformed regression is fitted by instrumental variables and rho minimises the
// instrument criterion; on a panel each individual is a segment of its own, with one rho
// for all or one per individual.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/linesearch.h"
#include "numeric/cholesky.h"
#include "regression/i_instruments.h"
#include "regression/lastreg_equation.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/report.h"
#include "regression/termlabels.h"
#include "regression/workarea.h"
#include "sources/formatio/printf.h"
#include "tsstats/registration.h"

namespace {

const char kUsage[] = "AR1(options) depvar start end residuals coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "CORC HILU MAXL SEARCH PW", 2},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"RHO", OptionKind::Real, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"UNRAVEL", OptionKind::Switch, 0, nullptr, 0},
    {"HET", OptionKind::Switch, 0, nullptr, 0},
    {"PRH", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, kSmplGroup, kInstrumentGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptEnt = OptionIndex(kOptions, "ENTRIES");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptRho = OptionIndex(kOptions, "RHO");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptUnravel = OptionIndex(kOptions, "UNRAVEL");
constexpr auto kOptHet = OptionIndex(kOptions, "HET");
constexpr auto kOptPrh = OptionIndex(kOptions, "PRH");

enum { kCorc = 1, kHilu, kBeach, kMlSearch, kPrais, kGiven };
const char* const kMethodTexts[] = {"", "Cochrane-Orcutt", "Hildreth-Lu Search", "Beach-MacKinnon",
                                    "Maximum Likelihood Search", "Prais-Winsten", "Input Value of Rho"};
constexpr std::int64_t kIterationLimit = 500;

struct Ar1Work {
    std::int64_t K = 0;
    EntryRange* range = nullptr;
    std::vector<Entry> entries;               // the usable entries in order
    std::vector<std::vector<double>> x;       // per usable entry, K values
    std::vector<double> y;                    // per usable entry
    std::vector<char> first;                  // the first usable entry of its segment
    std::vector<std::int64_t> segment;        // the segment (the range, or a panel's individual)
    bool keepFirst = false;
    bool ml = false;
    // One rho per individual: each entry's rho, used instead of the common one while set.
    std::vector<double> rhoAt;
    bool individualRho = false;
    // Instrumental variables: the instruments' work area, the entries with a transformed
    // row (the range less each segment's dropped first entry), the transformed dependent
    // values and residuals by entry.
    RegressionWork* iv = nullptr;
    EntryRange rows;
    EntryArray<double> ystar, estar;
    std::vector<std::int64_t> indexOf;        // usable index by entry - range start, -1 when unusable
    // The latest fit.
    std::vector<double> b, inverse, u, e;
    std::int64_t rank = 0;
    double logTerm = 0.0;
};

double RhoOf(std::size_t i, double rho, const Ar1Work& w) { return w.individualRho ? w.rhoAt[i] : rho; }

// The transformed row of usable entry i at rho into xs (K values) and ys: a segment's first
// entry scaled by sqrt(1 - rho^2) when it is kept, later entries quasi-differenced over
// their gap. Returns the factor g of the entry (the first entry's scale), or 0 when it is
// dropped.
double TransformedRow(std::size_t i, double rho, const Ar1Work& w, double* xs, double* ys) {
    const std::int64_t K = w.K;
    rho = RhoOf(i, rho, w);
    if (w.first[i]) {
        if (!w.keepFirst) return 0.0;
        const double f = std::sqrt(1.0 - rho * rho);
        for (std::int64_t k = 0; k < K; ++k) xs[k] = f * w.x[i][static_cast<std::size_t>(k)];
        *ys = f * w.y[i];
        return f;
    }
    const auto c = static_cast<double>(w.entries[i] - w.entries[i - 1]);
    const double h = std::pow(rho, c);
    const double g = c == 1.0 ? 1.0 : std::sqrt((1.0 - rho * rho) / (1.0 - h * h));
    for (std::int64_t k = 0; k < K; ++k)
        xs[k] = g * (w.x[i][static_cast<std::size_t>(k)] - h * w.x[i - 1][static_cast<std::size_t>(k)]);
    *ys = g * (w.y[i] - h * w.y[i - 1]);
    return g;
}

// The transformed rows as a regressor source for the instrument algebra: the K columns at
// rho and, for the augmented form, one more column from the residuals u.
struct TransformedSource {
    const Ar1Work* w;
    double rho;
    const std::vector<double>* u;  // null: K columns only
};

void TransformedSourceRow(Entry t, double* row, std::int64_t, void* data) {
    const auto& s = *static_cast<const TransformedSource*>(data);
    const Ar1Work& w = *s.w;
    const auto i = static_cast<std::size_t>(w.indexOf[static_cast<std::size_t>(t - w.range->start)]);
    double ys = 0.0;
    const double g = TransformedRow(i, s.rho, w, row, &ys);
    if (s.u) row[w.K] = w.first[i] ? RhoOf(i, s.rho, w) / g * (*s.u)[i] : g * (*s.u)[i - 1];
}

RegressorSource MakeTransformedSource(TransformedSource& s) {
    RegressorSource source;
    source.columns = s.w->K + (s.u ? 1 : 0);
    source.rowFn = TransformedSourceRow;
    source.rowData = &s;
    source.exclude = MaskExclusion;
    source.exclusionData = const_cast<EntryArray<std::int32_t>*>(&s.w->rows.mask);
    return source;
}

// The instrumental-variables fit of the transformed rows (K columns, or K + 1 with the
// augmented column): the packed inverse of X*'Z W Z'X* into inverse and, for K columns,
// b = that inverse times X*'Z W Z'y*. Returns the rank.
std::int64_t InstrumentFit(double rho, const std::vector<double>* u, Ar1Work& w, std::vector<double>& inverse,
                           std::vector<double>& b) {
    const std::int64_t m = w.K + (u ? 1 : 0);
    w.iv->m = m;  // the work area's buffers hold K + 1 columns
    std::vector<double> xs(static_cast<std::size_t>(w.K));
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
        double ys = 0.0;
        if (TransformedRow(i, rho, w, xs.data(), &ys) != 0.0) w.ystar[w.entries[i]] = ys;
    }
    TransformedSource data{&w, rho, u};
    const RegressorSource source = MakeTransformedSource(data);
    inverse.assign(static_cast<std::size_t>(m * (m + 1) / 2), 0.0);
    std::vector<double> gradient(static_cast<std::size_t>(m)), step(static_cast<std::size_t>(m)), row(static_cast<std::size_t>(m + 1));
    const std::int64_t rank = InstrumentLeastSquaresStep(inverse.data(), gradient.data(), step.data(), nullptr, source,
                                                         w.ystar, m, row.data(), w.rows, *w.iv);
    b = step;
    return rank;
}

// The transformed regression at rho: b, the inverse of X*'X* (or of the instrument form)
// and u = y - Xb.
void Fit(double rho, Ar1Work& w) {
    const std::int64_t K = w.K;
    const std::size_t n = w.entries.size();
    if (w.iv) {
        w.rank = InstrumentFit(rho, nullptr, w, w.inverse, w.b);
    } else {
        std::vector<double> xx(static_cast<std::size_t>(K * (K + 1) / 2), 0.0), xy(static_cast<std::size_t>(K), 0.0);
        std::vector<double> xs(static_cast<std::size_t>(K));
        for (std::size_t i = 0; i < n; ++i) {
            double ys = 0.0;
            if (TransformedRow(i, rho, w, xs.data(), &ys) == 0.0) continue;
            for (std::int64_t a = 0; a < K; ++a) {
                xy[static_cast<std::size_t>(a)] += xs[static_cast<std::size_t>(a)] * ys;
                for (std::int64_t c = 0; c <= a; ++c) xx[static_cast<std::size_t>(a * (a + 1) / 2 + c)] += xs[static_cast<std::size_t>(a)] * xs[static_cast<std::size_t>(c)];
            }
        }
        w.rank = FactorInvertPacked(xx.data(), static_cast<long>(K), kCholInverse, nullptr, nullptr);
        w.inverse = xx;
        w.b.assign(static_cast<std::size_t>(K), 0.0);
        for (std::int64_t a = 0; a < K; ++a)
            for (std::int64_t c = 0; c < K; ++c)
                w.b[static_cast<std::size_t>(a)] += xx[static_cast<std::size_t>(a >= c ? a * (a + 1) / 2 + c : c * (c + 1) / 2 + a)] * xy[static_cast<std::size_t>(c)];
    }
    w.u.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double fit = 0.0;
        for (std::int64_t k = 0; k < K; ++k) fit += w.b[static_cast<std::size_t>(k)] * w.x[i][static_cast<std::size_t>(k)];
        w.u[i] = w.y[i] - fit;
    }
}

// The objective at rho: the sum of squares of the transformed residuals, minus the log
// likelihood for the maximum-likelihood methods, or with instruments the criterion
// e*'Z W Z'e* of the transformed residuals. The residuals e are kept.
double Objective(double rho, Ar1Work& w) {
    if (!w.individualRho && !(std::fabs(rho) < 1.0)) return MissingValue;
    Fit(rho, w);
    const std::size_t n = w.entries.size();
    double S = 0.0, J = 0.0;
    std::int64_t terms = 0;
    w.e.assign(n, MissingValue);
    for (std::size_t i = 0; i < n; ++i) {
        const double r = RhoOf(i, rho, w);
        if (w.first[i]) {
            if (!w.keepFirst) continue;
            w.e[i] = std::sqrt(1.0 - r * r) * w.u[i];
            S += w.e[i] * w.e[i];
            J -= std::log(1.0 - r * r);
        } else {
            const auto c = static_cast<double>(w.entries[i] - w.entries[i - 1]);
            w.e[i] = w.u[i] - std::pow(r, c) * w.u[i - 1];
            const double f = c == 1.0 ? 1.0 : (1.0 - r * r) / (1.0 - std::pow(r, 2.0 * c));
            if (c != 1.0) J -= std::log(f);
            S += f * w.e[i] * w.e[i];
            if (w.iv) w.estar[w.entries[i]] = std::sqrt(f) * w.e[i];
        }
        ++terms;
    }
    w.logTerm = J;
    if (w.iv) return RegressionWork::MomentCriterion(w.estar, w.rows, *w.iv);
    if (!w.ml) return S;
    const auto dn = static_cast<double>(terms);
    return ((std::log(S / dn) + 2.8378770664093453) * dn + J) / 2.0;
}

double LineObjective(double rho, void* context) { return Objective(rho, *static_cast<Ar1Work*>(context)); }

// Cochrane-Orcutt (method 1) or Beach-MacKinnon (method 3) iterations of rho.
double Iterate(int method, double cvcrit, Ar1Work& w) {
    double rho = 0.0, change = 1000.0;
    std::int64_t iterations = 0;
    while (change > cvcrit) {
        if (++iterations > kIterationLimit) {
            ReportWarning(Msg::Ar1RhoHasNotConverged, kIterationLimit);
            break;
        }
        Fit(rho, w);
        double s11 = 0.0, s00 = 0.0, s01 = 0.0;
        std::int64_t pairs = 0;
        for (std::size_t i = 1; i < w.entries.size(); ++i) {
            if (w.first[i] || w.entries[i] - w.entries[i - 1] != 1) continue;
            ++pairs;
            s11 += w.u[i - 1] * w.u[i - 1];
            s00 += w.u[i] * w.u[i];
            s01 += w.u[i] * w.u[i - 1];
        }
        double next;
        if (method == kCorc) {
            next = s11 > 0.0 ? s01 / s11 : 0.0;
        } else {
            const double np = static_cast<double>(pairs), u1 = w.u[0];
            const double dn = np * (s11 - u1 * u1);
            const double a1 = (1.0 - np) * s01 / dn, a2 = (-dn - s11 - s00) / dn, a3 = (np + 1.0) * s01 / dn;
            const double p = a2 - a1 * a1 / 3.0, A = std::sqrt(-p / 3.0);
            const double q = 2.0 * std::pow(a1 / 3.0, 3.0) - a1 * a2 / 3.0 + a3;
            const double phi = std::acos(1.5 * q / (A * p));
            next = -2.0 * A * std::cos((phi + std::numbers::pi) / 3.0) - a1 / 3.0;
        }
        change = std::fabs(next - rho);
        rho = next;
    }
    return rho;
}

// The grid over (-0.9999, 0.9999), then Brent's minimiser around the best grid point.
double Search(double cvcrit, Ar1Work& w) {
    double best = 0.9999, bestValue = 0.0, d = 0.0;
    std::int64_t k = 10;
    bool last = false;
    for (int round = 0; round < 2; ++round) {
        d = 1.9996000200000001 / static_cast<double>(k);
        int changes = 0, direction = 0;
        double previous = Objective(0.9999, w);
        best = 0.9999;
        bestValue = previous;
        last = false;
        for (std::int64_t j = 1; j <= k; ++j) {
            const double rho = 0.9999 - static_cast<double>(j) * d;
            const double v = Objective(rho, w);
            const int now = v < previous ? -1 : 1;
            if (now != direction) ++changes;
            direction = now;
            previous = v;
            if (IsValidValue(v) && (!IsValidValue(bestValue) || v < bestValue)) {
                bestValue = v;
                best = rho;
                last = j == k;
            }
        }
        if (changes <= 2 || k == 40) break;
        k = 40;
    }
    double a = best - d, b = best + d;
    if (best == 0.9999) {
        a = 0.9999 - d;
        b = 0.9999;
    } else if (last) {
        a = best;
    }
    double rho = best;
    BrentLineMinimize(&rho, a, b, LineObjective, cvcrit, &w);
    return rho;
}

// One rho per individual: the fit at rho 0, then for each individual the first-order
// autocorrelation of its residuals over consecutive usable pairs (0 without a pair), kept
// for every entry of the individual. Returns the smallest and largest rho and the number
// of individuals.
struct IndividualRhos {
    double smallest = 5e10, largest = -5e10;
    std::int64_t count = 0;
};

IndividualRhos EstimateIndividualRhos(Ar1Work& w) {
    w.individualRho = false;
    Fit(0.0, w);
    const std::size_t n = w.entries.size();
    IndividualRhos out;
    w.rhoAt.assign(n, 0.0);
    for (std::size_t begin = 0; begin < n;) {
        std::size_t end = begin + 1;
        while (end < n && !w.first[end]) ++end;
        double s01 = 0.0, s11 = 0.0;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (w.entries[i] - w.entries[i - 1] != 1) continue;
            s01 += w.u[i] * w.u[i - 1];
            s11 += w.u[i - 1] * w.u[i - 1];
        }
        const double rho = s11 != 0.0 ? s01 / s11 : 0.0;
        for (std::size_t i = begin; i < end; ++i) w.rhoAt[i] = rho;
        out.smallest = std::min(out.smallest, rho);
        out.largest = std::max(out.largest, rho);
        ++out.count;
        begin = end;
    }
    w.individualRho = true;
    return out;
}

// The estimated model in levels, y[t] = rho y[t-1] + sum b_j x_j[t] - sum rho b_j x_j[t-1],
// as a linear fit: its terms combined by series and lag (the constant's at every lag are
// one term).
RegResults LevelsModel(const std::vector<RegressorTerm>& terms, const std::vector<double>& b, double rho,
                       SERIES* dependent, const RegResults& fit) {
    std::vector<RegressorTerm> levels;
    std::vector<double> coefficients;
    auto add = [&](SERIES* series, Entry lag, double c) {
        if (series->constant) lag = 0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i].series == series && levels[i].lag == lag) {
                coefficients[i] += c;
                return;
            }
        levels.push_back({series, lag});
        coefficients.push_back(c);
    };
    for (std::size_t j = 0; j < terms.size(); ++j) add(terms[j].series, terms[j].lag, b[j]);
    add(dependent, 1, rho);
    for (std::size_t j = 0; j < terms.size(); ++j) add(terms[j].series, terms[j].lag + 1, -rho * b[j]);
    RegResults e;
    e.regressors = static_cast<std::int64_t>(levels.size());
    RegResults::AllocateTemp(e, 0);
    std::copy(levels.begin(), levels.end(), e.terms);
    std::copy(coefficients.begin(), coefficients.end(), e.coefficients);
    e.dependent = dependent;
    e.range = fit.range;
    e.residualVariance = fit.residualVariance;
    return e;
}

void InstrAr1() {
    const InstructionView p;
    RegResults r;
    SERIES* dependent = nullptr;
    std::vector<RegressorTerm> terms;
    if (auto* equation = p.GivenObject<EQUATION>(kOptEquation)) {
        terms = EquationRegressorTerms(equation);
        dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression") : EquationDependent(equation);
    } else {
        const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kOptEnt)), true);
        terms = RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
        dependent = p.SeriesNamed(1, false, "Regression");
    }
    if (!dependent) RaiseErrorHere(Msg::RequiresParameter, "AR1", "depvar");
    const auto K = static_cast<std::int64_t>(terms.size());
    for (const RegressorTerm& t : terms)
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", std::int64_t{0}, std::int64_t{0});
    const bool useInstruments = p.Switch(kInstruments.instruments);
    const std::int64_t instrumentCount = useInstruments ? InstrumentCount() : 0;
    if (useInstruments && instrumentCount == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    const RegressorTerm* instruments = InstrumentTerms();
    const bool panel = IsPanel(TheWorkspace().calendar);
    const bool perIndividual = panel && p.Switch(kOptHet);
    const double* given = p.OptionGiven(kOptRho) ? p.OptionReal(kOptRho) : nullptr;
    if (given && !IsValidValue(*given)) given = nullptr;
    // One rho per individual leaves no single rho to take or to write into an equation.
    if (perIndividual) {
        if (given) RaiseErrorHere(Msg::Ar1EstimatesOneRhoForEach, "RHO");
        if (p.OptionGiven(kOptDefine)) RaiseErrorHere(Msg::Ar1EstimatesOneRhoForEach, "DEFINE");
        if (p.OptionGiven(kOptFrml)) RaiseErrorHere(Msg::Ar1EstimatesOneRhoForEach, "FRML");
    }

    // The range: trimmed to the data, the SMPL mask and the missing values.
    EntryRange& range = r.range;
    p.RangeParameters(2, range);
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    if (!TrimRangeToSeries(range, dependent, 0)) AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!t.series->constant && !TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
    for (std::int64_t j = 0; j < instrumentCount; ++j)
        if (!instruments[j].series->constant && !TrimRangeToSeries(range, instruments[j].series, instruments[j].lag))
            AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    if (!MaskMissingEntries(range, dependent, 0)) AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!t.series->constant && !MaskMissingEntries(range, t.series, t.lag)) AbandonInstruction();
    for (std::int64_t j = 0; j < instrumentCount; ++j)
        if (!instruments[j].series->constant && !MaskMissingEntries(range, instruments[j].series, instruments[j].lag))
            AbandonInstruction();
    if (CountRangeEntries(range) < 2) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    Ar1Work w;
    w.K = K;
    w.range = &range;
    std::vector<ColumnData> columns(static_cast<std::size_t>(K));
    ResolveTermDataPointers(terms.data(), K, columns.data(), {}, {});
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        // On a panel each individual is a segment of its own.
        const std::int64_t segment = panel ? ReducePanelEntry(t, TheWorkspace().calendar).individual : 0;
        w.first.push_back(w.entries.empty() || w.segment.back() != segment);
        w.segment.push_back(segment);
        w.entries.push_back(t);
        std::vector<double> row;
        for (const ColumnData& c : columns) row.push_back(c.At(t));
        w.x.push_back(std::move(row));
        w.y.push_back(*SeriesEntryAddress(dependent, t));
    }
    // Trim the range to its usable ends, so that only inner gaps remain.
    range.start = w.entries.front();
    range.end = w.entries.back();
    const bool gaps = static_cast<std::size_t>(range.end - range.start + 1) != w.entries.size();

    int method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : static_cast<int>(kHilu);
    if (perIndividual) {
        method = kCorc;
    } else if (panel) {
        // A common rho over the individuals: the iterated methods give way to their searches.
        if (method == kCorc) method = kHilu;
        if (method == kBeach) method = kMlSearch;
    } else if (gaps && (method == kCorc || method == kBeach)) {
        const int replacement = method == kCorc ? kHilu : kMlSearch;
        ReportWarning(Msg::SampleHasGaps, "AR1", kMethodTexts[method], kMethodTexts[replacement]);
        method = replacement;
    }
    // With instruments rho is chosen by Cochrane-Orcutt or by the search of the criterion.
    if (useInstruments) {
        if (method == kBeach) method = kCorc;
        if (method == kMlSearch || method == kPrais) method = kHilu;
        if (instrumentCount < K + 1) RaiseErrorHere(Msg::RegressorsButOnlyInstruments, K + 1, instrumentCount);
    }
    double cvcrit = 1e-5;
    if (const double* cv = p.OptionGiven(kOptCvcrit) ? p.OptionReal(kOptCvcrit) : nullptr; cv && IsValidValue(*cv))
        cvcrit = *cv;
    if (cvcrit <= 1e-8) cvcrit = 1e-8;
    if (given) method = kGiven;
    w.ml = method == kBeach || method == kMlSearch;
    w.keepFirst = method == kBeach || method == kMlSearch || method == kPrais;

    // The entries with a transformed row; without the first entry's transform each
    // segment's first entry has no residual and leaves the report's observations.
    if (!w.keepFirst) {
        if (panel) {
            if (!AllocRangeMask(range)) AbandonInstruction();
            for (std::size_t i = 0; i < w.entries.size(); ++i)
                if (w.first[i]) range.mask[w.entries[i]] = 0;
        } else {
            range.start = w.entries[1];
        }
    }

    // Instruments: the weight matrix over the entries with a transformed row, from WMATRIX,
    // IWMATRIX or the inverse of the instruments' cross products.
    RegressionWork work;
    MATRIX* wma = p.GivenObject<MATRIX>(kInstruments.wmatrix);
    MATRIX* iwm = p.GivenObject<MATRIX>(kInstruments.iwmatrix);
    if (useInstruments) {
        w.rows.start = range.start;
        w.rows.end = range.end;
        w.rows.mask = NewTempEntryArray<std::int32_t>(range.start, range.end);
        w.indexOf.assign(static_cast<std::size_t>(range.end - range.start + 1), -1);
        w.ystar = NewTempEntryArray<double>(range.start, range.end);
        w.estar = NewTempEntryArray<double>(range.start, range.end);
        for (Entry t = range.start; t <= range.end; ++t) {
            w.rows.mask[t] = 0;
            w.ystar[t] = w.estar[t] = 0.0;
        }
        for (std::size_t i = 0; i < w.entries.size(); ++i) {
            if (w.entries[i] < range.start) continue;
            w.indexOf[static_cast<std::size_t>(w.entries[i] - range.start)] = static_cast<std::int64_t>(i);
            if (!w.first[i]) w.rows.mask[w.entries[i]] = 1;
        }
        RegressionWork::Init(work, instrumentCount, K + 1);
        ResolveTermDataPointers(instruments, instrumentCount, work.columns, {}, {});
        if (RegressionWork::InvertCrossProducts(work, wma, iwm, w.rows) == 0) AbandonInstruction();
        w.iv = &work;
    }

    double rho = 0.0;
    IndividualRhos individuals;
    if (perIndividual) individuals = EstimateIndividualRhos(w);
    else if (method == kGiven) rho = *given;
    else if (method == kCorc || method == kBeach) rho = Iterate(method, cvcrit, w);
    else rho = Search(cvcrit, w);

    // The augmented regression gives the rho row and column of the covariance (no rho row
    // with one rho per individual).
    const std::int64_t N = perIndividual ? K : K + 1;
    std::vector<double> cov(static_cast<std::size_t>(N * (N + 1) / 2), 0.0);
    if (!perIndividual) {
        Fit(rho, w);
        const std::vector<double> u = w.u;
        if (w.iv) {
            std::vector<double> unused;
            InstrumentFit(rho, &u, w, cov, unused);
        } else {
            std::vector<double> xs(static_cast<std::size_t>(N));
            for (std::size_t i = 0; i < w.entries.size(); ++i) {
                double ys = 0.0;
                const double g = TransformedRow(i, rho, w, xs.data(), &ys);
                if (g == 0.0) continue;
                xs[static_cast<std::size_t>(K)] = w.first[i] ? rho / g * u[i] : g * u[i - 1];
                for (std::int64_t a = 0; a < N; ++a)
                    for (std::int64_t c = 0; c <= a; ++c) cov[static_cast<std::size_t>(a * (a + 1) / 2 + c)] += xs[static_cast<std::size_t>(a)] * xs[static_cast<std::size_t>(c)];
            }
            FactorInvertPacked(cov.data(), static_cast<long>(N), kCholInverse, nullptr, nullptr);
        }
    }
    double F = Objective(rho, w);
    for (std::int64_t a = 0; a < K; ++a)
        for (std::int64_t c = 0; c <= a; ++c) cov[static_cast<std::size_t>(a * (a + 1) / 2 + c)] = w.inverse[static_cast<std::size_t>(a * (a + 1) / 2 + c)];
    if (method == kGiven)
        for (std::int64_t c = 0; c < N; ++c) cov[static_cast<std::size_t>(K * (K + 1) / 2 + c)] = 0.0;

    // The results: coefficients b then rho; residuals e (missing where a first entry is
    // dropped and outside the sample).
    const std::int64_t extra = perIndividual ? individuals.count : method == kGiven ? 0 : 1;
    r.regressors = N;
    RegResults::AllocateTemp(r, 0);
    for (std::int64_t k = 0; k < K; ++k) r.terms[k] = terms[static_cast<std::size_t>(k)];
    MakeTermLabels(terms.data(), K, r.labels);
    std::memcpy(r.coefficients, w.b.data(), static_cast<std::size_t>(K) * sizeof(double));
    if (!perIndividual) {
        std::strcpy(r.labels + K * kTermLabelBytes, "RHO");
        r.coefficients[K] = rho;
    }
    std::memcpy(r.covariance, cov.data(), cov.size() * sizeof(double));
    r.dependent = dependent;
    r.flags = kResultLinearFamily;
    r.leastSquares = useInstruments ? 0 : 1;
    r.hasCovariance = 1;
    // A weight matrix that is given fixes the scale of the criterion.
    r.statisticForm = useInstruments && (wma || iwm) ? 2 : 1;
    r.concentrated = 1;
    r.dfCorrection = p.OptionInteger(kOptDfc) + extra - (N - K);
    r.rankAdjustment = w.rank - K;
    r.freeParameters = K + extra;
    // Encoded regressors restated in their underlying terms, rho staying last; the degrees
    // of freedom stay those of the fit.
    if (p.Switch(kOptUnravel)) {
        const std::int64_t trailing = N - K;
        RegResults::UnravelEncodedTerms(r, trailing);
        r.rankAdjustment -= r.regressors - N;
        MakeTermLabels(r.terms, r.regressors - trailing, r.labels);
        if (trailing) std::strcpy(r.labels + (r.regressors - 1) * kTermLabelBytes, "RHO");
    }
    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    EntryArray<double> ydata = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) residuals[t] = ydata[t] = MissingValue;
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
        if (w.entries[i] < range.start) continue;
        residuals[w.entries[i]] = w.e[i];
        ydata[w.entries[i]] = w.y[i];
    }
    r.logLikelihood = w.ml ? -F : MissingValue;
    const double funcval = w.ml ? -F : F;
    r.functionValue = funcval;

    const char* method_text = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle)
                              : useInstruments                                 ? "Instrumental Variables"
                                                                               : kMethodTexts[method];
    const int print = p.Switch(kOptPrint) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "Regression with AR1", method_text);
    REGOUT::AddStandardStatistics(*report, r, residuals, ydata,
                                  kStatDependent | kStatResidualSums | kStatObservations | kStatFit | kStatDurbinWatson);
    if (w.ml && print) REGOUT::AddStatLine(*report, "Log Likelihood", r.logLikelihood, kPictureLogLikelihood);
    if (!panel) REGOUT::AddLjungBoxQ(*report, r, residuals, range, 0, r.usable);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    if (print) {
        ShowReport(std::move(report));
        if (perIndividual)
            OutputPrintf("RHO estimates range from %10.7lf to %10.7lf\n\n", individuals.smallest, individuals.largest);
    }
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), kPublishStandard);
    SetScalarVariable("%LOGL", r.logLikelihood);
    SetScalarVariable("%FUNCVAL", funcval);
    SetScalarVariable("%RHO", perIndividual ? MissingValue : rho);
    if (useInstruments) SetScalarVariable("%UZWZU", F);
    auto* define = p.OutputObject<EQUATION>(kOptDefine, kTypeEquation);
    auto* formula = p.OutputObject<FRML>(kOptFrml, kTypeFrml);
    if (define || formula) {
        const RegResults levels = LevelsModel(terms, w.b, rho, dependent, r);
        StoreLinearOutputs(levels, residuals, define, formula, nullptr, nullptr);
    }
    StoreResiduals(residuals, range, p.SeriesNamed(4, true, "Regression"), dependent);
    if (SERIES* target = p.SeriesNamed(5, true, "Regression")) {
        EntryRange span;
        span.start = 1;
        span.end = K > 0 ? K : 1;
        EntryArray<double> out = PrepareSeriesForWriting(target, span);
        if (!out.empty())
            for (std::int64_t k = 0; k < K; ++k) out[k + 1] = w.b[static_cast<std::size_t>(k)];
    }
    // Each entry of an individual gets the individual's rho.
    if (SERIES* target = perIndividual && p.OptionGiven(kOptPrh) ? p.OutputSeriesOption(kOptPrh) : nullptr) {
        EntryArray<double> out = PrepareSeriesForWriting(target, range);
        if (!out.empty()) {
            for (Entry t = range.start; t <= range.end; ++t) out[t] = MissingValue;
            std::size_t i = 0;
            for (Entry t = range.start; t <= range.end; ++t) {
                const std::int64_t segment = ReducePanelEntry(t, TheWorkspace().calendar).individual;
                while (i + 1 < w.entries.size() && w.segment[i] < segment) ++i;
                if (w.segment[i] == segment) out[t] = w.rhoAt[i];
            }
        }
    }
}

}  // namespace

std::span<const InstructionRecord> Ar1InstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("AR1", kOptions, kUsage, InstrAr1),
    };
    return kRecords;
}
