/*
 * Turns a printf-like format and a list of typed arguments into text, and sends it piece by piece
 * to a sink. Each format is scanned once from left to right: literal runs go straight out, and
 * each conversion is parsed into a spec, takes the next argument and is rendered by the handler
 * for its letter. Numbers go through snprintf with a rebuilt C format, while centring, tabs and
 * missing values are done here. A nested format runs on a second formatter that shares the writer,
 * so the line column and the total carry on through it.
 */
#include "sources/formatio/formatcore.h"

#include <atomic>
#include <cinttypes>
#include <complex>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/missing.h"

namespace {

// Fields wider than this, and precisions above this, are cut: they come from user data
// through "*" and must not make the formatter allocate or loop without bound.
constexpr int kMaxWidth = 1024;
// With 500 decimals the largest double needs 309 digits, a point and a sign as well, about 811
// characters. That and the widest field of 1024 both fit in kPieceBytes, so raise these limits
// together.
constexpr int kMaxPrecision = 500;
// The outermost format has depth 0, so formats may be nested eight levels below it.
constexpr int kMaxNesting = 8;
constexpr std::size_t kPieceBytes = 2048;

// Relaxed order is enough, since the count publishes no other data between threads.
std::atomic<std::int64_t> mismatches{0};

// Integer and Complex fill this by position, so a field added or moved here must be added or moved
// in those lists too.
struct Spec {
    bool left = false, centre = false, plus = false, space = false, zero = false, alt = false;
    bool rightExplicit = false;
    int width = -1;      // -1: none
    int precision = -1;  // -1: none
    int size = 0;        // 'h' 16-bit, 'H' 8-bit, 'Z' complex, 'F' far text, 0 otherwise
    char conv = 0;
};

// Every piece of output passes through here, so the column that %t needs is known without asking
// the sink again.
class Writer {
public:
    Writer(FormatSink& sink, std::size_t column) : sink_(sink), column_(column) {}
    void Put(const char* s, std::size_t n) {
        if (n == 0) return;
        sink_.Put(s, n);
        total_ += n;
        const void* nl = nullptr;
        // Only the last newline matters for the column, so the search runs from the end.
        for (std::size_t i = n; i > 0; --i) {
            if (s[i - 1] == '\n') {
                nl = s + i - 1;
                break;
            }
        }
        // For "ab\ncd", n is 5 and the newline is at 2, so the column becomes 5 - 1 - 2 = 2.
        if (nl)
            column_ = n - 1 - static_cast<std::size_t>(static_cast<const char*>(nl) - s);
        else
            column_ += n;
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
    void Blanks(std::size_t n) {
        static const char blanks[] = "                                                                ";
        while (n > 0) {
            // The size less one leaves out the terminator, so no zero byte is written.
            const std::size_t take = n < sizeof blanks - 1 ? n : sizeof blanks - 1;
            Put(blanks, take);
            n -= take;
        }
    }
    // Puts a text in a field: left, centred or right in the width.
    void Field(const char* s, std::size_t n, const Spec& spec) {
        // A text longer than its field is put whole, never cut. Zero or no width means no padding.
        const std::size_t w = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
        if (n >= w) {
            Put(s, n);
            return;
        }
        const std::size_t pad = w - n;
        // Centring wins over '-'. For "ab" in a width of 7 the pad is 5: two blanks before and
        // three after.
        if (spec.centre) {
            Blanks(pad / 2);
            Put(s, n);
            Blanks(pad - pad / 2);
        } else if (spec.left) {
            Put(s, n);
            Blanks(pad);
        } else {
            Blanks(pad);
            Put(s, n);
        }
    }
    std::size_t Column() const { return column_; }
    std::size_t Total() const { return total_; }

private:
    FormatSink& sink_;
    std::size_t column_;
    std::size_t total_ = 0;
};

// Builds a C format for one conversion from the parsed spec; the width is left out when
// the field is centred (the centring is done here, not by snprintf).
void CSpec(char* out, const Spec& spec, const char* length, char conv, bool withWidth) {
    char* p = out;
    *p++ = '%';
    if (spec.left && !spec.centre) *p++ = '-';
    if (spec.plus) *p++ = '+';
    if (spec.space) *p++ = ' ';
    // C ignores '0' beside '-', and a centred number gets its blanks from Field, so the flag is
    // dropped in both cases.
    if (spec.zero && !spec.left && !spec.centre) *p++ = '0';
    if (spec.alt) *p++ = '#';
    // Width has at most four digits and precision adds at most ".500", so both fit in 8 bytes and
    // snprintf's result is the exact step for p.
    if (withWidth && spec.width > 0) p += std::snprintf(p, 8, "%d", spec.width);
    if (spec.precision >= 0) p += std::snprintf(p, 8, ".%d", spec.precision);
    for (const char* l = length; *l; ++l) *p++ = *l;
    *p++ = conv;
    *p = '\0';
}

// One object handles one format. The writer is borrowed and must outlive it.
class Formatter {
public:
    Formatter(Writer& out, FmtArgs args, int options, int depth)
        : out_(out), args_(args), options_(options), depth_(depth) {}

