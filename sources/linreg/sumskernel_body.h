// The loops behind sumskernel.h, included by each build inside an anonymous namespace, so
// that nothing compiled for one processor level is shared with the other. The product
// policy Prod supplies the rounding error of a product: Prod::Error(a, b, a * b).
//
// Every accumulation keeps four lanes of independent sums, so the compiler can run the
// lanes in one vector register without reordering any sum.

constexpr int kVector = 4;                           // doubles a vector
constexpr int kLanes = kRawSumsLanes;                // independent sums of one accumulation
constexpr std::int64_t kChunk = kRawSumsChunk;       // rows a chunk: the columns of a chunk stay in cache
static_assert(kLanes == 2 * kVector, "two vectors of lanes run side by side");

// Four doubles; without wider registers the compiler splits them in pairs.
typedef double Lanes __attribute__((vector_size(kVector * sizeof(double))));

// Loads and stores by reference: a vector passed by value would change the calling
// convention between the builds.
inline void LoadLanes(Lanes& v, const double* p) { __builtin_memcpy(&v, p, sizeof v); }
inline void StoreLanes(double* p, const Lanes& v) { __builtin_memcpy(p, &v, sizeof v); }

// acc += a * b in double-double, the low part not renormalised on each step (T is double
// or Lanes).
template <class Prod, class T>
inline void Accumulate(T& h, T& l, const T& a, const T& b) {
    const T p = a * b;
    T pe;
    Prod::Error(a, b, p, pe);
    const T s = h + p;
    const T bb = s - h;
    const T e = (h - (s - bb)) + (p - bb);
    h = s;
    l += e + pe;
}
template <class T>
inline void AccumulateValue(T& h, T& l, const T& a) {
    const T s = h + a;
    const T bb = s - h;
    const T e = (h - (s - bb)) + (a - bb);
    h = s;
    l += e;
}
// (h, l) += (h2, l2), a full double-double sum.
inline void AddPair(double& h, double& l, double h2, double l2) {
    double s = h + h2;
    double bb = s - h;
    double e = (h - (s - bb)) + (h2 - bb);
    double t = l + l2;
    double cc = t - l;
    const double f = (l - (t - cc)) + (l2 - cc);
    e += t;
    double q = s + e;
    e = e - (q - s);
    e += f;
    h = q + e;
    l = e - (h - q);
}

// One sum over a chunk: the lanes hp, lp (kLanes each) over rows [0, n) of xa * xb (xb
// null: of xa alone). Two vectors of lanes run side by side, so that an addition need not
// wait for the one before.
template <class Prod>
inline void AccumulateChunk(double* hp, double* lp, const double* xa, const double* xb, std::int64_t n) {
    Lanes h0, l0, h1, l1, va, vb;
    LoadLanes(h0, hp);
    LoadLanes(l0, lp);
    LoadLanes(h1, hp + kVector);
    LoadLanes(l1, lp + kVector);
    const std::int64_t whole = n / kLanes * kLanes;
    if (xb) {
        for (std::int64_t t = 0; t < whole; t += kLanes) {
            LoadLanes(va, xa + t);
            LoadLanes(vb, xb + t);
            Accumulate<Prod>(h0, l0, va, vb);
            LoadLanes(va, xa + t + kVector);
            LoadLanes(vb, xb + t + kVector);
            Accumulate<Prod>(h1, l1, va, vb);
        }
    } else {
        for (std::int64_t t = 0; t < whole; t += kLanes) {
            LoadLanes(va, xa + t);
            AccumulateValue(h0, l0, va);
            LoadLanes(va, xa + t + kVector);
            AccumulateValue(h1, l1, va);
        }
    }
    StoreLanes(hp, h0);
    StoreLanes(lp, l0);
    StoreLanes(hp + kVector, h1);
    StoreLanes(lp + kVector, l1);
    for (std::int64_t t = whole; t < n; ++t) {
        if (xb) Accumulate<Prod>(hp[0], lp[0], xa[t], xb[t]);
        else AccumulateValue(hp[0], lp[0], xa[t]);
    }
}

// The sums of the lanes (laneHi, laneLo: kLanes of each of `total` sums) into hi and lo.
inline void FinishLanes(const double* laneHi, const double* laneLo, std::int64_t total, double* hi, double* lo) {
    for (std::int64_t i = 0; i < total; ++i) {
        const double* hp = laneHi + i * kLanes;
        const double* lp = laneLo + i * kLanes;
        // Each lane normalised first, then the lanes summed in double-double.
        double h = hp[0] + lp[0];
        double l = lp[0] - (h - hp[0]);
        for (int j = 1; j < kLanes; ++j) {
            const double hj = hp[j] + lp[j];
            AddPair(h, l, hj, lp[j] - (hj - hp[j]));
        }
        hi[i] = h;
        lo[i] = l;
    }
}

