// The state-space engine. Internally every covariance is a full symmetric n x n matrix
// (column-major); packed matrices appear only at the inputs and outputs.
#include "tsmodels/ssm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/lyapunov.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "numeric/qz.h"
#include "numeric/random.h"
#include "numeric/specfun.h"

namespace {

// Half the natural log of 2 pi, which every observed value takes off a Gaussian log density;
// AddTerm multiplies it by the k values of an entry.
constexpr double kHalfLog2Pi = 0.9189385332046728;
// The natural log of pi, used only by the Student t density that AddTerm forms in the chi-squared
// variance mode.
constexpr double kLogPi = 1.1447298858494002;

using Vec = std::vector<double>;

// c (m x n) = a (m x k) b (k x n), with a or b read transposed when asked: ta means a is
// stored k x m, tb means b is stored n x k. Each form is compiled on its own, so that the
// innermost loop carries no test; every form sums over l in the same order.
template <bool ta, bool tb>
[[gnu::always_inline]] inline void MulForm(const double* a, const double* b, double* c, std::int64_t m, std::int64_t k,
                                           std::int64_t n) {
    // Entries of c are written while a and b are still being read, so c must not overlap either
    // input. This is why the callers send each product through a scratch array.
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < m; ++i) {
            double s = 0.0;
            for (std::int64_t l = 0; l < k; ++l) {
                // Storage is by columns: element (i, l) of a plain a lies at l * m + i. A
                // transposed a is stored k x m, so the same element is its (l, i), at i * k + l.
                const double x = ta ? a[i * k + l] : a[l * m + i];
                const double y = tb ? b[l * n + j] : b[j * k + l];
                s += x * y;
            }
            c[j * m + i] = s;
        }
}

// The shapes of one or two states and observables get the sizes fixed at compile time, so
// that their loops unroll (the sums keep their order).
template <bool ta, bool tb>
void MulSized(const double* a, const double* b, double* c, std::int64_t m, std::int64_t k, std::int64_t n) {
    if (m >= 1 && m <= 2 && k >= 1 && k <= 2 && n >= 1 && n <= 2) {
        // The three sizes, each 1 or 2, make a three-bit number. For m = 2, k = 1, n = 2 it is 4 +
        // 0 + 1 = 5, the case that calls the 2 x 1 x 2 form.
        switch ((m - 1) * 4 + (k - 1) * 2 + (n - 1)) {
            case 0: return MulForm<ta, tb>(a, b, c, 1, 1, 1);
            case 1: return MulForm<ta, tb>(a, b, c, 1, 1, 2);
            case 2: return MulForm<ta, tb>(a, b, c, 1, 2, 1);
            case 3: return MulForm<ta, tb>(a, b, c, 1, 2, 2);
            case 4: return MulForm<ta, tb>(a, b, c, 2, 1, 1);
            case 5: return MulForm<ta, tb>(a, b, c, 2, 1, 2);
            case 6: return MulForm<ta, tb>(a, b, c, 2, 2, 1);
            default: return MulForm<ta, tb>(a, b, c, 2, 2, 2);
        }
    }
    MulForm<ta, tb>(a, b, c, m, k, n);
}

inline void Mul(const double* a, const double* b, double* c, std::int64_t m, std::int64_t k, std::int64_t n, bool ta = false,
                bool tb = false) {
    // The transpose flags are tested once per product here and become template arguments, which
    // keeps them out of the loops.
    if (ta) {
        if (tb) MulSized<true, true>(a, b, c, m, k, n);
        else MulSized<true, false>(a, b, c, m, k, n);
    } else if (tb) {
        MulSized<false, true>(a, b, c, m, k, n);
    } else {
        MulSized<false, false>(a, b, c, m, k, n);
    }
}

// Makes v hold at least count values (a scratch array never shrinks).
inline void Ensure(Vec& v, std::size_t count) {
    // After this call v may be longer than count, so loops over a scratch array must run to the
    // count they need and not to v.size().
    if (v.size() < count) v.resize(count);
}

// The packed form keeps the lower triangle row by row: element (i, j) with j <= i lies at i(i +
// 1)/2 + j, so (2, 1) is at 3 + 1 = 4. Both mirrored places of the full matrix are filled, because
// the products read all of it.
void Unpack(const double* packed, double* full, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) full[j * n + i] = full[i * n + j] = packed[i * (i + 1) / 2 + j];
}

// Each pair of mirrored elements is averaged, so a small asymmetry left by rounding in the
// products does not favour one triangle. Diagonal elements come out unchanged.
void Pack(const double* full, double* packed, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed[i * (i + 1) / 2 + j] = 0.5 * (full[j * n + i] + full[i * n + j]);
}

// A plain loop: the arrays of the passes are short, where a library copy costs a call.
inline void CopyValues(double* to, const double* from, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) to[i] = from[i];
}

void Identity(double* a, std::int64_t n) {
    std::fill(a, a + n * n, 0.0);
    for (std::int64_t i = 0; i < n; ++i) a[i * n + i] = 1.0;
}

// b = a s a' for a (rows x n) and the full symmetric s (n x n); work rows x n.
void Sandwich(const double* a, const double* s, double* b, double* work, std::int64_t rows, std::int64_t n) {
    // The product is formed from the left, so work holds a s (rows x n) before it meets a'. For
    // this reason work has to be separate from a, s and b.
    Mul(a, s, work, rows, n, n);
    Mul(work, a, b, rows, n, rows, false, true);
}

// The inverse (full) and log determinant of the full symmetric f (k x k); the rank.
std::int64_t InvertSymmetric(const double* f, double* inverse, double* logDet, std::int64_t k, Vec& packed) {
    // The factorisation works in place on a packed copy, so f itself is left as it was. Callers
    // compare the returned rank with k: a smaller rank means that f is singular and the inverse is
    // not a true one. logDet may be null when the determinant is not needed.
    packed.resize(static_cast<std::size_t>(k * (k + 1) / 2));
    Pack(f, packed.data(), k);
    double ld = 0.0;
    const long rank = FactorInvertPacked(packed.data(), static_cast<long>(k), kCholInverse, &ld, nullptr);
    Unpack(packed.data(), inverse, k);
    if (logDet) *logDet = ld;
    return rank;
}

}  // namespace

// The entry is ignored, so one fixed matrix serves a model whose input does not change over time.
const double* ConstantMatrixCallback(Entry, void* argument) { return static_cast<const double*>(argument); }

// A missing value is returned as a null pointer, which Select and the scalar loop of Filter both
// take as "not observed". The argument is indexed by the entry itself, with no offset for the
// start of a range.
const double* SeriesEntryOrMissing(Entry entry, void* argument) {
    const double* v = static_cast<const double*>(argument) + entry;
    return IsValidValue(*v) ? v : nullptr;
}

const double* ArrayEntryCallback(Entry entry, void* argument) { return static_cast<const double*>(argument) + entry; }

// The value is static because the caller receives its address and reads it after this function has
// returned.
const double* UnitScalarCallback(Entry, void*) {
    static const double one = 1.0;
    return &one;
}

// Maps an entry to its slot in a buffer that begins at s->first. With first = 10 and perEntry = 3,
// entry 12 gives data + 6. Entries before the first give null; the upper end is not tested, so the
// caller has to stay within the range the buffer was made for.
double* EntrySlotCallback(Entry entry, void* argument) {
    const auto* s = static_cast<const EntryStorage*>(argument);
    if (!s || !s->data || entry < s->first) return nullptr;
    return s->data + (entry - s->first) * s->perEntry;
}

// Forms A x with the transition now held in the model, so Pass::Transition must have run for the
// entry. Source and destination must be different arrays, as the product is written while the
// source is read.
void PropagateMeanByA(const double* source, double* destination, const StateSpaceModel& model) {
    Mul(model.transition.data(), source, destination, model.n, model.n, 1);
}

// Forms A P A' with the current transition. Filter calls it for the finite covariance and again
// for the diffuse one, and the scratch is kept per thread to save an allocation at each entry.
void PropagateCovarianceByA(const double* source, double* destination, const StateSpaceModel& model) {
    thread_local Vec work;
    work.resize(static_cast<std::size_t>(model.n * model.n));
    Sandwich(model.transition.data(), source, destination, work.data(), model.n, model.n);
}

// Stands for a transition equal to the identity. Filter recognises this function by its address
// and makes a plain copy instead of calling it.
void PropagateMeanIdentity(const double* source, double* destination, const StateSpaceModel& model) {
    std::memmove(destination, source, static_cast<std::size_t>(model.n) * sizeof(double));
}

void PropagateCovarianceIdentity(const double* source, double* destination, const StateSpaceModel& model) {
    std::memmove(destination, source, static_cast<std::size_t>(model.n * model.n) * sizeof(double));
}

// A flat array of doubles kept by a pass: sized once, its values left unset (the pass
// writes every value it later reads).
struct FlatArray {
    std::unique_ptr<double[]> values;
    std::size_t capacity = 0;
    // Growing throws the old values away and leaves the new ones unset, so a pass must size an
    // array before it writes to it and must not expect values from an earlier pass.
    double* Size(std::size_t count) {
        if (count > capacity) {
            values.reset(new double[count]);
            capacity = count;
        }
        return values.get();
    }
    // The capacity goes back to zero together with the pointer; otherwise the next Size call would
    // take the missing array as large enough.
    void Release() {
        values.reset();
        capacity = 0;
    }
};

// What the smoother needs of each entry, recorded by a history pass in flat arrays sized
// once per pass: the prediction and the regular terms for every entry; the diffuse terms
// for the diffuse period alone (a leading run of entries, as the diffuse rank never
// grows); the observation disturbance terms only when the pass is asked for them; the
// transitions only where they change.
struct History {
    static constexpr unsigned char kObserved = 1;       // cfc and cv written
    static constexpr unsigned char kDiffuseStep = 2;    // handled by the exact diffuse step
    static constexpr unsigned char kDiffusePeriod = 4;  // the diffuse part still propagated
    static constexpr unsigned char kHasSv = 8;          // observation disturbance terms kept

    std::int64_t entries = 0, n = 0, p = 0;
    FlatArray xPred, pPred, cfc, cv;  // x_{t|t-1} (n); P_{t|t-1}, P-star while diffuse (n x n); C F^-1 C' (n x n); C F^-1 v (n)
    FlatArray svFv, svFsv, kSv, sv;   // SV F^-1 v (p), SV F^-1 SV (p x p), K SV (n x p), SV (p x p), expanded to p
    std::vector<unsigned char> flags;
    // The diffuse period, n x n blocks of P-inf, X0 = C J M*' + C W M-inf', X1, D1, D2 and
    // n values of C W v per entry.
    std::int64_t diffuseEntries = 0;
    Vec diffuse;
    // The transitions in force from the entries (offsets from the first) where they change.
    Vec transitions;
    // Runs parallel to the n x n blocks in transitions: element b is the offset from which block b
    // applies, and offsets rise because entries are noted in time order.
    std::vector<std::int64_t> transitionFrom;

