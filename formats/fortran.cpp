/*
 * Turns a FORTRAN format such as (I4,2(F8.2,1X)) into a flat list of items and walks it to read or
 * write fixed-width records. Parse checks the text and links each parenthesis to its partner; Next
 * then runs positioning items through the FortranIo callbacks until it reaches a descriptor that
 * takes a value. The reader and the writer both drive that walk, the reader cutting fields out of
 * the current line and the writer printing fields to its unit. The cursor, repeat counts and blank
 * mode live in the format, so Restart must come before a new pass.
 */
#include "formats/fortran.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "sources/formatio/printf.h"

namespace {

// Counts, widths and repeats beyond these are refused: a field is read into the 256-byte
// cell-text buffer, and no record needs more.
constexpr int kMaxWidth = 255;
constexpr int kMaxCount = 32767;

// These codes take one value each and are where Next stops; the other codes are carried out inside
// the walk. They are also the codes whose width must hold their decimals.
bool IsDataCode(char c) {
    return c == 'A' || c == 'D' || c == 'E' || c == 'F' || c == 'G' || c == 'I';
}

// The message quotes the format from the offending position on, cut to the buffer; strncpy does
// not terminate a text that fills it, hence the explicit null.
[[noreturn]] void BadDescriptor(const char* text, std::size_t at) {
    char rest[kCellTextSize];
    std::strncpy(rest, text + at, sizeof rest - 1);
    rest[sizeof rest - 1] = '\0';
    RaiseErrorHere(Msg::FormatCannotBeReadFromHere, rest);
}

}  // namespace

// Compiles the text into items_ and leaves the format at its start. A null text counts as empty
// and is refused like other formats without an outer pair of parentheses. Items keep their nesting
// as distances: in (I4,2(F8.2,1X)) the inner group opens at index 2 and closes at index 5, so both
// of its parentheses hold decimals 3, and width holds the level, here 2.
void Fortran::Parse(const char* text) {
    items_.clear();
    if (!text) text = "";
    const std::size_t n = std::strlen(text);
    std::size_t p = 0;
    auto blanks = [&] {
        while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    };
    // A number at p: -1 when none; a count too large for any format is refused.
    auto number = [&](std::size_t from) -> long {
        if (p >= n || !lexical::IsDigit(text[p])) return -1;
        long v = 0;
        while (p < n && lexical::IsDigit(text[p])) {
            v = v * 10 + (text[p++] - '0');
            if (v > kMaxCount) BadDescriptor(text, from);
        }
        return v;
    };
    int level = 0;
    std::vector<std::size_t> open;
    bool closed = false;
    while (p < n) {
        blanks();
        if (p >= n) break;
        const std::size_t start = p;
        // The count comes before the letter that gives it meaning: a repeat for most codes, a text
        // length for H, a width for X. Without a count it is -1, which becomes a repeat of 1
        // below.
        long repeat = number(start);
        blanks();
        if (p >= n) BadDescriptor(text, start);
        // Once the outermost group has closed, another descriptor is an error; trailing blanks
        // have already been passed over above.
        if (closed) RaiseErrorHere(Msg::FormatMustEndWithParenthesis);
        const char c = lexical::UpperChar(text[p]);
        FortranItem item;
        item.code = c;
        const std::size_t at = p++;
        switch (c) {
        case '"':
        case '\'': {
            const char* end = std::strchr(text + p, text[at]);
            if (!end) {
                const char quote[2] = {text[at], '\0'};
                RaiseErrorHere(Msg::QuotedTextOfFormatNotClosed, quote);
            }
            // Quoted text is stored under the code of a Hollerith constant, so the walk has one
            // kind of literal to handle. A count before the quote still repeats it.
            item.code = 'H';
            item.text.assign(text + p, static_cast<std::size_t>(end - (text + p)));
            item.width = static_cast<int>(item.text.size());
            p = static_cast<std::size_t>(end - text) + 1;
            break;
        }
        case 'A':
        case 'I':
            item.width = static_cast<int>(number(at));
            if (item.width < 1) BadDescriptor(text, at);
            break;
        case 'D':
        case 'E':
        case 'F':
        case 'G':
            item.width = static_cast<int>(number(at));
            // The point is required, so F8 is refused while F8.0 is accepted.
            if (item.width < 1 || p >= n || text[p] != '.') BadDescriptor(text, at);
            ++p;
            item.decimals = static_cast<int>(number(at));
            if (item.decimals < 0) BadDescriptor(text, at);
            break;
        case 'B': {
            const char m = p < n ? lexical::UpperChar(text[p]) : '\0';
            if (m != 'N' && m != 'Z') BadDescriptor(text, at);
            // BZ is kept as width 1 and BN as width 0, the value Next copies into blankMode.
            item.width = m == 'Z' ? 1 : 0;
            ++p;
            break;
        }
        case '(':
            // The index of the opening item is stacked so that the matching parenthesis can fill
            // in the distance between them.
            open.push_back(items_.size());
            item.width = ++level;
            break;
        case ')':
            if (open.empty()) RaiseErrorHere(Msg::FormatMustEndWithParenthesis);
            item.width = level--;
            // The size of the list is the index this closing item is about to get, so the
            // difference is the distance back to its opening item. Next subtracts it to find the
            // group again.
            item.decimals = static_cast<int>(items_.size() - open.back());
            items_[open.back()].decimals = item.decimals;
            open.pop_back();
            if (level == 0) closed = true;
            break;
        case '/':
        case ':': break;
        case 'H':
            // The count must fit in what is left of the text, since the characters are taken as
            // they stand, blanks, commas and parentheses included: 5HTotal gives Total. The repeat
            // then goes back to 1, as the count has been used up as a length.
            if (repeat < 1 || static_cast<std::size_t>(repeat) > n - p) {
                char count[32];
                BufPrintf(count, sizeof count, "%ld", repeat);
                RaiseErrorHere(Msg::NotCharacterCountHDescriptor, count);
            }
            item.text.assign(text + p, static_cast<std::size_t>(repeat));
            item.width = static_cast<int>(repeat);
            p += static_cast<std::size_t>(repeat);
            repeat = 1;
            break;
        case 'X':
            // The count becomes the width, so 3X is one skip of three columns and not three items.
            item.width = repeat < 0 ? 0 : static_cast<int>(repeat);
            repeat = 1;
            break;
        default: BadDescriptor(text, at);
        }
        // The limit holds for literals and skips as well as data fields, and the reader relies on
        // it when it copies a field into a buffer of fixed size. Decimals may not exceed the
        // width, so F4.6 is refused.
        if (item.width > kMaxWidth || (IsDataCode(c) && item.width < item.decimals)) BadDescriptor(text, at);
        item.repeat = repeat < 1 ? 1 : static_cast<int>(repeat);
        item.remaining = item.repeat;
        items_.push_back(item);
        blanks();
        if (p < n && text[p] == ',') ++p;
    }
    if (items_.empty() || items_.front().code != '(' || !closed) RaiseErrorHere(Msg::FormatMustEndWithParenthesis);
    bool data = false;
    for (const FortranItem& item : items_) data = data || IsDataCode(item.code);
    // A format without a data descriptor could not give Next anything to return.
    if (!data) RaiseErrorHere(Msg::FormatHasNoDataDescriptor);
    Restart();
}

