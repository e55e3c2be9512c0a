// The random number generator. See random.h for the contracts.
#include "numeric/random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/missing.h"
#include "core/state.h"
#include "numeric/distributions.h"
#include "numeric/specfun.h"

namespace {

// The generator is the session's (core/state.h): xoshiro256** on its four words.
RandomGeneratorState& Generator() {
    // Seeding, draws and the recorded kernel all go through this one object, so any extra draw
    // shifts every later one in the session.
    return TheSession().random;
}

// k must lie in 1..63, since a shift by 64 is undefined; the callers pass 7 and 45.
inline std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Advances x as well as returning a value, so successive calls give different words.
std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void SeedState(std::int64_t seed) {
    std::uint64_t x = static_cast<std::uint64_t>(seed);
    RandomGeneratorState& g = Generator();
    // The mixing maps different counters to different words, so even seed 0 cannot produce the
    // all-zero state, from which xoshiro256** would never move.
    for (auto& word : g.words) word = SplitMix64(x);
    g.seed = seed;
    g.seeded = true;
}

std::uint64_t NextBits() {
    RandomGeneratorState& g = Generator();
    // A session that was never seeded behaves as if seeded with 0, so its draws are repeatable
    // too.
    if (!g.seeded) SeedState(0);
    std::uint64_t* s = g.words;
    // The output and t must be taken before the updates below change s[1].
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

}  // namespace

void SeedRandom(const std::int64_t* seed) {
    if (seed != nullptr) {
        SeedState(*seed);
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::uint64_t mix = static_cast<std::uint64_t>(now) ^ (static_cast<std::uint64_t>(ticks) << 21);
    // The mixed value is stored as the seed, so a run seeded from the clock can be repeated by
    // giving CurrentRandomSeed() to SeedRandom.
    SeedState(static_cast<std::int64_t>(SplitMix64(mix)));
}

void InstrSeed(std::int64_t seed) {
    if (seed == 0) SeedRandom(nullptr);
    else SeedRandom(&seed);
}

std::int64_t CurrentRandomSeed() { return Generator().seed; }

// Written by the fills, the Wishart and Dirichlet draws and the setter below. Single draws,
// RandomIntegers and RandomBranch leave it as it was.
double RandomLogKernel() { return Generator().logKernel; }
void SetRandomLogKernel(double value) { Generator().logKernel = value; }

double RandomUniform() {
    // The top 53 bits are used, as many as a double's significand holds. The half step makes the
    // smallest result 2^-54, so callers can take its logarithm.
    return (static_cast<double>(NextBits() >> 11) + 0.5) * 0x1.0p-53;
}

// Picks points in the square until one falls inside the unit circle, so the number of uniforms
// used varies. The second normal that v2 could supply is dropped, which leaves nothing to cache
// between calls.
double RandomNormal() {
    for (;;) {
        const double v1 = 2.0 * RandomUniform() - 1.0;
        const double v2 = 2.0 * RandomUniform() - 1.0;
        const double s = v1 * v1 + v2 * v2;
        // s > 0 protects the logarithm and the division. For v1 = 0.6 and v2 = 0, s = 0.36 and the
        // draw is about 1.43.
        if (s < 1.0 && s > 0.0) return v1 * std::sqrt(-2.0 * std::log(s) / s);
    }
}

double GammaDrawLargeShape(double shape) {
    if (!IsValidValue(shape) || !(shape > 0.0)) return MissingValue;
    // d must be positive for c to be real. RandomGamma sends shapes above 1 here and
    // GammaDrawSmallShape adds 1 first.
    const double d = shape - 1.0 / 3.0, c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        double x, v;
        do {
            x = RandomNormal();
            v = 1.0 + c * x;
        } while (v <= 0.0);
        v = v * v * v;
        const double u = RandomUniform();
        const double x2 = x * x;
        // A cheap acceptance test that settles most draws without logarithms; the exact test
        // follows only when it fails.
        if (u < 1.0 - 0.0331 * x2 * x2) return d * v;
        if (std::log(u) < 0.5 * x2 + d * (1.0 - v + std::log(v))) return d * v;
    }
}

double GammaDrawSmallShape(double shape) {
    if (!IsValidValue(shape) || !(shape > 0.0)) return MissingValue;
    // The gamma draw comes before the uniform. Swapping them would change the results of seeded
    // runs.
    const double g = GammaDrawLargeShape(shape + 1.0);
    // u^(1/shape) in logs, so that tiny shapes give tiny (not zero) values while they can.
    return g * std::exp(std::log(RandomUniform()) / shape);
}

double RandomGamma(double shape) {
    if (!IsValidValue(shape) || !(shape > 0.0)) return MissingValue;
    // A shape of exactly 1 takes the small-shape path, which uses one more uniform.
    return shape > 1.0 ? GammaDrawLargeShape(shape) : GammaDrawSmallShape(shape);
}

void RandomNormalFill(double* x, std::int64_t n) {
    double kernel = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        x[i] = RandomNormal();
        kernel -= 0.5 * x[i] * x[i];
    }
    Generator().logKernel = kernel;
}

