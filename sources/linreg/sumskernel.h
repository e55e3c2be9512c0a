// The inner loops of least squares over columns held in memory: the double-double sums of
// products of one pass over the data, and the residuals of a fit. They come in two
// builds, one using the processor's fused multiply-add for the exact products and one
// splitting the factors (Dekker) where the processor has none; both give the same bits,
// since either product is exact. The build is chosen once, at the first call.
#pragma once
#include <cstdint>

// The sums over `count` rows of the columns x[0..p-1]: the packed lower triangle of the
// products x_a x_b (a >= b, by rows) and then the column sums, p(p+1)/2 + p values, each
// as hi + lo. The products are exact and every sum is carried in double-double.
using RawSumsFn = void (*)(const double* const* x, std::int64_t p, std::int64_t count, double* hi, double* lo);
// The same sums of the values taken about centres: each value x becomes x - c rounded to
// double, c = centreHi[a] + centreLo[a] for column a (null centres: every c zero, the
// values as they are), a null column reading 1. Without `products` only the p column sums
// (p values).
using CentredSumsFn = void (*)(const double* const* x, const double* centreHi, const double* centreLo, std::int64_t p,
                               std::int64_t count, bool products, double* hi, double* lo);
// out[t] = y[t] - sum_i b[i] x[i][t] for t < count, compensated (the products exact, the
// sum in double-double). A null column reads 1 (the constant).
using ResidualsFn = void (*)(const double* const* x, std::int64_t m, const double* b, const double* y,
                             std::int64_t count, double* out);

// The same sums taken block by block: add adds rows to the lanes (2 (p(p+1)/2 + p)
// kRawSumsLanes doubles, zero at the start), finish turns the lanes into the sums. Every block but the
// last must be a whole number of kRawSumsChunk rows; the sums are then those of one call of
// RawSumsFn over all the rows, to the bit.
using RawSumsAddFn = void (*)(const double* const* x, std::int64_t p, std::int64_t count, double* lanes);
using RawSumsFinishFn = void (*)(const double* lanes, std::int64_t p, double* hi, double* lo);

constexpr int kRawSumsLanes = 8;                 // independent partial sums of each sum
constexpr std::int64_t kRawSumsChunk = 512;      // rows the loops take at a time

struct SumsKernel {
    RawSumsFn rawSums;
    ResidualsFn residuals;
    CentredSumsFn centredSums;
    RawSumsAddFn addRawSums;
    RawSumsFinishFn finishRawSums;
};

// The kernel for this processor.
const SumsKernel& ActiveSumsKernel();
// Both builds, for tests comparing them; the fused one is null where the processor has no
// fused multiply-add.
const SumsKernel& PortableSumsKernel();
const SumsKernel* FusedSumsKernel();
