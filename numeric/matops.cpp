/*
 * Computes products, quadratic forms, traces and rank updates for dense and packed symmetric
 * matrices. Columns of dense arrays and rows of packed triangles are contiguous, so many loops are
 * arranged to hand such runs to VecDot and VecAxpy. Symmetric results are formed for j <= i alone,
 * and triple products first build an intermediate product, in a local vector or in the caller's
 * work array. Routines that accumulate clear their output first, except the Add routines, which
 * update what is already there.
 */
#include "numeric/matops.h"

#include <algorithm>
#include <vector>

namespace {

// Element (i, j) of a packed symmetric matrix, either triangle.
inline double Sym(const double* S, long i, long j) {
    // Swapping the subscripts reaches the mirrored element: (0, 2) reads position 3, the place of
    // (2, 0).
    return i >= j ? S[PackedIndex(i, j)] : S[PackedIndex(j, i)];
}

// Element (i, j) of a packed lower-triangular matrix (0 above the diagonal).
inline double Low(const double* L, long i, long j) { return j <= i ? L[PackedIndex(i, j)] : 0.0; }

// A caller's work array, or a local one when the caller gave none.
class Work {
public:
    Work(double* given, long size) : p_(given) {
        if (!p_) {
            // At least one element is allocated, so the pointer is usable even when the requested
            // size is 0.
            own_.assign(static_cast<size_t>(std::max(size, 1L)), 0.0);
            p_ = own_.data();
        }
    }
    double* get() const { return p_; }

private:
    // Points either at the caller's array or into own_; in the second case it is valid just as
    // long as this object lives.
    double* p_;
    std::vector<double> own_;
};

}  // namespace

// Adds up the columns of A weighted by x. Since y is cleared before x is read, the two must not
// share storage.
void MulMatVec(const double* A, const double* x, double* y, long rows, long columns) {
    for (long i = 0; i < rows; ++i) y[i] = 0.0;
    for (long j = 0; j < columns; ++j) {
        const double xj = x[j];
        const double* a = A + j * rows;
        for (long i = 0; i < rows; ++i) y[i] += a[i] * xj;
    }
}

void MulMatTransVec(const double* A, const double* x, double* y, long rows, long columns) {
    for (long j = 0; j < columns; ++j) y[j] = VecDot(A + j * rows, x, rows);
}

// Column j of C is built as a combination of the columns of A, with weights from column j of B, so
// the inner loop moves through contiguous memory.
void MulMatMat(const double* A, const double* B, double* C, long m, long k, long n) {
    for (long j = 0; j < n; ++j) {
        double* c = C + j * m;
        for (long i = 0; i < m; ++i) c[i] = 0.0;
        for (long l = 0; l < k; ++l) {
            const double b = B[l + j * k];
            const double* a = A + l * m;
            for (long i = 0; i < m; ++i) c[i] += a[i] * b;
        }
    }
}

void MulMatMatTrans(const double* A, const double* B, double* C, long rowsA, long columnsA,
                    long rowsB) {
    for (long j = 0; j < rowsB; ++j) {
        double* c = C + j * rowsA;
        for (long i = 0; i < rowsA; ++i) c[i] = 0.0;
        for (long l = 0; l < columnsA; ++l) {
            // Stepping by rowsB walks along row j of B, which is column j of B'.
            const double b = B[j + l * rowsB];
            const double* a = A + l * rowsA;
            for (long i = 0; i < rowsA; ++i) c[i] += a[i] * b;
        }
    }
}

void MulMatTransMat(const double* A, const double* B, double* C, long rows, long columnsA,
                    long columnsB) {
    for (long j = 0; j < columnsB; ++j)
        for (long i = 0; i < columnsA; ++i)
            C[i + j * columnsA] = VecDot(A + i * rows, B + j * rows, rows);
}

// Visits each stored element once. An off-diagonal S(i, j) serves twice, for y[i] through s and
// for y[j] directly.
void MulPackedVec(const double* S, const double* x, double* y, long n) {
    for (long i = 0; i < n; ++i) y[i] = 0.0;
    for (long i = 0; i < n; ++i) {
        const double* row = S + PackedIndex(i, 0);
        double s = 0.0;
        const double xi = x[i];
        for (long j = 0; j < i; ++j) {
            s += row[j] * x[j];
            y[j] += row[j] * xi;
        }
        // With S = {2, 1, 3} and x = (1, 2), row 0 sets y[0] = 2; row 1 raises it to 4 and sets
        // y[1] = 1 + 6 = 7.
        y[i] += s + row[i] * xi;
    }
}

