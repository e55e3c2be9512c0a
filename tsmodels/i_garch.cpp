// GARCH: univariate and multivariate GARCH models by maximum likelihood. A mean model for
// the dependent series (a constant each, regressors from a card, or none), a variance
// model chosen by the options, and a normal, Student t or generalised error density.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/typeinfo.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optiongroups.h"
#include "numeric/cholesky.h"
#include "regression/lastreg_equation.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/report.h"
#include "regression/termlabels.h"
#include "regression/workarea.h"
#include "sources/formatio/printf.h"
#include "tsmodels/garch_estimate.h"
#include "tsmodels/registration.h"

namespace {

const char kUsage[] = "GARCH(options) start end series...";


// For a Choice the last number is the default as a one-based position in its word list, and 0
// means no choice. InstrGarch casts these positions straight to the method, form, variance and
// distribution codes, and kMethodNames and the titles are indexed by them, so the words must keep
// their order. P and Q default to kIntegerNotGiven so that an omitted order can be told from an
// order of 0. MVH, HMATRICES and RVECTORS are declared without a type because VarianceSeries and
// EntryArrays check it themselves.
constexpr OptionDescriptor kOwnOptions[] = {
    {"METHOD", OptionKind::Choice, 0, "BHHH BFGS SIMPLEX GENETIC EVALUATE", 2},
    {"PMETHOD", OptionKind::Choice, 0, "BHHH BFGS SIMPLEX GENETIC", 3},
    {"HES", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"DER", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"INITIAL", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"PRESAMPLE", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"P", OptionKind::Integer, 0, nullptr, kIntegerNotGiven, Between(0, 100)},
    {"Q", OptionKind::Integer, 0, nullptr, kIntegerNotGiven, Between(0, 100)},
    {"DIST", OptionKind::Choice, 0, "NORMAL T GED", 1},
    {"ASYMMETRIC", OptionKind::Switch, 0, nullptr, 0},
    {"SHAPE", OptionKind::Real, 0, nullptr, 0},
    {"EXP", OptionKind::Switch, 0, nullptr, 0},
    {"MV", OptionKind::Choice, 0, "STANDARD BEKK DIAGONAL CC DCC VECH ADC EWMA TBEKK DBEKK CHOLESKI", 1},
    {"MEAN", OptionKind::Switch, 0, nullptr, 1},
    {"HSERIES", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"RSE", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"REGRESSORS", OptionKind::Switch, 0, nullptr, 0},
    {"XREGRESSORS", OptionKind::Switch, 0, nullptr, 0},
    {"CON", OptionKind::Switch, 0, nullptr, 0},
    {"VARIANCES", OptionKind::Choice, 0, "SIMPLE VARMA EXPONENTIAL SPILLOVER", 1},
    {"I", OptionKind::Choice, 0, "NODRIFT DRIFT", 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"ANA", OptionKind::Switch, 0, nullptr, 0},
    {"HAD", OptionKind::Expression, 0, nullptr, 0},
    {"UAD", OptionKind::Expression, 0, nullptr, 0},
    {"STA", OptionKind::Expression, 0, nullptr, 0},
    {"SIG", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"LIK", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"MVH", OptionKind::Object, kTypeUndefined, nullptr, 0},
    {"HMATRICES", OptionKind::Object, kTypeUndefined, nullptr, 0},
    {"RVECTORS", OptionKind::Object, kTypeUndefined, nullptr, 0},
    {"PAR", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"VEC", OptionKind::Object, kTypeUndefined, nullptr, 0},
};
// The optimiser options under the names GARCH documents, ITERS (200 by default) and TRA.
constexpr auto kOptions = JoinOptions(
    kOwnOptions,
    WithOptionDefault(WithOptionName(WithOptionName(kOptimizerGroup, "ITERATIONS", "ITERS"), "TRACE", "TRA"), "ITERS", 200),
    kRobustGroup);
// The slots and indexes below are looked up by name at compile time in the joined table, so
// inserting an option into kOwnOptions shifts them all consistently.
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPmethod = OptionIndex(kOptions, "PMETHOD");
constexpr auto kOptHes = OptionIndex(kOptions, "HES");
constexpr auto kOptDer = OptionIndex(kOptions, "DER");
constexpr auto kOptInitial = OptionIndex(kOptions, "INITIAL");
constexpr auto kOptPresample = OptionIndex(kOptions, "PRESAMPLE");
constexpr auto kOptP = OptionIndex(kOptions, "P");
constexpr auto kOptQ = OptionIndex(kOptions, "Q");
constexpr auto kOptDist = OptionIndex(kOptions, "DIST");
constexpr auto kOptAsymmetric = OptionIndex(kOptions, "ASYMMETRIC");
constexpr auto kOptShape = OptionIndex(kOptions, "SHAPE");
constexpr auto kOptExp = OptionIndex(kOptions, "EXP");
constexpr auto kOptMv = OptionIndex(kOptions, "MV");
constexpr auto kOptMean = OptionIndex(kOptions, "MEAN");
constexpr auto kOptHseries = OptionIndex(kOptions, "HSERIES");
constexpr auto kOptResids = OptionIndex(kOptions, "RESIDS");
constexpr auto kOptRse = OptionIndex(kOptions, "RSE");
constexpr auto kOptRegressors = OptionIndex(kOptions, "REGRESSORS");
constexpr auto kOptXregressors = OptionIndex(kOptions, "XREGRESSORS");
constexpr auto kOptCon = OptionIndex(kOptions, "CON");
constexpr auto kOptVariances = OptionIndex(kOptions, "VARIANCES");
constexpr auto kOptI = OptionIndex(kOptions, "I");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptAna = OptionIndex(kOptions, "ANA");
constexpr auto kOptHad = OptionIndex(kOptions, "HAD");
constexpr auto kOptUad = OptionIndex(kOptions, "UAD");
constexpr auto kOptSta = OptionIndex(kOptions, "STA");
constexpr auto kOptSig = OptionIndex(kOptions, "SIG");
constexpr auto kOptLik = OptionIndex(kOptions, "LIK");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptModel = OptionIndex(kOptions, "MODEL");
constexpr auto kOptMvh = OptionIndex(kOptions, "MVH");
constexpr auto kOptHmatrices = OptionIndex(kOptions, "HMATRICES");
constexpr auto kOptRvectors = OptionIndex(kOptions, "RVECTORS");

// Indexed by the position of the word in METHOD. The last entry stands for EVALUATE and is empty
// because InstrGarch prints no report for that method.
const char* const kMethodNames[] = {"", "BHHH", "BFGS", "Simplex", "Genetic", ""};


// Falls back to the given value both when the option was not written and when its value is the
// kIntegerNotGiven marker.
std::int64_t IntegerOption(const InstructionView& p, NumberOption k, std::int64_t otherwise) {
    const std::int64_t v = p.OptionInteger(k);
    return p.OptionGiven(k) && v != kIntegerNotGiven ? v : otherwise;
}

// The work series %GARCHV and %MVGAVGE, which the mean may hold.
SERIES* WorkSeries(Entry number) {
    return ReservedWorkSeries(number);
}

// The work series are recognised by their reserved entry numbers, not by name. A term without a
// series counts as data, so a caller that goes on to use the series has to test for null itself,
// as CardTerms does.
int WorkKind(const RegressorTerm& term) {
    if (!term.series) return kMeanData;
    return term.series->number == kSeriesGarchV ? kMeanVariance
           : term.series->number == kSeriesMvgAvge ? kMeanMovingAverage
                                                   : kMeanData;
}

// The terms of the next regressor card; the mean's card may name the work series.
std::vector<RegressorTerm> CardTerms(const InstructionView& p, bool mean) {
    // Each call takes the next card, so the order of the calls is the order of the cards in the
    // program: InstrGarch reads the mean's card before the variance's.
    const std::span<const Word> card = p.RegressorCard(0, true);
    std::vector<RegressorTerm> terms =
        RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()), mean ? WorkSeries : nullptr);
    // A term that resolved to no series stops here, because SampleRange reads the series of each
    // term without a test.
    for (const RegressorTerm& term : terms)
        if (!term.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "GARCH", std::int64_t{0}, std::int64_t{0});
    return terms;
}

