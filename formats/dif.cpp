#include "formats/dif.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_15xx.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/prn.h"
#include "sources/formatio/printf.h"

namespace {

// The part of a "type,number" line before the comma, and the part after it, blanks
// around each removed.
std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

void SplitPair(const std::string& line, std::string& first, std::string& second) {
    const std::size_t comma = line.find(',');
    first = Trimmed(line.substr(0, comma));
    second = comma == std::string::npos ? std::string() : Trimmed(line.substr(comma + 1));
}

// The integer of a text, or `otherwise` when the whole text is not one.
long IntegerOf(const std::string& text, long otherwise) {
    if (text.empty()) return otherwise;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' ? v : otherwise;
}

}  // namespace

bool DataDIF::NextLine() {
    line_.clear();
    if (source_.AtEnd()) return false;
    int c;
    bool any = false;
    while ((c = source_.GetChar()) >= 0 && c != '\n') {
        any = true;
        // Lines are cut where the cell-text buffer ends; what lies beyond is dropped.
        if (line_.size() < static_cast<std::size_t>(kMaxFieldLength)) line_ += static_cast<char>(c);
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return any || c == '\n';
}

int DataDIF::OpenFile() {
    if (!unit_) return 0;
    source_.SetUnit(unit_);
    unit_->Rewind();
    source_.Reset();
    dateFormat.flag = 0;
    fileDates = 0;
    labels = 1;
    optionSet = 51;
    auto fail = [&](const char* expected, const std::string& found) {
        const std::string text = found;
        unit_->CloseQuietly();
        RaiseErrorHere(Msg::ExpectedFound, expected, text.c_str());
    };
    // Header items: keyword line, "vector,value" line, string line.
    std::string keyword, a, b;
    long vectors = -1, tuples = -1;
    bool first = true;
    for (;;) {
        if (!NextLine()) fail(first ? "TABLE" : "DATA", "the end of the file");
        keyword = Trimmed(line_);
        if (first && keyword != "TABLE") fail("TABLE", keyword);
        first = false;
        if (!NextLine()) fail("a header value", "the end of the file");
        SplitPair(line_, a, b);
        const long value = IntegerOf(b, -1);
        if (!NextLine()) fail("a header string", "the end of the file");
        if (keyword == "DATA") break;
        if (keyword == "VECTORS") vectors = value;
        if (keyword == "TUPLES") tuples = value;
    }
    if (tuples < 1) {
        unit_->CloseQuietly();
        RaiseErrorHere(Msg::IntegerValueNotAllowed, "TUPLES", tuples, "Present and >0");
    }
    if (vectors < 1) {
        unit_->CloseQuietly();
        RaiseErrorHere(Msg::IntegerValueNotAllowed, "VECTORS", vectors, "Present and >0");
    }
    // The data begin with a special record (-1,0 then BOT).
    if (!NextLine()) fail("-1,0 record", "the end of the file");
    SplitPair(line_, a, b);
    if (IntegerOf(a, 0) != -1) fail("-1,0 record", line_);
    VerbosePrintf("File is %ld rows by %ld columns\n", tuples, vectors);
    // The record's string line (BOT) is read by the first NextItem.
    row_ = -1;
    column_ = 0;
    atStart_ = true;
    ended_ = false;
    return 1;
}

void DataDIF::RaiseCutShort() {
    // The data end with the EOD record: a file that stops before it was cut short.
    unit_->CloseQuietly();
    RaiseErrorHere(Msg::FileDamaged, "DIF", "the data end before their EOD record");
}

int DataDIF::ReadNextCell() {
    if (ended_) return kCellEndOfFile;
    std::string a, b;
    // Each pass holds a record's first line in a and b, then reads its string line.
    bool pending = atStart_;  // the string line of the header's -1,0 record
    atStart_ = false;
    for (;;) {
        if (pending) {
            pending = false;
            if (!NextLine()) RaiseCutShort();
            const std::string word = Trimmed(line_);
            if (word == "EOD") {
                ended_ = true;
                return kCellEndOfFile;
            }
            if (word == "BOT") {
                ++row_;
                column_ = 0;
            }
            continue;
        }
        if (!NextLine()) RaiseCutShort();
        SplitPair(line_, a, b);
        if (Trimmed(line_) == "EOD") {
            ended_ = true;
            return kCellEndOfFile;
        }
        const long type = IntegerOf(a, -2);
        if (type == -1) {
            pending = true;
            continue;
        }
        if (type != 0 && type != 1) {
            const std::string text = line_;
            unit_->CloseQuietly();
            RaiseErrorHere(Msg::ExpectedFound, "-1 or 0 or 1", text.c_str());
        }
        if (!NextLine()) RaiseCutShort();
        if (type == 1) {
            // A string: the quoted line; a doubled quote inside stands for one.
            std::string s = Trimmed(line_);
            if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
                std::string inner;
                for (std::size_t i = 1; i + 1 < s.size(); ++i) {
                    inner += s[i];
                    if (s[i] == '"' && s[i + 1] == '"' && i + 2 < s.size()) ++i;
                }
                if (inner.empty()) return kCellBlank;
                s = "\"" + inner + "\"";
            } else if (s.empty()) {
                return kCellBlank;
            }
            SetCellText(s.c_str());
            numberReady = false;
            return ClassifyCellText(CellTextBuffer(), &dateStats);
        }
        // A number; the value indicator NA or ERROR marks one that is not available.
        const std::string indicator = Trimmed(line_);
        if (indicator == "NA" || indicator == "ERROR") {
            currentNumber = MissingValue;
            numberReady = true;
            return kCellMissing;
        }
        SetCellText(b.c_str());
        const int kind = ClassifyText();
        if (kind == kCellBlank || kind == kCellNone) return kCellBlank;
        return kind;
    }
}

