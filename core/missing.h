// The missing value: a double with the bit pattern FFF8000000000000, printed "NA".
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

inline constexpr std::uint64_t kMissingBits = 0xFFF8000000000000ull;
inline constexpr double MissingValue = std::bit_cast<double>(kMissingBits);

// A value is valid when it is a finite number. Every NaN (whatever its payload) and
// both infinities count as missing, so arithmetic that produced a NaN is never taken
// for a number.
constexpr bool IsValidValue(double x) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    return (bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
}
constexpr bool IsMissingValue(double x) noexcept { return !IsValidValue(x); }
