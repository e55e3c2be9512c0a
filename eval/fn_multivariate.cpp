/*
 * Draws random vectors and matrices, evaluates log densities, computes residual moments from
 * cross-moment matrices, and prepares state-space and Markov-switching inputs. A built-in reads
 * its arguments as views, checks that their shapes conform, and copies them into full column-major
 * or packed lower-triangular blocks for the numeric routines. The result then takes the place of
 * the arguments, so the argument count given to the readers must match the one given to the return
 * helper. The posterior draws differ only in how they build a precision and a right-hand side, and
 * share the final drawing step.
 */
#include "eval/fn_multivariate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "eval/fn_matrix.h"
#include "eval/fn_support.h"
#include "eval/views.h"
#include "numeric/cholesky.h"
#include "numeric/loglik.h"
#include "numeric/lyapunov.h"
#include "numeric/matops.h"
#include "numeric/qz.h"
#include "numeric/random.h"

using builtin::Arg;
using builtin::PackedLower;
using builtin::RaiseMismatch;
using builtin::RealArg;
using builtin::RealArrayArg;
using builtin::RealElements;
using builtin::RequireSquare;
using builtin::RequireSymmetric;
using builtin::Result;
using builtin::ReturnArray;
using builtin::ReturnReal;

namespace {

using Block = std::vector<double>;
using Index = std::int64_t;

// Converts a signed count or offset for use with vectors; a negative one becomes 0 and not a huge
// unsigned number.
std::size_t Size(Index n) {
    return static_cast<std::size_t>(std::max<Index>(n, 0));
}

// Expands a packed lower triangle of n(n+1)/2 elements to all n * n, the form ReturnArray expects.
// Order 0 gives an empty block without calling the unpacking.
Block Full(const Block& packed, Index n) {
    Block full(Size(n * n));
    if (n > 0) UnpackSymmetricToFull(packed.data(), full.data(), static_cast<long>(n));
    return full;
}

// True for an empty block.
bool AllValid(const Block& values) {
    return std::all_of(values.begin(), values.end(), IsValidValue);
}

// An argument that may be empty (not dimensioned, or without rows): its view, with no
// rows when it is empty.
ValueDescriptor OptionalArrayArg(int n, int k) {
    ValueDescriptor view;
    auto* array = Arg(n, k).Pointer<MATRIX>();
    // The default view has 0 rows, which is what callers test before they read elements or compare
    // lengths. The type check below is therefore reached only by an array that has a descriptor.
    if (!array || !ReadValueDescriptor(array, view)) return ValueDescriptor{};
    if (view.elementType != kTypeReal) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    return view;
}

// The number of elements of a line (a vector, a row or a column).
Index LineLength(const ValueDescriptor& v) {
    return v.rows * v.columns;
}

// C = A B for column-major A (r x m) and B (m x c).
Block Multiply(const Block& A, const Block& B, Index r, Index m, Index c) {
    Block C(Size(r * c), 0.0);
    for (Index j = 0; j < c; ++j)
        for (Index k = 0; k < m; ++k) {
            const double b = B[Size(j * m + k)];
            // A zero in B skips the whole column of A, so a missing value in that column does not
            // spread into C through this term.
            if (b == 0.0) continue;
            for (Index i = 0; i < r; ++i) C[Size(j * r + i)] += A[Size(k * r + i)] * b;
        }
    return C;
}

// A is r x c and the result c x r, both by columns. In a 2 x 3 block, element (1, 0) moves from
// offset 1 to offset 1 * 3 + 0 = 3.
Block Transpose(const Block& A, Index r, Index c) {
    Block T(A.size());
    for (Index j = 0; j < c; ++j)
        for (Index i = 0; i < r; ++i) T[Size(i * c + j)] = A[Size(j * r + i)];
    return T;
}

// A positive-definite posterior precision H (packed, order k) with the right-hand side c:
// a draw from N(H^-1 c, H^-1) by the inverse of H's Cholesky factor. A precision that is
// not positive definite would leave the draw without variance in some directions: error.
Block PosteriorDraw(Block H, const Block& c, Index k, const BuiltinRecord& self) {
    // H is a copy owned by this function and is overwritten by the inverse factor L^-1, where H =
    // L L'. A rank below k means the factorization failed to find k positive pivots.
    const long rank = FactorInvertPacked(H.data(), static_cast<long>(k), kCholInvertFactor, nullptr, nullptr);
    if (rank != k) RaiseErrorHere(Msg::PosteriorPrecisionInNotPositiveDefinite, OperatorName(self.opcode), static_cast<long>(rank), static_cast<long>(k));
    Block v(Size(k)), z(Size(k)), out(Size(k));
    // Forms v = L^-1 c + z and then L^-T v, which has mean L^-T L^-1 c = H^-1 c and variance H^-1.
    // For k = 1, H = 4 and c = 8, the inverse factor is 0.5, v is 4 + z and the draw is 2 + 0.5z:
    // mean 2, variance 1/4.
    MulPackedLowerVec(H.data(), c.data(), v.data(), static_cast<long>(k));
    RandomNormalFill(z.data(), k);
    for (Index i = 0; i < k; ++i) v[Size(i)] += z[Size(i)];
    MulPackedLowerTransVec(H.data(), v.data(), out.data(), static_cast<long>(k));
    return out;
}

// A symmetric result from a packed block.
void ReturnSymmetric(int n, const Block& packed, Index order) {
    ReturnArray(n, kViewSymmetric, order, order, Full(packed, order));
}

// Reports the actual size of an array beside a text of the size wanted; it does not return.
[[noreturn]] void RaiseCmomSize(const ValueDescriptor& v, const BuiltinRecord& self, const char* text) {
    RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(v.rows), static_cast<long>(v.columns), OperatorName(self.opcode), text);
}

