#include "formats/prn.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/units.h"
#include "formats/cells.h"
#include "sources/formatio/printf.h"

int DataPRN::OpenFile() {
    dateFormat.flag = 0;
    labels = 1;
    optionSet = 127;
    if (!unit_) return 0;
    source_.SetUnit(unit_);
    unit_->Rewind();
    source_.Reset();
    if (!LooksLikeText(source_)) RaiseErrorHere(Msg::DoesNotLookLikeTextFile, unit_->HasFileName() ? unit_->FileName() : unit_->Name());
    // Delimited text separates strictly by its delimiter when its first line holds one;
    // otherwise (a file in another dialect) fields are split as labelled text.
    separation_ = {};
    if (const DelimitedText text = FormatFields(code_); text.delimiter) {
        unit_->Rewind();
        source_.Reset();
        for (int i = 0; i < 65536; ++i) {
            const int c = source_.GetChar();
            if (c < 0 || c == '\n') break;
            if (c == static_cast<unsigned char>(text.delimiter)) {
                separation_ = {text.delimiter, text.quote};
                break;
            }
        }
    }
    unit_->Rewind();
    source_.Reset();
    row_ = 0;
    column_ = 0;
    rowsExpected_ = false;
    return 1;
}

int DataPRN::NextItem(std::int64_t& row, std::int64_t& column) {
    if (const int kind = ReadNumberField(source_, separation_, currentNumber)) {
        numberReady = true;
        row = row_;
        column = column_++;
        return kind;
    }
    while (!ReadDelimitedField(source_, separation_)) {
        if (source_.AtEnd()) return kCellEndOfFile;
        SkipRestOfLine(source_);
        ++row_;
        column_ = 0;
        if (source_.AtEnd()) return kCellEndOfFile;
    }
    row = row_;
    column = column_++;
    // What is left of a field cut short is no number of the file: it is told as a value
    // that cannot be stored, never read as another.
    const int kind = ClassifyText();
    if (source_.fieldCut && IsNumberCell(kind)) {
        numberReady = false;
        return kCellText;
    }
    return kind;
}

void DataPRN::PutNumberCells() {
    if (separation_.Loose()) return;
    const char separator = separation_.delimiter;
    const char* begin;
    const char* lineEnd;
    if (!rowsExpected_ && source_.LineInView(begin, lineEnd)) ExpectRows(begin);
    while (source_.LineInView(begin, lineEnd)) {
        // One loop finds the field's end and converts it. A field of another form stops
        // here, before it, for NextItem; so do the rest of its line and what follows.
        for (const char* p = begin;;) {
            double value;
            const char* stop = nullptr;
            if (!ParseDecimalExactly(p, lineEnd, value, stop) || (stop != lineEnd && *stop != separator) ||
                stop - p > kMaxFieldLength) {
                source_.SkipTo(p);
                return;
            }
            grid_.AppendNumber(row_, column_++, value);
            // A delimiter just before the line end leads to no cell, as for NextItem.
            if (stop == lineEnd || stop + 1 == lineEnd) break;
            p = stop + 1;
        }
        source_.SkipLineEnd(lineEnd);
        ++row_;
        column_ = 0;
    }
}

void DataPRN::ExpectRows(const char* begin) {
    rowsExpected_ = true;
    struct stat info;
    if (!unit_ || !unit_->HasFileName() || stat(unit_->FileName(), &info) != 0 || info.st_size < (1 << 20)) return;
    // The lines of the block in view tell the bytes of a line.
    const char* end = source_.ViewEnd();
    std::int64_t lines = 0;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
        ++lines;
    if (lines < 16) return;
    const double bytesPerLine = static_cast<double>(end - begin) / static_cast<double>(lines);
    grid_.ExpectRows(row_ + static_cast<std::int64_t>(1.02 * static_cast<double>(info.st_size) / bytesPerLine) + 16);
}

// Writers.

void TrimWrittenText(const char* text, char* out, std::size_t capacity) {
    std::size_t n = std::strlen(text ? text : "");
    if (n >= capacity) n = capacity - 1;
    std::memcpy(out, text ? text : "", n);
    while (n > 0) {
        const unsigned char c = static_cast<unsigned char>(out[n - 1]);
        if (!lexical::IsTrailingBlank(c)) break;
        --n;
    }
    out[n] = '\0';
}

CopyDelimited::CopyDelimited(DataFormatCode code) : text_(FormatFields(code)) {
    delimiter_[0] = text_.delimiter;
    if (text_.quotedTexts) emptyText_[0] = emptyText_[1] = text_.quote;
}

void CopyDelimited::Separate() {
    if (!firstInRow_ && !Labelled()) UnitPrintf(unit_, "%s", delimiter_);
    firstInRow_ = false;
}

void CopyDelimited::EndRow(std::int64_t) {
    UnitPrintf(unit_, "\n");
    firstInRow_ = true;
}

void CopyDelimited::WriteText(std::int64_t, std::int64_t, const char* text) {
    char t[kCellTextSize];
    TrimWrittenText(text, t, sizeof t);
    Separate();
    if (Labelled()) {
        UnitPrintf(unit_, "\"%s\" ", t);
    } else if (text_.quotedTexts) {
        // A quote inside a quoted field is doubled, so that readers keep the field whole.
        std::string quoted(1, text_.quote);
        for (const char* p = t; *p; ++p) {
            if (*p == text_.quote) quoted += text_.quote;
            quoted += *p;
        }
        quoted += text_.quote;
        UnitPrintf(unit_, "%s", quoted.c_str());
    } else {
        UnitPrintf(unit_, "%s", t);
    }
}

void CopyDelimited::WriteReal(std::int64_t, std::int64_t, double value, int) {
    Separate();
    char number[kCellTextSize];
    FormatReal(number, sizeof number, value);
    UnitPrintf(unit_, Labelled() ? "%s " : "%s", number);
}

void CopyDelimited::WriteInteger(std::int64_t, std::int64_t, std::int64_t value) {
    Separate();
    UnitPrintf(unit_, Labelled() ? "%ld " : "%ld", static_cast<long>(value));
}

void CopyDelimited::WriteMissing(std::int64_t, std::int64_t) {
    Separate();
    if (Labelled())
        UnitPrintf(unit_, "%^13s", "NA");
    else
        UnitPrintf(unit_, "NA");
}

void CopyDelimited::WriteEmpty(std::int64_t, std::int64_t) {
    Separate();
    if (Labelled())
        UnitPrintf(unit_, "\"\" ");
    else
        UnitPrintf(unit_, "%s", emptyText_);
}

void CopyDelimited::Finish() {
    if (!unit_) return;
    unit_->FlushLine();
    if (!unit_->IsFixed()) unit_->Close();
}
