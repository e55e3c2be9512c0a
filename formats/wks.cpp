/*
 * Turns worksheet records into cells and cells back into records. OpenFile loads the whole file
 * and picks the record family from the opening record; each NextItem call then walks on from pos_
 * to the next cell, with numberReady telling a number in currentNumber from a text in the cell
 * buffer. Numbers of both families pass through NumberItem, which turns those shown as dates into
 * date text. When writing, each cell becomes one record, and EndTable goes back to write the
 * opening records again.
 */
#include "formats/wks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/prn.h"
#include "formats/xlsbook.h"

namespace {

constexpr const char* kFormat = "WKS/WK1/WK3/WK4";

// Special formats 2, 3, 4, 7, 8, 9 and 10 show dates.
bool IsDateFormatByte(unsigned f) {
    // Bits 4 to 6 must all be set; bit 7 is ignored. So 0x72 is a date (7, then 2), while 0x02 and
    // 0xF5, which the writer uses for reals and labels, are not.
    if (((f >> 4) & 7) != 7) return false;
    const unsigned sub = f & 15;
    return sub == 2 || sub == 3 || sub == 4 || (sub >= 7 && sub <= 10);
}

unsigned U16(const unsigned char* p) {
    return static_cast<unsigned>(p[0] | p[1] << 8);
}

}  // namespace

double LotusExtendedReal(const unsigned char* p) {
    // The mantissa is stored lowest byte first and carries its leading 1 as bit 63, hence the 63
    // taken off the exponent below: mantissa 2^63 with exponent 16383 gives 2^63 * 2^-63 = 1.
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = mantissa << 8 | p[i];
    const unsigned word = U16(p + 8);
    if (word == 0xFFFF) return MissingValue;
    const int exponent = static_cast<int>(word & 0x7FFF);
    if (mantissa == 0 || (exponent == 0 && !(mantissa >> 63))) return 0;
    const double x = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    if (!std::isfinite(x)) return MissingValue;
    return (word & 0x8000) ? -x : x;
}

double LotusSmallNumber(std::uint16_t v) {
    const std::int16_t s = static_cast<std::int16_t>(v);
    // An even value is a signed 15-bit integer. An odd one keeps a factor index in bits 1 to 3 and
    // a signed multiplier above them: 0x0035 has index 2 and multiplier 3, so 3 * 0.05 = 0.15.
    if (!(v & 1)) return s >> 1;
    static const double kFactor[8] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};
    return (s >> 4) * kFactor[(v >> 1) & 7];
}

int DataWKS::OpenFile() {
    CloseFile();
    std::FILE* file = UnitFile(unit_);
    if (!file) return 0;
    bytes_ = ReadWholeFile(file, kFormat);
    if (bytes_.size() < 6 || U16(&bytes_[0]) != 0) RaiseNotSpreadsheet(kFormat);
    const unsigned length = U16(&bytes_[2]), version = U16(&bytes_[4]);
    if (length == 2 && version >= 0x0404 && version <= 0x0407) family_ = 0;
    else if (length == 26 && (version == 0x1000 || version == 0x1002)) family_ = 1;
    else RaiseNotSpreadsheet(kFormat);
    // Reading starts at the opening record again; NextItem passes over it because type 0 is no
    // cell type in either family.
    pos_ = 0;
    labels = 1;
    optionSet = 51;
    return 1;
}

int DataWKS::NumberItem(double value, bool date) {
    // A date goes through the same classification as a label cell; a missing value under a date
    // format takes the number path.
    if (date && IsValidValue(value)) {
        char text[32];
        SerialDateText(value, false, false, text, sizeof text);
        SetCellText(text);
        QuoteCellText();
        numberReady = false;
        return ClassifyCellText(CellTextBuffer(), &dateStats);
    }
    currentNumber = value;
    numberReady = true;
    return IsValidValue(value) ? kCellReal : kCellMissing;
}

