// BOXJENK: multiplicative seasonal ARIMA models, with a constant, regressors and
// transfer-function inputs, by conditional least squares or exact maximum likelihood, and
// an automatic search for additive outliers, level shifts and temporary changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_7xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/derivative.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optimizer.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/search.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/fractiles.h"
#include "regression/lastreg_equation.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"
#include "tsmodels/boxjenk.h"
#include "tsmodels/registration.h"

namespace {

const char kUsage[] = "BOXJENK(options) series start end resids coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"INPUTS", OptionKind::Integer, 0, nullptr, 0},
    {"CONSTANT", OptionKind::Switch, 0, nullptr, 0, {}, "CONST"},
    {"AR", OptionKind::Expression, 0, nullptr, 0},
    {"MA", OptionKind::Expression, 0, nullptr, 0},
    {"SAR", OptionKind::Expression, 0, nullptr, 0},
    {"SMA", OptionKind::Expression, 0, nullptr, 0},
    {"INITIAL", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"DIFFS", OptionKind::Integer, 0, nullptr, 0},
    {"SDIFFS", OptionKind::Integer, 0, nullptr, 0},
    {"APPLYDIFFS", OptionKind::Switch, 0, nullptr, 0},
    {"REGRESSORS", OptionKind::Switch, 0, nullptr, 0},
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "GAUSS BFGS SIMPLEX GENETIC CG INITIAL EVALUATE", 1},
    {"PMETHOD", OptionKind::Choice, 0, "GAUSS BFGS SIMPLEX GENETIC CG INITIAL", 0},
    {"MAXL", OptionKind::Switch, 0, nullptr, 0},
    {"DEMEAN", OptionKind::Switch, 0, nullptr, 0},
    {"DERIVES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"SMPL", OptionKind::Expression, kTypeInteger, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"OUTLIERS", OptionKind::Choice, 0, "NONE AO LS TC STANDARD ALL", 1},
    {"GLS", OptionKind::Switch, 0, nullptr, 0},
    {"CRITICAL", OptionKind::Real, 0, nullptr, 0},
    {"MEAN", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"FORECAST", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, 0},
    {"LIKELIHOOD", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"ADJUST", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
// The optimiser options, the iteration limit under the name BOXJENK documents, ITERS.
constexpr auto kOptions = JoinOptions(kOwnOptions, WithOptionName(kOptimizerGroup, "ITERATIONS", "ITERS"));
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptInputs = OptionIndex(kOptions, "INPUTS");
constexpr auto kOptConstant = OptionIndex(kOptions, "CONSTANT");
constexpr auto kOptAr = OptionIndex(kOptions, "AR");
constexpr auto kOptMa = OptionIndex(kOptions, "MA");
constexpr auto kOptSar = OptionIndex(kOptions, "SAR");
constexpr auto kOptSma = OptionIndex(kOptions, "SMA");
constexpr auto kOptInitial = OptionIndex(kOptions, "INITIAL");
constexpr auto kOptSpan = OptionIndex(kOptions, "SPAN");
constexpr auto kOptDiffs = OptionIndex(kOptions, "DIFFS");
constexpr auto kOptSdiffs = OptionIndex(kOptions, "SDIFFS");
constexpr auto kOptApply = OptionIndex(kOptions, "APPLYDIFFS");
constexpr auto kOptRegressors = OptionIndex(kOptions, "REGRESSORS");
constexpr auto kOptEntries = OptionIndex(kOptions, "ENTRIES");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPmethod = OptionIndex(kOptions, "PMETHOD");
constexpr auto kOptMaxl = OptionIndex(kOptions, "MAXL");
constexpr auto kOptDemean = OptionIndex(kOptions, "DEMEAN");
constexpr auto kOptDerives = OptionIndex(kOptions, "DERIVES");
constexpr auto kOptSmpl = OptionIndex(kOptions, "SMPL");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptOutliers = OptionIndex(kOptions, "OUTLIERS");
constexpr auto kOptGls = OptionIndex(kOptions, "GLS");
constexpr auto kOptCritical = OptionIndex(kOptions, "CRITICAL");
constexpr auto kOptMean = OptionIndex(kOptions, "MEAN");
constexpr auto kOptAdjust = OptionIndex(kOptions, "ADJUST");

enum Method { kGauss = 1, kBfgs, kSimplex, kGenetic, kCg, kInitial, kEvaluate };
const char* const kMethodText[] = {"", "Gauss-Newton", "BFGS", "Simplex", "Genetic", "Conjugate Gradient",
                                   "Initial Guess Algorithm", "Evaluation Only"};

enum OutlierType { kNoOutlier = 0, kAo = 2, kLs = 3, kTc = 4 };
const char* const kOutlierNames[] = {"", "", "AO", "LS", "TC"};
constexpr std::int64_t kOutlierRoom = 50;

constexpr double kBlowUp = 1e100;

// An input or a regression term: its series, numerator lags (lag 0 first), denominator
// lags and delay, and its data by entry.
struct Term {
    SERIES* series = nullptr;
    std::string name;
    Entry delay = 0;
    LagList numerator, denominator;
    bool fromCard = false;
    int outlier = kNoOutlier;
    Entry outlierEntry = 0;
    std::string label;  // an outlier's, as AO(1990:03)
    EntryArray<double> data;    // the input (differenced when inputs are), by entry
    EntryArray<double> filtered;  // x* = x / (1 - delta(L)); the data itself without a denominator
};

struct Fit;

struct Model {
    SERIES* dependent = nullptr;
    bool constant = false, demean = false, likelihood = false, gls = false, inputsDifferenced = false;
    bool trace = false, print = true;
    LagList ar, sar, ma, sma;
    Entry span = 0;
    std::vector<PolyTerm> difference;  // (1 - L)^d (1 - L^s)^D with its lag-0 term
    Entry r0 = 0, pStar = 0, qStar = 0;
    std::vector<Term> terms;
    std::int64_t userTerms = 0;   // regression coefficients of the user's terms
    std::int64_t armaCount = 0;
    std::int64_t count = 0;       // all coefficients
    std::int64_t constantIndex = -1;
    EntryRange range;
    Entry workStart = 0;
    // Folded differencing: the likelihood takes the dependent series undifferenced, with
    // Delta(L) in the state-space form; then w holds the series itself, and a constant
    // enters through drift, the sequence whose differences are 1 from the start on.
    bool folded = false;
    EntryArray<double> drift;
    // ... and inputs in levels through their cumulated effect (Delta(L) of it is theirs).
    EntryArray<double> cumulated;
    EntryArray<double> w;         // the differenced dependent over workStart..end
    EntryArray<double> differenced;  // w, or the differenced series when folded
    double mean = 0.0;
    std::int64_t usableDifferenced = 0;
    std::vector<double> coefficients;
    std::vector<PolyTerm> arTerms, maTerms;
    // Conditional least squares work.
    EntryArray<double> u, e;
    // The likelihood.
    ArmaStateSpace space;
    bool finalPass = false;
    double logLikelihood = MissingValue;
    double sigmaSquared = MissingValue;
    std::int64_t filterCount = 0;
    // GLS path: the whitened terms and the inverse of their cross products.
    std::vector<EntryArray<double>> whitened;
    EntryArray<double> whitenedDependent;
    std::vector<double> glsInverse;
    double critical = 0.0;
    std::vector<int> outlierTypes;  // the types searched, in the order AO, LS, TC
    double decay = 0.7;             // of a temporary change, per period
    Fit* fit = nullptr;
};

// ---- Options

// A lag list: an integer N (lags 1..N) or an array of lags, each times the multiplier.
LagList LagListOption(const InstructionView& p, CodeOption k, const char* name, Entry multiplier) {
    LagList list;
    ExpressionCode* code = p.GivenCode(k);
    if (!code) return list;
    MemLevelScope level;
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    std::vector<double> values;
    if (type == kTypeInteger || type == kTypeReal) {
        const double v = type == kTypeReal ? r.Real() : static_cast<double>(r.value);
        if (!IsValidValue(v) || v < 0 || v > 10000) RaiseErrorHere(Msg::OutsideBounds, name, static_cast<long>(v), 0L, 10000L);
        for (long i = 1; i <= static_cast<long>(v); ++i) list.lags.push_back(i * multiplier);
    } else if (KindOf(static_cast<TypeCode>(type)) >= kKindVector && KindOf(static_cast<TypeCode>(type)) <= kKindSymmetric) {
        auto* m = r.Pointer<MATRIX>();
        if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, name);
        const bool integer = ElementOf(static_cast<TypeCode>(type)) == kTypeInteger;
        for (std::int64_t i = 0; i < m->elementCount; ++i) {
            const double v = integer ? static_cast<double>(static_cast<const std::int64_t*>(m->data)[i])
                                     : static_cast<const double*>(m->data)[i];
            if (!IsValidValue(v) || v < 1 || v > 10000) RaiseErrorHere(Msg::OutsideBounds, name, static_cast<long>(v), 1L, 10000L);
            list.lags.push_back(static_cast<Entry>(v) * multiplier);
        }
        std::sort(list.lags.begin(), list.lags.end());
        list.lags.erase(std::unique(list.lags.begin(), list.lags.end()), list.lags.end());
    } else {
        p.BadInput();
    }
    return list;
}

std::int64_t NonNegativeOption(const InstructionView& p, NumberOption k, const char* name) {
    const std::int64_t v = p.OptionInteger(k);
    if (v == kIntegerNotGiven) return 0;
    if (v < 0 || v > 10000) RaiseErrorHere(Msg::OutsideBounds, name, static_cast<long>(v), 0L, 10000L);
    return v;
}

std::string SeriesLabel(const SERIES* s) {
    char buffer[64];
    s->LabelText(buffer, sizeof buffer);
    return buffer;
}

std::string Label(const std::string& name, Entry lag) {
    char buffer[kTermLabelBytes];
    std::snprintf(buffer, sizeof buffer, "%s{%ld}", name.c_str(), static_cast<long>(lag));
    return buffer;
}

// ---- Data

double ValueAt(const SERIES* s, Entry t) {
    if (s->constant || SeriesNumberOf(s) == kSeriesConstant) return 1.0;
    if (t < 1 || s->IsMissingAt(t, 0)) return MissingValue;
    const double* v = SeriesEntryAddress(s, t);
    return v ? *v : MissingValue;
}

// The series, differenced when asked, over first..last.
EntryArray<double> SeriesData(const SERIES* s, Entry first, Entry last, const std::vector<PolyTerm>* difference) {
    EntryArray<double> out = NewTempEntryArray<double>(first, last);
    for (Entry t = first; t <= last; ++t) {
        if (!difference) {
            out[t] = ValueAt(s, t);
            continue;
        }
        double v = 0.0;
        for (std::size_t k = 0; k < difference->size() && IsValidValue(v); ++k) {
            const double x = ValueAt(s, t - (*difference)[k].lag);
            v = IsValidValue(x) ? v + (*difference)[k].coefficient * x : MissingValue;
        }
        out[t] = v;
    }
    return out;
}

// The series over first..last for reading only: a view of its own storage when that holds
// exactly the values SeriesData would copy, else such a copy (a series of 10^7 entries
// needs no second 80 MB for its report).
EntryArray<double> SeriesValues(const SERIES* s, Entry first, Entry last) {
    if (const double* block = SeriesStoredBlock(s, first, last)) {
        bool same = true;
        for (Entry t = first; t <= last && same; ++t) {
            const double v = ValueAt(s, t);
            same = std::memcmp(&v, block + (t - first), sizeof v) == 0;
        }
        if (same) return EntryArray<double>(const_cast<double*>(block), first, last);
    }
    return SeriesData(s, first, last, nullptr);
}

// ---- Coefficients and polynomials

void BuildPolynomials(Model& m) {
    const double* c = m.coefficients.data();
    m.arTerms = CombineLagPolynomials(m.ar, m.sar, c, -1.0);
    m.maTerms = CombineLagPolynomials(m.ma, m.sma, c, 1.0);
}

// x* of the inputs with denominators: the recursion from the first entry t0, whose
// presample x*(t0 - j) = -delta_j x*(t0) is the smallest one that satisfies it there.
bool FilterInputDenominators(Model& m) {
    for (Term& term : m.terms) {
        const LagList& den = term.denominator;
        if (den.Count() == 0) continue;
        const double* d = m.coefficients.data() + den.offset;
        const Entry t0 = term.data.first(), last = term.data.last();
        double ss = 1.0;
        for (std::int64_t j = 0; j < den.Count(); ++j) ss += d[j] * d[j];
        for (Entry t = t0; t <= last; ++t) {
            double v = term.data[t];
            if (t == t0) {
                v = IsValidValue(v) ? v / ss : MissingValue;
            } else {
                for (std::int64_t j = 0; j < den.Count() && IsValidValue(v); ++j) {
                    const Entry back = t - den.lags[static_cast<std::size_t>(j)];
                    double past = 0.0;
                    if (back >= t0) {
                        past = term.filtered[back];
                    } else {
                        for (std::int64_t k = 0; k < den.Count(); ++k)
                            if (den.lags[static_cast<std::size_t>(k)] == t0 - back) past = -d[k] * term.filtered[t0];
                    }
                    v = IsValidValue(past) ? v + d[j] * past : MissingValue;
                }
            }
            if (IsValidValue(v) && !(std::fabs(v) <= kBlowUp)) return false;
            term.filtered[t] = v;
        }
    }
    return true;
}

// The regression part at t: mu plus the input and regressor terms with the coefficients
// (those of the user terms only on the GLS path, where the regression is concentrated).
double RegressionPart(const Model& m, Entry t, bool withTerms) {
    double r = m.constant && m.constantIndex >= 0 ? m.coefficients[static_cast<std::size_t>(m.constantIndex)] : 0.0;
    if (m.folded) r *= m.drift[t];
    if (!withTerms) return r;
    for (const Term& term : m.terms) {
        const double* w = m.coefficients.data() + term.numerator.offset;
        for (std::int64_t i = 0; i < term.numerator.Count(); ++i) {
            const double* x = term.filtered.at(t - term.delay - term.numerator.lags[static_cast<std::size_t>(i)]);
            if (!x || !IsValidValue(*x)) return MissingValue;
            r += w[i] * *x;
        }
    }
    return r;
}

// u = w - regression part over first..end.
bool FillDeviations(Model& m, Entry first, bool withTerms) {
    // u reads w itself (PrepareData): there is nothing to take off, and the filter leaves
    // out the entries that the range's mask excludes.
    if (m.u.storage() == m.w.storage() && m.u.first() == m.w.first()) return true;
    if (m.folded && withTerms && !m.inputsDifferenced && !m.terms.empty()) {
        // The model differences y less the inputs' cumulated effect c, c(t) = r(t) -
        // sum d_k c(t - k) from 0 before the start (the inputs have every value there).
        for (Entry t = m.range.start; t <= m.range.end; ++t) {
            double c = RegressionPart(m, t, true) - RegressionPart(m, t, false);
            for (const PolyTerm& d : m.difference)
                if (d.lag != 0 && t - d.lag >= m.range.start) c -= d.coefficient * m.cumulated[t - d.lag];
            if (!IsValidValue(c)) return false;
            m.cumulated[t] = c;
        }
        for (Entry t = m.range.start; t <= m.range.end; ++t) {
            const double w = m.w[t];
            m.u[t] = RangeEntryUsable(m.range, t) && IsValidValue(w) ? w - RegressionPart(m, t, false) - m.cumulated[t]
                                                                      : MissingValue;
        }
        return true;
    }
    if (!m.range.mask && !m.constant && (!withTerms || m.terms.empty())) {
        // Nothing to take off: u is w.
        for (Entry t = first; t <= m.range.end; ++t) m.u[t] = m.w[t];
        return true;
    }
    for (Entry t = first; t <= m.range.end; ++t) {
        const double w = m.w[t];
        const bool kept = t < m.range.start || RangeEntryUsable(m.range, t);
        const double r = kept && IsValidValue(w) ? RegressionPart(m, t, withTerms) : MissingValue;
        m.u[t] = IsValidValue(r) ? w - r : MissingValue;
    }
    return true;
}

// ---- Conditional least squares

int ConditionalResiduals(const double* point, const EntryArray<double>& residuals, const EntryRange& range,
                         void* context) {
    Model& m = *static_cast<Model*>(context);
    std::copy(point, point + m.count, m.coefficients.begin());
    BuildPolynomials(m);
    if (!FilterInputDenominators(m)) return 0;
    FillDeviations(m, m.workStart, true);
    for (Entry t = m.e.first(); t < m.range.start; ++t) m.e[t] = 0.0;
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        double v = m.u[t];
        for (const PolyTerm& a : m.arTerms) v += a.coefficient * m.u[t - a.lag];
        for (const PolyTerm& b : m.maTerms) v -= b.coefficient * m.e[t - b.lag];
        if (!IsValidValue(v) || !(std::fabs(v) <= kBlowUp)) return 0;
        m.e[t] = v;
    }
    for (Entry t = range.start; t <= range.end; ++t)
        if (double* out = residuals.at(t)) *out = m.e[t];
    return 1;
}