// Wishart(I, r) of order n, packed, after the check that the construction can draw it.
Block WishartIdentity(Index n, double r, const BuiltinRecord& self, double least, const char* what) {
    // Written as a negated comparison so that a NaN is refused too. The bound is strict and set by
    // the caller: for n = 3, BuiltinRanWishart passes 3 and needs r above 3, while the scaled
    // draws pass 2 and accept r = 2.5. The message text follows from which bound was passed.
    if (!(r > least)) {
        const std::string name = std::string("r in ") + self.name + what;
        RaiseErrorHere(Msg::RealValueNotAllowed, name.c_str(), r, least == static_cast<double>(n) ? ">n" : ">n-1");
    }
    Block W(Size(n * (n + 1) / 2));
    RandomWishartIdentity(W.data(), n, r);
    return W;
}

// Draws W with identity scale and forms F W F', so F is a factor of the scale matrix and not the
// scale matrix itself. For the inverse variant the scaled product is inverted in place, after the
// scaling, which makes the result (F W F')^-1.
void RanWishartScaled(const BuiltinRecord& self, bool inverse) {
    const ValueDescriptor f = RealArrayArg(2, 0);
    RequireSquare(f, self);
    const double r = RealArg(2, 1);
    const Index n = f.rows;
    const Block W = WishartIdentity(n, r, self, static_cast<double>(n - 1), "(F,r)");
    const Block F = RealElements(f);
    Block out(W.size());
    if (n > 0) PackedASAt(W.data(), F.data(), out.data(), nullptr, static_cast<long>(n), static_cast<long>(n));
    if (inverse && n > 0) FactorInvertPacked(out.data(), static_cast<long>(n), kCholInverse, nullptr, nullptr);
    ReturnSymmetric(2, out, n);
}

}  // namespace

// --- Draws ------------------------------------------------------------------------------

void BuiltinRanMvNormal(const BuiltinRecord&) {
    // Returns F z with one standard normal per column of F, so the covariance is FF'. F need not
    // be square: a 3 x 2 factor turns 2 normals into a vector of 3.
    const ValueDescriptor f = RealArrayArg(1, 0);
    Block z(Size(f.columns));
    RandomNormalFill(z.data(), f.columns);
    ReturnArray(1, kViewVector, f.rows, 1, Multiply(RealElements(f), z, f.rows, f.columns, 1));
}

