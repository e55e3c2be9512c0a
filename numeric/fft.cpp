// Mixed-radix decimation-in-time transform with a chirp step for long prime factors.
#include "numeric/fft.h"

#include <cmath>
#include <numbers>

namespace {

// Primes up to this length are summed directly inside their stage; longer ones go through
// the chirp convolution, which costs O(p log p) instead of O(p^2).
constexpr long kDirectPrimeLimit = 48;

std::vector<long> Factor(long n) {
    std::vector<long> radices;
    while (n % 4 == 0) { radices.push_back(4); n /= 4; }
    while (n % 2 == 0) { radices.push_back(2); n /= 2; }
    for (long p = 3; p * p <= n; p += 2)
        while (n % p == 0) { radices.push_back(p); n /= p; }
    if (n > 1) radices.push_back(n);
    return radices;
}

// exp(-2 pi i j / n) straight from cos and sin, so no error accumulates along the table.
FftComplex Root(long long j, long n) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

// Length-p transform as a convolution with the chirp exp(-pi i j^2 / p), done by
// power-of-two transforms of length M >= 2p - 1.
struct FftPlan::Chirp {
    explicit Chirp(long p) : p(p) {
        M = 1;
        while (M < 2 * p - 1) M *= 2;
        w.resize(static_cast<size_t>(p));
        for (long j = 0; j < p; ++j) {
            // j^2 mod 2p keeps the angle small and exact before it is scaled.
            const long long r = (static_cast<long long>(j) * j) % (2LL * p);
            const double angle = -std::numbers::pi * static_cast<double>(r) / static_cast<double>(p);
            w[static_cast<size_t>(j)] = {std::cos(angle), std::sin(angle)};
        }
        plan = std::make_unique<FftPlan>(M);
        std::vector<FftComplex> b(static_cast<size_t>(M));
        b[0] = std::conj(w[0]);
        for (long j = 1; j < p; ++j)
            b[static_cast<size_t>(j)] = b[static_cast<size_t>(M - j)] = std::conj(w[static_cast<size_t>(j)]);
        spectrum.resize(static_cast<size_t>(M));
        plan->Transform(b.data(), spectrum.data());
    }

    // y = DFT(t); a and A are scratch of M values each.
    void Run(const FftComplex* t, FftComplex* y, FftComplex* a, FftComplex* A) const {
        for (long j = 0; j < p; ++j) a[j] = t[j] * w[static_cast<size_t>(j)];
        for (long j = p; j < M; ++j) a[j] = 0.0;
        plan->Transform(a, A);
        for (long j = 0; j < M; ++j) A[j] *= spectrum[static_cast<size_t>(j)];
        plan->Transform(A, a, true);
        const double scale = 1.0 / static_cast<double>(M);
        for (long k = 0; k < p; ++k) y[k] = w[static_cast<size_t>(k)] * a[k] * scale;
    }

