// The formatter: printf-like conversions with the program's own extensions.
//
// Conversions: d i u x X o c s f F e E g G p and %%, with the flags - + space 0 # and ^,
// widths and precisions written in the format or taken from the arguments (*), and the
// length letters h hh l ll L z j q (integers are always 64-bit: "%d" and "%ld" are the same).
// Extensions:
//   %^*s, %^10s    text centred in the field; '-' left, '+' (or none) right
//   %17t, %*t      blanks until the line holds 17 (or the argument's) characters;
//                  nothing when it already holds that many
//   %5T, %*T       that many blanks
//   %Y             the next argument is a format applied to the arguments after it
//   %Fs            a text (the same as %s)
//   %11.5Zg        a complex value given by address, printed "(re,im)", each part in
//                  the width and precision given
//   a missing value (NaN or infinite) through a real conversion prints "NA", centred in
//   the field width (the odd blank goes to the right)
// A real given to an integer conversion, or a number given to %s, is a type mismatch: it
// prints "?" (and stops debug builds with a Program Bug).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/formatio/fmtarg.h"

// Where formatted text goes. StartColumn is the number of characters already on the
// current line, so that %t counts from the real start of the line.
class FormatSink {
public:
    virtual ~FormatSink() = default;
    virtual void Put(const char* text, std::size_t length) = 0;
    virtual std::size_t StartColumn() const { return 0; }
};

// Formatter options.
inline constexpr int kFormatStrict = 0;
// Mismatched arguments print as best they can instead of "?" (used for message texts,
// which come from a file and must never stop the program).
inline constexpr int kFormatLenient = 1;

// Formats into the sink; returns the number of characters produced.
std::size_t FormatCore(FormatSink& sink, const char* format, FmtArgs args, int options = kFormatStrict);

// A sink over a caller's buffer of a given capacity: keeps at most capacity-1 characters
// and always terminates. Count() is what was produced, Length() what was kept.
class BufferSink final : public FormatSink {
public:
    BufferSink(char* buffer, std::size_t capacity);
    void Put(const char* text, std::size_t length) override;
    std::size_t StartColumn() const override { return 0; }
    std::size_t Length() const { return kept_; }
    bool Truncated() const { return kept_ < produced_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t kept_ = 0;
    std::size_t produced_ = 0;
};

// A sink that appends to a std::string (for code outside the pools and for tests).
class StringSink final : public FormatSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Put(const char* text, std::size_t length) override { out_.append(text, length); }
    std::size_t StartColumn() const override;

private:
    std::string& out_;
};

// Counts of type mismatches seen since start (for tests in release builds).
std::int64_t FormatMismatchCount();

std::size_t FormatArgsToBuffer(char* buffer, std::size_t capacity, const char* format, FmtArgs args,
                               int options = kFormatStrict);
std::string FormatArgsToString(const char* format, FmtArgs args);

template <class... A>
std::string FormatToString(const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    return FormatArgsToString(format, FmtArgs(packed, sizeof...(A)));
}
