/*
 * Measures how many integer digits, decimals and sign columns a set of values needs and writes a
 * printf format from that, and converts between such formats and "#" pictures. Values arrive
 * either as arrays, surveyed in one pass and fitted to a width, or one by one through
 * NumberFormatState, whose MakeFormat is called after the last Add. Both routes share the same
 * digit and decimal counting. The picture functions pass through one small format parser and write
 * their result back into the caller's buffer.
 */
#include "sources/category/numformat.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/missing.h"

namespace {

constexpr int kMaxDecimals = 12;
// Keeps width and decimals to three digits each, so the format built from a picture fits its local
// buffer.
constexpr int kMaxPicturePlaces = 200;

// The decimals a value needs: the smallest k (at most 12) at which x * 10^k is a whole
// number to within 5e-9 of its size.
int DecimalsNeeded(double x) {
    // Multiplies by ten until the value is whole: 0.125 becomes 1.25, 12.5, 125 and needs 3
    // decimals.
    double scaled = std::fabs(x);
    for (int k = 0; k <= kMaxDecimals; ++k) {
        // Above 1 the tolerance grows with the scaled value, so an endless fraction stops early:
        // 1/3 answers 9. From 1e8 up the tolerance reaches one half and a value counts as whole.
        if (std::fabs(scaled - std::nearbyint(scaled)) <= 5e-9 * std::fmax(1.0, scaled)) return k;
        scaled *= 10.0;
    }
    return kMaxDecimals;
}

// The digits of the integer part, counted for the value as printed at the given decimals
// and as printed with none (rounding can add a digit: 9.96 at one decimal is 10.0).
int IntegerDigits(double x, int decimals) {
    const double a = std::fabs(x);
    const double p = std::pow(10.0, decimals);
    const double shown = std::fmax(std::nearbyint(a * p) / p, std::nearbyint(a));
    int digits = 0;
    double bound = 1.0;
    // The cap ends the loop for an infinite value, where bound grows to infinity too and the
    // comparison stays true. A value shown below 1 gives 0 digits, which callers raise to 1.
    while (shown >= bound && digits < 400) {
        bound *= 10.0;
        ++digits;
    }
    return digits;
}

// The maxima are independent of each other: 1234 and 0.125 together give 4 digits and 3 decimals,
// though neither value needs both.
struct Survey {
    int digits = 0;
    int decimals = 0;
    bool sign = false;
    bool any = false;
    double smallest = 0.0;  // smallest non-zero magnitude
};

// Adds to what s already holds, so several arrays can share one survey; a null array adds nothing.
void Take(Survey& s, const double* values, std::int64_t count) {
    if (!values) return;
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = values[i];
        if (!IsValidValue(x)) continue;
        const int dec = DecimalsNeeded(x);
        const int dig = IntegerDigits(x, dec);
        s.any = true;
        if (dec > s.decimals) s.decimals = dec;
        if (dig > s.digits) s.digits = dig;
        if (x < 0) s.sign = true;
        const double a = std::fabs(x);
        if (a > 0 && (s.smallest == 0.0 || a < s.smallest)) s.smallest = a;
    }
}

int GeneralFormat(const Survey& s, int width, char* out) {
    // Exponent form takes the significant digits plus a point and up to five characters such as
    // e+100, hence the 6. Width 12 with a sign leaves a precision of 5.
    int precision = width - 6 - (s.sign ? 1 : 0);
    if (precision < 1) precision = 1;
    if (precision > 15) precision = 15;
    std::snprintf(out, 32, "%%%d.%dlg", width, precision);
    return width;
}

