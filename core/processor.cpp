#include "core/processor.h"

#include <cstdint>  // brings the C library's version macros

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GLIBC__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <sys/platform/x86.h>
#define VOSK_CPU_FROM_LIBRARY 1
#endif

bool ProcessorHasAvx2() {
#if defined(VOSK_CPU_FROM_LIBRARY)
    return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool ProcessorHasFma() {
#if defined(VOSK_CPU_FROM_LIBRARY)
    return CPU_FEATURE_ACTIVE(FMA);
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}
