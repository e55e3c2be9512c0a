/*
 * Formats regression terms and packed symmetric matrices for output. Labels have a fixed width, so
 * the label of column j starts at (j - 1) * kTermLabelBytes, and the builder and the table filler
 * must agree on that stride. Both covariance displays go through one helper that creates a report,
 * fills it and shows it. The filler scales the caller's matrix in place while it works, so that
 * storage must be writable and not shared during the call. The residual covariance goes to program
 * variables instead, and the term listing is printed directly.
 */
#include "regression/termlabels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/missing.h"
#include "core/series.h"
#include "language/variables.h"
#include "numeric/cholesky.h"
#include "regression/regresults.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {
const char kCovarianceTitle[] = "Covariance\\Correlation Matrix of Coefficients";

// A null series gives an empty name. Clearing 17 bytes and copying at most 16 leaves a terminating
// zero, so out needs room for 17.
void SeriesName(const SERIES* s, char* out) {
    char buffer[64] = {};
    if (s) s->LabelText(buffer, sizeof buffer);
    // The first 16 characters, the rest of the field zero.
    std::memset(out, 0, 17);
    std::memcpy(out, buffer, strnlen(buffer, 16));
}

// The title is set before filling because the filler reads it back from the report and falls back
// to the coefficient title when it is empty. ShowReport takes over ownership of the report.
void ShowFilled(const char* title, const char* labels, double* packed, std::int64_t k, const double* scale,
                bool correlations, const char* window = nullptr) {
    MemLevelScope level;
    auto report = std::make_unique<REGVCV>();
    report->SetTitle(title ? title : "");
    FillCovarianceReport(*report, labels, packed, k, scale, correlations);
    ShowReport(std::move(report), window);
}
}  // namespace

char* MakeTermLabels(const RegressorTerm* terms, std::int64_t count, char* buffer) {
    if (!buffer) {
        buffer = static_cast<char*>(MemAllocTemp(count > 0 ? count : 1, kTermLabelBytes));
    }
    for (std::int64_t i = 0; i < count; ++i) {
        char* out = buffer + i * kTermLabelBytes;
        char name[17];
        SeriesName(terms[i].series, name);
        // Lag 0 gets the bare name; lag 2 of X gives X{2} and lag -1 gives X{-1}. The bound on
        // snprintf keeps a long lag from running into the next label.
        if (terms[i].lag != 0)
            std::snprintf(out, kTermLabelBytes, "%s{%lld}", name, static_cast<long long>(terms[i].lag));
        else
            std::snprintf(out, kTermLabelBytes, "%s", name);
    }
    return buffer;
}

void FillCovarianceReport(SPREADREPORT& report, const char* labels, double* packed, std::int64_t k,
                          const double* scale, bool correlations) {
    // The table's own title when it has one (a covariance of residuals, say).
    const char* title = report.Title() && *report.Title() ? report.Title() : kCovarianceTitle;
    report.PutText(kReportCurrentRow, 0, kCellLeft | kCellSpan, title);
    if (k <= 0) {
        report.AdvanceRow();
        report.PutText(kReportCurrentRow, 0, kCellLeft | kCellSpan, "NO ESTIMATED COEFFICIENTS");
        return;
    }
    const std::int64_t m = k * (k + 1) / 2;
    // A null, zero or missing scale leaves the matrix as it is. Zero has to be excluded because
    // the scaling is undone below through the reciprocal.
    const bool scaled = scale && *scale != 0.0 && IsValidValue(*scale);
    if (scaled)
        for (std::int64_t i = 0; i < m; ++i) packed[i] *= *scale;
    char covPicture[40];
    // The common format is chosen after scaling, so that it fits the numbers actually shown.
    CommonNumberFormat(packed, nullptr, 1, m, 12, covPicture);
    char corrPicture[40];
    // The doubled percent sign makes this a picture in its own right: %12.8lf.
    BufPrintf(corrPicture, sizeof corrPicture, "%%%ld.%ldlf", 12L, 8L);
    report.AdvanceRow();
    for (std::int64_t j = 1; j <= k; ++j)
        report.PutText(kReportCurrentRow, j, kCellCentre, labels + (j - 1) * kTermLabelBytes);
    for (std::int64_t i = 1; i <= k; ++i) {
        report.AdvanceRow();
        const std::int64_t row = report.CurrentRow();
        report.PutText(row, 0, kCellLeft, labels + (i - 1) * kTermLabelBytes);
        for (std::int64_t j = 1; j <= k; ++j) {
            // Only the lower triangle is stored, so the indexes are swapped above the diagonal.
            // Row 3, column 2 has a = 2, b = 1 and reads packed[2 * 3 / 2 + 1], element 4.
            const std::int64_t a = i - 1, b = j - 1;
            const double v = a >= b ? packed[a * (a + 1) / 2 + b] : packed[b * (b + 1) / 2 + a];
            if (j > i && correlations) {
                const double di = packed[a * (a + 1) / 2 + a], dj = packed[b * (b + 1) / 2 + b];
                // A covariance of 3 with variances 4 and 9 gives 3 / 6 = 0.5. A zero variance
                // gives 0 instead of a division by zero.
                const double c = di * dj > 0 ? v / std::sqrt(di * dj) : 0.0;
                report.PutReal(row, j, kCellRight, c);
                report.SetPicture(row, row, j, j, corrPicture);
            } else {
                report.PutReal(row, j, kCellRight, v);
                report.SetPicture(row, row, j, j, covPicture);
            }
        }
    }
    if (scaled) {
        const double inverse = 1.0 / *scale;
        for (std::int64_t i = 0; i < m; ++i) packed[i] *= inverse;
    }
}

