/*
 * Writes a report table as a one-sheet XML workbook, each call printing its piece to the unit at
 * once. Nothing is buffered or checked for balance, so the order must be BeginTable, then
 * BeginRow, the cells and EndRow for each row, then EndTable. Row and column numbers are not
 * written: a cell's place follows from the order of the calls. Text goes through EscapeXmlText,
 * and WriteReal decides between a number, a text and an empty cell.
 */
#include "formats/xmlss.h"

#include <cstdlib>
#include <cstring>

#include "core/missing.h"
#include "formats/html.h"
#include "formats/writer.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"

namespace {

// The length of a valid UTF-8 sequence at p (n bytes left), or 0.
std::size_t Utf8Length(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    std::size_t need = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 would pass
    // U+10FFFF. ASCII gives 0 too, so the caller must deal with it first.
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c >= 0xE0 && c <= 0xEF) need = 2;
    else if (c >= 0xF0 && c <= 0xF4) need = 3;
    else return 0;
    // Must come before the tests below, which read p[1] and beyond.
    if (n < need + 1) return 0;
    for (std::size_t i = 1; i <= need; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogates
    if (c == 0xF0 && p[1] < 0x90) return 0;
    // 0xF4 0x90 would start at U+110000, past the last code point.
    if (c == 0xF4 && p[1] >= 0x90) return 0;
    return need + 1;
}

std::string Stripped(const char* text) {
    std::string s = text ? text : "";
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const std::size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Whether a text is one plain number that a spreadsheet reads as such.
bool IsPlainNumber(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    while (*end == ' ') ++end;
    // strtod also takes "nan", "inf" and hexadecimal forms: only decimal digits count.
    if (*end) return false;
    // "0x1F" and "inf" are consumed whole by strtod and get this far; the letters betray them.
    // "1e5" has none of these and passes.
    return text.find_first_of("xXnNiI") == std::string::npos;
}

}  // namespace

std::string EscapeXmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const std::size_t len = Utf8Length(p + i, n - i);
        if (len) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
            continue;
        }
        // A stray byte becomes two: 0xE9 gives 0xC3 0xA9. Only one byte is consumed, so the next
        // is examined afresh and may start a valid sequence.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        ++i;
    }
    return out;
}

void CopyXML::BeginTable(std::int64_t rows, std::int64_t columns) {
    UnitPrintf(unit_, "<?xml version=\"1.0\"?>\n");
    UnitPrintf(unit_, "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n");
    UnitPrintf(unit_, " <Worksheet ss:Name=\"Sheet1\">\n");
    UnitPrintf(unit_, "  <Table ss:ExpandedColumnCount=\"%ld\" ss:ExpandedRowCount=\"%ld\">\n", columns, rows);
}

void CopyXML::BeginRow(std::int64_t) {
    UnitPrintf(unit_, "   <Row>\n");
}

void CopyXML::EndRow(std::int64_t) {
    UnitPrintf(unit_, "   </Row>\n");
}

void CopyXML::WriteText(std::int64_t, std::int64_t, const char* text) {
    UnitPrintf(unit_, "    <Cell><Data ss:Type=\"String\">%s</Data></Cell>\n",
               EscapeXmlText(TrimCellText(text)).c_str());
}

void CopyXML::WriteReal(std::int64_t row, std::int64_t column, double value, const char* text, int) {
    // Comes first, so that an invalid value leaves an empty cell whatever its display text.
    if (!IsValidValue(value)) {
        WriteEmpty(row, column);
        return;
    }
    // A decorated display text ("(0.12)", "0.12**") is no number for a spreadsheet: it
    // goes in as the text that the table shows. A plain number goes in whole, not rounded
    // to the digits the table shows.
    if (text) {
        const std::string shown = Stripped(TrimCellText(text).c_str());
        if (!IsPlainNumber(shown)) {
            WriteText(row, column, shown.c_str());
            return;
        }
    }
    // Also reached when text is null. A value of 0.1234 shown as "0.12" passes the test above, and
    // the value itself is written, not the text.
    char whole[64];
    ShortestRealText(whole, sizeof whole, value);
    UnitPrintf(unit_, "    <Cell><Data ss:Type=\"Number\">%s</Data></Cell>\n", whole);
}

void CopyXML::WriteInteger(std::int64_t, std::int64_t, std::int64_t value, int) {
    UnitPrintf(unit_, "    <Cell><Data ss:Type=\"Number\">%ld</Data></Cell>\n", value);
}

// An empty cell must still be written: without it the later cells of the row would move one column
// to the left.
void CopyXML::WriteEmpty(std::int64_t, std::int64_t) {
    UnitPrintf(unit_, "    <Cell></Cell>\n");
}

void CopyXML::EndTable() {
    UnitPrintf(unit_, "  </Table>\n");
    UnitPrintf(unit_, " </Worksheet>\n");
    UnitPrintf(unit_, "</Workbook>\n");
}