    // Prepares the record for one forward pass. Flags start at zero because the pass only sets
    // bits, and the diffuse and transition lists start empty because they grow by appending. The
    // flat arrays may still hold values of an earlier pass until they are overwritten.
    void Start(std::int64_t count, std::int64_t states, std::int64_t observables, bool sv) {
        entries = count;
        n = states;
        p = observables;
        const auto T = static_cast<std::size_t>(count), N = static_cast<std::size_t>(n), P = static_cast<std::size_t>(p);
        xPred.Size(T * N);
        pPred.Size(T * N * N);
        cfc.Size(T * N * N);
        cv.Size(T * N);
        if (sv) {
            svFv.Size(T * P);
            svFsv.Size(T * P * P);
            kSv.Size(T * N * P);
            // The parameter sv hides the array of the same name, so the member has to be reached
            // through this.
            this->sv.Size(T * P * P);
        }
        flags.assign(T, 0);
        diffuseEntries = 0;
        diffuse.clear();
        transitions.clear();
        transitionFrom.clear();
    }
    void Release() {
        for (FlatArray* a : {&xPred, &pPred, &cfc, &cv, &svFv, &svFsv, &kSv, &sv}) a->Release();
        flags = {};
        diffuse = {};
        transitions = {};
        transitionFrom = {};
        // With entries at zero the record counts as empty, which is the test Smooth makes before
        // it goes backward.
        entries = diffuseEntries = 0;
    }
    // One diffuse entry holds five n x n blocks and a vector of n. For n = 2 that is 22 values:
    // P-inf at 0, X0 at 4, X1 at 8, D1 at 12, D2 at 16 and Dv at 20.
    std::size_t DiffuseBlock() const { return static_cast<std::size_t>(5 * n * n + n); }
    // The places of entry i; a diffuse-period entry gets its block of the diffuse arrays.
    double* XPred(std::int64_t i) const { return xPred.values.get() + i * n; }
    double* PPred(std::int64_t i) const { return pPred.values.get() + i * n * n; }
    double* Cfc(std::int64_t i) const { return cfc.values.get() + i * n * n; }
    double* Cv(std::int64_t i) const { return cv.values.get() + i * n; }
    double* SvFv(std::int64_t i) const { return svFv.values.get() + i * p; }
    double* SvFsv(std::int64_t i) const { return svFsv.values.get() + i * p * p; }
    double* KSv(std::int64_t i) const { return kSv.values.get() + i * n * p; }
    double* Sv(std::int64_t i) const { return sv.values.get() + i * p * p; }
    // The pointer leads into a growing vector, so it and those built on it below hold only until
    // the next OpenDiffuse call.
    double* PInf(std::int64_t i) { return diffuse.data() + static_cast<std::size_t>(i) * DiffuseBlock(); }
    double* X0(std::int64_t i) { return PInf(i) + n * n; }
    double* X1(std::int64_t i) { return PInf(i) + 2 * n * n; }
    double* D1(std::int64_t i) { return PInf(i) + 3 * n * n; }
    double* D2(std::int64_t i) { return PInf(i) + 4 * n * n; }
    double* Dv(std::int64_t i) { return PInf(i) + 5 * n * n; }
    // Opens entry i of the diffuse period (entries 0 .. i - 1 are in it already).
    void OpenDiffuse(std::int64_t i) {
        // The count is set from i, so entries have to be opened in order and without gaps. A new
        // block starts as zeros.
        diffuseEntries = i + 1;
        diffuse.resize(static_cast<std::size_t>(diffuseEntries) * DiffuseBlock(), 0.0);
    }
    // The transition in force from entry i on.
    void NoteTransition(std::int64_t i, const double* a) {
        const auto nn = static_cast<std::size_t>(n * n);
        // The comparison with the last stored block is bit by bit, so a transition that stays the
        // same over 200 entries takes one block and not 200.
        if (!transitionFrom.empty() && std::memcmp(transitions.data() + transitions.size() - nn, a, nn * sizeof(double)) == 0)
            return;
        transitions.insert(transitions.end(), a, a + nn);
        transitionFrom.push_back(i);
    }
};

struct StateSpaceModel::Work {
    // The predicted state of the current entry, the filtered one and scratch.
    Vec xp, pp, pinfp, x, pf, tmp, tmp2, nn1, nn2;
    // Observation selection: flags, compressed C (n x k), y - MU (k), SV (k x k).
    std::vector<int> present;
    // cc, yc and svc hold only the observables present at the entry, moved together without gaps.
    // They are sized for all p, and with k of them present the first k columns or values count.
    Vec cc, yc, svc, yhat, v, m, f, finv, kg, mInf, fInf, fStar, wMat, jMat, kk1, kk2, nk1, nk2, packed, fv, sfv;
    // The frozen gain of a steady-state filter.
    Vec frozenFinv, frozenKg, frozenP;
    Vec shockFull, shockWork;  // SW unpacked (r x r) and F SW (n x r) of a shock loading
    // Kept apart from the model's transition because a control pass adds B G' to that one.
    // Starting again from the plain A keeps the added part from piling up over the entries.
    Vec lastA;  // the last transition supplied (control passes)
    // The number of observables the kept gain was computed for. The value -1 means that no gain is
    // kept yet and can match no real count.
    std::int64_t frozenK = -1;
    double frozenLogDet = 0.0;
    History history;
    QzWork qz;
    // A p x p scratch in which results over the present observables are spread out before they are
    // packed into an output.
    Vec out;
};

// The model owns its work through a raw pointer, and deleting a null one does nothing, so a model
// that was never allocated can be destroyed too.
StateSpaceModel::~StateSpaceModel() { delete work; }

// Brings a model back to its initial state and gives it arrays for the new sizes. Everything set
// before is lost, input and output callbacks included, so they have to be assigned after this
// call.
void StateSpaceAllocate(StateSpaceModel& model, std::int64_t n, std::int64_t m, std::int64_t p, std::int64_t r) {
    delete model.work;
    // The pointer must be null before the destructor is called on the next line, because the
    // destructor deletes work as well and would free it a second time.
    model.work = nullptr;
    model.~StateSpaceModel();
    new (&model) StateSpaceModel();
    model.n = n;
    model.m = m;
    model.p = p;
    model.r = r;
    const auto nn = static_cast<std::size_t>(n * n);
    model.previousState.assign(static_cast<std::size_t>(n), 0.0);
    model.previousCovariance.assign(nn, 0.0);
    model.previousDiffuseCovariance.assign(nn, 0.0);
    model.initialDiffuseCovariance.assign(nn, 0.0);
    model.transition.assign(nn, 0.0);
    model.work = new StateSpaceModel::Work;
    StateSpaceModel::Work& w = *model.work;
    // At least one observable is allowed for, so a model with p = 0 still gets arrays with a valid
    // first element.
    const std::size_t un = static_cast<std::size_t>(n), up = static_cast<std::size_t>(std::max<std::int64_t>(p, 1));
    for (Vec* v : {&w.pp, &w.pinfp, &w.pf, &w.nn1, &w.nn2, &w.tmp2}) v->assign(nn, 0.0);
    for (Vec* v : {&w.xp, &w.x, &w.tmp}) v->assign(un, 0.0);
    w.present.assign(up, 0);
    for (Vec* v : {&w.cc, &w.m, &w.kg, &w.mInf, &w.nk1, &w.nk2}) v->assign(un * up, 0.0);
    for (Vec* v : {&w.yc, &w.yhat, &w.v, &w.fv, &w.sfv}) v->assign(up, 0.0);
    for (Vec* v : {&w.svc, &w.f, &w.finv, &w.fInf, &w.fStar, &w.wMat, &w.jMat, &w.kk1, &w.kk2}) v->assign(up * up, 0.0);
    // The shock size is taken as at least n because InitialState passes n shocks to the solver
    // when there is no loading F.
    AllocQzWork(static_cast<long>(n), static_cast<long>(std::max<std::int64_t>(r, n)), w.qz);
}

namespace {

// The helpers of the passes, all on the record and its work.
struct Pass {
    StateSpaceModel& s;
    StateSpaceModel::Work& w;
    std::int64_t n, p;
    PropagateFunction mean, cov;

    explicit Pass(StateSpaceModel& model)
        : s(model), w(*model.work), n(model.n), p(model.p), mean(model.propagateMean), cov(model.propagateCovariance) {
        // Both functions are replaced when either is unset, so mean and covariance never follow
        // different transitions. A control pass needs the matrix form even without A, since B G'
        // enters through the transition matrix.
        if (!cov || !mean) {
            const bool byA = s.A.IsSet() || s.passKind == kPassControl;
            mean = byA ? PropagateMeanByA : PropagateMeanIdentity;
            cov = byA ? PropagateCovarianceByA : PropagateCovarianceIdentity;
        }
    }

    // Writes a packed copy of the full symmetric matrix to an output.
    void WritePacked(const EntryOutput& o, Entry t, const double* full, std::int64_t k) {
        if (double* d = o.At(t)) Pack(full, d, k);
    }

    // The transition of entry t into s.transition: A_t (the last one stored when A is not
    // available at t; the identity before any), closed-loop A + B G' in a control pass.
    void Transition(Entry t) {
        const double* a = s.A.At(t);
        const auto nn = static_cast<std::size_t>(n * n);
        if (s.passKind != kPassControl) {
            // When A gives nothing at t the matrix already in the model stays in force; Filter
            // sets it to the identity before the first entry.
            if (a) std::memcpy(s.transition.data(), a, nn * sizeof(double));
            return;
        }
        if (a) w.lastA.assign(a, a + nn);
        s.transition = w.lastA;
        const double* b = s.B.At(t);
        const double* g = s.controlGains.At(t);
        // Without B or without a gain at this entry there is no control term, and the plain
        // transition set above is used.
        if (!b || !g) return;
        // A + B G': the control u_t = G_t' x_{t-1} enters only through this matrix.
        w.tmp2.resize(nn);
        // b and g are both stored n x m, so g is read transposed and the product is n x n, the
        // shape of A.
        Mul(b, g, w.tmp2.data(), n, s.m, n, false, true);
        for (std::size_t i = 0; i < nn; ++i) s.transition[i] += w.tmp2[i];
    }

    // Adds the shock covariance of entry t (F SW F', or SW itself without F) to the full p.
    void AddShock(Entry t, double* P) {
        const double* sw = s.SW.At(t);
        if (!sw) return;
        if (s.F.IsSet()) {
            const double* f = s.F.At(t);
            // A loading that is set but gives nothing at t adds no shock at all; SW must not be
            // added directly then, as it is r x r and not n x n.
            if (!f) return;
            const std::int64_t r = s.r;
            Ensure(w.shockFull, static_cast<std::size_t>(r * r));
            Ensure(w.shockWork, static_cast<std::size_t>(n * r));
            // The result is formed apart in nn1 and then added, because Sandwich overwrites its
            // destination while P already holds the propagated covariance.
            double* out = w.nn1.data();
            Unpack(sw, w.shockFull.data(), r);
            Sandwich(f, w.shockFull.data(), out, w.shockWork.data(), n, r);
            for (std::int64_t i = 0; i < n * n; ++i) P[i] += out[i];
            return;
        }
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) {
                const double v = sw[i * (i + 1) / 2 + j];
                P[j * n + i] += v;
                // An element off the diagonal is stored once in packed form but lives in two
                // places of the full matrix. The test keeps the diagonal from being added twice.
                if (i != j) P[i * n + j] += v;
            }
    }

