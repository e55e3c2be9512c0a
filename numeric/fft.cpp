// Mixed-radix decimation-in-time transform with a chirp step for long prime factors.
#include "numeric/fft.h"

#include <algorithm>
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

bool IsPowerOfTwo(long n) { return n >= 1 && (n & (n - 1)) == 0; }

// exp(-2 pi i j / n), 0 <= j < n, from the cosines and sines of the first octant, each
// other root a reflection of one of them (exact), so that a table of n roots costs n / 8
// evaluations. For n not a multiple of 8 the roots are evaluated directly.
class OctantRoots {
public:
    explicit OctantRoots(long n) : n_(n), octants_(n % 8 == 0) {
        if (!octants_) return;
        const long eighth = n_ / 8;
        cos_.resize(static_cast<size_t>(eighth + 1));
        sin_.resize(static_cast<size_t>(eighth + 1));
        for (long j = 0; j <= eighth; ++j) {
            const double angle = 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n_);
            cos_[static_cast<size_t>(j)] = std::cos(angle);
            sin_[static_cast<size_t>(j)] = std::sin(angle);
        }
    }
    FftComplex operator()(long j) const {
        if (!octants_) return Root(j, n_);
        const long half = n_ / 2, quarter = n_ / 4, eighth = n_ / 8;
        const bool lower = j > half;  // 2 pi - angle: the sine changes sign
        if (lower) j = n_ - j;
        const bool left = j > quarter;  // pi - angle: the cosine changes sign
        if (left) j = half - j;
        double c, s;
        if (j > eighth) {  // pi / 2 - angle: cosine and sine trade places
            c = sin_[static_cast<size_t>(quarter - j)];
            s = cos_[static_cast<size_t>(quarter - j)];
        } else {
            c = cos_[static_cast<size_t>(j)];
            s = sin_[static_cast<size_t>(j)];
        }
        if (left) c = -c;
        if (lower) s = -s;
        return {c, -s};
    }

private:
    long n_;
    bool octants_;
    std::vector<double> cos_, sin_;
};

// The 4-point transform of a, b, c, d (pairs) into x0..x3: (a + c) +- (b + d) and
// (a - c) -+ i (b - d).
inline void Dft4(const double* a, const double* b, const double* c, const double* d, double* x0, double* x1, double* x2,
                 double* x3) {
    const double t0r = a[0] + c[0], t0i = a[1] + c[1], t1r = a[0] - c[0], t1i = a[1] - c[1];
    const double t2r = b[0] + d[0], t2i = b[1] + d[1], t3r = b[0] - d[0], t3i = b[1] - d[1];
    x0[0] = t0r + t2r;
    x0[1] = t0i + t2i;
    x2[0] = t0r - t2r;
    x2[1] = t0i - t2i;
    x1[0] = t1r + t3i;
    x1[1] = t1i - t3r;
    x3[0] = t1r - t3i;
    x3[1] = t1i + t3r;
}

// The leaves of the power-of-two transform: n <= 8 values at the stride.
void PowerOfTwoLeaf(const double* in, long stride, double* out, long n) {
    const long s = 2 * stride;
    switch (n) {
    case 1:
        out[0] = in[0];
        out[1] = in[1];
        return;
    case 2:
        out[0] = in[0] + in[s];
        out[1] = in[1] + in[s + 1];
        out[2] = in[0] - in[s];
        out[3] = in[1] - in[s + 1];
        return;
    case 4:
        Dft4(in, in + s, in + 2 * s, in + 3 * s, out, out + 2, out + 4, out + 6);
        return;
    default: {
        // 8: the 4-point transforms of the even and the odd values, joined by exp(-2 pi i k / 8).
        double e[8], o[8];
        Dft4(in, in + 2 * s, in + 4 * s, in + 6 * s, e, e + 2, e + 4, e + 6);
        Dft4(in + s, in + 3 * s, in + 5 * s, in + 7 * s, o, o + 2, o + 4, o + 6);
        const double r = std::numbers::sqrt2 / 2.0;
        const double w[8] = {o[0], o[1], r * (o[2] + o[3]), r * (o[3] - o[2]), o[5], -o[4], r * (o[7] - o[6]), -r * (o[6] + o[7])};
        for (int k = 0; k < 4; ++k) {
            out[2 * k] = e[2 * k] + w[2 * k];
            out[2 * k + 1] = e[2 * k + 1] + w[2 * k + 1];
            out[2 * k + 8] = e[2 * k] - w[2 * k];
            out[2 * k + 9] = e[2 * k + 1] - w[2 * k + 1];
        }
        return;
    }
    }
}

