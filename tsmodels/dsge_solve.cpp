#include "tsmodels/dsge_solve.h"

#include <algorithm>
#include <cmath>

#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/lapack_binding.h"
#include "numeric/matops.h"
#include "numeric/qrsvd.h"

void DsgeSystem::Size(long states, long shockCount, long errorCount) {
    n = states;
    shocks = shockCount;
    errors = errorCount;
    const auto nn = static_cast<std::size_t>(states * states);
    g0.assign(nn, 0.0);
    g1.assign(nn, 0.0);
    a2.assign(nn, 0.0);
    psi.assign(static_cast<std::size_t>(states * shockCount), 0.0);
    pi.assign(static_cast<std::size_t>(states * errorCount), 0.0);
    c.assign(static_cast<std::size_t>(states), 0.0);
}

namespace {

// A dense column-major block.
struct Mat {
    long r = 0, c = 0;
    std::vector<double> v;
    Mat() = default;
    Mat(long rows, long columns) : r(rows), c(columns), v(static_cast<std::size_t>(rows * columns), 0.0) {}
    Mat(long rows, long columns, const std::vector<double>& values) : r(rows), c(columns), v(values) {
        v.resize(static_cast<std::size_t>(rows * columns), 0.0);
    }
    double& operator()(long i, long j) { return v[static_cast<std::size_t>(i + j * r)]; }
    double operator()(long i, long j) const { return v[static_cast<std::size_t>(i + j * r)]; }
};

Mat operator*(const Mat& a, const Mat& b) {
    Mat out(a.r, b.c);
    if (a.r > 0 && b.c > 0 && a.c > 0) MulMatMat(a.v.data(), b.v.data(), out.v.data(), a.r, a.c, b.c);
    return out;
}

Mat operator-(Mat a, const Mat& b) {
    for (std::size_t i = 0; i < a.v.size(); ++i) a.v[i] -= b.v[i];
    return a;
}

Mat Part(const Mat& a, long row, long column, long rows, long columns) {
    Mat out(rows, columns);
    for (long j = 0; j < columns; ++j)
        for (long i = 0; i < rows; ++i) out(i, j) = a(row + i, column + j);
    return out;
}

void Place(Mat& a, const Mat& block, long row, long column) {
    for (long j = 0; j < block.c; ++j)
        for (long i = 0; i < block.r; ++i) a(row + i, column + j) = block(i, j);
}

Mat Transposed(const Mat& a) {
    Mat out(a.c, a.r);
    for (long j = 0; j < a.c; ++j)
        for (long i = 0; i < a.r; ++i) out(j, i) = a(i, j);
    return out;
}

Mat Identity(long n) {
    Mat out(n, n);
    for (long i = 0; i < n; ++i) out(i, i) = 1.0;
    return out;
}

double LargestAbsolute(const Mat& a) {
    double m = 0.0;
    for (double x : a.v) m = std::max(m, std::fabs(x));
    return m;
}

bool AllFinite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The inverse of a square block; false when a pivot falls below the elimination's limit
// or the inverse is not finite.
bool Invert(Mat& a) {
    if (a.r == 0) return true;
    if (InvertGaussJordan(a.v.data(), a.r, nullptr, nullptr, nullptr) != 0) return false;
    return AllFinite(a.v);
}

// The singular value decomposition of the m x n block with its numerical rank: b = U
// diag(s) V' over the rank's leading columns of U (m x rank) and V (n x rank).
struct RankedSvd {
    Mat u, v;
    std::vector<double> s;
    long rank = 0;
    bool ok = true;
};

RankedSvd Decompose(const Mat& b) {
    RankedSvd d;
    const long m = b.r, n = b.c;
    if (m == 0 || n == 0) {
        d.u = Mat(m, 0);
        d.v = Mat(n, 0);
        return d;
    }
    // Of the block itself when it has at least as many rows as columns, else of its
    // transpose (b' = U2 S V2' gives b = V2 S U2').
    const bool tall = m >= n;
    const Mat work = tall ? b : Transposed(b);
    const long rows = work.r, columns = work.c;
    std::vector<double> a(work.v), s(static_cast<std::size_t>(columns)), v(static_cast<std::size_t>(columns * columns));
    std::vector<double> scratch(static_cast<std::size_t>(rows));
    if (DecomposeSVD(a.data(), rows, columns, s.data(), v.data(), scratch.data()) != 0) {
        d.ok = false;
        return d;
    }
    const Mat left(rows, columns, a), right(columns, columns, v);
    const double largest = s.empty() ? 0.0 : s[0];
    const double floor = 1e-10 * std::max(1.0, largest);
    long rank = 0;
    while (rank < columns && s[static_cast<std::size_t>(rank)] > floor) ++rank;
    d.rank = rank;
    d.s.assign(s.begin(), s.begin() + rank);
    d.u = tall ? Part(left, 0, 0, m, rank) : Part(right, 0, 0, m, rank);
    d.v = tall ? Part(right, 0, 0, n, rank) : Part(left, 0, 0, n, rank);
    return d;
}

// The matrix Phi (J x K) with Q1'Pi = Phi Q2'Pi, from N2 = Q2'Pi (K x errors) and
// N1 = Q1'Pi (J x errors). The unstable combinations are held at zero when the
// expectational errors can offset every shock there (the columns of Q2'Psi, shocks,
// lie in the column space of N2: existence) and the stable combinations then receive a
// determined part of those errors (the rows of N1 lie in the row space of N2:
// uniqueness). Singular values that are zero to working precision take no part, so that
// nothing is divided by them.
DsgeStatus SolveExpectationalErrors(const Mat& n2, const Mat& n1, const Mat& shocks, Mat& phi) {
    const long J = n1.r, K = n2.r;
    phi = Mat(J, K);
    const RankedSvd d = Decompose(n2);
    if (!d.ok) return DsgeStatus::kDecompositionFailed;
    const Mat ut = Transposed(d.u);
    const Mat reached = d.u * (ut * shocks);
    if (LargestAbsolute(shocks - reached) > 1e-10 * std::max(1.0, LargestAbsolute(shocks)))
        return DsgeStatus::kNoStableSolution;
    const Mat projected = n1 * d.v * Transposed(d.v);
    if (LargestAbsolute(n1 - projected) >= 1e-12 * std::max(1.0, LargestAbsolute(n1))) return DsgeStatus::kNotUnique;
    Mat scaled = n1 * d.v;  // J x rank, then divided by the singular values
    for (long j = 0; j < d.rank; ++j)
        for (long i = 0; i < J; ++i) scaled(i, j) /= d.s[static_cast<std::size_t>(j)];
    phi = scaled * ut;
    return DsgeStatus::kSolved;
}

DsgeStatus Singular(DsgeSolution& out, const char* block) {
    out.block = block;
    return DsgeStatus::kSingular;
}

DsgeStatus Failed(DsgeSolution& out, int code) {
    out.code = code;
    return DsgeStatus::kDecompositionFailed;
}

}  // namespace