// The values of the terms over the range, by entry from start.
std::vector<std::vector<double>> TermValues(const std::vector<RegressorTerm>& terms, const EntryRange& range) {
    // The result is indexed by term and then by entry less range.start, and an empty list of terms
    // gives an empty result.
    std::vector<std::vector<double>> out;
    const auto n = static_cast<std::int64_t>(terms.size());
    if (n == 0) return out;
    for (const RegressorTerm& term : terms) {
        // The work series' values come from the recursions.
        std::vector<double> v(static_cast<std::size_t>(range.end - range.start + 1), 0.0);
        // Work terms keep a column of zeros so that positions in the result still match positions
        // in the list of terms.
        if (WorkKind(term) == kMeanData) {
            ColumnData c;
            // The whole term, lag included, goes to the resolver, so the column is read at t
            // itself and no lag is subtracted here.
            ResolveTermDataPointers(&term, 1, &c, {}, {});
            for (Entry t = range.start; t <= range.end; ++t) v[static_cast<std::size_t>(t - range.start)] = c.At(t);
        }
        out.push_back(std::move(v));
    }
    return out;
}

// Block kinds and counts of the form.
void SetBlockKinds(GarchState& s) {
    // The kinds, as BlockLabels and LagStart lay them out: 0 is no block, 1 a packed symmetric
    // matrix, 2 one value per variable, 3 a full n x n matrix by rows, 4 a packed triangle and 6
    // an m x m matrix over packed elements. The caller must have set n, p, q, the form,
    // nMeanParams, nXreg, asymmetric and shapeEstimated, since the offsets at the end are built
    // from them.
    const std::int64_t n = s.n;
    auto set = [&s](int c, int a, int b, int d) {
        s.cKind = c;
        s.aKind = a;
        s.bKind = b;
        s.dKind = d;
    };
    s.nExtra = 0;
    if (s.univariate) set(2, 2, 2, 2);
    else if (s.varianceFamily) {
        // In these forms a variance has its own constant. VARMA lets it load on the lagged squares
        // and lagged variances of the other variables, so A and B are full; spillover does so for
        // A only; otherwise both blocks hold own effects.
        if (s.variances == kVariancesVarma) set(2, 3, 3, 2);
        else if (s.variances == kVariancesSpillover) set(2, 3, 2, 2);
        else set(2, 2, 2, 2);
        // Correlations below the diagonal: three variables give 3 * 2 / 2 = 3, matching the R(i,j)
        // labels.
        if (s.form == kGarchCC || s.form == kGarchCholeski) s.nExtra = n * (n - 1) / 2;
        else if (s.form == kGarchDcc) s.nExtra = 2;
        else if (s.form == kGarchAdcc) s.nExtra = 3;
    } else {
        switch (s.form) {
            case kGarchBekk: set(4, 3, 3, 3); break;
            case kGarchTbekk: set(4, 4, 4, 4); break;
            case kGarchDbekk: set(4, 2, 2, 2); break;
            case kGarchVech: set(1, 6, 6, 6); break;
            // EWMA has no constant and no lag blocks; its one parameter is the decay weight in the
            // extra block.
            case kGarchEwma: set(0, 0, 0, 0); s.nExtra = 1; break;
            default: set(1, 1, 1, 1);
        }
    }
    s.cCount = GarchBlockCount(s.cKind, n);
    s.aCount = GarchBlockCount(s.aKind, n);
    s.bCount = GarchBlockCount(s.bKind, n);
    s.dCount = GarchBlockCount(s.dKind, n);
    // Parameters lie in the order mean, C, A by lag, B by lag, D by lag, variance regressors,
    // extras, shape. A and D have q lags and B has p. For a two-variable BEKK with p = q = 1, a
    // constant mean each and normal errors, C has 3 elements and A and B have 4 each, so cStart =
    // 2, aStart = 5, bStart = 9 and nParams = 13. Labels and StartValues must follow the same
    // order.
    s.cStart = s.nMeanParams;
    s.aStart = s.cStart + s.cCount;
    s.bStart = s.aStart + s.q * s.aCount;
    s.dStart = s.bStart + s.p * s.bCount;
    s.xStart = s.dStart + (s.asymmetric ? s.q * s.dCount : 0);
    // A variance regressor has one coefficient for each element of the C block, so the regressors
    // take nXreg * cCount places.
    s.extraStart = s.xStart + s.nXreg * s.cCount;
    // An index of -1 marks a shape that is fixed or not used by the density.
    s.shapeIndex = s.shapeEstimated ? s.extraStart + s.nExtra : -1;
    s.nParams = s.extraStart + s.nExtra + (s.shapeEstimated ? 1 : 0);
}

