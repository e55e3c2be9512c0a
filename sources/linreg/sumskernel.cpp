// The portable build of the least-squares loops: exact products by Dekker's split.
#include "sources/linreg/sumskernel.h"

#include <cstddef>

#include "core/processor.h"
#include "sources/linreg/ddouble.h"

namespace {

#include "sources/linreg/sumskernel_body.h"

struct SplitProduct {
    template <class T>
    static void Error(const T& a, const T& b, const T& p, T& e) {
        DekkerProductError(a, b, p, e);
    }
};

const SumsKernel kPortable{RawSumsBody<SplitProduct>, ResidualsBody<SplitProduct>, CentredSumsBody<SplitProduct>,
                            RawSumsAddBody<SplitProduct>, RawSumsFinishBody};

}  // namespace

// The fused build's kernel, null where it was not built for the instruction.
extern const SumsKernel* const FusedSumsKernelBuilt;

const SumsKernel& PortableSumsKernel() { return kPortable; }
const SumsKernel* FusedSumsKernel() {
    static const bool usable = FusedSumsKernelBuilt && ProcessorHasFma();
    return usable ? FusedSumsKernelBuilt : nullptr;
}

const SumsKernel& ActiveSumsKernel() {
    const SumsKernel* fused = FusedSumsKernel();
    return fused ? *fused : kPortable;
}