int DataDIF::NextItem(std::int64_t& row, std::int64_t& column) {
    const int kind = ReadNextCell();
    if (kind == kCellEndOfFile) return kind;
    row = row_ < 0 ? 0 : row_;
    column = column_++;
    return kind;
}

// Writer.

void CopyDIF::BeginTable(std::int64_t rows, std::int64_t columns) {
    UnitPrintf(unit_, "TABLE\n0,1\n\"Tavrel Software\"\n");
    UnitPrintf(unit_, "VECTORS\n0,%ld\n\"\"\n", static_cast<long>(columns));
    UnitPrintf(unit_, "TUPLES\n0,%ld\n\"\"\n", static_cast<long>(rows));
    UnitPrintf(unit_, "DATA\n0,0\n\"\"\n");
}

void CopyDIF::BeginRow(std::int64_t) {
    UnitPrintf(unit_, "-1,0\nBOT\n");
}

void CopyDIF::WriteText(std::int64_t, std::int64_t, const char* text) {
    char t[kCellTextSize];
    TrimWrittenText(text, t, sizeof t);
    // A quote inside the string is doubled, so that the string line stays one string.
    std::string quoted;
    for (const char* p = t; *p; ++p) {
        if (*p == '"') quoted += '"';
        quoted += *p;
    }
    UnitPrintf(unit_, "1,0\n\"%s\"\n", quoted.c_str());
}

void CopyDIF::WriteReal(std::int64_t row, std::int64_t column, double value, int) {
    if (!IsValidValue(value)) return WriteEmpty(row, column);
    // The whole value, so that a spreadsheet reads back the number that was written.
    char number[64];
    ShortestRealText(number, sizeof number, value);
    UnitPrintf(unit_, "0,%s\nV\n", number);
}

void CopyDIF::WriteInteger(std::int64_t, std::int64_t, std::int64_t value) {
    UnitPrintf(unit_, "0,%ld\nV\n", static_cast<long>(value));
}

void CopyDIF::WriteEmpty(std::int64_t, std::int64_t) {
    UnitPrintf(unit_, "1,0\n\"\"\n");
}

void CopyDIF::EndTable() {
    UnitPrintf(unit_, "-1,0\nEOD\n");
}

void CopyDIF::Finish() {
    if (!unit_) return;
    unit_->FlushLine();
    if (!unit_->IsFixed()) unit_->Close();
}