// ---- Exact likelihood

// Whitens a series over the model range with the current state space: v / sqrt(f) at the
// entries the filter used, missing elsewhere; the sum of squares of the valid values and
// their count into squares and count when given.
bool Whiten(Model& m, const EntryArray<double>& series, const EntryArray<double>& out, double* squares = nullptr,
            std::int64_t* count = nullptr) {
    std::int64_t n = 0;
    double ss = 0.0;
    if (!m.space.RunStandardised(series, m.range, true, out, ss, n)) return false;
    if (squares) *squares = ss;
    if (count) *count = n;
    return true;
}

void Publish(Model& m, double sumSquares, std::int64_t n, const EntryArray<double>& residuals, const EntryRange& range,
             const EntryArray<double>& source) {
    const StateSpaceModel& s = m.space.model;
    m.filterCount = n;
    const double logDet = s.logDetSum;
    const double lambda = n > 0 ? logDet / static_cast<double>(n) : 0.0;
    const double scale = m.finalPass ? 1.0 : std::exp(lambda / 2.0);
    const auto value = [&](double v) { return IsValidValue(v) ? scale * v : (m.finalPass ? MissingValue : 0.0); };
    if (residuals.contains(range.start) && residuals.contains(range.end) && source.contains(range.start) &&
        source.contains(range.end)) {
        double* out = residuals.at(range.start);
        const double* in = source.at(range.start);
        for (Entry k = 0; k <= range.end - range.start; ++k) out[k] = value(in[k]);
    } else {
        for (Entry t = range.start; t <= range.end; ++t)
            if (double* out = residuals.at(t)) *out = value(source[t]);
    }
    if (m.finalPass && n > 0 && sumSquares > 0.0) {
        const double N = static_cast<double>(n);
        m.sigmaSquared = sumSquares / N;
        m.logLikelihood = -0.5 * N * (std::log(2.0 * 3.14159265358979323846) + 1.0 + std::log(m.sigmaSquared)) - 0.5 * logDet;
    }
}

int ExactResiduals(const double* point, const EntryArray<double>& residuals, const EntryRange& range, void* context) {
    Model& m = *static_cast<Model*>(context);
    std::copy(point, point + m.count, m.coefficients.begin());
    BuildPolynomials(m);
    if (!FilterInputDenominators(m)) return 0;
    if (!m.space.Build(m.arTerms, m.maTerms)) return 0;
    if (!FillDeviations(m, m.range.start, true)) return 0;
    double ss = 0.0;
    std::int64_t n = 0;
    // The whitened series goes straight into the residuals when they cover the model
    // range (Publish then scales them in place), else into an array of its own.
    const bool direct = residuals.contains(m.range.start) && residuals.contains(m.range.end);
    const EntryArray<double> whitened = direct ? residuals : NewTempEntryArray<double>(m.range.start, m.range.end);
    if (!Whiten(m, m.u, whitened, &ss, &n)) return 0;
    if (n == 0) return 0;
    Publish(m, ss, n, residuals, range, whitened);
    return 1;
}

