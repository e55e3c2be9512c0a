// The build of the least-squares loops for processors with fused multiply-add. On x86-64
// this file alone is compiled for that instruction (see the top-level CMakeLists.txt);
// nothing here is called unless the processor reports it (sumskernel.cpp asks). It
// includes no header with inline code of its own, so no copy of shared code compiled for
// the instruction can replace the portable one at link time.
#include <cstddef>
#include <cstdint>

#include "sources/linreg/sumskernel.h"

#if defined(__FMA__) && (defined(__x86_64__) || defined(__i386__))
#define VOSK_HAVE_FUSED 1
#endif

#ifdef VOSK_HAVE_FUSED
#include <immintrin.h>

namespace {

#include "sources/linreg/sumskernel_body.h"

struct FusedProduct {
    static void Error(double a, double b, double p, double& e) { e = __builtin_fma(a, b, -p); }
    static void Error(const Lanes& a, const Lanes& b, const Lanes& p, Lanes& e) {
        e = reinterpret_cast<Lanes>(_mm256_fmsub_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b),
                                                    reinterpret_cast<__m256d>(p)));
    }
};

const SumsKernel kFused{RawSumsBody<FusedProduct>, ResidualsBody<FusedProduct>, CentredSumsBody<FusedProduct>,
                        RawSumsAddBody<FusedProduct>, RawSumsFinishBody};

}  // namespace

// Data only, so that no code of this file runs before the processor has been asked.
extern const SumsKernel* const FusedSumsKernelBuilt = &kFused;
#else
extern const SumsKernel* const FusedSumsKernelBuilt = nullptr;
#endif