// Uses up one repeat of the group at open and puts the cursor on its first item. The items after
// it get their full repeats back, because a second pass through the group must find its contents
// unused. When the first item is itself a group it is entered too, so the cursor does not rest on
// an opening parenthesis afterwards.
void Fortran::EnterGroup(std::size_t open) {
    for (;;) {
        --items_[open].remaining;
        cursor_ = open + 1;
        for (std::size_t i = cursor_; i < items_.size(); ++i) items_[i].remaining = items_[i].repeat;
        if (items_[cursor_].code != '(') return;
        open = cursor_;
    }
}

// Goes back to the start of the format and clears what a walk leaves behind: blank mode, stop flag
// and current descriptor. SkipRecord depends on this to clear the stop flag it sets.
void Fortran::Restart() {
    blankMode = 0;
    stop = false;
    current_ = nullptr;
    if (items_.empty()) return;
    items_[0].remaining = items_[0].repeat;
    EnterGroup(0);
}

// Returns the next data descriptor, or null for an empty list or when the stop flag ends the walk.
// The cursor stays on the returned item until its repeats are used up, so 3F8.2 is returned three
// times. The pointer refers into items_ and does not outlast the next Parse.
const FortranItem* Fortran::Next(FortranIo& io) {
    if (items_.empty()) return nullptr;
    // A record end reached twice in one walk without a data descriptor between: the
    // format would go round without end.
    int recordEnds = 0;
    for (;;) {
        FortranItem& item = items_[cursor_];
        if (item.code == ')') {
            const std::size_t open = cursor_ - static_cast<std::size_t>(item.decimals);
            // A group with repeats left is run again; otherwise an inner group is simply left
            // behind, and the outermost one ends the record.
            if (items_[open].remaining > 0) {
                EnterGroup(open);
                continue;
            }
            if (item.width > 1) {
                ++cursor_;
                continue;
            }
            if (stop) return nullptr;
            // The check on data descriptors in Parse is not enough here: in (F8.2,(1X)) the walk
            // returns to the group (1X), which would end record after record without reaching a
            // value.
            if (++recordEnds > 1) RaiseErrorHere(Msg::FormatHasNoDataDescriptor);
            io.RecordEnd();
            // Reversion: to the last group at level 2, else to the whole format.
            std::size_t to = 0;
            for (std::size_t i = cursor_; i-- > 1;)
                if (items_[i].code == ')' && items_[i].width == 2) {
                    to = i - static_cast<std::size_t>(items_[i].decimals);
                    break;
                }
            // The group gets its own repeat count back as well. With (I4,2(F8.2)) the first record
            // holds an I4 and two F8.2 fields, and later ones two F8.2 fields each.
            items_[to].remaining = items_[to].repeat;
            EnterGroup(to);
            continue;
        }
        if (item.code == '(') {
            if (item.remaining > 0) {
                EnterGroup(cursor_);
            } else {
                cursor_ += static_cast<std::size_t>(item.decimals);
            }
            continue;
        }
        if (item.remaining <= 0) {
            ++cursor_;
            continue;
        }
        if (IsDataCode(item.code)) {
            // With the stop flag set the descriptor is left for the next record.
            if (stop) return nullptr;
            --item.remaining;
            current_ = &item;
            return current_;
        }
        --item.remaining;
        switch (item.code) {
        case ':':
            // A colon ends the walk when no more values are wanted, so the literals and skips
            // after it are not carried out.
            if (stop) return nullptr;
            break;
        case '/': io.RecordEnd(); break;
        case 'H': io.Literal(item); break;
        case 'X': io.Skip(item.width); break;
        case 'B': blankMode = item.width; break;
        default: break;
        }
    }
}

