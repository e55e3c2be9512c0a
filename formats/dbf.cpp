#include "formats/dbf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/prn.h"
#include "formats/xlsbook.h"
#include "sources/formatio/printf.h"

namespace {

std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

unsigned U16(const unsigned char* p) {
    return static_cast<unsigned>(p[0] | p[1] << 8);
}

// A dBase file may hold at most this many fields (the descriptors of a 64 KiB header).
constexpr std::size_t kMaxFields = 2046;

}  // namespace

int DataDBF::OpenFile() {
    CloseFile();
    if (!ReadUnitBytes(unit_, "DBF", bytes_)) return 0;
    auto reject = [&] { RejectUnitFile(unit_, "DBF"); };
    if (bytes_.size() < 32) reject();
    const unsigned char* h = bytes_.data();
    if ((h[0] & 7) <= 2 || h[2] == 0 || h[2] > 12 || h[3] == 0 || h[3] > 31) reject();
    records_ = U32(h + 4);
    headerLength_ = U16(h + 8);
    organization = 0;
    labels = 1;
    optionSet = 1;
    topRow = firstDataRow = 0;
    // Descriptors from offset 32 while a whole one lies inside the header (and the file).
    std::size_t offset = 1;
    for (std::size_t at = 32; at + 32 < headerLength_ && at + 32 <= bytes_.size() && fields_.size() < kMaxFields; at += 32) {
        const unsigned char* d = bytes_.data() + at;
        if (d[0] == 0x0D) break;
        Field f;
        std::memcpy(f.name, d, 11);
        f.name[11] = '\0';
        f.type = static_cast<char>(lexical::UpperChar(static_cast<char>(d[11])));
        f.width = d[16];
        f.decimals = d[17];
        // A field takes at least one byte of every record: without that rule a small file
        // could describe records without end.
        if (f.width == 0) reject();
        f.offset = offset;
        offset += static_cast<std::size_t>(f.width);
        fields_.push_back(f);
    }
    recordLength_ = offset;
    if (fields_.empty() || headerLength_ > bytes_.size()) reject();
    // The records the header counts must all be in the file: fewer is a file cut short (or
    // a count that was never right), not a shorter series.
    const std::int64_t available = static_cast<std::int64_t>((bytes_.size() - headerLength_) / recordLength_);
    if (records_ > available) {
        unit_->CloseQuietly();
        RaiseErrorHere(Msg::FileDamaged, "DBF", "the records end before the number the header gives");
    }
    rows = records_ + 1;
    columns = static_cast<std::int64_t>(fields_.size());
    record_ = -1;
    field_ = 0;
    return 1;
}

int DataDBF::NextItem(std::int64_t& row, std::int64_t& column) {
    if (field_ >= static_cast<std::int64_t>(fields_.size())) {
        ++record_;
        field_ = 0;
    }
    if (record_ >= records_) return kCellEndOfFile;
    const Field& f = fields_[static_cast<std::size_t>(field_)];
    column = field_++;
    row = record_ + 1;
    numberReady = false;
    if (record_ < 0) {
        row = 0;
        SetCellText(f.name);
        return kCellText;
    }
    // Deleted records are read like the others.
    const unsigned char* r = bytes_.data() + headerLength_ + static_cast<std::size_t>(record_) * recordLength_;
    char text[kCellTextSize];
    std::memcpy(text, r + f.offset, static_cast<std::size_t>(f.width));
    text[f.width] = '\0';
    for (int i = 0; i < f.width; ++i)
        if (text[i] == '\0') text[i] = ' ';
    if (f.type == 'D' && f.width == 8) {
        char date[16];
        BufPrintf(date, sizeof date, "%.4s/%.2s/%.2s", text, text + 4, text + 6);
        bool digits = true;
        for (int i = 0; i < 8; ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
        if (digits) std::strcpy(text, date);
    }
    StripQuotes(text);
    SetCellText(text);
    if (text[0] == '\0') return kCellBlank;
    switch (f.type) {
    case 'C': return ClassifyCellText(CellTextBuffer(), &dateStats);
    case 'N':
    case 'F': {
        // A number right-aligned in its field; anything else there (a word, asterisks for a
        // number too wide, one too large to store) is text, which the table warns of.
        const char* digits = text;
        while (*digits == ' ') ++digits;
        if (!ParsePlainNumber(digits, currentNumber)) return kCellText;
        numberReady = true;
        return kCellReal;
    }
    case 'D': {
        const int kind = ClassifyCellText(CellTextBuffer(), &dateStats);
        return IsDateCell(kind) ? kind : kCellOther;
    }
    default: return kCellOther;
    }
}

void DataDBF::CloseFile() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    fields_.clear();
    records_ = 0;
}