void MulPackedLowerVec(const double* L, const double* x, double* y, long n) {
    // Row i of the triangle holds i + 1 elements, so the dot product stops at the diagonal.
    for (long i = 0; i < n; ++i) y[i] = VecDot(L + PackedIndex(i, 0), x, i + 1);
}

void MulPackedLowerTransVec(const double* L, const double* x, double* y, long n) {
    for (long j = 0; j < n; ++j) y[j] = 0.0;
    // Row i of L is column i of L', so it is added with weight x[i] instead of picking out the
    // scattered columns of L.
    for (long i = 0; i < n; ++i) VecAxpy(y, L + PackedIndex(i, 0), i + 1, x[i]);
}

void MulPackedMat(const double* S, const double* A, double* C, long n, long k) {
    for (long j = 0; j < k; ++j) MulPackedVec(S, A + j * n, C + j * n, n);
}

void MulMatPacked(const double* A, const double* S, double* C, long rows, long columns) {
    // S is read through Sym because column j of a packed matrix is contiguous just up to the
    // diagonal.
    for (long j = 0; j < columns; ++j) {
        double* c = C + j * rows;
        for (long i = 0; i < rows; ++i) c[i] = 0.0;
        for (long l = 0; l < columns; ++l) {
            const double s = Sym(S, l, j);
            const double* a = A + l * rows;
            for (long i = 0; i < rows; ++i) c[i] += a[i] * s;
        }
    }
}

void MulMatLower(const double* X, const double* L, double* Y, long rows, long k) {
    // Y(:, j) = sum over l >= j of X(:, l) L(l, j)
    for (long j = 0; j < k; ++j) {
        double* y = Y + j * rows;
        for (long i = 0; i < rows; ++i) y[i] = 0.0;
        // Column j of L is not contiguous in packed storage, so its elements are looked up one at
        // a time; the zeros for l < j are skipped.
        for (long l = j; l < k; ++l) VecAxpy(y, X + l * rows, rows, L[PackedIndex(l, j)]);
    }
}

void MulMatLowerTrans(const double* X, const double* L, double* Y, long rows, long k) {
    // Y(:, j) = sum over l <= j of X(:, l) L(j, l)
    for (long j = 0; j < k; ++j) {
        double* y = Y + j * rows;
        for (long i = 0; i < rows; ++i) y[i] = 0.0;
        // Column j of L' is row j of L, which is contiguous and ends at the diagonal.
        const double* lrow = L + PackedIndex(j, 0);
        for (long l = 0; l <= j; ++l) VecAxpy(y, X + l * rows, rows, lrow[l]);
    }
}

// The product of a symmetric and a triangular matrix is in general not symmetric, hence the full k
// x k output.
void MulLowerPacked(const double* S, const double* L, double* Y, long k) {
    // Y(i, j) = sum over l <= j of S(i, l) L(j, l)
    for (long j = 0; j < k; ++j) {
        const double* lrow = L + PackedIndex(j, 0);
        for (long i = 0; i < k; ++i) {
            double s = 0.0;
            for (long l = 0; l <= j; ++l) s += Sym(S, i, l) * lrow[l];
            Y[i + j * k] = s;
        }
    }
}

void MulPackedSandwich(const double* S, const double* Q, double* B, long n) {
    if (n <= 0) return;
    // Q S is generally not symmetric, so the intermediate needs all n x n elements.
    std::vector<double> qs(static_cast<size_t>(n * n));  // full Q S
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) {
            double s = 0.0;
            for (long l = 0; l < n; ++l) s += Sym(Q, i, l) * Sym(S, l, j);
            qs[i + j * n] = s;
        }
    // Q is read again while B is being written, so B must not share its storage.
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j) {
            double s = 0.0;
            for (long l = 0; l < n; ++l) s += qs[i + l * n] * Sym(Q, l, j);
            B[PackedIndex(i, j)] = s;
        }
}

void PackedAtSA(const double* S, const double* A, double* B, double* work, long rows,
                long columns) {
    if (columns <= 0) return;
    Work w(work, rows);
    for (long j = 0; j < columns; ++j) {
        // S a_j is computed once per column and then reused for every element (i, j) with i >= j.
        MulPackedVec(S, A + j * rows, w.get(), rows);
        for (long i = j; i < columns; ++i) B[PackedIndex(i, j)] = VecDot(A + i * rows, w.get(), rows);
    }
}

void PackedASAt(const double* S, const double* A, double* B, double* work, long rows,
                long columns) {
    if (rows <= 0) return;
    // The first half of the work array holds a row of A, the second half S times that row.
    Work w(work, 2 * columns);
    double* a = w.get();
    double* sa = w.get() + columns;
    for (long i = 0; i < rows; ++i) {
        // Rows of A are strided, and MulPackedVec wants a contiguous vector, so the row is
        // gathered first.
        for (long k = 0; k < columns; ++k) a[k] = A[i + k * rows];
        MulPackedVec(S, a, sa, columns);
        for (long j = 0; j <= i; ++j) {
            double s = 0.0;
            for (long k = 0; k < columns; ++k) s += A[j + k * rows] * sa[k];
            B[PackedIndex(i, j)] = s;
        }
    }
}

