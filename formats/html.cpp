/*
 * Writes a table as HTML, one cell per call, with the text trimmed and escaped on the way out.
 * BeginTable must come first because it records the column count, and BeginRow before the cells of
 * a row because it clears the span. A label may span several columns; spanEnd_ then makes the
 * later cell calls for those columns write nothing.
 */
#include "formats/html.h"

#include <cstring>

#include "regression/report.h"
#include "sources/formatio/printf.h"

namespace {

// Whether the byte at position i ends a complete UTF-8 sequence.
bool EndsUtf8Character(const std::string& s, std::size_t i) {
    // Steps back over at most three continuation bytes to the lead byte, whose range tells how
    // many should follow. For C3 A0 one is needed and one found, so the A0 belongs to a character;
    // after a plain letter it does not.
    std::size_t start = i;
    int continuation = 0;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && continuation < 3) {
        --start;
        ++continuation;
    }
    const unsigned char lead = static_cast<unsigned char>(s[start]);
    if (continuation == 0) return false;
    const int need = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xC2 && lead <= 0xDF ? 1 : -1;
    return need == continuation;
}

}  // namespace

std::string TrimCellText(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        // A0 alone is a Latin-1 no-break space, but it may also end a UTF-8 character, which must
        // not be cut. FE never occurs in UTF-8.
        const bool strip = c == ' ' || c == '\t' || c == 0xFE || (c == 0xA0 && !EndsUtf8Character(s, s.size() - 1));
        if (!strip) break;
        s.pop_back();
    }
    return s;
}

std::string EscapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

CopyHTML::CopyHTML() : spanEnd_(kReportNoSpan) {}

bool CopyHTML::Covered(std::int64_t column) const {
    return spanEnd_ != kReportNoSpan && column <= spanEnd_;
}

void CopyHTML::BeginTable(std::int64_t, std::int64_t columns) {
    columns_ = columns;
    UnitPrintf(unit_, "<TABLE BORDER=1>\n");
}

void CopyHTML::BeginRow(std::int64_t) {
    spanEnd_ = kReportNoSpan;
    UnitPrintf(unit_, "<TR>");
}

void CopyHTML::EndRow(std::int64_t) {
    UnitPrintf(unit_, "</TR>\n");
}

// align is a start tag still lacking its ">"; HTML lets the closing TD be left out.
void CopyHTML::Cell(const char* align, const std::string& text) {
    UnitPrintf(unit_, "%s>%s", align, EscapeMarkup(text).c_str());
}

void CopyHTML::WriteText(std::int64_t, std::int64_t column, const char* text) {
    if (Covered(column)) return;
    Cell("<TD align=left", TrimCellText(text));
}

void CopyHTML::WriteLabel(std::int64_t, std::int64_t column, const char* text, int alignment, std::int64_t spanEnd) {
    if (Covered(column)) return;
    const char* align = alignment == kAlignRight ? "<TD align=right" : alignment == kAlignCentre ? "<TD align=center" : "<TD align=left";
    // Columns count from 0: in a table of 5, a label at column 1 reaching to the last has end 4
    // and colspan 4.
    std::int64_t end = spanEnd == kReportLast ? columns_ - 1 : spanEnd;
    if (spanEnd != kReportNoSpan && end > column) {
        UnitPrintf(unit_, "%s colspan=%ld>%s", align, end - column + 1, EscapeMarkup(TrimCellText(text)).c_str());
        spanEnd_ = end;
        return;
    }
    Cell(align, TrimCellText(text));
}

void CopyHTML::WriteReal(std::int64_t, std::int64_t column, double value, const char* text, int) {
    if (Covered(column)) return;
    char buffer[kReportTextMax + 1];
    // Text supplied by the caller wins over formatting the value with picture_.
    if (!text) {
        BufPrintf(buffer, picture_, value);
        text = buffer;
    }
    Cell("<TD align=right", TrimCellText(text));
}

void CopyHTML::WriteInteger(std::int64_t, std::int64_t column, std::int64_t value, int) {
    if (Covered(column)) return;
    UnitPrintf(unit_, "%s>%ld", "<TD align=right", value);
}

void CopyHTML::EndTable() {
    UnitPrintf(unit_, "</TABLE>\n");
}