// The value of regression term k (a numerator lag of a term) at t, and the term of each.
struct TermColumn {
    std::size_t term;
    std::int64_t lag;
};
std::vector<TermColumn> RegressionColumns(const Model& m) {
    std::vector<TermColumn> out;
    for (std::size_t k = 0; k < m.terms.size(); ++k)
        for (std::int64_t i = 0; i < m.terms[k].numerator.Count(); ++i) out.push_back({k, i});
    return out;
}

double ColumnValue(const Model& m, const TermColumn& c, Entry t) {
    const Term& term = m.terms[c.term];
    const double* x = term.filtered.at(t - term.delay - term.numerator.lags[static_cast<std::size_t>(c.lag)]);
    return x ? *x : MissingValue;
}

// The GLS path: the ARMA coefficients are the point; the regression terms are whitened
// with the model and regressed out.
int GlsResiduals(const double* point, const EntryArray<double>& residuals, const EntryRange& range, void* context) {
    Model& m = *static_cast<Model*>(context);
    std::copy(point, point + m.armaCount, m.coefficients.begin());
    BuildPolynomials(m);
    if (!m.space.Build(m.arTerms, m.maTerms)) return 0;
    const std::vector<TermColumn> columns = RegressionColumns(m);
    const auto K = static_cast<std::int64_t>(columns.size());
    FillDeviations(m, m.range.start, false);
    if (!Whiten(m, m.u, m.whitenedDependent)) return 0;
    EntryArray<double> raw = NewTempEntryArray<double>(m.range.start, m.range.end);
    for (std::int64_t k = 0; k < K; ++k) {
        for (Entry t = m.range.start; t <= m.range.end; ++t) {
            const double v = ColumnValue(m, columns[static_cast<std::size_t>(k)], t);
            raw[t] = IsValidValue(m.u[t]) ? v : MissingValue;
        }
        if (!Whiten(m, raw, m.whitened[static_cast<std::size_t>(k)])) return 0;
    }
    // X'X and X'y over the entries the filter used.
    const auto P = static_cast<std::size_t>(K * (K + 1) / 2);
    std::vector<double> xx(P, 0.0), xy(static_cast<std::size_t>(K), 0.0), b(static_cast<std::size_t>(K), 0.0);
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        const double y = m.whitenedDependent[t];
        if (!IsValidValue(y)) continue;
        for (std::int64_t i = 0; i < K; ++i) {
            const double xi = m.whitened[static_cast<std::size_t>(i)][t];
            xy[static_cast<std::size_t>(i)] += xi * y;
            for (std::int64_t j = 0; j <= i; ++j) xx[static_cast<std::size_t>(i * (i + 1) / 2 + j)] += xi * m.whitened[static_cast<std::size_t>(j)][t];
        }
    }
    if (K > 0) {
        FactorInvertPacked(xx.data(), static_cast<long>(K), kCholInverse, nullptr, nullptr);
        for (std::int64_t i = 0; i < K; ++i) {
            double v = 0.0;
            for (std::int64_t j = 0; j < K; ++j) v += xx[static_cast<std::size_t>(std::max(i, j) * (std::max(i, j) + 1) / 2 + std::min(i, j))] * xy[static_cast<std::size_t>(j)];
            b[static_cast<std::size_t>(i)] = v;
            if (!std::isfinite(v)) return 0;
        }
    }
    m.glsInverse = xx;
    for (std::int64_t i = 0; i < K; ++i) m.coefficients[static_cast<std::size_t>(m.armaCount + i)] = b[static_cast<std::size_t>(i)];
    double ss = 0.0;
    std::int64_t n = 0;
    EntryArray<double> resid = NewTempEntryArray<double>(m.range.start, m.range.end);
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        double v = m.whitenedDependent[t];
        if (IsValidValue(v)) {
            for (std::int64_t i = 0; i < K; ++i) v -= b[static_cast<std::size_t>(i)] * m.whitened[static_cast<std::size_t>(i)][t];
            ss += v * v;
            ++n;
        }
        resid[t] = v;
    }
    if (n == 0) return 0;
    // The filter's sums are those of the last series it ran on; the determinant is the same
    // for every series.
    Publish(m, ss, n, residuals, range, resid);
    return 1;
}

ResidualFn ResidualsOf(const Model& m) {
    return m.gls ? GlsResiduals : m.likelihood ? ExactResiduals : ConditionalResiduals;
}

void ForwardDerivative(const double* point, const EntryArray<double>& derivative, std::int64_t i,
                       const EntryArray<double>& base, const EntryRange& range, void* context) {
    Model& m = *static_cast<Model*>(context);
    const std::int64_t n = m.gls ? m.armaCount : m.count;
    std::vector<double> x(point, point + n);
    x[static_cast<std::size_t>(i)] += 1e-6;
    const bool ok = ResidualsOf(m)(x.data(), derivative, range, context) != 0;
    if (!range.mask && derivative.contains(range.start) && derivative.contains(range.end) && base.contains(range.start) &&
        base.contains(range.end)) {
        // Every entry of the range usable and present in both.
        double* d = derivative.at(range.start);
        const double* b = base.at(range.start);
        for (Entry k = 0; k <= range.end - range.start; ++k)
            d[k] = ok && IsValidValue(b[k]) && IsValidValue(d[k]) ? (d[k] - b[k]) * 1e6 : 0.0;
        std::copy(point, point + n, m.coefficients.begin());
        return;
    }
    for (Entry t = range.start; t <= range.end; ++t) {
        double* d = derivative.at(t);
        const double* b = base.at(t);
        if (!d) continue;
        *d = ok && b && IsValidValue(*b) && IsValidValue(*d) && RangeEntryUsable(range, t) ? (*d - *b) * 1e6 : 0.0;
    }
    // The coefficients go back to the point; every evaluation rebuilds the rest from them.
    std::copy(point, point + n, m.coefficients.begin());
}

double SumOfSquaresObjective(const double* point, void* context) {
    Model& m = *static_cast<Model*>(context);
    // The residuals of one evaluation go with it.
    MemLevelScope level;
    EntryArray<double> r = NewTempEntryArray<double>(m.range.start, m.range.end);
    if (!ResidualsOf(m)(point, r, m.range, context)) return MissingValue;
    double ss = 0.0;
    for (Entry t = m.range.start; t <= m.range.end; ++t)
        if (RangeEntryUsable(m.range, t) && IsValidValue(r[t])) ss += r[t] * r[t];
    return ss;
}

// The gradient of the sum of squares for the derivative iterations: half of it, D'r.
void HalfGradient(OptimizerState& s, void* context) {
    if (!EvaluateGradientOnly(s, context)) std::fill(s.gradient, s.gradient + s.n, 0.0);
}

// ---- Start values

void InitialGuess(Model& m, const double* start, double* out) {
    std::copy(start, start + (m.gls ? m.armaCount : m.count), out);
    const Entry K = m.ar.Largest() + m.ma.Largest();
    std::vector<double> gamma(static_cast<std::size_t>(K + 1), 0.0);
    EntryRange r;
    r.start = m.range.start;
    r.end = m.range.end;
    r.mask = m.range.mask;
    std::int64_t usable = 0;
    if (SerialCorrelation().autocorrelations)
        SerialCorrelation().autocorrelations(m.differenced, r, static_cast<int>(K), true, gamma.data(), nullptr, nullptr, true, &usable);
    ArmaStartValues(m.ar.lags, out + m.ar.offset, m.ma.lags, out + m.ma.offset, gamma.data(), 50);
}

// ---- The handler's steps

void ReadTerms(const InstructionView& p, Model& m, bool regressorCard, std::int64_t inputs) {
    if (regressorCard) {
        const std::int64_t expected = NonNegativeOption(p, kOptEntries, "ENTRIES");
        const std::span<const Word> card = p.RegressorCard(static_cast<int>(expected), false);
        const std::vector<RegressorTerm> list = RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
        for (const RegressorTerm& r : list) {
            if (!r.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "BOXJENK", 0L, 0L);
            Term term;
            term.series = r.series;
            term.delay = r.lag;
            term.numerator.lags = {0};
            term.name = SeriesLabel(r.series);
            m.terms.push_back(term);
        }
        return;
    }
    static constexpr TypeCode kCard[] = {kTypeSeriesReal, kTypeInteger, kTypeInteger, kTypeInteger, 0};
    for (std::int64_t k = 0; k < inputs; ++k) {
        Word values[4] = {};
        TypeCode types[4] = {};
        ReadSupplementaryCardEntry(static_cast<int>(k), kCard, values, types);
        auto* series = reinterpret_cast<SERIES*>(values[0]);
        if (!types[0] || !series) RaiseErrorHere(Msg::CardNeedsAsItem, "series", 1L);
        auto order = [&](int i) {
            const std::int64_t v = types[i] && values[i] != kIntegerNotGiven ? values[i] : 0;
            if (v < 0 || v > 10000) RaiseErrorHere(Msg::OutsideBounds, "input lag", static_cast<long>(v), 0L, 10000L);
            return v;
        };
        Term term;
        term.series = series;
        term.fromCard = true;
        for (std::int64_t i = 0; i <= order(1); ++i) term.numerator.lags.push_back(i);
        for (std::int64_t j = 1; j <= order(2); ++j) term.denominator.lags.push_back(j);
        term.delay = order(3);
        term.name = SeriesLabel(series);
        m.terms.push_back(term);
    }
}