    // Inflates the propagated covariance by dividing it by discount factors, so a factor of 0.9
    // turns a variance of 1.8 into 2.0. With one factor per state, element (i, j) is divided by
    // the root of d[i] d[j], which keeps the matrix symmetric and leaves the correlations as they
    // were.
    void Discount(Entry t, double* P) {
        const double* d = s.discount.At(t);
        if (!d) return;
        if (s.discountCount <= 1) {
            for (std::int64_t i = 0; i < n * n; ++i) P[i] /= d[0];
            return;
        }
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j < n; ++j) P[j * n + i] /= std::sqrt(d[i] * d[j]);
    }

    // Selects the observables present at t; returns k. With byMuAlone, presence ignores y
    // (a prediction can still be made).
    std::int64_t Select(Entry t, bool allowed, const double*& c, bool byMuAlone, const double** svOut) {
        // Flags are cleared before any early return, so an entry that is excluded or has no C
        // leaves no observable marked from the entry before.
        std::fill(w.present.begin(), w.present.end(), 0);
        c = allowed ? s.C.At(t) : nullptr;
        if (svOut) *svOut = nullptr;
        if (!c || p == 0) return 0;
        const double* y = byMuAlone ? nullptr : s.Y.At(t);
        const double* mu = s.MU.At(t);
        const double* sv = s.SV.At(t);
        if (svOut) *svOut = sv;
        if (p == 1) {
            // One observable: nothing to compress.
            const bool present = (!mu || IsValidValue(mu[0])) && (byMuAlone || (y && IsValidValue(y[0])));
            w.present[0] = present ? 1 : 0;
            if (!present) return 0;
            for (std::int64_t i = 0; i < n; ++i) w.cc[static_cast<std::size_t>(i)] = c[i];
            // MU is taken off the data here, once, so the updates compare yc with C'x alone.
            // Whoever writes YHAT has to add MU back.
            w.yc[0] = byMuAlone ? 0.0 : y[0] - (mu ? mu[0] : 0.0);
            w.svc[0] = sv ? sv[0] : 0.0;
            return 1;
        }
        // k has to be known before the second loop, since it is the column stride of the
        // compressed SV.
        std::int64_t k = 0;
        for (std::int64_t i = 0; i < p; ++i) {
            const bool muOk = !mu || IsValidValue(mu[i]);
            const bool yOk = byMuAlone || (y && IsValidValue(y[i]));
            if (muOk && yOk) w.present[static_cast<std::size_t>(i)] = 1;
            k += w.present[static_cast<std::size_t>(i)];
        }
        std::int64_t col = 0;
        for (std::int64_t i = 0; i < p; ++i) {
            if (!w.present[static_cast<std::size_t>(i)]) continue;
            // C is stored n x p, so column i holds the loadings of observable i and can be copied
            // whole. With p = 3 and observables 0 and 2 present, columns 0 and 2 of C become
            // columns 0 and 1 of cc.
            std::memcpy(&w.cc[static_cast<std::size_t>(col * n)], c + i * n, static_cast<std::size_t>(n) * sizeof(double));
            w.yc[static_cast<std::size_t>(col)] = byMuAlone ? 0.0 : y[i] - (mu ? mu[i] : 0.0);
            std::int64_t row = 0;
            for (std::int64_t j = 0; j < p; ++j) {
                if (!w.present[static_cast<std::size_t>(j)]) continue;
                // Packed storage holds the lower triangle, so the larger index has to be the row.
                // For observables 0 and 2 the covariance is read at 2 * 3 / 2 + 0 = 3.
                const std::int64_t a = std::max(i, j), b = std::min(i, j);
                w.svc[static_cast<std::size_t>(col * k + row)] = sv ? sv[a * (a + 1) / 2 + b] : 0.0;
                ++row;
            }
            ++col;
        }
        return k;
    }

    // k values over the present observables into p places (fill elsewhere).
    void ExpandVector(const double* k, double* out, double fill) {
        // Reads the flags of the last Select call. With observables 0 and 2 of three present, the
        // values 5 and 7 come out as 5, fill, 7.
        std::int64_t j = 0;
        for (std::int64_t i = 0; i < p; ++i) out[i] = w.present[static_cast<std::size_t>(i)] ? k[j++] : fill;
    }
    // k x k full into p x p full, zeros elsewhere.
    void ExpandSquare(const double* kk, double* out, std::int64_t k) {
        std::fill(out, out + p * p, 0.0);
        std::int64_t a = 0;
        for (std::int64_t i = 0; i < p; ++i) {
            if (!w.present[static_cast<std::size_t>(i)]) continue;
            std::int64_t b = 0;
            for (std::int64_t j = 0; j < p; ++j) {
                if (!w.present[static_cast<std::size_t>(j)]) continue;
                // a and b count the present observables met so far, so they index the compressed
                // matrix while i and j index the full one.
                out[j * p + i] = kk[b * k + a];
                ++b;
            }
            ++a;
        }
    }
    // rows x k into rows x p, zero columns elsewhere.
    void ExpandColumns(const double* src, double* out, std::int64_t rows) {
        std::fill(out, out + rows * p, 0.0);
        std::int64_t j = 0;
        for (std::int64_t i = 0; i < p; ++i)
            if (w.present[static_cast<std::size_t>(i)]) {
                // The matrix is stored by columns, so one observable is one unbroken run of values
                // and moves in a single copy.
                std::memcpy(out + i * rows, src + j * rows, static_cast<std::size_t>(rows) * sizeof(double));
                ++j;
            }
    }

    void WriteExpandedVector(const EntryOutput& o, Entry t, const double* k, double fill) {
        if (double* d = o.At(t)) ExpandVector(k, d, fill);
    }
    void WriteExpandedPacked(const EntryOutput& o, Entry t, const double* kk, std::int64_t k) {
        double* d = o.At(t);
        if (!d) return;
        // The scratch is resized exactly, but ExpandSquare clears it first, so nothing of an
        // earlier entry reaches the output.
        w.out.resize(static_cast<std::size_t>(p * p));
        ExpandSquare(kk, w.out.data(), k);
        Pack(w.out.data(), d, p);
    }
    void WriteZeroPacked(const EntryOutput& o, Entry t, std::int64_t k) {
        if (double* d = o.At(t)) std::fill(d, d + k * (k + 1) / 2, 0.0);
    }

    void AddTerm(Entry t, double logDet, double q, std::int64_t k, bool chiSquared) {
        // Entries before the start of the likelihood still move the state forward in the caller
        // but leave every sum here untouched, the prior degrees and scale included.
        if (t < s.likelihoodStart) return;
        ++s.likelihoodEntries;
        ++s.entryCount;
        // The Gaussian log density of the prediction errors: q is v'F^-1 v and logDet the log
        // determinant of F.
        double term = -0.5 * q - 0.5 * logDet - static_cast<double>(k) * kHalfLog2Pi;
        if (chiSquared) {
            if (const double* d = s.varianceDiscount.At(t)) {
                // The discount shrinks degrees and scale sum together, so the variance estimate
                // stays while its weight drops: 10 and 20 with a factor of 0.9 become 9 and 18,
                // still a variance of 2.
                s.priorDegrees *= *d;
                s.priorScaleSum *= *d;
            }
            const double nu = s.priorDegrees, kk = static_cast<double>(k);
            if (nu > 0.0) {
                // With the variance itself uncertain, the prediction error follows a multivariate
                // Student t with nu degrees and scale s2. As the scale sum equals nu * s2, q
                // divided by it is the usual ratio inside the last power.
                const double s2 = s.priorScaleSum / nu;
                term = LogGamma(0.5 * (nu + kk)) - LogGamma(0.5 * nu) - 0.5 * kk * (std::log(nu) + kLogPi) -
                       0.5 * (nu + kk) * std::log(1.0 + q / s.priorScaleSum) - 0.5 * kk * std::log(s2) - 0.5 * logDet;
            } else {
                // Without degrees of freedom there is no proper predictive density, so the entry
                // adds nothing to the sum. Its q and k still go into the scale and degrees below,
                // which gives later entries a density.
                term = 0.0;
            }
            // These are raised after the term is formed, because the density of an entry may rest
            // only on what was known before it.
            s.priorScaleSum += q;
            s.priorDegrees += kk;
        }
        s.logLikelihoodSum += term;
        // The separate sums are kept beside the finished terms because FinishLikelihood builds the
        // concentrated likelihood from them and cannot get it from logLikelihoodSum.
        s.logDetSum += logDet;
        s.squaresSum += q;
        s.observationSum += static_cast<double>(k);
        s.constantSum -= static_cast<double>(k) * kHalfLog2Pi;
    }

    // h: the entry's offset in the history, or -1 when the pass keeps none.
    bool DiffuseUpdate(Entry t, std::int64_t k, std::int64_t h);
    void RegularUpdate(Entry t, std::int64_t k, bool frozen, std::int64_t h);
};

