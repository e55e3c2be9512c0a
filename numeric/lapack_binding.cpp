/*
 * Each wrapper runs the same sequence: it rejects sizes that do not fit, answers 0 for an empty
 * problem, and fetches the table of routines, which loads the library on first use. It then calls
 * LAPACK with a workspace length of -1 to learn the best size, allocates, and calls again for the
 * real work. The decompositions also scan their inputs for missing values before LAPACK sees them,
 * while the reordering wrappers do not. Any nonzero INFO ends the sequence at once, so a later
 * step never runs on the result of a failed one.
 */
#include "numeric/lapack_binding.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "core/missing.h"

using dcomplex = std::complex<double>;

extern "C" {
// The unnamed size_t arguments at the end are the hidden lengths Fortran expects for character
// arguments, one for each, passed by value after all the others. Every such string here has one
// character, so the calls pass 1.
void dgghrd_(const char* compq, const char* compz, const int* n, const int* ilo, const int* ihi,
             double* a, const int* lda, double* b, const int* ldb, double* q, const int* ldq,
             double* z, const int* ldz, int* info, std::size_t, std::size_t);
void dhgeqz_(const char* job, const char* compq, const char* compz, const int* n, const int* ilo,
             const int* ihi, double* h, const int* ldh, double* t, const int* ldt, double* alphar,
             double* alphai, double* beta, double* q, const int* ldq, double* z, const int* ldz,
             double* work, const int* lwork, int* info, std::size_t, std::size_t, std::size_t);
void dtgsen_(const int* ijob, const int* wantq, const int* wantz, const int* select, const int* n,
             double* a, const int* lda, double* b, const int* ldb, double* alphar, double* alphai,
             double* beta, double* q, const int* ldq, double* z, const int* ldz, int* m, double* pl,
             double* pr, double* dif, double* work, const int* lwork, int* iwork, const int* liwork,
             int* info);
void dtgexc_(const int* wantq, const int* wantz, const int* n, double* a, const int* lda, double* b,
             const int* ldb, double* q, const int* ldq, double* z, const int* ldz, int* ifst, int* ilst,
             double* work, const int* lwork, int* info);
void zgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, dcomplex* a,
             const int* lda, double* s, dcomplex* u, const int* ldu, dcomplex* vt, const int* ldvt,
             dcomplex* work, const int* lwork, double* rwork, int* info, std::size_t, std::size_t);
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
void dorgqr_(const int* m, const int* n, const int* k, double* a, const int* lda, const double* tau,
             double* work, const int* lwork, int* info);
}