    std::size_t Run(const char* format);

private:
    // Answers null once the arguments run out, without moving on, so every later conversion also
    // gets null and reports a mismatch.
    const FmtArg* Take() { return next_ < args_.size() ? &args_[next_++] : nullptr; }
    void Mismatch(const Spec& spec);
    bool TakeNumber(int& value, const Spec& spec, bool& negative);
    void Integer(const Spec& spec, const FmtArg* a);
    void Real(const Spec& spec, double v);
    void RealArg(const Spec& spec, const FmtArg* a);
    void Complex(const Spec& spec, const FmtArg* a);
    void Text(const Spec& spec, const FmtArg* a);
    void Char(const Spec& spec, const FmtArg* a);
    void Pointer(const Spec& spec, const FmtArg* a);
    void Nested();

    Writer& out_;
    FmtArgs args_;
    int options_;
    int depth_;
    std::size_t next_ = 0;

public:
    // Tells the enclosing formatter how many arguments a nested format used up.
    std::size_t Consumed() const { return next_; }
};

// The count goes up in both modes. In lenient mode nothing is printed here, so a missing argument
// leaves no trace in the text.
void Formatter::Mismatch(const Spec&) {
    mismatches.fetch_add(1, std::memory_order_relaxed);
    if (options_ & kFormatLenient) return;
    out_.Put("?", 1);
#ifndef NDEBUG
    ProgramBug(__FILE__, __LINE__);
#endif
}

// Fetches the argument behind a "*". The sign is handed back apart from the size, because a
// negative width means left alignment and a negative precision means none. An argument of the
// wrong kind is still used up, and the value becomes 0.
bool Formatter::TakeNumber(int& value, const Spec& spec, bool& negative) {
    const FmtArg* a = Take();
    negative = false;
    if (!a || a->kind == FmtArg::Kind::Text || a->kind == FmtArg::Kind::Complex ||
        a->kind == FmtArg::Kind::Pointer ||
        (a->kind == FmtArg::Kind::Real && !(options_ & kFormatLenient))) {
        Mismatch(spec);
        value = 0;
        return false;
    }
    std::int64_t v = a->kind == FmtArg::Kind::Real && !IsValidValue(a->d) ? 0 : a->AsInt();
    // AsInt would turn such a value negative and so flip the alignment; it is held at the top of
    // the range instead.
    if (a->kind == FmtArg::Kind::UInt && a->u > static_cast<std::uint64_t>(INT64_MAX)) v = INT64_MAX;
    if (v < 0) {
        negative = true;
        // INT64_MIN has no positive counterpart, so negating it would overflow.
        v = v == INT64_MIN ? INT64_MAX : -v;
    }
    // The cut comes before the cast so that the value fits an int: -2000 gives 1024 with negative
    // set.
    value = static_cast<int>(v > kMaxWidth ? kMaxWidth : v);
    return true;
}

// Keeps the argument in signed and unsigned form side by side, and the conversion letter decides
// which one is printed.
void Formatter::Integer(const Spec& spec, const FmtArg* a) {
    if (!a) return Mismatch(spec);
    const char conv = spec.conv;
    const bool isSigned = conv == 'd' || conv == 'i';
    std::int64_t s = 0;
    std::uint64_t u = 0;
    bool useUnsigned = !isSigned;
    switch (a->kind) {
    // Unsigned conversions show the two's complement bits, so -1 through %u prints
    // 18446744073709551615.
    case FmtArg::Kind::Int:
        s = a->i;
        u = static_cast<std::uint64_t>(a->i);
        break;
    case FmtArg::Kind::UInt:
        u = a->u;
        s = static_cast<std::int64_t>(a->u);
        // A value above the signed range is shown as it is, not wrapped.
        if (isSigned && a->u > static_cast<std::uint64_t>(INT64_MAX)) useUnsigned = true;
        break;
    case FmtArg::Kind::Pointer:
        u = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(a->p));
        s = static_cast<std::int64_t>(u);
        break;
    case FmtArg::Kind::Real:
        if (options_ & kFormatLenient) {
            // Real prints a missing value as "NA" before it looks at the conversion letter, so the
            // 'f' only fills the field.
            if (!IsValidValue(a->d)) return Real(Spec{spec.left, true, false, false, false, false, false,
                                                      spec.width, -1, 0, 'f'},
                                                 a->d);
            s = a->AsInt();
            u = static_cast<std::uint64_t>(s);
            break;
        }
        return Mismatch(spec);
    default:
        if ((options_ & kFormatLenient) && a->kind == FmtArg::Kind::Text) return Text(spec, a);
        return Mismatch(spec);
    }
    // The value is narrowed and then widened again, so one 64-bit format serves all sizes. For
    // example, 70000 through %hd prints 4464, and 200 through %hhd prints -56.
    if (spec.size == 'h') {
        s = static_cast<std::int16_t>(s);
        u = static_cast<std::uint16_t>(u);
    } else if (spec.size == 'H') {
        s = static_cast<std::int8_t>(s);
        u = static_cast<std::uint8_t>(u);
    }
    char c[32];
    char piece[kPieceBytes];
    const char convOut = conv == 'i' ? 'd' : conv;
    if (useUnsigned) {
        // The length letters for 64 bits differ between platforms, so they are taken from the
        // standard macros.
        const char* length = convOut == 'x' ? PRIx64 : convOut == 'X' ? PRIX64 : convOut == 'o' ? PRIo64 : PRIu64;
        // PRIx64 and the like end in the conversion letter: drop it, CSpec appends one.
        char lm[8];
        // "lx" leaves "l" and "llx" leaves "ll"; the letter itself is passed to CSpec separately.
        std::snprintf(lm, sizeof lm, "%.*s", static_cast<int>(std::strlen(length) - 1), length);
        CSpec(c, spec, lm, length[std::strlen(length) - 1], !spec.centre);
        std::snprintf(piece, sizeof piece, c, u);
    } else {
        char lm[8];
        std::snprintf(lm, sizeof lm, "%.*s", static_cast<int>(std::strlen(PRId64) - 1), PRId64);
        CSpec(c, spec, lm, 'd', !spec.centre);
        std::snprintf(piece, sizeof piece, c, s);
    }
    // Unless centred, snprintf has already padded the number, with zeros after the sign where
    // asked, so Field finds it wide enough and adds nothing.
    out_.Field(piece, std::strlen(piece), spec);
}

void Formatter::Real(const Spec& spec, double v) {
    if (!IsValidValue(v)) {
        Spec na = spec;
        // Overrides '-' and the default right alignment. A width of 5 gives one blank, "NA" and
        // two blanks.
        na.centre = true;
        out_.Field("NA", 2, na);
        return;
    }
    char c[32];
    char piece[kPieceBytes];
    CSpec(c, spec, "", spec.conv, !spec.centre);
    std::snprintf(piece, sizeof piece, c, v);
    out_.Field(piece, std::strlen(piece), spec);
}

// Integers are accepted by real conversions even in strict mode; they are converted to double, so
// those beyond 2^53 may lose their last digits.
void Formatter::RealArg(const Spec& spec, const FmtArg* a) {
    if (!a) return Mismatch(spec);
    switch (a->kind) {
    case FmtArg::Kind::Real: return Real(spec, a->d);
    case FmtArg::Kind::Int:
    case FmtArg::Kind::UInt: return Real(spec, a->AsReal());
    default:
        // Complex hands back only arguments that are not complex, so the two methods cannot call
        // each other without end.
        if (options_ & kFormatLenient) {
            if (a->kind == FmtArg::Kind::Text) return Text(spec, a);
            if (a->kind == FmtArg::Kind::Complex) return Complex(spec, a);
        }
        return Mismatch(spec);
    }
}

void Formatter::Complex(const Spec& spec, const FmtArg* a) {
    if (!a || a->kind != FmtArg::Kind::Complex) {
        if (a && (options_ & kFormatLenient)) return RealArg(Spec{spec.left, spec.centre, spec.plus, spec.space,
                                                                  spec.zero, spec.alt, false, spec.width,
                                                                  spec.precision, 0, spec.conv},
                                                             a);
        return Mismatch(spec);
    }
    // A null address is treated as a value with both parts missing.
    const double re = a->z ? a->z->real() : MissingValue;
    const double im = a->z ? a->z->imag() : MissingValue;
    Spec part = spec;
    // The width applies to each part and not to the whole: %11.5Zg gives at least 11 + 11 + 3 = 25
    // characters.
    part.size = 0;
    out_.Put("(", 1);
    Real(part, re);
    out_.Put(",", 1);
    Real(part, im);
    out_.Put(")", 1);
}

void Formatter::Text(const Spec& spec, const FmtArg* a) {
    if (!a) return Mismatch(spec);
    if (a->kind != FmtArg::Kind::Text) {
        // In lenient mode a number is shown in a plain default form, and the precision of the spec
        // is not used for it.
        if (!(options_ & kFormatLenient)) return Mismatch(spec);
        char piece[64];
        if (a->kind == FmtArg::Kind::Real)
            std::snprintf(piece, sizeof piece, "%g", a->d);
        else
            std::snprintf(piece, sizeof piece, "%" PRId64, a->AsInt());
        out_.Field(piece, std::strlen(piece), spec);
        return;
    }
    const char* s = a->s ? a->s : "";
    std::size_t n = 0;
    if (spec.precision >= 0) {
        // The search stops at the precision, so a longer text is not scanned to its end. "%.3s"
        // keeps 3 characters of "abcdef" and both of "ab".
        const void* end = std::memchr(s, '\0', static_cast<std::size_t>(spec.precision));
        n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - s) : static_cast<std::size_t>(spec.precision);
    } else {
        n = std::strlen(s);
    }
    out_.Field(s, n, spec);
}

