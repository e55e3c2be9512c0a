// Double-double arithmetic: a value held as an unevaluated sum hi + lo of two doubles,
// about 32 significant digits. The cross-product kernels accumulate and invert in it, so
// that normal equations keep the accuracy a QR factorisation would give in double.
#pragma once
#include <cmath>

struct DDouble {
    double hi = 0.0;
    double lo = 0.0;
    DDouble() = default;
    constexpr DDouble(double h) : hi(h), lo(0.0) {}  // NOLINT: a double is a DDouble
    constexpr DDouble(double h, double l) : hi(h), lo(l) {}
    double Value() const { return hi + lo; }
};

// s + e == a + b exactly.
inline DDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}
inline DDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}
// a == hi + lo with hi holding the upper 26 bits (Dekker's split), for doubles and for
// vectors of doubles; values near the top of the range are scaled down first so that the
// split cannot overflow.
template <class T>
inline void DekkerSplit(const T& a, T& hi, T& lo) {
    constexpr double kSplitter = 134217729.0;       // 2^27 + 1
    constexpr double kBig = 6.69692879491417e+299;  // 2^996
    constexpr double kDown = 3.7252902984619140625e-09, kUp = 268435456.0;  // 2^-28, 2^28
    const auto big = (a > kBig) | (a < -kBig);
    const T s = big ? a * kDown : a;
    const T c = kSplitter * s;
    const T h = c - (c - s);
    hi = big ? h * kUp : h;
    lo = a - hi;
}
// e = a * b - p exactly, for p = a * b rounded (Dekker): the bits a fused multiply-add
// gives, in plain arithmetic, wherever e is a normal number (near underflow neither is
// exact).
template <class T>
inline void DekkerProductError(const T& a, const T& b, const T& p, T& e) {
    T ah, al, bh, bl;
    DekkerSplit(a, ah, al);
    DekkerSplit(b, bh, bl);
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// p + e == a * b exactly. The error comes from the split rather than std::fma, which
// without a fused instruction in the build target is a library call.
inline DDouble TwoProd(double a, double b) {
    const double p = a * b;
    double e;
    DekkerProductError(a, b, p, e);
    return {p, e};
}

inline DDouble operator+(const DDouble& a, const DDouble& b) {
    DDouble s = TwoSum(a.hi, b.hi);
    const DDouble t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}
inline DDouble operator-(const DDouble& a) { return {-a.hi, -a.lo}; }
inline DDouble operator-(const DDouble& a, const DDouble& b) { return a + (-b); }
inline DDouble operator*(const DDouble& a, const DDouble& b) {
    DDouble p = TwoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}
inline DDouble operator/(const DDouble& a, const DDouble& b) {
    const double q1 = a.hi / b.hi;
    DDouble r = a - b * DDouble(q1);
    const double q2 = r.hi / b.hi;
    r = r - b * DDouble(q2);
    const double q3 = r.hi / b.hi;
    return QuickTwoSum(q1, q2) + DDouble(q3);
}
inline DDouble& operator+=(DDouble& a, const DDouble& b) { return a = a + b; }
inline DDouble& operator-=(DDouble& a, const DDouble& b) { return a = a - b; }
inline DDouble& operator*=(DDouble& a, const DDouble& b) { return a = a * b; }

inline DDouble Sqrt(const DDouble& a) {
    if (a.hi <= 0.0) return DDouble(0.0);
    const double x = std::sqrt(a.hi);
    // One Newton step from the double root: x + (a - x^2) / (2x).
    const DDouble r = a - TwoProd(x, x);
    return QuickTwoSum(x, r.hi / (2.0 * x));
}

// acc += a * b with the product exact; the low part is not renormalised on every step,
// which keeps the loop cheap and loses nothing that matters at the end.
inline void AddProduct(DDouble& acc, double a, double b) {
    const DDouble p = TwoProd(a, b);
    const DDouble s = TwoSum(acc.hi, p.hi);
    acc.hi = s.hi;
    acc.lo += s.lo + p.lo;
}
inline void AddValue(DDouble& acc, double a) {
    const DDouble s = TwoSum(acc.hi, a);
    acc.hi = s.hi;
    acc.lo += s.lo;
}
inline DDouble Normalised(const DDouble& a) { return QuickTwoSum(a.hi, a.lo); }