namespace {

// Also the answer for negative dimensions, which Fits rejects.
constexpr int kTooLarge = kLapackTooLarge;

// LAPACK is loaded by its library name when a routine is first needed: with the BLAS and
// the Fortran run-time it brings, it would be most of what the loader does when a program
// starts, and most programs never call it.
struct LapackFunctions {
    // decltype only reads the type of the declaration, so the program gets no link-time reference
    // to the routine and can start without the library.
    decltype(&dgghrd_) dgghrd = nullptr;
    decltype(&dhgeqz_) dhgeqz = nullptr;
    decltype(&dtgsen_) dtgsen = nullptr;
    decltype(&dtgexc_) dtgexc = nullptr;
    decltype(&zgesvd_) zgesvd = nullptr;
    decltype(&dgeqrf_) dgeqrf = nullptr;
    decltype(&dorgqr_) dorgqr = nullptr;
};

// Stores null in out when the symbol is absent; F is deduced from the table's field, so the cast
// follows the declared signature.
template <class F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// The routines, or null when the library cannot be loaded.
const LapackFunctions* Lapack() {
    // Initialised once, even with several threads calling. A failure is remembered too: later
    // calls get null without a second attempt to load.
    static const LapackFunctions* const functions = []() -> const LapackFunctions* {
        // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a computation,
        // and RTLD_LOCAL keeps the library's names from satisfying other libraries' lookups. The
        // handle is not closed after success, since the stored pointers need the library mapped.
        void* library = dlopen(VOSK_LAPACK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static LapackFunctions f;
        // One absent routine makes the whole table unavailable, so a caller that gets a table can
        // use every field without a null test.
        const bool bound = Bind(library, "dgghrd_", f.dgghrd) && Bind(library, "dhgeqz_", f.dhgeqz) &&
                           Bind(library, "dtgsen_", f.dtgsen) && Bind(library, "dtgexc_", f.dtgexc) &&
                           Bind(library, "zgesvd_", f.zgesvd) && Bind(library, "dgeqrf_", f.dgeqrf) &&
                           Bind(library, "dorgqr_", f.dorgqr);
        return bound ? &f : nullptr;
    }();
    return functions;
}

bool AllValid(const double* x, long count) {
    for (long i = 0; i < count; ++i)
        if (!IsValidValue(x[i])) return false;
    return true;
}

// The division by 8 leaves room for int arithmetic on dimensions: at the limit of 268435455, 4 * n
// + 16 is 1073741836, still below INT_MAX.
bool Fits(long v) { return v >= 0 && v <= INT_MAX / 8; }

// The workspace length LAPACK reported in a query, at least minimum.
int QueriedLength(double reported, int minimum) {
    // LAPACK reports the length as a floating-point number; adding 0.5 rounds it to the nearest
    // integer, where plain truncation would turn 127.9999 into 127.
    return std::max(minimum, static_cast<int>(reported + 0.5));
}

}  // namespace

int QzDecompose(double* S, double* T, double* Q, double* Z, long n, double* alphar,
                double* alphai, double* beta) {
    if (!Fits(n)) return kTooLarge;
    if (n == 0) return 0;
    // Z is left out because its contents on entry are not used. That T is upper triangular is not
    // checked.
    if (!AllValid(S, n * n) || !AllValid(T, n * n) || !AllValid(Q, n * n)) return kLapackMissingInput;
    const int nn = static_cast<int>(n), ilo = 1, ld = nn;
    int info = 0;
    const LapackFunctions* lapack = Lapack();
    if (!lapack) return kLapackUnavailable;
    // "V" multiplies the rotations into the Q passed in, while "I" starts Z from the identity. ilo
    // = 1 and ihi = n reduce the whole pair. From here on S, T, Q and Z are overwritten, so a
    // later failure does not leave the inputs intact.
    lapack->dgghrd("V", "I", &nn, &ilo, &nn, S, &ld, T, &ld, Q, &ld, Z, &ld, &info, 1, 1);
    if (info != 0) return info;
    double query = 0.0;
    int lwork = -1;
    lapack->dhgeqz("S", "V", "V", &nn, &ilo, &nn, S, &ld, T, &ld, alphar, alphai, beta, Q, &ld, Z, &ld,
            &query, &lwork, &info, 1, 1, 1);
    if (info != 0) return info;
    lwork = QueriedLength(query, std::max(1, nn));
    std::vector<double> work(static_cast<size_t>(lwork));
    // "S" asks for the Schur form and not just the eigenvalues; both "V" arguments continue from
    // the Q and Z left by the reduction. A positive INFO means the iteration did not converge.
    lapack->dhgeqz("S", "V", "V", &nn, &ilo, &nn, S, &ld, T, &ld, alphar, alphai, beta, Q, &ld, Z, &ld,
            work.data(), &lwork, &info, 1, 1, 1);
    return info;
}

int QzReorder(const int* select, double* S, double* T, double* Q, double* Z, long n,
              double* alphar, double* alphai, double* beta, long* selectedCount) {
    if (!Fits(n)) return kTooLarge;
    // Set early so that an empty problem or an unavailable library reports 0; a size that does not
    // fit leaves it unwritten.
    if (selectedCount) *selectedCount = 0;
    if (n == 0) return 0;
    // ijob = 0 only reorders, without condition estimates, so pl, pr and dif are mere
    // placeholders.
    const int nn = static_cast<int>(n), ld = nn, ijob = 0, yes = 1;
    int m = 0, info = 0, lwork = -1, liwork = -1, iquery = 0;
    double pl = 0.0, pr = 0.0, dif[2] = {0.0, 0.0}, query = 0.0;
    const LapackFunctions* lapack = Lapack();
    if (!lapack) return kLapackUnavailable;
    lapack->dtgsen(&ijob, &yes, &yes, select, &nn, S, &ld, T, &ld, alphar, alphai, beta, Q, &ld, Z, &ld, &m,
            &pl, &pr, dif, &query, &lwork, &iquery, &liwork, &info);
    if (info != 0) return info;
    lwork = QueriedLength(query, std::max(1, 4 * nn + 16));
    liwork = std::max(1, iquery);
    std::vector<double> work(static_cast<size_t>(lwork));
    std::vector<int> iwork(static_cast<size_t>(liwork));
    lapack->dtgsen(&ijob, &yes, &yes, select, &nn, S, &ld, T, &ld, alphar, alphai, beta, Q, &ld, Z, &ld, &m,
            &pl, &pr, dif, work.data(), &lwork, iwork.data(), &liwork, &info);
    // Stored even when INFO is nonzero. INFO 1 means the swap was too ill-conditioned, and the
    // pair may then be partly reordered.
    if (selectedCount) *selectedCount = m;
    return info;
}

int QzSwap(double* S, double* T, double* Q, double* Z, long n, long* first, long* last) {
    // Position 0 passes this test, but LAPACK counts rows from 1 and answers it with a negative
    // INFO.
    if (!Fits(n) || !Fits(*first) || !Fits(*last)) return kTooLarge;
    if (n == 0) return 0;
    const int nn = static_cast<int>(n), ld = nn, yes = 1;
    // The positions go through int copies because LAPACK's integers are narrower than long on
    // 64-bit Linux.
    int ifst = static_cast<int>(*first), ilst = static_cast<int>(*last), info = 0, lwork = -1;
    double query = 0.0;
    const LapackFunctions* lapack = Lapack();
    if (!lapack) return kLapackUnavailable;
    lapack->dtgexc(&yes, &yes, &nn, S, &ld, T, &ld, Q, &ld, Z, &ld, &ifst, &ilst, &query, &lwork, &info);
    if (info != 0) return info;
    lwork = QueriedLength(query, std::max(1, 4 * nn + 16));
    std::vector<double> work(static_cast<size_t>(lwork));
    // The positions are copied back even on failure: when a swap is refused, ilst tells where the
    // block stopped.
    lapack->dtgexc(&yes, &yes, &nn, S, &ld, T, &ld, Q, &ld, Z, &ld, &ifst, &ilst, work.data(), &lwork, &info);
    *first = ifst;
    *last = ilst;
    return info;
}

int ComplexSVD(dcomplex* A, long m, long n, double* s, dcomplex* U, dcomplex* VH) {
    if (!Fits(m) || !Fits(n) || !Fits(m * n)) return kTooLarge;
    const long k = std::min(m, n);
    if (k == 0) return 0;
    // A complex number is laid out as two consecutive doubles, hence 2 * m * n values.
    if (!AllValid(reinterpret_cast<const double*>(A), 2 * m * n)) return kLapackMissingInput;
    const int mm = static_cast<int>(m), nn = static_cast<int>(n), kk = static_cast<int>(k);
    int info = 0, lwork = -1;
    dcomplex query = 0.0;
    std::vector<double> rwork(static_cast<size_t>(5 * k));
    const LapackFunctions* lapack = Lapack();
    if (!lapack) return kLapackUnavailable;
    // "S" twice asks for the thin factors, so VH has leading dimension k, not n. For a 3 x 2 A, k
    // = 2, U is 3 x 2, VH is 2 x 2 and the least workspace is 2 * 2 + 3 = 7.
    lapack->zgesvd("S", "S", &mm, &nn, A, &mm, s, U, &mm, VH, &kk, &query, &lwork, rwork.data(), &info, 1, 1);
    if (info != 0) return info;
    lwork = QueriedLength(query.real(), std::max(1, 2 * kk + std::max(mm, nn)));
    std::vector<dcomplex> work(static_cast<size_t>(lwork));
    lapack->zgesvd("S", "S", &mm, &nn, A, &mm, s, U, &mm, VH, &kk, work.data(), &lwork, rwork.data(), &info,
            1, 1);
    return info;
}

int HouseholderQR(const double* A, long m, long n, double* Q, double* R, std::vector<double>& work) {
    // A matrix with fewer rows than columns gets the same code as one that is too large.
    if (!Fits(m) || !Fits(n) || !Fits(m * n) || m < n) return kTooLarge;
    if (n == 0) return 0;
    if (!AllValid(A, m * n)) return kLapackMissingInput;
    const int mm = static_cast<int>(m), nn = static_cast<int>(n);
    // The factorisation works in place, so it runs on Q and leaves A unchanged.
    std::copy(A, A + m * n, Q);
    int info = 0, lwork = -1;
    double q1 = 0.0, q2 = 0.0;
    std::vector<double> tau(static_cast<size_t>(n));
    const LapackFunctions* lapack = Lapack();
    if (!lapack) return kLapackUnavailable;
    lapack->dgeqrf(&mm, &nn, Q, &mm, tau.data(), &q1, &lwork, &info);
    if (info != 0) return info;
    lapack->dorgqr(&mm, &nn, &nn, Q, &mm, tau.data(), &q2, &lwork, &info);
    if (info != 0) return info;
    // Both routines share one buffer, so it must satisfy the larger request.
    lwork = std::max(QueriedLength(q1, nn), QueriedLength(q2, nn));
    if (work.size() < static_cast<size_t>(lwork)) work.resize(static_cast<size_t>(lwork));
    // Offers the whole buffer, which may be longer than needed from an earlier call, capped at
    // what an int can hold.
    lwork = static_cast<int>(std::min<size_t>(work.size(), INT_MAX));
    lapack->dgeqrf(&mm, &nn, Q, &mm, tau.data(), work.data(), &lwork, &info);
    if (info != 0) return info;
    // R has to be taken out now: dorgqr overwrites the triangle, and the reflectors below it, with
    // the columns of Q. The diagonal of R may be negative, as no sign is imposed.
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i) R[i + j * n] = i <= j ? Q[i + j * m] : 0.0;
    lapack->dorgqr(&mm, &nn, &nn, Q, &mm, tau.data(), work.data(), &lwork, &info);
    return info;
}