int FormatInWidth(const Survey& s, int width, char* out) {
    if (width < 1) width = 1;
    // Here the constant is merely the largest width, and the format pads to it; in
    // NumberFormatState the same value switches the limit off.
    if (width > kNoWidthLimit) width = kNoWidthLimit;
    const int d = (s.digits < 1 ? 1 : s.digits) + (s.sign ? 1 : 0);
    if (s.decimals == 0) {
        if (d > width) return GeneralFormat(s, width, out);
        std::snprintf(out, 32, "%%%d.0lf", width);
        return width;
    }
    if (d + 1 >= width) {
        // No room for a decimal: whole numbers only when the values are near enough.
        if (d <= width && s.smallest >= 0.5) {
            std::snprintf(out, 32, "%%%d.0lf", width);
            return width;
        }
        return GeneralFormat(s, width, out);
    }
    int e = s.decimals;
    // With 3 digits, 4 decimals and width 6 the decimals are cut to 2. A smallest magnitude under
    // 0.005 would then show as 0.00, so such a set goes to general notation.
    if (d + e + 1 > width) e = width - d - 1;
    // Cutting the decimals must not print a value as zero.
    if (e < s.decimals && s.smallest > 0 && s.smallest < 0.5 * std::pow(10.0, -e)) return GeneralFormat(s, width, out);
    std::snprintf(out, 32, "%%%d.%dlf", width, e);
    return width;
}

// Parses "%[flags][width|*][.precision|*]<length and conversion>".
struct FormatParts {
    int width = -1;  // -1 none, -2 star
    // Same codes as width; a point with no digits after it gives 0, as in printf.
    int precision = -1;
    // Length letters and conversion together, such as "lf", ready to be appended to a new width
    // and precision.
    std::string tail;
    bool ok = false;
};

// Flags are skipped and not recorded, so a format rebuilt from the parts loses them. Any early
// return leaves ok false.
FormatParts ParseFormat(const char* f) {
    FormatParts p;
    if (!f) return p;
    while (*f == ' ') ++f;
    if (*f != '%') return p;
    ++f;
    while (*f && std::strchr("-+ 0#^", *f)) ++f;
    if (*f == '*') {
        p.width = -2;
        ++f;
    } else if (*f >= '0' && *f <= '9') {
        p.width = 0;
        while (*f >= '0' && *f <= '9') {
            // Digits past this bound are read but dropped, which keeps the int from overflowing.
            if (p.width < 100000) p.width = p.width * 10 + (*f - '0');
            ++f;
        }
    }
    if (*f == '.') {
        ++f;
        if (*f == '*') {
            p.precision = -2;
            ++f;
        } else {
            p.precision = 0;
            while (*f >= '0' && *f <= '9') {
                if (p.precision < 100000) p.precision = p.precision * 10 + (*f - '0');
                ++f;
            }
        }
    }
    const char* t = f;
    while (*f && std::strchr("hlLqjzZ", *f)) ++f;
    // The end of the text is tested first because strchr would find the terminating zero in the
    // list.
    if (!*f || !std::strchr("fFeEgG", *f)) return p;
    p.tail.assign(t, static_cast<std::size_t>(f - t + 1));
    // The conversion must end the text or be followed by a space, so trailing words after a space
    // are accepted.
    p.ok = f[1] == '\0' || f[1] == ' ';
    return p;
}

}  // namespace

int NumberFormatState::Add(double value) {
    if (!IsValidValue(value)) return 0;
    int changed = 0;
    int dec = DecimalsNeeded(value);
    const int dig = IntegerDigits(value, dec);
    if (value < 0 && !signSeen) {
        signSeen = 1;
        changed = 1;
    }
    // Raises both together, so magnitudeBound stays ten to the power integerDigits.
    while (integerDigits < dig) {
        ++integerDigits;
        magnitudeBound *= 10.0;
        changed = 1;
    }
    if (width != kNoWidthLimit) {
        // Columns left for decimals after the digits, the sign and the point: width 12 with 3
        // digits and a sign leaves 7. Decimals accepted earlier are not taken back when a later
        // value needs more digits; MakeFormat cuts them.
        const int room = width - (integerDigits < 1 ? 1 : integerDigits) - (signSeen ? 1 : 0) - 1;
        if (dec > room) dec = room < 0 ? 0 : room;
    }
    if (dec > decimals) {
        decimals = dec;
        decimalScale = std::pow(10.0, decimals);
        changed = 1;
    }
    return changed;
}

