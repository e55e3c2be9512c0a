/*
 * Reads an old-layout Stata file by loading it whole and walking it with one moving offset.
 * OpenFile checks the header, steps over the descriptor lists, measuring each one first, and makes
 * sure that the promised observations fit in the file; NextItem relies on that and takes values
 * without bounds checks of its own. Cells come row by row: row 0 gives the variable names, and
 * from row 1 on the offset moves by the width of each variable. A cell is reached only by passing
 * the ones before it. CloseFile drops bytes and variables, which leaves nothing to read.
 */
#include "formats/dta.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/xlsbook.h"

namespace {

constexpr const char* kFormat = "Stata .dta";

// Builds the integer by value, so the byte order of the machine does not matter: the bytes 01 02
// give 513 with little set and 258 without.
std::uint64_t Unsigned(const unsigned char* p, int bytes, bool little) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[little ? bytes - 1 - i : i];
    return v;
}

// The width of a type code, 0 for a code that is no type.
int TypeWidth(int type) {
    // OpenFile refuses a file with a width of 0, so the codes 0 and 245 to 250 end there. The code
    // of a string is its own width.
    switch (type) {
    case 251: return 1;
    case 252: return 2;
    case 253: return 4;
    case 254: return 4;
    case 255: return 8;
    default: return type >= 1 && type <= 244 ? type : 0;
    }
}

// Type codes of the older releases: letters for the numbers, 127 + length for strings.
int ModernType(int code, int release) {
    switch (code) {
    case 'b': return 251;
    case 'i': return 252;
    case 'l': return 253;
    case 'f': return 254;
    case 'd': return 255;
    default: break;
    }
    // In a release 110 file, code 137 is a string of 137 - 127 = 10 bytes.
    if (release < 111 && code > 127) return code - 127;
    return code;
}

}  // namespace

int DataDTA::OpenFile() {
    CloseFile();
    if (!ReadUnitBytes(unit_, kFormat, bytes_)) return 0;
    auto reject = [&] { RejectUnitFile(unit_, kFormat); };
    const std::size_t size = bytes_.size();
    if (size < 10) reject();
    const int release = bytes_[0];
    // The tagged layout of releases 117 and later is not read here: said as such.
    static constexpr char kTagged[] = "<stata_dta><header><release>";
    // Tested ahead of the release range: the first byte here is '<', which would read as release
    // 60 and give only the general refusal.
    if (size >= sizeof kTagged - 1 && std::memcmp(bytes_.data(), kTagged, sizeof kTagged - 1) == 0) {
        const std::size_t from = sizeof kTagged - 1;
        std::size_t end = from;
        while (end < size && end < from + 4 && bytes_[end] >= '0' && bytes_[end] <= '9') ++end;
        if (end == from || end >= size || bytes_[end] != '<') reject();
        const std::string number(reinterpret_cast<const char*>(&bytes_[from]), end - from);
        const std::string what = "Stata files of release " + number + " (releases 104 to 116 are read)";
        unit_->CloseQuietly();
        RaiseErrorHere(Msg::CannotRead, "DATA", what.c_str());
    }
    if (release < 104 || release > 116) reject();
    // The byte order must be known before the two counts, the first values read that span several
    // bytes.
    little_ = bytes_[1] == 2;
    const std::size_t nvar = static_cast<std::size_t>(Unsigned(&bytes_[4], 2, little_));
    const std::int64_t nobs = static_cast<std::int64_t>(Unsigned(&bytes_[6], 4, little_));
    const std::size_t nameWidth = release < 110 ? 9 : 33;
    const std::size_t formatWidth = release < 105 ? 7 : release < 114 ? 12 : 49;
    const std::size_t labelWidth = release < 108 ? 32 : 81;
    std::size_t at = 10 + (release < 108 ? 50 : 99);
    // The descriptor lists, each checked against the end of the file before it is read.
    auto need = [&](std::size_t n) {
        // The test subtracts instead of adding n to the offset, so a large n cannot wrap; checking
        // the offset against the size first keeps the difference from wrapping too.
        if (at > size || n > size - at) reject();
    };
    need(nvar);
    variables_.resize(nvar);
    for (std::size_t k = 0; k < nvar; ++k) {
        Variable& v = variables_[k];
        v.type = ModernType(bytes_[at + k], release);
        v.width = TypeWidth(v.type);
        if (v.width == 0) reject();
    }
    at += nvar;
    need(nvar * nameWidth);
    for (std::size_t k = 0; k < nvar; ++k) {
        const char* p = reinterpret_cast<const char*>(&bytes_[at + k * nameWidth]);
        // The length is bounded because a name may fill its field and leave no closing zero.
        variables_[k].name.assign(p, strnlen(p, nameWidth));
    }
    at += nvar * nameWidth;
    // Sort list, formats, value-label names and variable labels are not used.
    const std::size_t skipped = 2 * (nvar + 1) + nvar * formatWidth + nvar * nameWidth + nvar * labelWidth;
    // For 2 variables in release 114 this is 6 + 98 + 66 + 162 = 332 bytes.
    need(skipped);
    at += skipped;
    if (release >= 105) {
        const std::size_t lengthBytes = release < 110 ? 2 : 4;
        // Blocks of a type byte and a length, passed over unread until one has both zero. Each
        // pass moves on by at least 3 bytes, so a list without an end runs into the size check.
        for (;;) {
            need(1 + lengthBytes);
            const int type = bytes_[at];
            const std::uint64_t length = Unsigned(&bytes_[at + 1], static_cast<int>(lengthBytes), little_);
            at += 1 + lengthBytes;
            if (type == 0 && length == 0) break;
            if (length > size) reject();
            need(static_cast<std::size_t>(length));
            at += static_cast<std::size_t>(length);
        }
    }
    rowWidth_ = 0;
    for (const Variable& v : variables_) rowWidth_ += static_cast<std::size_t>(v.width);
    data_ = at;
    // Dividing avoids an overflowing product: with 95 bytes left and rows of 10, 9 rows fit and a
    // count of 10 is refused.
    if (rowWidth_ > 0 && static_cast<std::uint64_t>(nobs) > (size - data_) / rowWidth_) {
        unit_->CloseQuietly();
        RaiseErrorHere(Msg::FileDamaged, kFormat, "the observations end before the number the header gives");
    }
    observations_ = rowWidth_ > 0 ? nobs : 0;
    organization = 0;
    labels = 1;
    optionSet = 1;
    // One row more than the observations, for the names in row 0.
    rows = observations_ + 1;
    columns = static_cast<std::int64_t>(nvar);
    row_ = 0;
    variable_ = 0;
    at_ = data_;
    return 1;
}