// The products (when `products`) and sums of the chunk's columns c[0..p-1] (rows [0, n))
// into the lanes of the sums laid out as RawSums lays out its results.
template <class Prod>
inline void AccumulateColumns(double* laneHi, double* laneLo, const double* const* c, std::int64_t p, bool products,
                              std::int64_t n) {
    const std::int64_t pairs = products ? p * (p + 1) / 2 : 0;
    for (std::int64_t a = 0; a < p; ++a) {
        if (products)
            for (std::int64_t b = 0; b <= a; ++b) {
                const std::int64_t at = (a * (a + 1) / 2 + b) * kLanes;
                AccumulateChunk<Prod>(laneHi + at, laneLo + at, c[a], c[b], n);
            }
        const std::int64_t at = (pairs + a) * kLanes;
        AccumulateChunk<Prod>(laneHi + at, laneLo + at, c[a], nullptr, n);
    }
}

// out[t] = v[t] - (ch + cl) rounded to double (v null: 1 - (ch + cl)): the exact
// difference from the high part, then the low part taken off.
inline void CentreChunk(double* out, const double* v, double ch, double cl, std::int64_t n) {
    for (std::int64_t t = 0; t < n; ++t) {
        const double x = v ? v[t] : 1.0;
        const double s = x - ch;
        const double bb = s - x;
        const double e = (x - (s - bb)) + (-ch - bb);
        out[t] = s + (e - cl);
    }
}

template <class Prod>
void CentredSumsBody(const double* const* x, const double* centreHi, const double* centreLo, std::int64_t p,
                     std::int64_t count, bool products, double* hi, double* lo) {
    const std::int64_t total = (products ? p * (p + 1) / 2 : 0) + p;
    double* lanes = new double[static_cast<std::size_t>(2 * total * kLanes)]();
    double* buffer = new double[static_cast<std::size_t>(p * kChunk)];
    const double** c = new const double*[static_cast<std::size_t>(p)];
    for (std::int64_t t0 = 0; t0 < count; t0 += kChunk) {
        const std::int64_t n = count - t0 < kChunk ? count - t0 : kChunk;
        for (std::int64_t a = 0; a < p; ++a) {
            if (!centreHi && x[a]) {
                c[a] = x[a] + t0;
                continue;
            }
            double* d = buffer + a * kChunk;
            CentreChunk(d, x[a] ? x[a] + t0 : nullptr, centreHi ? centreHi[a] : 0.0, centreHi ? centreLo[a] : 0.0, n);
            c[a] = d;
        }
        AccumulateColumns<Prod>(lanes, lanes + total * kLanes, c, p, products, n);
    }
    FinishLanes(lanes, lanes + total * kLanes, total, hi, lo);
    delete[] c;
    delete[] buffer;
    delete[] lanes;
}

// Adds rows [0, count) of the columns to the lanes of their products and sums
// (2 (p(p+1)/2 + p) kLanes doubles, zero before the first rows). Calls over consecutive blocks
// of rows leave the lanes as one call over all of them would, as long as every block but
// the last is a whole number of chunks: each row then falls in the same lane.
template <class Prod>
void RawSumsAddBody(const double* const* x, std::int64_t p, std::int64_t count, double* lanes) {
    const std::int64_t total = p * (p + 1) / 2 + p;
    const double** c = new const double*[static_cast<std::size_t>(p)];
    for (std::int64_t t0 = 0; t0 < count; t0 += kChunk) {
        const std::int64_t n = count - t0 < kChunk ? count - t0 : kChunk;
        for (std::int64_t a = 0; a < p; ++a) c[a] = x[a] + t0;
        AccumulateColumns<Prod>(lanes, lanes + total * kLanes, c, p, true, n);
    }
    delete[] c;
}

// The sums from their lanes, as RawSumsFn gives them.
inline void RawSumsFinishBody(const double* lanes, std::int64_t p, double* hi, double* lo) {
    const std::int64_t total = p * (p + 1) / 2 + p;
    FinishLanes(lanes, lanes + total * kLanes, total, hi, lo);
}

template <class Prod>
void RawSumsBody(const double* const* x, std::int64_t p, std::int64_t count, double* hi, double* lo) {
    CentredSumsBody<Prod>(x, nullptr, nullptr, p, count, true, hi, lo);
}

template <class Prod>
void ResidualsBody(const double* const* x, std::int64_t m, const double* b, const double* y, std::int64_t count,
                   double* out) {
    const std::int64_t whole = count / kVector * kVector;
    const Lanes one = {1.0, 1.0, 1.0, 1.0};
    for (std::int64_t t = 0; t < whole; t += kVector) {
        Lanes h, l = {0.0, 0.0, 0.0, 0.0}, v = one;
        LoadLanes(h, y + t);
        for (std::int64_t i = 0; i < m; ++i) {
            const Lanes c = {-b[i], -b[i], -b[i], -b[i]};
            if (x[i]) LoadLanes(v, x[i] + t);
            else v = one;
            Accumulate<Prod>(h, l, c, v);
        }
        StoreLanes(out + t, h + l);
    }
    for (std::int64_t t = whole; t < count; ++t) {
        double h = y[t], l = 0.0;
        for (std::int64_t i = 0; i < m; ++i) Accumulate<Prod>(h, l, -b[i], x[i] ? x[i][t] : 1.0);
        out[t] = h + l;
    }
}
