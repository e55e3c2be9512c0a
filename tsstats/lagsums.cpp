// The portable build of the lag sums: two lanes (the vectors every x86-64 processor has).
#include "tsstats/lagsums.h"

#include <algorithm>
#include <cstring>

#include "core/processor.h"

namespace {

#include "tsstats/lagsums_body.h"

}  // namespace

void PortableLagSums(const double* d, std::int64_t n, int m, double* out) {
    // Ten vectors of sums, with the broadcast value and a load, fill the sixteen registers.
    if (m >= 0) LagSums<2, 10>(d, n, m, out);
}

void LagProductSums(const double* d, std::int64_t n, int m, double* out) {
    static const LagSumsFunction build = WideLagSumsBuilt && ProcessorHasAvx2() ? WideLagSumsBuilt : PortableLagSums;
    build(d, n, m, out);
}
