/*
 * Writes a report table as a TeX tabular environment, cell by cell. The column format comes either
 * whole from BeginColumns or piece by piece from ColumnSpec, which also records the columns
 * aligned on the decimal point for WriteReal to consult later. Cells of a row must arrive from
 * left to right: Separator puts the & signs between them, and a label over several columns sets
 * spanEnd_, which makes the Write methods drop the cells under it. BeginRow clears that state for
 * the next row.
 */
#include "formats/tex.h"

#include <cstring>

#include "formats/html.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"

namespace {

// The column letter of an alignment code inside \multicolumn; codes without a letter of
// their own are left-aligned (an empty column format is not valid TeX).
const char* Letter(int alignment) {
    switch (alignment) {
    case kAlignRight: return "r";
    case kAlignCentre: return "c";
    default: return "l";
    }
}

}  // namespace

std::string EscapeTeX(const std::string& text) {
    // The length test keeps a lone "$" out, whose first and last character are the same one: it
    // becomes "\$", while "$x$" passes through unchanged.
    if (text.size() >= 2 && text.front() == '$' && text.back() == '$') return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        // The blank ends the command name. Without it "a\b" would give the unknown command
        // \textbackslashb; TeX swallows the blank, so it does not print.
        case '\\': out += "\\textbackslash "; break;
        case '~': out += "\\textasciitilde "; break;
        case '^': out += "\\textasciicircum "; break;
        case '<': out += "\\textless "; break;
        case '>': out += "\\textgreater "; break;
        case '|': out += "\\textbar "; break;
        case '#': out += "\\#"; break;
        case '&': out += "\\&"; break;
        case '{': out += "\\{"; break;
        case '}': out += "\\}"; break;
        case '$': out += "\\$"; break;
        case '_': out += "\\_"; break;
        case '%': out += "\\%"; break;
        default: out += c;
        }
    }
    return out;
}

CopyTEX::CopyTEX() : spanEnd_(kReportNoSpan) {}

// A label at column 1 spanning to 3 hides columns 2 and 3, and 4 is written again. Columns left of
// the span would count as covered too, hence the left-to-right order.
bool CopyTEX::Covered(std::int64_t column) const {
    return spanEnd_ != kReportNoSpan && column <= spanEnd_;
}

void CopyTEX::BeginTable(std::int64_t, std::int64_t columns) {
    columns_ = columns;
}

void CopyTEX::BeginColumns() {
    UnitPrintf(unit_, "\\begin{tabular}{");
    for (std::int64_t c = 0; c < columns_; ++c) UnitPrintf(unit_, "r ");
    UnitPrintf(unit_, "}\n");
}

void CopyTEX::BeginColumnSpecs() {
    UnitPrintf(unit_, "\\begin{tabular}{");
}

// A decimalPart of 3, the point and two digits, gives D{.}{.}{2}. A column number outside the
// limits still gets its format but is not remembered, so WriteReal treats it as an ordinary
// column.
void CopyTEX::ColumnSpec(std::int64_t column, const CellDisplayInfo& info) {
    if (column >= 0 && column < 100000) {
        if (pointColumns_.size() <= static_cast<std::size_t>(column)) pointColumns_.resize(static_cast<std::size_t>(column) + 1);
        pointColumns_[static_cast<std::size_t>(column)] = info.decimalPart > 0;
    }
    // A column aligned on the point: its decimal part (point included) gives the places.
    if (info.decimalPart > 0)
        UnitPrintf(unit_, "D{.}{.}{%d} ", info.decimalPart - 1);
    else
        UnitPrintf(unit_, "r ");
}

void CopyTEX::EndColumnSpecs() {
    UnitPrintf(unit_, "}\n");
}

void CopyTEX::BeginRow(std::int64_t) {
    spanEnd_ = kReportNoSpan;
    firstInRow_ = true;
}

void CopyTEX::EndRow(std::int64_t) {
    UnitPrintf(unit_, "\\\\\n");
}

