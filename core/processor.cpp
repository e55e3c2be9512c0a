#include "core/processor.h"

#include <cstdint>  // brings the C library's version macros

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GLIBC__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// The header declares its functions with C's _Bool, which clang in strict C++ mode does
// not know (GCC takes it as an extension).
#if defined(__clang__) && !defined(_Bool)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define VOSK_PROCESSOR_HAS(feature, name) CPU_FEATURE_ACTIVE(feature)
#elif defined(__x86_64__) || defined(__i386__)
#define VOSK_PROCESSOR_HAS(feature, name) (__builtin_cpu_init(), __builtin_cpu_supports(name))
#else
#define VOSK_PROCESSOR_HAS(feature, name) false
#endif

bool ProcessorHasAvx2() {
    return VOSK_PROCESSOR_HAS(AVX2, "avx2");
}

bool ProcessorHasFma() {
    return VOSK_PROCESSOR_HAS(FMA, "fma");
}
