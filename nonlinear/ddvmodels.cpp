#include "nonlinear/ddvmodels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/entryrange.h"
#include "core/missing.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "numeric/vecops.h"
#include "sources/himemory/himemory.h"

namespace {

double* TempDoubles(std::int64_t count) {
    auto* p = static_cast<double*>(MemAllocTemp(count > 0 ? count : 1, static_cast<std::int64_t>(sizeof(double))));
    std::fill(p, p + (count > 0 ? count : 1), 0.0);
    return p;
}

double EntryWeight(const EntryRange& range, Entry t) {
    return !range.weight.empty() && range.weight.contains(t) ? range.weight[t] : 1.0;
}

DdvContext& Ddv(IndexModelContext& c) { return static_cast<DdvContext&>(c); }

// The link's distribution function F, its complement S = 1 - F (each formed without
// cancellation) and the density f at a finite z.
struct LinkValues {
    double F, S, f;
};

template <int Link>
LinkValues LinkAt(double z) {
    if constexpr (Link == kDdvLogit) {
        const double F = 1.0 / (1.0 + std::exp(-z)), S = 1.0 / (1.0 + std::exp(z));
        return {F, S, F * S};
    } else if constexpr (Link == kDdvExtreme) {
        const double e = std::exp(z), S = std::exp(-e);
        return {-std::expm1(-e), S, e * S};
    } else {
        double lower = 0.0, upper = 0.0;
        NormalCdf(z, &lower, &upper);
        return {lower, upper, 0.3989422804014327 * std::exp(-0.5 * z * z)};
    }
}

// The probability of category k between cut c_k and c_(k+1) (missing: an open end) at
// index a, with the densities at the two cuts (0 at an open end).
struct Interval {
    double P, fUpper, fLower;
};

template <int Link>
Interval OrderedInterval(double a, std::int64_t k, const DdvContext& c) {
    const double upper = c.cuts[k + 1], lower = c.cuts[k];
    const bool hasUpper = IsValidValue(upper), hasLower = IsValidValue(lower);
    Interval v{1.0, 0.0, 0.0};
    LinkValues U{1.0, 0.0, 0.0}, L{0.0, 1.0, 0.0};
    if (hasUpper) U = LinkAt<Link>(upper - a);
    if (hasLower) L = LinkAt<Link>(lower - a);
    // In the upper tail the difference is taken between the complements.
    v.P = hasLower && lower - a > 0.0 ? L.S - U.S : U.F - L.F;
    v.fUpper = U.f;
    v.fLower = L.f;
    return v;
}

std::int64_t CategoryOf(double y, const DdvContext& c) {
    const auto k = static_cast<std::int64_t>(y);
    return std::clamp<std::int64_t>(k, 0, c.categories - 1);
}

// The entry's weighted log probability of its category.
template <int Link>
double OrderedTerm(double a, double y, IndexModelContext& context) {
    const DdvContext& c = Ddv(context);
    const Interval v = OrderedInterval<Link>(a, CategoryOf(y, c), c);
    if (!(v.P > 0.0)) return MissingValue;
    const double term = std::log(v.P);
    return std::isfinite(term) ? c.weight * term : MissingValue;
}

// The score: g x in the index positions, f_U/P at the cut above the category and -f_L/P
// at the cut below it.
template <int Link>
double OrderedDerivatives(double a, double y, IndexModelContext& context, const double* x, double* score) {
    const DdvContext& c = Ddv(context);
    const std::int64_t n = c.n, k = CategoryOf(y, c);
    const Interval v = OrderedInterval<Link>(a, k, c);
    if (!(v.P > 0.0)) return MissingValue;
    const double g = (v.fLower - v.fUpper) / v.P;
    for (std::int64_t j = 0; j < n; ++j) score[j] = g * x[j];
    std::fill(score + n, score + c.nParams, 0.0);
    if (k + 1 <= c.categories - 1) score[n + k] = v.fUpper / v.P;
    if (k >= 1) score[n + k - 1] = -v.fLower / v.P;
    return g;
}

// The cut vector from the parameters that follow the index coefficients.
void OrderedCutPoints(Entry, const double* parameters, IndexModelContext& context) {
    DdvContext& c = Ddv(context);
    for (std::int64_t j = 1; j < c.categories; ++j) c.cuts[j] = parameters[c.n + j - 1];
}

// Multinomial logit at row x and category y: the indexes v_j (v_0 = 0), the term
// v_y - log S and, when score is given, o_j = [y = j] - p_j times x in block j.
double MultinomialTerm(const double* b, const double* x, std::int64_t y, DdvContext& c, double* score) {
    const std::int64_t n = c.n, m = c.categories;
    double* v = c.values;
    v[0] = 0.0;
    double top = 0.0;
    for (std::int64_t j = 1; j < m; ++j) {
        double s = 0.0;
        for (std::int64_t i = 0; i < n; ++i) s += x[i] * b[(j - 1) * n + i];
        v[j] = s;
        top = std::max(top, s);
    }
    double S = 0.0;
    for (std::int64_t j = 0; j < m; ++j) S += std::exp(v[j] - top);
    const double term = v[y] - top - std::log(S);
    if (!std::isfinite(term)) return MissingValue;
    if (score)
        for (std::int64_t j = 1; j < m; ++j) {
            const double o = (y == j ? 1.0 : 0.0) - std::exp(v[j] - top) / S;
            for (std::int64_t i = 0; i < n; ++i) score[(j - 1) * n + i] = o * x[i];
        }
    return term;
}

// The score row of an entry at the estimates, for the robust covariance.
void MultinomialScoreRow(Entry t, double* row, std::int64_t count, void* data) {
    DdvContext& c = Ddv(*static_cast<IndexModelContext*>(data));
    std::copy(row, row + c.n, c.row);
    const double term = MultinomialTerm(c.state.xNew, c.row, CategoryOf(c.outcome[t], c), c, c.scoreWork);
    for (std::int64_t j = 0; j < count && j < c.nParams; ++j) row[j] = IsValidValue(term) ? c.scoreWork[j] : 0.0;
}

}  // namespace