void BuiltinRanMvT(const BuiltinRecord& self) {
    const ValueDescriptor f = RealArrayArg(2, 0);
    const double nu = RealArg(2, 1);
    // The negated test refuses zero, negative and NaN degrees of freedom before any number is
    // drawn.
    if (!(nu > 0.0)) RaiseErrorHere(Msg::ArgumentLiesOutsideValues, OperatorName(self.opcode));
    Block t(Size(f.columns));
    RandomStudentTFill(t.data(), f.columns, nu);
    ReturnArray(2, kViewVector, f.rows, 1, Multiply(RealElements(f), t, f.rows, f.columns, 1));
}

// Draws from a covariance (F1 F1') (x) (F2 F2') without forming the Kronecker product. With Z a c
// x a block of standard normals, stacking the columns of F2 Z F1' equals (F1 (x) F2) times the
// stacked Z. Only two small products are needed, and the result is c x a, with F2 acting on rows
// and F1 on columns.
void BuiltinRanMvKron(const BuiltinRecord& self) {
    const ValueDescriptor f1 = RealArrayArg(2, 0);
    const ValueDescriptor f2 = RealArrayArg(2, 1);
    RequireSquare(f1, self);
    RequireSquare(f2, self);
    const Index a = f1.rows, c = f2.rows;
    Block Z(Size(c * a));
    RandomNormalFill(Z.data(), c * a);
    const Block S = Multiply(Z, Transpose(RealElements(f1), a, a), c, a, a);
    ReturnArray(2, kViewRectangular, c, a, Multiply(RealElements(f2), S, c, c, a));
}

void BuiltinRanWishart(const BuiltinRecord& self) {
    const Index n = Arg(2, 0).value;
    const double r = RealArg(2, 1);
    // Screens out an order below 1 before W is sized. WishartIdentity then applies the stricter
    // bound r > n, so n = 2 with r = 1 passes here and is refused there.
    if (n < 1 || !(r > 0.0)) RaiseErrorHere(Msg::ArgumentLiesOutsideValues, OperatorName(self.opcode));
    ReturnSymmetric(2, WishartIdentity(n, r, self, static_cast<double>(n), "(n,r)"), n);
}

void BuiltinRanWishartF(const BuiltinRecord& self) {
    RanWishartScaled(self, false);
}

void BuiltinRanWishartI(const BuiltinRecord& self) {
    RanWishartScaled(self, true);
}

// Draws from a density given by its heights f at the grid points x, taken as linear between them,
// by inverting the cumulative area. The points must ascend and the heights be nonnegative for that
// area to grow along the grid. The heights need not integrate to 1, because the uniform number is
// scaled by the total area. Fewer than two points form no interval and give a missing value.
void BuiltinRanGrid(const BuiltinRecord& self) {
    const ValueDescriptor xv = RealArrayArg(2, 0);
    const ValueDescriptor fv = RealArrayArg(2, 1);
    if (xv.rows != fv.rows || xv.columns != fv.columns) RaiseMismatch(self, xv.rows, xv.columns, fv.rows, fv.columns);
    const Block x = RealElements(xv), f = RealElements(fv);
    const Index n = static_cast<Index>(x.size());
    if (n < 2) return ReturnReal(2, MissingValue);
    Block C(Size(n), 0.0);
    // C[i] is the trapezoid area from the first point to point i, so C[0] is 0 and the last
    // element is the total.
    for (Index i = 1; i < n; ++i)
        C[Size(i)] = C[Size(i - 1)] + (f[Size(i - 1)] + f[Size(i)]) * (x[Size(i)] - x[Size(i - 1)]) / 2.0;
    const double h = RandomUniform() * C[Size(n - 1)];
    // Searches backward for the last interval whose starting area does not exceed h. Starting at n
    // - 2 keeps point i + 1 inside the grid, and interval 0 is taken when no later one fits.
    Index i = n - 2;
    while (i > 0 && !(C[Size(i)] <= h)) --i;
    const double fi = f[Size(i)], fj = f[Size(i + 1)], dx = x[Size(i + 1)] - x[Size(i)];
    double t = 0.0, density = fi;
    if (fj != fi) {
        // The area from x[i] to x[i] + t is fi t + s t^2, and this is the root where it equals h -
        // C[i]. With x = 0, 1, f = 0, 2 and h = 0.25, s is 1, t is 0.5 and the density there is 1.
        const double s = (fj - fi) / (2.0 * dx);
        t = (std::sqrt(fi * fi + 4.0 * s * (h - C[Size(i)])) - fi) / (2.0 * s);
        density = fi + 2.0 * s * t;
    } else {
        // Equal heights make s zero and the quadratic formula a division by zero, so the flat
        // interval is solved linearly: height 2 and remaining area 1 give t = 0.5.
        t = (h - C[Size(i)]) / fi;
    }
    // The height is not divided by the total area, so the recorded log kernel is on the scale of f
    // as it was passed.
    SetRandomLogKernel(std::log(density));
    ReturnReal(2, x[Size(i)] + t);
}