int DataDTA::NextItem(std::int64_t& row, std::int64_t& column) {
    if (variable_ >= static_cast<std::int64_t>(variables_.size())) {
        ++row_;
        variable_ = 0;
    }
    // Rows run from 0 to the number of observations inclusive, so the end is a row beyond that
    // number.
    if (variables_.empty() || row_ > observations_) return kCellEndOfFile;
    const Variable& v = variables_[static_cast<std::size_t>(variable_)];
    row = row_;
    column = variable_++;
    numberReady = false;
    if (row == 0) {
        SetCellText(v.name.c_str());
        return kCellText;
    }
    // Only observations move the offset; the name row returns above and leaves it at the first
    // value.
    const unsigned char* p = &bytes_[at_];
    at_ += static_cast<std::size_t>(v.width);
    if (v.type <= 244) {
        char text[kCellTextSize];
        // A string that fills its field has no closing zero, hence the bounded length and the zero
        // added by hand.
        const std::size_t n = strnlen(reinterpret_cast<const char*>(p), static_cast<std::size_t>(v.width));
        std::memcpy(text, p, n);
        text[n] = '\0';
        SetCellText(text);
        return text[0] ? kCellText : kCellBlank;
    }
    double x = 0;
    bool missing = false;
    switch (v.type) {
    case 251: {
        const auto b = static_cast<std::int8_t>(p[0]);
        missing = b >= 101;
        x = b;
        break;
    }
    case 252: {
        const auto i = static_cast<std::int16_t>(Unsigned(p, 2, little_));
        missing = i >= 32741;
        x = i;
        break;
    }
    case 253: {
        const auto l = static_cast<std::int32_t>(Unsigned(p, 4, little_));
        missing = l >= 2147483621;
        x = l;
        break;
    }
    case 254: {
        // The bytes are ordered as an integer and then copied bit for bit into the float. The
        // negated comparison also counts a NaN as missing.
        const auto bits = static_cast<std::uint32_t>(Unsigned(p, 4, little_));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Missing codes start at 2^127.
        missing = !(f < 0x1p127f);
        x = f;
        break;
    }
    default: {
        const std::uint64_t bits = Unsigned(p, 8, little_);
        std::memcpy(&x, &bits, sizeof x);
        // Missing codes start at 2^1023.
        missing = !(x < 0x1p1023);
        break;
    }
    }
    // A value that is not a number cannot be stored either.
    currentNumber = missing || !IsValidValue(x) ? MissingValue : x;
    numberReady = true;
    return IsValidValue(currentNumber) ? kCellReal : kCellMissing;
}

void DataDTA::CloseFile() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    variables_.clear();
    observations_ = 0;
}