// The exact diffuse step of entry t over its k present observables (selection done, the
// prediction in w.xp, w.pp (P-star) and w.pinfp). False when the entry carries no diffuse
// information and the regular update must run.
bool Pass::DiffuseUpdate(Entry t, std::int64_t k, std::int64_t h) {
    const auto K = static_cast<std::size_t>(k);
    double* cc = w.cc.data();
    // The filtered values start as the prediction, so an entry whose factorisation fails below
    // passes its prediction on.
    std::memcpy(w.x.data(), w.xp.data(), static_cast<std::size_t>(n) * sizeof(double));
    w.pf = w.pp;
    w.mInf.resize(static_cast<std::size_t>(n) * K);
    w.m.resize(static_cast<std::size_t>(n) * K);
    // With P-inf and P* the diffuse and finite parts of the predicted covariance, M-inf = P-inf C
    // and M* = P* C. F-inf and F* follow as C'M-inf and C'M* + SV; the observation noise belongs
    // to the finite part.
    Mul(w.pinfp.data(), cc, w.mInf.data(), n, n, k);
    Mul(w.pp.data(), cc, w.m.data(), n, n, k);
    w.fInf.resize(K * K);
    w.fStar.resize(K * K);
    Mul(cc, w.mInf.data(), w.fInf.data(), k, n, k, true);
    Mul(cc, w.m.data(), w.fStar.data(), k, n, k, true);
    for (std::size_t i = 0; i < K * K; ++i) w.fStar[i] += w.svc[i];
    w.wMat.assign(K * K, 0.0);
    w.jMat.assign(K * K, 0.0);
    std::int64_t q = 0;
    double f = 0.0;  // minus twice the log density's determinant part: log det of the diffuse covariance
    if (k == 1) {
        const double fInf = w.fInf[0];
        double ctc = 0.0;
        for (std::int64_t i = 0; i < n; ++i) ctc += cc[i] * cc[i];
        // The diffuse variance is judged against the size of C: with C = (1, 1), C'C is 2 and the
        // limit 2e-12. The negated test also turns away a value that is not a number, and the
        // second one covers a zero C, where both sides are 0. P-inf is untouched on this return,
        // so the regular update can take over.
        if (!(fInf >= 1e-12 * ctc) || fInf <= 0.0) return false;
        q = 1;
        // One observable uses up one diffuse direction completely, so J stays zero and the entry
        // adds no sum of squares.
        w.wMat[0] = 1.0 / fInf;
        f = std::log(fInf);
    } else {
        // T brings F-inf to diag(I_q, 0); the rank is judged against C'C.
        Vec S(K * (K + 1) / 2), ref(K * (K + 1) / 2), T(K * K), ctc(K * K);
        Pack(w.fInf.data(), S.data(), k);
        Mul(cc, cc, ctc.data(), k, n, k, true);
        Pack(ctc.data(), ref.data(), k);
        // q is the number of combinations of the observables that still carry diffuse variance.
        // The k - q others are predicted with finite variance and are treated as ordinary
        // observations.
        q = InvertPackedSemidefinite(S.data(), static_cast<long>(k), T.data(), ref.data(), nullptr);
        if (q <= 0) return false;
        const std::int64_t g = k - q;
        // U = T F* T', D = [[I, -U12 U22^-1], [0, L22^-1]], F = D T.
        Vec U(K * K), work(K * K);
        Sandwich(T.data(), w.fStar.data(), U.data(), work.data(), k, k);
        Vec D(K * K, 0.0);
        for (std::int64_t i = 0; i < q; ++i) D[static_cast<std::size_t>(i * k + i)] = 1.0;
        if (g > 0) {
            Vec U22(static_cast<std::size_t>(g * g)), U22inv(static_cast<std::size_t>(g * g));
            for (std::int64_t i = 0; i < g; ++i)
                for (std::int64_t j = 0; j < g; ++j) U22[static_cast<std::size_t>(j * g + i)] = U[static_cast<std::size_t>((q + j) * k + q + i)];
            Vec packed22(static_cast<std::size_t>(g * (g + 1) / 2));
            Pack(U22.data(), packed22.data(), g);
            Vec factor = packed22;
            if (FactorInvertPacked(factor.data(), static_cast<long>(g), kCholInvertFactor, nullptr, nullptr) < g) {
                // A singular block counts as a failed entry. Returning true keeps the regular
                // update from running, so the prediction stands, and because the history flag is
                // not set Filter records the entry as unobserved. One failed entry makes the final
                // log likelihood missing.
                ++s.failedEntries;
                return true;
            }
            if (InvertSymmetric(U22.data(), U22inv.data(), nullptr, g, w.packed) < g) {
                ++s.failedEntries;
                return true;
            }
            // -U12 U22^-1 (q x g) in the top right; L22^-1 (packed lower) bottom right.
            for (std::int64_t i = 0; i < q; ++i)
                for (std::int64_t j = 0; j < g; ++j) {
                    double v = 0.0;
                    for (std::int64_t l = 0; l < g; ++l) v += U[static_cast<std::size_t>((q + l) * k + i)] * U22inv[static_cast<std::size_t>(j * g + l)];
                    // This block removes from the diffuse combinations what the finite ones
                    // explain, which makes the two groups uncorrelated under F*.
                    D[static_cast<std::size_t>((q + j) * k + i)] = -v;
                }
            for (std::int64_t i = 0; i < g; ++i)
                for (std::int64_t j = 0; j <= i; ++j) D[static_cast<std::size_t>((q + j) * k + q + i)] = factor[static_cast<std::size_t>(i * (i + 1) / 2 + j)];
        }
        Vec Fm(K * K);
        Mul(D.data(), T.data(), Fm.data(), k, k, k);
        // W = F1'F1 over the first q rows, J = F2'F2 over the rest.
        for (std::int64_t a = 0; a < k; ++a)
            for (std::int64_t b = 0; b < k; ++b) {
                double sw = 0.0, sj = 0.0;
                for (std::int64_t i = 0; i < k; ++i) {
                    const double v = Fm[static_cast<std::size_t>(a * k + i)] * Fm[static_cast<std::size_t>(b * k + i)];
                    // The rows of F are split at q. With k = 2 and q = 1, row 0 goes into W, the
                    // weight of the diffuse direction, and row 1 into J, the inverse variance of
                    // the finite one.
                    if (i < q) sw += v;
                    else sj += v;
                }
                w.wMat[static_cast<std::size_t>(b * k + a)] = sw;
                w.jMat[static_cast<std::size_t>(b * k + a)] = sj;
            }
        // The determinant term is log det of the covariance whose inverse is J + W, so
        // that it enters the likelihood with the same sign as the scalar and regular steps.
        Vec sum(K * K), inv(K * K);
        for (std::size_t i = 0; i < K * K; ++i) sum[i] = w.wMat[i] + w.jMat[i];
        double ld = 0.0;
        InvertSymmetric(sum.data(), inv.data(), &ld, k, w.packed);
        f = -ld;
    }
    // v = y - C'x.
    w.v.resize(K);
    for (std::int64_t i = 0; i < k; ++i) {
        double yh = 0.0;
        for (std::int64_t j = 0; j < n; ++j) yh += cc[i * n + j] * w.xp[static_cast<std::size_t>(j)];
        w.v[static_cast<std::size_t>(i)] = w.yc[static_cast<std::size_t>(i)] - yh;
    }
    Vec Wv(K), Jv(K);
    Mul(w.wMat.data(), w.v.data(), Wv.data(), k, k, 1);
    Mul(w.jMat.data(), w.v.data(), Jv.data(), k, k, 1);
    double e = 0.0;
    // Only J enters the sum of squares. The part of v weighted by W settles the diffuse state and
    // says nothing about fit.
    for (std::int64_t i = 0; i < k; ++i) e += w.v[static_cast<std::size_t>(i)] * Jv[static_cast<std::size_t>(i)];
    // x += M-inf W v + M* J v.
    for (std::int64_t i = 0; i < n; ++i) {
        double d = 0.0;
        for (std::int64_t j = 0; j < k; ++j)
            d += w.mInf[static_cast<std::size_t>(j * n + i)] * Wv[static_cast<std::size_t>(j)] + w.m[static_cast<std::size_t>(j * n + i)] * Jv[static_cast<std::size_t>(j)];
        w.x[static_cast<std::size_t>(i)] = w.xp[static_cast<std::size_t>(i)] + d;
    }
    // MW = M-inf W, MJ = M* J (n x k); P-inf -= MW M-inf'; P* = P* - MJ M*' + MW F* W M-inf' - (MW M*' + M* W M-inf').
    const auto N = static_cast<std::size_t>(n);
    // Names join the factors: MW is M-inf W, MJ is M* J, MWF is M-inf W F*, and MsW is M* W.
    Vec MW(N * K), MJ(N * K), MWF(N * K), MsW(N * K);
    Mul(w.mInf.data(), w.wMat.data(), MW.data(), n, k, k);
    Mul(w.m.data(), w.jMat.data(), MJ.data(), n, k, k);
    Mul(MW.data(), w.fStar.data(), MWF.data(), n, k, k);
    Mul(w.m.data(), w.wMat.data(), MsW.data(), n, k, k);
    Vec a(N * N), b(N * N), c(N * N), d(N * N), e2(N * N);
    Mul(MW.data(), w.mInf.data(), a.data(), n, k, n, false, true);
    Mul(MJ.data(), w.m.data(), b.data(), n, k, n, false, true);
    Vec MWFW(N * K);
    Mul(MWF.data(), w.wMat.data(), MWFW.data(), n, k, k);
    Mul(MWFW.data(), w.mInf.data(), c.data(), n, k, n, false, true);
    Mul(MW.data(), w.m.data(), d.data(), n, k, n, false, true);
    Mul(MsW.data(), w.mInf.data(), e2.data(), n, k, n, false, true);
    for (std::size_t i = 0; i < N * N; ++i) {
        // P-inf is lowered in place. This is allowed because Filter has already copied the
        // predicted one into the history, where the smoother needs it.
        w.pinfp[i] -= a[i];
        // The matrices d and e2 are transposes of each other, so both have to be taken off for the
        // finite covariance to remain symmetric.
        w.pf[i] = w.pp[i] - b[i] + c[i] - d[i] - e2[i];
    }
    if (h >= 0) {
        History& hs = w.history;
        // Marks the entry for the backward pass: Smooth then reads X0, X1, D1, D2 and Dv from its
        // diffuse block instead of forming X from the regular terms.
        hs.flags[static_cast<std::size_t>(h)] |= History::kDiffuseStep | History::kObserved;
        const std::size_t nn = N * N;
        Vec CJ(N * K), CW(N * K), CWF(N * K), CWFW(N * K);
        Mul(cc, w.jMat.data(), CJ.data(), n, k, k);
        Mul(cc, w.wMat.data(), CW.data(), n, k, k);
        Mul(CW.data(), w.fStar.data(), CWF.data(), n, k, k);
        Mul(CWF.data(), w.wMat.data(), CWFW.data(), n, k, k);
        double* d2 = hs.D2(h);
        double* x0 = hs.X0(h);
        double* x1 = hs.X1(h);
        Mul(CJ.data(), cc, hs.Cfc(h), n, k, n, false, true);
        Mul(CW.data(), cc, hs.D1(h), n, k, n, false, true);
        Mul(CWFW.data(), cc, d2, n, k, n, false, true);
        // D2 is minus C W F* W C', the second-order term in the recursion of the smoother.
        for (std::size_t i = 0; i < nn; ++i) d2[i] = -d2[i];
        Mul(CJ.data(), w.v.data(), hs.Cv(h), n, k, 1);
        Mul(CW.data(), w.v.data(), hs.Dv(h), n, k, 1);
        // L0' = (I - X0) A', X0 = C J M*' + C W M-inf'; L1' = -X1 A', X1 = C W M*' - C W F* W M-inf'.
        Vec t1(nn);
        // x0 and x1 are each the sum or difference of two products, and Mul overwrites its target,
        // so the second product goes through t1.
        Mul(CJ.data(), w.m.data(), x0, n, k, n, false, true);
        Mul(CW.data(), w.mInf.data(), t1.data(), n, k, n, false, true);
        for (std::size_t i = 0; i < nn; ++i) x0[i] += t1[i];
        Mul(CW.data(), w.m.data(), x1, n, k, n, false, true);
        Mul(CWFW.data(), w.mInf.data(), t1.data(), n, k, n, false, true);
        for (std::size_t i = 0; i < nn; ++i) x1[i] -= t1[i];
        if (hs.flags[static_cast<std::size_t>(h)] & History::kHasSv) {
            // K0 SV = (M* J + M-inf W) SV; SV J v and SV J SV for the disturbance smoother.
            Vec K0(N * K), KS(N * K), sj(K * K), sjs(K * K), sjv(K);
            for (std::size_t i = 0; i < N * K; ++i) K0[i] = MJ[i] + MW[i];
            Mul(K0.data(), w.svc.data(), KS.data(), n, k, k);
            Mul(w.svc.data(), w.jMat.data(), sj.data(), k, k, k);
            Mul(sj.data(), w.svc.data(), sjs.data(), k, k, k);
            Mul(sj.data(), w.v.data(), sjv.data(), k, k, 1);
            ExpandColumns(KS.data(), hs.KSv(h), n);
            ExpandSquare(sjs.data(), hs.SvFsv(h), k);
            ExpandVector(sjv.data(), hs.SvFv(h), 0.0);
        }
    }
    WriteExpandedVector(s.vhat, t, w.v.data(), MissingValue);
    // At a diffuse step the prediction error has no finite variance, so SVHAT is written as zeros
    // for the entry while VHAT gets the errors themselves.
    WriteZeroPacked(s.svhat, t, p);
    // Each diffuse step resolves q directions. The rank must reach zero for Filter to leave the
    // diffuse recursion, so it is also checked against the matrix below.
    s.diffuseRank = std::max<std::int64_t>(0, s.diffuseRank - q);
    if (s.diffuseRank > 0) {
        // Counts the states whose diffuse variance still exceeds rounding error relative to its
        // starting value. If the rank fell from 3 to 2 but only one diagonal element is left above
        // that limit, the rank becomes 1.
        std::int64_t count = 0;
        for (std::int64_t i = 0; i < n; ++i)
            if (std::fabs(w.pinfp[static_cast<std::size_t>(i * n + i)]) >
                std::fabs(s.initialDiffuseCovariance[static_cast<std::size_t>(i * n + i)]) * MachineEpsilon)
                ++count;
        s.diffuseRank = std::min(s.diffuseRank, count);
    }
    if (t >= s.likelihoodStart) {
        ++s.likelihoodEntries;
        ++s.entryCount;
        // The q values that settle diffuse directions are not counted as observations. For k = 2
        // and q = 1, one value enters the count and the constant, while the determinant term
        // covers both.
        const double kq = static_cast<double>(k - q);
        s.logDetSum += f;
        s.squaresSum += e;
        s.observationSum += kq;
        s.constantSum -= kq * kHalfLog2Pi;
        s.logLikelihoodSum += -kq * kHalfLog2Pi - 0.5 * f - 0.5 * e;
    }
    return true;
}

// The regular update of entry t over k >= 0 present observables. The result goes to w.x
// and w.pf.
void Pass::RegularUpdate(Entry t, std::int64_t k, bool frozen, std::int64_t h) {
    const auto N = static_cast<std::size_t>(n), K = static_cast<std::size_t>(k);
    // The prediction is the result unless an update succeeds. Entries without data and entries
    // with a singular F therefore return early and still leave x and pf usable.
    CopyValues(w.x.data(), w.xp.data(), n);
    CopyValues(w.pf.data(), w.pp.data(), n * n);
    if (k == 0) return;
    const double* cc = w.cc.data();
    // The shortcut keeps nothing for the smoother and always computes a new gain, so it is limited
    // to passes without a history and to entries within the update limit.
    if (k == 1 && !frozen && h < 0) {
        // One observable: no factorisation, no temporary arrays.
        double* m = w.m.data();
        const double* P = w.pp.data();
        // f starts at the observation variance and gathers C'P C, all in one sweep. With one
        // state, C = 1, P = 4 and SV = 1, m is 4 and f is 5.
        double f = w.svc[0], yh = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            double mi = 0.0;
            // Reads P along a column where the formula has a row, which gives the same sum because
            // P is symmetric and keeps the reads next to each other.
            for (std::int64_t j = 0; j < n; ++j) mi += P[i * n + j] * cc[j];
            m[i] = mi;
            f += cc[i] * mi;
            yh += cc[i] * w.xp[static_cast<std::size_t>(i)];
        }
        if (double* d = s.yhat.At(t)) {
            ExpandVector(&yh, d, MissingValue);
            if (const double* mu = s.MU.At(t))
                for (std::int64_t i = 0; i < p; ++i)
                    if (w.present[static_cast<std::size_t>(i)]) d[i] += mu[i];
        }
        WriteExpandedPacked(s.svhat, t, &f, 1);
        // Written as a negation so that a value that is not a number fails too. The entry is
        // counted and the prediction stands.
        if (!(f > 0.0)) {
            ++s.failedEntries;
            return;
        }
        const double v = w.yc[0] - yh, finv = 1.0 / f;
        double* x = w.x.data();
        double* pf = w.pf.data();
        for (std::int64_t i = 0; i < n; ++i) {
            // Continuing with m = 4 and f = 5: an error v of 2.5 raises x by 4 * 2.5 / 5 = 2, and
            // the variance falls from 4 to 4 - 16 / 5 = 0.8.
            x[i] += m[i] * v * finv;
            for (std::int64_t j = 0; j < n; ++j) pf[j * n + i] -= m[i] * m[j] * finv;
        }
        if (double* g = s.gain.At(t))
            for (std::int64_t i = 0; i < n; ++i) g[i] = m[i] * finv;
        // The copy is renewed at every successful update, so when the limit is passed it holds the
        // gain of the last one.
        if (s.updateLimit > 0) {
            // The gain a steady-state filter keeps from here on.
            w.frozenFinv.assign(1, finv);
            w.frozenKg.assign(m, m + n);
            for (double& g : w.frozenKg) g *= finv;
            w.frozenLogDet = std::log(f);
            w.frozenK = 1;
            // The predicted covariance is kept, not the filtered one, since the smoother works
            // from predictions.
            w.frozenP = w.pp;
        }
        WriteExpandedVector(s.vhat, t, &v, MissingValue);
        AddTerm(t, std::log(f), v * v * finv, 1, s.varianceMode == kVarianceChiSquared);
        return;
    }
    w.yhat.resize(K);
    Mul(cc, w.xp.data(), w.yhat.data(), k, n, 1, true);
    if (s.yhat.IsSet()) {
        const double* mu = s.MU.At(t);
        if (double* d = s.yhat.At(t)) {
            ExpandVector(w.yhat.data(), d, MissingValue);
            if (mu)
                for (std::int64_t i = 0; i < p; ++i)
                    if (w.present[static_cast<std::size_t>(i)]) d[i] += mu[i];
        }
    }
    // A frozen entry reuses the last gain; an entry whose observables differ from those
    // the gain was computed for gets a gain of its own (P unchanged).
    const bool useFrozen = frozen && w.frozenK == k;
    double logDet = 0.0;
    if (useFrozen) {
        // The inverse, the gain and the determinant must come from the same entry, so all three
        // are replaced together.
        w.finv = w.frozenFinv;
        w.kg = w.frozenKg;
        logDet = w.frozenLogDet;
        if (double* d = s.svhat.At(t)) {
            // The frozen prediction-error covariance, as at the last updated entry.
            Vec fi(K * K);
            // Only the inverse of F is kept in the frozen set, so the covariance for the output is
            // won back by inverting it again.
            InvertSymmetric(w.finv.data(), fi.data(), nullptr, k, w.packed);
            w.out.resize(static_cast<std::size_t>(p * p));
            ExpandSquare(fi.data(), w.out.data(), k);
            Pack(w.out.data(), d, p);
        }
    } else {
        // The arrays are only grown here and may be longer than this k needs, which is why the
        // loops below run to K and not to size().
        Ensure(w.m, N * K);
        Ensure(w.f, K * K);
        Ensure(w.finv, K * K);
        Ensure(w.kg, N * K);
        Mul(w.pp.data(), cc, w.m.data(), n, n, k);
        Mul(cc, w.m.data(), w.f.data(), k, n, k, true);
        for (std::size_t i = 0; i < K * K; ++i) w.f[i] += w.svc[i];
        // The covariance is written before it is tested, so SVHAT shows the F of a failed entry as
        // well.
        WriteExpandedPacked(s.svhat, t, w.f.data(), k);
        if (k == 1) {
            const double f = w.f[0];
            if (!(f > 0.0)) {
                ++s.failedEntries;
                return;
            }
            logDet = std::log(f);
            w.finv[0] = 1.0 / f;
        } else if (InvertSymmetric(w.f.data(), w.finv.data(), &logDet, k, w.packed) < k) {
            // Fewer than k independent prediction errors cannot be weighted, so the entry is
            // counted as failed and keeps its prediction.
            ++s.failedEntries;
            return;
        }
        Mul(w.m.data(), w.finv.data(), w.kg.data(), n, k, k);
        // P = P - K M' (a frozen entry keeps P).
        if (!frozen)
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t i = 0; i < n; ++i) {
                double d = 0.0;
                // Takes K M' off, which equals M F^-1 M' and so leaves a symmetric matrix.
                for (std::int64_t l = 0; l < k; ++l) d += w.kg[static_cast<std::size_t>(l * n + i)] * w.m[static_cast<std::size_t>(l * n + j)];
                w.pf[static_cast<std::size_t>(j * n + i)] -= d;
            }
        if (!frozen && s.updateLimit > 0) {
            // The gain a steady-state filter keeps from here on.
            w.frozenFinv = w.finv;
            // Stored together with the count k; a later frozen entry uses this gain only when it
            // has the same number of observables.
            w.frozenKg = w.kg;
            w.frozenLogDet = logDet;
            w.frozenK = k;
            w.frozenP = w.pp;
        }
    }
    // The gain goes out as n x k over the present observables; unlike the other outputs it is not
    // spread over all p columns.
    if (double* g = s.gain.At(t)) std::memcpy(g, w.kg.data(), N * K * sizeof(double));
    w.v.resize(K);
    for (std::size_t i = 0; i < K; ++i) w.v[i] = w.yc[i] - w.yhat[i];
    double* fv = w.fv.data();
    Mul(w.finv.data(), w.v.data(), fv, k, k, 1);
    double q = 0.0;
    // q is v'F^-1 v, the squared length of the error in units of its own covariance, which AddTerm
    // adds to the sum of squares.
    for (std::size_t i = 0; i < K; ++i) q += w.v[i] * fv[i];
    for (std::int64_t i = 0; i < n; ++i) {
        double d = 0.0;
        for (std::int64_t l = 0; l < k; ++l) d += w.kg[static_cast<std::size_t>(l * n + i)] * w.v[static_cast<std::size_t>(l)];
        w.x[static_cast<std::size_t>(i)] += d;
    }
    if (h >= 0) {
        // C F^-1 v and C F^-1 C'; the smoother forms X = C F^-1 C' P from them.
        History& hs = w.history;
        // The flag is set only after the failure returns above, so a failed entry stays unmarked
        // and Filter then clears its terms.
        hs.flags[static_cast<std::size_t>(h)] |= History::kObserved;
        double* CF = w.nk1.data();
        Mul(cc, w.finv.data(), CF, n, k, k);
        Mul(CF, w.v.data(), hs.Cv(h), n, k, 1);
        Mul(CF, cc, hs.Cfc(h), n, k, n, false, true);
        // Beyond the update limit the smoother works with the covariance of the last
        // updated entry.
        if (useFrozen) CopyValues(hs.PPred(h), w.frozenP.data(), n * n);
        // Filter sets this flag before the update when SV exists at the entry. Without SV the
        // disturbance terms stay at the zeros Filter wrote.
        if (hs.flags[static_cast<std::size_t>(h)] & History::kHasSv) {
            double* sf = w.kk1.data();
            double* sfs = w.kk2.data();
            double* ks = w.nk2.data();
            // sf is SV F^-1; multiplied by SV and by v it gives the two disturbance terms. They
            // are spread to p places, since the pattern of present observables is not kept for the
            // backward pass.
            Mul(w.svc.data(), w.finv.data(), sf, k, k, k);
            Mul(sf, w.svc.data(), sfs, k, k, k);
            Mul(sf, w.v.data(), w.sfv.data(), k, k, 1);
            Mul(w.kg.data(), w.svc.data(), ks, n, k, k);
            ExpandColumns(ks, hs.KSv(h), n);
            ExpandSquare(sfs, hs.SvFsv(h), k);
            ExpandVector(w.sfv.data(), hs.SvFv(h), 0.0);
        }
    }
    WriteExpandedVector(s.vhat, t, w.v.data(), MissingValue);
    AddTerm(t, logDet, q, k, s.varianceMode == kVarianceChiSquared);
}

}  // namespace