// Combines two normal sources given by precision and mean: H = H1 + H2 and c = H1 b1 + H2 b2, then
// draws from N(H^-1 c, H^-1). For scalars H1 = 1, b1 = 2, H2 = 3, b2 = 6, H is 4, c is 20 and the
// mean is 5. An empty mean counts as zero, but its precision still enters H.
void BuiltinRanMvPost(const BuiltinRecord& self) {
    const ValueDescriptor h1 = RealArrayArg(4, 0);
    const ValueDescriptor b1 = OptionalArrayArg(4, 1);
    const ValueDescriptor h2 = RealArrayArg(4, 2);
    const ValueDescriptor b2 = OptionalArrayArg(4, 3);
    if (h2.rows != h1.rows || h2.columns != h1.columns) RaiseMismatch(self, h1.rows, h1.columns, h2.rows, h2.columns);
    if (b1.rows > 0 && LineLength(b1) != h1.columns) RaiseMismatch(self, h1.rows, h1.columns, b1.rows, b1.columns);
    if (b2.rows > 0 && LineLength(b2) != h2.columns) RaiseMismatch(self, h2.rows, h2.columns, b2.rows, b2.columns);
    const Index k = h1.rows;
    const Block P1 = PackedLower(h1), P2 = PackedLower(h2);
    Block H(P1.size()), c(Size(k), 0.0), term(Size(k));
    for (std::size_t i = 0; i < H.size(); ++i) H[i] = P1[i] + P2[i];
    // Adds P b to c through the shared scratch vector term, which is overwritten by each call.
    auto addMean = [&](const Block& P, const ValueDescriptor& b) {
        if (b.rows == 0) return;
        const Block mean = RealElements(b);
        MulPackedVec(P.data(), mean.data(), term.data(), static_cast<long>(k));
        for (Index i = 0; i < k; ++i) c[Size(i)] += term[Size(i)];
    };
    addMean(P1, b1);
    addMean(P2, b2);
    ReturnArray(4, kViewVector, k, 1, PosteriorDraw(H, c, k, self));
}

