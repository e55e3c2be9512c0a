/*
 * Converts, compares, matches and edits zero-terminated texts and 16-character name fields. A name
 * field need not end in a zero, so the name functions stop at 16 characters or at a zero,
 * whichever comes first. Names and pictures have separate matchers: a star in a name pattern
 * accepts whatever is left at once, while a star in a picture is tried at different lengths until
 * the rest of the pattern fits.
 */
#include "core/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "core/lexical.h"

namespace {

constexpr char Up(char c) {
    return lexical::UpperChar(c);
}
constexpr char Low(char c) {
    return lexical::LowerChar(c);
}
constexpr bool IsAlpha(char c) {
    return lexical::IsLetter(static_cast<unsigned char>(c));
}
constexpr bool IsDigit(char c) {
    return lexical::IsDigit(static_cast<unsigned char>(c));
}
constexpr bool IsTrailBlank(char c) {
    return lexical::IsTrailingBlank(static_cast<unsigned char>(c));
}

}  // namespace

// Builds the field in tmp, so field and text may overlap. Text beyond 16 characters is dropped and
// no zero is written after the field.
void NameCopyPad16(char* field, const char* text) {
    char tmp[kNameLength];
    int n = 0;
    while (n < kNameLength && text[n]) {
        tmp[n] = Up(text[n]);
        ++n;
    }
    while (n < kNameLength) tmp[n++] = ' ';
    std::memcpy(field, tmp, kNameLength);
}

int NameToText16(char* out, const char* field) {
    char tmp[kNameLength + 1];
    int n = 0;
    while (n < kNameLength && field[n]) {
        tmp[n] = field[n];
        ++n;
    }
    while (n > 0 && tmp[n - 1] == ' ') --n;
    tmp[n] = '\0';
    std::memcpy(out, tmp, static_cast<std::size_t>(n) + 1);
    return n;
}

void NumberToName16(char* field, std::int64_t n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
    NameCopyPad16(field, digits);
}

// With 123, a full name ABCDEFGHIJKLMNOP is cut to 13 characters and gives ABCDEFGHIJKLM123. The
// kept length is held at 0 or more because printf treats a negative precision as none, which would
// print the whole name.
void NameAppendNumber16(char* field, const char* name, std::int64_t number) {
    char text[kNameLength + 1];
    NameToText16(text, name);
    char digits[24];
    const int d = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    int len = static_cast<int>(std::strlen(text));
    // Keep the number whole: shorten the name when both do not fit.
    if (len + d > kNameLength) len = kNameLength - d > 0 ? kNameLength - d : 0;
    char joined[64];
    std::snprintf(joined, sizeof joined, "%.*s%s", len, text, digits);
    NameCopyPad16(field, joined);
}

// A zero counts as a blank, so a zero-ended AB equals AB padded to 16. Nothing is read past the
// first zero of either name.
bool NameEqual16(const char* a, const char* b) {
    for (int i = 0; i < kNameLength; ++i) {
        const char ca = a[i] ? a[i] : ' ';
        const char cb = b[i] ? b[i] : ' ';
        if (Up(ca) != Up(cb)) return false;
        if (!a[i] || !b[i]) {
            // A zero ends the shorter name: the rest of the other must be blank.
            const char* rest = a[i] ? a + i : b + i;
            for (int j = 0; i + j < kNameLength && rest[j]; ++j)
                if (rest[j] != ' ') return false;
            return true;
        }
    }
    return true;
}

namespace {

// Without a star the lengths must agree: A? accepts AB but neither A nor ABC.
bool Wild(const char* n, int ni, int nlen, const char* p) {
    for (; *p; ++p) {
        if (*p == '*') return true;
        if (ni >= nlen) return false;
        if (*p != '?' && Up(*p) != Up(n[ni])) return false;
        ++ni;
    }
    return ni == nlen;
}

// Matches pattern p against text t[0..len); returns the length matched or -1. "*" tries
// the longest run first. Every call matches a tail of one text against a tail of one
// pattern, so the outcome of each "*" at each text position is kept: a pattern of many
// stars would otherwise retry the same tails an exponential number of times.
class PictureMatcher {
public:
    PictureMatcher(const char* text, int len, const char* pattern)
        : text_(text), len_(len), pattern_(pattern), patternLength_(std::strlen(pattern) + 1) {}

