// The portable build of the least-squares loops: exact products by Dekker's split.
#include "sources/linreg/sumskernel.h"

#include <cstddef>

#include "sources/linreg/ddouble.h"

namespace {

#include "sources/linreg/sumskernel_body.h"

struct SplitProduct {
    template <class T>
    static void Error(const T& a, const T& b, const T& p, T& e) {
        DekkerProductError(a, b, p, e);
    }
};

void PortableRawSums(const double* const* x, std::int64_t p, std::int64_t count, double* hi, double* lo) {
    RawSumsBody<SplitProduct>(x, p, count, hi, lo);
}
void PortableResiduals(const double* const* x, std::int64_t m, const double* b, const double* y, std::int64_t count,
                       double* out) {
    ResidualsBody<SplitProduct>(x, m, b, y, count, out);
}

const SumsKernel kPortable{PortableRawSums, PortableResiduals, "split"};

}  // namespace

// Defined in the fused build: the kernel when the processor has fused multiply-add, else
// null.
const SumsKernel* FusedSumsKernelIfSupported();

const SumsKernel& PortableSumsKernel() { return kPortable; }
const SumsKernel* FusedSumsKernel() { return FusedSumsKernelIfSupported(); }

const SumsKernel& ActiveSumsKernel() {
    static const SumsKernel* const active = [] {
        const SumsKernel* fused = FusedSumsKernelIfSupported();
        return fused ? fused : &kPortable;
    }();
    return *active;
}