// Sets the state and the finite and diffuse covariances that stand before the first entry, and the
// rank of the diffuse one. It returns false when an input is missing or a solver fails; Filter and
// Simulate then report status 1.
bool StateSpaceModel::InitialState(Entry entry) {
    const auto N = static_cast<std::size_t>(n);
    std::fill(previousState.begin(), previousState.end(), 0.0);
    std::fill(previousCovariance.begin(), previousCovariance.end(), 0.0);
    std::fill(previousDiffuseCovariance.begin(), previousDiffuseCovariance.end(), 0.0);
    diffuseRank = 0;
    Vec packedP(N * (N + 1) / 2), packedInf(N * (N + 1) / 2);
    int mode = presampleMode;
    // A stationary start cannot be solved for without a transition matrix, so the model falls back
    // to a fully diffuse start.
    if (mode == kPresampleErgodic && !A.IsSet()) mode = kPresampleDiffuse;
    if (mode == kPresampleErgodic) {
        const double* a = A.At(entry);
        const double* sw = SW.At(entry);
        const double* f = F.IsSet() ? F.At(entry) : nullptr;
        if (!a || !sw || (F.IsSet() && !f)) return false;
        // Solves for the mean and covariance that the transition reproduces. Directions without
        // such a solution come back in the second, diffuse matrix, and the returned rank counts
        // them; a negative value means failure.
        const long rank = SolveLyapunovSchur(a, sw, f, Z.At(entry), static_cast<long>(n), static_cast<long>(f ? r : n),
                                             packedP.data(), packedInf.data(), previousState.data(), work->qz);
        if (rank < 0) return false;
        Unpack(packedP.data(), previousCovariance.data(), n);
        Unpack(packedInf.data(), previousDiffuseCovariance.data(), n);
        diffuseRank = rank;
        return true;
    }
    if (mode == kPresampleDiffuse) {
        // Nothing is known about any state: the finite covariance stays zero, P-inf is the
        // identity and all n directions are diffuse.
        Identity(previousDiffuseCovariance.data(), n);
        diffuseRank = n;
        return true;
    }
    // The other modes take the start from the caller. Each input is optional, and what is absent
    // keeps the zeros set above.
    if (const double* x0 = X0.At(entry)) std::memcpy(previousState.data(), x0, N * sizeof(double));
    if (const double* sx0 = SX0.At(entry)) Unpack(sx0, previousCovariance.data(), n);
    if (const double* g = G.IsSet() ? G.At(entry) : nullptr) {
        // Stationary combinations G x from the ergodic solution of the reduced system,
        // the null space of G diffuse.
        const std::int64_t gr = stationaryRows;
        const auto GR = static_cast<std::size_t>(gr);
        Vec ggt(GR * GR), h(GR * GR), D(GR * N), gtd(N * N);
        Mul(g, g, ggt.data(), gr, n, gr, false, true);
        // The rows of G must be independent, otherwise G G' has no inverse and the stationary
        // combinations cannot be separated.
        if (InvertSymmetric(ggt.data(), h.data(), nullptr, gr, work->packed) < gr) return false;
        Mul(h.data(), g, D.data(), gr, gr, n);
        Mul(g, D.data(), gtd.data(), n, gr, n, true);
        Identity(previousDiffuseCovariance.data(), n);
        // Leaves the projection on the null space of G. For G = (1, -1), G G' is 2 and the result
        // has 0.5 in all four places: the common level is diffuse and the difference is not.
        for (std::size_t i = 0; i < N * N; ++i) previousDiffuseCovariance[i] -= gtd[i];
        const double* a = A.At(entry);
        const double* sw = SW.At(entry);
        if (!a || !sw) return false;
        Vec ag(N * GR), ar(GR * GR);
        Mul(a, g, ag.data(), n, n, gr, false, true);
        // D undoes G' (D G' is the identity), so D A G' is the transition of the reduced state D
        // x, of size gr x gr.
        Mul(D.data(), ag.data(), ar.data(), gr, n, gr);
        const double* f = F.IsSet() ? F.At(entry) : nullptr;
        if (F.IsSet() && !f) return false;
        const std::int64_t shocks = f ? r : n;
        Vec fr(GR * static_cast<std::size_t>(shocks));
        if (f) Mul(D.data(), f, fr.data(), gr, n, r);
        else fr = D;
        Vec zr(GR, 0.0), V(GR * (GR + 1) / 2), mean(GR, 0.0);
        const double* z = Z.At(entry);
        if (z) Mul(D.data(), z, zr.data(), gr, n, 1);
        // The reduced problem has its own sizes, so it gets its own solver scratch; the one in
        // work was set up for n.
        QzWork qz;
        AllocQzWork(static_cast<long>(gr), static_cast<long>(shocks), qz);
        if (SolveLyapunovSchur(ar.data(), sw, fr.data(), z ? zr.data() : nullptr, static_cast<long>(gr),
                               static_cast<long>(shocks), V.data(), nullptr, mean.data(), qz) < 0)
            return false;
        Vec vf(GR * GR), work2(N * GR);
        Unpack(V.data(), vf.data(), gr);
        // P* = G' V G, x0 = G' m.
        Mul(g, vf.data(), work2.data(), n, gr, gr, true);
        Mul(work2.data(), g, previousCovariance.data(), n, gr, n);
        Mul(g, mean.data(), previousState.data(), n, gr, 1, true);
        diffuseRank = n - gr;
        return true;
    }
    if (const double* sh0 = SH0.At(entry)) {
        Unpack(sh0, previousDiffuseCovariance.data(), n);
        // The rank is found on a copy, since the factorisation overwrites its argument and SH0
        // belongs to the caller.
        Vec copy(sh0, sh0 + N * (N + 1) / 2), T(N * N);
        diffuseRank = std::max<long>(0, InvertPackedSemidefinite(copy.data(), static_cast<long>(n), T.data(), nullptr, nullptr));
    }
    return true;
}

