#include "formats/cells.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/missing.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return lexical::IsLetter(static_cast<unsigned char>(c));
}

// Scanners in the manner of the C library's conversions, each returning the position
// after what it consumed, or -1 when nothing matches.

// %d: blanks, an optional sign, digits; the value must fit in an int.
int ScanInt(const char* s, int at, long* value) {
    int i = at;
    while (IsSpace(s[i])) ++i;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    if (!IsDigit(s[i])) return -1;
    long v = 0;
    while (IsDigit(s[i])) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long>(INT_MAX) + 1) return -1;
        ++i;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return -1;
    *value = v;
    return i;
}

// %lf restricted to decimal numbers: blanks, sign, digits with at most one point (at least
// one digit), an optional exponent. Words such as "nan" or "inf" are not numbers here.
int ScanDecimal(const char* s, int at) {
    int i = at;
    while (IsSpace(s[i])) ++i;
    if (s[i] == '+' || s[i] == '-') ++i;
    int digits = 0;
    while (IsDigit(s[i])) ++i, ++digits;
    if (s[i] == '.') {
        ++i;
        while (IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return -1;
    if (s[i] == 'e' || s[i] == 'E') {
        int j = i + 1;
        if (s[j] == '+' || s[j] == '-') ++j;
        if (IsDigit(s[j])) {
            while (IsDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

// The rest of the text holds only blanks.
bool AtEnd(const char* s, int at) {
    if (at < 0) return false;
    while (IsSpace(s[at])) ++at;
    return s[at] == '\0';
}

// A literal (a blank in it matches any run of blanks, as in a scan pattern).
int ScanLiteral(const char* s, int at, const char* literal) {
    int i = at;
    for (const char* p = literal; *p; ++p) {
        if (*p == ' ') {
            while (IsSpace(s[i])) ++i;
        } else {
            if (s[i] != *p) return -1;
            ++i;
        }
    }
    return i;
}

// %c: any one character.
int ScanChar(const char* s, int at, char* c) {
    if (s[at] == '\0') return -1;
    *c = s[at];
    return at + 1;
}

// int sep int [sep int], all consumed up to `end` (a closing quote when quoted).
int ScanDate(const char* s, int at, int parts, long* numbers, char* seps) {
    int i = ScanInt(s, at, &numbers[0]);
    for (int k = 1; k < parts && i >= 0; ++k) {
        i = ScanChar(s, i, &seps[k - 1]);
        if (i >= 0) i = ScanInt(s, i, &numbers[k]);
    }
    return i;
}

bool ValidSeparators(int parts, const char* seps) {
    if (IsLetter(seps[0])) return false;
    if (parts == 3 && (IsLetter(seps[1]) || seps[1] != seps[0])) return false;
    return true;
}

bool MatchesReal(char* s) {
    int i = ScanDecimal(s, 0);
    if (AtEnd(s, i)) return true;
    // FORTRAN exponents: 1.5D3.
    if (i >= 0 && (s[i] == 'D' || s[i] == 'd')) {
        s[i] = 'E';
        const int j = ScanDecimal(s, 0);
        const bool ok = AtEnd(s, j);
        if (!ok) s[i] = 'D';
        return ok;
    }
    return false;
}

int ClassifyNormalised(char* s, long* numbers, char* seps, int* parts) {
    *parts = 0;
    int i;
    // Quoted dates and years.
    if (s[0] == '\'') {
        i = ScanDate(s, 1, 3, numbers, seps);
        if (i >= 0 && s[i] == '\'' && AtEnd(s, i + 1) && ValidSeparators(3, seps)) return *parts = 3, kCellDate3;
        i = ScanDate(s, 1, 2, numbers, seps);
        if (i >= 0 && s[i] == '\'' && AtEnd(s, i + 1) && ValidSeparators(2, seps)) return *parts = 2, kCellDate2;
        i = ScanInt(s, 1, &numbers[0]);
        if (i >= 0 && s[i] == '\'' && AtEnd(s, i + 1)) return kCellQuotedInteger;
    }
    i = ScanInt(s, 0, &numbers[0]);
    if (AtEnd(s, i)) return kCellInteger;
    if (MatchesReal(s)) return kCellReal;
    i = ScanDate(s, 0, 3, numbers, seps);
    if (AtEnd(s, i) && ValidSeparators(3, seps)) return *parts = 3, kCellDate3;
    i = ScanDate(s, 0, 2, numbers, seps);
    if (AtEnd(s, i) && ValidSeparators(2, seps)) return *parts = 2, kCellDate2;
    if (AtEnd(s, 0)) return kCellBlank;
    if (AtEnd(s, ScanLiteral(s, 0, "' '"))) return kCellBlank;
    static const char* const kMissing[] = {"'NA'", "'na'", "'Na'", "'.'", "NA", "na", "Na", "N/A", "#N/A", "."};
    for (const char* m : kMissing)
        if (AtEnd(s, ScanLiteral(s, 0, m))) return kCellMissing;
    // A point followed by one or two characters, quoted or not.
    const bool quoted = s[0] == '\'';
    const int p = quoted ? 1 : 0;
    if (s[p] == '.') {
        for (int n = 1; n <= 2; ++n) {
            bool ok = true;
            for (int k = 0; k < n; ++k)
                if (s[p + 1 + k] == '\0') ok = false;
            if (!ok) continue;
            int q = p + 1 + n;
            if (quoted) {
                if (s[q] != '\'') continue;
                ++q;
            }
            if (AtEnd(s, q)) return kCellMissing;
        }
    }
    return kCellText;
}

void UpdateStatistics(DateStatistics& st, int parts, const long* numbers, char separator) {
    for (int k = 0; k < parts; ++k) {
        const std::int64_t v = numbers[k];
        if (st.low[k] == -1 || v < st.low[k]) st.low[k] = v;
        if (st.high[k] == -1 || v > st.high[k]) st.high[k] = v;
        if (st.last[k] != v) st.changes[k] = st.changes[k] < 0 ? 0 : st.changes[k] + 1;
        st.last[k] = v;
    }
    st.separator = separator;
}

}  // namespace

void CopyCellText(char* cell, const char* text) {
    std::strncpy(cell, text ? text : "", kCellTextSize - 1);
    cell[kCellTextSize - 1] = '\0';
}

namespace {

// The digits from p on appended to digits (which wraps past 19 digits: the caller counts
// them); returns the position after the last. Eight characters are taken as one word:
// the run of digits that starts it found without a branch per character, and its value
// made in three multiplications.
inline __attribute__((always_inline)) const char* AppendDigits(const char* p, const char* end, std::uint64_t& digits) {
    static constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
        // Each byte less '0': a digit is 0..9 there. A byte below '0' wraps to 0xD0 or
        // more, one above '9' is 10 or more and reaches 0x80 with 0x76 added; a borrow
        // only moves to the bytes after it, which are not taken.
        const std::uint64_t v = w - 0x3030303030303030u;
        const std::uint64_t other = (v | (v + 0x7676767676767676u)) & 0x8080808080808080u;
        const int n = other != 0 ? std::countr_zero(other) / 8 : 8;
        if (n == 0) return p;
        // The n digits moved to the top, zeros before them, as an eight-digit number.
        std::uint64_t x = v << (8 * (8 - n));
        x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
        x = (x * (1 + (100ull << 16)) >> 16) & 0x0000FFFF0000FFFFu;
        x = x * (1 + (10000ull << 32)) >> 32;
        digits = digits * kTens[n] + x;
        p += n;
        if (n < 8) return p;
    }
    for (; p < end && static_cast<unsigned>(*p - '0') < 10u; ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    return p;
}

}  // namespace

int ParseDecimalExactly(const char* text, const char* end, double& value, const char*& stop) {
    // The powers of ten a double holds exactly.
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    // The digits, leading zeros aside, as one integer; more than 19 would not fit (the sum
    // then wraps, and the number goes the full way).
    std::uint64_t digits = 0;
    const char* first = p;
    while (p < end && *p == '0') ++p;
    const char* lead = p;
    p = AppendDigits(p, end, digits);
    std::ptrdiff_t significant = p - lead;
    bool any = p > first;
    const bool point = p < end && *p == '.';
    int scale = 0;
    if (point) {
        const char* fraction = ++p;
        if (significant == 0)
            while (p < end && *p == '0') ++p;
        lead = p;
        p = AppendDigits(p, end, digits);
        significant += p - lead;
        if (p - fraction > 400) return 0;
        scale = static_cast<int>(p - fraction);
        any = any || p > fraction;
    }
    if (!any || significant > 19) return 0;
    int exponent = 0;
    const bool exponentWritten = p < end && (*p == 'e' || *p == 'E');
    if (exponentWritten) {
        const char* q = p + 1;
        const bool down = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+')) ++q;
        if (q == end || *q < '0' || *q > '9') return 0;
        for (; q < end && *q >= '0' && *q <= '9'; ++q) {
            if (exponent > 1000) return 0;
            exponent = exponent * 10 + (*q - '0');
        }
        if (down) exponent = -exponent;
        p = q;
    }
    exponent -= scale;
    double v = 0.0;
    if (digits != 0) {
        if (digits > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return 0;
        const double m = static_cast<double>(digits);
        v = exponent >= 0 ? m * kTens[exponent] : m / kTens[-exponent];
    }
    value = negative ? -v : v;
    stop = p;
    // An integer that an int holds, written without a point or an exponent; anything else
    // is a real, as for ParsePlainNumber.
    if (!point && !exponentWritten && v <= static_cast<double>(INT_MAX) + (negative ? 1.0 : 0.0)) return kCellInteger;
    return kCellReal;
}

int ParsePlainNumber(const char* text, double& value) {
    return ParsePlainNumber(text, std::strlen(text), value);
}

int ParsePlainNumber(const char* text, std::size_t length, double& value) {
    // from_chars reads a minus sign but no plus sign.
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-') return 0;
    }
    if (p == end || (!IsDigit(*p) && *p != '.' && *p != '-')) return 0;
    // The usual number needs one multiplication or division.
    const char* fastStop = nullptr;
    if (const int kind = ParseDecimalExactly(p, end, value, fastStop); kind && fastStop == end) return kind;
    // Besides decimal numbers from_chars reads "inf" and "nan"; those come out as no
    // finite number and are left to the full classification, as is what overflows.
    double v = 0;
    const auto [stop, error] = std::from_chars(p, end, v);
    if (error != std::errc() || stop != end || !IsValidValue(v)) return 0;
    value = v;
    // An integer that an int holds, written without a point or an exponent; anything
    // else is a real, as the scan of %d says.
    if (v >= INT_MIN && v <= INT_MAX && v == static_cast<double>(static_cast<int>(v))) {
        for (const char* q = p; q < end; ++q)
            if (*q == '.' || *q == 'e' || *q == 'E') return kCellReal;
        return kCellInteger;
    }
    return kCellReal;
}

int ClassifyCellText(const char* text, DateStatistics* stats) {
    if (!text) return kCellNone;
    std::size_t n = std::strlen(text);
    if (n > kCellTextSize - 1) n = kCellTextSize - 1;
    bool blank = true;
    for (std::size_t i = 0; i < n; ++i)
        if (!IsSpace(text[i]) && static_cast<unsigned char>(text[i]) != 0xA0) blank = false;
    if (blank) return kCellNone;
    // Room for the closing quote and the terminator.
    char s[kCellTextSize + 2];
    std::memcpy(s, text, n);
    s[n] = '\0';
    if (s[0] == '"' || s[0] == '\'' || s[0] == '^') {
        const char quote = s[0];
        s[0] = '\'';
        if (n > 1 && s[n - 1] == quote) {
            s[n - 1] = '\'';
        } else {
            while (n > 1 && IsSpace(s[n - 1])) s[--n] = '\0';
            s[n++] = '\'';
            s[n] = '\0';
        }
    }
    long numbers[3] = {0, 0, 0};
    char seps[2] = {0, 0};
    int parts = 0;
    const int kind = ClassifyNormalised(s, numbers, seps, &parts);
    if (stats && stats->collecting && (kind == kCellDate2 || kind == kCellDate3))
        UpdateStatistics(*stats, parts, numbers, seps[0]);
    return kind;
}

DateFormat ParseDateFormatText(const char* text) {
    DateFormat f;
    if (!text || !*text) return f;
    auto find = [&](char letter) -> int {
        for (int i = 0; text[i]; ++i)
            if (lexical::ToLower(static_cast<unsigned char>(text[i])) == letter) return i;
        return -1;
    };
    const int y = find('y');
    int m = find('m');
    const int d = find('d');
    if (m < 0 && d < 0) {
        m = find('q');
        if (m < 0) m = find('p');
    }
    auto rank = [&](int at, int a, int b) {
        if (at < 0) return 0;
        return 1 + (a >= 0 && a < at ? 1 : 0) + (b >= 0 && b < at ? 1 : 0);
    };
    f.yearAt = rank(y, m, d);
    f.periodAt = rank(m, y, d);
    f.dayAt = rank(d, y, m);
    f.flag = (y >= 0 || m >= 0 || d >= 0) ? 1 : 0;
    return f;
}

bool ParseCellDate(const char* text, int kind, const DateFormat& format, CalendarDate& date) {
    if (!IsDateCell(kind)) return false;
    char s[kCellTextSize];
    std::strncpy(s, text, sizeof s - 1);
    s[sizeof s - 1] = '\0';
    // Strip quotes at both ends.
    std::size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '"' || s[n - 1] == '\'' || s[n - 1] == '^' || IsSpace(s[n - 1]))) s[--n] = '\0';
    const char* p = s;
    while (*p && IsSpace(*p)) ++p;
    if (*p && !IsDigit(*p)) ++p;
    long numbers[3] = {0, 0, 0};
    char seps[2];
    int count = 0;
    int i = ScanInt(p, 0, &numbers[0]);
    if (i >= 0) {
        count = 1;
        for (int k = 1; k < 3; ++k) {
            int j = ScanChar(p, i, &seps[k - 1]);
            if (j < 0) break;
            j = ScanInt(p, j, &numbers[k]);
            if (j < 0) break;
            i = j;
            count = k + 1;
        }
    }
    if (count == 0) return false;
    auto at = [&](int position) -> long { return position >= 1 && position <= count ? numbers[position - 1] : 0; };
    if (format.flag == 1) {
        date.year = static_cast<std::int32_t>(at(format.yearAt));
        date.period = static_cast<std::int32_t>(at(format.periodAt));
        date.day = static_cast<std::int32_t>(at(format.dayAt));
    } else {
        date.year = static_cast<std::int32_t>(numbers[0]);
        date.period = count >= 2 ? static_cast<std::int32_t>(numbers[1]) : 0;
        date.day = count >= 3 ? static_cast<std::int32_t>(numbers[2]) : 0;
    }
    if (kind == kCellQuotedInteger) {
        date.period = 1;
        date.day = 0;
    }
    date.fields = count;
    return true;
}

void QuoteCellText(char* cell) {
    char copy[kCellTextSize];
    std::strncpy(copy, cell, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    std::size_t n = std::strlen(copy);
    if (n > kCellTextSize - 3) n = kCellTextSize - 3;
    cell[0] = '\'';
    std::memcpy(cell + 1, copy, n);
    cell[n + 1] = '\'';
    cell[n + 2] = '\0';
}

// The grid.

namespace {

// A cell that is not a number: the exponent of an infinity or NaN with the kind in bits
// 44 to 51, a text's kind in bits 36 to 43 and its index below. No cell is the plain
// infinity (kind 0).
constexpr std::uint64_t kTagExponent = 0x7FF0000000000000ull;
constexpr std::uint64_t kNoCellBits = kTagExponent;
constexpr std::uint64_t TagBits(int kind, int textKind = 0, std::uint64_t text = 0) {
    return kTagExponent | (static_cast<std::uint64_t>(kind) << 44) | (static_cast<std::uint64_t>(textKind) << 36) | text;
}
constexpr bool IsTag(std::uint64_t bits) {
    return (bits & kTagExponent) == kTagExponent;
}

}  // namespace

void CellGrid::Clear() {
    std::vector<std::vector<std::uint64_t>>().swap(columns_);
    std::vector<std::string>().swap(texts_);
    std::vector<std::int64_t>().swap(lastTextRow_);
    rows_ = 0;
    slots_ = 0;
    cells_ = 0;
    expectedRows_ = 0;
}

// Columns are held densely down to their last cell. A file whose few cells lie far apart
// (many short lines, then one very wide line) would need rows times columns places, many
// gigabytes for a small file: beyond 32 million places (256 megabytes), the grid holds at
// most kMaxSlotsPerCell places for each cell put.
constexpr std::int64_t kFreeSlots = std::int64_t{1} << 25;
constexpr std::int64_t kMaxSlotsPerCell = 64;

std::uint64_t& CellGrid::Place(std::int64_t row, std::int64_t column) {
    ++cells_;
    const std::int64_t have = static_cast<std::int64_t>(columns_.size());
    const std::int64_t held = column < have ? static_cast<std::int64_t>(columns_[static_cast<std::size_t>(column)].size()) : 0;
    const std::int64_t wanted = slots_ + std::max<std::int64_t>(row + 1 - held, 0) + std::max<std::int64_t>(column + 1 - have, 0);
    if (wanted > kFreeSlots && wanted / kMaxSlotsPerCell > cells_)
        RaiseErrorHere(Msg::CellsOfFileLieTooFar, static_cast<long>(std::max(rows_, row + 1)), static_cast<long>(std::max(have, column + 1)),
                       static_cast<long>(cells_));
    if (have <= column) columns_.resize(static_cast<std::size_t>(column) + 1);
    std::vector<std::uint64_t>& c = columns_[static_cast<std::size_t>(column)];
    if (static_cast<std::int64_t>(c.size()) <= row) {
        slots_ += row + 1 - static_cast<std::int64_t>(c.size());
        c.resize(static_cast<std::size_t>(row) + 1, kNoCellBits);
    }
    if (row + 1 > rows_) rows_ = row + 1;
    return c[static_cast<std::size_t>(row)];
}

void CellGrid::AppendNumberSlowly(std::int64_t row, std::int64_t column, double value) {
    // A cell just below the last of its column adds one place and one cell, which never
    // takes the grid past its density bound when it was within it.
    if (column < static_cast<std::int64_t>(columns_.size()) && IsValidValue(value)) {
        std::vector<std::uint64_t>& c = columns_[static_cast<std::size_t>(column)];
        if (static_cast<std::int64_t>(c.size()) == row) {
            if (c.size() == c.capacity() && expectedRows_ > row) {
                try {
                    c.reserve(static_cast<std::size_t>(expectedRows_));
                } catch (const std::bad_alloc&) {
                    expectedRows_ = 0;  // grown by doubling, as far as memory allows
                }
            }
            c.push_back(std::bit_cast<std::uint64_t>(value));
            ++cells_;
            ++slots_;
            if (row + 1 > rows_) rows_ = row + 1;
            return;
        }
    }
    PutNumber(row, column, value);
}

void CellGrid::PutNumber(std::int64_t row, std::int64_t column, double value) {
    // Only finite numbers are stored as numbers: anything else would read back as a tag.
    Place(row, column) = IsValidValue(value) ? std::bit_cast<std::uint64_t>(value) : TagBits(kCellMissing);
}

void CellGrid::PutMissing(std::int64_t row, std::int64_t column) {
    Place(row, column) = TagBits(kCellMissing);
}

void CellGrid::PutBlank(std::int64_t row, std::int64_t column) {
    Place(row, column) = TagBits(kCellBlank);
}

void CellGrid::PutText(std::int64_t row, std::int64_t column, const char* text, int kind) {
    std::uint64_t& cell = Place(row, column);
    cell = TagBits(kCellText, kind & 0xFF, texts_.size());
    texts_.emplace_back(text);
    NoteTextRow(row, column);
}

void CellGrid::NoteTextRow(std::int64_t row, std::int64_t column) {
    if (static_cast<std::int64_t>(lastTextRow_.size()) <= column) lastTextRow_.resize(static_cast<std::size_t>(column) + 1, -1);
    std::int64_t& last = lastTextRow_[static_cast<std::size_t>(column)];
    if (row > last) last = row;
}

const CellGrid::Cell* CellGrid::At(std::int64_t row, std::int64_t column) const {
    if (row < 0 || column < 0 || column >= static_cast<std::int64_t>(columns_.size())) return nullptr;
    const std::vector<std::uint64_t>& c = columns_[static_cast<std::size_t>(column)];
    if (row >= static_cast<std::int64_t>(c.size())) return nullptr;
    const std::uint64_t bits = c[static_cast<std::size_t>(row)];
    at_ = Cell();
    if (!IsTag(bits)) {
        at_.kind = kCellReal;
        at_.number = std::bit_cast<double>(bits);
        return &at_;
    }
    at_.kind = static_cast<std::uint8_t>((bits >> 44) & 0xFF);
    if (at_.kind == 0) return nullptr;
    at_.textKind = static_cast<std::uint8_t>((bits >> 36) & 0xFF);
    at_.text = static_cast<std::uint32_t>(bits & 0xFFFFFFFFFull);
    return &at_;
}

void CellGrid::ShiftRowRight(std::int64_t row, std::int64_t from, std::int64_t to) {
    if (to <= from) return;
    for (std::int64_t c = from; c <= to; ++c) Place(row, c);
    for (std::int64_t c = to; c > from; --c) {
        columns_[static_cast<std::size_t>(c)][static_cast<std::size_t>(row)] =
            columns_[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(row)];
        NoteTextRow(row, c);
    }
    columns_[static_cast<std::size_t>(from)][static_cast<std::size_t>(row)] = TagBits(kCellBlank);
}

bool CellGrid::HoldsNoText(std::int64_t column, std::int64_t from, std::int64_t to) const {
    if (column < 0 || column >= static_cast<std::int64_t>(columns_.size())) return true;
    if (column >= static_cast<std::int64_t>(lastTextRow_.size()) || lastTextRow_[static_cast<std::size_t>(column)] < from)
        return true;
    const std::vector<std::uint64_t>& c = columns_[static_cast<std::size_t>(column)];
    const std::int64_t last = std::min<std::int64_t>(to, static_cast<std::int64_t>(c.size()) - 1);
    for (std::int64_t r = std::max<std::int64_t>(from, 0); r <= last; ++r) {
        const std::uint64_t bits = c[static_cast<std::size_t>(r)];
        if (IsTag(bits) && ((bits >> 44) & 0xFF) == kCellText) return false;
    }
    return true;
}

std::vector<bool> CellGrid::LinesHoldingValues(bool byColumn) const {
    std::vector<bool> held(static_cast<std::size_t>(byColumn ? Columns() : rows_), false);
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        const std::vector<std::uint64_t>& c = columns_[column];
        for (std::size_t r = 0; r < c.size(); ++r) {
            const std::uint64_t bits = c[r];
            const std::uint64_t kind = (bits >> 44) & 0xFF;
            if (IsTag(bits) && (kind == 0 || kind == kCellBlank)) continue;
            if (!byColumn) {
                held[r] = true;
                continue;
            }
            held[column] = true;
            break;
        }
    }
    return held;
}

void CellGrid::CopyNumbers(std::int64_t column, std::int64_t from, std::int64_t to, double* out) const {
    static const std::vector<std::uint64_t> none;
    const std::vector<std::uint64_t>& c =
        column >= 0 && column < static_cast<std::int64_t>(columns_.size()) ? columns_[static_cast<std::size_t>(column)] : none;
    // The rows the column holds in one loop; the others hold no cell.
    const std::int64_t held = static_cast<std::int64_t>(c.size());
    const std::int64_t first = std::clamp<std::int64_t>(from, 0, held), last = std::clamp<std::int64_t>(to + 1, first, held);
    for (std::int64_t r = from; r < std::min(first, to + 1); ++r) *out++ = MissingValue;
    for (std::int64_t r = first; r < last; ++r) {
        const std::uint64_t bits = c[static_cast<std::size_t>(r)];
        *out++ = IsTag(bits) ? MissingValue : std::bit_cast<double>(bits);
    }
    for (std::int64_t r = std::max(last, from); r <= to; ++r) *out++ = MissingValue;
}

void CellGrid::ReleaseColumn(std::int64_t column) {
    if (column >= 0 && column < static_cast<std::int64_t>(columns_.size())) {
        slots_ -= static_cast<std::int64_t>(columns_[static_cast<std::size_t>(column)].size());
        std::vector<std::uint64_t>().swap(columns_[static_cast<std::size_t>(column)]);
    }
}
