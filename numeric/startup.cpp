/*
 * Gives the core access to an eigenvalue computation through a function pointer.
 * InitializeNumerics stores it in the hooks table, so it must run before the core uses that hook.
 */
#include "numeric/startup.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/hooks.h"
#include "core/missing.h"
#include "numeric/eigen.h"

namespace {

// The largest squared modulus of the eigenvalues of a real n x n matrix (column-major).
double EigenModulusSquared(const double* matrix, std::int64_t n) {
    if (!matrix || n <= 0) return MissingValue;
    const auto size = static_cast<std::size_t>(n * n);
    // The input is const, so the reduction gets its own copy, with zero imaginary parts for a real
    // matrix.
    std::vector<double> re(matrix, matrix + size), im(size, 0.0), qRe(size), qIm(size), vRe(size), vIm(size);
    std::vector<double> wRe(static_cast<std::size_t>(n)), wIm(static_cast<std::size_t>(n));
    const long order = static_cast<long>(n);
    ComplexHessenbergReduce(re.data(), im.data(), order, qRe.data(), qIm.data());
    if (ComplexHessenbergQR(re.data(), im.data(), order, qRe.data(), qIm.data(), wRe.data(), wIm.data(), vRe.data(),
                            vIm.data()) != 0)
        return MissingValue;
    // Squared moduli need no square root: 3 + 4i counts as 25.
    double largest = 0.0;
    for (std::int64_t i = 0; i < n; ++i) largest = std::max(largest, wRe[i] * wRe[i] + wIm[i] * wIm[i]);
    return largest;
}

}  // namespace

void InitializeNumerics() {
    Hooks().eigenModulusSquared = EigenModulusSquared;
}