    // Matches from start on and returns the length taken from there, so a caller can add it to its
    // own run.
    int Match(int start, const char* p) {
        const char* t = text_ + start;
        const int len = len_ - start;
        int i = 0;
        for (; *p; ++p) {
            if (*p == '*') {
                // The position reached need not be in the key: a call begins at the pattern's
                // start or just after a star, so start and this star fix it. patternLength_ counts
                // the final zero, so it exceeds each offset in the pattern and no two pairs share
                // a key.
                const std::uint64_t key = static_cast<std::uint64_t>(start) * patternLength_ +
                                          static_cast<std::uint64_t>(p - pattern_);
                if (const auto known = tried_.find(key); known != tried_.end()) return known->second;
                int result = -1;
                // Going down from the longest run makes the last fit win: *B on "AB B" fails at
                // run 4, fits at run 3 and returns 4, not 2. Failures are stored as -1 too, which
                // is what spares the retries.
                for (int k = len; k >= i; --k) {
                    const int rest = Match(start + k, p + 1);
                    if (rest >= 0) {
                        result = k + rest;
                        break;
                    }
                }
                tried_.emplace(key, result);
                return result;
            }
            if (i >= len) return -1;
            const char c = t[i];
            if (*p == '?') {
            } else if (*p == '#') {
                if (!IsDigit(c)) return -1;
            } else if (Up(*p) != Up(c)) {
                return -1;
            }
            ++i;
        }
        // The end of the pattern matches the end of the text or a blank.
        return (i == len || t[i] == ' ') ? i : -1;
    }

private:
    const char* text_;
    int len_;
    const char* pattern_;
    std::uint64_t patternLength_;
    std::unordered_map<std::uint64_t, int> tried_;
};

int Picture(const char* t, int len, const char* p) {
    return PictureMatcher(t, len, p).Match(0, p);
}

}  // namespace

bool NameMatchWildcard16(const char* name, const char* pattern) {
    int len = 0;
    while (len < kNameLength && name[len]) ++len;
    while (len > 0 && name[len - 1] == ' ') --len;
    return Wild(name, 0, len, pattern);
}

// The match is anchored at the start of text, and a length of 0 is a success: AB matches "AB CD",
// but CD does not.
bool PictureMatch(const char* text, const char* pattern) {
    return Picture(text, static_cast<int>(std::strlen(text)), pattern) >= 0;
}

int PictureMatchAt(const char* text, int start, int length, const char* pattern) {
    const int size = static_cast<int>(std::strlen(text));
    // A start just at the end is allowed: the empty rest still matches an empty pattern or a lone
    // star, with length 0.
    if (start < 0 || start > size) return -1;
    if (length < 0 || start + length > size) length = size - start;
    return Picture(text + start, length, pattern);
}

// For HELLO, start -3 becomes 2 and a negative count gives LLO; start -6 is still negative after
// the shift and gives the empty text. memmove lets out be text itself.
void SubString(char* out, const char* text, int start, int count) {
    const int len = static_cast<int>(std::strlen(text));
    if (start < 0) start += len;
    if (start < 0 || start >= len) {
        out[0] = '\0';
        return;
    }
    if (count < 0 || count > len - start) count = len - start;
    std::memmove(out, text + start, static_cast<std::size_t>(count));
    out[count] = '\0';
}

void StrCopyUpper(char* out, const char* text) {
    std::size_t i = 0;
    for (; text[i]; ++i) out[i] = Up(text[i]);
    out[i] = '\0';
}

void StrCopyLower(char* out, const char* text) {
    std::size_t i = 0;
    for (; text[i]; ++i) out[i] = Low(text[i]);
    out[i] = '\0';
}

// Characters are compared as unsigned, so bytes above 127 sort after ASCII whatever the sign of
// char.
int StrCmpNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(Up(*a));
        const int cb = static_cast<unsigned char>(Up(*b));
        if (ca != cb || !ca) return ca - cb;
    }
}