// Runs forward over the range: predict, select the observables, update, write the outputs, then
// close the likelihood. It leaves the last filtered state in previousState and previousCovariance.
// Smooth calls it with passKind set to history, and then each entry is also recorded.
void StateSpaceModel::Filter(const EntryRange& range) {
    Pass pass(*this);
    Work& w = *work;
    const Entry start = range.start, end = range.end;
    const auto N = static_cast<std::size_t>(n);
    status = kStatusOk;
    logLikelihoodSum = logDetSum = constantSum = observationSum = squaresSum = 0.0;
    likelihoodEntries = failedEntries = entryCount = 0;
    variance = MissingValue;
    if (varianceMode == kVarianceChiSquared) {
        // Degrees and scale sum begin at the prior, so their ratio is the prior variance until
        // data arrive.
        priorDegrees = priorDegreesOfFreedom;
        priorScaleSum = priorDegreesOfFreedom * priorScale;
    }
    w.frozenK = -1;
    // The identity is what a model without A uses, and also what holds until A first gives a
    // matrix.
    Identity(transition.data(), n);
    w.lastA = transition;
    // Cleared before the early return below, so that Smooth finds an empty history when the start
    // fails.
    w.history.entries = 0;
    if (end < start || !InitialState(start)) {
        logLikelihood = MissingValue;
        status = 1;
        return;
    }
    // Kept as the yardstick by which DiffuseUpdate judges whether the remaining diffuse variance
    // is more than rounding error.
    if (diffuseRank > 0) initialDiffuseCovariance = previousDiffuseCovariance;
    lastDiffuseEntry = start - 1;
    // With a start of 10 and a limit of 5, entry 14 is the last with a new gain and 15 the first
    // frozen one. A limit of zero or less puts the mark behind the end, so nothing is frozen.
    lastUpdateEntry = updateLimit > 0 ? start + updateLimit - 1 : end + 1;
    const bool keep = passKind == kPassHistory;
    // The disturbance terms cost extra products at each entry, so they are recorded only when the
    // smoother will be asked for VHAT or SVHAT.
    const bool wantSv = keep && (vhat.IsSet() || svhat.IsSet());
    History& hs = w.history;
    if (keep) hs.Start(end - start + 1, n, p, wantSv);
    // One state and one observable, nothing recorded: once the diffuse part is resolved
    // every entry takes the scalar steps below (the estimation loop of the local level
    // and AR(1) models).
    const bool scalar = n == 1 && p == 1 && passKind == kPassFilter && !F.IsSet() && !discount.IsSet() &&
                        updateLimit <= 0 && !propagateMean && !propagateCovariance;
    for (Entry t = start; t <= end; ++t) {
        // The first entry is left to the general path in the X1 mode, because the starting state
        // is then already its prediction and must not be moved by A.
        if (scalar && diffuseRank == 0 && !(t == start && presampleMode == kPresampleX1)) {
            if (const double* a = A.At(t)) transition[0] = *a;
            const double a = transition[0];
            double x = a * previousState[0], P = a * a * previousCovariance[0];
            if (const double* z = Z.At(t)) x += *z;
            if (const double* sw = SW.At(t)) P += *sw;
            // An entry left out by the range is treated as if it had no C, so it is predicted and
            // not updated.
            const double* c = RangeEntryUsable(range, t) ? C.At(t) : nullptr;
            const double* y = c ? Y.At(t) : nullptr;
            const double* mu = c ? MU.At(t) : nullptr;
            const bool present = y && IsValidValue(*y) && (!mu || IsValidValue(*mu));
            w.present[0] = present ? 1 : 0;
            if (present) {
                const double* sv = SV.At(t);
                // The same arithmetic as the one-observable update: m = P C, f = C m + SV, gain m
                // / f.
                const double m = P * *c, yh = *c * x, f = *c * m + (sv ? *sv : 0.0);
                if (double* d = yhat.At(t)) *d = yh + (mu ? *mu : 0.0);
                if (double* d = svhat.At(t)) *d = f;
                if (f > 0.0) {
                    const double v = *y - (mu ? *mu : 0.0) - yh, g = m / f;
                    x += g * v;
                    // g * m is m * m / f, so the variance can only fall at a successful update.
                    P -= g * m;
                    if (double* d = gain.At(t)) *d = g;
                    if (double* d = vhat.At(t)) *d = v;
                    pass.AddTerm(t, std::log(f), v * v / f, 1, varianceMode == kVarianceChiSquared);
                } else {
                    ++failedEntries;
                }
            } else {
                // A prediction needs no data: it is given wherever C is there and MU is not
                // missing.
                if (double* d = yhat.At(t)) *d = c && (!mu || IsValidValue(*mu)) ? *c * x + (mu ? *mu : 0.0) : MissingValue;
                if (double* d = svhat.At(t)) *d = 0.0;
            }
            previousState[0] = x;
            // The filtered values become the previous ones of the next entry; at an absent or
            // failed observation they equal the prediction.
            previousCovariance[0] = P;
            if (double* d = states.At(t)) *d = x;
            if (double* d = stateVariances.At(t)) *d = P;
            // In the chi-squared mode both sums include the prior, so the running variance is
            // defined from the start when the prior has degrees; otherwise it is missing until an
            // observation counts.
            const double S = varianceMode == kVarianceChiSquared ? priorScaleSum : squaresSum;
            const double Nn = varianceMode == kVarianceChiSquared ? priorDegrees : observationSum;
            if (double* d = runningLogLikelihood.At(t)) *d = logLikelihoodSum;
            if (double* d = runningVariance.At(t)) *d = Nn > 0.0 ? S / Nn : MissingValue;
            if (double* d = runningDegrees.At(t)) *d = Nn;
            continue;
        }
        const bool frozen = t > lastUpdateEntry;
        if (t == start && presampleMode == kPresampleX1) {
            // In this mode the initial values describe the first entry itself, so no transition,
            // shift Z, discount or shock is applied to them.
            w.xp = previousState;
            w.pp = previousCovariance;
            w.pinfp = previousDiffuseCovariance;
        } else {
            // Must come before the propagation, which reads the transition from the model.
            pass.Transition(t);
            // The identity case is met with a plain copy, which saves a call through the pointer
            // at every entry.
            if (pass.mean == PropagateMeanIdentity) CopyValues(w.xp.data(), previousState.data(), n);
            else pass.mean(previousState.data(), w.xp.data(), *this);
            if (const double* z = Z.At(t))
                for (std::size_t i = 0; i < N; ++i) w.xp[i] += z[i];
            if (!frozen) {
                if (pass.cov == PropagateCovarianceIdentity) CopyValues(w.pp.data(), previousCovariance.data(), n * n);
                else pass.cov(previousCovariance.data(), w.pp.data(), *this);
                // The discount comes before the shock, so that SW is added at full size and not
                // inflated with the rest.
                pass.Discount(t, w.pp.data());
                pass.AddShock(t, w.pp.data());
            } else {
                // Beyond the limit the covariance is carried on as it is. RegularUpdate leaves it
                // unchanged as well, so it stays at the filtered value of the last updated entry.
                w.pp = previousCovariance;
            }
            if (diffuseRank > 0) {
                lastDiffuseEntry = t;
                // The diffuse part follows the same transition but receives neither discount nor
                // shock, since both belong to the finite part.
                pass.cov(previousDiffuseCovariance.data(), w.pinfp.data(), *this);
            }
        }
        const std::int64_t h = keep ? t - start : -1;
        if (h >= 0) {
            // The transition into the first entry is not noted, because the smoother at entry t
            // needs only the one into t + 1. The first offset stored is therefore 1.
            if (t > start) hs.NoteTransition(h, transition.data());
            // Predictions are copied before the update, since the smoother works back from them
            // and a diffuse update changes w.pinfp in place.
            CopyValues(hs.XPred(h), w.xp.data(), n);
            CopyValues(hs.PPred(h), w.pp.data(), n * n);
            if (diffuseRank > 0) {
                hs.flags[static_cast<std::size_t>(h)] |= History::kDiffusePeriod;
                hs.OpenDiffuse(h);
                CopyValues(hs.PInf(h), w.pinfp.data(), n * n);
            }
        }
        const double* c = nullptr;
        const double* sv = nullptr;
        std::int64_t k = pass.Select(t, RangeEntryUsable(range, t), c, false, &sv);
        if (h >= 0 && wantSv) {
            // Must be set before the update below, which tests this flag to decide whether to
            // record the disturbance terms.
            if (sv) hs.flags[static_cast<std::size_t>(h)] |= History::kHasSv;
            const auto P = static_cast<std::size_t>(p);
            // The flat arrays hold leftovers of earlier passes. An entry without data writes none
            // of these terms, so they are zeroed first.
            std::fill(hs.SvFv(h), hs.SvFv(h) + P, 0.0);
            std::fill(hs.SvFsv(h), hs.SvFsv(h) + P * P, 0.0);
            std::fill(hs.KSv(h), hs.KSv(h) + N * P, 0.0);
            std::fill(hs.Sv(h), hs.Sv(h) + P * P, 0.0);
            if (sv) Unpack(sv, hs.Sv(h), p);
        }
        bool done = false;
        // The exact step is tried while diffuse directions remain and something is observed. When
        // it returns false the observation carries no diffuse information and the regular update
        // follows.
        if (diffuseRank > 0 && k > 0) {
            // The history keeps the predicted P-inf; the filtered one is left in w.pinfp.
            done = pass.DiffuseUpdate(t, k, h);
        }
        if (!done) {
            if (k == 0) {
                // No observation: YHAT by MU alone where C is there, SVHAT zero.
                if (yhat.IsSet()) {
                    if (double* d = yhat.At(t)) {
                        const double* cAll = nullptr;
                        // The second selection ignores the data and keeps each observable whose MU
                        // is valid, so that a forecast can be made for them. It overwrites w.cc
                        // and the flags.
                        const std::int64_t k2 = c ? pass.Select(t, true, cAll, true, nullptr) : 0;
                        std::fill(d, d + p, MissingValue);
                        if (k2 > 0) {
                            Vec yh(static_cast<std::size_t>(k2));
                            Mul(w.cc.data(), w.xp.data(), yh.data(), k2, n, 1, true);
                            const double* mu = MU.At(t);
                            pass.ExpandVector(yh.data(), d, MissingValue);
                            if (mu)
                                for (std::int64_t i = 0; i < p; ++i)
                                    if (w.present[static_cast<std::size_t>(i)]) d[i] += mu[i];
                        }
                        // The flags now describe forecasts and not observations, so they are
                        // cleared before the entry goes on.
                        std::fill(w.present.begin(), w.present.end(), 0);
                    }
                }
                pass.WriteZeroPacked(svhat, t, p);
            }
            pass.RegularUpdate(t, k, frozen, h);
        }
        if (h >= 0 && !(hs.flags[static_cast<std::size_t>(h)] & History::kObserved)) {
            // No observation, or a failed entry: nothing observed as far as the smoother is concerned.
            std::fill(hs.Cfc(h), hs.Cfc(h) + N * N, 0.0);
            std::fill(hs.Cv(h), hs.Cv(h) + N, 0.0);
        }
        CopyValues(previousState.data(), w.x.data(), n);
        CopyValues(previousCovariance.data(), w.pf.data(), n * n);
        // The test on done matters at the step that resolves the last direction: the rank is zero
        // by then, yet the lowered P-inf must still replace the old one.
        if (diffuseRank > 0 || done) previousDiffuseCovariance = w.pinfp;
        if (double* d = states.At(t)) CopyValues(d, w.x.data(), n);
        pass.WritePacked(stateVariances, t, w.pf.data(), n);
        const double S = varianceMode == kVarianceChiSquared ? priorScaleSum : squaresSum;
        const double Nn = varianceMode == kVarianceChiSquared ? priorDegrees : observationSum;
        if (double* d = runningLogLikelihood.At(t)) *d = logLikelihoodSum;
        if (double* d = runningVariance.At(t)) *d = Nn > 0.0 ? S / Nn : MissingValue;
        if (double* d = runningDegrees.At(t)) *d = Nn;
    }
    // One failed entry is enough to make the likelihood missing. Status 2 means that entries
    // failed and none could be counted; the other cases give 1.
    if (failedEntries >= 1 || likelihoodEntries == 0) {
        logLikelihood = MissingValue;
        status = likelihoodEntries == 0 && failedEntries >= 1 ? 2 : 1;
        return;
    }
    // Free states count as additional observations in the divisor of the variance.
    varianceCount = freeStates + static_cast<std::int64_t>(observationSum);
    FinishLikelihood(varianceMode);
    meanLogDet = logDetSum;
    if (freeStates > 0 && freeStates <= n) {
        // The free states are the last ones in the state vector: for n = 5 and two free states o
        // is 3, and the block covers states 3 and 4.
        const std::int64_t f = freeStates, o = n - f;
        Vec block(static_cast<std::size_t>(f * (f + 1) / 2));
        for (std::int64_t i = 0; i < f; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                block[static_cast<std::size_t>(i * (i + 1) / 2 + j)] = previousCovariance[static_cast<std::size_t>((o + j) * n + o + i)];
        double D = 0.0;
        FactorInvertPacked(block.data(), static_cast<long>(f), kCholFactor, &D, nullptr);
        meanLogDet += D;
        // Takes the free states into the likelihood through the log determinant of their final
        // covariance and one Gaussian constant each. A missing likelihood is left missing.
        if (IsValidValue(logLikelihood)) logLikelihood -= 0.5 * D + static_cast<double>(f) * kHalfLog2Pi;
    }
    if (varianceCount > 0) meanLogDet /= static_cast<double>(varianceCount);
}

// Turns the sums of the pass into a variance and a log likelihood. The concentrated mode puts the
// best-fitting variance into the Gaussian formula, the chi-squared mode uses the Student t terms
// already summed, and the remaining one takes the variances as given.
void StateSpaceModel::FinishLikelihood(int mode) {
    if (mode == kVarianceConcentrated) {
        const double N = static_cast<double>(varianceCount);
        // With 10 values and a sum of squares of 20 the variance is 2. At that value the scaled
        // squares sum to N, which is where the + 1 in the likelihood below comes from.
        variance = N >= 1.0 ? squaresSum / N : MissingValue;
        if (squaresSum <= 0.0 || N < 1.0) logLikelihood = MissingValue;
        else logLikelihood = constantSum - 0.5 * (N * (std::log(variance) + 1.0) + logDetSum);
    } else if (mode == kVarianceChiSquared) {
        logLikelihood = logLikelihoodSum;
        const double d = priorDegreesOfFreedom + observationSum;
        // Prior and data are pooled by their degrees: 4 prior degrees at a scale of 1.5 with 6
        // observations and squares of 14 give (6 + 14) / 10 = 2.
        variance = d > 0.0 ? (priorDegreesOfFreedom * priorScale + squaresSum) / d : MissingValue;
    } else {
        logLikelihood = constantSum - 0.5 * (squaresSum + logDetSum);
    }
}

// Runs Filter with recording on and then goes back from the last entry to the first. r and N
// gather what later data say about the state, and each entry's prediction is corrected with them.
// States, variances and disturbances the filter wrote to the outputs are overwritten.
void StateSpaceModel::Smooth(const EntryRange& range) {
    const int kind = passKind;
    passKind = kPassHistory;
    Filter(range);
    // The caller's kind of pass is put back at once, also for the early return below.
    passKind = kind;
    Work& w = *work;
    History& hs = w.history;
    if (hs.entries == 0) return;
    Pass pass(*this);
    const auto N = static_cast<std::size_t>(n), P = static_cast<std::size_t>(p);
    const Entry start = range.start, end = range.end;
    // r and N start at zero because nothing follows the last entry. r1, N1 and N2 belong to the
    // diffuse part and stay zero until the backward pass reaches the diffuse period.
    Vec r0(N, 0.0), r1(N, 0.0), N0(N * N, 0.0), N1(N * N, 0.0), N2(N * N, 0.0);
    Vec t1(N * N), t2(N * N), t3(N * N), L0(N * N), L1(N * N), eye(N * N), X(N * N), xs(N), V(N * N);
    Vec nr0(N), nr1(N), tmp(N), nN0(N * N), nN1(N * N), nN2(N * N), a(N * N), b(N * N), c(N * N), wk(N * N);
    Vec aks(N * P), e(P), sv(P * P), q(P * P), wkp(P * N);
    const std::int64_t d = F.IsSet() ? r : n;
    const auto D = static_cast<std::size_t>(d);
    Vec swf(D * D), fr(D), fnf(D * D), wkd(D * N), qd(D * D), wkd2(D * D);
    Identity(eye.data(), n);
    const bool disturbances = p > 0 && (vhat.IsSet() || svhat.IsSet());
    const bool variances = stateVariances.IsSet();
    std::size_t block = hs.transitionFrom.size();  // one past the transition in force at the next entry
    for (Entry t = end; t >= start; --t) {
        const std::int64_t h = t - start;
        const unsigned char flags = hs.flags[static_cast<std::size_t>(h)];
        const double* pPred = hs.PPred(h);
        const bool last = t == end;
        // A_{t+1}, the transition into the next entry.
        const double* an = eye.data();
        if (!last) {
            while (hs.transitionFrom[block - 1] > h + 1) --block;
            // The blocks are walked backward along with the entries. If transitions were noted
            // from offsets 1 and 5, entry 4 uses the second block for the step into 5, and entry 3
            // falls back to the first.
            an = hs.transitions.data() + (block - 1) * N * N;
        }
        // The disturbances of the observation, from r and N as left by entry t + 1.
        if (disturbances) {
            // Must come before the recursions below, because the disturbance of entry t depends on
            // r and N as they stood after entry t + 1.
            Mul(an, hs.KSv(h), aks.data(), n, n, p);
            if (double* o = vhat.At(t)) {
                Mul(aks.data(), r0.data(), e.data(), p, n, 1, true);
                const double* svFv = hs.SvFv(h);
                for (std::size_t i = 0; i < P; ++i) o[i] = svFv[i] - (last ? 0.0 : e[i]);
            }
            if (double* o = svhat.At(t)) {
                std::fill(sv.begin(), sv.end(), 0.0);
                if (flags & History::kHasSv) {
                    const double* hsv = hs.Sv(h);
                    const double* svFsv = hs.SvFsv(h);
                    Mul(aks.data(), N0.data(), wkp.data(), p, n, n, true);
                    Mul(wkp.data(), aks.data(), q.data(), p, n, p);
                    // The noise covariance SV is reduced by what the entry's own prediction error
                    // tells and by what later entries tell, the latter through N.
                    for (std::size_t i = 0; i < P * P; ++i) sv[i] = hsv[i] - svFsv[i] - (last ? 0.0 : q[i]);
                }
                Pack(sv.data(), o, p);
            }
        }
        // X: C J M*' + C W M-inf' at a diffuse step, C F^-1 C' P at a regular one.
        const double* x = X.data();
        if (flags & History::kDiffuseStep) x = hs.X0(h);
        else if (flags & History::kObserved) Mul(hs.Cfc(h), pPred, X.data(), n, n, n);
        else std::fill(X.begin(), X.end(), 0.0);
        // L0' = (I - X) A'.
        for (std::size_t j = 0; j < N; ++j)
            for (std::size_t i = 0; i < N; ++i) t1[j * N + i] = (i == j ? 1.0 : 0.0) - x[j * N + i];
        // t2 holds L0' and is what the recursions mostly use; the plain L0 formed next is needed
        // as a right-hand factor.
        Mul(t1.data(), an, t2.data(), n, n, n, false, true);  // L0'
        for (std::size_t j = 0; j < N; ++j)
            for (std::size_t i = 0; i < N; ++i) L0[j * N + i] = t2[i * N + j];  // L0
        const double* cv = hs.Cv(h);
        const double* cfc = hs.Cfc(h);
        // The recursion r = C F^-1 v + L0' r. The result waits in nr0, since the diffuse formulas
        // below still need the old r0.
        Mul(t2.data(), r0.data(), nr0.data(), n, n, 1);
        for (std::size_t i = 0; i < N; ++i) nr0[i] += cv[i];
        // The matching recursion for the information matrix, N = C F^-1 C' + L0' N L0, also held
        // back until the diffuse part is done.
        Sandwich(t2.data(), N0.data(), nN0.data(), t3.data(), n, n);
        for (std::size_t i = 0; i < N * N; ++i) nN0[i] += cfc[i];
        if (flags & History::kDiffuseStep) {
            // The exact initial smoother: L1' = -X1 A'.
            Mul(hs.X1(h), an, t1.data(), n, n, n, false, true);
            for (double& v : t1) v = -v;  // L1'
            for (std::size_t j = 0; j < N; ++j)
                for (std::size_t i = 0; i < N; ++i) L1[j * N + i] = t1[i * N + j];
            Mul(t2.data(), r1.data(), nr1.data(), n, n, 1);
            Mul(t1.data(), r0.data(), tmp.data(), n, n, 1);
            const double* dv = hs.Dv(h);
            for (std::size_t i = 0; i < N; ++i) nr1[i] += tmp[i] + dv[i];
            // N2 = D2 + L0'N2L0 + L0'N1L1 + L1'N1'L0 + L1'N0L1; N1 = D1 + L0'N1L0 + L1'N0L0.
            Mul(t2.data(), N2.data(), wk.data(), n, n, n);
            Mul(wk.data(), L0.data(), a.data(), n, n, n);
            Mul(t2.data(), N1.data(), wk.data(), n, n, n);
            Mul(wk.data(), L1.data(), b.data(), n, n, n);
            Mul(t1.data(), N0.data(), wk.data(), n, n, n);
            Mul(wk.data(), L1.data(), c.data(), n, n, n);
            const double* d2 = hs.D2(h);
            for (std::size_t j = 0; j < N; ++j)
                for (std::size_t i = 0; i < N; ++i)
                    nN2[j * N + i] = d2[j * N + i] + a[j * N + i] + b[j * N + i] + b[i * N + j] + c[j * N + i];
            Mul(t2.data(), N1.data(), wk.data(), n, n, n);
            Mul(wk.data(), L0.data(), a.data(), n, n, n);
            Mul(t1.data(), N0.data(), wk.data(), n, n, n);
            Mul(wk.data(), L0.data(), b.data(), n, n, n);
            const double* d1 = hs.D1(h);
            for (std::size_t i = 0; i < N * N; ++i) nN1[i] = d1[i] + a[i] + b[i];
            // The exchange waits until both new matrices exist, as the new N2 is built from the
            // old N1.
            std::swap(N1, nN1);
            std::swap(N2, nN2);
            std::swap(r1, nr1);
        } else if (flags & History::kDiffusePeriod) {
            // A regular entry while the diffuse part is still propagated: r1 = A' r1,
            // N1 = A' N1 L0, N2 = A' N2 A.
            Mul(an, r1.data(), nr1.data(), n, n, 1, true);
            std::swap(r1, nr1);
            Mul(an, N1.data(), wk.data(), n, n, n, true);
            Mul(wk.data(), L0.data(), nN1.data(), n, n, n);
            Mul(an, N2.data(), wk.data(), n, n, n, true);
            Mul(wk.data(), an, nN2.data(), n, n, n);
            std::swap(N1, nN1);
            std::swap(N2, nN2);
        }
        // From here on r0 and N0 include entry t itself, which the smoothed state and the shock
        // estimates below rely on.
        std::swap(r0, nr0);
        std::swap(N0, nN0);
        // The smoothed state and its variance (only when asked for).
        const double* xPred = hs.XPred(h);
        // The smoothed state is the prediction plus P r, and its variance is P - P N P. With P =
        // 4, r = 0.5 and N = 0.2, the state rises by 2 and the variance falls to 4 - 3.2 = 0.8.
        Mul(pPred, r0.data(), xs.data(), n, n, 1);
        for (std::size_t i = 0; i < N; ++i) xs[i] += xPred[i];
        if (variances) {
            Sandwich(pPred, N0.data(), t3.data(), t1.data(), n, n);
            for (std::size_t i = 0; i < N * N; ++i) V[i] = pPred[i] - t3[i];
        }
        if (flags & History::kDiffusePeriod) {
            const double* pInf = hs.PInf(h);
            // While the diffuse part was alive the state also moves by P-inf r1, and the variance
            // takes the terms in N1 and N2 below.
            Mul(pInf, r1.data(), tmp.data(), n, n, 1);
            for (std::size_t i = 0; i < N; ++i) xs[i] += tmp[i];
            if (variances) {
                Sandwich(pInf, N2.data(), a.data(), wk.data(), n, n);
                Mul(pInf, N1.data(), wk.data(), n, n, n);
                Mul(wk.data(), pPred, b.data(), n, n, n);
                for (std::size_t j = 0; j < N; ++j)
                    for (std::size_t i = 0; i < N; ++i) V[j * N + i] -= a[j * N + i] + b[j * N + i] + b[i * N + j];
            }
        }
        if (double* o = states.At(t)) std::memcpy(o, xs.data(), N * sizeof(double));
        if (variances) pass.WritePacked(stateVariances, t, V.data(), n);
        // The state shocks: SW F' r and SW - SW F' N F SW (F the identity when absent).
        if (what.IsSet() || swhat.IsSet()) {
            const double* sw = SW.At(t);
            const double* f = F.IsSet() ? F.At(t) : nullptr;
            if (sw && (!F.IsSet() || f)) {
                Unpack(sw, swf.data(), d);
                if (f) {
                    Mul(f, r0.data(), fr.data(), d, n, 1, true);
                    Mul(f, N0.data(), wkd.data(), d, n, n, true);
                    Mul(wkd.data(), f, fnf.data(), d, n, d);
                } else {
                    // Without F the shocks are the state disturbances themselves, so r and N serve
                    // unchanged and d equals n.
                    fr = r0;
                    fnf = N0;
                }
                if (double* o = what.At(t)) Mul(swf.data(), fr.data(), o, d, d, 1);
                if (double* o = swhat.At(t)) {
                    Sandwich(swf.data(), fnf.data(), qd.data(), wkd2.data(), d, d);
                    for (std::size_t i = 0; i < D * D; ++i) qd[i] = swf[i] - qd[i];
                    Pack(qd.data(), o, d);
                }
            }
        }
    }
    // The record is given up after each smoothing; its size grows with the number of entries times
    // n squared.
    hs.Release();
}

// Draws one path of states and observations forward through the range. States, shocks,
// disturbances and observations go to the states, what, vhat and yhat outputs, so yhat holds
// simulated data here and not a forecast.
void StateSpaceModel::Simulate(const EntryRange& range) {
    Pass pass(*this);
    Work& w = *work;
    const auto N = static_cast<std::size_t>(n);
    squaresSum = observationSum = 0.0;
    status = kStatusOk;
    if (range.end < range.start || !InitialState(range.start)) {
        logLikelihood = MissingValue;
        status = 1;
        return;
    }
    Vec x = previousState;
    // The start is drawn from the finite covariance. A fully diffuse model has no finite part to
    // draw from and starts at its mean.
    if (diffuseRank < n) {
        Vec L(N * (N + 1) / 2), z(N), lz(N);
        Pack(previousCovariance.data(), L.data(), n);
        FactorInvertPacked(L.data(), static_cast<long>(n), kCholFactor, nullptr, nullptr);
        RandomNormalFill(z.data(), n);
        // With L L' equal to the covariance and z independent standard normals, L z has that
        // covariance.
        MulPackedLowerVec(L.data(), z.data(), lz.data(), static_cast<long>(n));
        for (std::size_t i = 0; i < N; ++i) x[i] += lz[i];
    }
    lastUpdateEntry = updateLimit > 0 ? range.start + updateLimit - 1 : range.end + 1;
    Vec swFactor, svFactor, xn(N);
    std::int64_t swRank = 0;
    Identity(transition.data(), n);
    for (Entry t = range.start; t <= range.end; ++t) {
        const bool frozen = t > lastUpdateEntry;
        if (!(t == range.start && presampleMode == kPresampleX1)) {
            if (const double* a = A.At(t)) {
                Mul(a, x.data(), xn.data(), n, n, 1);
                // When A gives nothing the state is kept as it is, which amounts to an identity
                // transition.
                x = xn;
            }
            if (const double* z = Z.At(t))
                for (std::size_t i = 0; i < N; ++i) x[i] += z[i];
            const double* sw = SW.At(t);
            const double* f = F.IsSet() ? F.At(t) : nullptr;
            if (sw && (!F.IsSet() || f)) {
                const std::int64_t d = f ? r : n;
                const auto D = static_cast<std::size_t>(d);
                // Within the update limit the factor is renewed at each entry. Afterwards it is
                // reused, unless the size has changed or none has been made yet.
                if (!frozen || swFactor.size() != D * (D + 1) / 2) {
                    swFactor.assign(sw, sw + D * (D + 1) / 2);
                    swRank = FactorInvertPacked(swFactor.data(), static_cast<long>(d), kCholFactor, nullptr, nullptr);
                }
                Vec z(D), wv(D);
                RandomNormalFill(z.data(), d);
                double zz = 0.0;
                for (double v : z) zz += v * v;
                squaresSum += zz;
                observationSum += static_cast<double>(swRank);
                MulPackedLowerVec(swFactor.data(), z.data(), wv.data(), static_cast<long>(d));
                if (double* o = what.At(t)) std::memcpy(o, wv.data(), D * sizeof(double));
                if (f) {
                    // xn serves as scratch for F w, which has n values while the shock itself has
                    // r.
                    Mul(f, wv.data(), xn.data(), n, r, 1);
                    for (std::size_t i = 0; i < N; ++i) x[i] += xn[i];
                } else {
                    for (std::size_t i = 0; i < N; ++i) x[i] += wv[i];
                }
            }
        }
        if (RangeEntryUsable(range, t) && p > 0) {
            const double* c = nullptr;
            const double* sv = nullptr;
            // Presence is judged by MU alone, so the draw needs no data: an observable with a
            // valid MU is simulated even where Y is missing.
            const std::int64_t k = pass.Select(t, true, c, true, &sv);
            if (k > 0) {
                const auto K = static_cast<std::size_t>(k);
                Vec yh(K), e(K, 0.0);
                Mul(w.cc.data(), x.data(), yh.data(), k, n, 1, true);
                if (sv) {
                    // The number of packed elements stands for k here, so a frozen factor is made
                    // again when another number of observables is present.
                    if (!frozen || svFactor.size() != K * (K + 1) / 2) {
                        svFactor.resize(K * (K + 1) / 2);
                        Pack(w.svc.data(), svFactor.data(), k);
                        FactorInvertPacked(svFactor.data(), static_cast<long>(k), kCholFactor, nullptr, nullptr);
                    }
                    Vec z(K);
                    RandomNormalFill(z.data(), k);
                    MulPackedLowerVec(svFactor.data(), z.data(), e.data(), static_cast<long>(k));
                }
                pass.WriteExpandedVector(vhat, t, e.data(), MissingValue);
                if (double* d = yhat.At(t)) {
                    // Adds the drawn noise to C'x; MU follows after the spreading to p places,
                    // giving a complete simulated observation.
                    for (std::size_t i = 0; i < K; ++i) yh[i] += e[i];
                    pass.ExpandVector(yh.data(), d, MissingValue);
                    if (const double* mu = MU.At(t))
                        for (std::int64_t i = 0; i < p; ++i)
                            if (w.present[static_cast<std::size_t>(i)]) d[i] += mu[i];
                }
            } else if (double* d = yhat.At(t)) {
                std::fill(d, d + p, MissingValue);
            }
        }
        if (double* d = states.At(t)) std::memcpy(d, x.data(), N * sizeof(double));
    }
    previousState = x;
    // The log density of the state shocks drawn in the loop. The draws of the starting state and
    // of the observation noise do not enter it.
    logLikelihood = -kHalfLog2Pi * observationSum - 0.5 * squaresSum;
}

namespace {

// Holds the data input and the outputs that ConditionalSimulate redirects for a while. That
// function fills it by position, so the order of the fields must match its initialiser.
struct SavedOutputs {
    EntryInput y;
    EntryOutput states, what, vhat, yhat, stateVariances, svhat, swhat, gain;
};

// Per-entry buffers over the range for one output.
struct Buffer {
    Vec data;
    EntryStorage storage;
    // Room for every entry of the range: 3 entries with 2 values each take 6 doubles, all set to
    // fill. The storage keeps the address of data, so it has to be renewed whenever data is.
    void Make(const EntryRange& range, std::int64_t perEntry, double fill) {
        data.assign(static_cast<std::size_t>((range.end - range.start + 1) * perEntry), fill);
        storage = {range.start, perEntry, data.data()};
    }
    // The output points to the storage inside this object, so the buffer must stay in place for as
    // long as the model uses the output.
    EntryOutput Output() { return {EntrySlotCallback, &storage}; }
};

// Gives a buffer the form of an input callback, which returns a pointer to const, so that the
// simulated observations can be read as Y.
const double* BufferInput(Entry entry, void* argument) { return EntrySlotCallback(entry, argument); }

}  // namespace

// Draws states and disturbances given the data. The real data are smoothed, a path is drawn
// without regard to them, and the draw is smoothed as well; the draw's deviation from its own
// smoothed value is then added to the real smoothed value.
void StateSpaceModel::ConditionalSimulate(const EntryRange& range) {
    SavedOutputs saved{Y, states, what, vhat, yhat, stateVariances, svhat, swhat, gain};
    if (range.end < range.start) {
        logLikelihood = MissingValue;
        status = 1;
        return;
    }
    const std::int64_t d = F.IsSet() ? r : n;
    // 1. The smoothed values of the real data into the caller's outputs.
    stateVariances = svhat = swhat = gain = {};
    yhat = {};
    Smooth(range);
    // Simulate and the second smoothing overwrite both values, so those of the real data are set
    // aside here and put back at the end.
    const double realLogLikelihood = logLikelihood;
    const std::int64_t realStatus = status;
    // 2. An unconditional draw.
    Buffer xs, ys, ws, vs, xh, wh, vh;
    xs.Make(range, n, 0.0);
    // Starts as missing, so an entry the simulation does not reach counts as unobserved in the
    // second smoothing.
    ys.Make(range, p, MissingValue);
    ws.Make(range, d, 0.0);
    vs.Make(range, p, 0.0);
    states = xs.Output();
    yhat = ys.Output();
    what = ws.Output();
    vhat = vs.Output();
    Simulate(range);
    // The draw is observed where the data are, so that both smoothings see the same pattern.
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* y = saved.y.At(t);
        double* sy = EntrySlotCallback(t, &ys.storage);
        for (std::int64_t i = 0; i < p; ++i)
            if (!y || !IsValidValue(y[i])) sy[i] = MissingValue;
        if (!RangeEntryUsable(range, t))
            for (std::int64_t i = 0; i < p; ++i) sy[i] = MissingValue;
    }
    // 3. The smoothing of the draw.
    xh.Make(range, n, 0.0);
    wh.Make(range, d, 0.0);
    vh.Make(range, p, 0.0);
    // From here until the restore below the model reads the draw as its data.
    Y = {BufferInput, &ys.storage};
    yhat = {};
    states = xh.Output();
    what = wh.Output();
    vhat = vh.Output();
    Smooth(range);
    // 4. Real smoothed + (draw - smoothed draw).
    auto add = [&](const EntryOutput& out, Buffer& plus, Buffer& hat, std::int64_t k) {
        for (Entry t = range.start; t <= range.end; ++t) {
            double* o = out.At(t);
            // An output the caller did not ask for gives null and is passed over.
            if (!o) continue;
            const double* a = EntrySlotCallback(t, &plus.storage);
            const double* b = EntrySlotCallback(t, &hat.storage);
            for (std::int64_t i = 0; i < k; ++i)
                if (IsValidValue(o[i]) && IsValidValue(a[i]) && IsValidValue(b[i])) o[i] += a[i] - b[i];
        }
    };
    add(saved.states, xs, xh, n);
    add(saved.what, ws, wh, d);
    add(saved.vhat, vs, vh, p);
    Y = saved.y;
    states = saved.states;
    what = saved.what;
    vhat = saved.vhat;
    yhat = saved.yhat;
    stateVariances = saved.stateVariances;
    svhat = saved.svhat;
    swhat = saved.swhat;
    gain = saved.gain;
    logLikelihood = realLogLikelihood;
    status = realStatus;
}