// A spanning label calls this once however wide it is, as \multicolumn counts as one cell between
// & signs.
void CopyTEX::Separator() {
    if (!firstInRow_) UnitPrintf(unit_, " & ");
    firstInRow_ = false;
}

void CopyTEX::Cell(int alignment, const std::string& body) {
    Separator();
    // Decimal cells go out bare because \multicolumn would replace the D format that aligns them.
    // Other cells need the wrapper to override the format of their column.
    if (alignment == kAlignDecimal)
        UnitPrintf(unit_, "%s", body.c_str());
    else
        UnitPrintf(unit_, "\\multicolumn{1}{%s}{%s}", Letter(alignment), body.c_str());
}

void CopyTEX::WriteText(std::int64_t, std::int64_t column, const char* text) {
    if (Covered(column)) return;
    Cell(kAlignLeft, EscapeTeX(TrimCellText(text)));
}

void CopyTEX::WriteLabel(std::int64_t, std::int64_t column, const char* text, int alignment, std::int64_t spanEnd) {
    if (Covered(column)) return;
    const std::string body = EscapeTeX(TrimCellText(text));
    const std::int64_t end = spanEnd == kReportLast ? columns_ - 1 : spanEnd;
    // A span that ends at or before its own column falls through to an ordinary cell. From column
    // 1 to 3 the width is 3 - 1 + 1 = 3.
    if (spanEnd != kReportNoSpan && end > column) {
        Separator();
        // A span has no decimal point to align on: such a label is right-aligned.
        UnitPrintf(unit_, "\\multicolumn{%ld}{%s}{%s}", end - column + 1,
                   alignment == kAlignDecimal ? "r" : Letter(alignment), body.c_str());
        spanEnd_ = end;
        return;
    }
    // Without a span a decimal label goes left, since a bare text would be set as mathematics in a
    // D column.
    Cell(alignment == kAlignDecimal ? kAlignLeft : alignment, body);
}

void CopyTEX::WriteReal(std::int64_t, std::int64_t column, double value, const char* text, int alignment) {
    if (Covered(column)) return;
    // Only a D column aligns on the point (and sets its cells as mathematics).
    const bool pointColumn = column >= 0 && static_cast<std::size_t>(column) < pointColumns_.size() &&
                             pointColumns_[static_cast<std::size_t>(column)];
    if (alignment == kAlignDecimal && !pointColumn) alignment = kAlignRight;
    char buffer[kReportTextMax + 1];
    std::string body;
    if (text) {
        const std::string trimmed = TrimCellText(text);
        const std::size_t star = trimmed.find('*');
        if (star == std::string::npos) {
            body = trimmed;
        } else {
            // Significance stars as a superscript: in a D column the cell is already
            // mathematics, elsewhere the superscript gets its own math mode.
            const std::string number = trimmed.substr(0, star);
            const std::string stars = trimmed.substr(star);
            // "1.25**" becomes 1.25^{**} in a D column and 1.25$^{**}$ elsewhere.
            body = alignment == kAlignDecimal ? number + "^{" + stars + "}" : number + "$^{" + stars + "}$";
        }
    } else {
        BufPrintf(buffer, picture_, value);
        body = TrimCellText(buffer);
    }
    Cell(alignment == kAlignLeft || alignment == kAlignCentre || alignment == kAlignDecimal ? alignment : kAlignRight, body);
}

void CopyTEX::WriteInteger(std::int64_t, std::int64_t column, std::int64_t value, int) {
    if (Covered(column)) return;
    char buffer[32];
    BufPrintf(buffer, "%ld", value);
    Cell(kAlignRight, buffer);
}

void CopyTEX::WriteEmpty(std::int64_t, std::int64_t column) {
    if (Covered(column)) return;
    // An empty cell still takes its place between the & signs; without it the rest of the row
    // would move one column left.
    Separator();
    UnitPrintf(unit_, "\\multicolumn{%s}{%s}{%s}", "1", "c", " ");
}

void CopyTEX::EndTable() {
    UnitPrintf(unit_, "\n\\end{tabular}\n");
}