// Reader.

bool DataFortran::NextLine() {
    line_.clear();
    at_ = 0;
    lineLoaded_ = true;
    if (source_.AtEnd()) {
        atEnd_ = true;
        return false;
    }
    int c;
    bool any = false;
    while ((c = source_.GetChar()) >= 0 && c != '\n') {
        any = true;
        // A record longer than any format can describe keeps its first 64 KiB.
        if (line_.size() < 65536) line_ += static_cast<char>(c);
    }
    // Drops the carriage return of a line that ends in CR LF, which would otherwise count as a
    // column.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    // An empty line that ends in a newline is still a record; the end is reported when nothing at
    // all could be read.
    if (!any && c < 0) {
        atEnd_ = true;
        return false;
    }
    return true;
}

// Stops at the end of the line, which keeps at_ within line_ so that the subtraction for the field
// length in ReadNextCell cannot wrap around.
void DataFortran::Skip(int n) {
    at_ = std::min(line_.size(), at_ + static_cast<std::size_t>(n));
}

// Classifies the field in the cell text and sets currentNumber for numbers and blanks. Dates are
// given back as plain other text, and a blank field is either missing or zero, depending on
// blankIsMissing.
int DataFortran::FieldKind() {
    const int kind = ETableRead::ClassifyText();
    numberReady = false;
    if (IsDateCell(kind)) return kCellOther;
    const char* text = CellTextBuffer();
    bool blank = true;
    for (const char* q = text; *q; ++q) blank = blank && IsDataBlank(static_cast<unsigned char>(*q));
    if (blank || kind == kCellBlank || kind == kCellNone) {
        currentNumber = blankIsMissing ? MissingValue : 0;
        numberReady = true;
        return blankIsMissing ? kCellMissing : kCellReal;
    }
    if (kind != kCellInteger && kind != kCellReal) return kind;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // A number too large for a double comes back from strtod as infinity and is read as missing.
    if (end == text || !std::isfinite(v)) {
        currentNumber = MissingValue;
        numberReady = true;
        return kCellMissing;
    }
    // Without a point the last d digits are the decimals.
    const FortranItem* d = format_.Current();
    // 12345 read with F8.2 gives 123.45, while 123.4 keeps its own point.
    if (!std::strchr(text, '.') && d && d->decimals > 0) v /= std::pow(10.0, d->decimals);
    currentNumber = v;
    numberReady = true;
    return kind;
}