void Formatter::Char(const Spec& spec, const FmtArg* a) {
    if (!a || (a->kind != FmtArg::Kind::Int && a->kind != FmtArg::Kind::UInt)) {
        if (a && a->kind == FmtArg::Kind::Text && (options_ & kFormatLenient)) {
            // Shows the first character; an empty text gives a field of blanks only.
            out_.Field(a->s, a->s[0] ? 1 : 0, spec);
            return;
        }
        return Mismatch(spec);
    }
    const char ch = static_cast<char>(a->AsInt());
    // The length is given as 1, so a character of value 0 is written as a byte and not taken for
    // an end.
    out_.Field(&ch, 1, spec);
}

void Formatter::Pointer(const Spec& spec, const FmtArg* a) {
    if (!a || a->kind != FmtArg::Kind::Pointer) {
        // An integer is accepted in either mode and printed as plain hex, without the "0x" and the
        // 16 digits a pointer gets.
        if (a && (a->kind == FmtArg::Kind::Int || a->kind == FmtArg::Kind::UInt)) {
            Spec hex = spec;
            hex.conv = 'x';
            return Integer(hex, a);
        }
        return Mismatch(spec);
    }
    char piece[64];
    std::snprintf(piece, sizeof piece, "0x%016" PRIxPTR, reinterpret_cast<std::uintptr_t>(a->p));
    out_.Field(piece, std::strlen(piece), spec);
}

