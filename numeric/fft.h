// Discrete Fourier transforms of any length.
//
// Convention: X_k = sum over p of x_p * exp(-2 pi i p k / N), k = 0 .. N-1, without scaling.
// The fast transform factors N into radices 4, 2, 3 and 5 and treats every other prime
// factor p as one stage of N/p transforms of length p; a short prime is summed directly,
// a long one through a chirp convolution of power-of-two length, so no length costs more
// than O(N log N). Plans hold their own tables: two transforms may run at once.
#pragma once
#include <complex>
#include <memory>
#include <vector>

using FftComplex = std::complex<double>;

class FftPlan {
public:
    explicit FftPlan(long n);
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    long Length() const noexcept { return n_; }

    // out[k] = X_k for the n values of in; in and out must not overlap. With inverse the
    // sign of the exponent is positive (still unscaled).
    void Transform(const FftComplex* in, FftComplex* out, bool inverse = false) const;

private:
    struct Chirp;
    void Forward(const FftComplex* in, FftComplex* out) const;
    void Stage(const FftComplex* in, long stride, FftComplex* out, long n, size_t level) const;
    void Butterfly(FftComplex* out, long m, long p, long twiddleStep) const;

    long n_;
    std::vector<long> radices_;           // in the order applied, largest span first
    std::vector<FftComplex> twiddles_;    // exp(-2 pi i j / n), j = 0 .. n-1
    std::vector<std::shared_ptr<const Chirp>> chirps_;  // by stage, for long prime radices
};

// The transform of n values given as split real and imaginary parts; out receives n
// complex values as (real, imaginary) pairs. The inputs are left unchanged; n < 1 writes
// nothing.
void MixedRadixFFT(const double* re, const double* im, double* out, long n);

// The first k ordinates of the n-point transform by direct summation; ordinates j >= n
// repeat ordinate j - n. The inputs are left unchanged.
void DirectDFT(const double* re, const double* im, double* out, long n, long k);