// Reads the next field of the format into the cell text and returns its kind, or 0 at the end of
// the data. The walk itself may skip columns or change lines, so at_ is looked at after Next has
// returned.
int DataFortran::ReadNextCell() {
    if (!lineLoaded_) NextLine();
    const FortranItem* d = format_.Next(*this);
    if (!d || atEnd_) return 0;
    // Without a number of values a line, each record is a row and ends with its line: the
    // fields a format would read past it (blank, as FORTRAN reads them) are not taken.
    while (perLine_ < 0 && at_ >= line_.size() && !atEnd_) {
        // A line that gave no value, such as an empty one, does not count as a row.
        if (column_ > 0) {
            ++lineNumber_;
            column_ = 0;
        }
        // The descriptor just taken belongs to the line that has run out, so the new line starts
        // the format afresh.
        format_.Restart();
        if (!NextLine()) return 0;
        d = format_.Next(*this);
        if (!d || atEnd_) return 0;
    }
    // A line may end inside a field; the part that is there is used.
    const std::size_t take = std::min(line_.size() - at_, static_cast<std::size_t>(d->width));
    char field[kCellTextSize];
    std::memcpy(field, line_.data() + at_, take);
    field[take] = '\0';
    at_ += take;
    // Under BZ the blanks after the first character count as zeros, so "1 2 " becomes 1020;
    // leading blanks stay. Otherwise trailing blanks are cut off.
    if (format_.blankMode == 1) {
        bool seen = false;
        for (std::size_t i = 0; i < take; ++i) {
            if (field[i] != ' ')
                seen = true;
            else if (seen)
                field[i] = '0';
        }
    } else {
        std::size_t n = take;
        while (n > 0 && field[n - 1] == ' ') field[--n] = '\0';
    }
    // Leading blanks of a number field are insignificant (a missing value written as a
    // centred NA among them).
    const char* start = field;
    if (d->code != 'A')
        while (*start == ' ') ++start;
    SetCellText(start);
    // A blank text field stays blank here, as FieldKind would make it a zero or a missing value.
    if (d->code == 'A') {
        numberReady = false;
        return ClassifyCellText(CellTextBuffer(), &dateStats) == kCellBlank ? kCellBlank : FieldKind();
    }
    return FieldKind();
}

// Leaves the current record for the next one. The walk with the stop flag set carries out the
// slashes still due before the next data descriptor, so a row spread over several lines by the
// format is left at its last line; NextLine then moves past it.
void DataFortran::SkipRecord() {
    if (!lineLoaded_) NextLine();
    format_.stop = true;
    format_.Next(*this);
    format_.Restart();
    NextLine();
}

int DataFortran::OpenFile() {
    if (!unit_) return 0;
    source_.SetUnit(unit_);
    unit_->Rewind();
    source_.Reset();
    // The test reads from the source, so the unit is rewound and the source reset again after it.
    if (!LooksLikeText(source_)) RaiseErrorHere(Msg::DoesNotLookLikeTextFile, unit_->HasFileName() ? unit_->FileName() : unit_->Name());
    unit_->Rewind();
    source_.Reset();
    fileDates = 0;
    labels = 0;
    dateFormat.flag = 0;
    const std::int64_t entries = target ? target->EntryCount() : -1;
    const std::int64_t requested = target ? target->RequestedCount() : -1;
    // With 12 entries and 3 requested items, organization 0 expects 12 rows of 3 values and the
    // other layout 3 rows of 12. A count of -1 means unknown and switches off the matching limit
    // in NextItem.
    lines_ = organization == 0 ? entries : requested;
    perLine_ = organization == 0 ? requested : entries;
    valueCount = entries;
    lineLoaded_ = atEnd_ = false;
    format_.Restart();
    for (std::int64_t i = 0; i < topRow && !atEnd_; ++i) SkipRecord();
    // Rows are numbered from 0 after the skipped records, so the bounds move with them: with
    // topRow 2, a firstDataRow of 5 becomes 3. Clearing topRow keeps the shift from being applied
    // twice.
    firstDataRow -= topRow;
    if (bottomRow != -999) bottomRow -= topRow;
    topRow = 0;
    format_.Restart();
    lineNumber_ = 0;
    column_ = 0;
    return 1;
}