// Coefficient positions and labels.
std::vector<std::string> LayOut(Model& m) {
    std::vector<std::string> labels;
    std::int64_t next = 0;
    auto place = [&](LagList& list, const char* prefix) {
        list.offset = next;
        for (Entry lag : list.lags) labels.push_back(Label(prefix, lag));
        next += list.Count();
    };
    if (m.constant && !m.gls) {
        m.constantIndex = next++;
        labels.emplace_back("CONSTANT");
    }
    place(m.ar, "AR");
    place(m.sar, "SAR");
    place(m.ma, "MA");
    place(m.sma, "SMA");
    m.armaCount = m.ar.Count() + m.sar.Count() + m.ma.Count() + m.sma.Count();
    m.userTerms = 0;
    for (Term& term : m.terms) {
        term.numerator.offset = next;
        for (Entry lag : term.numerator.lags) {
            if (term.fromCard) labels.push_back(Label("N_" + term.name, term.delay + lag));
            else if (term.delay != 0) labels.push_back(Label(term.name, term.delay));
            else labels.push_back(term.name);
        }
        next += term.numerator.Count();
        m.userTerms += term.numerator.Count();
        term.denominator.offset = next;
        for (Entry lag : term.denominator.lags) labels.push_back(Label("D_" + term.name, lag));
        next += term.denominator.Count();
    }
    m.count = next;
    for (std::string& label : labels)
        if (label.size() >= static_cast<std::size_t>(kTermLabelBytes)) label.resize(kTermLabelBytes - 1);
    return labels;
}

bool Excluded(const EntryRange& range, Entry t) { return range.mask && range.mask.contains(t) && range.mask[t] == 0; }

void ResolveRange(const InstructionView& p, Model& m) {
    EntryRange& range = m.range;
    range = EntryRange{};
    p.RangeParameters(2, range);
    const bool startGiven = range.start != kNotGiven;
    const Entry reach = m.likelihood ? (startGiven || m.folded ? 0 : m.r0) : m.r0 + m.pStar;
    const Entry termDifferences = m.inputsDifferenced && !m.folded ? m.r0 : 0;
    if (!TrimRangeToSeries(range, m.dependent, 0) || !TrimRangeToSeries(range, m.dependent, reach)) AbandonInstruction();
    for (const Term& term : m.terms) {
        if (term.series->constant || SeriesNumberOf(term.series) == kSeriesConstant) continue;
        const Entry rk = term.numerator.Largest() + term.delay + (m.likelihood ? 0 : m.pStar) + termDifferences;
        if (!TrimRangeToSeries(range, term.series, term.delay) || !TrimRangeToSeries(range, term.series, rk))
            AbandonInstruction();
    }
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    if (range.start < 1 + reach && !startGiven) range.start = 1 + reach;
    if (!BuildSmplMask(range, p.GivenCode(kOptSmpl))) AbandonInstruction();
    if (!MaskMissingEntries(range, m.dependent, 0) || !MaskMissingEntries(range, m.dependent, reach)) AbandonInstruction();
    for (const Term& term : m.terms) {
        if (term.series->constant || SeriesNumberOf(term.series) == kSeriesConstant) continue;
        const Entry rk = term.numerator.Largest() + term.delay + (m.likelihood ? 0 : m.pStar) + termDifferences;
        if (!MaskMissingEntries(range, term.series, term.delay) || !MaskMissingEntries(range, term.series, rk))
            AbandonInstruction();
    }
    while (range.start <= range.end && Excluded(range, range.start)) ++range.start;
    while (range.end >= range.start && Excluded(range, range.end)) --range.end;
    if (range.end < range.start || CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    bool gaps = false;
    for (Entry t = range.start; t <= range.end && !gaps; ++t) gaps = Excluded(range, t);
    if (!gaps) range.mask = {};
    if (gaps && !m.likelihood) RaiseErrorHere(Msg::NeedsSampleWithoutGaps, "BOXJENK without MAXL");
}

// Whether the differences of an entry the range keeps reach a value the series does not
// have (a gap, or an entry before its first): the likelihood then folds the differencing
// into its state-space form, so that the entry keeps its place.
bool DifferencesReachGaps(const Model& m, Entry from) {
    for (Entry t = from; t <= m.range.end; ++t) {
        if (!RangeEntryUsable(m.range, t)) continue;
        for (const PolyTerm& d : m.difference)
            if (d.lag != 0 && !IsValidValue(ValueAt(m.dependent, t - d.lag))) return true;
    }
    return false;
}

// Whether every input and regressor term has its values at every entry of the range.
bool LevelInputsComplete(const Model& m) {
    for (const Term& term : m.terms) {
        if (term.series->constant || SeriesNumberOf(term.series) == kSeriesConstant) continue;
        for (Entry lag : term.numerator.lags)
            for (Entry t = m.range.start; t <= m.range.end; ++t)
                if (!IsValidValue(ValueAt(term.series, t - term.delay - lag))) return false;
    }
    return true;
}

void PrepareData(Model& m) {
    const Entry end = m.range.end;
    m.workStart = m.range.start - (m.likelihood ? 0 : m.pStar);
    m.differenced = SeriesData(m.dependent, m.workStart, end, &m.difference);
    for (Entry t = m.range.start; t <= end; ++t)
        if (Excluded(m.range, t)) m.differenced[t] = MissingValue;
    double sum = 0.0;
    std::int64_t n = 0;
    for (Entry t = m.workStart; t <= end; ++t)
        if (IsValidValue(m.differenced[t])) {
            sum += m.differenced[t];
            ++n;
        }
    m.usableDifferenced = n;
    m.mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
    if (m.demean)
        for (Entry t = m.workStart; t <= end; ++t)
            if (IsValidValue(m.differenced[t])) m.differenced[t] -= m.mean;
    if (m.folded) {
        // drift(t) = 1 - sum d_k drift(t - k), 0 before the start: Delta(L) drift = 1 over
        // the range, the values before it being the diffuse ones of the model.
        m.drift = NewTempEntryArray<double>(m.range.start, end);
        for (Entry t = m.range.start; t <= end; ++t) {
            double v = 1.0;
            for (const PolyTerm& d : m.difference)
                if (d.lag != 0 && t - d.lag >= m.range.start) v -= d.coefficient * m.drift[t - d.lag];
            m.drift[t] = v;
        }
        m.cumulated = NewTempEntryArray<double>(m.range.start, end);
        m.w = SeriesData(m.dependent, m.range.start, end, nullptr);
        for (Entry t = m.range.start; t <= end; ++t) {
            if (Excluded(m.range, t)) m.w[t] = MissingValue;
            else if (m.demean && IsValidValue(m.w[t])) m.w[t] -= m.mean * m.drift[t];
        }
    } else {
        m.w = m.differenced;
    }
    for (Term& term : m.terms) {
        const Entry first = m.workStart - term.delay - term.numerator.Largest();
        term.data = SeriesData(term.series, first, end, m.inputsDifferenced && !m.folded ? &m.difference : nullptr);
        if (term.denominator.Count() > 0) {
            term.filtered = NewTempEntryArray<double>(first, end);
            for (Entry t = first; t <= end; ++t) term.filtered[t] = term.data[t];
        } else {
            term.filtered = term.data;
        }
    }
    // With nothing to take off w the likelihood outside the GLS path reads w itself (a
    // folded model with a mask excepted, whose deviations scale a zero mean by the drift).
    if (m.likelihood && !m.gls && !m.constant && m.terms.empty() && !(m.range.mask && m.folded) &&
        m.w.contains(m.workStart) && m.w.contains(end))
        m.u = m.w;
    else
        m.u = NewTempEntryArray<double>(m.workStart, end);
    if (!m.likelihood) {
        // The conditional residuals, with room for the MA lags before the range.
        m.e = NewTempEntryArray<double>(m.range.start - std::max<Entry>(m.qStar, 1), end);
        // Every entry of the working range must have its deviation.
        m.coefficients.assign(static_cast<std::size_t>(m.count), 0.0);
        FilterInputDenominators(m);
        FillDeviations(m, m.workStart, true);
        for (Entry t = m.workStart; t <= end; ++t)
            if (!IsValidValue(m.u[t])) RaiseErrorHere(Msg::NeedsSampleWithoutGaps, "BOXJENK without MAXL");
    }
    // The filter keeps prediction errors by entry only when it cannot run the direct
    // form (its own storage, sized then).
    m.space.SetUp(m.pStar + (m.folded ? m.r0 : 0), m.qStar, nullptr, nullptr, m.range.start);
    if (m.folded) m.space.FoldDifferences(m.difference);
    if (m.gls) m.whitenedDependent = NewTempEntryArray<double>(m.range.start, end);
}

// Whether the data the ARMA part is fitted to hold one value throughout, which the model's
// mean (or nothing, when the value is 0) takes out whole: the ARMA coefficients then have
// nothing to explain, and any values of theirs fit.
bool WithoutVariation(const Model& m) {
    bool mean = m.constant || m.demean;
    for (const Term& term : m.terms) {
        if (!(term.series->constant || SeriesNumberOf(term.series) == kSeriesConstant)) return false;
        mean = true;
    }
    double first = MissingValue;
    for (Entry t = m.workStart; t <= m.range.end; ++t) {
        const double v = m.differenced[t];
        if (!IsValidValue(v)) continue;
        if (!IsValidValue(first)) first = v;
        else if (v != first) return false;
    }
    return IsValidValue(first) && (mean || first == 0.0);
}

std::vector<double> StartValues(const InstructionView& p, const Model& m) {
    std::vector<double> x(static_cast<std::size_t>(m.count), 0.1);
    auto spread = [&x](const LagList& list, double total) {
        for (std::int64_t i = 0; i < list.Count(); ++i) x[static_cast<std::size_t>(list.offset + i)] = total / static_cast<double>(list.Count());
    };
    spread(m.ar, 0.8);
    spread(m.sar, 0.7);
    spread(m.ma, 0.3);
    spread(m.sma, 0.2);
    if (p.OptionGiven(kOptInitial)) {
        auto* initial = p.OptionObject<MATRIX>(kOptInitial);
        if (!initial) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!initial->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptInitial));
        const auto* data = static_cast<const double*>(initial->data);
        const std::int64_t n = std::min<std::int64_t>(initial->elementCount, m.count);
        for (std::int64_t i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = data[i];
    }
    return x;
}

