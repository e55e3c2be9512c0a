/*
 * Computes Wald statistics for coefficients of the last regression and publishes them as %CDSTAT,
 * %SIGNIF and %NDFTEST. A test starts with BeginCoefficientTest, gets its coefficient numbers from
 * AllCoefficientIndices or CoefficientsFromRegressorCard, and goes through
 * TestSelectedCoefficients, which forms the quadratic form and passes it to PrintTestStatistic.
 * The CoefficientTest carries the choices between these steps, and its rank must be set before the
 * statistic is reported, since it serves as the degrees of freedom.
 */
#include "regression/coeftests.h"

#include <cmath>

#include "core/errors.h"
#include "core/messages_12xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "language/cards.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "sources/formatio/printf.h"

bool UseFForm(std::int64_t formChoice, bool scale) {
    if (formChoice == 1) return true;
    if (formChoice == 2) return false;
    // With neither form asked for, the F form needs both scaling and a regression that reports F
    // statistics; otherwise the chi-squared form is used.
    return scale && LastRegression().statisticForm == 1;
}

CoefficientTest BeginCoefficientTest(bool needTerms, std::int64_t formChoice, bool scale, bool print) {
    const RegResults& last = LastRegression();
    if (last.flags == 0 || (needTerms && (last.flags & kResultTestable) == 0)) RaiseErrorHere(Msg::NoLastRegression);
    CoefficientTest test;
    // These are pointers into the last regression's results, not copies, so the results must stay
    // in place until the test is finished.
    test.covariance = last.covariance;
    test.coefficients = last.coefficients;
    test.fForm = UseFForm(formChoice, scale);
    // A residual variance of 4 gives a scale of 0.25. A variance of zero leaves the scale at 1,
    // which avoids the division.
    if (last.statisticForm == 1 && last.residualVariance > 0.0) test.chiScale = 1.0 / last.residualVariance;
    test.print = print;
    return test;
}

void AllCoefficientIndices(CoefficientTest& test) {
    const std::int64_t n = LastRegression().regressors;
    test.index.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) test.index[static_cast<std::size_t>(i)] = i;
}

void CoefficientsFromRegressorCard(CoefficientTest& test, std::int64_t limit) {
    const InstructionView p;
    const std::span<const Word> card = p.RegressorCard(static_cast<int>(limit), true);
    const auto count = static_cast<std::int64_t>(card.size());
    const std::int64_t q = CountRegressorList(card.data(), count);
    std::vector<RegressorTerm> terms(static_cast<std::size_t>(q > 0 ? q : 0));
    if (q > 0) ExpandRegressorList(terms.data(), card.data(), count);
    const RegResults& last = LastRegression();
    test.index.clear();
    for (const RegressorTerm& t : terms) {
        std::int64_t found = -1;
        // Series and lag must both match, and the search stops at the first match. The indices
        // follow the order of the card, not of the regression.
        for (std::int64_t j = 0; j < last.regressors && found < 0; ++j)
            if (last.terms[j].series == t.series && last.terms[j].lag == t.lag) found = j;
        if (found < 0) {
            char label[kTermLabelBytes];
            MakeTermLabels(&t, 1, label);
            RaiseErrorHere(Msg::NotRegressorOfLastRegression, label);
        }
        test.index.push_back(found);
    }
}

void ClearTestStatistic() {
    SetScalarVariable("%CDSTAT", MissingValue);
    SetScalarVariable("%SIGNIF", MissingValue);
    SetScalarVariable("%NDFTEST", MissingValue);
}