// Writer.

namespace {

// The table as the source gives it, with series in columns whatever was asked.
class ColumnsSource final : public ECopySource {
public:
    explicit ColumnsSource(ECopySource& inner) : inner_(inner) {}
    std::int64_t SeriesCount() override { return inner_.SeriesCount(); }
    void GetSeries(CopySeriesHeader& h, CopyComments& c) override { inner_.GetSeries(h, c); }
    void GetValue(Entry e, CopySeriesHeader& h) override { inner_.GetValue(e, h); }
    int GetOptions(CopyTableOptions& o) override {
        const int r = inner_.GetOptions(o);
        o.organization = 0;
        return r;
    }
    int EntryIncluded(Entry e) override { return inner_.EntryIncluded(e); }
    int NextComment(char* line) override { return inner_.NextComment(line); }

private:
    ECopySource& inner_;
};

// The decimals of a number format such as %12.4lf: its precision, or C's 6 without one.
int PictureDecimals(const char* picture) {
    const char* p = std::strchr(picture, '%');
    if (!p) return 6;
    ++p;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p == '*' || (*p >= '0' && *p <= '9')) ++p;
    if (*p != '.') return 6;
    ++p;
    return *p >= '0' && *p <= '9' ? std::atoi(p) : 0;
}

void PutLE(std::vector<unsigned char>& o, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) o.push_back(static_cast<unsigned char>(v >> (8 * i) & 0xFF));
}

}  // namespace

void CopyDBF::Copy(ECopySource& source) {
    ColumnsSource columns(source);
    CopyTable(columns);
}

void CopyDBF::BeginTable(std::int64_t rows, std::int64_t columns) {
    records_ = rows > 0 ? rows - 1 : 0;
    fields_.assign(static_cast<std::size_t>(std::max<std::int64_t>(columns, 0)), Field());
    out_.clear();
}

CopyDBF::Field* CopyDBF::FieldOf(std::int64_t column) {
    if (column < 0 || column >= static_cast<std::int64_t>(fields_.size())) return nullptr;
    return &fields_[static_cast<std::size_t>(column)];
}

void CopyDBF::WriteColumnHeader(std::int64_t column, const char* text, int kind, int width, const CalendarInfo* calendar) {
    Field* f = FieldOf(column);
    if (!f) return;
    char t[kCellTextSize];
    TrimWrittenText(text, t, sizeof t);
    if (t[0] != '\0') {
        f->given = t;
        t[10] = '\0';
        for (char* p = t; *p; ++p) *p = lexical::UpperChar(*p);
        f->name = t;
        // Names that differ only after their first 10 characters become one field name.
        for (const Field& other : fields_)
            if (&other != f && other.name == f->name) {
                ReportWarning(Msg::DbfFieldNamesClash, other.given.c_str(), f->given.c_str(), f->name.c_str());
                break;
            }
        if (kind == 8 || kind == 9) {
            f->type = 'N';
            f->width = width;
            // The width of a picture such as %12.4lf.
            if (picture_[0] == '%' && picture_[1] >= '0' && picture_[1] <= '9') {
                const int w = std::atoi(picture_ + 1);
                if (w > 0) f->width = w;
            }
        } else {
            f->type = 'C';
            f->width = width;
        }
    } else {
        f->name = "DATE";
        const CalendarInfo c = calendar ? *calendar : commonCalendar;
        const bool days = (c.type == kCalDaysPerWeek || c.type == kCalEveryNDays) && c.panelKind == kPanelNone;
        f->type = days ? 'D' : 'C';
        f->width = days ? 8 : width;
    }
    f->width = std::clamp(f->width, 1, 254);
    // Room for the point and a digit before it; dBase allows at most 15 decimals.
    if (f->type == 'N') f->decimals = std::clamp(PictureDecimals(picture_), 0, std::clamp(f->width - 2, 0, 15));
}