struct Fit {
    OptimizerState s;
    std::vector<double> points;
    int method = kGauss;
};

void RunPass(Fit& f, Model& m, int method, std::int64_t iterations) {
    OptimizerState& s = f.s;
    s.iterLimit = iterations;
    s.status = kRunning;
    s.itersDone = 0;
    if (s.n == 0 && method != kGauss) {
        // Nothing to search over (a model of regression terms only on the GLS path): the
        // point is the empty one.
        s.status = kConverged;
        return;
    }
    switch (method) {
        case kGauss:
            RunGaussNewton(s, &m);
            break;
        case kBfgs:
            RunDerivativeIterations(s, &m);
            break;
        case kSimplex:
            RunSimplexFromPoint(s, SumOfSquaresObjective, &m);
            break;
        case kGenetic:
            RunGeneticFromPoint(s, SumOfSquaresObjective, &m);
            break;
        case kCg:
            RunConjugateGradient(s, &m);
            break;
        case kInitial: {
            std::vector<double> out(static_cast<std::size_t>(s.n));
            InitialGuess(m, s.xNew, out.data());
            std::copy(out.begin(), out.end(), s.xNew);
            break;
        }
        default:
            break;
    }
}

// The final residuals at the point: the plain residuals (likelihood: standardised
// prediction errors), the log likelihood and the variance.
void FinalResiduals(Model& m, const double* point, const EntryArray<double>& residuals) {
    m.finalPass = true;
    const bool ok = ResidualsOf(m)(point, residuals, m.range, &m) != 0;
    m.finalPass = false;
    if (!ok)
        for (Entry t = m.range.start; t <= m.range.end; ++t) residuals[t] = MissingValue;
    if (!m.likelihood)
        for (Entry t = m.range.start; t <= m.range.end; ++t)
            if (Excluded(m.range, t)) residuals[t] = MissingValue;
}

// The derivatives of the residuals in every coefficient at the estimates (on the GLS path
// the regression coefficients held fixed: their derivatives are the negated whitened
// terms). Series k is by entry over the model range. With iteration, those of the
// residuals the iterations minimise (in likelihood mode the standardised prediction
// errors times exp(lambda/2)), whose cross products are the Gauss-Newton matrix of the
// fit; otherwise those of the final residuals. With done, the least-squares arrays of
// iterations that have ended over the model range, the series go into those arrays
// (outside the GLS path) rather than into new ones.
std::vector<EntryArray<double>> ResidualDerivatives(Model& m, const std::vector<double>& estimates, bool iteration,
                                                    const OptimizerState* done = nullptr) {
    const EntryRange& range = m.range;
    std::vector<EntryArray<double>> out;
    const bool reuse = done && !m.gls && done->derivSeries && done->n == m.count;
    EntryArray<double> base = reuse ? done->residuals : NewTempEntryArray<double>(range.start, range.end);
    m.finalPass = !iteration;
    // exp(lambda/2) of the filter's last run over the whitened series r (1 for the final
    // residuals): the determinant is the same for every series the filter runs on.
    auto scaleOf = [&](const EntryArray<double>& r) {
        std::int64_t n = 0;
        for (Entry t = range.start; t <= range.end; ++t) n += IsValidValue(r[t]) ? 1 : 0;
        return iteration && n > 0 ? std::exp(m.space.model.logDetSum / static_cast<double>(n) / 2.0) : 1.0;
    };
    if (m.gls) {
        // Hold the regression coefficients: the deviations use every term.
        const std::vector<TermColumn> columns = RegressionColumns(m);
        auto residualsAt = [&](const std::vector<double>& x, const EntryArray<double>& r) {
            std::copy(x.begin(), x.end(), m.coefficients.begin());
            BuildPolynomials(m);
            for (Entry t = range.start; t <= range.end; ++t) r[t] = MissingValue;
            if (!m.space.Build(m.arTerms, m.maTerms)) return false;
            for (Entry t = range.start; t <= range.end; ++t) {
                double v = m.w[t];
                if (!IsValidValue(v) || Excluded(range, t)) {
                    m.u[t] = MissingValue;
                    continue;
                }
                for (std::size_t k = 0; k < columns.size(); ++k) v -= x[static_cast<std::size_t>(m.armaCount) + k] * ColumnValue(m, columns[k], t);
                m.u[t] = v;
            }
            if (!Whiten(m, m.u, r)) return false;
            const double scale = scaleOf(r);
            for (Entry t = range.start; t <= range.end; ++t)
                if (IsValidValue(r[t])) r[t] *= scale;
            return true;
        };
        std::vector<double> x = estimates;
        residualsAt(x, base);
        for (std::int64_t i = 0; i < m.armaCount; ++i) {
            EntryArray<double> d = NewTempEntryArray<double>(range.start, range.end);
            x[static_cast<std::size_t>(i)] += 1e-6;
            const bool ok = residualsAt(x, d);
            x[static_cast<std::size_t>(i)] = estimates[static_cast<std::size_t>(i)];
            for (Entry t = range.start; t <= range.end; ++t)
                d[t] = ok && IsValidValue(d[t]) && IsValidValue(base[t]) ? (d[t] - base[t]) * 1e6 : 0.0;
            out.push_back(d);
        }
        residualsAt(x, base);
        const double scale = scaleOf(base);
        for (std::size_t k = 0; k < m.whitened.size(); ++k) {
            EntryArray<double> d = NewTempEntryArray<double>(range.start, range.end);
            EntryArray<double> raw = NewTempEntryArray<double>(range.start, range.end);
            for (Entry t = range.start; t <= range.end; ++t) raw[t] = IsValidValue(m.u[t]) ? ColumnValue(m, columns[k], t) : MissingValue;
            Whiten(m, raw, d);
            for (Entry t = range.start; t <= range.end; ++t) d[t] = IsValidValue(d[t]) ? -scale * d[t] : 0.0;
            out.push_back(d);
        }
    } else {
        ResidualsOf(m)(estimates.data(), base, range, &m);
        for (std::int64_t i = 0; i < m.count; ++i) {
            EntryArray<double> d = reuse ? done->derivSeries[i] : NewTempEntryArray<double>(range.start, range.end);
            ForwardDerivative(estimates.data(), d, i, base, range, &m);
            out.push_back(d);
        }
    }
    m.finalPass = false;
    return out;
}

// (D'D)^-1 over the model range; false when it is singular.
bool DerivativeCovariance(const Model& m, const std::vector<EntryArray<double>>& d, double* packed) {
    const auto n = static_cast<std::int64_t>(d.size());
    std::fill(packed, packed + n * (n + 1) / 2, 0.0);
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        if (Excluded(m.range, t)) continue;
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) packed[i * (i + 1) / 2 + j] += d[static_cast<std::size_t>(i)][t] * d[static_cast<std::size_t>(j)][t];
    }
    return FactorInvertPacked(packed, static_cast<long>(n), kCholInverse, nullptr, nullptr) == n;
}

// The inverse Hessian that the BFGS iterations built, when it can serve as a covariance
// (finite, with a positive diagonal).
bool BfgsCovariance(const OptimizerState& s, double* packed) {
    const std::int64_t size = s.n * (s.n + 1) / 2;
    if (!s.hinv || s.n == 0) return false;
    for (std::int64_t i = 0; i < size; ++i)
        if (!std::isfinite(s.hinv[i])) return false;
    for (std::int64_t i = 0; i < s.n; ++i)
        if (!(s.hinv[i * (i + 3) / 2] > 0.0)) return false;
    std::copy(s.hinv, s.hinv + size, packed);
    return true;
}

SERIES* MovingAverageSeries() {
    SymbolEntry* e = LookupSymbol("%MVGAVGE");
    if (!e) return nullptr;
    auto* s = static_cast<SERIES*>(e->value);
    if (!s) {
        s = NewSeriesObject(kPoolPermanent);
        if (!s) return nullptr;
        s->SetName("%MVGAVGE");
        e->value = s;
    }
    s->number = kSeriesMvgAvge;
    return s;
}

// Terms of an equation, merged by series and lag (the constant at any lag).
struct EquationBuilder {
    std::vector<SERIES*> series;
    std::vector<std::int64_t> lags;
    std::vector<double> coefficients;
    void Add(SERIES* s, Entry lag, double c) {
        const bool constant = SeriesNumberOf(s) == kSeriesConstant;
        for (std::size_t i = 0; i < series.size(); ++i)
            if (series[i] == s && (constant || lags[i] == lag)) {
                coefficients[i] += c;
                return;
            }
        series.push_back(s);
        lags.push_back(constant ? 0 : lag);
        coefficients.push_back(c);
    }
};

// The constant of the equations: the fitted one, or the mean removed by DEMEAN.
double EquationConstant(const Model& m, const std::vector<double>& coef, bool& present) {
    present = m.constant || m.demean;
    if (m.demean) return m.mean;
    if (m.constant && m.constantIndex >= 0) return coef[static_cast<std::size_t>(m.constantIndex)];
    return 0.0;
}