// The title table follows the order of the words in MV, with an empty entry at 0 since the
// positions start at 1.
std::string Title(const GarchState& s) {
    if (s.univariate) return "GARCH Model";
    static const char* const kTitles[] = {"", "MV-GARCH", "MV-GARCH, BEKK", "MV-GARCH, Diagonal", "MV-GARCH, CC",
                                          "MV-GARCH, DCC", "MV-GARCH, VECH", "MV-GARCH, ADCC", "MV-GARCH, EWMA",
                                          "MV-GARCH, Triangular BEKK", "MV-GARCH, Diagonal BEKK", "MV-GARCH, Choleski"};
    std::string title = kTitles[s.form];
    if (s.form == kGarchCC || s.form == kGarchCholeski) {
        // VARMA and spillover are tested before the EXP switch, so they name the title when both
        // are set. MV=CC with VARIANCES=SPILLOVER gives "MV-GARCH, CC with Spillover Variances".
        if (s.variances == kVariancesVarma) title += " with VARMA Variances";
        else if (s.variances == kVariancesSpillover) title += " with Spillover Variances";
        else if (s.variances == kVariancesExponential || s.exponential) title += " with E-GARCH Variances";
    }
    return title;
}

// The labels of a lag block: prefix, lag in braces when there are several lags, then the
// element position.
void BlockLabels(std::vector<std::string>& labels, const GarchState& s, std::int64_t lags, int kind, const char* prefix) {
    // Labels come out in the storage order of the block, since they are matched to coefficients by
    // position. For n = 2, two lags, kind 3 and prefix A the result is A{1}(1,1), A{1}(1,2),
    // A{1}(2,1), A{1}(2,2) and then the same four with A{2}.
    const std::int64_t n = s.n;
    for (std::int64_t c = 1; c <= lags; ++c) {
        const bool braces = lags >= 2;
        std::string head = prefix;
        if (braces) head += "{" + std::to_string(c) + "}";
        // With one variable a lag has a single coefficient, so no element position is added: the
        // labels are A, or A{1}, A{2} with several lags.
        if (n == 1) {
            labels.push_back(head);
            continue;
        }
        for (std::int64_t i = 1; i <= n; ++i) {
            // The length of row i: one element for own effects, n for a full matrix, and i for the
            // packed kinds, which stop at the diagonal.
            const std::int64_t J = kind == 2 ? 1 : kind == 3 ? n : i;
            for (std::int64_t j = 1; j <= J; ++j) {
                // In kind 6 the element (i,j) has its own equation with m coefficients, numbered
                // by a second pair of parentheses. For n = 2 there are 3 such elements with 3
                // coefficients each, so 9 labels per lag.
                if (kind == 2) labels.push_back(head + "(" + std::to_string(i) + ")");
                else if (kind == 6)
                    for (std::int64_t k = 1; k <= s.m; ++k)
                        labels.push_back(head + "(" + std::to_string(i) + "," + std::to_string(j) + ")(" + std::to_string(k) + ")");
                else labels.push_back(head + "(" + std::to_string(i) + "," + std::to_string(j) + ")");
            }
        }
    }
}

// The mean block: the terms' labels once per variable for a shared list, once for the
// equations of a model (model set).
std::vector<std::string> Labels(const GarchState& s, const std::vector<RegressorTerm>& meanTerms,
                                const std::vector<RegressorTerm>& varTerms, bool model) {
    // The pieces are appended in the order of the offsets set by SetBlockKinds. A block added
    // there needs its labels at the same place here, or the labels after it would slide onto the
    // wrong coefficients.
    std::vector<std::string> labels;
    const std::int64_t n = s.n;
    auto termLabels = [](const std::vector<RegressorTerm>& terms) {
        std::vector<std::string> out;
        if (terms.empty()) return out;
        // The labels come back in one buffer of fixed-width slots, so label i starts at i *
        // kTermLabelBytes and is copied out as its own string.
        const char* buffer = MakeTermLabels(terms.data(), static_cast<std::int64_t>(terms.size()), nullptr);
        for (std::size_t i = 0; i < terms.size(); ++i) out.emplace_back(buffer + i * kTermLabelBytes);
        return out;
    };
    if (!meanTerms.empty()) {
        const std::vector<std::string> own = termLabels(meanTerms);
        // The terms of a model are already joined over its equations, so they go in once. A shared
        // list is repeated for each variable, matching coefficientFirst = i * meanTerms in
        // InstrGarch.
        for (std::int64_t i = 0; i < (model ? 1 : n); ++i) labels.insert(labels.end(), own.begin(), own.end());
    } else if (s.meanOnly) {
        for (std::int64_t i = 1; i <= n; ++i) {
            if (n == 1) labels.emplace_back("Mean");
            else labels.push_back("Mean(" + std::to_string(i) + ")");
        }
    }
    // The packed kinds 1 and 4 are labelled row by row up to the diagonal: C(1,1), C(2,1), C(2,2).
    if (s.cKind != 0) {
        if (n == 1) labels.emplace_back("C");
        else if (s.cKind == 2)
            for (std::int64_t i = 1; i <= n; ++i) labels.push_back("C(" + std::to_string(i) + ")");
        else
            for (std::int64_t i = 1; i <= n; ++i)
                for (std::int64_t j = 1; j <= i; ++j) labels.push_back("C(" + std::to_string(i) + "," + std::to_string(j) + ")");
    }
    if (s.aCount) BlockLabels(labels, s, s.q, s.aKind, "A");
    if (s.bCount) BlockLabels(labels, s, s.p, s.bKind, "B");
    if (s.asymmetric && s.dCount) BlockLabels(labels, s, s.q, s.dKind, "D");
    const std::vector<std::string> own = termLabels(varTerms);
    // The regressor is the outer loop, so the coefficients of one regressor for all elements of C
    // lie together and share its label.
    for (const std::string& label : own)
        for (std::int64_t k = 0; k < s.cCount; ++k) labels.push_back(label);
    if (s.form == kGarchCC || s.form == kGarchCholeski) {
        for (std::int64_t i = 1; i <= n; ++i)
            for (std::int64_t j = 1; j < i; ++j) labels.push_back("R(" + std::to_string(i) + "," + std::to_string(j) + ")");
    } else if (s.form == kGarchDcc || s.form == kGarchAdcc) {
        for (std::int64_t i = 1; i <= s.nExtra; ++i) labels.push_back("DCC(" + std::to_string(i) + ")");
    } else if (s.form == kGarchEwma && !s.univariate) {
        labels.emplace_back("Alpha");
    }
    if (s.shapeEstimated) labels.emplace_back("Shape");
    return labels;
}