// Trailing quotes go even when no quote leads, and in any mix with blanks. A text of one quote
// character ends up empty, since end never falls below start.
void StripQuotes(char* text) {
    auto isQuote = [](char c) { return c == '"' || c == '\'' || c == '^'; };
    std::size_t len = std::strlen(text);
    std::size_t start = 0;
    if (len && isQuote(text[0])) {
        start = 1;
        while (start < len && text[start] == ' ') ++start;
    }
    std::size_t end = len;
    while (end > start && (text[end - 1] == ' ' || isQuote(text[end - 1]))) --end;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

// "AB" followed by three blanks, plus C, gives "AB C"; AB plus C gives ABC; a text of blanks alone
// plus C gives just C. What followed the last character is overwritten with a real blank, even if
// it was a tab.
void AppendAfterBlank(char* text, const char* addition) {
    std::size_t len = std::strlen(text);
    if (len > kMaxTextLength) len = kMaxTextLength;
    std::size_t end = len;
    while (end > 0 && IsTrailBlank(text[end - 1])) --end;
    if (end < len && end > 0) text[end++] = ' ';  // one blank stays after the last character
    for (const char* a = addition; *a && end < kMaxTextLength; ++a) text[end++] = *a;
    text[end] = '\0';
}

// The cut to n comes before the trimming, so blanks that end the first n characters go as well.
// The returned end lets a caller go on writing there.
char* CopyTrimmed(char* destination, const char* text, std::size_t n) {
    std::size_t len = std::strlen(text);
    if (n != 0 && n < len) len = n;
    while (len > 0 && IsTrailBlank(text[len - 1])) --len;
    std::memmove(destination, text, len);
    destination[len] = '\0';
    return destination + len;
}

namespace {

// The blank nearest to pos in text[0..limit), looking forward first at each distance.
int NearestBlank(const char* text, int limit, int pos) {
    for (int d = 0; d < limit; ++d) {
        if (pos + d < limit && text[pos + d] == ' ') return pos + d;
        if (pos - d >= 0 && pos - d < limit && text[pos - d] == ' ') return pos - d;
    }
    return -1;
}

}  // namespace

// Doubled backslashes take over completely: when one pair is present, width is ignored. Otherwise
// at most two breaks are made, so the result has up to three lines however long the text is.
int SplitTextLines(const char* text, char* output, int width) {
    const int len = static_cast<int>(std::strlen(text));
    int lines = 1;
    if (std::strstr(text, "\\\\")) {
        int o = 0;
        for (int i = 0; i < len; ++i) {
            // Skipping the second backslash means that three in a row give a line break and one
            // backslash. At the last character, text[i + 1] is the terminating zero.
            if (text[i] == '\\' && text[i + 1] == '\\') {
                output[o++] = '\n';
                ++i;
                ++lines;
            } else {
                output[o++] = text[i];
            }
        }
        output[o] = '\0';
        return lines;
    }
    std::memmove(output, text, static_cast<std::size_t>(len) + 1);
    if (width <= 0) return 1;
    int limit = len;
    // The later break comes first and then bounds the search for the earlier one. With width 10
    // and 25 characters, a blank at 19 is broken first and the second search covers 0 to 18; had
    // the first break fallen at 10 or before, the second would be skipped.
    for (int pos : {2 * width, width}) {
        if (limit <= pos) continue;
        const int b = NearestBlank(output, limit, pos);
        // -1 means no blank was found; a break at 0 would only make an empty first line.
        if (b <= 0) continue;
        output[b] = '\n';
        limit = b;
        ++lines;
    }
    return lines;
}

namespace {

bool ValidName(char* name, bool percentInside) {
    if (!name[0] || !(IsAlpha(name[0]) || name[0] == '%')) return false;
    for (const char* p = name + 1; *p; ++p) {
        if (!(IsAlpha(*p) || IsDigit(*p) || *p == '$' || *p == '_' || (percentInside && *p == '%')))
            return false;
    }
    // Folding waits until all characters have passed, so a rejected name is left as it was.
    StrCopyUpper(name, name);
    return true;
}

}  // namespace

bool ValidateSeriesName(char* name) {
    return ValidName(name, true);
}

bool ValidateIdentifier(char* name) {
    return ValidName(name, false);
}