void BuildModelEquation(const Model& m, const std::vector<double>& coef, EquationBuilder& b) {
    std::vector<PolyTerm> differenceTerms;
    for (const PolyTerm& t : m.difference)
        if (t.lag != 0) differenceTerms.push_back(t);
    const std::vector<PolyTerm> ad = MultiplyTermLists(m.arTerms, differenceTerms);
    for (const PolyTerm& t : ad) b.Add(m.dependent, t.lag, -t.coefficient);
    bool present = false;
    const double mu = EquationConstant(m, coef, present);
    SERIES* one = ConstantSeries();
    if (present && one) {
        b.Add(one, 0, mu);
        for (const PolyTerm& t : m.arTerms) b.Add(one, 0, mu * t.coefficient);
    }
    if (SERIES* mv = m.maTerms.empty() ? nullptr : MovingAverageSeries())
        for (const PolyTerm& t : m.maTerms) b.Add(mv, t.lag, t.coefficient);
    const std::vector<PolyTerm>& filter = m.inputsDifferenced ? ad : m.arTerms;
    for (const Term& term : m.terms) {
        if (term.outlier != kNoOutlier) continue;
        for (std::int64_t i = 0; i < term.numerator.Count(); ++i) {
            const double w = coef[static_cast<std::size_t>(term.numerator.offset + i)];
            const Entry lag = term.delay + term.numerator.lags[static_cast<std::size_t>(i)];
            b.Add(term.series, lag, w);
            for (const PolyTerm& t : filter) b.Add(term.series, lag + t.lag, w * t.coefficient);
        }
    }
}

// The terms in equation order: the moving-average terms last, where the estimators of
// equations look for them.
EquationBuilder OrderedTerms(const EquationBuilder& b) {
    std::vector<std::size_t> order(b.series.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_partition(order.begin(), order.end(), [&b](std::size_t i) { return SeriesNumberOf(b.series[i]) != kSeriesMvgAvge; });
    EquationBuilder sorted;
    for (std::size_t i : order) {
        sorted.series.push_back(b.series[i]);
        sorted.lags.push_back(b.lags[i]);
        sorted.coefficients.push_back(b.coefficients[i]);
    }
    return sorted;
}

// The model equation's terms kept with the last regression.
void SaveModelEquation(const EquationBuilder& b) {
    const EquationBuilder sorted = OrderedTerms(b);
    std::vector<RegressorTerm> terms;
    for (std::size_t i = 0; i < sorted.series.size(); ++i) terms.push_back({sorted.series[i], sorted.lags[i]});
    SaveLastRegressionTerms(terms.data(), sorted.coefficients.data(), static_cast<std::int64_t>(terms.size()));
}

void DefineEquation(EQUATION* equation, EquationBuilder b, const Model& m, const EntryArray<double>& residuals,
                    double variance) {
    b = OrderedTerms(b);
    std::vector<double> own(static_cast<std::size_t>(m.range.end - m.range.start + 1));
    for (Entry t = m.range.start; t <= m.range.end; ++t) own[static_cast<std::size_t>(t - m.range.start)] = residuals[t];
    DefineEquationFromParts(equation, static_cast<std::int64_t>(b.series.size()), b.series.data(), b.lags.data(),
                            b.coefficients.data(), m.dependent, own.data(), m.range.start, m.range.end, variance);
}


// ---- Outliers

// The value of a term at t for the adjustment series: an outlier's pulse, step or decay,
// else the series at its lag.
double RegressionTermValue(const Model& m, const Term& term, Entry t) {
    switch (term.outlier) {
        case kAo: return t == term.outlierEntry ? 1.0 : 0.0;
        case kLs: return t >= term.outlierEntry ? 1.0 : 0.0;
        case kTc: return t >= term.outlierEntry ? std::pow(m.decay, static_cast<double>(t - term.outlierEntry)) : 0.0;
        default: break;
    }
    const double v = ValueAt(term.series, t - term.delay);
    return IsValidValue(v) ? v : 0.0;
}

// The differenced dummy of an outlier over the model range. The raw dummy lives on
// start - R0 .. end: AO a pulse at a, LS -1 before a, TC the decay from a on.
void OutlierDummy(const Model& m, int type, Entry a, const EntryArray<double>& out) {
    const Entry first = m.range.start - m.r0;
    auto raw = [&](Entry t) {
        if (t < first) return 0.0;
        switch (type) {
            case kAo: return t == a ? 1.0 : 0.0;
            case kLs: return t < a ? -1.0 : 0.0;
            default: return t >= a ? std::pow(m.decay, static_cast<double>(t - a)) : 0.0;
        }
    };
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        // Folded differencing: the model differences the dummy itself.
        double v = m.folded ? raw(t) : 0.0;
        if (!m.folded)
            for (const PolyTerm& d : m.difference) v += d.coefficient * raw(t - d.lag);
        out[t] = Excluded(m.range, t) || !IsValidValue(m.u[t]) ? MissingValue : v;
    }
}

std::string OutlierLabel(int type, Entry a) {
    char date[kDateLabelBytes];
    const char* text = FormatEntryDate(a, TheWorkspace().calendar, date, 1);
    char label[kTermLabelBytes];
    std::snprintf(label, sizeof label, "%s(%s)", kOutlierNames[type], text);
    return label;
}

// The whitened cross-product inverse S and the final whitened residuals u of the current
// model; false when the model cannot be evaluated.
bool OutlierBasis(Model& m, EntryArray<double>& u) {
    u = NewTempEntryArray<double>(m.range.start, m.range.end);
    m.finalPass = true;
    const bool ok = GlsResiduals(m.coefficients.data(), u, m.range, &m) != 0;
    m.finalPass = false;
    return ok;
}

// The LM statistic of a candidate before the robust scaling: g / sqrt(d) with g = x'u,
// d = x'x - q'Sq the part of the whitened dummy the current terms do not explain.
double OutlierLmStatistic(Model& m, const EntryArray<double>& dummy, const EntryArray<double>& work,
                          const EntryArray<double>& u) {
    if (!Whiten(m, dummy, work)) return 0.0;
    const auto K = static_cast<std::int64_t>(m.whitened.size());
    std::vector<double> q(static_cast<std::size_t>(K), 0.0);
    double s = 0.0, g = 0.0;
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        const double x = work[t];
        if (!IsValidValue(x) || !IsValidValue(u[t])) continue;
        s += x * x;
        g += x * u[t];
        for (std::int64_t k = 0; k < K; ++k) q[static_cast<std::size_t>(k)] += m.whitened[static_cast<std::size_t>(k)][t] * x;
        if (DebugTraceSwitch()) OutputPrintf("At %ld, z=%lf, u=%lf\n", static_cast<long>(t), x, u[t]);
    }
    double qsq = 0.0;
    for (std::int64_t i = 0; i < K; ++i)
        for (std::int64_t j = 0; j < K; ++j) {
            const std::int64_t a = std::max(i, j), b = std::min(i, j);
            qsq += q[static_cast<std::size_t>(i)] * m.glsInverse[static_cast<std::size_t>(a * (a + 1) / 2 + b)] * q[static_cast<std::size_t>(j)];
        }
    const double d = s - qsq;
    return std::fabs(s) * 2.220446049250313e-16 < std::fabs(d) && d > 0.0 ? g / std::sqrt(d) : 0.0;
}

struct Candidate {
    double statistic = 0.0;
    Entry entry = 0;
    int type = kNoOutlier;
};

// One forward pass: the largest statistic over every candidate entry and type searched.
// True when it passes the critical value (the candidate is left in best).
bool OutlierForwardPass(Model& m, int pass, Candidate& best) {
    const bool show = m.print || m.trace;
    if (show) OutputPrintf("\nForward Addition pass %d\n", pass);
    EntryArray<double> u;
    if (!OutlierBasis(m, u)) return false;
    const double scale = RobustScaleMad(u.storage(), nullptr, 0, u.size() - 1, nullptr);
    if (!(scale > 0.0)) return false;
    static const int kHeadColumn[] = {14, 24, 34}, kValueColumn[] = {10, 20, 30};
    if (m.trace) {
        OutputPrintf("\nOutlier LM Statistics\nPeriod");
        for (std::size_t i = 0; i < m.outlierTypes.size(); ++i) OutputPrintf("%*t%s", kHeadColumn[i], kOutlierNames[m.outlierTypes[i]]);
        OutputPrintf("\n");
    }
    const bool ao = std::find(m.outlierTypes.begin(), m.outlierTypes.end(), kAo) != m.outlierTypes.end();
    const Entry first = m.range.start - m.r0, last = m.range.end;
    EntryArray<double> dummy = NewTempEntryArray<double>(m.range.start, m.range.end);
    EntryArray<double> work = NewTempEntryArray<double>(m.range.start, m.range.end);
    best = Candidate{};
    for (Entry a = first; a <= last; ++a) {
        double stats[3] = {0.0, 0.0, 0.0};
        for (std::size_t i = 0; i < m.outlierTypes.size(); ++i) {
            const int type = m.outlierTypes[i];
            const bool eligible = type == kAo   ? true
                                  : type == kLs ? a != first && !(ao && (a == first + 1 || a == last))
                                                : !(ao && a == last);
            if (!eligible) continue;
            OutlierDummy(m, type, a, dummy);
            stats[i] = OutlierLmStatistic(m, dummy, work, u) / scale;
            if (std::fabs(stats[i]) > std::fabs(best.statistic)) best = {stats[i], a, type};
        }
        if (m.trace) {
            char date[kDateLabelBytes];
            OutputPrintf("%s", FormatEntryDate(a, TheWorkspace().calendar, date, 1));
            for (std::size_t i = 0; i < m.outlierTypes.size(); ++i)
                OutputPrintf("%*t%9.3lf%s", kValueColumn[i], stats[i], std::fabs(stats[i]) > m.critical ? "*" : "");
            OutputPrintf("\n");
        }
    }
    if (m.trace) OutputPrintf("\n");
    if (best.type == kNoOutlier) return false;
    const bool passes = std::fabs(best.statistic) > m.critical;
    if (show)
        OutputPrintf("Largest t-statistic is %s=%9.3lf %s%7.3lf in abs value\n", OutlierLabel(best.type, best.entry).c_str(),
                     best.statistic, passes ? ">" : "<", m.critical);
    return passes;
}

