// Wald tests on the coefficients of the last regression, shared by the test instructions
// (EXCLUDE, TEST) and by the ones that restrict or combine coefficients.
#pragma once
#include <cstdint>
#include <vector>

#include "sources/linreg/linreg.h"

// The state of one test instruction: which coefficients are tested, the covariance and
// coefficients in use (by default the last regression's), the rank of the tested block
// and the form of the statistic.
struct CoefficientTest {
    std::vector<std::int64_t> index;  // 0-based coefficient numbers
    const double* covariance = nullptr;    // packed, order of the last regression
    const double* coefficients = nullptr;
    // 1 / the residual variance while the covariance in use is the last regression's
    // unscaled (X'X)^-1, else 1: the chi-squared form needs the covariance itself.
    double chiScale = 1.0;
    std::int64_t rank = 0;
    bool fForm = true;
    bool print = true;

    std::int64_t Count() const { return static_cast<std::int64_t>(index.size()); }
};

// The statistic form: FOR=F (choice 1) or FOR=CHI (choice 2) when given, else the F form
// when scaling is on and the last regression reports F statistics.
bool UseFForm(std::int64_t formChoice, bool scale);

// Starts a test on the last regression: its covariance and coefficients in use, the
// form, the print switch. Error 1401 when no estimation is stored, or, with
// needTerms, when its coefficients do not belong to regressor terms.
CoefficientTest BeginCoefficientTest(bool needTerms, std::int64_t formChoice, bool scale, bool print);

// Every coefficient of the last regression.
void AllCoefficientIndices(CoefficientTest& test);
// The coefficients of the terms on a regressor-list card (at most `limit` entries, 0 all);
// error 1404 for a term the last regression does not have.
void CoefficientsFromRegressorCard(CoefficientTest& test, std::int64_t limit);

// Reports the Wald statistic w with the test's rank and count, and publishes it in
// %CDSTAT, %SIGNIF and %NDFTEST. A test that yields no statistic (nothing tested, rank
// 0, zero residual variance in the F form) leaves the three missing.
void PrintTestStatistic(const CoefficientTest& test, const char* title, double w, int sign);

// The Wald test that the selected coefficients equal the values (zero without them).
void TestSelectedCoefficients(CoefficientTest& test, const double* values, const char* title);

// Marks the published statistic as not available.
void ClearTestStatistic();