// The cross-moment matrix holds X'X in its first k rows and X'y in its last row. With h as the
// residual precision, H is H0 + h X'X and c is h X'y + H0 b0; an empty b0 is a zero prior mean.
void BuiltinRanMvPostCmom(const BuiltinRecord& self) {
    const ValueDescriptor cmom = RealArrayArg(4, 0);
    const double h = RealArg(4, 1);
    const ValueDescriptor h0 = RealArrayArg(4, 2);
    const ValueDescriptor b0 = OptionalArrayArg(4, 3);
    if (cmom.rows != h0.rows + 1) RaiseCmomSize(cmom, self, "Size of CMOM to be one larger than Prior Precision");
    if (b0.rows > 0 && LineLength(b0) != h0.columns) RaiseMismatch(self, h0.rows, h0.columns, b0.rows, b0.columns);
    const Index k = h0.rows;
    const Block M = PackedLower(cmom), P0 = PackedLower(h0);
    Block H(P0.size()), c(Size(k));
    // Packing by rows puts the leading k x k triangle first, so the same offset i addresses the
    // same element in H, P0 and M, although M has one row more.
    for (std::size_t i = 0; i < H.size(); ++i) H[i] = P0[i] + h * M[i];
    // Row k of the packed triangle starts at k(k+1)/2. For k = 2, M has 6 elements: 0 to 2 are
    // X'X, 3 and 4 are X'y, and 5 is y'y, which the draw does not need.
    for (Index i = 0; i < k; ++i) c[Size(i)] = h * M[Size(k * (k + 1) / 2 + i)];
    if (b0.rows > 0) {
        const Block mean = RealElements(b0);
        Block term(Size(k));
        MulPackedVec(P0.data(), mean.data(), term.data(), static_cast<long>(k));
        for (Index i = 0; i < k; ++i) c[Size(i)] += term[Size(i)];
    }
    ReturnArray(4, kViewVector, k, 1, PosteriorDraw(H, c, k, self));
}

// Draws the coefficients of n equations that share k regressors. The cross moments must list the
// regressors first and the equations after them. S multiplies the moments as it is given, so it
// has to be the residual precision and not the covariance.
void BuiltinRanMvKronCmom(const BuiltinRecord& self) {
    const ValueDescriptor cmom = RealArrayArg(4, 0);
    const ValueDescriptor sv = RealArrayArg(4, 1);
    const ValueDescriptor h0 = RealArrayArg(4, 2);
    const ValueDescriptor b0 = RealArrayArg(4, 3);
    if (h0.rows != b0.rows * b0.columns) RaiseMismatch(self, b0.rows, b0.columns, h0.rows, h0.columns);
    const Index n = sv.rows, k = cmom.rows - n;
    // The number of regressors is what remains of the cross-moment order after the n equations. A
    // negative remainder is tested separately, because it would make the later sizes meaningless.
    if (k < 0 || h0.rows != k * n) RaiseCmomSize(h0, self, "Size of CMOM to be Regressors + Equations");
    const Index K = k * n;
    auto cm = [&](Index i, Index j) { return *ViewElement(cmom, i, j); };
    auto s = [&](Index i, Index j) { return *ViewElement(sv, i, j); };
    // H = H0 + S (x) X'X with the coefficients ordered equation by equation.
    Block H = PackedLower(h0);
    // Coefficient r belongs to equation r / k and regressor r % k. With k = 2, r = 3 and q = 0,
    // the term is s(1, 0) * cm(1, 0), added at packed offset 6. With no regressors K is 0, so the
    // loop never divides by k.
    for (Index r = 0; r < K; ++r)
        for (Index q = 0; q <= r; ++q) H[Size(r * (r + 1) / 2 + q)] += s(r / k, q / k) * cm(r % k, q % k);
    Block c(Size(K));
    const Block B0 = RealElements(b0);
    // H0 is packed afresh, because H already has the data part added and would give a wrong prior
    // term.
    MulPackedVec(PackedLower(h0).data(), B0.data(), c.data(), static_cast<long>(K));
    // Adds the stacked columns of X'Y S: row k + i of the cross moments holds equation i's
    // products with the regressors, and s(i, j) spreads them to equation j.
    for (Index i = 0; i < n; ++i)
        for (Index j = 0; j < n; ++j)
            for (Index a = 0; a < k; ++a) c[Size(j * k + a)] += s(i, j) * cm(k + i, a);
    // The draw is ordered by equation, matching the column-major elements of b0, whose dimensions
    // the result takes over.
    ReturnArray(4, kViewRectangular, b0.rows, b0.columns, PosteriorDraw(H, c, K, self));
}

// --- Log densities and cross-moment functions --------------------------------------------