// The regression terms' coefficient places after a change of the term list (GLS layout:
// the ARMA coefficients, then one per numerator lag of each term).
void RelayOutTerms(Model& m) {
    std::int64_t next = m.armaCount;
    for (Term& term : m.terms) {
        term.numerator.offset = next;
        next += term.numerator.Count();
    }
    m.count = next;
    m.coefficients.resize(static_cast<std::size_t>(m.count), 0.0);
}

void AppendOutlier(Model& m, const Candidate& c) {
    Term term;
    term.outlier = c.type;
    term.outlierEntry = c.entry;
    term.numerator.lags = {0};
    term.label = OutlierLabel(c.type, c.entry);
    term.data = NewTempEntryArray<double>(m.range.start, m.range.end);
    OutlierDummy(m, c.type, c.entry, term.data);
    term.filtered = term.data;
    m.terms.push_back(term);
    m.whitened.push_back(NewTempEntryArray<double>(m.range.start, m.range.end));
    RelayOutTerms(m);
}

// One backward pass: the outlier with the smallest t-statistic goes when it does not pass.
bool OutlierBackwardPass(Model& m, int pass) {
    EntryArray<double> u;
    if (!OutlierBasis(m, u)) return false;
    double rss = 0.0;
    for (Entry t = m.range.start; t <= m.range.end; ++t)
        if (IsValidValue(u[t])) rss += u[t] * u[t];
    const double sigma = m.filterCount > 0 ? std::sqrt(rss / static_cast<double>(m.filterCount)) : 0.0;
    std::int64_t weakest = -1, column = 0;
    double tMin = 0.0;
    for (std::size_t k = 0; k < m.terms.size(); ++k) {
        const Term& term = m.terms[k];
        const std::int64_t i = column;
        column += term.numerator.Count();
        if (term.outlier == kNoOutlier) continue;
        const double sii = m.glsInverse[static_cast<std::size_t>(i * (i + 1) / 2 + i)];
        const double beta = m.coefficients[static_cast<std::size_t>(m.armaCount + i)];
        const double t = sii > 0.0 && sigma > 0.0 ? beta / (std::sqrt(sii) * sigma) : 0.0;
        if (weakest < 0 || std::fabs(t) < std::fabs(tMin)) {
            weakest = static_cast<std::int64_t>(k);
            tMin = t;
        }
    }
    if (weakest < 0) return false;
    const bool show = m.print || m.trace;
    if (show) OutputPrintf("\nBackwards Deletion Pass %d\n", pass);
    if (std::fabs(tMin) > m.critical) {
        if (show) OutputPrintf("No outliers to drop. Smallest t-statistic %9.3lf >%7.3lf in abs value\n", tMin, m.critical);
        return false;
    }
    if (show) OutputPrintf("Deleting %s with t-statistic %9.3lf\n", m.terms[static_cast<std::size_t>(weakest)].label.c_str(), tMin);
    std::size_t columnOf = 0;
    for (std::int64_t k = 0; k < weakest; ++k) columnOf += static_cast<std::size_t>(m.terms[static_cast<std::size_t>(k)].numerator.Count());
    m.terms.erase(m.terms.begin() + weakest);
    m.whitened.erase(m.whitened.begin() + static_cast<std::ptrdiff_t>(columnOf));
    m.coefficients.erase(m.coefficients.begin() + m.armaCount + static_cast<std::ptrdiff_t>(columnOf));
    RelayOutTerms(m);
    return true;
}

void RerunMainMethod(Model& m, int method, std::int64_t iters) {
    OptimizerState& s = m.fit->s;
    s.lastStep = 1.0;
    RunPass(*m.fit, m, method, iters);
}

// Forward passes while each adds an outlier (at most the room of the list), then
// backward passes while each deletes one; every change re-runs the main method.
void SearchOutliers(Model& m, int method, std::int64_t iters) {
    Candidate best;
    int pass = 1;
    std::int64_t found = 0;
    while (found < kOutlierRoom && OutlierForwardPass(m, pass++, best)) {
        AppendOutlier(m, best);
        ++found;
        RerunMainMethod(m, method, iters);
    }
    pass = 1;
    while (OutlierBackwardPass(m, pass++)) RerunMainMethod(m, method, iters);
}

