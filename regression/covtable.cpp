/*
 * Lays out a packed symmetric matrix as a labelled report table, working out the correlations from
 * the covariances as it goes. One number format, chosen from all the packed values, serves every
 * covariance, while correlations use a fixed picture. Labels come from fixed-size records and are
 * copied out before use.
 */
#include "regression/covtable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numeric/machine.h"
#include "sources/category/numformat.h"

namespace {

constexpr int kValueWidth = 11;
constexpr std::int64_t kCorrelationFlags = kCellRight | kCellNoDisplay;

// The last byte is forced to zero, so a label that fills its whole record loses a character
// instead of running into the next one.
const char* Label(const char* labels, std::int64_t i, char* out) {
    std::memcpy(out, labels + i * kCovarianceLabelBytes, kCovarianceLabelBytes);
    out[kCovarianceLabelBytes - 1] = 0;
    return out;
}

}  // namespace

void FillLabelledSymmetricMatrix(SPREADREPORT& report, const char* labels, const double* packed, std::int64_t n) {
    report.AdvanceRow(1);
    if (n <= 0 || !packed) return;
    char format[32];
    CommonNumberFormat(packed, nullptr, 1, n * (n + 1) / 2, kValueWidth, format);

    char label[kCovarianceLabelBytes];
    std::size_t longest = 0;
    for (std::int64_t i = 0; labels && i < n; ++i) longest = std::max(longest, std::strlen(Label(labels, i, label)));
    const bool staggered = longest > 10;

    const std::int64_t top = report.CurrentRow();
    for (std::int64_t j = 0; j < n; ++j) {
        // Odd columns go one row lower, so long neighbouring headers do not collide.
        const std::int64_t row = staggered ? top + (j % 2) : top;
        report.PutText(row, j + 1, kCellCentre, labels ? Label(labels, j, label) : "");
    }
    std::int64_t row = top + (staggered ? 2 : 1);
    for (std::int64_t i = 0; i < n; ++i, ++row) {
        report.PutText(row, 0, kCellLeft, labels ? Label(labels, i, label) : "");
        for (std::int64_t j = 0; j < n; ++j) {
            if (j <= i) {
                report.PutReal(row, j + 1, kCellRight, SymmetricElement(packed, i, j));
                report.SetPicture(row, row, j + 1, j + 1, format);
            } else {
                const double product = SymmetricElement(packed, i, i) * SymmetricElement(packed, j, j);
                // Variances 4 and 9 with covariance 3 give 3 / 6 = 0.5. A zero variance gives 0
                // instead of a division by zero.
                const double r = product > 0.0 ? SymmetricElement(packed, i, j) / std::sqrt(product) : 0.0;
                report.PutReal(row, j + 1, kCorrelationFlags, r);
                report.SetPicture(row, row, j + 1, j + 1, "%8.5lf");
            }
        }
    }
    report.SetCurrentRow(report.RowsUsed() - 1);
}