void SetUpOrderedModel(DdvContext& c, int link, std::int64_t categories, double* start) {
    c.link = link;
    c.categories = categories;
    c.cuts = TempDoubles(categories + 1);
    c.cuts[0] = c.cuts[categories] = MissingValue;
    c.prepare = OrderedCutPoints;
    if (link == kDdvLogit) {
        c.term = OrderedTerm<kDdvLogit>;
        c.score = OrderedDerivatives<kDdvLogit>;
    } else if (link == kDdvExtreme) {
        c.term = OrderedTerm<kDdvExtreme>;
        c.score = OrderedDerivatives<kDdvExtreme>;
    } else {
        c.term = OrderedTerm<kDdvProbit>;
        c.score = OrderedDerivatives<kDdvProbit>;
    }
    for (std::int64_t k = 0; k + 1 < categories; ++k)
        start[c.n + k] = 3.0 * static_cast<double>(k) / static_cast<double>(categories);
}

void SetUpMultinomialModel(DdvContext& c, std::int64_t categories) {
    c.categories = categories;
    c.values = TempDoubles(categories);
    c.pass = MultinomialLogLikelihood;
    c.scoreRow = MultinomialScoreRow;
}

void SetUpConditionalModel(DdvContext& c, EntryArray<double> sets) {
    c.sets = sets;
    c.setMean = TempDoubles(c.n);
    c.setMoment = TempDoubles(PackedSize(c.n));
    c.pass = ConditionalLogLikelihood;
}

double MultinomialLogLikelihood(const double* b, IndexModelContext& context, bool derivatives) {
    DdvContext& c = Ddv(context);
    OptimizerState& s = c.state;
    const EntryRange& range = *c.range;
    const std::int64_t np = c.nParams;
    if (derivatives) {
        std::fill(s.gradient, s.gradient + np, 0.0);
        std::fill(s.hinv, s.hinv + PackedSize(np), 0.0);
    }
    double sum = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t) || !c.source.FetchRow(t, c.row)) continue;
        if (c.prepare) c.prepare(t, b, c);
        // The entry's weight enters the likelihood as it does in every other model here.
        const double w = EntryWeight(range, t);
        const std::int64_t y = CategoryOf(c.outcome[t], c);
        const double term = MultinomialTerm(b, c.row, y, c, derivatives ? c.scoreWork : nullptr);
        if (!IsValidValue(term)) return MissingValue;
        sum += w * term;
        if (derivatives) {
            VecAxpy(s.gradient, c.scoreWork, static_cast<long>(np), -w);
            PackedAddScaledOuter(s.hinv, c.scoreWork, static_cast<long>(np), w);
            // The generalized residual kept is the output of the last category.
            const double pLast = std::exp(c.values[c.categories - 1] - (c.values[y] - term));
            c.residuals[t] = (y == c.categories - 1 ? 1.0 : 0.0) - pLast;
        }
    }
    return -sum;
}