// Gives the next cell with its row and column. A full row is left through SkipRecord before the
// next field is read, so whatever else its record holds is ignored.
int DataFortran::NextItem(std::int64_t& row, std::int64_t& column) {
    if (perLine_ >= 0 && column_ >= perLine_) {
        ++lineNumber_;
        column_ = 0;
        SkipRecord();
    }
    if (lines_ >= 0 && lineNumber_ >= lines_) return kCellEndOfFile;
    const int kind = ReadNextCell();
    if (kind == 0) return kCellEndOfFile;
    row = lineNumber_;
    column = column_++;
    return kind;
}

// Rewinds for another pass from the first record. Clearing lineLoaded_ makes the next read fetch a
// line first.
int DataFortran::Restart() {
    if (!unit_) return 0;
    unit_->Rewind();
    source_.SetUnit(unit_);
    source_.Reset();
    lineLoaded_ = atEnd_ = false;
    format_.Restart();
    return 1;
}

// ReadNextCell marks the end with 0; here it becomes the code the sequential readers below test
// for.
int DataFortran::SequentialField() {
    const int kind = ReadNextCell();
    return kind == 0 ? kReadEnd : kind;
}

int DataFortran::ReadInteger(std::int64_t& out) {
    const int kind = SequentialField();
    if (kind == kReadEnd) return kReadEndOfRow;
    // Missing and blank fields are refused too, since FieldKind gives them a kind other than
    // integer.
    if (kind != kCellInteger) RaiseErrorHere(Msg::ExpectedFound, "integer", CellTextBuffer());
    // The bound lies just under the largest 64-bit integer, about 9.223e18, beyond which the
    // conversion is undefined; larger values are stored as 0.
    out = std::fabs(currentNumber) < 9.2e18 ? static_cast<std::int64_t>(currentNumber) : 0;
    return kReadOk;
}

int DataFortran::ReadReal(double& out) {
    const int kind = SequentialField();
    if (kind == kReadEnd) return kReadEndOfRow;
    // The comparison depends on the order of the cell kind constants: kinds above kCellMissing are
    // refused, and a missing field is passed on in currentNumber.
    if (kind > kCellMissing) RaiseErrorHere(Msg::ExpectedFound, "real number", CellTextBuffer());
    out = currentNumber;
    return kReadOk;
}

// Takes two fields in a row, real part first. When the data end between them, re has already been
// changed and im has not.
int DataFortran::ReadComplex(double& re, double& im) {
    int kind = SequentialField();
    if (kind == kReadEnd) return kReadEndOfRow;
    if (kind > kCellMissing) RaiseErrorHere(Msg::ExpectedFound, "real part", CellTextBuffer());
    re = currentNumber;
    kind = SequentialField();
    if (kind == kReadEnd) return kReadEndOfRow;
    if (kind > kCellMissing) RaiseErrorHere(Msg::ExpectedFound, "imag part", CellTextBuffer());
    im = currentNumber;
    return kReadOk;
}

namespace {

// The output needs limit + 1 bytes. Blanks are trimmed after the cut, so a text cut just behind a
// blank does not keep it.
void TrimmedField(const char* cell, char* out, std::size_t limit) {
    std::strncpy(out, cell, limit);
    out[limit] = '\0';
    std::size_t n = std::strlen(out);
    while (n > 0 && lexical::IsTrailingBlank(static_cast<unsigned char>(out[n - 1]))) out[--n] = '\0';
}

}  // namespace

int DataFortran::ReadShortText(char* out17) {
    if (SequentialField() == kReadEnd) return kReadEndOfRow;
    TrimmedField(CellTextBuffer(), out17, 16);
    return kReadOk;
}

int DataFortran::ReadLongText(char* out256) {
    if (SequentialField() == kReadEnd) return kReadEndOfRow;
    TrimmedField(CellTextBuffer(), out256, 255);
    return kReadOk;
}

// Writer.

void CopyFortran::Put(const std::string& text) {
    UnitPrintf(unit_, "%s", text.c_str());
    wrote_ = true;
}

void CopyFortran::RecordEnd() {
    UnitPrintf(unit_, "\n");
}

void CopyFortran::Literal(const FortranItem& item) {
    Put(item.text);
}

void CopyFortran::Skip(int n) {
    Put(std::string(static_cast<std::size_t>(n), ' '));
}

void CopyFortran::AddComment(const char* line, CopyComments&) {
    UnitPrintf(unit_, "%s\n", line);
}

// Each row starts at the beginning of the format, whatever point the last one had reached.
void CopyFortran::BeginRow(std::int64_t) {
    format_.Restart();
    wrote_ = false;
}