// With "%Y %d" and the arguments "%d-%d", 1, 2, 3 the inner format takes 1 and 2, next_ moves from
// 1 to 3, and the outer %d prints 3: "1-2 3".
void Formatter::Nested() {
    const FmtArg* f = Take();
    if (!f || f->kind != FmtArg::Kind::Text) return Mismatch(Spec{});
    // The format text is already taken here but its arguments are not, so the conversions that
    // follow will receive them.
    if (depth_ >= kMaxNesting) return Mismatch(Spec{});
    Formatter inner(out_, args_.subspan(next_), options_, depth_ + 1);
    inner.Run(f->s);
    next_ += inner.Consumed();
}

std::size_t Formatter::Run(const char* format) {
    // The writer may already hold output of an enclosing format, so the result is a difference and
    // not the total.
    const std::size_t before = out_.Total();
    const char* s = format ? format : "";
    while (*s) {
        if (*s != '%') {
            const char* pct = std::strchr(s, '%');
            const std::size_t n = pct ? static_cast<std::size_t>(pct - s) : std::strlen(s);
            out_.Put(s, n);
            s += n;
            continue;
        }
        // Kept so that an unknown conversion can be printed as written.
        const char* start = s++;
        if (*s == '%') {
            out_.Put("%", 1);
            ++s;
            continue;
        }
        Spec spec;
        // Flags come in any order and may repeat. A leading zero is taken here, so "%08d" is the
        // zero flag and a width of 8.
        for (;; ++s) {
            if (*s == '-') spec.left = true;
            else if (*s == '^') spec.centre = true;
            else if (*s == '+') spec.plus = true;
            else if (*s == ' ') spec.space = true;
            else if (*s == '0') spec.zero = true;
            else if (*s == '#') spec.alt = true;
            else break;
        }
        if (*s == '*') {
            ++s;
            bool negative = false;
            if (TakeNumber(spec.width, spec, negative) && negative) spec.left = true;
        } else if (*s >= '0' && *s <= '9') {
            long w = 0;
            while (*s >= '0' && *s <= '9') {
                // Adding stops once the limit is passed, so a long run of digits cannot overflow,
                // yet all of it is skipped. "%99999d" stops at 9999 and is cut to 1024.
                if (w <= kMaxWidth) w = w * 10 + (*s - '0');
                ++s;
            }
            spec.width = static_cast<int>(w > kMaxWidth ? kMaxWidth : w);
        }
        if (*s == '.') {
            ++s;
            // A "." with no digits after it means a precision of 0.
            spec.precision = 0;
            if (*s == '*') {
                ++s;
                bool negative = false;
                TakeNumber(spec.precision, spec, negative);
                if (negative) spec.precision = -1;
            } else {
                long p = 0;
                while (*s >= '0' && *s <= '9') {
                    if (p <= kMaxPrecision) p = p * 10 + (*s - '0');
                    ++s;
                }
                spec.precision = static_cast<int>(p);
            }
            // Covers both sources: TakeNumber only cuts to the width limit of 1024.
            if (spec.precision > kMaxPrecision) spec.precision = kMaxPrecision;
        }
        // Length letters. 'F' is a size letter only before 's' ("%Fs"); 'Z' before a real
        // conversion marks a complex value.
        for (;;) {
            if (*s == 'h') {
                // A second 'h' turns the 16-bit size into the 8-bit one.
                spec.size = spec.size == 'h' ? 'H' : 'h';
                ++s;
            } else if (*s == 'l' || *s == 'L' || *s == 'q' || *s == 'j' || *s == 'z') {
                // Skipped without effect, since integers arrive as 64 bits whatever the caller
                // passed.
                ++s;
            } else if (*s == 'F' && s[1] == 's') {
                spec.size = 'F';
                ++s;
            } else if (*s == 'Z' && s[1] && std::strchr("fFeEgG", s[1])) {
                // s[1] is tested for zero first because strchr also finds the terminator of its
                // list.
                spec.size = 'Z';
                ++s;
            } else {
                break;
            }
        }
        spec.conv = *s;
        switch (spec.conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': Integer(spec, Take()); break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            if (spec.size == 'Z')
                Complex(spec, Take());
            else
                RealArg(spec, Take());
            break;
        case 's': Text(spec, Take()); break;
        case 'c': Char(spec, Take()); break;
        case 'p': Pointer(spec, Take()); break;
        case 't': {
            const std::size_t col = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
            // At column 5, %17t puts 12 blanks. The width is capped, so a tab cannot reach beyond
            // column 1024.
            if (out_.Column() < col) out_.Blanks(col - out_.Column());
            break;
        }
        case 'T':
            if (spec.width > 0) out_.Blanks(static_cast<std::size_t>(spec.width));
            break;
        case 'Y': Nested(); break;
        default:
            // Not a conversion: the text stands as it was written.
            out_.Put(start, static_cast<std::size_t>(s - start));
            // s stays on the unknown character, which the loop then handles as ordinary text:
            // "%5k" prints "%5" and then "k". If it is the terminator the loop ends, where a step
            // forward would run past the format.
            continue;
        }
        ++s;
    }
    return out_.Total() - before;
}

}  // namespace

