// Naive dense references for the numeric kernel tests: plain triple loops over a small
// full-matrix type, written independently of the packed storage the kernels use.
#pragma once
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace ref {

// Supplies the dense matrices, random inputs and comparisons that kernel results are tested
// against. Mat is the common form: the arithmetic helpers return new matrices, FromPacked and
// ToPacked convert to and from a lower triangle stored row by row, and Rng draws test data from a
// fixed seed. Near ends the path, turning a comparison into a gtest result that names the first
// mismatch. The arithmetic helpers do not check shapes, so callers must pass matrices that
// conform.
struct Mat {
    long r = 0, c = 0;
    std::vector<double> v;  // column-major
    Mat() = default;
    Mat(long rows, long cols, double fill = 0.0) : r(rows), c(cols), v(static_cast<size_t>(rows * cols), fill) {}
    // Column j starts at offset j * r, so in a 3 x 2 matrix element (1, 1) is v[4].
    double& operator()(long i, long j) { return v[static_cast<size_t>(i + j * r)]; }
    double operator()(long i, long j) const { return v[static_cast<size_t>(i + j * r)]; }
    double* data() { return v.data(); }
    const double* data() const { return v.data(); }
};

inline Mat Mul(const Mat& a, const Mat& b) {
    Mat out(a.r, b.c);
    for (long i = 0; i < a.r; ++i)
        for (long j = 0; j < b.c; ++j) {
            double s = 0.0;
            for (long k = 0; k < a.c; ++k) s += a(i, k) * b(k, j);
            out(i, j) = s;
        }
    return out;
}

inline Mat T(const Mat& a) {
    Mat out(a.c, a.r);
    for (long i = 0; i < a.r; ++i)
        for (long j = 0; j < a.c; ++j) out(j, i) = a(i, j);
    return out;
}

inline Mat Add(const Mat& a, const Mat& b) {
    Mat out = a;
    for (size_t i = 0; i < out.v.size(); ++i) out.v[i] += b.v[i];
    return out;
}

inline Mat Identity(long n) {
    Mat out(n, n);
    for (long i = 0; i < n; ++i) out(i, i) = 1.0;
    return out;
}

// Full matrix from packed lower-by-rows storage, symmetric or lower triangular.
inline Mat FromPacked(const std::vector<double>& p, long n, bool symmetric) {
    Mat out(n, n);
    long k = 0;
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j, ++k) {
            // Row i starts at packed position i(i + 1) / 2: for n = 3, element (2, 0) is p[3].
            // Without symmetric the upper triangle keeps the zeros from construction.
            out(i, j) = p[static_cast<size_t>(k)];
            if (symmetric) out(j, i) = p[static_cast<size_t>(k)];
        }
    return out;
}

inline std::vector<double> ToPacked(const Mat& a) {
    std::vector<double> p;
    // Reads only j <= i, so whatever stands above the diagonal is dropped.
    for (long i = 0; i < a.r; ++i)
        for (long j = 0; j <= i; ++j) p.push_back(a(i, j));
    return p;
}

struct Rng {
    // The fixed seed gives every new Rng the same sequence; an extra draw in a test changes all
    // the values drawn after it.
    std::mt19937_64 gen{20240611};
    double Uniform() { return std::uniform_real_distribution<double>(-1.0, 1.0)(gen); }
    Mat Random(long r, long c) {
        Mat m(r, c);
        for (double& x : m.v) x = Uniform();
        return m;
    }
    std::vector<double> Vector(long n) {
        std::vector<double> x(static_cast<size_t>(n));
        for (double& e : x) e = Uniform();
        return x;
    }
    // A random symmetric positive definite matrix B B' + n I.
    Mat Spd(long n) {
        Mat b = Random(n, n);
        Mat s = Mul(b, T(b));
        // B B' has no negative eigenvalue, so adding n to the diagonal lifts them all to at least
        // n, up to rounding.
        for (long i = 0; i < n; ++i) s(i, i) += static_cast<double>(n);
        return s;
    }
};

inline double MaxAbs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Every element of got within tol * (1 + largest element of want) of want.
inline ::testing::AssertionResult Near(const std::vector<double>& got, const std::vector<double>& want,
                                       double tol = 1e-13) {
    // A longer got is accepted and its surplus elements are ignored.
    if (got.size() < want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " < " << want.size();
    const double scale = tol * (1.0 + MaxAbs(want));
    // The test is written as !(difference <= scale) so that a NaN on either side fails instead of
    // slipping through.
    for (size_t i = 0; i < want.size(); ++i)
        if (!(std::fabs(got[i] - want[i]) <= scale))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << got[i] << " vs " << want[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Mat& got, const Mat& want, double tol = 1e-13) {
    if (got.r != want.r || got.c != want.c)
        return ::testing::AssertionFailure() << "shape " << got.r << "x" << got.c << " vs " << want.r
                                             << "x" << want.c;
    return Near(got.v, want.v, tol);
}

}  // namespace ref
