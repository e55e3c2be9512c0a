// The lag sums with four lanes a vector, compiled for processors with 256-bit vectors
// (only this file); elsewhere it holds no kernel.
#include <algorithm>
#include <cstring>

#include "tsstats/lagsums.h"

#if defined(__AVX2__)
namespace {

#include "tsstats/lagsums_body.h"

void WideLagSums(const double* d, std::int64_t n, int m, double* out) {
    // Twelve vectors of four sums: 48 lags in one pass over the values.
    if (m >= 0) LagSums<4, 12>(d, n, m, out);
}

}  // namespace

const LagSumsFunction WideLagSumsBuilt = WideLagSums;
#else
const LagSumsFunction WideLagSumsBuilt = nullptr;
#endif