void BuiltinLogDensityMv(const BuiltinRecord& self) {
    const ValueDescriptor sigma = RealArrayArg(2, 0);
    const ValueDescriptor u = RealArrayArg(2, 1);
    RequireSymmetric(sigma, self);
    if (u.rows != sigma.columns) RaiseMismatch(self, sigma.rows, sigma.columns, u.rows, u.columns);
    const Block S = PackedLower(sigma), x = RealElements(u);
    // A missing element gives a missing density and no error. Of sigma only the lower triangle is
    // looked at, so a missing value above the diagonal has no effect.
    if (!AllValid(S) || !AllValid(x)) return ReturnReal(2, MissingValue);
    ReturnReal(2, LogNormalDensity(S.data(), x.data(), static_cast<long>(sigma.rows)));
}

void BuiltinLogDensityDiag(const BuiltinRecord& self) {
    const ValueDescriptor v = RealArrayArg(2, 0);
    const ValueDescriptor u = RealArrayArg(2, 1);
    if (u.rows != v.rows || u.columns != v.columns) RaiseMismatch(self, v.rows, v.columns, u.rows, u.columns);
    const Block variances = RealElements(v), x = RealElements(u);
    if (!AllValid(variances) || !AllValid(x)) return ReturnReal(2, MissingValue);
    // A variance that is zero or negative makes the answer missing before a logarithm or quotient
    // of it can be needed.
    for (double s : variances)
        if (!(s > 0.0)) return ReturnReal(2, MissingValue);
    ReturnReal(2, LogDensityDiagonal(variances.data(), x.data(), static_cast<long>(variances.size())));
}

void BuiltinLogDensityCv(const BuiltinRecord& self) {
    const ValueDescriptor sigma = RealArrayArg(3, 0);
    const ValueDescriptor sv = RealArrayArg(3, 1);
    const double T = RealArg(3, 2);
    RequireSymmetric(sigma, self);
    RequireSymmetric(sv, self);
    // Both matrices are checked for equal dimensions because a single order is passed on for the
    // two packed triangles.
    if (sv.rows != sigma.rows || sv.columns != sigma.columns)
        RaiseMismatch(self, sigma.rows, sigma.columns, sv.rows, sv.columns);
    const Block S = PackedLower(sigma), M = PackedLower(sv);
    if (!AllValid(S) || !AllValid(M)) return ReturnReal(3, MissingValue);
    ReturnReal(3, LogLikelihoodNormalCv(S.data(), M.data(), static_cast<long>(sigma.rows), T));
}

void BuiltinLogConcDensity(const BuiltinRecord& self) {
    const ValueDescriptor sigma = RealArrayArg(2, 0);
    const double T = RealArg(2, 1);
    RequireSymmetric(sigma, self);
    const Block S = PackedLower(sigma);
    ReturnReal(2, LogLikelihoodNormalConc(S.data(), static_cast<long>(sigma.rows), T));
}

// Takes sigma, u and the degrees of freedom in that order. A missing degrees-of-freedom value
// gives a missing result, just as a missing array element does.
void LogTDensityOfArrays(const BuiltinRecord& self) {
    const ValueDescriptor sigma = RealArrayArg(3, 0);
    const ValueDescriptor u = RealArrayArg(3, 1);
    const double nu = RealArg(3, 2);
    RequireSymmetric(sigma, self);
    if (u.rows != sigma.columns) RaiseMismatch(self, sigma.rows, sigma.columns, u.rows, u.columns);
    const Block S = PackedLower(sigma), x = RealElements(u);
    if (!AllValid(S) || !AllValid(x) || !IsValidValue(nu)) return ReturnReal(3, MissingValue);
    ReturnReal(3, LogTDensity(S.data(), x.data(), static_cast<long>(sigma.rows), nu));
}

// The arguments come as u, c, sigma, unlike the normal and t densities, where sigma is first; the
// stack positions read here depend on it.
void BuiltinLogGedDensity(const BuiltinRecord& self) {
    const ValueDescriptor u = RealArrayArg(3, 0);
    const double c = RealArg(3, 1);
    const ValueDescriptor sigma = RealArrayArg(3, 2);
    RequireSymmetric(sigma, self);
    if (u.rows != sigma.columns) RaiseMismatch(self, sigma.rows, sigma.columns, u.rows, u.columns);
    const Block S = PackedLower(sigma), x = RealElements(u);
    if (!AllValid(S) || !AllValid(x) || !IsValidValue(c)) return ReturnReal(3, MissingValue);
    ReturnReal(3, LogGedDensity(S.data(), x.data(), static_cast<long>(sigma.rows), c));
}

