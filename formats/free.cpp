/*
 * Reads and writes tables as plain tokens, the shape of the table coming from outside the text.
 * OpenFile works out how many lines and values per line to expect, then NextItem hands out the
 * cells in order, with line_ and column_ as its position. The token reads share source_ and the
 * cell text buffer with it but leave that position alone; Restart takes them back to the top.
 * SetUnit has to come before either way of reading. The writer puts a blank after a value and
 * leaves line ends to the row calls.
 */
#include "formats/free.h"

#include <cstring>

#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "sources/formatio/printf.h"

void DataFree::SetUnit(UNIT* unit) {
    unit_ = unit;
    source_.SetUnit(unit);
}

int DataFree::OpenFile() {
    if (!unit_) return 0;
    const std::int64_t entries = target ? target->EntryCount() : -1;
    const std::int64_t requested = target ? target->RequestedCount() : -1;
    // With 3 series of 10 entries, organization 0 expects ten lines of three values, the other
    // layout three lines of ten.
    if (organization == 0) {
        lines_ = entries;
        perLine_ = requested;
    } else {
        lines_ = requested;
        perLine_ = entries;
    }
    valueCount = entries;
    dateFormat.flag = 0;
    fileDates = 0;
    labels = 0;
    unit_->Rewind();
    source_.SetUnit(unit_);
    source_.Reset();
    // Binary input (a stream of NUL bytes) is refused before it is read as numbers.
    if (!LooksLikeText(source_)) RaiseErrorHere(Msg::DoesNotLookLikeTextFile, unit_->HasFileName() ? unit_->FileName() : unit_->Name());
    unit_->Rewind();
    source_.Reset();
    for (std::int64_t i = 0; i < topRow && !source_.AtEnd(); ++i) SkipRestOfLine(source_);
    // The rows above topRow are already passed, so the other row numbers are counted from there:
    // with topRow 2, a bottomRow of 10 becomes 8. The mark -999 must stay as it is.
    firstDataRow -= topRow;
    if (bottomRow != -999) bottomRow -= topRow;
    topRow = 0;
    line_ = 0;
    column_ = 0;
    return 1;
}

int DataFree::NextItem(std::int64_t& row, std::int64_t& column) {
    // With a known width a row may run over several lines; once it is full, whatever else its last
    // line holds is dropped.
    if (perLine_ >= 0 && column_ >= perLine_) {
        SkipRestOfLine(source_);
        ++line_;
        column_ = 0;
    }
    if (lines_ >= 0 && line_ >= lines_) return kCellEndOfFile;
    while (!ReadDelimitedField(source_)) {
        if (source_.AtEnd()) return kCellEndOfFile;
        SkipRestOfLine(source_);
        if (source_.AtEnd()) return kCellEndOfFile;
        // A blank line is not counted as a row, since column_ is still 0 there.
        if (perLine_ < 0 && column_ > 0) {
            // Without a known width every line is a row.
            ++line_;
            column_ = 0;
            if (lines_ >= 0 && line_ >= lines_) return kCellEndOfFile;
        }
    }
    row = line_;
    column = column_++;
    return ClassifyText();
}

int DataFree::Restart() {
    if (!unit_) return 0;
    unit_->Rewind();
    source_.SetUnit(unit_);
    source_.Reset();
    return 1;
}

int DataFree::NextToken() {
    if (source_.AtEnd()) return kReadEnd;
    if (!ReadDelimitedField(source_)) return source_.AtEnd() ? kReadEnd : kReadEndOfRow;
    return kReadOk;
}

// A missing value is refused here, while ReadReal lets it through; out is written only with
// kReadOk.
int DataFree::ReadInteger(std::int64_t& out) {
    const int r = NextToken();
    if (r != kReadOk) return r;
    const int kind = ClassifyCellText(CellTextBuffer());
    if (kind != kCellInteger) RaiseErrorHere(Msg::ExpectedFound, "integer", CellTextBuffer());
    out = std::strtoll(CellTextBuffer(), nullptr, 10);
    return kReadOk;
}

int DataFree::ReadReal(double& out) {
    out = MissingValue;
    const int r = NextToken();
    if (r != kReadOk) return r;
    const int kind = ClassifyCellText(CellTextBuffer());
    // Relies on the order of the kinds: those after kCellMissing are not taken as numbers.
    if (kind > kCellMissing) RaiseErrorHere(Msg::ExpectedFound, "real number", CellTextBuffer());
    out = kind == kCellMissing ? MissingValue : CellTextToReal(CellTextBuffer());
    return kReadOk;
}

// When the line ends after the real part, re keeps its value, im stays missing and the answer is
// not kReadOk.
int DataFree::ReadComplex(double& re, double& im) {
    re = im = MissingValue;
    int r = NextToken();
    if (r != kReadOk) return r;
    int kind = ClassifyCellText(CellTextBuffer());
    if (kind > kCellMissing) RaiseErrorHere(Msg::ExpectedFound, "real part", CellTextBuffer());
    re = CellTextToReal(CellTextBuffer());
    r = NextToken();
    if (r != kReadOk) return r;
    kind = ClassifyCellText(CellTextBuffer());
    if (kind > kCellMissing) RaiseErrorHere(Msg::ExpectedFound, "imag part", CellTextBuffer());
    im = CellTextToReal(CellTextBuffer());
    return kReadOk;
}

int DataFree::ReadShortText(char* out17) {
    const int r = NextToken();
    if (r != kReadOk) return r;
    // strncpy writes no terminator for a token of 16 characters or more, hence the explicit one.
    std::strncpy(out17, CellTextBuffer(), 16);
    out17[16] = '\0';
    std::size_t n = std::strlen(out17);
    while (n > 0 && IsDataBlank(static_cast<unsigned char>(out17[n - 1]))) out17[--n] = '\0';
    return kReadOk;
}

int DataFree::ReadLongText(char* out256) {
    if (source_.AtEnd()) return kReadEnd;
    ReadTextLine(source_);
    std::strncpy(out256, CellTextBuffer(), 255);
    out256[255] = '\0';
    return kReadOk;
}

// The writer.

void CopyFree::AddComment(const char* line, CopyComments&) {
    UnitPrintf(unit_, "%s\n", line);
}

void CopyFree::EndRow(std::int64_t) {
    UnitPrintf(unit_, "\n");
}

int CopyFree::NewLineInRow(std::int64_t, std::int64_t column) {
    if (column != 0) UnitPrintf(unit_, "\n");
    return column > 0 ? 1 : 0;
}

int CopyFree::BlockBreak(std::int64_t) {
    UnitPrintf(unit_, "\n");
    return 1;
}

void CopyFree::WriteText(std::int64_t, std::int64_t, const char* text) {
    UnitPrintf(unit_, "%s ", text);
}

void CopyFree::WriteReal(std::int64_t, std::int64_t, double value, int) {
    char number[kCellTextSize];
    FormatReal(number, sizeof number, value);
    UnitPrintf(unit_, "%s ", number);
}

void CopyFree::WriteInteger(std::int64_t, std::int64_t, std::int64_t value) {
    UnitPrintf(unit_, "%ld ", static_cast<long>(value));
}

// A missing value still takes up a token, so the values after it keep their column.
void CopyFree::WriteMissing(std::int64_t, std::int64_t) {
    UnitPrintf(unit_, "%^*s ", static_cast<long>(fieldWidth), "NA");
}
