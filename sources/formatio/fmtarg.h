// A typed argument of a formatted-output call. Formatting functions take their arguments
// as a packed list of these, so an integer conversion always sees a 64-bit integer and a
// text conversion always sees a text, whatever the caller passed.
#pragma once
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

struct FmtArg {
    enum class Kind : std::uint8_t { Int, UInt, Real, Text, Pointer, Complex };
    Kind kind = Kind::Int;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const char* s;
        const void* p;
        const std::complex<double>* z;
    };

    FmtArg() : i(0) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>)
    FmtArg(T v) : kind(Kind::Int), i(v) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    FmtArg(T v) : kind(Kind::UInt), u(v) {}
    FmtArg(bool v) : kind(Kind::Int), i(v ? 1 : 0) {}
    template <class T>
        requires std::is_enum_v<T>
    FmtArg(T v) : kind(Kind::Int), i(static_cast<std::int64_t>(v)) {}
    FmtArg(float v) : kind(Kind::Real), d(v) {}
    FmtArg(double v) : kind(Kind::Real), d(v) {}
    FmtArg(long double v) : kind(Kind::Real), d(static_cast<double>(v)) {}
    FmtArg(const char* v) : kind(Kind::Text), s(v ? v : "") {}
    FmtArg(char* v) : kind(Kind::Text), s(v ? v : "") {}
    // The text must outlive the call (it does: arguments live for the full expression).
    FmtArg(const std::string& v) : kind(Kind::Text), s(v.c_str()) {}
    FmtArg(const std::complex<double>* v) : kind(Kind::Complex), z(v) {}
    FmtArg(const void* v) : kind(Kind::Pointer), p(v) {}
    FmtArg(void* v) : kind(Kind::Pointer), p(v) {}

    std::int64_t AsInt() const;
    double AsReal() const;
};

using FmtArgs = std::span<const FmtArg>;

inline std::int64_t FmtArg::AsInt() const {
    switch (kind) {
    case Kind::Int: return i;
    case Kind::UInt: return static_cast<std::int64_t>(u);
    case Kind::Real:
        // A real shown by an integer conversion: clamped, since a cast of one beyond the
        // integers (or of no number) has no defined result.
        if (!(d == d)) return 0;
        if (d >= 9.2233720368547758e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<std::int64_t>(d);
    case Kind::Pointer: return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
    default: return 0;
    }
}
inline double FmtArg::AsReal() const {
    switch (kind) {
    case Kind::Int: return static_cast<double>(i);
    case Kind::UInt: return static_cast<double>(u);
    case Kind::Real: return d;
    case Kind::Complex: return z ? z->real() : 0.0;
    default: return 0.0;
    }
}