// v spread over the lag blocks of a parameter block.
void LagStart(double* x, const GarchState& s, std::int64_t start, std::int64_t count, std::int64_t lags, int kind,
              double v) {
    // The test for no lags also guards the division below. Dividing by the lags keeps the sum over
    // them at v: 0.45 over 3 lags gives 0.15 each.
    if (lags <= 0 || count == 0) return;
    const double each = v / static_cast<double>(lags);
    for (std::int64_t l = 0; l < lags; ++l) {
        double* block = x + start + l * count;
        // Elements off the diagonal stay at zero, so the search starts without effects between
        // variables.
        for (std::int64_t k = 0; k < count; ++k) block[k] = 0.0;
        for (std::int64_t i = 0; i < s.n; ++i) {
            switch (kind) {
                case 1: block[SymIndex(i, i)] = each; break;
                case 2: block[i] = each; break;
                // Kinds 3 and 4 store the square root of the share, so that squaring it, as the
                // BEKK quadratic form does, returns the share: 0.45 on one lag is stored as about
                // 0.6708.
                case 3: block[i * s.n + i] = std::sqrt(each); break;
                case 4: block[SymIndex(i, i)] = std::sqrt(each); break;
                // The own coefficient in the equation of variance i sits on the diagonal of the m
                // x m matrix. With n = 2 and m = 3 the packed positions of the variances are 0 and
                // 2, so elements 0 and 8 are set.
                case 6: block[SymIndex(i, i) * s.m + SymIndex(i, i)] = each; break;
                default: break;
            }
        }
    }
}

// What is not set below starts at zero: the coefficients of mean and variance regressors and the
// correlations of CC and CHOLESKI. SetBlockKinds must have run, since the offsets and nParams come
// from it, and s.presample must hold Sigma0.
std::vector<double> StartValues(const GarchState& s, const std::vector<double>& means) {
    std::vector<double> x(static_cast<std::size_t>(s.nParams), 0.0);
    if (s.meanOnly)
        for (std::int64_t i = 0; i < s.n; ++i) x[static_cast<std::size_t>(i)] = means[static_cast<std::size_t>(i)];
    double* c = x.data() + s.cStart;
    // An integrated model without drift leaves C at zero.
    if (s.igarch != kIgarchNoDrift) {
        if (s.cKind == 2) {
            for (std::int64_t i = 0; i < s.n; ++i) {
                const double v = s.presample[static_cast<std::size_t>(SymIndex(i, i))];
                // The EXP form models the log of the variance, so its constant starts from the log
                // of the presample variance.
                c[i] = s.exponential ? std::log(v) : v;
            }
        } else if (s.cKind == 1) {
            for (std::int64_t k = 0; k < s.m; ++k) c[k] = s.presample[static_cast<std::size_t>(k)];
        } else if (s.cKind == 4) {
            // For a triangular C the start is the Cholesky factor of Sigma0, whose product with
            // its transpose gives Sigma0 back. The factor is formed in a copy because the
            // factorisation works in place and s.presample is used again later.
            std::vector<double> factor = s.presample;
            FactorInvertPacked(factor.data(), static_cast<long>(s.n), kCholFactor, nullptr, nullptr);
            for (std::int64_t k = 0; k < s.m; ++k) c[k] = factor[static_cast<std::size_t>(k)];
        }
    }
    // The shares for A and B add to 0.50 whatever the lag orders, well inside the stationary
    // region, and the asymmetry terms add a small 0.02.
    LagStart(x.data(), s, s.aStart, s.aCount, s.q, s.aKind, 0.05);
    LagStart(x.data(), s, s.bStart, s.bCount, s.p, s.bKind, 0.45);
    if (s.asymmetric) LagStart(x.data(), s, s.dStart, s.dCount, s.q, s.dKind, 0.02);
    double* extra = x.data() + s.extraStart;
    if (s.form == kGarchDcc || s.form == kGarchAdcc)
        for (std::int64_t k = 0; k < s.nExtra; ++k) extra[k] = 0.2;
    else if (s.form == kGarchEwma && !s.univariate) extra[0] = 0.1;
    if (s.shapeEstimated) x[static_cast<std::size_t>(s.shapeIndex)] = 5.0;
    return x;
}

// The estimation range: the given ends trimmed to the data, the SMPL skip list and the
// missing values masked; a masked entry inside the range is an error, since the
// recursions need every entry.
EntryRange SampleRange(const InstructionView& p, const std::vector<SERIES*>& dependents,
                       const std::vector<RegressorTerm>& terms) {
    EntryRange range;
    p.RangeParameters(1, range);
    // Noted before the trimming below changes the ends, so that the choice of error message can
    // still tell what the user wrote.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    for (SERIES* y : dependents)
        if (!TrimRangeToSeries(range, y, 0)) AbandonInstruction();
    // Constants and work series put no limit on the range, and the others limit it at their lag. A
    // regressor lagged twice whose data begin at entry 1 can first be used at entry 3.
    for (const RegressorTerm& t : terms)
        if (!t.series->constant && WorkKind(t) == kMeanData && !TrimRangeToSeries(range, t.series, t.lag))
            AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::NoEndCanBeFound);
    if (range.end < range.start) {
        // If both ends were given the user's range is named as running backwards; otherwise the
        // trimming left nothing and the message names the start.
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    // The mask covers the final range, so it is built only after the trimming and the defaults
    // have settled the ends.
    if (!BuildSmplMask(range, nullptr)) AbandonInstruction();
    for (SERIES* y : dependents)
        if (!MaskMissingEntries(range, y, 0)) AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!t.series->constant && WorkKind(t) == kMeanData && !MaskMissingEntries(range, t.series, t.lag))
            AbandonInstruction();
    const Entry usable = CountRangeEntries(range);
    if (usable < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    // Entries are counted after masking. A range of 1 to 100 with one missing value at 50 counts
    // 99 against a length of 100 and is refused. Later code relies on this when it uses t - start
    // as the position in its vectors.
    if (usable != range.end - range.start + 1) RaiseErrorHere(Msg::NeedsSampleWithoutGaps, "GARCH");
    return range;
}

// V M V with M the score cross products (by the lag window or clusters of the options).
void RobustCovariance(double* V, GarchRun& run, RegResults& r, const InstructionView& p) {
    // On entry V holds the inverse information matrix in packed form and on return the sandwich.
    // run.scores must already hold the scores at the estimates, because nothing is evaluated here.
    const GarchState& s = *run.s;
    const std::int64_t N = s.nParams;
    const EntryArray<double> clusters = ClusterValues(p, kCovariance, r.range);
    ReadCovarianceOptions(p, kCovariance, clusters, r.range, r.covOptions);
    RegressionWork work;
    RegressionWork::Init(work, N, N);
    // The score of each parameter plays the part of a regressor column, so the regression code can
    // form the cross products with its usual window or clusters.
    for (std::int64_t i = 0; i < N; ++i) {
        work.columns[i] = ColumnData();
        work.columns[i].values = run.scores[static_cast<std::size_t>(i)];
    }
    work.source = MakeColumnSource(work.columns, N, r.range);
    work.options = &r.covOptions;
    // The outer matrix is copied first, since V is both the input and the place where the result
    // is written.
    std::vector<double> A(V, V + N * (N + 1) / 2);
    work.A = A.data();
    RegressionWork::SandwichCovariance(V, EntryArray<double>{}, nullptr, r.range, work);
}