// The radix-4 butterflies of one level: out holds the four transforms of m values of the
// decimated subsequences, tw the twiddles (w^k, w^2k, w^3k) for k < m; those of k from k0
// to k1 - 1.
void Radix4Level(double* __restrict out, long m, const double* __restrict tw, long k0, long k1) {
    double* a = out;
    double* b = out + 2 * m;
    double* c = out + 4 * m;
    double* d = out + 6 * m;
    for (long k = k0; k < k1; ++k) {
        const double* w = tw + 6 * k;
        const double ar = a[2 * k], ai = a[2 * k + 1];
        const double br = b[2 * k] * w[0] - b[2 * k + 1] * w[1], bi = b[2 * k] * w[1] + b[2 * k + 1] * w[0];
        const double cr = c[2 * k] * w[2] - c[2 * k + 1] * w[3], ci = c[2 * k] * w[3] + c[2 * k + 1] * w[2];
        const double dr = d[2 * k] * w[4] - d[2 * k + 1] * w[5], di = d[2 * k] * w[5] + d[2 * k + 1] * w[4];
        const double t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
        const double t2r = br + dr, t2i = bi + di, t3r = br - dr, t3i = bi - di;
        a[2 * k] = t0r + t2r;
        a[2 * k + 1] = t0i + t2i;
        c[2 * k] = t0r - t2r;
        c[2 * k + 1] = t0i - t2i;
        b[2 * k] = t1r + t3i;
        b[2 * k + 1] = t1i - t3r;
        d[2 * k] = t1r - t3i;
        d[2 * k + 1] = t1i + t3r;
    }
}

