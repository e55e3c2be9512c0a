// The portable build of the lag sums: two lanes (the vectors every x86-64 processor has).
#include "tsstats/lagsums.h"

#include <algorithm>
#include <cstring>

namespace {

#include "tsstats/lagsums_body.h"

bool ProcessorHasWide() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

void PortableLagSums(const double* d, std::int64_t n, int m, double* out) {
    // Ten vectors of sums, with the broadcast value and a load, fill the sixteen registers.
    if (m >= 0) LagSums<2, 10>(d, n, m, out);
}

void LagProductSums(const double* d, std::int64_t n, int m, double* out) {
    static const LagSumsFunction build = WideLagSumsBuilt && ProcessorHasWide() ? WideLagSumsBuilt : PortableLagSums;
    build(d, n, m, out);
}