void ShowCovarianceOfCoefficients(const char* labels, double* packed, std::int64_t k, const double* scale) {
    ShowFilled(kCovarianceTitle, labels, packed, k, scale, true);
}

void ShowCovarianceMatrix(const char* title, const char* labels, double* packed, std::int64_t k,
                          bool correlations, const char* window) {
    ShowFilled(title ? title : "", labels, packed, k, nullptr, correlations, window);
}

double SetSigmaAndLogDet(double* packed, std::int64_t k) {
    // The matrix must be published before the factorization, which overwrites it. A rank below k
    // turns the log determinant into a missing value, both in %LOGDET and in the result.
    SetShapedMatrixVariable("%SIGMA", k, k, packed);
    double logDet = 0.0;
    const long rank = FactorInvertPacked(packed, static_cast<long>(k), kCholFactor, &logDet, nullptr);
    const double result = rank == k ? logDet : MissingValue;
    SetScalarVariable("%LOGDET", result);
    return result;
}

void PrintTermLagRanges(const RegressorTerm* terms, std::int64_t count) {
    const SERIES* current = nullptr;
    bool open = false;
    Entry first = 0, last = 0;
    auto closeRun = [&]() {
        if (open && last != first) OutputPrintf(" to %ld", static_cast<long>(last));
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const RegressorTerm& t = terms[i];
        char name[17];
        // The test on i is needed when the first term's series is null, since it would then equal
        // the initial value of current. Terms of a series must be adjacent to be listed under one
        // heading.
        if (t.series != current || i == 0) {
            closeRun();
            current = t.series;
            SeriesName(t.series, name);
            if (t.lag != 0) {
                OutputPrintf("\n%s%17tLag(s) %ld", name, static_cast<long>(t.lag));
                open = true;
            } else {
                OutputPrintf("\n%s", name);
                open = false;
            }
            first = last = t.lag;
            continue;
        }
        // A series starting at lag 0 has printed its name alone so far; its lag list is opened
        // once a second term shows that there is one.
        if (!open) {
            OutputPrintf("%17tLag(s) 0");
            open = true;
        }
        if (t.lag == last + 1) {
            last = t.lag;
            continue;
        }
        // Lags 0, 1, 2, 4 print "Lag(s) 0 to 2 4": lags 1 and 2 only move last, and lag 4 ends
        // that run and starts another.
        if (last != first) OutputPrintf(" to %ld %ld", static_cast<long>(last), static_cast<long>(t.lag));
        else OutputPrintf(" %ld", static_cast<long>(t.lag));
        first = last = t.lag;
    }
    closeRun();
    OutputPrintf("\n");
}