// Records run to the EOF record or to the end of the file; a record whose body passes the
// end of the file is damage.
int DataWKS::NextItem(std::int64_t& row, std::int64_t& column) {
    while (pos_ + 4 <= bytes_.size()) {
        const unsigned type = U16(&bytes_[pos_]), length = U16(&bytes_[pos_ + 2]);
        const std::size_t body = pos_ + 4;
        if (body + length > bytes_.size()) RaiseDamagedSpreadsheet(kFormat, "a record runs past the end of the file");
        // Moved on before decoding, so that a skipped record and a returned cell both leave pos_
        // at the next record.
        pos_ = body + length;
        const unsigned char* b = &bytes_[body];
        if (type == 1) return kCellEndOfFile;
        if (family_ == 0) {
            if (type < 13 || type > 16) continue;
            if (length < 5) RaiseDamagedSpreadsheet(kFormat, "a cell record is cut short");
            const unsigned format = b[0];
            column = U16(b + 1);
            row = U16(b + 3);
            const bool date = IsDateFormatByte(format);
            switch (type) {
            case 13:
                if (length < 7) RaiseDamagedSpreadsheet(kFormat, "a cell record is cut short");
                return NumberItem(static_cast<std::int16_t>(U16(b + 5)), date);
            case 14:
            case 16: {
                if (length < 13) RaiseDamagedSpreadsheet(kFormat, "a cell record is cut short");
                double x;
                std::memcpy(&x, b + 5, sizeof x);
                return NumberItem(std::isfinite(x) ? x : MissingValue, date);
            }
            default: {
                std::string text(reinterpret_cast<const char*>(b + 5), length - 5);
                text = text.c_str();  // to the NUL
                if (text.size() > 250) text.resize(250);
                SetCellText(text.c_str());
                numberReady = false;
                return ClassifyCellText(CellTextBuffer(), &dateStats);
            }
            }
        }
        // Column formats of a row. The first record showing a date format settles both the date
        // column and the date row; later ones are skipped.
        if (type == 19 && dateColumn_ == 0x7FFF && dateRow_ == 0x7FFF) {
            if (length < 4 || b[0] != 0 || b[1] != 0) continue;
            const std::int64_t e = U16(b + 2);
            std::int64_t index = 0;
            // Each entry is 4 bytes, plus a count byte when the top bit of its last byte is set: a
            // count of 2 makes the entry stand for 3 columns, and index moves on by 3.
            for (std::size_t at = 4; at + 4 <= length;) {
                const unsigned char* w = b + at;
                std::int64_t run = 1;
                at += 4;
                if (w[3] & 0x80) {
                    if (at >= length) break;
                    run = b[at++] + 1;
                }
                if (IsDateFormatByte(w[0])) {
                    dateColumn_ = std::min(dateColumn_, index);
                    dateRow_ = std::min(dateRow_, e);
                }
                index += run;
            }
            continue;
        }
        if (type < 22 || type > 25) continue;
        if (length < 4) RaiseDamagedSpreadsheet(kFormat, "a cell record is cut short");
        row = U16(b);
        column = b[3];
        // A cell of another sheet ends the reading; pos_ goes to the end so that a further call
        // gives end of file without a second warning.
        if (b[2] != 0) {
            ReportWarning(Msg::OnlyFirstSheetOfWorksheetFile);
            pos_ = bytes_.size();
            return kCellEndOfFile;
        }
        // No format byte is read from these cells: their place alone decides, so the format record
        // has to come before them.
        const bool date = column == dateColumn_ || row == dateRow_;
        switch (type) {
        case 22: {
            std::string text(reinterpret_cast<const char*>(b + 4), length - 4);
            text = text.c_str();
            if (text.size() > 250) text.resize(250);
            SetCellText(text.c_str());
            numberReady = false;
            return ClassifyCellText(CellTextBuffer(), &dateStats);
        }
        case 23:
        case 25:
            if (length < 14) RaiseDamagedSpreadsheet(kFormat, "a cell record is cut short");
            return NumberItem(LotusExtendedReal(b + 4), date);
        default:
            if (length < 6) RaiseDamagedSpreadsheet(kFormat, "a cell record is cut short");
            return NumberItem(LotusSmallNumber(static_cast<std::uint16_t>(U16(b + 4))), date);
        }
    }
    return kCellEndOfFile;
}

void DataWKS::CloseFile() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    pos_ = 0;
    family_ = 0;
    dateColumn_ = dateRow_ = 0x7FFF;
}

// Writer.

void CopyWKS::BeginTable(std::int64_t rows, std::int64_t columns) {
    LimitSize(rows, columns);
    RewindFile();
    SheetBytes o;
    // Opening record, then the used range with a zero-based last column and row: 10 rows by 3
    // columns give 2 and 9. An empty table gives 0, not a negative number.
    o.U16(0), o.U16(2), o.U16(0x0404);
    o.U16(6), o.U16(8), o.U16(0), o.U16(0);
    o.U16(static_cast<unsigned>(std::max<std::int64_t>(columns - 1, 0))), o.U16(static_cast<unsigned>(std::max<std::int64_t>(rows - 1, 0)));
    Put(o);
}

void CopyWKS::WriteNumber(std::int64_t row, std::int64_t column, double value, unsigned format) {
    if (!Take(row, column)) return;
    SheetBytes o;
    o.U16(14), o.U16(13), o.U8(format), o.U16(static_cast<unsigned>(column)), o.U16(static_cast<unsigned>(row));
    if (IsValidValue(value)) {
        o.Raw(&value, sizeof value);
    } else {
        // These bytes are minus infinity, which NextItem reads back as missing because it is not
        // finite.
        for (unsigned char c : {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}) o.U8(c);
    }
    Put(o);
}

void CopyWKS::WriteReal(std::int64_t row, std::int64_t column, double value, int) {
    WriteNumber(row, column, value, 0x02);
}

void CopyWKS::WriteDateNumber(std::int64_t row, std::int64_t column, double serial) {
    WriteNumber(row, column, serial, 0x72);
}

void CopyWKS::WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) {
    // Passed on before Take, since WriteNumber calls Take itself.
    if (value < -32768 || value > 32767) return WriteNumber(row, column, static_cast<double>(value), 0x02);
    if (!Take(row, column)) return;
    SheetBytes o;
    o.U16(13), o.U16(7), o.U8(0), o.U16(static_cast<unsigned>(column)), o.U16(static_cast<unsigned>(row));
    o.U16(static_cast<unsigned>(value) & 0xFFFF);
    Put(o);
}

void CopyWKS::WriteText(std::int64_t row, std::int64_t column, const char* text) {
    if (!Take(row, column)) return;
    char t[kCellTextSize];
    TrimWrittenText(text, t, sizeof t);
    std::size_t n = std::strlen(t);
    if (n > 240) n = 240;
    SheetBytes o;
    // Besides the n characters the body holds format, column, row, apostrophe and closing NUL: 1 +
    // 2 + 2 + 1 + 1 = 7.
    o.U16(15), o.U16(static_cast<unsigned>(n + 7)), o.U8(0xF5), o.U16(static_cast<unsigned>(column)), o.U16(static_cast<unsigned>(row));
    o.U8('\''), o.Raw(t, n), o.U8(0);
    Put(o);
}

void CopyWKS::EndTable() {
    SheetBytes o;
    o.U16(1), o.U16(0);
    Put(o);
    // The end record must go out first, because BeginTable rewinds the file. Its two records have
    // a fixed length, 18 bytes together, whatever the size of the table.
    BeginTable(rows_, columns_);
    PutEnd(SheetBytes());
}