void InstrBoxjenk() {
    const InstructionView p;
    Model m;
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "BOXJENK", 0L, 0L);
    m.dependent = p.SeriesNamed(1, false, "Using");
    if (!m.dependent) AbandonInstruction();
    m.print = p.Switch(kOptimizer.print);
    m.trace = p.Switch(kOptimizer.trace);
    m.constant = p.Switch(kOptConstant);
    m.demean = p.Switch(kOptDemean);
    const int outliers = p.OptionGiven(kOptOutliers) ? static_cast<int>(p.OptionInteger(kOptOutliers)) : 1;
    m.gls = p.Switch(kOptGls) || outliers > 1;
    m.likelihood = p.Switch(kOptMaxl) || m.gls;
    m.inputsDifferenced = p.Switch(kOptApply) || m.gls;
    m.span = NonNegativeOption(p, kOptSpan, "SPAN");
    // Without SPAN the calendar's periods per year; one period a year has no seasons.
    if (m.span == 0) m.span = CalendarFrequency(TheWorkspace().calendar) > 1 ? CalendarFrequency(TheWorkspace().calendar) : 0;
    m.ar = LagListOption(p, kOptAr, "AR", 1);
    m.ma = LagListOption(p, kOptMa, "MA", 1);
    const std::int64_t d = NonNegativeOption(p, kOptDiffs, "DIFFS"), sd = NonNegativeOption(p, kOptSdiffs, "SDIFFS");
    const bool seasonal = p.OptionGiven(kOptSar) || p.OptionGiven(kOptSma) || sd > 0;
    // Seasonal terms need a span: the option's, or the calendar's periods per year.
    if (seasonal && m.span <= 0) RaiseErrorHere(Msg::BoxjenkSeasonalTermsAndSeasonalDifferences);
    m.sar = LagListOption(p, kOptSar, "SAR", m.span);
    m.sma = LagListOption(p, kOptSma, "SMA", m.span);
    m.difference = DifferencePolynomial(d, sd, m.span);
    m.r0 = d + sd * m.span;
    m.pStar = m.ar.Largest() + m.sar.Largest();
    m.qStar = m.ma.Largest() + m.sma.Largest();

    const bool regressorCard = p.Switch(kOptRegressors) || p.Switch(kOptGls);
    ReadTerms(p, m, regressorCard, NonNegativeOption(p, kOptInputs, "INPUTS"));
    // On the GLS path a constant is a regression term; denominators cannot be concentrated.
    if (m.gls && m.constant) {
        Term term;
        term.series = ConstantSeries();
        term.numerator.lags = {0};
        term.name = "Constant";
        m.terms.insert(m.terms.begin(), term);
        m.constant = false;
    }
    if (m.gls)
        for (const Term& term : m.terms)
            if (term.denominator.Count() > 0) RaiseErrorHere(Msg::BoxjenkInputWithDenominatorCannotBe);
    std::vector<std::string> labels = LayOut(m);
    if (m.gls) {
        // ARMA coefficients first, then the regression terms.
        std::int64_t next = m.armaCount;
        for (Term& term : m.terms) {
            term.numerator.offset = next;
            next += term.numerator.Count();
        }
    }

    // Folded differencing when the range the series' own values allow has an entry whose
    // differences reach a value the series does not have (without a given start, past the
    // entries that the differencing needs before the first difference). Inputs in levels
    // enter cumulated, which needs each of their values over the range: with a gap in one
    // the series is differenced first.
    if (m.likelihood && m.r0 > 0) {
        m.folded = true;
        ResolveRange(p, m);
        const bool startGiven = p.ParameterGiven(2) && p.EntryParameter(2) != kNotGiven;
        m.folded = DifferencesReachGaps(m, startGiven ? m.range.start : m.range.start + m.r0) &&
                   (m.inputsDifferenced || LevelInputsComplete(m));
    }
    if (!m.folded) ResolveRange(p, m);
    PrepareData(m);
    if (m.armaCount > 0 && WithoutVariation(m)) RaiseErrorHere(Msg::BoxjenkDoesNotVaryOverRange, SeriesLabel(m.dependent).c_str());
    // OUTLIERS: 2 AO, 3 LS, 4 TC, 5 AO and LS, 6 all three.
    if (outliers == 2 || outliers >= 5) m.outlierTypes.push_back(kAo);
    if (outliers == 3 || outliers >= 5) m.outlierTypes.push_back(kLs);
    if (outliers == 4 || outliers == 6) m.outlierTypes.push_back(kTc);
    {
        const std::int64_t f = CalendarFrequency(TheWorkspace().calendar);
        m.decay = std::pow(0.7, 12.0 / static_cast<double>(f > 0 ? f : 12));
    }
    m.critical = p.OptionGiven(kOptCritical) && p.OptionReal(kOptCritical) && IsValidValue(*p.OptionReal(kOptCritical))
                     ? *p.OptionReal(kOptCritical)
                     : OutlierCriticalValue(static_cast<double>(m.usableDifferenced));

    std::vector<double> start = StartValues(p, m);
    m.coefficients = start;

    const std::int64_t n = m.gls ? m.armaCount : m.count;
    Fit f;
    OptimizerState& s = f.s;
    StartOptimizerRun(s, n, f.points, start.data());
    ReadOptimizerOptions(p, kOptimizer, s);
    AllocOptimizerWork(s, n, false);
    AllocLeastSquaresWork(s, m.range, false);
    s.residualFn = ResidualsOf(m);
    s.derivativeFn = ForwardDerivative;
    s.objective = SumOfSquaresObjective;
    s.gradientFn = HalfGradient;
    s.halfGradient = 1;
    s.firstFn = DiagonalBhhhStart;
    s.updateFn = BfgsUpdate;
    m.whitened.clear();
    for (std::int64_t k = 0; k < m.userTerms; ++k) m.whitened.push_back(NewTempEntryArray<double>(m.range.start, m.range.end));

    const int method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : kGauss;
    const int pmethod = static_cast<int>(p.OptionInteger(kOptPmethod));
    const std::int64_t piters = PreliminaryIterations(p, kOptimizer);
    const std::int64_t iters = IterationLimit(p, kOptimizer);
    if (pmethod > 0) RunPass(f, m, pmethod, piters);
    RunPass(f, m, method, iters);
    if (!m.outlierTypes.empty()) {
        m.fit = &f;
        SearchOutliers(m, method, iters);
    }

    // The estimates; on the GLS path the regression coefficients come from the last
    // evaluation at them.
    std::vector<double> estimates(s.xNew, s.xNew + n);
    // The final residuals take the iterations' array, which they no longer need.
    EntryArray<double> residuals = s.residuals;
    FinalResiduals(m, estimates.data(), residuals);
    estimates = m.coefficients;
    const bool derivativeMethod = method == kGauss || method == kBfgs;
    std::vector<double> covariance(static_cast<std::size_t>(m.count * (m.count + 1) / 2), 0.0);
    bool hasCovariance = false;
    std::vector<EntryArray<double>> derivatives;
    if (derivativeMethod || p.OptionGiven(kOptDerives)) {
        // The covariance is the matrix of the iterations: BFGS hands over its inverse
        // Hessian; Gauss-Newton (and every method on the GLS path, whose iterations see the
        // ARMA coefficients alone) the inverse cross products of the derivatives of the
        // residuals the iterations minimise, at the estimates.
        if (method == kBfgs && !m.gls)
            hasCovariance = BfgsCovariance(s, covariance.data());
        else if (derivativeMethod)
            hasCovariance = DerivativeCovariance(m, ResidualDerivatives(m, estimates, true, &s), covariance.data());
        if (p.OptionGiven(kOptDerives)) derivatives = ResidualDerivatives(m, estimates, false);
        FinalResiduals(m, estimates.data(), residuals);
        std::copy(estimates.begin(), estimates.end(), m.coefficients.begin());
        BuildPolynomials(m);
    }

    // Reported order: on the GLS path the regression terms come first.
    std::vector<std::size_t> order;
    if (m.gls) {
        for (std::int64_t i = m.armaCount; i < m.count; ++i) order.push_back(static_cast<std::size_t>(i));
        for (std::int64_t i = 0; i < m.armaCount; ++i) order.push_back(static_cast<std::size_t>(i));
    } else {
        for (std::int64_t i = 0; i < m.count; ++i) order.push_back(static_cast<std::size_t>(i));
    }
    if (m.gls) {
        // The regression terms' labels after the ARMA ones, outliers included.
        labels.resize(static_cast<std::size_t>(m.armaCount));
        for (const Term& term : m.terms)
            labels.push_back(term.outlier != kNoOutlier ? term.label : term.delay != 0 ? Label(term.name, term.delay) : term.name);
    }

    RegResults r;
    r.regressors = m.count;
    r.flags = kResultCoefficients;
    RegResults::AllocateTemp(r, 0);
    r.range = m.range;
    if (m.folded) {
        // The entries that only resolve the diffuse part of the first state have no
        // residual and are not observations of the fit.
        r.range.mask = NewTempEntryArray<std::int32_t>(m.range.start, m.range.end);
        for (Entry t = m.range.start; t <= m.range.end; ++t) r.range.mask[t] = IsValidValue(residuals[t]) ? 1 : 0;
    }
    r.dependent = m.dependent;
    r.dependentData = SeriesValues(m.dependent, m.range.start, m.range.end);
    for (std::int64_t i = 0; i < m.count; ++i) {
        const std::size_t from = order[static_cast<std::size_t>(i)];
        std::strncpy(r.labels + i * kTermLabelBytes, labels[from].c_str(), kTermLabelBytes - 1);
        r.coefficients[i] = estimates[from];
        for (std::int64_t j = 0; j <= i; ++j) {
            const std::size_t a = std::max(from, order[static_cast<std::size_t>(j)]), b = std::min(from, order[static_cast<std::size_t>(j)]);
            r.covariance[i * (i + 1) / 2 + j] = covariance[a * (a + 1) / 2 + b];
        }
    }
    r.hasCovariance = hasCovariance ? 1 : 0;
    r.statisticForm = 1;
    r.leastSquares = 1;
    r.concentrated = 1;
    r.dfCorrection = p.OptionInteger(kOptDfc) == kIntegerNotGiven ? 0 : p.OptionInteger(kOptDfc);
    r.freeParameters = m.count;
    r.logLikelihood = m.likelihood ? m.logLikelihood : MissingValue;

    const int print = m.print && method != kEvaluate ? 1 : 0;
    const std::string title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle) : "Box-Jenkins";
    const std::string methodText = method == kInitial ? kMethodText[kInitial]
                                                      : std::string(m.likelihood ? "ML " : "LS ") + kMethodText[method];
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, title.c_str(), methodText.c_str());
    if (method != kInitial && method != kEvaluate && m.count > 0)
        REGOUT::AddConvergenceLines(*report, r, ConvergenceRecord(s));
    REGOUT::AddStandardStatistics(*report, r, residuals, r.dependentData,
                                  kStatDependent | kStatObservations | kStatResidualSums | kStatFit | kStatDurbinWatson |
                                      kStatLogLikelihood);
    if (!IsPanel(TheWorkspace().calendar))
        REGOUT::AddLjungBoxQ(*report, r, residuals, m.range, m.armaCount, m.range.end - m.range.start + 1);
    CoefficientTableSpec table = ResultsCoefficientTable(r, print);
    table.hasStandardErrors = hasCovariance ? 1 : 0;
    REGOUT::AddCoefficientTable(*report, table);
    if (print) ShowReport(std::move(report));

    RegResults::SetStdErrorsAndTStats(r);
    RegResults::SetReservedVariables(r, p.Switch(kOptimizer.vcv) && hasCovariance,
                                     kPublishCoefficients | kPublishCounts | kPublishSaveLast | kPublishVariance |
                                         (hasCovariance ? kPublishStdErrors : 0));
    SetScalarVariable("%NREG", m.count);
    SetScalarVariable("%NFREE", m.count);
    const bool iterated = method != kInitial && method != kEvaluate;
    SetScalarVariable("%CONVCRIT", iterated ? s.criterion : 0.0);
    SetScalarVariable("%CVCRIT", iterated ? s.criterion : 0.0);
    SetScalarVariable("%ITERS", iterated ? s.itersDone : std::int64_t{0});
    SetScalarVariable("%CONVERGED", iterated && s.status == kConverged ? 1 : 0);
    SetScalarVariable("%FUNCVAL", m.likelihood ? m.logLikelihood : r.rss);
    if (m.likelihood) SetScalarVariable("%LOGL", m.logLikelihood);

    StoreResiduals(residuals, m.range, p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : nullptr, m.dependent);
    if (SERIES* target = p.ParameterGiven(5) ? p.SeriesNamed(5, true, "Writing") : nullptr) {
        EntryRange span;
        span.start = 1;
        span.end = std::max<std::int64_t>(m.count, 1);
        EntryArray<double> out = PrepareSeriesForWriting(target, span);
        if (!out.empty())
            for (std::int64_t i = 0; i < m.count; ++i) out[i + 1] = r.coefficients[i];
    }
    if (p.OptionGiven(kOptDerives) && !derivatives.empty()) {
        auto* target = p.OptionObject<MATRIX>(kOptDerives);
        if (!target) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        SERIES** series = ArrayElementPointers(target, m.count, 1);
        for (std::int64_t i = 0; i < m.count; ++i) {
            if (!series || !series[i]) continue;
            EntryArray<double> out = PrepareSeriesForWriting(series[i], m.range);
            if (out.empty()) continue;
            const EntryArray<double>& dd = derivatives[order[static_cast<std::size_t>(i)]];
            for (Entry t = m.range.start; t <= m.range.end; ++t) out[t] = dd[t];
        }
    }
    if (SERIES* adjust = p.OutputSeriesOption(kOptAdjust)) {
        EntryRange span;
        span.start = std::max<Entry>(1, m.range.start - m.r0);
        span.end = m.range.end;
        EntryArray<double> out = PrepareSeriesForWriting(adjust, span);
        for (Entry t = span.start; t <= span.end && !out.empty(); ++t) {
            double v = 0.0;
            for (const Term& term : m.terms)
                if (!term.fromCard) v += estimates[static_cast<std::size_t>(term.numerator.offset)] * RegressionTermValue(m, term, t);
            out[t] = v;
        }
    }

    EquationBuilder model;
    BuildModelEquation(m, estimates, model);
    SaveModelEquation(model);
    if (EQUATION* equation = p.OutputObject<EQUATION>(kOptDefine, kTypeEquation))
        DefineEquation(equation, model, m, residuals, r.residualVariance);
    if (EQUATION* equation = p.GivenObject<EQUATION>(kOptMean)) {
        EquationBuilder mean;
        bool present = false;
        const double mu = EquationConstant(m, estimates, present);
        if (present && ConstantSeries()) mean.Add(ConstantSeries(), 0, mu);
        for (const Term& term : m.terms)
            for (std::int64_t i = 0; i < term.numerator.Count() && term.outlier == kNoOutlier; ++i)
                mean.Add(term.series, term.delay + term.numerator.lags[static_cast<std::size_t>(i)],
                         estimates[static_cast<std::size_t>(term.numerator.offset + i)]);
        DefineEquation(equation, mean, m, residuals, r.residualVariance);
    }
}

}  // namespace

std::span<const InstructionRecord> BoxjenkInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("BOXJENK", kOptions, kUsage, InstrBoxjenk),
    };
    return kRecords;
}