// With r = (b, -1), the form r'Mr expands to b'X'Xb - 2b'X'y + y'y, the residual sum of squares,
// without the data. For X'X = 4, X'y = 6, y'y = 10 and b = 1.5 it is 9 - 18 + 10 = 1. The
// dependent variable must therefore be last in the cross moments.
void BuiltinRssCmom(const BuiltinRecord& self) {
    const ValueDescriptor cmom = RealArrayArg(2, 0);
    const ValueDescriptor beta = RealArrayArg(2, 1);
    const Index k = LineLength(beta);
    if (cmom.rows != k + 1 || cmom.columns != k + 1)
        RaiseCmomSize(cmom, self, "Size of CMOM to be Cols(Beta) + Rows(Beta)");
    Block r = RealElements(beta);
    r.push_back(-1.0);
    const Block M = PackedLower(cmom);
    ReturnReal(2, QuadFormPacked(M.data(), r.data(), static_cast<long>(k + 1)));
}

// The matrix counterpart of BuiltinRssCmom: R stacks B over minus the identity, and R'MR is the n
// x n cross product of the residuals of all equations. Nothing is divided by a number of
// observations here, so the result has the scale of the cross moments passed in.
void BuiltinSigmaCmom(const BuiltinRecord& self) {
    const ValueDescriptor cmom = RealArrayArg(2, 0);
    const ValueDescriptor b = RealArrayArg(2, 1);
    const Index k = b.rows, n = b.columns;
    if (cmom.rows != k + n || cmom.columns != k + n)
        RaiseCmomSize(cmom, self, "Size of CMOM to be Cols(Beta) + Rows(Beta)");
    const Block B = RealElements(b);
    Block R(Size((k + n) * n), 0.0);
    for (Index j = 0; j < n; ++j) {
        for (Index i = 0; i < k; ++i) R[Size(j * (k + n) + i)] = B[Size(j * k + i)];
        // Puts the -1 of equation j in row k + j. With k = 3 and n = 2, column 1 has B in rows 0
        // to 2 and -1 in row 4, which is offset 9.
        R[Size(j * (k + n) + k + j)] = -1.0;
    }
    const Block M = PackedLower(cmom);
    Block out(Size(n * (n + 1) / 2));
    if (n > 0) PackedAtSA(M.data(), R.data(), out.data(), nullptr, static_cast<long>(k + n), static_cast<long>(n));
    ReturnSymmetric(2, out, n);
}

// --- State-space and Markov-switching preparation ----------------------------------------

void BuiltinPsdInit(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0);
    const ValueDescriptor sw = RealArrayArg(2, 1);
    RequireSquare(a, self);
    // The packed triangle of the second argument carries no size of its own, so it must match A
    // before the common order n is used for both.
    if (sw.rows != a.rows || sw.columns != a.columns) RaiseMismatch(self, a.rows, a.columns, sw.rows, sw.columns);
    const Index n = a.rows;
    const Block A = RealElements(a), SW = PackedLower(sw);
    Block P(SW.size());
    if (n > 0) UnconditionalCovariance(A.data(), SW.data(), P.data(), static_cast<long>(n));
    ReturnSymmetric(2, P, n);
}