void PackedSandwichDiagonal(const double* A, const double* B, double* out, long n) {
    if (n <= 0) return;
    std::vector<double> b(static_cast<size_t>(n)), ab(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        // B is symmetric, so its row i is also its column i, and out[i] becomes the quadratic form
        // b'A b.
        for (long k = 0; k < n; ++k) b[k] = Sym(B, k, i);
        MulPackedVec(A, b.data(), ab.data(), n);
        out[i] = VecDot(b.data(), ab.data(), n);
    }
}

void QuadFormDiagonal(const double* A, const double* B, double* out, long n, long m) {
    for (long i = 0; i < m; ++i) out[i] = QuadFormFull(A, B + i * n, n);
}

// A need not be symmetric, so all m x m elements are computed rather than one triangle mirrored.
void FullAtSA(const double* A, const double* B, double* out, long n, long m) {
    if (m <= 0) return;
    std::vector<double> ab(static_cast<size_t>(std::max(n, 1L)));
    for (long j = 0; j < m; ++j) {
        MulMatVec(A, B + j * n, ab.data(), n, n);
        for (long i = 0; i < m; ++i) out[i + j * m] = VecDot(B + i * n, ab.data(), n);
    }
}

void MixedSandwich(const double* A, const double* B, double* out, long n) {
    if (n <= 0) return;
    std::vector<double> ab(static_cast<size_t>(n * n));  // A B
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) {
            double s = 0.0;
            for (long l = 0; l < n; ++l) s += A[i + l * n] * Sym(B, l, j);
            ab[i + j * n] = s;
        }
    // The second pass multiplies by B from the left. The full square is filled because B A B is
    // symmetric just when A gives it that property.
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) {
            double s = 0.0;
            for (long l = 0; l < n; ++l) s += Sym(B, i, l) * ab[l + j * n];
            out[i + j * n] = s;
        }
}

// Splits the form into the diagonal and the strict lower triangle, which counts twice. The row
// offsets do not depend on the order of S, which is why a leading block can be used directly.
double QuadFormPacked(const double* S, const double* x, long n) {
    double diag = 0.0, off = 0.0;
    for (long i = 0; i < n; ++i) {
        const double* row = S + PackedIndex(i, 0);
        off += x[i] * VecDot(row, x, i);
        diag += row[i] * x[i] * x[i];
    }
    // For S = {2, 1, 3} and x = (1, 2), diag = 2 + 12 = 14 and off = 2, giving 18.
    return diag + 2.0 * off;
}

double QuadFormFull(const double* A, const double* x, long n) {
    double s = 0.0;
    for (long j = 0; j < n; ++j) s += x[j] * VecDot(A + j * n, x, n);
    return s;
}

// The trace of a product of symmetric matrices is the sum of their elementwise products, so no
// product matrix is formed. For {2, 1, 3} and {1, 4, 5}, diag = 17 and off = 4, giving 25.
double TracePackedProduct(const double* A, const double* B, long n) {
    double diag = 0.0, off = 0.0;
    for (long i = 0; i < n; ++i) {
        const long r = PackedIndex(i, 0);
        off += VecDot(A + r, B + r, i);
        diag += A[r + i] * B[r + i];
    }
    return diag + 2.0 * off;
}

void PackedAddOuter(double* S, const double* x, long n) {
    // Row i receives x[i] times the first i + 1 elements of x, which covers the lower triangle
    // including the diagonal.
    for (long i = 0; i < n; ++i) VecAxpy(S + PackedIndex(i, 0), x, i + 1, x[i]);
}

void PackedAddScaledOuter(double* S, const double* x, long n, double w) {
    for (long i = 0; i < n; ++i) VecAxpy(S + PackedIndex(i, 0), x, i + 1, w * x[i]);
}

void PackedAddSymOuter(double* S, const double* x, const double* y, long n) {
    for (long i = 0; i < n; ++i) {
        double* row = S + PackedIndex(i, 0);
        // On the diagonal both terms coincide, so element (i, i) grows by 2 x[i] y[i].
        for (long j = 0; j <= i; ++j) row[j] += x[i] * y[j] + y[i] * x[j];
    }
}

void MatAddOuter(double* A, const double* x, const double* y, long rows, long columns) {
    for (long j = 0; j < columns; ++j) VecAxpy(A + j * rows, x, rows, y[j]);
}

