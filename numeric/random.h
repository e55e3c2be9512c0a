// The system's random number generator: the session's xoshiro256** generator
// (core/state.h; Blackman and Vigna, 2018; passes BigCrush and PractRand), seeded through
// splitmix64 from a 64-bit seed, so that a seeded run gives the same draws on every
// machine and build. Every draw advances the state; no value is cached between calls.
//
// Each fill records the log density kernel of its draws (up to a constant) as the
// last-draw kernel that RandomLogKernel() reads.
#pragma once
#include <cstdint>

// Seeds the generator: with a seed, reproducibly from it; with null, from the clock.
void SeedRandom(const std::int64_t* seed);
// The seed instruction's action: 0 seeds from the clock, any other value from itself.
// (Registered with the instruction dispatcher under the name SEED.)
void InstrSeed(std::int64_t seed);
// The seed used by the last SeedRandom call.
std::int64_t CurrentRandomSeed();

// The next uniform draw on (0, 1): (k + 0.5) / 2^53 for 53 random bits k, so that
// neither 0 nor 1 occurs.
double RandomUniform();
// A standard normal draw (polar method).
double RandomNormal();
// A gamma draw of scale 1: Marsaglia-Tsang for shape above 1 (GammaDrawLargeShape),
// the shape + 1 draw times u^(1/shape) for shape at most 1 (GammaDrawSmallShape).
// Missing for a shape that is missing or not positive.
double GammaDrawLargeShape(double shape);
double GammaDrawSmallShape(double shape);
double RandomGamma(double shape);

// Fills; n values each.
void RandomNormalFill(double* x, std::int64_t n);                       // kernel -0.5 Σx²
void RandomUniformFill(double* x, std::int64_t n, double a, double b);  // kernel 0
void RandomGammaFill(double* x, std::int64_t n, double shape);          // Σ((s-1)log g - g)
void RandomBetaFill(double* x, std::int64_t n, double a, double b);     // Σ((a-1)log x + (b-1)log(1-x))
// One multivariate t vector: n standard normals times sqrt(ν/(2g)), g one gamma(ν/2)
// draw; kernel -0.5 (n + ν) log(1 + t't/ν).
void RandomStudentTFill(double* x, std::int64_t n, double nu);
// Normal (mean, sd) truncated to [lower, upper]; a missing bound is open. Draws by
// inversion through the accurate distribution function; kernel -0.5 Σ((x-mean)/sd)².
// Missing values when sd <= 0 or lower > upper.
void RandomTruncatedNormalFill(double* x, std::int64_t n, double mean, double sd, double lower,
                               double upper);
// 1 with probability p (u < p), else 0; all 1 for p >= 1, all 0 for p <= 0 or missing.
// Kernel Σ log of the probabilities of the outcomes.
void RandomFlipFill(double* x, std::int64_t n, double p);
// Wishart(I, r) of order n into packed storage by the Bartlett construction:
// W = A A', A lower triangular with standard normals below the diagonal and
// A_ii = sqrt(2 g_i), g_i a gamma((r - i + 1)/2) draw (i = 1..n). Kernel
// ((r - n - 1)/2) log det W - tr(W)/2. Missing values unless r > n - 1.
void RandomWishartIdentity(double* packedOut, std::int64_t n, double r);
// Dirichlet draw: one gamma draw per shape, normalised; kernel
// Σ(α_i - 1) log g_i - log(Σg) Σ(α_i - 1). Missing values for a shape that is not positive.
void RandomDirichlet(double* out, const double* shapes, std::int64_t count);

// count integers uniform on lo..hi, with replacement (lo + trunc((hi - lo + 1)u)) or
// without (a partial shuffle). Returns false, leaving out untouched, when hi < lo or
// when count exceeds hi - lo + 1 without replacement.
bool RandomIntegers(std::int64_t* out, std::int64_t count, std::int64_t lo, std::int64_t hi,
                    bool withReplacement);
// u·Σp reduced by p_1, p_2, ... in turn: the first i (1-based) at which it falls below
// 0, or count when none does.
std::int64_t RandomBranch(const double* weights, std::int64_t count);

// The log kernel recorded by the most recent draw.
double RandomLogKernel();
void SetRandomLogKernel(double value);