    long p, M;
    std::vector<FftComplex> w, spectrum;
    std::unique_ptr<FftPlan> plan;
};

FftPlan::FftPlan(long n) : n_(n < 1 ? 1 : n) {
    radices_ = Factor(n_);
    twiddles_.resize(static_cast<size_t>(n_));
    for (long j = 0; j < n_; ++j) twiddles_[static_cast<size_t>(j)] = Root(j, n_);
    chirps_.resize(radices_.size());
    for (size_t s = 0; s < radices_.size(); ++s)
        if (radices_[s] > kDirectPrimeLimit) {
            // A repeated prime shares one chirp between its stages.
            for (size_t e = 0; e < s && !chirps_[s]; ++e)
                if (radices_[e] == radices_[s]) chirps_[s] = chirps_[e];
            if (!chirps_[s]) chirps_[s] = std::make_shared<const Chirp>(radices_[s]);
        }
}

FftPlan::~FftPlan() = default;

void FftPlan::Transform(const FftComplex* in, FftComplex* out, bool inverse) const {
    if (!inverse) {
        Forward(in, out);
        return;
    }
    // The inverse is the conjugate of the forward transform of the conjugate.
    std::vector<FftComplex> c(in, in + n_);
    for (auto& v : c) v = std::conj(v);
    Forward(c.data(), out);
    for (long k = 0; k < n_; ++k) out[k] = std::conj(out[k]);
}

void FftPlan::Forward(const FftComplex* in, FftComplex* out) const {
    if (n_ == 1) {
        out[0] = in[0];
        return;
    }
    Stage(in, 1, out, n_, 0);
}

// Transforms the n values in[0], in[stride], ... into out[0 .. n-1]: the p decimated
// subsequences first, then the butterflies of this stage's radix p.
void FftPlan::Stage(const FftComplex* in, long stride, FftComplex* out, long n, size_t level) const {
    const long p = radices_[level], m = n / p;
    if (m == 1) {
        for (long q = 0; q < p; ++q) out[q] = in[q * stride];
    } else {
        for (long q = 0; q < p; ++q) Stage(in + q * stride, stride * p, out + q * m, m, level + 1);
    }
    const auto& chirp = chirps_[level];
    if (!chirp) {
        Butterfly(out, m, p, stride);
    } else {
        std::vector<FftComplex> scratch(static_cast<size_t>(2 * p + 2 * chirp->M));
        FftComplex* t = scratch.data();
        FftComplex* y = t + p;
        FftComplex* a = y + p;
        FftComplex* A = a + chirp->M;
        for (long k = 0; k < m; ++k) {
            for (long q = 0; q < p; ++q) t[q] = out[k + q * m] * twiddles_[static_cast<size_t>(q * k * stride)];
            chirp->Run(t, y, a, A);
            for (long s = 0; s < p; ++s) out[k + s * m] = y[s];
        }
    }
}

// Butterflies of radix p over the m groups out[k], out[k + m], ..., out[k + (p-1) m]; the
// twiddle of element q in group k is exp(-2 pi i q k / (p m)). Only radices up to the
// direct limit come here; Stage runs the chirp for longer ones.
void FftPlan::Butterfly(FftComplex* out, long m, long p, long step) const {
    const auto tw = [&](long j) { return twiddles_[static_cast<size_t>(j * step)]; };
    switch (p) {
    case 2:
        for (long k = 0; k < m; ++k) {
            const FftComplex a0 = out[k], a1 = out[k + m] * tw(k);
            out[k] = a0 + a1;
            out[k + m] = a0 - a1;
        }
        return;
    case 3: {
        const double h = std::sqrt(3.0) / 2.0;
        for (long k = 0; k < m; ++k) {
            const FftComplex a0 = out[k], a1 = out[k + m] * tw(k), a2 = out[k + 2 * m] * tw(2 * k);
            const FftComplex s = a1 + a2, d = a1 - a2;
            const FftComplex c = a0 - 0.5 * s, r = FftComplex(d.imag() * h, -d.real() * h);
            out[k] = a0 + s;
            out[k + m] = c + r;
            out[k + 2 * m] = c - r;
        }
        return;
    }
    case 4:
        for (long k = 0; k < m; ++k) {
            const FftComplex a0 = out[k], a1 = out[k + m] * tw(k), a2 = out[k + 2 * m] * tw(2 * k),
                             a3 = out[k + 3 * m] * tw(3 * k);
            const FftComplex s02 = a0 + a2, d02 = a0 - a2, s13 = a1 + a3, d13 = a1 - a3;
            const FftComplex jd13(d13.imag(), -d13.real());  // -i (a1 - a3)
            out[k] = s02 + s13;
            out[k + m] = d02 + jd13;
            out[k + 2 * m] = s02 - s13;
            out[k + 3 * m] = d02 - jd13;
        }
        return;
    default:
        break;
    }
    // A short odd prime: direct sums with the p-th roots taken from the table.
    const long rootStep = n_ / p;
    FftComplex t[kDirectPrimeLimit];
    for (long k = 0; k < m; ++k) {
        for (long q = 0; q < p; ++q) t[q] = out[k + q * m] * tw(q * k);
        for (long s = 0; s < p; ++s) {
            FftComplex sum = t[0];
            long idx = 0;
            for (long q = 1; q < p; ++q) {
                idx += s;
                if (idx >= p) idx -= p;
                sum += t[q] * twiddles_[static_cast<size_t>(idx * rootStep)];
            }
            out[k + s * m] = sum;
        }
    }
}

void MixedRadixFFT(const double* re, const double* im, double* out, long n) {
    if (n < 1) return;
    std::vector<FftComplex> x(static_cast<size_t>(n));
    for (long j = 0; j < n; ++j) x[static_cast<size_t>(j)] = {re[j], im[j]};
    FftPlan(n).Transform(x.data(), reinterpret_cast<FftComplex*>(out));
}

void DirectDFT(const double* re, const double* im, double* out, long n, long k) {
    if (n < 1) return;
    std::vector<FftComplex> roots(static_cast<size_t>(n));
    for (long j = 0; j < n; ++j) roots[static_cast<size_t>(j)] = Root(j, n);
    for (long j = 0; j < k; ++j) {
        const long long jj = j % n;
        // Even and odd terms summed apart, then added.
        FftComplex even = 0.0, odd = 0.0;
        for (long p = 0; p < n; ++p) {
            const FftComplex term = FftComplex(re[p], im[p]) * roots[static_cast<size_t>((p * jj) % n)];
            (p % 2 == 0 ? even : odd) += term;
        }
        out[2 * j] = (even + odd).real();
        out[2 * j + 1] = (even + odd).imag();
    }
}