void Report(RegResults& r, const GarchRun& run, const std::string& title, int method, bool robust, bool withErrors) {
    auto report = std::make_unique<REGOUT>(1);
    REGOUT::AddHeader(*report, r, 1, title.c_str(), kMethodNames[method]);
    // The simplex search is reported without convergence lines.
    if (method != kGarchSimplex) {
        REGOUT::AddConvergenceLines(*report, r, ConvergenceRecord(run.opt));
    }
    if (robust && withErrors) REGOUT::AddStdErrorNote(*report, r);
    const GarchState& s = *run.s;
    if (s.univariate) {
        REGOUT::AddDependentVariableLine(*report, r, false);
        const std::vector<double>& y = s.y[0];
        double mean = 0.0, ss = 0.0;
        for (double v : y) mean += v;
        mean /= static_cast<double>(y.size());
        for (double v : y) ss += (v - mean) * (v - mean);
        // The divisor is the count less one, and a single observation reports 0 in place of a
        // division by zero. The count is at least one because SampleRange refuses an empty range.
        const double sd = y.size() > 1 ? std::sqrt(ss / static_cast<double>(y.size() - 1)) : 0.0;
        REGOUT::AddValueLine(*report, "Mean of Dependent Variable", mean, "%15.8lg");
        REGOUT::AddValueLine(*report, "Std Error of Dependent Variable", sd, "%15.8lg");
    }
    REGOUT::AddObservationLines(*report, r, false);
    REGOUT::AddStatLine(*report, "Log Likelihood", r.logLikelihood, kPictureLogLikelihood);
    CoefficientTableSpec table;
    table.coefficients = r.coefficients;
    table.covariance = r.covariance;
    table.standardErrors = r.stderrs;
    table.labels = r.labels;
    table.count = r.regressors;
    table.degreesOfFreedom = 0;
    table.statisticForm = 2;
    // Without a covariance, as after the simplex or genetic method, the table carries coefficients
    // alone.
    table.hasStandardErrors = withErrors ? 1 : 0;
    REGOUT::AddCoefficientTable(*report, table);
    ShowReport(std::move(report));
}

// The equations of a model: each member's dependent series becomes a dependent variable
// and its terms are appended to the mean terms, with the count of each. A formula
// member supplies no equation: error 506.
std::vector<EQUATION*> ModelEquations(MODEL* model, std::vector<SERIES*>& dependents, std::vector<RegressorTerm>& terms,
                                      std::vector<std::int64_t>& counts) {
    // The three output lists grow in step with the members. Equations with 2 and 3 terms give five
    // terms and the counts 2 and 3, from which InstrGarch derives the first terms 0 and 2.
    std::vector<EQUATION*> equations;
    for (std::int64_t i = 0; i < MODEL::Size(model); ++i) {
        EQUATION* equation = model->members[i].Equation();
        SERIES* dependent = equation ? EquationDependent(equation) : nullptr;
        if (!dependent) RaiseErrorHere(Msg::SeriesNotDefined, model->Name(), "GARCH", std::int64_t{0}, std::int64_t{0});
        const std::vector<RegressorTerm> own = EquationRegressorTerms(equation);
        equations.push_back(equation);
        dependents.push_back(dependent);
        terms.insert(terms.end(), own.begin(), own.end());
        counts.push_back(static_cast<std::int64_t>(own.size()));
    }
    return equations;
}

// An equation takes its mean coefficients and the residuals of its variable.
void StoreMeanEquation(EQUATION* equation, const RegressorTerm* terms, std::int64_t count, const double* coefficients,
                       SERIES* dependent, const EntryRange& range, const std::vector<double>& residuals) {
    // Builds a temporary result record holding just the mean part of the estimates and defines the
    // equation from it. The number of coefficients is set before AllocateTemp, which gets its size
    // from the record.
    RegResults e;
    e.regressors = count;
    RegResults::AllocateTemp(e, 0);
    for (std::int64_t k = 0; k < count; ++k) {
        e.terms[k] = terms[k];
        e.coefficients[k] = coefficients[k];
    }
    e.dependent = dependent;
    e.range = range;
    EntryArray<double> u = NewTempEntryArray<double>(range.start, range.end);
    // The residual vector counts from zero while the series is indexed by entry, hence the shift
    // by range.start.
    for (Entry t = range.start; t <= range.end; ++t) u[t] = residuals[static_cast<std::size_t>(t - range.start)];
    RegResults::DefineEquation(e, equation, u);
}

// MVH: a symmetric array of series, dimensioned n x n; none when not given.
std::vector<EntryArray<double>> VarianceSeries(const InstructionView& p, std::int64_t n, const EntryRange& range) {
    std::vector<EntryArray<double>> out;
    if (!p.OptionGiven(kOptMvh)) return out;
    auto* array = p.OptionObject<MATRIX>(kOptMvh);
    // The table declares no type for MVH, so the type is compared here and the error names both
    // the type found and the type wanted.
    const TypeCode want = InternTypeCode(kKindSymmetric, kTypeSeriesReal, 0);
    if (!array || array->TypeCode() != want) {
        char have[40] = "undefined", wanted[40];
        if (array) FormatTypeName(array->TypeCode(), have, sizeof have);
        FormatTypeName(want, wanted, sizeof wanted);
        RaiseErrorHere(Msg::WrongKindOfObject, p.OptionObjectName(kOptMvh), WithArticle(have).c_str(), WithArticle(wanted).c_str());
    }
    SERIES** series = ArrayElementPointers(array, n, n);
    if (!series) AbandonInstruction();
    // The elements of a symmetric array are packed, so n variables give n(n+1)/2 series: 3 for two
    // variables, 6 for three.
    for (std::int64_t k = 0; k < n * (n + 1) / 2; ++k) out.push_back(PrepareSeriesForWriting(series[k], range));
    return out;
}

// HMATRICES (a series of symmetric arrays) and RVECTORS (a series of vectors): the arrays
// of the range's entries, made now so that the evaluations only fill them; empty when the
// option is not given.
std::vector<MATRIX*> EntryArrays(const InstructionView& p, ObjectOption k, TypeCode element, const EntryRange& range) {
    std::vector<MATRIX*> out;
    if (!p.OptionGiven(k)) return out;
    auto* object = p.OptionObject<EObject>(k);
    const TypeCode want = InternTypeCode(kKindSeries, element, 0);
    // The cast to a series further down relies on this test having passed.
    if (!object || object->TypeCode() != want) {
        // Named by the type the variable was declared with.
        const SymbolEntry* e = LookupSymbol(p.OptionObjectName(k));
        char have[48] = "undefined", wanted[48];
        if (e || object) FormatTypeName(e ? e->type : object->TypeCode(), have, sizeof have);
        FormatTypeName(want, wanted, sizeof wanted);
        RaiseErrorHere(Msg::WrongKindOfObject, p.OptionObjectName(k), WithArticle(have).c_str(), WithArticle(wanted).c_str());
    }
    ArraySeries* series = AsArraySeries(static_cast<SERIES*>(object));
    // One pointer is stored per entry in order, so the array for entry t is at position t -
    // range.start.
    for (Entry t = range.start; t <= range.end; ++t) {
        MATRIX** slot = series ? series->EntrySlot(t) : nullptr;
        if (!slot) AbandonInstruction();
        out.push_back(*slot);
    }
    return out;
}

