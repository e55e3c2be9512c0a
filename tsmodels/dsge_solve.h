// The solution of a linear rational-expectations system
//
//     G0 x(t) = G1 x(t-1) + c + Psi e(t) + Pi eta(t)
//
// with N states, s shocks e and k expectational errors eta, into the reduced form
//
//     x(t) = A x(t-1) + Z + F e(t),
//
// by the generalized Schur (QZ) decomposition of the pencil (G1, G0) reordered so that
// the stable roots come first. The unstable block is solved forwards; the expectational
// errors are eliminated through the condition that the unstable combinations stay at
// their steady value, which must be possible (existence) and leave no freedom
// (uniqueness). Every failure is a status, never a result.
#pragma once
#include <vector>

// The linear system. Matrices are column-major: g0, g1 and a2 N x N, psi N x shocks,
// pi N x errors, c N. a2 (the lead coefficients of the second and third layouts) is
// not read by the solution.
struct DsgeSystem {
    long n = 0;
    long shocks = 0;
    long errors = 0;
    std::vector<double> g0, g1, a2, psi, pi, c;

    // Sizes every array for n states, zeros everywhere.
    void Size(long states, long shockCount, long errorCount);
};

enum class DsgeStatus {
    kSolved,
    kNotUnique,          // the expectational errors are not determined (indeterminacy)
    kNoStableSolution,   // the shocks move an unstable combination no error can offset
    kSingular,           // a block that must be inverted is singular; `block` names it
    kDecompositionFailed // LAPACK failed; `code` holds its status
};

struct DsgeSolution {
    long n = 0, shocks = 0;
    long unstable = 0;                // K, the number of unstable roots
    std::vector<double> a, f, z;      // N x N, N x shocks, N
    // The forward block: N x K, K x K and K x shocks (filled when asked for).
    std::vector<double> forward0, forward1, forward2;
    // Every root as the QZ iteration gives it, before the reordering: |alpha|, beta and
    // the modulus |alpha| / beta (the missing value for beta = 0).
    std::vector<double> alphaModulus, beta, roots;
    // Why the solution failed.
    const char* block = "";
    int code = 0;
};

// Roots of modulus at least cut + 1e-7 count as unstable. forward asks for the three
// forward-block arrays.
DsgeStatus DsgeSolveSystem(const DsgeSystem& system, double cut, bool forward, DsgeSolution& out);