void CopyDBF::EndRow(std::int64_t row) {
    if (row != 0) return;
    // The header, before the records.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<unsigned char> h;
    h.push_back(3);
    h.push_back(static_cast<unsigned char>(local.tm_year & 0xFF));
    h.push_back(static_cast<unsigned char>(local.tm_mon + 1));
    h.push_back(static_cast<unsigned char>(local.tm_mday));
    PutLE(h, static_cast<std::uint32_t>(records_), 4);
    std::uint32_t recordLength = 1;
    for (const Field& f : fields_) recordLength += static_cast<std::uint32_t>(f.width);
    PutLE(h, static_cast<std::uint32_t>(32 * fields_.size() + 33), 2);
    PutLE(h, recordLength, 2);
    h.resize(32, 0);
    for (const Field& f : fields_) {
        unsigned char d[32] = {};
        std::memcpy(d, f.name.c_str(), std::min<std::size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        h.insert(h.end(), d, d + 32);
    }
    h.push_back(0x0D);
    out_.insert(out_.begin(), h.begin(), h.end());
}

void CopyDBF::BeginRow(std::int64_t row) {
    if (row > 0) out_.push_back(' ');
}

void CopyDBF::PutCell(std::int64_t column, const std::string& text, bool right) {
    const Field* f = FieldOf(column);
    if (!f) return;
    const std::size_t w = static_cast<std::size_t>(f->width);
    std::string cell = text.substr(0, w);
    if (right)
        cell.insert(0, w - cell.size(), ' ');
    else
        cell.append(w - cell.size(), ' ');
    out_.insert(out_.end(), cell.begin(), cell.end());
}

void CopyDBF::WriteText(std::int64_t, std::int64_t column, const char* text) {
    PutCell(column, text ? text : "", false);
}

void CopyDBF::WriteInteger(std::int64_t, std::int64_t column, std::int64_t value) {
    char t[32];
    BufPrintf(t, sizeof t, "%ld", static_cast<long>(value));
    PutCell(column, t, true);
}

void CopyDBF::WriteReal(std::int64_t row, std::int64_t column, double value, int) {
    if (!IsValidValue(value)) return WriteEmpty(row, column);
    const Field* f = FieldOf(column);
    if (!f) return;
    // The field's decimals where they fit; fewer, then an exponent form, where they do not,
    // so that a wide value is never cut into another number.
    char t[kCellTextSize];
    for (int d = f->decimals; d >= 0; --d) {
        BufPrintf(t, sizeof t, "%.*lf", static_cast<long>(d), value);
        if (static_cast<int>(std::strlen(t)) <= f->width) return PutCell(column, t, true);
    }
    for (int d = 15; d >= 0; --d) {
        BufPrintf(t, sizeof t, "%.*le", static_cast<long>(d), value);
        if (static_cast<int>(std::strlen(t)) <= f->width) return PutCell(column, t, true);
    }
    // A field too narrow for any form of the value holds no value.
    WriteEmpty(row, column);
}

void CopyDBF::WriteEmpty(std::int64_t, std::int64_t column) {
    PutCell(column, "", false);
}

void CopyDBF::WriteDateLabel(std::int64_t row, std::int64_t column, const char* text) {
    const Field* f = FieldOf(column);
    if (!f) return;
    if (f->type == 'D') {
        int y = 0, m = 0, d = 0;
        char s1 = 0, s2 = 0;
        if (std::sscanf(text, "%d%c%d%c%d", &y, &s1, &m, &s2, &d) == 5) {
            if (y < 200) y += 1900;
            char t[32];
            BufPrintf(t, sizeof t, "%04d%02d%02d", static_cast<long>(y), static_cast<long>(m), static_cast<long>(d));
            return PutCell(column, t, false);
        }
        return WriteEmpty(row, column);
    }
    PutCell(column, text ? text : "", false);
}

void CopyDBF::EndTable() {
    out_.push_back(0x1A);
}

void CopyDBF::Finish() {
    UNIT* target = unit_ ? unit_->FinalTarget() : nullptr;
    std::FILE* f = target ? target->file : nullptr;
    if (!f || std::fwrite(out_.data(), 1, out_.size(), f) != out_.size()) RaiseErrorHere(Msg::WritingToFileFailed);
    std::fflush(f);
    if (unit_ && !unit_->IsFixed()) unit_->Close();
}