// Runs the instruction in steps that build on each other: the dependents, the form, the terms, the
// range, the parameter layout, the data and outputs, the start values, the optimisation, the
// covariance, and last a final evaluation whose results are reported and stored. The record s is
// filled on the way and shared with the evaluation routines through run.s, so it must stay alive
// until the end.
void InstrGarch() {
    const InstructionView p;
    // The dependent series of the model, else of the parameters, else the equation's.
    EQUATION* equation = p.GivenObject<EQUATION>(kOptEquation);
    MODEL* model = p.GivenObject<MODEL>(kOptModel);
    std::vector<SERIES*> dependents;
    std::vector<RegressorTerm> meanTerms;
    std::vector<std::int64_t> modelTermCounts;
    std::vector<EQUATION*> modelEquations;
    if (model) {
        // A model overrides EQUATION: the equation supplies no terms and is not redefined at the
        // end, and the series list is not read.
        equation = nullptr;
        modelEquations = ModelEquations(model, dependents, meanTerms, modelTermCounts);
    } else {
        dependents = p.SeriesListParameters(3, "GARCH");
    }
    // The equation's own variable is used only when no series is listed. If series are listed,
    // they are the dependents and the equation supplies just the regressors.
    if (dependents.empty() && equation && EquationDependent(equation)) dependents.push_back(EquationDependent(equation));
    if (dependents.empty()) RaiseErrorHere(Msg::RequiresParameter, "GARCH", "series (list of)");
    GarchState s;
    s.n = static_cast<std::int64_t>(dependents.size());
    // The number of packed elements of a symmetric n x n matrix.
    s.m = s.n * (s.n + 1) / 2;
    s.univariate = s.n == 1;

    const bool pGiven = p.OptionGiven(kOptP) && p.OptionInteger(kOptP) != kIntegerNotGiven;
    const bool qGiven = p.OptionGiven(kOptQ) && p.OptionInteger(kOptQ) != kIntegerNotGiven;
    // With neither order given the model is GARCH(1,1); giving one sets the other to 0. Q=2 alone
    // yields p = 0 and q = 2, a pure ARCH model with two lags.
    s.p = pGiven ? p.OptionInteger(kOptP) : qGiven ? 0 : 1;
    s.q = qGiven ? p.OptionInteger(kOptQ) : pGiven ? 0 : 1;

    // MV has no effect with a single dependent series.
    s.form = s.univariate ? kGarchStandard : static_cast<int>(IntegerOption(p, kOptMv, kGarchStandard));
    s.variances = static_cast<int>(IntegerOption(p, kOptVariances, kVariancesSimple));
    s.exponential = p.Switch(kOptExp);
    s.varianceFamily = s.univariate || s.form == kGarchDiagonal || s.form == kGarchCC || s.form == kGarchDcc ||
                       s.form == kGarchAdcc || s.form == kGarchCholeski;
    if (!s.univariate && s.exponential && !s.varianceFamily)
        RaiseErrorHere(Msg::Needs, "GARCH with EXP option", "MV=CC/DCC/DIAGONAL");
    // SetBlockKinds and the restriction test below treat a single series through s.univariate, so
    // the family flag is kept for the multivariate forms.
    if (s.univariate) s.varianceFamily = false;
    s.igarch = static_cast<int>(IntegerOption(p, kOptI, kIgarchNone));
    const bool bekk = s.form == kGarchBekk || s.form == kGarchTbekk || s.form == kGarchDbekk;
    if (!s.univariate && (bekk || s.form == kGarchVech || s.form == kGarchEwma ||
                          (s.varianceFamily && (s.variances != kVariancesSimple || s.exponential))))
        s.igarch = kIgarchNone;
    s.asymmetric = p.Switch(kOptAsymmetric);
    s.condition = p.Switch(kOptCon);
    s.distribution = static_cast<int>(IntegerOption(p, kOptDist, kDistNormal));
    const double* shape = p.GivenReal(kOptShape);
    // The shape becomes a parameter only for a non-normal density without SHAPE. DIST=T adds one
    // coefficient, while DIST=T with SHAPE=6 holds it at 6 and adds none.
    s.shapeEstimated = s.distribution != kDistNormal && !shape;
    s.shapeFixed = shape ? *shape : 0.0;

    // Mean and variance regressors from the model, the equation or the cards.
    std::vector<RegressorTerm> varTerms;
    // An equation's terms take precedence over REGRESSORS, and then no card is read for the mean,
    // so the next card goes to XREGRESSORS if that is set.
    if (!model && equation) meanTerms = EquationRegressorTerms(equation);
    else if (!model && p.Switch(kOptRegressors)) meanTerms = CardTerms(p, true);
    if (p.Switch(kOptXregressors)) varTerms = CardTerms(p, false);
    // The variance in the mean is that of the univariate model at the entry or before; a
    // moving-average term multiplies a residual already formed.
    bool workTerms = false;
    for (const RegressorTerm& t : meanTerms) {
        const int work = WorkKind(t);
        workTerms = workTerms || work != kMeanData;
        if (work == kMeanVariance && s.n > 1) RaiseErrorHere(Msg::GarchTermInMeanNeedsSingle, "%GARCHV");
        // The lowest lag is 0 for %GARCHV and 1 for %MVGAVGE.
        if (work != kMeanData && t.lag < (work == kMeanMovingAverage ? 1 : 0))
            RaiseErrorHere(Msg::GarchTermInMeanNeedsLag, work == kMeanVariance ? "%GARCHV" : "%MVGAVGE", work == kMeanVariance ? 0L : 1L);
        s.termWork.push_back(work);
        s.termLag.push_back(t.lag);
        // Keeps the longest lag at which the variance enters the mean: lags 0 and 2 give 2.
        if (work == kMeanVariance) s.varianceLags = std::max<std::int64_t>(s.varianceLags, t.lag);
    }
    // An empty termWork tells the rest of the code that the mean holds data terms alone.
    if (!workTerms) s.termWork.clear();
    std::vector<RegressorTerm> allTerms = meanTerms;
    allTerms.insert(allTerms.end(), varTerms.begin(), varTerms.end());
    const EntryRange range = SampleRange(p, dependents, allTerms);
    s.start = range.start;
    s.end = range.end;

    // A constant for each variable is the mean when no other source of terms is named and MEAN is
    // left on, which is its default.
    s.meanOnly = !model && !equation && !p.Switch(kOptRegressors) && p.Switch(kOptMean);
    s.meanTerms = static_cast<std::int64_t>(meanTerms.size());
    // Two variables sharing three terms have 6 mean coefficients; a model with equations of 2 and
    // 3 terms has 5.
    s.nMeanParams = s.meanOnly ? s.n : model ? s.meanTerms : s.meanTerms * s.n;
    for (std::int64_t i = 0, first = 0; i < s.n; ++i) {
        const std::int64_t count = model ? modelTermCounts[static_cast<std::size_t>(i)] : s.meanTerms;
        // Equations of a model start at their own place in the joined list, while a shared list is
        // read from 0 by each variable. For two variables and three shared terms termFirst is 0, 0
        // and coefficientFirst is 0, 3.
        s.termFirst.push_back(model ? first : 0);
        s.termCount.push_back(count);
        s.coefficientFirst.push_back(model ? first : i * s.meanTerms);
        first += count;
    }
    s.nXreg = static_cast<std::int64_t>(varTerms.size());
    // Comes after the mean and variance regressor counts, which the offsets include, and before
    // the check on nParams.
    SetBlockKinds(s);
    // More coefficients than observations leave no degrees of freedom to estimate them.
    if (const Entry observations = s.end - s.start + 1; s.nParams > observations)
        RaiseErrorHere(Msg::UsableEntriesTooFewForCoefficients, "GARCH", observations, s.nParams);
    s.meanX = TermValues(meanTerms, range);
    s.varX = TermValues(varTerms, range);
    for (SERIES* y : dependents) {
        std::vector<double> v;
        for (Entry t = s.start; t <= s.end; ++t) v.push_back(*SeriesEntryAddress(y, t));
        s.y.push_back(std::move(v));
    }

    if (MATRIX* sig = p.GivenObject<MATRIX>(kOptSig)) {
        std::int64_t rows = 0, columns = 0;
        const auto* data = static_cast<const double*>(MATRIX::DataAndSize(sig, &rows, &columns));
        // Any shape with at least n elements will do, and just the first n are taken.
        if (rows * columns < s.n) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, s.n, std::int64_t{1}, rows, columns);
        s.signs.assign(data, data + s.n);
    }

    // Sigma0: the covariance of the dependent variables about their means, or PRESAMPLE.
    std::vector<double> means(static_cast<std::size_t>(s.n), 0.0);
    s.presample.assign(static_cast<std::size_t>(s.m), 0.0);
    {
        std::vector<RegressorTerm> depTerms;
        for (SERIES* y : dependents) depTerms.push_back({y, 0});
        // Fills the packed covariance and the means in one pass. PRESAMPLE may replace the
        // covariance below, but the means stay those of the data and become the start values of a
        // constant mean.
        CrossProductsOfTerms(s.presample.data(), depTerms.data(), s.n, range, means.data());
    }
    if (MATRIX* pre = p.GivenObject<MATRIX>(kOptPresample)) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(pre, s.n, s.n));
        s.presample.assign(data, data + s.m);
    }

    s.startCode = p.GivenCode(kOptSta);
    s.hAdjust = p.GivenCode(kOptHad);
    s.uAdjust = p.GivenCode(kOptUad);
    if (SERIES* h = p.OutputSeriesOption(kOptHseries)) s.hSeries = PrepareSeriesForWriting(h, range);
    if (SERIES* u = p.OutputSeriesOption(kOptResids)) s.residSeries = PrepareSeriesForWriting(u, range);
    if (auto* rse = p.GivenObject<MATRIX>(kOptRse)) {
        SERIES** series = ArrayElementPointers(rse, s.n, 1);
        for (std::int64_t k = 0; k < s.n; ++k) s.rse.push_back(PrepareSeriesForWriting(series[k], range));
    }
    s.mvh = VarianceSeries(p, s.n, range);
    s.hMatrices = EntryArrays(p, kOptHmatrices, kTypeSymmetricReal, range);
    s.rVectors = EntryArrays(p, kOptRvectors, kTypeVectorReal, range);
    PrepareGarchState(s);

    // Start values, then INITIAL over the first of them.
    std::vector<double> start = StartValues(s, means);
    if (MATRIX* initial = p.GivenObject<MATRIX>(kOptInitial)) {
        std::int64_t rows = 0, columns = 0;
        const auto* data = static_cast<const double*>(MATRIX::DataAndSize(initial, &rows, &columns));
        // A short INITIAL keeps the default start values for the remaining parameters, and
        // elements beyond nParams are ignored.
        const std::int64_t count = std::min(rows * columns, s.nParams);
        for (std::int64_t i = 0; i < count; ++i) start[static_cast<std::size_t>(i)] = data[i];
    }

    GarchRun run;
    run.s = &s;
    run.hes = p.GivenObject<MATRIX>(kOptHes);
    // Analytic scores where the form has them; the others difference the likelihood.
    run.analytic = p.Switch(kOptAna) && GarchHasAnalyticScores(s);
    OptimizerState& o = run.opt;
    StartOptimizerRun(o, s.nParams, run.points, start.data());
    // The optimiser works on minus the log likelihood, so its reported values have the sign turned
    // back.
    o.negateReport = 1;
    ReadOptimizerOptions(p, kOptimizer, o);
    const auto T = static_cast<std::size_t>(s.end - s.start + 1);
    // One array by entry for each parameter, made before any method runs because the gradient
    // routine fills them in place.
    for (std::int64_t i = 0; i < s.nParams; ++i) {
        EntryArray<double> a = NewTempEntryArray<double>(s.start, s.end);
        for (Entry t = s.start; t <= s.end; ++t) a[t] = 0.0;
        run.scores.push_back(a);
    }

    const int method = static_cast<int>(IntegerOption(p, kOptMethod, kGarchBfgs));
    const int pmethod = static_cast<int>(IntegerOption(p, kOptPmethod, kGarchSimplex));
    const std::int64_t piters = PreliminaryIterations(p, kOptimizer);
    // The preliminary method only improves the starting point. The count and the status are reset
    // afterwards, so %ITERS and %CONVERGED describe the main method alone.
    if (piters > 0) {
        o.iterLimit = piters;
        RunGarchMethod(run, pmethod);
    }
    o.iterLimit = IterationLimit(p, kOptimizer);
    o.itersDone = 0;
    o.status = kRunning;
    RunGarchMethod(run, method);

    // The estimates with the restriction applied, their scores and covariance.
    std::vector<double> estimates(o.xNew, o.xNew + s.nParams);
    // The restriction is applied to a copy. o.xNew stays as the optimiser left it and is what the
    // gradient and likelihood calls below receive.
    if (s.igarch != kIgarchNone) ApplyIgarchRestriction(estimates.data(), s);
    RegResults r;
    r.regressors = s.nParams;
    r.flags = kResultCoefficients;
    RegResults::AllocateTemp(r, 0);
    r.range = range;
    r.dependent = dependents[0];
    r.statisticForm = 2;
    const std::vector<std::string> labels = Labels(s, meanTerms, varTerms, model != nullptr);
    // Labels are matched by position and cut to one byte less than the slot, which leaves room for
    // the terminator.
    for (std::int64_t i = 0; i < s.nParams && i < static_cast<std::int64_t>(labels.size()); ++i)
        std::strncpy(r.labels + i * kTermLabelBytes, labels[static_cast<std::size_t>(i)].c_str(), kTermLabelBytes - 1);
    std::memcpy(r.coefficients, estimates.data(), estimates.size() * sizeof(double));
    // The simplex, genetic and evaluate methods give no covariance, so the robust options and the
    // standard errors apply to BHHH and BFGS only.
    const bool derivativeMethod = method == kGarchBhhh || method == kGarchBfgs;
    const bool robust = derivativeMethod && (p.Switch(kCovariance.robust) || p.GivenCode(kCovariance.cluster));
    SERIES** derSeries = nullptr;
    if (auto* der = p.GivenObject<MATRIX>(kOptDer)) derSeries = ArrayElementPointers(der, s.nParams, 1);
    // Not every method leaves derivative work arrays behind, and DER may ask for scores after any
    // of them.
    if (!o.derivSteps) AllocOptimizerWork(o, s.nParams, false);
    // The scores at the estimates feed the robust covariance and DER.
    auto scoresAtEstimates = [&] {
        SetDerivativeSteps(o, o.xNew, true);
        GarchGradient(run, o.xNew, false, false);
    };
    if (derivativeMethod) {
        const std::int64_t packed = s.nParams * (s.nParams + 1) / 2;
        std::vector<double> V(static_cast<std::size_t>(packed), 0.0);
        // For BHHH the gradient call with the cross products switched on leaves their inverse in
        // o.hinv and fills the scores as well. For BFGS the inverse Hessian is computed afresh at
        // the estimates and the scores need a call of their own.
        if (method == kGarchBhhh) {
            SetDerivativeSteps(o, o.xNew, true);
            GarchGradient(run, o.xNew, true, false);
            std::memcpy(V.data(), o.hinv, V.size() * sizeof(double));
        } else {
            GarchInverseHessian(run, o.xNew, V.data());
            scoresAtEstimates();
        }
        if (robust) RobustCovariance(V.data(), run, r, p);
        // The sandwich is formed in the parameters the optimiser worked with, and the restriction
        // is carried into the covariance after that. Swapping the two steps would combine scores
        // with a matrix already changed.
        if (s.igarch != kIgarchNone) IgarchCovariance(s, V.data());
        std::memcpy(r.covariance, V.data(), V.size() * sizeof(double));
        r.hasCovariance = 1;
    } else if (derSeries) {
        scoresAtEstimates();
    }
    if (derSeries)
        for (std::int64_t i = 0; i < s.nParams; ++i) {
            EntryArray<double> out = PrepareSeriesForWriting(derSeries[i], range);
            for (Entry t = s.start; t <= s.end; ++t)
                if (out.contains(t)) out[t] = run.scores[static_cast<std::size_t>(i)][t];
        }

    // The final evaluation leaves every output at the estimates.
    std::vector<double> logDensity(T, MissingValue);
    // Must follow the gradient and Hessian work, which also evaluates the model at shifted
    // parameters; the residuals stored below are read from s after this call.
    const double f = GarchEvaluate(o.xNew, logDensity.data(), s);
    // The function value is minus the log likelihood: 512.3 gives -512.3, and an invalid value is
    // published as missing.
    const double L = IsValidValue(f) ? -f : MissingValue;
    r.logLikelihood = L;
    r.functionValue = L;

    if (p.Switch(kOptimizer.print) && method != kGarchEvaluate) {
        const std::string title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle) : Title(s);
        Report(r, run, title, method, robust, derivativeMethod);
    }
    // Variances and standard errors are published only when a derivative method has produced them.
    RegResults::SetReservedVariables(r, p.Switch(kOptimizer.vcv) && derivativeMethod,
                                     kPublishCoefficients | kPublishCounts | kPublishSaveLast |
                                         (derivativeMethod ? kPublishVariance | kPublishStdErrors : 0));
    SetScalarVariable("%CONVCRIT", o.criterion);
    SetScalarVariable("%CVCRIT", o.criterion);
    SetScalarVariable("%ITERS", static_cast<std::int64_t>(o.itersDone));
    SetScalarVariable("%CONVERGED", o.status == kConverged ? 1 : 0);
    if (s.univariate) {
        EntryArray<double> residuals = NewTempEntryArray<double>(s.start, s.end);
        for (Entry t = s.start; t <= s.end; ++t) residuals[t] = s.resid[0][static_cast<std::size_t>(t - s.start)];
        StoreResiduals(residuals, range, nullptr, nullptr);
    }
    if (SERIES* lik = p.OutputSeriesOption(kOptLik)) {
        EntryArray<double> out = PrepareSeriesForWriting(lik, range);
        for (Entry t = s.start; t <= s.end; ++t)
            if (out.contains(t)) out[t] = logDensity[static_cast<std::size_t>(t - s.start)];
    }
    SetScalarVariable("%FUNCVAL", L);
    SetScalarVariable("%LOGL", L);
    SetScalarVariable("%NVAR", s.n);
    SetScalarVariable("%NREGMEAN", s.nMeanParams);
    // The equation, or each equation of the model, takes its mean coefficients and the
    // residuals of its variable.
    if (equation)
        StoreMeanEquation(equation, meanTerms.data(), s.meanTerms, estimates.data(), dependents[0], range, s.resid[0]);
    // The offsets are those set up with termFirst and coefficientFirst, and the equations,
    // dependents and residuals share one index. The coefficients come from the restricted copy.
    for (std::size_t i = 0; i < modelEquations.size(); ++i)
        StoreMeanEquation(modelEquations[i], meanTerms.data() + s.termFirst[i], s.termCount[i],
                          estimates.data() + s.coefficientFirst[i], dependents[i], range, s.resid[i]);
}

}  // namespace

std::span<const InstructionRecord> GarchInstructionRecords() {
    // The table is static, so the span returned stays valid after the function ends.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GARCH", kOptions, kUsage, InstrGarch),
    };
    return kRecords;
}