double ConditionalLogLikelihood(const double* b, IndexModelContext& context, bool derivatives) {
    DdvContext& c = Ddv(context);
    OptimizerState& s = c.state;
    const EntryRange& range = *c.range;
    const std::int64_t n = c.n;
    const long ln = static_cast<long>(n);
    if (derivatives) {
        std::fill(s.gradient, s.gradient + n, 0.0);
        std::fill(s.hinv, s.hinv + PackedSize(n), 0.0);
    }
    c.setsSeen = c.setsChosen = 0;
    c.chosenWeight = 0.0;
    double logl = 0.0;
    // The set being read: its identifier, the sum S of e^(v - shift) over its alternatives
    // so far, and the summed weight of its chosen alternatives.
    bool inSet = false;
    double id = 0.0, shift = 0.0, S = 0.0, chosen = 0.0;
    bool anyChosen = false;
    // The set's score: the chosen alternatives' weighted rows less chosen times the mean.
    std::vector<double> setScore(derivatives && c.scores ? static_cast<std::size_t>(n) : 0);
    double clusterKey = 0.0;
    auto close = [&]() {
        if (!inSet || !anyChosen) return;
        // Each chosen alternative is one choice out of the whole set.
        logl -= chosen * (shift + std::log(S));
        ++c.setsChosen;
        c.chosenWeight += chosen;
        if (derivatives) {
            VecAxpy(s.gradient, c.setMean, ln, chosen);
            for (std::int64_t i = 0; i < PackedSize(n); ++i) s.hinv[i] += chosen * c.setMoment[i];
            PackedAddScaledOuter(s.hinv, c.setMean, ln, -chosen);
        }
        if (!setScore.empty()) {
            VecAxpy(setScore.data(), c.setMean, ln, -chosen);
            std::vector<double>* score = &(*c.scores)[c.clusters.empty() ? static_cast<double>(c.setsSeen) : clusterKey];
            if (score->empty()) score->assign(static_cast<std::size_t>(n), 0.0);
            VecAxpy(score->data(), setScore.data(), ln, 1.0);
        }
    };
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t) || !c.source.FetchRow(t, c.row)) continue;
        // A set is a run of usable entries with one identifier; whatever the identifier's
        // value, the first entry opens a set.
        if (!inSet || c.sets[t] != id) {
            close();
            inSet = true;
            id = c.sets[t];
            ++c.setsSeen;
            S = 0.0;
            shift = 0.0;
            chosen = 0.0;
            anyChosen = false;
            std::fill(c.setMean, c.setMean + n, 0.0);
            std::fill(c.setMoment, c.setMoment + PackedSize(n), 0.0);
            std::fill(setScore.begin(), setScore.end(), 0.0);
            if (!c.clusters.empty()) clusterKey = c.clusters[t];
        }
        if (!setScore.empty() && !c.clusters.empty() && c.clusters[t] != clusterKey) c.splitCluster = true;
        double v = 0.0;
        for (std::int64_t j = 0; j < n; ++j) v += c.row[j] * b[j];
        if (!std::isfinite(v)) return MissingValue;
        if (S == 0.0 || v > shift) {
            S = S == 0.0 ? 0.0 : S * std::exp(shift - v);
            shift = v;
        }
        const double e = std::exp(v - shift), total = S + e;
        const double keep = S / total, share = e / total;
        S = total;
        // Kept as sum p x and sum p x x' over the alternatives so far.
        for (std::int64_t j = 0; j < n; ++j) c.setMean[j] = keep * c.setMean[j] + share * c.row[j];
        for (std::int64_t i = 0; i < PackedSize(n); ++i) c.setMoment[i] *= keep;
        PackedAddScaledOuter(c.setMoment, c.row, ln, share);
        if (c.outcome[t] != 0.0) {
            const double u = EntryWeight(range, t);
            chosen += u;
            anyChosen = true;
            logl += u * v;
            if (derivatives) VecAxpy(s.gradient, c.row, ln, -u);
            if (!setScore.empty()) VecAxpy(setScore.data(), c.row, ln, u);
        }
    }
    close();
    return std::isfinite(logl) ? -logl : MissingValue;
}

bool ConditionalScoreMiddle(DdvContext& c, const EntryArray<double>& clusters, double* S) {
    std::map<double, std::vector<double>> scores;
    c.scores = &scores;
    c.clusters = clusters;
    c.splitCluster = false;
    // The pass overwrites the gradient and the inverse Hessian with the Hessian: both are
    // kept aside and put back.
    OptimizerState& s = c.state;
    const std::vector<double> gradient(s.gradient, s.gradient + c.n), hinv(s.hinv, s.hinv + PackedSize(c.n));
    ConditionalLogLikelihood(s.xNew, c, true);
    std::copy(gradient.begin(), gradient.end(), s.gradient);
    std::copy(hinv.begin(), hinv.end(), s.hinv);
    c.scores = nullptr;
    std::fill(S, S + PackedSize(c.n), 0.0);
    for (const auto& [key, f] : scores) PackedAddScaledOuter(S, f.data(), static_cast<long>(c.n), 1.0);
    return !c.splitCluster;
}