// Accepts an optional loading f and an optional vector z; an empty one reaches the solver as a
// null pointer. The value is one vector of three arrays, so all the parts come back from a single
// call.
void BuiltinDlmInit(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(4, 0);
    const ValueDescriptor sw = RealArrayArg(4, 1);
    const ValueDescriptor f = OptionalArrayArg(4, 2);
    const ValueDescriptor z = OptionalArrayArg(4, 3);
    RequireSquare(a, self);
    const Index n = a.rows;
    // m is the order of sw. Without f the shocks enter the states directly and m equals n; with f,
    // which must be n x m, sw has the order of f's columns.
    Index m = n;
    if (f.rows > 0) {
        if (sw.rows != f.columns) RaiseMismatch(self, f.rows, f.columns, sw.rows, sw.columns);
        if (f.rows != a.columns) RaiseMismatch(self, a.rows, a.columns, f.rows, f.columns);
        m = f.columns;
    } else if (sw.rows != a.rows || sw.columns != a.columns) {
        RaiseMismatch(self, a.rows, a.columns, sw.rows, sw.columns);
    }
    if (z.rows > 0 && LineLength(z) != a.columns) RaiseMismatch(self, a.rows, a.columns, z.rows, z.columns);
    const Block A = RealElements(a), SW = PackedLower(sw);
    const Block F = f.rows > 0 ? RealElements(f) : Block{};
    const Block Z = z.rows > 0 ? RealElements(z) : Block{};
    Block P(Size(n * (n + 1) / 2)), Pinf(P.size()), mean(Size(n), 0.0);
    QzWork work;
    if (n > 0)
        SolveLyapunovSchur(A.data(), SW.data(), f.rows > 0 ? F.data() : nullptr, z.rows > 0 ? Z.data() : nullptr,
                           static_cast<long>(n), static_cast<long>(m), P.data(), Pinf.data(), mean.data(), work);
    MATRIX* out = NewTempArray(kTypeVectorRectReal);
    // Dimensioning must precede the read of out->data, because that storage holds the three member
    // arrays filled below.
    DimensionArray(out, 3, 1);
    auto** parts = static_cast<MATRIX**>(out->data);
    auto fill = [&](MATRIX* target, const Block& values, Index rows, Index columns) {
        auto* data = static_cast<double*>(DimensionArray(target, rows, columns));
        // An array without elements may have no storage, so the copy is skipped then.
        if (data) std::copy(values.begin(), values.end(), data);
    };
    // The parts are stored as P, mean, Pinf, while the solver returns them as P, Pinf, mean. Code
    // that picks a part by position relies on this order.
    fill(parts[0], Full(P, n), n, n);
    fill(parts[1], mean, n, 1);
    fill(parts[2], Full(Pinf, n), n, n);
    builtin::ReturnObject(Result(4), out, kTypeVectorRectReal);
}

void BuiltinDlmGFromA(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(1, 0);
    RequireSquare(a, self);
    const Index n = a.rows;
    const Block A = RealElements(a);
    QzWork work;
    // The workspace must be allocated before the decomposition, and the reordering then reads what
    // the decomposition left in it, so the three calls share work and cannot change places.
    AllocQzWork(static_cast<long>(n), 0, work);
    const long c = n > 0 ? GeneralizedSchur(A.data(), static_cast<long>(n), work) : 0;
    // The count returned sets the number of rows; a negative one is treated as 0. Without rows the
    // reordering is skipped and an empty 0 x n array is returned.
    const Index rows = std::max<long>(c, 0);
    Block out(Size(rows * n), 0.0);
    if (rows > 0) ReorderGeneralizedSchur(out.data(), static_cast<long>(n), work);
    ReturnArray(1, kViewRectangular, rows, n, out);
}

// Completes a matrix of transition probabilities given without its last row. Columns are the
// distributions: each last element is 1 minus the sum of those above it, so a column 0.7, 0.2 gets
// 0.1.
void BuiltinMspExpand(const BuiltinRecord& self) {
    const ValueDescriptor p = RealArrayArg(1, 0);
    if (p.columns != p.rows + 1)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(p.rows), static_cast<long>(p.columns), OperatorName(self.opcode),
                       "N-1 x N");
    const Index n = p.columns;
    Block out(Size(n * n));
    for (Index j = 0; j < n; ++j) {
        double sum = 0.0;
        for (Index i = 0; i < n - 1; ++i) {
            const double v = *ViewElement(p, i, j);
            out[Size(j * n + i)] = v;
            sum += v;
        }
        out[Size(j * n + n - 1)] = 1.0 - sum;
    }
    ReturnArray(1, kViewRectangular, n, n, out);
}