void RandomUniformFill(double* x, std::int64_t n, double a, double b) {
    const bool ok = IsValidValue(a) && IsValidValue(b);
    for (std::int64_t i = 0; i < n; ++i) {
        // Drawn even when a bound is missing, so the generator advances by n draws either way. The
        // gamma and beta fills draw nothing for invalid shapes.
        const double u = RandomUniform();
        x[i] = ok ? a + (b - a) * u : MissingValue;
    }
    Generator().logKernel = 0.0;
}

void RandomGammaFill(double* x, std::int64_t n, double shape) {
    double kernel = 0.0;
    const bool ok = IsValidValue(shape) && shape > 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        x[i] = ok ? RandomGamma(shape) : MissingValue;
        if (ok) kernel += (shape - 1.0) * std::log(x[i]) - x[i];
    }
    Generator().logKernel = ok ? kernel : MissingValue;
}

void RandomBetaFill(double* x, std::int64_t n, double a, double b) {
    const bool ok = IsValidValue(a) && IsValidValue(b) && a > 0.0 && b > 0.0;
    double kernel = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (!ok) {
            x[i] = MissingValue;
            continue;
        }
        const double g1 = RandomGamma(a), g2 = RandomGamma(b);
        x[i] = g1 / (g1 + g2);
        // The complement is formed as g2 / (g1 + g2), because 1 - x would lose its digits when x
        // is close to 1.
        kernel += (a - 1.0) * std::log(x[i]) + (b - 1.0) * std::log(g2 / (g1 + g2));
    }
    Generator().logKernel = ok ? kernel : MissingValue;
}

void RandomStudentTFill(double* x, std::int64_t n, double nu) {
    if (!IsValidValue(nu) || !(nu > 0.0)) {
        std::fill(x, x + n, MissingValue);
        Generator().logKernel = MissingValue;
        return;
    }
    for (std::int64_t i = 0; i < n; ++i) x[i] = RandomNormal();
    // One gamma draw serves the whole vector, which makes the elements dependent. Drawing it
    // inside the loop would give independent t values, and the joint kernel below would no longer
    // fit.
    const double g = RandomGamma(0.5 * nu);
    const double scale = std::sqrt(nu / (2.0 * g));
    double tt = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        x[i] *= scale;
        tt += x[i] * x[i];
    }
    // log1p keeps accuracy when tt is small compared with nu.
    Generator().logKernel = -0.5 * (n + nu) * std::log1p(tt / nu);
}

