/*
 * Computes eigenvalues and eigenvectors by two independent routes, each a direct reduction
 * followed by an iteration that must be called in that order. The symmetric route turns a packed
 * matrix into a tridiagonal one and hands its diagonal, subdiagonal and accumulated transformation
 * to a QL iteration, which rotates that transformation into the eigenvectors. The complex route
 * reduces a general matrix to Hessenberg form with its unitary factor, then chases shifted QR
 * rotations down to a triangular form and back-substitutes for the eigenvectors. The complex
 * routines work on interleaved copies of the split real and imaginary arrays and write these back
 * at the end.
 */
#include "numeric/eigen.h"

#include <cmath>
#include <complex>
#include <vector>

#include "core/missing.h"
#include "numeric/machine.h"

using Cx = std::complex<double>;

// Works from the last row up: each step reflects row i so that only its entry next to the diagonal
// survives, then updates the leading block. A second pass, from the first row down, multiplies the
// stored reflections together in the same array.
void TridiagonalizeSymmetric(const double* S, long n, double* vectors, double* diagonal,
                             double* work) {
    if (n <= 0) return;
    auto a = [vectors, n](long i, long j) -> double& { return vectors[i + j * n]; };
    double* d = diagonal;
    double* e = work;
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j) a(i, j) = a(j, i) = S[PackedIndex(i, j)];
    for (long i = n - 1; i > 0; --i) {
        const long l = i - 1;
        double h = 0.0;
        if (l > 0) {
            double scale = 0.0;
            for (long k = 0; k <= l; ++k) scale += std::fabs(a(i, k));
            // A row that is already zero needs no reflection. h stays 0, and the second pass reads
            // that as nothing to apply.
            if (scale == 0.0) {
                e[i] = a(i, l);
            } else {
                // Dividing by the row's absolute sum keeps the squares from overflowing or
                // underflowing; e[i] is multiplied back by it.
                for (long k = 0; k <= l; ++k) {
                    a(i, k) /= scale;
                    h += a(i, k) * a(i, k);
                }
                double f = a(i, l);
                // g takes the sign opposite to f so that f - g cannot cancel. Ignoring the scale,
                // a row (3, 4) gives h = 25, g = -5, then h = 45 and the vector u = (3, 9), so h
                // is half of u'u = 90.
                double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                a(i, l) = f - g;
                f = 0.0;
                for (long j = 0; j <= l; ++j) {
                    // Column i keeps u / h for the second pass, while row i keeps u itself.
                    a(j, i) = a(i, j) / h;
                    g = 0.0;
                    // Only the lower triangle of the leading block is kept current, so the product
                    // with u switches to a(k, j) past the diagonal.
                    for (long k = 0; k <= j; ++k) g += a(j, k) * a(i, k);
                    for (long k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
                    // The positions of e below i are free as scratch here; their final subdiagonal
                    // values are written by later steps.
                    e[j] = g / h;
                    f += e[j] * a(i, j);
                }
                const double hh = f / (h + h);
                for (long j = 0; j <= l; ++j) {
                    f = a(i, j);
                    // e[j] must be corrected before row j is updated, because that row uses
                    // e[0..j] in corrected form.
                    e[j] = g = e[j] - hh * f;
                    for (long k = 0; k <= j; ++k) a(j, k) -= f * e[k] + g * a(i, k);
                }
            }
        } else {
            e[i] = a(i, l);
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
    for (long i = 0; i < n; ++i) {
        const long l = i - 1;
        // d[i] still holds h from the first pass, so it is tested before the true diagonal element
        // replaces it.
        if (d[i] != 0.0) {
            for (long j = 0; j <= l; ++j) {
                double g = 0.0;
                for (long k = 0; k <= l; ++k) g += a(i, k) * a(k, j);
                for (long k = 0; k <= l; ++k) a(k, j) -= g * a(k, i);
            }
        }
        d[i] = a(i, i);
        a(i, i) = 1.0;
        // Clearing row and column i leaves an identity border, which the next, larger reflection
        // expects around the product built so far.
        for (long j = 0; j <= l; ++j) a(j, i) = a(i, j) = 0.0;
    }
}

int EigenTridiagonalQL(long n, double* vectors, double* values, double* work) {
    if (n <= 0) return 0;
    auto z = [vectors, n](long i, long j) -> double& { return vectors[i + j * n]; };
    double* d = values;
    double* e = work;
    auto fail = [&] {
        for (long i = 0; i < n; ++i) d[i] = MissingValue;
        for (long i = 0; i < n * n; ++i) vectors[i] = MissingValue;
        return 1;
    };
    for (long i = 0; i < n; ++i)
        if (!IsValidValue(d[i]) || !IsValidValue(e[i])) return fail();
    // After the shift e[i] couples d[i] with d[i + 1], and the last position is a zero end marker.
    for (long i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    for (long l = 0; l < n; ++l) {
        int iter = 0;
        long m;
        do {
            // Finds the first negligible coupling at or after l. If that is l itself, d[l] has
            // converged; otherwise the sweep covers l..m.
            for (m = l; m < n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) <= kDoubleEpsilon * dd) break;
            }
            if (m != l) {
                // Up to 60 sweeps are allowed for each eigenvalue.
                if (iter++ == 60) return fail();
                double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
                double r = std::hypot(g, 1.0);
                // The shift is the eigenvalue of the leading 2 x 2 block nearer d[l]; copysign
                // keeps the denominator from cancelling. With both diagonals 2 and coupling 1, g =
                // 0 and r = 1, so the shift is 2 - 1 = 1, one of the eigenvalues 1 and 3.
                g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
                double s = 1.0, c = 1.0, p = 0.0;
                long i;
                for (i = m - 1; i >= l; --i) {
                    double f = s * e[i];
                    const double b = c * e[i];
                    e[i + 1] = (r = std::hypot(f, g));
                    // A zero rotation length means the block has split early: the pending p is
                    // taken off and the search for m starts again.
                    if (r == 0.0) {
                        d[i + 1] -= p;
                        e[m] = 0.0;
                        break;
                    }
                    s = f / r;
                    c = g / r;
                    g = d[i + 1] - p;
                    r = (d[i] - g) * s + 2.0 * c * b;
                    d[i + 1] = g + (p = s * r);
                    g = c * r - b;
                    for (long k = 0; k < n; ++k) {
                        f = z(k, i + 1);
                        z(k, i + 1) = s * z(k, i) + c * f;
                        z(k, i) = c * z(k, i) - s * f;
                    }
                }
                // r can also be zero after a complete sweep; i >= l tells the early break apart
                // from that case.
                if (r == 0.0 && i >= l) continue;
                d[l] -= p;
                e[l] = g;
                e[m] = 0.0;
            }
        } while (m != l);
    }
    // Selection sort into decreasing order, moving each eigenvector column along with its value.
    for (long i = 0; i < n; ++i) {
        long k = i;
        for (long j = i + 1; j < n; ++j)
            if (d[j] > d[k]) k = j;
        if (k != i) {
            std::swap(d[i], d[k]);
            for (long r = 0; r < n; ++r) std::swap(z(r, i), z(r, k));
        }
    }
    return 0;
}

namespace {

// Column-major complex matrix whose entries start at zero; the Hessenberg reduction relies on this
// when it sets only the diagonal of Q.
struct CMat {
    long n;
    std::vector<Cx> v;
    CMat(long size) : n(size), v(static_cast<size_t>(size * size)) {}
    Cx& operator()(long i, long j) { return v[static_cast<size_t>(i + j * n)]; }
};

CMat Load(const double* re, const double* im, long n) {
    CMat m(n);
    for (long i = 0; i < n * n; ++i) m.v[i] = Cx(re[i], im[i]);
    return m;
}

void Store(const CMat& m, double* re, double* im) {
    for (size_t i = 0; i < m.v.size(); ++i) {
        re[i] = m.v[i].real();
        im[i] = m.v[i].imag();
    }
}

}  // namespace

void ComplexHessenbergReduce(double* aRe, double* aIm, long n, double* qRe, double* qIm) {
    if (n <= 0) return;
    CMat h = Load(aRe, aIm, n);
    CMat q(n);
    for (long i = 0; i < n; ++i) q(i, i) = 1.0;
    std::vector<Cx> v(static_cast<size_t>(n));
    for (long k = 0; k + 2 < n; ++k) {
        double norm = 0.0;
        for (long i = k + 1; i < n; ++i) norm += std::norm(h(i, k));
        norm = std::sqrt(norm);
        if (norm == 0.0) continue;
        const Cx x0 = h(k + 1, k);
        const Cx phase = std::abs(x0) > 0.0 ? x0 / std::abs(x0) : Cx(1.0);
        // Giving alpha the phase opposite to x0 makes the subtraction below add magnitudes. For a
        // column (3, 4), alpha = -5 and v = (8, 4) before scaling, and the reflection maps the
        // column to (-5, 0).
        const Cx alpha = -phase * norm;
        for (long i = k + 1; i < n; ++i) v[i] = h(i, k);
        v[k + 1] -= alpha;
        double vn = 0.0;
        for (long i = k + 1; i < n; ++i) vn += std::norm(v[i]);
        vn = std::sqrt(vn);
        if (vn == 0.0) continue;
        for (long i = k + 1; i < n; ++i) v[i] /= vn;
        // H = (I - 2 v v^H) H (I - 2 v v^H), Q = Q (I - 2 v v^H)
        for (long j = k; j < n; ++j) {
            Cx s = 0.0;
            for (long i = k + 1; i < n; ++i) s += std::conj(v[i]) * h(i, j);
            for (long i = k + 1; i < n; ++i) h(i, j) -= 2.0 * v[i] * s;
        }
        // The right-hand factor acts on whole rows of H, and the same reflection accumulates in Q
        // so that A = Q H Q^H keeps holding.
        for (long i = 0; i < n; ++i) {
            Cx s = 0.0, t = 0.0;
            for (long j = k + 1; j < n; ++j) {
                s += h(i, j) * v[j];
                t += q(i, j) * v[j];
            }
            for (long j = k + 1; j < n; ++j) {
                h(i, j) -= 2.0 * s * std::conj(v[j]);
                q(i, j) -= 2.0 * t * std::conj(v[j]);
            }
        }
        // These entries are zero in theory; storing exact zeros removes the rounding residue.
        for (long i = k + 2; i < n; ++i) h(i, k) = 0.0;
    }
    Store(h, aRe, aIm);
    Store(q, qRe, qIm);
}

int ComplexHessenbergQR(double* hRe, double* hIm, long n, double* qRe, double* qIm, double* wRe,
                        double* wIm, double* vRe, double* vIm) {
    if (n <= 0) return 0;
    CMat h = Load(hRe, hIm, n);
    CMat z = Load(qRe, qIm, n);
    auto fail = [&] {
        for (long i = 0; i < n; ++i) wRe[i] = wIm[i] = MissingValue;
        for (long i = 0; i < n * n; ++i) vRe[i] = vIm[i] = MissingValue;
        return 1;
    };
    double anorm = 0.0;
    for (const Cx& x : h.v) {
        if (!IsValidValue(x.real()) || !IsValidValue(x.imag())) return fail();
        anorm = std::fmax(anorm, std::abs(x));
    }
    long hi = n - 1;
    int iter = 0, total = 0;
    while (hi > 0) {
        // Scans up from hi for a negligible subdiagonal entry, so that l..hi is the active block.
        // The largest modulus in H stands in when both neighbouring diagonal entries are zero.
        long l = hi;
        for (; l > 0; --l) {
            const double scale = std::abs(h(l - 1, l - 1)) + std::abs(h(l, l));
            const double tiny = kDoubleEpsilon * (scale > 0.0 ? scale : anorm);
            if (std::abs(h(l, l - 1)) <= tiny) {
                h(l, l - 1) = 0.0;
                break;
            }
        }
        if (l == hi) {
            --hi;
            iter = 0;
            continue;
        }
        if (++iter > 60 || ++total > 100 * n) return fail();
        Cx mu;
        // On iterations 10, 21, 32 and so on a different shift is used, to break a cycle the usual
        // one could be caught in.
        if (iter % 11 == 10) {
            mu = h(hi, hi) + Cx(std::abs(h(hi, hi - 1).real()), std::abs(h(hi, hi - 1).imag()));
        } else {
            const Cx a = h(hi - 1, hi - 1), b = h(hi - 1, hi), c = h(hi, hi - 1), d = h(hi, hi);
            const Cx half = 0.5 * (a - d);
            const Cx disc = std::sqrt(half * half + b * c);
            const Cx m1 = 0.5 * (a + d) + disc, m2 = 0.5 * (a + d) - disc;
            // Takes the eigenvalue of the trailing 2 x 2 block closer to its last entry. For a =
            // 2, b = c = 1, d = 0 the candidates are about 2.414 and -0.414, and the second is
            // chosen.
            mu = std::abs(m1 - d) < std::abs(m2 - d) ? m1 : m2;
        }
        // The shift enters only through the first rotation. Each rotation then creates an entry at
        // (k + 2, k), which the next one removes, until it leaves the block at hi.
        for (long k = l; k < hi; ++k) {
            Cx x, y;
            if (k == l) {
                x = h(l, l) - mu;
                y = h(l + 1, l);
            } else {
                x = h(k, k - 1);
                y = h(k + 1, k - 1);
            }
            const double ax = std::abs(x), ay = std::abs(y);
            if (ay == 0.0) continue;
            const double nr = std::hypot(ax, ay);
            double c;
            Cx s;
            if (ax == 0.0) {
                c = 0.0;
                s = std::conj(y) / ay;
            } else {
                // c is real and s carries the phases, so the pair (x, y) becomes (phase of x times
                // nr, 0). For x = 3, y = 4: c = 0.6, s = 0.8, giving (5, 0).
                c = ax / nr;
                s = (x / ax) * std::conj(y) / nr;
            }
            // Columns run to n - 1, beyond the active block, because the eigenvectors need the
            // complete triangular form.
            for (long j = (k > l ? k - 1 : l); j < n; ++j) {
                const Cx h1 = h(k, j), h2 = h(k + 1, j);
                h(k, j) = c * h1 + s * h2;
                h(k + 1, j) = -std::conj(s) * h1 + c * h2;
            }
            const long last = std::min(k + 2, hi);
            for (long i = 0; i <= last; ++i) {
                const Cx h1 = h(i, k), h2 = h(i, k + 1);
                h(i, k) = h1 * c + h2 * std::conj(s);
                h(i, k + 1) = -h1 * s + h2 * c;
            }
            for (long i = 0; i < n; ++i) {
                const Cx z1 = z(i, k), z2 = z(i, k + 1);
                z(i, k) = z1 * c + z2 * std::conj(s);
                z(i, k + 1) = -z1 * s + z2 * c;
            }
            if (k > l) h(k + 1, k - 1) = 0.0;
        }
    }
    // Eigenvectors of the triangular Schur form by back substitution, then times Z.
    const double small = std::fmax(kDoubleEpsilon * anorm, 1e-300);
    std::vector<Cx> x(static_cast<size_t>(n));
    CMat vec(n);
    for (long k = 0; k < n; ++k) {
        const Cx lambda = h(k, k);
        for (long i = 0; i < n; ++i) x[i] = 0.0;
        x[k] = 1.0;
        // Solves (T - lambda I) x = 0 upwards from x[k] = 1; entries after k stay zero.
        for (long j = k - 1; j >= 0; --j) {
            Cx s = 0.0;
            for (long l = j + 1; l <= k; ++l) s += h(j, l) * x[l];
            Cx den = h(j, j) - lambda;
            // A repeated eigenvalue would divide by zero here, so a tiny pivot replaces the
            // difference.
            if (std::abs(den) < small) den = small;
            x[j] = -s / den;
        }
        double norm = 0.0;
        for (long i = 0; i < n; ++i) {
            Cx s = 0.0;
            for (long l = 0; l <= k; ++l) s += z(i, l) * x[l];
            vec(i, k) = s;
            norm += std::norm(s);
        }
        norm = std::sqrt(norm);
        if (norm > 0.0)
            for (long i = 0; i < n; ++i) vec(i, k) /= norm;
        wRe[k] = lambda.real();
        wIm[k] = lambda.imag();
    }
    Store(h, hRe, hIm);
    Store(z, qRe, qIm);
    Store(vec, vRe, vIm);
    // Catches values that became invalid during back substitution or the product with Z.
    for (long i = 0; i < n * n; ++i)
        if (!IsValidValue(vRe[i]) || !IsValidValue(vIm[i])) return fail();
    return 0;
}