std::size_t FormatCore(FormatSink& sink, const char* format, FmtArgs args, int options) {
    // The sink is asked for its column once, at the start; from there the writer counts alone.
    Writer out(sink, sink.StartColumn());
    Formatter f(out, args, options, 0);
    return f.Run(format);
}

BufferSink::BufferSink(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
    // With a capacity of 0 the buffer is never touched, here or in Put.
    if (capacity_) buffer_[0] = '\0';
}

void BufferSink::Put(const char* text, std::size_t length) {
    produced_ += length;
    if (capacity_ == 0) return;
    // kept_ stays at or below capacity_ - 1, so this cannot wrap once a capacity of 0 has been
    // ruled out. With a capacity of 5, "abcdefg" keeps "abcd" while produced_ becomes 7.
    const std::size_t room = capacity_ - 1 - kept_;
    const std::size_t take = length < room ? length : room;
    std::memcpy(buffer_ + kept_, text, take);
    kept_ += take;
    buffer_[kept_] = '\0';
}

std::size_t StringSink::StartColumn() const {
    const std::size_t nl = out_.rfind('\n');
    return nl == std::string::npos ? out_.size() : out_.size() - nl - 1;
}

std::int64_t FormatMismatchCount() {
    return mismatches.load(std::memory_order_relaxed);
}

std::size_t FormatArgsToBuffer(char* buffer, std::size_t capacity, const char* format, FmtArgs args, int options) {
    BufferSink sink(buffer, capacity);
    FormatCore(sink, format, args, options);
    // This is the length kept, which is less than what FormatCore returns when the text was cut.
    return sink.Length();
}

std::string FormatArgsToString(const char* format, FmtArgs args) {
    std::string out;
    StringSink sink(out);
    FormatCore(sink, format, args);
    return out;
}