namespace {
// One draw of a standard normal truncated to [a, b] (a < b, either may be infinite).
double TruncatedStandardNormal(double a, double b) {
    // Works with upper tail probabilities, since the lower ones crowd towards 1 and lose digits as
    // a grows.
    if (a >= 0.0) {
        double qa, qb;
        NormalCdf(a, nullptr, &qa);
        if (std::isfinite(b)) NormalCdf(b, nullptr, &qb);
        else qb = 0.0;
        // Inversion needs a tail that is not vanishingly small and an interval whose probability
        // has not cancelled to 0.
        if (qa > 1e-300 && qa - qb > 0.0) {
            // The argument runs between qb and qa. For a = 0 and b infinite it is 0.5 - 0.5u,
            // which covers the upper half.
            const double z = numeric_detail::InverseNormalUpper(qa - RandomUniform() * (qa - qb));
            return std::clamp(z, a, b);
        }
        // Beyond the range of the doubles: exponential rejection (Robert, 1995).
        const double alpha = 0.5 * (a + std::sqrt(a * a + 4.0));
        for (int i = 0; i < 100000; ++i) {
            // Proposes from an exponential of rate alpha starting at a. For a = 40, alpha is about
            // 40.02, so proposals stay close to the bound.
            const double z = a - std::log(RandomUniform()) / alpha;
            const double rho = std::exp(-0.5 * (z - alpha) * (z - alpha));
            if (RandomUniform() <= rho && z <= b) return z;
        }
        // Reached after 100000 rejections; the bound itself is returned so that the loop ends with
        // a value inside the interval.
        return a;
    }
    // Mirrors an interval on the negative side. The new lower bound is at least 0, so the
    // recursion goes one level deep.
    if (b <= 0.0) return -TruncatedStandardNormal(-b, -a);
    double pa = 0.0, pb = 1.0;
    if (std::isfinite(a)) NormalCdf(a, &pa, nullptr);
    if (std::isfinite(b)) NormalCdf(b, &pb, nullptr);
    const double p = pa + RandomUniform() * (pb - pa);
    return std::clamp(numeric_detail::InverseNormalFull(p), a, b);
}
}  // namespace

void RandomTruncatedNormalFill(double* x, std::int64_t n, double mean, double sd, double lower,
                               double upper) {
    const double inf = std::numeric_limits<double>::infinity();
    const double a = IsValidValue(lower) ? (lower - mean) / sd : -inf;
    const double b = IsValidValue(upper) ? (upper - mean) / sd : inf;
    // Written as !(a <= b) so that a NaN bound is rejected as well.
    if (!IsValidValue(mean) || !IsValidValue(sd) || !(sd > 0.0) || !(a <= b)) {
        std::fill(x, x + n, MissingValue);
        Generator().logKernel = MissingValue;
        return;
    }
    double kernel = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Equal bounds leave a single point, so no random number is used; TruncatedStandardNormal
        // expects a < b.
        const double z = (a == b) ? a : TruncatedStandardNormal(a, b);
        x[i] = mean + sd * z;
        kernel -= 0.5 * z * z;
    }
    Generator().logKernel = kernel;
}

void RandomFlipFill(double* x, std::int64_t n, double p) {
    double kernel = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        // One uniform is used per element whatever p is, so changing p does not shift later draws.
        const double u = RandomUniform();
        if (!IsValidValue(p) || p <= 0.0) x[i] = 0.0;
        else if (p >= 1.0) x[i] = 1.0;
        else {
            x[i] = u < p ? 1.0 : 0.0;
            // Only an uncertain outcome contributes; for p at or beyond 0 or 1 the probability is
            // 1 and its logarithm 0.
            kernel += x[i] == 1.0 ? std::log(p) : std::log1p(-p);
        }
    }
    Generator().logKernel = kernel;
}

void RandomWishartIdentity(double* packedOut, std::int64_t n, double r) {
    const std::int64_t size = n * (n + 1) / 2;
    // The last gamma shape is (r - n + 1) / 2, which is positive only when r > n - 1.
    if (n < 1 || !IsValidValue(r) || !(r > n - 1)) {
        std::fill(packedOut, packedOut + std::max<std::int64_t>(size, 0), MissingValue);
        Generator().logKernel = MissingValue;
        return;
    }
    std::vector<double> a(static_cast<std::size_t>(size));  // packed lower-triangular factor
    double sumLogDiag = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Element (i, j) with j <= i is stored at i(i + 1)/2 + j, so (2, 1) is at slot 4 of the 6
        // used for n = 3.
        for (std::int64_t j = 0; j < i; ++j) a[i * (i + 1) / 2 + j] = RandomNormal();
        const double g = RandomGamma(0.5 * (r - static_cast<double>(i)));
        const double d = std::sqrt(2.0 * g);
        a[i * (i + 1) / 2 + i] = d;
        sumLogDiag += std::log(d);
    }
    double trace = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = 0; j <= i; ++j) {
            double s = 0.0;
            // k stops at j because row j of the factor is zero beyond its diagonal.
            for (std::int64_t k = 0; k <= j; ++k) s += a[i * (i + 1) / 2 + k] * a[j * (j + 1) / 2 + k];
            packedOut[i * (i + 1) / 2 + j] = s;
            if (i == j) trace += s;
        }
    }
    // The determinant of W is the squared product of the factor's diagonal, so sumLogDiag is half
    // of log det W and the factor 1/2 is already included.
    Generator().logKernel = (r - n - 1.0) * sumLogDiag - 0.5 * trace;
}

