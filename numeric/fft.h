// Discrete Fourier transforms of any length.
//
// Convention: X_k = sum over p of x_p * exp(-2 pi i p k / N), k = 0 .. N-1, without scaling.
// A power of two runs its own radix-4 transform (depth first, so that the sub-transforms
// work in cache, with a radix-8 or radix-4 leaf and one table of twiddles per level). Any
// other length factors N into radices 4, 2, 3 and 5 and treats every other prime factor p
// as one stage of N/p transforms of length p; a short prime is summed directly, a long one
// through a chirp convolution of power-of-two length, so no length costs more than
// O(N log N). Plans hold their own tables: two transforms may run at once.
#pragma once
#include <complex>
#include <memory>
#include <vector>

using FftComplex = std::complex<double>;

// Transforms longer than the caches hold run their outer levels apart: the decimation of
// those levels done at once as a blocked transpose of the values, so that every inner
// transform reads its values in order and works in cache, then the outer levels'
// butterflies. The arithmetic is that of the depth-first transform, so the results are
// the same to the bit. The default length an inner transform may have:
inline constexpr long kFftCacheValues = 1L << 15;

class FftPlan {
public:
    // cacheValues: the longest inner transform (above) of a long transform.
    explicit FftPlan(long n, long cacheValues = kFftCacheValues);
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    long Length() const noexcept { return n_; }

    // out[k] = X_k for the n values of in; in and out must not overlap. With inverse the
    // sign of the exponent is positive (still unscaled).
    void Transform(const FftComplex* in, FftComplex* out, bool inverse = false) const;

    // A long transform runs its outer levels apart (kFftCacheValues) as R inner transforms
    // of M = n / R values each: R, 1 for a transform that runs whole. TransformGathered
    // takes the values gathered as the inner transforms read them, value c + R j at
    // position c M + j (gathered and out not overlapping), and gives what Transform gives.
    long GatherCount() const;
    void TransformGathered(const FftComplex* gathered, FftComplex* out) const;

private:
    struct Chirp;
    void Forward(const FftComplex* in, FftComplex* out) const;
    // The transform of n values in[0], in[inStride], ... into out at a level whose
    // twiddles step by `step` through the table (the input stride, unless the values have
    // been gathered).
    void Stage(const FftComplex* in, long inStride, long step, FftComplex* out, long n, size_t level) const;
    // The radices of the outer levels a transform runs apart (none for one that runs
    // whole), and the transform from their input gathered.
    std::vector<long> SplitRadices() const;
    void Combine(const FftComplex* gathered, FftComplex* out, const std::vector<long>& radix) const;
    // The butterflies of groups k0 .. k1 - 1 of m (all of them: 0, m).
    void Butterfly(FftComplex* out, long m, long p, long twiddleStep, long k0, long k1) const;
    // The power-of-two transform of n values in[0], in[stride], ... into out, at the
    // depth whose twiddle table serves length n.
    void PowerOfTwo(const FftComplex* in, long stride, FftComplex* out, long n, size_t depth) const;

    long n_;
    long cacheValues_;
    bool powerOfTwo_ = false;
    std::vector<long> radices_;           // in the order applied, largest span first
    std::vector<FftComplex> twiddles_;    // exp(-2 pi i j / n), j = 0 .. n-1 (not a power of two)
    std::vector<std::shared_ptr<const Chirp>> chirps_;  // by stage, for long prime radices
    // A power of two: per depth the twiddles w^k, w^2k, w^3k (w = exp(-2 pi i / L), L the
    // length combined there) for k < L / 4, as (re, im) pairs.
    std::vector<std::vector<double>> levels_;
};

// The transform of n real values x[0], x[stride], ...: for an even n through one complex
// transform of n/2 values, the halves of the spectrum then separated; out (not
// overlapping x) receives all n ordinates. The results agree with the complex transform
// of the values to rounding.
void RealFFT(const double* x, FftComplex* out, long n, long stride = 1);

// The transform of n values given as split real and imaginary parts; out receives n
// complex values as (real, imaginary) pairs. The inputs are left unchanged; n < 1 writes
// nothing.
void MixedRadixFFT(const double* re, const double* im, double* out, long n);

// The first k ordinates of the n-point transform by direct summation; ordinates j >= n
// repeat ordinate j - n. The inputs are left unchanged.
void DirectDFT(const double* re, const double* im, double* out, long n, long k);