void PrintTestStatistic(const CoefficientTest& test, const char* title, double w, int sign) {
    const std::int64_t q = test.Count(), k = test.rank;
    if (test.print && title) OutputPrintf("\n%s\n", title);
    // Cleared before the early returns below, so that a test without a result cannot leave the
    // values of an earlier one.
    ClearTestStatistic();
    // A rank below the number of coefficients only warns; the test goes on with the rank as its
    // degrees of freedom.
    if (k != q) ReportWarning(Msg::TestedBlockHasRank, k, q);
    if (k <= 0) return;
    const RegResults& last = LastRegression();
    double statistic = w, p = 0.0;
    if (test.fForm) {
        const double s2 = last.residualVariance;
        if (s2 == 0.0) {
            ReportWarning(Msg::ValuesHaveNoVariation);
            return;
        }
        const auto d = static_cast<long>(last.degreesOfFreedom);
        // With w = 24, rank 2 and a residual variance of 4, F is 24 / (2 * 4) = 3.
        statistic = w / (static_cast<double>(k) * s2);
        p = FTail(statistic, static_cast<double>(k), static_cast<double>(d));
        if (test.print) {
            // For a single coefficient F is the square of t, so the root gets its sign from the
            // caller: F = 9 with sign -1 prints t = -3.
            if (q == 1)
                OutputPrintf("t(%ld)=%11.6lg or F(1,%ld)=%13.5lg with Significance Level %9.8lf\n", d,
                             sign * std::sqrt(statistic), d, statistic, p);
            else
                OutputPrintf("F(%ld,%ld)=%13.5lg with Significance Level %9.8lf\n", static_cast<long>(k), d,
                             statistic, p);
        }
    } else {
        // The same w = 24 with a scale of 0.25 gives a chi-squared of 6, and 6 / 2 = 3 is the F
        // printed beside it.
        statistic = w = w * test.chiScale;
        p = ChiSquareTail(w, static_cast<double>(k));
        if (test.print) {
            if (k == 1)
                OutputPrintf("Chi-Squared(%ld)=%14.6lg with Significance Level %9.8lf\n", static_cast<long>(k), w, p);
            else
                OutputPrintf("Chi-Squared(%ld)=%14.6lg or F(%ld,*)=%13.5lg with Significance Level %9.8lf\n",
                             static_cast<long>(k), w, static_cast<long>(k), w / static_cast<double>(k), p);
        }
    }
    if (test.print) OutputPrintf("\n");
    SetScalarVariable("%CDSTAT", statistic);
    SetScalarVariable("%SIGNIF", p);
    SetScalarVariable("%NDFTEST", k);
}

void TestSelectedCoefficients(CoefficientTest& test, const double* values, const char* title) {
    const std::int64_t q = test.Count();
    const RegResults& last = LastRegression();
    // The tested block is copied because the inversion overwrites its input and the stored
    // covariance must survive. The extra element keeps the vector from being empty when nothing is
    // tested.
    std::vector<double> S(static_cast<std::size_t>(q * (q + 1) / 2 + 1), 0.0);
    std::vector<double> d(static_cast<std::size_t>(q + 1), 0.0);
    std::vector<RegressorTerm> terms;
    for (std::int64_t i = 0; i < q; ++i) {
        // Maps a position in the test to a coefficient number: with indices 3 and 1, element (1,
        // 0) of the block is the covariance of coefficients 1 and 3.
        const std::int64_t a = test.index[static_cast<std::size_t>(i)];
        for (std::int64_t j = 0; j <= i; ++j)
            S[static_cast<std::size_t>(SymmetricIndex(i, j))] =
                test.covariance[SymmetricIndex(a, test.index[static_cast<std::size_t>(j)])];
        d[static_cast<std::size_t>(i)] = test.coefficients[a] - (values ? values[i] : 0.0);
        if (last.terms) terms.push_back(last.terms[a]);
    }
    if (test.print) {
        if (title) OutputPrintf("\n%s\n", title);
        // The list of terms is printed only for a test against zero, and only when the
        // coefficients belong to regressor terms.
        if (!values && (last.flags & kResultTestable) && !terms.empty()) {
            OutputPrintf("\nNull Hypothesis : The Following Coefficients Are Zero");
            PrintTermLagRanges(terms.data(), static_cast<std::int64_t>(terms.size()));
        }
    }
    test.rank = q > 0 ? FactorInvertPacked(S.data(), static_cast<long>(q), kCholInverse, nullptr, nullptr) : 0;
    double w = 0.0;
    // Sums d'S^-1 d over the full square, so each off-diagonal element counts twice. One
    // coefficient 2 away from its value with variance 0.5 gives 4 / 0.5 = 8.
    for (std::int64_t i = 0; i < q; ++i)
        for (std::int64_t j = 0; j < q; ++j)
            w += d[static_cast<std::size_t>(i)] * S[static_cast<std::size_t>(SymmetricIndex(i, j))] *
                 d[static_cast<std::size_t>(j)];
    // The title is null because it was printed above. The sign matters only for the t form, where
    // d[0] is the single difference.
    PrintTestStatistic(test, nullptr, w, q > 0 && d[0] < 0.0 ? -1 : 1);
}