const char* NumberFormatState::MakeFormat() {
    const int d = (integerDigits < 1 ? 1 : integerDigits) + (signSeen ? 1 : 0);
    if (width != kNoWidthLimit && d + 1 > width) {
        std::snprintf(picture, sizeof picture, "%%%dlg", width);
        resultWidth = width;
        return picture;
    }
    int e = decimals;
    // After 0.123456 and 12345 at width 8 the state holds 5 digits and 6 decimals, and the cut to
    // 2 gives "%8.2lf".
    if (width != kNoWidthLimit && d + e + 1 > width) e = width - d - 1;
    if (e < 0) e = 0;
    // The point's column is counted even without decimals, so three-digit whole numbers give
    // "%4.0lf".
    resultWidth = d + e + 1;
    std::snprintf(picture, sizeof picture, "%%%d.%dlf", resultWidth, e);
    return picture;
}

// Both arrays feed one survey, so the format suits them together. With no valid value at all the
// result is "%W.0lf".
int CommonNumberFormat(const double* values, const double* second, int /*flag*/, std::int64_t count, int width,
                       char* out) {
    Survey s;
    Take(s, values, count);
    Take(s, second, count);
    return FormatInWidth(s, width, out);
}

int NumberFormatForValues(const double* values, std::int64_t count, int width, char* out) {
    Survey s;
    Take(s, values, count);
    const int d = (s.digits < 1 ? 1 : s.digits) + (s.sign ? 1 : 0);
    // Whole numbers get no column for a point: 5 and 42 give "%2.0lf", while 1.5 and -20.25 need 3
    // + 2 + 1 and give "%6.2lf".
    const int needed = s.decimals > 0 ? d + s.decimals + 1 : d;
    if (needed <= width) {
        std::snprintf(out, 32, "%%%d.%dlf", needed, s.decimals);
        return needed;
    }
    return FormatInWidth(s, width, out);
}

int CommonNumberFormatOfValues(int width, char* out, const double* values, int count) {
    if (count > 10) count = 10;
    if (count < 0) count = 0;
    return CommonNumberFormat(values, nullptr, 1, count, width, out);
}

// Works on a trimmed copy and writes to picture after the last check, so a refusal leaves the
// caller's text as it was.
bool PictureToNumberFormat(char* picture, std::size_t capacity, int* width, int* decimals) {
    if (!picture) return false;
    std::string p = picture;
    while (!p.empty() && p.back() == ' ') p.pop_back();
    std::size_t lead = 0;
    while (lead < p.size() && p[lead] == ' ') ++lead;
    p.erase(0, lead);
    if (p.empty()) return false;
    // A picture that begins with the point is taken as having none.
    if (p[0] == '.') p.erase(0, 1);
    std::string before = p, after;
    bool point = false;
    if (const std::size_t dot = p.find('.'); dot != std::string::npos) {
        point = true;
        before = p.substr(0, dot);
        after = p.substr(dot + 1);
    }
    auto allHashes = [](const std::string& s) { return s.find_first_not_of('#') == std::string::npos; };
    const bool freeWidth = before == "*";
    // An empty integer part is refused here, which also covers a picture that is a lone point.
    if (!freeWidth && (before.empty() || !allHashes(before))) return false;
    if (!allHashes(after)) return false;  // a second point, "*" or another character
    const int d = static_cast<int>(before.size());
    const int e = static_cast<int>(after.size());
    if (d > kMaxPicturePlaces || e > kMaxPicturePlaces) return false;
    char out[48];
    int w = 0, dec = 0;
    if (point && freeWidth) {
        std::snprintf(out, sizeof out, "%%.%dlf", e);
        w = -1;
        dec = e;
    } else if (point) {
        // The point takes a column even when no places follow it: "###." gives width 4 and
        // "%4.0lf".
        w = d + e + 1;
        dec = e;
        std::snprintf(out, sizeof out, "%%%d.%dlf", w, e);
    } else if (freeWidth) {
        std::snprintf(out, sizeof out, "%%lf");
        w = 0;
        dec = -1;
    } else {
        w = d;
        dec = 0;
        std::snprintf(out, sizeof out, "%%%d.0lf", d);
    }
    if (std::strlen(out) + 1 > capacity) return false;
    std::memcpy(picture, out, std::strlen(out) + 1);
    if (width) *width = w;
    if (decimals) *decimals = dec;
    return true;
}