// Solves the linear-quadratic control problem backward from the last entry. S is the cost matrix
// of what is still to come, and each step yields a gain G for which the control is G' times the
// previous state. The gains go to controlGains, which ControlPath and a control pass of Filter
// read.
void StateSpaceModel::SolveControl(const EntryRange& range) {
    const auto N = static_cast<std::size_t>(n), M = static_cast<std::size_t>(m);
    Vec S(N * N, 0.0), Mm(N * M), H(M * M), MH(N * M), G(N * M), wk(N * N), full(N * N), packed;
    status = kStatusOk;
    for (Entry t = range.end; t >= range.start; --t) {
        if (const double* q = Q.At(t)) {
            Unpack(q, full.data(), n);
            // The state cost of entry t joins the cost carried back from t + 1 before the control
            // of this entry is chosen.
            for (std::size_t i = 0; i < N * N; ++i) S[i] += full[i];
        }
        const double* b = B.At(t);
        const double* a = A.At(t);
        if (!b) {
            // Without B there is no control to solve for. The status records it, and S goes on to
            // the earlier entry with the cost just added.
            status = 1;
            continue;
        }
        Mul(S.data(), b, Mm.data(), n, n, m);
        // H is B'S B, with R added when there is one: the curvature of the cost in the control.
        Mul(b, Mm.data(), H.data(), m, n, m, true);
        if (const double* rr = R.At(t)) {
            Vec rf(M * M);
            Unpack(rr, rf.data(), m);
            for (std::size_t i = 0; i < M * M; ++i) H[i] += rf[i];
        }
        Vec Hinv(M * M);
        InvertSymmetric(H.data(), Hinv.data(), nullptr, m, packed);
        Mul(Mm.data(), Hinv.data(), MH.data(), n, m, m);
        // The control acts on the state before the transition, so the gain takes A' in front;
        // without A the transition is the identity.
        if (a) Mul(a, MH.data(), G.data(), n, n, m, true);
        else G = MH;
        // The sign turns the minimiser into a gain that can be added. With A, B, Q and R all 1,
        // the last entry has S = 1 and H = 2, so the gain is -0.5.
        for (double& v : G) v = -v;
        if (double* o = controlGains.At(t)) std::memcpy(o, G.data(), N * M * sizeof(double));
        Mul(MH.data(), Mm.data(), wk.data(), n, m, n, false, true);
        // Takes off what the control saves. In the same example S falls from 1 to 0.5, and the
        // entry before it starts from 1.5 with H = 2.5 and a gain of -0.6.
        for (std::size_t i = 0; i < N * N; ++i) S[i] -= wk[i];
        if (a) {
            Mul(a, S.data(), wk.data(), n, n, n, true);
            Mul(wk.data(), a, S.data(), n, n, n);
        }
    }
    // The cost matrix as seen from before the first entry is left in previousCovariance for the
    // caller.
    previousCovariance = S;
}

// Follows the state under the gains from SolveControl, without shocks. A null x0 starts the path
// at zero.
void StateSpaceModel::ControlPath(const double* x0, const EntryRange& range) {
    const auto N = static_cast<std::size_t>(n), M = static_cast<std::size_t>(m);
    Vec x(N, 0.0), xn(N), u(M), bu(N);
    if (x0) x.assign(x0, x0 + N);
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* g = controlGains.At(t);
        const double* b = B.At(t);
        if (const double* a = A.At(t)) {
            Mul(a, x.data(), xn.data(), n, n, 1);
        } else {
            xn = x;
        }
        if (g && b) {
            // The control is taken from x, the state of the entry before, and not from xn, which
            // the transition has already moved.
            Mul(g, x.data(), u.data(), m, n, 1, true);
            Mul(b, u.data(), bu.data(), n, m, 1);
            // An entry without gain or B moves by the transition alone. With A = B = 1, a gain of
            // -0.5 and a state of 4, the control is -2 and the new state 2.
            for (std::size_t i = 0; i < N; ++i) xn[i] += bu[i];
        }
        x = xn;
        if (double* d = states.At(t)) std::memcpy(d, x.data(), N * sizeof(double));
    }
    previousState = x;
}
