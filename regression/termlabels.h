// Term labels, the labelled covariance report of coefficients and other matrices, the
// residual covariance publication and the listing of terms by lag ranges.
#pragma once
#include <cstdint>

#include "regression/report.h"
#include "sources/linreg/linreg.h"

// A covariance report: a temporary report table with nothing of its own.
class REGVCV final : public SPREADREPORT_TEMP {
public:
    REGVCV() = default;
};

// 33-byte labels of the terms: the series' name (16 characters at most), and "{lag}" for
// a lag other than 0. Allocated in the temporary pool when buffer is null.
char* MakeTermLabels(const RegressorTerm* terms, std::int64_t count, char* buffer);

// The matrix (packed lower triangle, k x k) with its labels at the current row: the title
// line, a header row of labels, and one row per label, covariances (times the scale when
// given) on and below the diagonal and, with correlations, correlations above it. The
// caller's matrix is scaled in place and scaled back afterwards.
void FillCovarianceReport(SPREADREPORT& report, const char* labels, double* packed, std::int64_t k,
                          const double* scale, bool correlations);
// The coefficient covariance (scaled by scale when given) shown as a report.
void ShowCovarianceOfCoefficients(const char* labels, double* packed, std::int64_t k, const double* scale);
// Any covariance matrix shown as a report titled by title (empty when null), in a report
// window of the title window when one is given.
void ShowCovarianceMatrix(const char* title, const char* labels, double* packed, std::int64_t k,
                          bool correlations, const char* window = nullptr);
// %SIGMA = the k x k matrix; the matrix is factored in place and its log determinant is
// %LOGDET and the result (missing when it is singular).
double SetSigmaAndLogDet(double* packed, std::int64_t k);
// Prints the terms grouped by series with their lags in runs ("Lag(s) 0 to 2").
void PrintTermLagRanges(const RegressorTerm* terms, std::int64_t count);