void CopyFortran::EndRow(std::int64_t row) {
    // The heading row of a table with series in columns has no cells here: no line for it.
    if (row == 0 && !wrote_) return;
    UnitPrintf(unit_, "\n");
}

// Finds the descriptor for the next value; literals, skips and record ends before it are written
// on the way.
const FortranItem& CopyFortran::NextDescriptor() {
    const FortranItem* d = format_.Next(*this);
    // Only the stop flag, never set while writing, ends a walk without a descriptor.
    if (!d) RaiseErrorHere(Msg::FormatHasNoDataDescriptor);
    return *d;
}

// Prints the value in the form its descriptor asks for, with NA for a missing one. A text
// descriptor is refused with an error.
void CopyFortran::WriteReal(std::int64_t, std::int64_t, double value, int) {
    const FortranItem& d = NextDescriptor();
    if (d.code == 'A') {
        const char letter[2] = {d.code, '\0'};
        RaiseErrorHere(Msg::DescriptorCannotWrite, letter, "REAL");
    }
    if (!IsValidValue(value)) {
        char text[kCellTextSize];
        BufPrintf(text, sizeof text, "%^*s", static_cast<long>(d.width), "NA");
        return Put(text);
    }
    char text[400];
    if (d.code == 'I') {
        const double t = std::trunc(value);
        if (std::fabs(t) < 9.2e18)
            BufPrintf(text, sizeof text, "%*ld", static_cast<long>(d.width), static_cast<long>(t));
        else
            BufPrintf(text, sizeof text, "%s", std::string(static_cast<std::size_t>(d.width) + 1, '*').c_str());
    } else {
        char picture[32];
        const char* conversion = d.code == 'F' ? "lf" : d.code == 'G' ? "lg" : "le";
        // Builds the conversion from the descriptor, F8.2 giving %8.2lf; D and E share the
        // exponent form.
        BufPrintf(picture, sizeof picture, "%%%ld.%ld%s", static_cast<long>(d.width), static_cast<long>(d.decimals), conversion);
        BufPrintf(text, sizeof text, picture, value);
    }
    // A value wider than its field is shown as asterisks, as FORTRAN does: printed wider it
    // would move every later field of the record.
    if (std::strlen(text) > static_cast<std::size_t>(d.width)) {
        // 12345.678 in F7.2 needs eight characters and is written as seven asterisks. The width is
        // at most 255, so they fit in the buffer.
        std::memset(text, '*', static_cast<std::size_t>(d.width));
        text[d.width] = '\0';
    }
    Put(text);
}

// Goes through WriteReal, so a text descriptor is an error here, whereas WriteEmpty leaves such a
// field blank.
void CopyFortran::WriteMissing(std::int64_t row, std::int64_t column) {
    WriteReal(row, column, MissingValue, 0);
}

void CopyFortran::WriteEmpty(std::int64_t row, std::int64_t column) {
    // A series without a value at a row of the table: a number field shows it missing, a
    // text field is left blank.
    const FortranItem* d = format_.Next(*this);
    if (!d) RaiseErrorHere(Msg::FormatHasNoDataDescriptor);
    if (d->code == 'A') return Put(std::string(static_cast<std::size_t>(d->width), ' '));
    char text[kCellTextSize];
    BufPrintf(text, sizeof text, "%^*s", static_cast<long>(d->width), "NA");
    (void)row, (void)column;
    Put(text);
}

// Writes text left-justified and cut to the width, so that later fields keep their columns: in A4,
// Total becomes Tota and ab gets two blanks. A null text gives a blank field; what names the type
// in the error for a number descriptor.
void CopyFortran::WriteString(const char* text, const char* what) {
    const FortranItem& d = NextDescriptor();
    if (d.code != 'A') {
        const char letter[2] = {d.code, '\0'};
        RaiseErrorHere(Msg::DescriptorCannotWrite, letter, what);
    }
    char out[kCellTextSize + 1];
    BufPrintf(out, sizeof out, "%-*.*s", static_cast<long>(d.width), static_cast<long>(d.width), text ? text : "");
    Put(out);
}

void CopyFortran::WriteText(std::int64_t, std::int64_t, const char* text) {
    WriteString(text, "STRING");
}

void CopyFortran::WriteDateLabel(std::int64_t, std::int64_t, const char* text) {
    WriteString(text, "DATE");
}

// The pending line is flushed before the unit is closed; a fixed unit is flushed but stays open.
void CopyFortran::Finish() {
    if (!unit_) return;
    unit_->FlushLine();
    if (!unit_->IsFixed()) unit_->Close();
}