void PackedCrossProduct(const double* X, const double* Y, double* S, long rows, long k) {
    // Four dot products share each pass over column i of X.
    for (long i = 0; i < k; ++i) {
        const double* x = X + i * rows;
        double* row = S + PackedIndex(i, 0);
        long j = 0;
        // A group of four is taken while it fits up to the diagonal. For i = 5 this handles j = 0
        // to 3, and the loop below finishes j = 4 and 5.
        for (; j + 3 <= i; j += 4) {
            const double* y0 = Y + j * rows;
            const double* y1 = y0 + rows;
            const double* y2 = y1 + rows;
            const double* y3 = y2 + rows;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (long t = 0; t < rows; ++t) {
                const double xt = x[t];
                s0 += xt * y0[t];
                s1 += xt * y1[t];
                s2 += xt * y2[t];
                s3 += xt * y3[t];
            }
            row[j] = s0;
            row[j + 1] = s1;
            row[j + 2] = s2;
            row[j + 3] = s3;
        }
        for (; j <= i; ++j) row[j] = VecDot(x, Y + j * rows, rows);
    }
}

// Sums k rank-one terms, one per column pair. With the same array for A and B and orthonormal
// columns, S is the projector on their span.
void PackedOuterCrossProduct(const double* A, const double* B, double* S, long n, long k) {
    for (long i = 0; i < PackedSize(n); ++i) S[i] = 0.0;
    for (long l = 0; l < k; ++l) {
        const double* a = A + l * n;
        const double* b = B + l * n;
        for (long i = 0; i < n; ++i) VecAxpy(S + PackedIndex(i, 0), b, i + 1, a[i]);
    }
}

void PackedSymOuterSum(const double* A, const double* B, double* S, long n, long k) {
    for (long i = 0; i < PackedSize(n); ++i) S[i] = 0.0;
    for (long l = 0; l < k; ++l) {
        const double* a = A + l * n;
        const double* b = B + l * n;
        for (long i = 0; i < n; ++i) {
            double* row = S + PackedIndex(i, 0);
            for (long j = 0; j <= i; ++j) row[j] += a[i] * b[j] + b[i] * a[j];
        }
    }
}

void PackedSymmetricProduct(const double* P, const double* Q, double* R, long n) {
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j) {
            double s = 0.0;
            // Just the elements with j <= i are formed, so the upper triangle is lost unless P and
            // Q have a symmetric product.
            for (long l = 0; l < n; ++l) s += Sym(P, i, l) * Sym(Q, l, j);
            R[PackedIndex(i, j)] = s;
        }
}

void PackedLowerOuterProduct(const double* L, double* out, long n) {
    // For j <= i, row j of L ends at its diagonal, so j + 1 terms are enough. Earlier rows of L
    // are read again for later i, so out must be separate storage.
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j)
            out[PackedIndex(i, j)] = VecDot(L + PackedIndex(i, 0), L + PackedIndex(j, 0), j + 1);
}

void PackedLowerCongruence(const double* L, const double* M, double* out, long n) {
    if (n <= 0) return;
    std::vector<double> ml(static_cast<size_t>(n * n));  // full M L
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) {
            double s = 0.0;
            // Starts at l = j because column j of L is zero above the diagonal.
            for (long l = j; l < n; ++l) s += Sym(M, i, l) * L[PackedIndex(l, j)];
            ml[i + j * n] = s;
        }
    for (long i = 0; i < n; ++i)
        for (long j = 0; j <= i; ++j) {
            double s = 0.0;
            // Starts at k = i for the same reason, as row i of L' is zero before its diagonal.
            for (long k = i; k < n; ++k) s += L[PackedIndex(k, i)] * ml[k + j * n];
            out[PackedIndex(i, j)] = s;
        }
}

void UnpackLowerTriangle(const double* L, double* full, long n) {
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) full[i + j * n] = Low(L, i, j);
}

void UnpackSymmetricToFull(const double* S, double* full, long n) { PackedToFull(S, full, n); }

void ComplexMatMul(const Complex* A, const Complex* B, Complex* out, long inner, long columns,
                   long rows) {
    // The dimensions arrive as inner, columns, rows, unlike the m, k, n order of MulMatMat;
    // swapping them would misplace the column strides.
    for (long j = 0; j < columns; ++j) {
        Complex* c = out + j * rows;
        for (long i = 0; i < rows; ++i) c[i] = 0.0;
        for (long l = 0; l < inner; ++l) {
            const Complex b = B[l + j * inner];
            const Complex* a = A + l * rows;
            for (long i = 0; i < rows; ++i) c[i] += a[i] * b;
        }
    }
}