void RandomDirichlet(double* out, const double* shapes, std::int64_t count) {
    double total = 0.0, kernel = 0.0, sumShape = 0.0;
    bool ok = count > 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(shapes[i]) || !(shapes[i] > 0.0)) ok = false;
    }
    if (!ok) {
        std::fill(out, out + std::max<std::int64_t>(count, 0), MissingValue);
        Generator().logKernel = MissingValue;
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // out must not share storage with shapes, as shapes[i] is read again after this write.
        out[i] = RandomGamma(shapes[i]);
        total += out[i];
        kernel += (shapes[i] - 1.0) * std::log(out[i]);
        sumShape += shapes[i] - 1.0;
    }
    for (std::int64_t i = 0; i < count; ++i) out[i] /= total;
    // Corrects the sum of logarithms for the division by total. With shapes 2 and 3, sumShape is 3
    // and 3 log(total) is subtracted.
    Generator().logKernel = kernel - std::log(total) * sumShape;
}

bool RandomIntegers(std::int64_t* out, std::int64_t count, std::int64_t lo, std::int64_t hi,
                    bool withReplacement) {
    if (count < 0 || hi < lo) return false;
    const unsigned __int128 span = static_cast<unsigned __int128>(static_cast<__int128>(hi) - lo) + 1;
    const double width = static_cast<double>(span);
    if (withReplacement) {
        for (std::int64_t i = 0; i < count; ++i) {
            auto k = static_cast<std::int64_t>(width * RandomUniform());
            // Rounding of the product can reach span, which would be one past hi.
            if (static_cast<unsigned __int128>(k) >= span) k = static_cast<std::int64_t>(span - 1);
            out[i] = static_cast<std::int64_t>(static_cast<__int128>(lo) + k);
        }
        return true;
    }
    if (static_cast<unsigned __int128>(count) > span) return false;
    const auto n = static_cast<std::int64_t>(span);  // fits: count <= span and count is int64
    // Partial Fisher-Yates shuffle of lo..hi; a sparse table of moved entries when the
    // range is much larger than the sample.
    auto drawIndex = [&](std::int64_t i) {
        // Picks from the positions not yet fixed, i to n - 1; the minimum guards against rounding
        // up to n.
        auto j = i + static_cast<std::int64_t>(static_cast<double>(n - i) * RandomUniform());
        return std::min(j, n - 1);
    };
    if (n <= 4 * count || n <= 1000000) {
        std::vector<std::int64_t> pool(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) pool[i] = i;
        for (std::int64_t i = 0; i < count; ++i) {
            std::swap(pool[i], pool[drawIndex(i)]);
            out[i] = lo + pool[i];
        }
    } else {
        // Holds only positions whose entry differs from their own index, so memory grows with
        // count and not with n. It performs the same swaps as the pool above, so both give the
        // same sample for the same uniforms.
        std::unordered_map<std::int64_t, std::int64_t> moved;
        auto valueAt = [&](std::int64_t k) {
            auto it = moved.find(k);
            return it == moved.end() ? k : it->second;
        };
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t j = drawIndex(i);
            const std::int64_t vi = valueAt(i), vj = valueAt(j);
            moved[j] = vi;
            // Later draws use positions above i, so this entry only mirrors the full swap.
            moved[i] = vj;
            out[i] = lo + vj;
        }
    }
    return true;
}

std::int64_t RandomBranch(const double* weights, std::int64_t count) {
    // Returns without using a random number.
    if (weights == nullptr || count < 1) return count;
    double total = 0.0;
    for (std::int64_t i = 0; i < count; ++i) total += weights[i];
    // Scaling by the total means the weights need not sum to 1. With weights 0.2, 0.5, 0.3 and u =
    // 0.6, the remainder goes to 0.4 and then -0.1, so branch 2 is returned.
    double u = RandomUniform() * total;
    for (std::int64_t i = 0; i < count; ++i) {
        u -= weights[i];
        if (u < 0.0) return i + 1;
    }
    // Reached when rounding leaves u at or just above 0 after the last weight, or when all weights
    // are 0.
    return count;
}