bool PictureToFormat(char* format, const char* picture) {
    if (!format || !picture) return false;
    FormatParts target = ParseFormat(format);
    if (!target.ok) return false;
    FormatParts pic;
    if (std::strchr(picture, '%')) {
        pic = ParseFormat(picture);
    } else {
        char work[64];
        // The limit keeps the copy whole within work, so a long picture is refused and not cut
        // short.
        if (std::strlen(picture) >= 40) return false;
        std::snprintf(work, sizeof work, "%s", picture);
        if (!PictureToNumberFormat(work)) return false;
        pic = ParseFormat(work);
    }
    if (!pic.ok || pic.width == -2 || pic.precision == -2) return false;
    if (pic.precision < 0) return true;  // a free picture leaves the format as it is
    int w = pic.width;
    // Keeps the integer columns of the target: "%10.3lf" with "*.##" has 10 - 3 - 1 = 6 of them,
    // so the new width is 6 + 2 + 1 = 9. If neither side has a width, none is written.
    if (w < 0 && target.width >= 0) {
        const int targetDecimals = target.precision >= 0 ? target.precision : 6;
        int integerWidth = target.width - targetDecimals - 1;
        if (integerWidth < 1) integerWidth = 1;
        w = integerWidth + pic.precision + 1;
    }
    char out[64];
    if (w >= 0)
        std::snprintf(out, sizeof out, "%%%d.%d%s", w, pic.precision, target.tail.c_str());
    else
        std::snprintf(out, sizeof out, "%%.%d%s", pic.precision, target.tail.c_str());
    // Cuts the text to 31 characters plus the terminator, the 32 bytes format must hold.
    const std::size_t n = std::strlen(out) < 31 ? std::strlen(out) : 31;
    std::memcpy(format, out, n);
    format[n] = '\0';
    return true;
}

// Rewrites the text despite its name, and accepts fixed notation alone. Without a precision
// printf's 6 decimals apply: "%12lf" becomes "#####.######".
bool CheckPictureFormat(char* format, std::size_t capacity) {
    FormatParts f = ParseFormat(format);
    if (!f.ok || f.tail.empty() || (f.tail.back() != 'f' && f.tail.back() != 'F') || f.precision == -2) return false;
    const int e = f.precision >= 0 ? f.precision : 6;
    std::string pic;
    if (f.width == -2 || f.width < 0) {
        pic = "*";
    } else {
        int places = f.width - e - 1;
        // A width too small for its decimals still gets one integer place: "%3.3lf" becomes
        // "#.###".
        if (places < 1) places = 1;
        pic.assign(static_cast<std::size_t>(places), '#');
    }
    pic += '.';
    pic.append(static_cast<std::size_t>(e), '#');
    if (pic.size() + 1 > capacity) return false;
    std::memcpy(format, pic.c_str(), pic.size() + 1);
    return true;
}

// Looks just at what follows the first point, so "%lf" answers -2 although it prints six decimals,
// and "###." answers 0.
int CheckPictureFormatText(const char* picture) {
    if (!picture) return -2;
    const char* dot = std::strchr(picture, '.');
    if (!dot) return -2;
    ++dot;
    if (*dot == '*') return -1;
    if (*dot == '#') {
        int n = 0;
        while (*dot == '#') ++n, ++dot;
        return n;
    }
    int n = 0;
    while (*dot >= '0' && *dot <= '9') {
        if (n < 100000) n = n * 10 + (*dot - '0');
        ++dot;
    }
    return n;
}