// The values of an M x R array, value(j R + c) at c M + j: the transpose, tile by tile so
// that both sides move through memory in order.
template <class Value>
void GatherTiles(long M, long R, FftComplex* gathered, Value value) {
    constexpr long kTile = 16;
    for (long j0 = 0; j0 < M; j0 += kTile) {
        const long j1 = std::min(M, j0 + kTile);
        for (long c0 = 0; c0 < R; c0 += kTile) {
            const long c1 = std::min(R, c0 + kTile);
            for (long c = c0; c < c1; ++c)
                for (long j = j0; j < j1; ++j) gathered[c * M + j] = value(j * R + c);
        }
    }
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

FftPlan::FftPlan(long n, long cacheValues) : n_(n < 1 ? 1 : n), cacheValues_(cacheValues) {
    powerOfTwo_ = IsPowerOfTwo(n_);
    if (powerOfTwo_) {
        // The levels of lengths above 8, each a subsample of the roots of n.
        const OctantRoots roots(n_);
        for (long length = n_; length > 8; length /= 4) {
            const long m = length / 4, step = n_ / length;
            std::vector<double> level(static_cast<size_t>(6 * m));
            for (long k = 0; k < m; ++k)
                for (long q = 1; q <= 3; ++q) {
                    const FftComplex w = roots(q * k * step);
                    level[static_cast<size_t>(6 * k + 2 * (q - 1))] = w.real();
                    level[static_cast<size_t>(6 * k + 2 * (q - 1) + 1)] = w.imag();
                }
            levels_.push_back(std::move(level));
        }
        return;
    }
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
    if (const std::vector<long> radix = SplitRadices(); !radix.empty()) {
        long R = 1;
        for (const long r : radix) R *= r;
        // Doubles, so that the buffer is not cleared before it is filled.
        std::unique_ptr<double[]> buffer(new double[2 * static_cast<size_t>(n_)]);
        auto* gathered = reinterpret_cast<FftComplex*>(buffer.get());
        GatherTiles(n_ / R, R, gathered, [in](long i) { return in[i]; });
        Combine(gathered, out, radix);
        return;
    }
    if (powerOfTwo_) {
        PowerOfTwo(in, 1, out, n_, 0);
        return;
    }
    Stage(in, 1, 1, out, n_, 0);
}

std::vector<long> FftPlan::SplitRadices() const {
    std::vector<long> radix;
    if (n_ <= cacheValues_) return radix;
    long inner = n_;
    if (powerOfTwo_) {
        // The radix-4 levels above the leaves.
        while (inner > cacheValues_ && inner > 8 && radix.size() < levels_.size()) {
            inner /= 4;
            radix.push_back(4);
        }
        return radix;
    }
    // Levels of radices summed in their stage (a chirp level stays in the depth-first
    // transform), above the last.
    while (inner > cacheValues_ && radix.size() + 1 < radices_.size() && !chirps_[radix.size()]) {
        inner /= radices_[radix.size()];
        radix.push_back(radices_[radix.size()]);
    }
    return radix;
}

long FftPlan::GatherCount() const {
    long R = 1;
    for (const long r : SplitRadices()) R *= r;
    return R;
}

void FftPlan::TransformGathered(const FftComplex* gathered, FftComplex* out) const {
    const std::vector<long> radix = SplitRadices();
    if (radix.empty()) Forward(gathered, out);
    else Combine(gathered, out, radix);
}

// The outer levels' decimation puts value c + R j (R the product of their radices) at
// position j of inner transform c, which the depth-first transform would reach through
// the digits of c: radix-r0 digit first. Its result goes where those digits lead, at
// sum q_l m_l (m_l the span of level l's butterflies). Given the values so gathered (the
// transpose of an M x R array, M = n / R), the inner transforms run, then each outer
// level's butterflies, innermost first.
void FftPlan::Combine(const FftComplex* gathered, FftComplex* out, const std::vector<long>& radix) const {
    const size_t levels = radix.size();
    long R = 1;
    for (const long r : radix) R *= r;
    const long M = n_ / R;
    // The spans m_l and the digits of c, counted radix-r0 digit fastest.
    std::vector<long> span(levels), digit(levels, 0);
    long length = n_;
    for (size_t l = 0; l < levels; ++l) {
        span[l] = length / radix[l];
        length = span[l];
    }
    for (long c = 0; c < R; ++c) {
        long position = 0;
        for (size_t l = 0; l < levels; ++l) position += digit[l] * span[l];
        const FftComplex* values = gathered + c * M;
        if (powerOfTwo_) PowerOfTwo(values, 1, out + position, M, levels);
        else Stage(values, 1, R, out + position, M, levels);
        for (size_t l = 0; l < levels && ++digit[l] == radix[l]; ++l) digit[l] = 0;
    }
    // Level l has R_l = r0 ... r(l-1) nodes, node k's output at the position of its
    // digits; its butterflies step through the twiddles by R_l. Every node takes the same
    // twiddles: a stretch of them serves all nodes before the next is read.
    constexpr long kStretch = 256;
    std::vector<long> position;
    for (size_t l = levels; l-- > 0;) {
        long nodes = 1;
        for (size_t e = 0; e < l; ++e) nodes *= radix[e];
        position.assign(static_cast<size_t>(nodes), 0);
        std::fill(digit.begin(), digit.end(), 0);
        for (long k = 0; k < nodes; ++k) {
            for (size_t e = 0; e < l; ++e) position[static_cast<size_t>(k)] += digit[e] * span[e];
            for (size_t e = 0; e < l && ++digit[e] == radix[e]; ++e) digit[e] = 0;
        }
        const long m = span[l];
        for (long k0 = 0; k0 < m; k0 += kStretch) {
            const long k1 = std::min(m, k0 + kStretch);
            for (const long at : position) {
                if (powerOfTwo_) Radix4Level(reinterpret_cast<double*>(out + at), m, levels_[l].data(), k0, k1);
                else Butterfly(out + at, m, radix[l], nodes, k0, k1);
            }
        }
    }
}

// Decimation in time, depth first: the four transforms of the subsequences at 4 strides
// into the quarters of out, then the level's butterflies; 8 values or fewer directly.
void FftPlan::PowerOfTwo(const FftComplex* in, long stride, FftComplex* out, long n, size_t depth) const {
    auto* o = reinterpret_cast<double*>(out);
    if (n <= 8) {
        PowerOfTwoLeaf(reinterpret_cast<const double*>(in), stride, o, n);
        return;
    }
    const long m = n / 4;
    for (long q = 0; q < 4; ++q) PowerOfTwo(in + q * stride, 4 * stride, out + q * m, m, depth + 1);
    Radix4Level(o, m, levels_[depth].data(), 0, m);
}

// Transforms the n values in[0], in[inStride], ... into out[0 .. n-1]: the p decimated
// subsequences first, then the butterflies of this stage's radix p.
void FftPlan::Stage(const FftComplex* in, long inStride, long stride, FftComplex* out, long n, size_t level) const {
    const long p = radices_[level], m = n / p;
    if (m == 1) {
        for (long q = 0; q < p; ++q) out[q] = in[q * inStride];
    } else {
        for (long q = 0; q < p; ++q) Stage(in + q * inStride, inStride * p, stride * p, out + q * m, m, level + 1);
    }
    const auto& chirp = chirps_[level];
    if (!chirp) {
        Butterfly(out, m, p, stride, 0, m);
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
void FftPlan::Butterfly(FftComplex* out, long m, long p, long step, long k0, long k1) const {
    const auto tw = [&](long j) { return twiddles_[static_cast<size_t>(j * step)]; };
    switch (p) {
    case 2:
        for (long k = k0; k < k1; ++k) {
            const FftComplex a0 = out[k], a1 = out[k + m] * tw(k);
            out[k] = a0 + a1;
            out[k + m] = a0 - a1;
        }
        return;
    case 3: {
        const double h = std::sqrt(3.0) / 2.0;
        for (long k = k0; k < k1; ++k) {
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
        for (long k = k0; k < k1; ++k) {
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
    case 5: {
        // With w = exp(-2 pi i / 5): w and w^4, w^2 and w^3 are conjugate pairs, so the
        // sums and differences of a1, a4 and of a2, a3 give all four ordinates.
        const double c1 = twiddles_[static_cast<size_t>(n_ / 5)].real();
        const double s1 = -twiddles_[static_cast<size_t>(n_ / 5)].imag();
        const double c2 = twiddles_[static_cast<size_t>(2 * (n_ / 5))].real();
        const double s2 = -twiddles_[static_cast<size_t>(2 * (n_ / 5))].imag();
        for (long k = k0; k < k1; ++k) {
            const FftComplex a0 = out[k], a1 = out[k + m] * tw(k), a2 = out[k + 2 * m] * tw(2 * k),
                             a3 = out[k + 3 * m] * tw(3 * k), a4 = out[k + 4 * m] * tw(4 * k);
            const FftComplex p14 = a1 + a4, m14 = a1 - a4, p23 = a2 + a3, m23 = a2 - a3;
            const FftComplex t1 = a0 + c1 * p14 + c2 * p23, t2 = a0 + c2 * p14 + c1 * p23;
            const FftComplex u1 = s1 * m14 + s2 * m23, u2 = s2 * m14 - s1 * m23;
            const FftComplex iu1(-u1.imag(), u1.real()), iu2(-u2.imag(), u2.real());  // i u
            out[k] = a0 + p14 + p23;
            out[k + m] = t1 - iu1;
            out[k + 4 * m] = t1 + iu1;
            out[k + 2 * m] = t2 - iu2;
            out[k + 3 * m] = t2 + iu2;
        }
        return;
    }
    default:
        break;
    }
    // A short odd prime: direct sums with the p-th roots taken from the table.
    const long rootStep = n_ / p;
    FftComplex t[kDirectPrimeLimit];
    for (long k = k0; k < k1; ++k) {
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

void RealFFT(const double* x, FftComplex* out, long n, long stride) {
    if (n < 1) return;
    if (n % 2 != 0 || n < 4) {
        std::vector<FftComplex> c(static_cast<size_t>(n));
        for (long j = 0; j < n; ++j) c[static_cast<size_t>(j)] = x[j * stride];
        FftPlan(n).Transform(c.data(), out);
        return;
    }
    // z_k = x_2k + i x_2k+1 (in the upper half of out), its transform Z (into the lower
    // half); the transforms of the even and odd values are E_k = (Z_k + conj Z_h-k) / 2
    // and O_k = (Z_k - conj Z_h-k) / 2i, and X_k = E_k + w^k O_k, X_k+h = E_k - w^k O_k
    // (w = exp(-2 pi i / n)). Ordinates k and h - k are formed together from Z_k and
    // Z_h-k, which they overwrite.
    // A long transform takes z gathered as its outer levels read it (FftPlan::GatherCount).
    const long h = n / 2;
    FftComplex* z = out + h;
    const FftPlan plan(h);
    if (const long R = plan.GatherCount(); R > 1) {
        GatherTiles(h / R, R, z, [x, stride](long k) { return FftComplex(x[2 * k * stride], x[(2 * k + 1) * stride]); });
        plan.TransformGathered(z, out);
    } else {
        for (long k = 0; k < h; ++k) z[k] = {x[2 * k * stride], x[(2 * k + 1) * stride]};
        plan.Transform(z, out);
    }
    const OctantRoots roots(n);
    auto ordinates = [&](long k, FftComplex a, FftComplex b) {
        b = std::conj(b);
        const double er = 0.5 * (a.real() + b.real()), ei = 0.5 * (a.imag() + b.imag());
        const double dr = a.real() - b.real(), di = a.imag() - b.imag();
        const double orr = 0.5 * di, oi = -0.5 * dr;
        const FftComplex w = roots(k);
        const double pr = w.real() * orr - w.imag() * oi, pi = w.real() * oi + w.imag() * orr;
        out[k] = {er + pr, ei + pi};
        out[k + h] = {er - pr, ei - pi};
    };
    for (long k = 0; k <= h - k; ++k) {
        const FftComplex a = out[k], b = out[k == 0 ? 0 : h - k];
        ordinates(k, a, b);
        if (k != 0 && k != h - k) ordinates(h - k, b, a);
    }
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
