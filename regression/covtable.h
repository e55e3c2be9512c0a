// A labelled covariance table: covariances on and below the diagonal, correlations above.
#pragma once
#include <cstdint>

#include "regression/report.h"

// The bytes of one label record (text, zero-terminated).
inline constexpr std::int64_t kCovarianceLabelBytes = 33;

// Writes the n x n packed symmetric matrix (lower triangle by rows, n(n+1)/2 values) with
// its labels (n records of kCovarianceLabelBytes) into the table, starting one row below
// the current row. Labels longer than 10 characters stagger the column headers over two
// rows. The current row ends on the last used row.
void FillLabelledSymmetricMatrix(SPREADREPORT& report, const char* labels, const double* packed, std::int64_t n);
