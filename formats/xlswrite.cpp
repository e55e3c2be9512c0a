// The version-3 worksheet writer: a fixed header of formats and cell formats, one record
// per cell, and the header written again at the end with the table's true size.
#include <cstring>

#include "core/missing.h"
#include "formats/cells.h"
#include "formats/prn.h"
#include "formats/xls.h"

namespace {

constexpr unsigned kCellXf = 15, kDateXf = 16;

void Record(SheetBytes& h, unsigned type, std::initializer_list<unsigned char> body) {
    h.U16(type), h.U16(static_cast<unsigned>(body.size()));
    h.b.insert(h.b.end(), body);
}

}  // namespace

void CopyXLS::BeginTable(std::int64_t rows, std::int64_t columns) {
    LimitSize(rows, columns);
    WriteHeader(rows, columns);
}

void CopyXLS::WriteHeader(std::int64_t rows, std::int64_t columns) {
    RewindFile();
    SheetBytes h;
    // BOF of a worksheet (the first word, unused, 0 as other programs expect it), then the
    // code page of the texts: Windows-1252, the engine's own.
    Record(h, 0x0209, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00});
    Record(h, 0x0042, {0xE4, 0x04});
    Record(h, 0x0022, {0x00, 0x00});
    Record(h, 0x0056, {0x02, 0x00});
    h.U16(0x001E), h.U16(8), h.U8(7), h.Raw("General", 7);
    h.U16(0x001E), h.U16(11), h.U8(10), h.Raw("mm/dd/yyyy", 10);
    for (int i = 0; i < 15; ++i) Record(h, 0x0243, {0xFF, 0x00, 0xF5, 0xF7, 0xF0, 0xFF, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    Record(h, 0x0243, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    Record(h, 0x0243, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    Record(h, 0x0293, {0x00, 0x80, 0x00, 0xFF});
    h.U16(0x0200), h.U16(10), h.U16(0), h.U16(static_cast<unsigned>(rows)), h.U16(0), h.U16(static_cast<unsigned>(columns)), h.U16(0);
    Put(h);
}

void CopyXLS::WriteNumber(std::int64_t row, std::int64_t column, double value, unsigned xf) {
    if (!Take(row, column)) return;
    SheetBytes r;
    if (!IsValidValue(value)) {
        // A missing value is the not-available error cell.
        r.U16(0x0205), r.U16(8), r.U16(static_cast<unsigned>(row)), r.U16(static_cast<unsigned>(column)), r.U16(kCellXf);
        r.U8(0x2A), r.U8(1);
    } else {
        r.U16(0x0203), r.U16(14), r.U16(static_cast<unsigned>(row)), r.U16(static_cast<unsigned>(column)), r.U16(xf);
        r.Raw(&value, sizeof value);
    }
    Put(r);
}

void CopyXLS::WriteReal(std::int64_t row, std::int64_t column, double value, int) {
    WriteNumber(row, column, value, kCellXf);
}

void CopyXLS::WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) {
    WriteNumber(row, column, static_cast<double>(value), kCellXf);
}

void CopyXLS::WriteMissing(std::int64_t row, std::int64_t column) {
    WriteNumber(row, column, MissingValue, kCellXf);
}

void CopyXLS::WriteDateNumber(std::int64_t row, std::int64_t column, double serial) {
    WriteNumber(row, column, serial, kDateXf);
}

void CopyXLS::WriteText(std::int64_t row, std::int64_t column, const char* text) {
    if (!Take(row, column)) return;
    char t[kCellTextSize];
    TrimWrittenText(text, t, sizeof t);
    const std::size_t n = std::strlen(t);
    SheetBytes r;
    r.U16(0x0204), r.U16(static_cast<unsigned>(8 + n)), r.U16(static_cast<unsigned>(row)), r.U16(static_cast<unsigned>(column));
    r.U16(kCellXf), r.U16(static_cast<unsigned>(n)), r.Raw(t, n);
    Put(r);
}

void CopyXLS::EndTable() {
    SheetBytes r;
    r.U16(0x000A), r.U16(0);
    Put(r);
    WriteHeader(rows_, columns_);
    PutEnd(SheetBytes());
}