DsgeStatus DsgeSolveSystem(const DsgeSystem& system, double cut, bool forward, DsgeSolution& out) {
    const long N = system.n, s = system.shocks, e = system.errors;
    out = DsgeSolution{};
    out.n = N;
    out.shocks = s;
    const Mat g0(N, N, system.g0), g1(N, N, system.g1), psi(N, s, system.psi), pi(N, e, system.pi),
        c(N, 1, system.c);
    if (N == 0) return DsgeStatus::kSolved;

    // G0 = Q0 R; the pencil (Q0'G1, R) has R upper triangular already.
    Mat q(N, N), t(N, N), z(N, N);
    std::vector<double> work;
    if (const int rc = DecomposeQR(g0.v.data(), N, q.v.data(), t.v.data(), work); rc != 0) return Failed(out, rc);
    Mat sm = Transposed(q) * g1;
    std::vector<double> alphar(static_cast<std::size_t>(N)), alphai(alphar.size()), beta(alphar.size());
    if (const int rc = QzDecompose(sm.v.data(), t.v.data(), q.v.data(), z.v.data(), N, alphar.data(), alphai.data(),
                                   beta.data());
        rc != 0)
        return Failed(out, rc);

    // A root alpha / beta with both parts zero to working precision means that G0 and G1
    // share a null direction: the equations leave a combination of states free.
    const double scale = std::max({1.0, LargestAbsolute(g0), LargestAbsolute(g1)});
    std::vector<int> stable(static_cast<std::size_t>(N), 0);
    out.alphaModulus.resize(static_cast<std::size_t>(N));
    out.beta = beta;
    out.roots.resize(static_cast<std::size_t>(N));
    long stableCount = 0;
    for (long i = 0; i < N; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double modulus = std::hypot(alphar[k], alphai[k]);
        out.alphaModulus[k] = modulus;
        out.roots[k] = beta[k] == 0.0 ? MissingValue : modulus / beta[k];
        stable[k] = modulus < (cut + 1e-7) * beta[k] ? 1 : 0;
        stableCount += stable[k];
        if (modulus <= 1e-10 * scale && std::fabs(beta[k]) <= 1e-10 * scale) return Singular(out, "G0 and G1");
    }
    long J = N;
    if (stableCount < N) {
        J = 0;
        if (const int rc = QzReorder(stable.data(), sm.v.data(), t.v.data(), q.v.data(), z.v.data(), N, alphar.data(),
                                     alphai.data(), beta.data(), &J);
            rc != 0)
            return Failed(out, rc);
    }
    const long K = N - J;
    out.unstable = K;
    const Mat qt = Transposed(q);
    const Mat q1t = Part(qt, 0, 0, J, N), q2t = Part(qt, J, 0, K, N);
    const Mat q2tPsi = q2t * psi;

    Mat phi;
    const DsgeStatus status = SolveExpectationalErrors(q2t * pi, q1t * pi, q2tPsi, phi);
    if (status != DsgeStatus::kSolved) return status;

    const Mat s11 = Part(sm, 0, 0, J, J), s12 = Part(sm, 0, J, J, K), s22 = Part(sm, J, J, K, K);
    const Mat t11 = Part(t, 0, 0, J, J), t12 = Part(t, 0, J, J, K), t22 = Part(t, J, J, K, K);
    Mat t11Inverse = t11;
    if (!Invert(t11Inverse)) return Singular(out, "T11");

    // W = Z [[T11^-1, T11^-1 (Phi T22 - T12)], [0, I]].
    Mat x(N, N);
    Place(x, t11Inverse, 0, 0);
    Place(x, t11Inverse * (phi * t22 - t12), 0, J);
    Place(x, Identity(K), J, J);
    const Mat w = z * x;

    Mat top(J, N);  // [S11, S12 - Phi S22]
    Place(top, s11, 0, 0);
    Place(top, s12 - phi * s22, 0, J);
    const Mat a = Part(z, 0, 0, N, J) * t11Inverse * top * Transposed(z);

    const Mat h1 = q1t - phi * q2t;  // the stable rows with the errors eliminated
    const Mat wStable = Part(w, 0, 0, N, J);
    const Mat f = wStable * (h1 * psi);

    Mat gap = t22 - s22;
    if (!Invert(gap)) return Singular(out, "T22-S22");
    Mat constant(N, 1);
    Place(constant, h1 * c, 0, 0);
    Place(constant, gap * (q2t * c), J, 0);
    const Mat zc = w * constant;

    if (forward) {
        Mat s22Inverse = s22;
        if (!Invert(s22Inverse)) return Singular(out, "S22");
        Mat minus = Part(w, 0, J, N, K);
        for (double& v : minus.v) v = -v;
        out.forward0 = minus.v;
        out.forward1 = (s22Inverse * t22).v;
        out.forward2 = (s22Inverse * q2tPsi).v;
    }
    if (!AllFinite(a.v) || !AllFinite(f.v) || !AllFinite(zc.v) || !AllFinite(out.forward0) ||
        !AllFinite(out.forward1) || !AllFinite(out.forward2))
        return Singular(out, "the solution");
    out.a = a.v;
    out.f = f.v;
    out.z = zc.v;
    return DsgeStatus::kSolved;
}
