/*
 * Reads a binary Excel workbook as a chain of records and hands out its cells one at a time.
 * OpenFile brings the whole stream into memory, settles the version from the first record, gathers
 * the workbook-wide tables and the sheet list, and selects a sheet. NextItem then walks that
 * sheet's records and turns each cell into a number, a missing value or classified text. Both move
 * through stream_ by the shared position pos_, which NextRecord advances. Date formats must be
 * known before the cell formats that use them, and shared strings before the cells that index
 * them.
 */
#include "formats/xls.h"

#include <algorithm>
#include <cstring>

#include "core/codepage.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/cdf.h"
#include "formats/cells.h"

namespace {

constexpr const char* kFormat = "Excel";
constexpr std::size_t kMaxCellText = 250;

enum : int {
    kBlank = 1, kInteger = 2, kNumber = 3, kLabel = 4, kBoolErr = 5, kFormula = 6, kString = 7,
    kBof = 9, kEof = 10, kFormatRecord = 30, kDateMode = 34, kContinue = 60, kXf3 = 67,
    kRk = 126, kBundleOffsets = 142, kBoundSheet = 133, kMulRk = 189, kMulBlank = 190,
    kRString = 214, kXf5 = 224, kSst = 252, kLabelSst = 253,
};

// A number format is a date format when, outside quoted and bracketed parts, it holds an
// m together with a d or a y.
bool IsDateFormatText(const std::string& text) {
    // Only the letters decide: "yyyy-mm" is a date, while "mm:ss" has an m but no d or y and stays
    // a number. Skipping brackets keeps the d of "[Red]" from counting.
    bool m = false, dy = false, quote = false, bracket = false;
    for (char c : text) {
        if (quote) { quote = c != '"'; continue; }
        if (bracket) { bracket = c != ']'; continue; }
        if (c == '"') quote = true;
        else if (c == '[') bracket = true;
        else if (c == 'm' || c == 'M') m = true;
        else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') dy = true;
    }
    return m && dy;
}

// The packed number of an RK value.
double RkValue(std::uint32_t v) {
    double x;
    // Bit 1 marks a signed 30-bit integer and bit 0 a value stored times 100. For 12345 with both
    // bits set, v is 49383: the shift gives 12345 and the result is 123.45.
    if (v & 2) {
        x = static_cast<double>(static_cast<std::int32_t>(v) >> 2);
    } else {
        // Otherwise the value is the upper half of a double whose lower bits are zero, with the
        // two flag bits masked out: 0x3FF00000 is 1.0, and 0x3FF00001 is 0.01.
        const std::uint64_t bits = static_cast<std::uint64_t>(v & ~3u) << 32;
        std::memcpy(&x, &bits, sizeof x);
    }
    return (v & 1) ? x * 0.01 : x;
}

}  // namespace

// The limit is the end of the stream, not of the record, so a caller that must stay inside a
// record compares with its length first.
std::uint16_t DataBIFF::U16(std::size_t at) const {
    if (at + 2 > stream_.size()) Damaged("a record is cut short");
    return static_cast<std::uint16_t>(stream_[at] | stream_[at + 1] << 8);
}
std::uint32_t DataBIFF::U32(std::size_t at) const {
    return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
}
double DataBIFF::F64(std::size_t at) const {
    if (at + 8 > stream_.size()) Damaged("a record is cut short");
    double x;
    // The bytes are copied as they stand, which relies on a host that stores doubles low byte
    // first, as the stream does.
    std::memcpy(&x, &stream_[at], sizeof x);
    return x;
}

void DataBIFF::Damaged(const char* what) const {
    RaiseDamagedSpreadsheet(kFormat, what);
}

// count characters from at, one byte each or two (UTF-16, taken into the engine's code
// page), not past end.
std::string DataBIFF::Text(std::size_t at, std::size_t end, std::size_t count, bool wide) const {
    std::string out;
    const std::size_t step = wide ? 2 : 1;
    // A count too large for the space is cut, not reported: ten wide characters with seven bytes
    // left give three. The cap of 250 also ends the loop, so callers cannot use the size of the
    // result to find where the stored text ends.
    for (std::size_t i = 0; i < count && at + step <= end && out.size() < kMaxCellText; ++i, at += step)
        out += wide ? Cp1252OfCodePoint(static_cast<char32_t>(stream_[at] | stream_[at + 1] << 8))
                    : static_cast<char>(stream_[at]);
    return out;
}

// The next record: false at the end of the stream. A record whose body runs past the end
// of the stream is damage.
bool DataBIFF::NextRecord(Record& r) {
    // Fewer than four bytes cannot hold a record header, so such a tail counts as the end and not
    // as damage.
    if (pos_ + 4 > stream_.size()) return false;
    const int raw = stream_[pos_] | stream_[pos_ + 1] << 8;
    const int high = raw >> 8, low = raw & 0xFF;
    // In the older numbering the high byte is a version and only the low byte names the record:
    // 0x0203 becomes type 3 with version byte 2. From 0x0800 on the whole number is the type,
    // except for the header record, where 0x0809 must still become kBof.
    r.type = high >= 8 && low != 9 ? raw : low;
    r.versionByte = high;
    r.length = U16(pos_ + 2);
    r.body = pos_ + 4;
    if (r.body + r.length > stream_.size()) Damaged("a record runs past the end of the stream");
    // The position already stands at the following record when the caller looks at this one, so a
    // body can be left unread.
    pos_ = r.body + r.length;
    return true;
}

void DataBIFF::ReadSharedStrings(const Record& first) {
    // The table and the CONTINUE records after it, as pieces of one byte sequence; a string
    // whose characters cross into the next piece starts that piece with a new width flag.
    std::vector<std::pair<std::size_t, std::size_t>> pieces{{first.body + 8, first.body + first.length}};
    Record r;
    // The loop has to read one record too many to see that the CONTINUE records are over. Going
    // back to save lets the caller read that record again.
    std::size_t save = pos_;
    while (NextRecord(r) && r.type == kContinue) {
        pieces.emplace_back(r.body, r.body + r.length);
        save = pos_;
    }
    pos_ = save;
    std::size_t piece = 0, at = pieces[0].first;
    auto available = [&] { return pieces[piece].second - at; };
    // The cursor moves to the next piece as soon as the current one is used up. A false result
    // means that the table ended before n bytes were skipped.
    auto advance = [&](std::size_t n) {  // skips n bytes that may cross pieces
        while (n > 0 && piece < pieces.size()) {
            const std::size_t k = std::min(n, available());
            at += k, n -= k;
            if (available() == 0 && piece + 1 < pieces.size()) at = pieces[++piece].first;
            else if (available() == 0) break;
        }
        return n == 0;
    };
    auto byte = [&](std::size_t n) { return stream_[at + n]; };
    const std::uint32_t total = U32(first.body + 4);
    for (std::uint32_t i = 0; i < total; ++i) {
        // A string that ended with its piece leaves the next string to the next piece.
        while (available() == 0 && piece + 1 < pieces.size()) at = pieces[++piece].first;
        // A table that stops early keeps the strings read so far. A cell that refers to a later
        // one is reported by the index check in NextItem.
        if (available() < 3) break;
        // The count is in characters, not bytes. Of the flags, 1 means two-byte characters, 4 a
        // block of extra data and 8 formatting runs; the sizes of the last two stand before the
        // characters, their contents after them.
        const std::size_t count = byte(0) | byte(1) << 8;
        int flags = byte(2);
        advance(3);
        std::size_t runs = 0, ext = 0;
        if (flags & 8) {
            if (available() < 2) break;
            runs = byte(0) | byte(1) << 8;
            advance(2);
        }
        if (flags & 4) {
            if (available() < 4) break;
            ext = byte(0) | byte(1) << 8 | byte(2) << 16 | static_cast<std::size_t>(byte(3)) << 24;
            advance(4);
        }
        std::string text;
        std::size_t left = count;
        bool ok = true;
        while (left > 0) {
            // The width is worked out anew for each piece. With ten wide characters and eight
            // bytes left, four are taken here; if the next piece starts with flag 0, the other six
            // take one byte each.
            const std::size_t width = (flags & 1) ? 2 : 1;
            const std::size_t n = std::min(left, available() / width);
            text += Text(at, pieces[piece].second, n, width == 2);
            // The cursor moves by the stored characters, not by what Text returned, so a string
            // over the cap still leaves it in the right place.
            at += n * width;
            left -= n;
            if (left == 0) break;
            if (piece + 1 >= pieces.size() || pieces[piece + 1].first >= pieces[piece + 1].second) { ok = false; break; }
            at = pieces[++piece].first;
            flags = (flags & ~1) | (byte(0) & 1);
            ++at;
        }
        if (!ok) break;
        // Text caps each piece separately, so a string joined from several pieces can still be too
        // long here.
        if (text.size() > kMaxCellText) text.resize(kMaxCellText);
        strings_.push_back(std::move(text));
        // Each formatting run takes 4 bytes: two runs and 10 bytes of extra data skip 18. Without
        // the skip the next string would be read from the middle of this data.
        if (!advance(4 * runs + ext)) break;
    }
}

// Called for the workbook globals and also from NextItem for the non-cell records of a sheet, so
// that a bare worksheet, which has no globals, still gets its formats. Record types it does not
// know are ignored.
void DataBIFF::HandleGlobal(const Record& r) {
    const std::size_t b = r.body, end = r.body + r.length;
    switch (r.type) {
    case kFormatRecord: {
        // Without an index in the record, a format is known by its place among the format records,
        // which is why formatCount_ goes up for each one, date or not.
        int index = formatCount_;
        std::size_t at = b;
        std::size_t count = 0;
        bool wide = false;
        if (r.versionByte != 0 || version_ >= 4) {
            index = U16(at);
            at += 2;
        }
        if (version_ == 8) {
            count = U16(at);
            wide = at + 2 < end && (stream_[at + 2] & 1);
            at += 3;
        } else {
            if (at >= end) Damaged("a number format is cut short");
            count = stream_[at++];
        }
        if (IsDateFormatText(Text(at, end, count, wide))) dateFormats_.push_back(index);
        ++formatCount_;
        break;
    }
    case kXf3:
    case kXf5: {
        // Version 2 cells are judged by the format number they carry themselves, so these records
        // are of no use there.
        if (r.type == kXf3 && version_ < 3) break;
        int format = 0;
        if (version_ >= 5) format = U16(b + 2);
        else if (r.length >= 2) format = stream_[b + 1];
        // The answer is fixed here, so a format record must come before the cell formats that name
        // it. One entry is added per record, date or not, because cells refer to them by position.
        dateXfs_.push_back(std::find(dateFormats_.begin(), dateFormats_.end(), format) != dateFormats_.end());
        break;
    }
    case kDateMode: system1904_ = r.length >= 2 && U16(b) == 1; break;
    case kSst:
        if (r.length < 8) Damaged("the shared-string table is cut short");
        ReadSharedStrings(r);
        break;
    default: break;
    }
}

int DataBIFF::OpenFile() {
    // Clears what an earlier file left, since formats, strings and sheets are all appended to.
    CloseFile();
    std::FILE* file = UnitFile(unit_);
    if (!file) return 0;
    CompoundFile container;
    if (container.Open(file)) {
        CompoundEntry e;
        bool found = false;
        while (!found && container.NextEntry(e))
            found = e.type == 2 && (StrCmpNoCase(e.name.c_str(), "Workbook") == 0 || StrCmpNoCase(e.name.c_str(), "Book") == 0);
        if (!found) RaiseNotSpreadsheet(kFormat);
        stream_.resize(e.size);
        // The second resize cuts the stream to the bytes really read, so later bounds checks do
        // not count unread space.
        stream_.resize(container.Read(stream_.data(), 1, e.size, e));
    } else {
        stream_ = ReadWholeFile(file, kFormat);
    }
    pos_ = 0;
    // The first record must be a header, whatever else the file holds.
    if (stream_.size() < 4 || stream_[0] != kBof) RaiseNotSpreadsheet(kFormat);
    Record r;
    if (!NextRecord(r) || r.type != kBof) RaiseNotSpreadsheet(kFormat);
    switch (r.versionByte) {
    case 0x00: version_ = 2; break;
    case 0x02: version_ = 3; break;
    case 0x04: version_ = 4; break;
    case 0x08: version_ = 5; break;
    default: RaiseNotSpreadsheet(kFormat);
    }
    if (r.length < 4) RaiseNotSpreadsheet(kFormat);
    // Versions 5 and 8 share the version byte 8; the first word of the header body tells them
    // apart.
    if (U16(r.body) == 0x0600) version_ = 8;
    const int substream = U16(r.body + 2);
    // These built-in date formats are known by number alone, so no format record is needed to
    // announce them.
    if (version_ >= 5)
        for (int f : {14, 15, 16, 17, 22}) dateFormats_.push_back(f);
    if (substream == 5) {
        bool ended = false;
        while (!ended && NextRecord(r)) {
            if (r.type == kEof) ended = true;
            else if (r.type == kBoundSheet) {
                if (r.length < 8) Damaged("a sheet record is cut short");
                const unsigned char* p = &stream_[r.body];
                // Only visible worksheets pass; hidden sheets, charts and macro sheets never enter
                // the list, so they cannot be selected by name.
                if (p[4] != 0 || p[5] != 0) continue;
                SheetEntry s;
                s.offset = U32(r.body);
                const std::size_t n = p[6];
                // The version 8 name has a width byte before its characters, which moves its start
                // from byte 7 to byte 8.
                s.name = version_ == 8 ? Text(r.body + 8, r.body + r.length, n, p[7] & 1) : Text(r.body + 7, r.body + r.length, n, false);
                sheets_.push_back(std::move(s));
            } else {
                HandleGlobal(r);
            }
        }
    } else if (substream == 256) {
        // A version-4 workbook: bundles of sheets, from the offset the globals give.
        std::size_t at = 0;
        bool found = false;
        while (!found && NextRecord(r)) {
            if (r.type == kBundleOffsets && r.length >= 4) at = U32(r.body), found = true;
            else HandleGlobal(r);
        }
        if (!found) Damaged("the workbook names no sheet");
        // Every step reads at least one 4-byte record header, so a walk with more steps than a
        // quarter of the stream's bytes cannot be a true chain.
        for (std::size_t steps = 0;; ++steps) {
            if (at >= stream_.size() || steps > stream_.size() / 4) Damaged("the sheet bundles run past the stream");
            pos_ = at;
            if (!NextRecord(r) || r.length < 4) Damaged("a sheet bundle is cut short");
            const std::size_t distance = U32(r.body);
            const std::size_t bof = pos_;
            if (!NextRecord(r) || r.type != kBof || r.length < 4) Damaged("a sheet bundle is cut short");
            // The first bundle that holds a worksheet is taken. Others are passed over by the
            // distance counted from their header: a header at 500 with distance 300 leads to 800.
            if (U16(r.body + 2) == 16) {
                SheetEntry s;
                s.offset = static_cast<std::int64_t>(bof);
                sheets_.push_back(s);
                break;
            }
            if (distance == 0) Damaged("the sheet bundles run past the stream");
            at = bof + distance;
        }
    } else {
        sheets_.push_back(SheetEntry());
    }
    // A sheet that SHEET names must be there: a bare worksheet, or a version-4 workbook,
    // has no sheet of a name, and any name given is one it cannot find.
    const int chosen = FindSelectedSheet(sheets_, !sheetName.empty(), sheetName);
    if (chosen < 0) {
        if (sheets_.empty()) RaiseNotSpreadsheet(kFormat);
        RaiseNoWorksheet(sheetName);
    }
    SelectSheet(chosen);
    labels = 1;
    optionSet = 51;
    return 1;
}

// An index outside the list returns 0 and leaves the position alone. On success the position is
// just past the sheet's header, ready for NextItem.
int DataBIFF::SelectSheet(int i) {
    if (i < 0 || i >= static_cast<int>(sheets_.size())) return 0;
    const std::int64_t offset = sheets_[static_cast<std::size_t>(i)].offset;
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= stream_.size()) Damaged("a sheet lies outside the stream");
    sheetOffset_ = static_cast<std::size_t>(offset);
    pos_ = sheetOffset_;
    // A run left over from another sheet would otherwise be served first by NextItem.
    runCount_ = runNext_ = 0;
    // The sheet's own BOF (a bare worksheet's BOF was read while opening).
    Record r;
    if (pos_ != 0) {
        if (!NextRecord(r) || r.type != kBof) Damaged("a sheet does not start with its header");
    } else {
        NextRecord(r);
    }
    return 1;
}

bool DataBIFF::IsDateXf(const Record& r, std::size_t at) const {
    // Tells whether the cell carries a 2-byte index into dateXfs_ or three attribute bytes.
    // NextItem uses the same test to find the value, so the two must change together.
    const bool xf16 = r.versionByte != 0 || r.type == kMulRk || r.type == kRString || r.type == kLabelSst ||
                      (r.type == kFormula && version_ >= 5);
    if (xf16) {
        const std::size_t xf = U16(at);
        return xf < dateXfs_.size() && dateXfs_[xf];
    }
    if (at + 2 > stream_.size()) return false;
    // The format number is the low six bits of the second attribute byte: 0x4E gives 14.
    const int format = stream_[at + 1] & 0x3F;
    return std::find(dateFormats_.begin(), dateFormats_.end(), format) != dateFormats_.end();
}

int DataBIFF::NumberItem(double value, bool dateFormatted) {
    // A date leaves as text such as 1900:03:01 for serial 61 and is classified like any other
    // text. A missing value skips this and is returned as missing.
    if (dateFormatted && IsValidValue(value)) {
        char date[32];
        SerialDateText(value, system1904_, false, date, sizeof date);
        return TextItem(date);
    }
    currentNumber = value;
    numberReady = true;
    return IsValidValue(value) ? kCellReal : kCellMissing;
}

int DataBIFF::TextItem(const std::string& text) {
    SetCellText(text.c_str());
    QuoteCellText();
    numberReady = false;
    // The kind returned depends on what the text looks like, not on the record it came from.
    return ClassifyCellText(CellTextBuffer(), &dateStats);
}

int DataBIFF::NextItem(std::int64_t& row, std::int64_t& column) {
    if (runNext_ < runCount_) {
        // Entries of six bytes, a 2-byte format index and a 4-byte packed number, follow the row
        // and first column. Entry 2 starts at body + 16, has its number at body + 18 and belongs
        // to runColumn_ + 2.
        const std::size_t at = run_.body + 4 + 6 * runNext_;
        row = runRow_;
        column = runColumn_ + static_cast<std::int64_t>(runNext_++);
        return NumberItem(RkValue(U32(at + 2)), IsDateXf(run_, at));
    }
    Record r;
    while (NextRecord(r)) {
        const std::size_t b = r.body, end = r.body + r.length;
        if (r.type == kEof) return kCellEndOfFile;
        const bool cell = (r.type >= kInteger && r.type <= kFormula) || r.type == kRk || r.type == kMulRk ||
                          r.type == kRString || r.type == kLabelSst;
        if (!cell) {
            if (r.type != kBlank && r.type != kMulBlank) HandleGlobal(r);
            continue;
        }
        if (r.length < 6) Damaged("a cell record is cut short");
        row = U16(b);
        column = U16(b + 2);
        const bool xf16 = r.versionByte != 0 || r.type == kMulRk || r.type == kRString || r.type == kLabelSst ||
                          (r.type == kFormula && version_ >= 5);
        // Row and column take four bytes and the attributes two or three, so the value starts at
        // byte 6 or 7.
        const std::size_t value = b + 4 + (xf16 ? 2 : 3);
        switch (r.type) {
        case kInteger: return NumberItem(U16(value), IsDateXf(r, b + 4));
        case kNumber: return NumberItem(F64(value), IsDateXf(r, b + 4));
        case kRk: return NumberItem(RkValue(U32(value)), IsDateXf(r, b + 4));
        case kMulRk:
            if (r.length < 12) Damaged("a cell record is cut short");
            run_ = r;
            runRow_ = row;
            runColumn_ = column;
            // Beside the entries the record holds row, first column and last column, six bytes in
            // all: a length of 24 means three cells. The check for 12 guarantees at least one, so
            // the call below returns from the run at once.
            runCount_ = (r.length - 6) / 6;
            runNext_ = 0;
            return NextItem(row, column);
        case kBoolErr:
            if (value + 2 > end) Damaged("a cell record is cut short");
            // A nonzero second byte marks an error code, which becomes a missing value; otherwise
            // the first byte is the logical value as a number.
            if (stream_[value + 1]) return NumberItem(MissingValue, false);
            return NumberItem(stream_[value], false);
        case kLabel:
        case kRString: {
            const bool longLength = r.versionByte != 0 || r.type == kRString;
            if (value + (longLength ? 2 : 1) > end) Damaged("a cell record is cut short");
            const std::size_t count = longLength ? U16(value) : stream_[value];
            std::size_t at = value + (longLength ? 2 : 1);
            bool wide = false;
            if (version_ == 8 && at < end) {
                wide = r.type == kLabel ? (stream_[at++] & 1) : false;
                if (r.type == kRString) wide = false;
            }
            return TextItem(Text(at, end, count, wide));
        }
        case kLabelSst: {
            const std::uint32_t index = U32(value);
            if (index >= strings_.size()) Damaged("a shared-string index is out of range");
            return TextItem(strings_[index]);
        }
        case kFormula: {
            if (value + 8 > end) Damaged("a cell record is cut short");
            const unsigned char* v = &stream_[value];
            // Two 0xFF bytes at the top mean that the result is not a number; the first byte then
            // gives its kind.
            if (v[6] != 0xFF || v[7] != 0xFF) return NumberItem(F64(value), IsDateXf(r, b + 4));
            switch (v[0]) {
            case 0: {
                // The text result stands in the STRING record that follows.
                Record s;
                // Other records may stand between the formula and its text, and they are passed
                // over. If the stream runs out, s keeps the last record read, which the test after
                // the loop catches.
                while (NextRecord(s) && s.type != kString)
                    if (s.type == kEof) return kCellEndOfFile;
                if (s.type != kString) return kCellEndOfFile;
                const bool longLength = !(s.versionByte == 0 && version_ <= 4);
                const std::size_t send = s.body + s.length;
                if (s.body + (longLength ? 2 : 1) > send) Damaged("a cell record is cut short");
                const std::size_t count = longLength ? U16(s.body) : stream_[s.body];
                std::size_t at = s.body + (longLength ? 2 : 1);
                bool wide = false;
                if (version_ == 8 && at < send) wide = stream_[at++] & 1;
                return TextItem(Text(at, send, count, wide));
            }
            case 1: return NumberItem(static_cast<signed char>(v[2]), false);
            case 3: return kCellNone;
            default: return NumberItem(MissingValue, false);
            }
        }
        default: break;
        }
    }
    // A sheet without a closing record ends quietly with the stream.
    return kCellEndOfFile;
}

void DataBIFF::CloseFile() {
    stream_.clear();
    stream_.shrink_to_fit();
    pos_ = 0;
    version_ = 0;
    system1904_ = false;
    dateFormats_.clear();
    dateXfs_.clear();
    formatCount_ = 0;
    strings_.clear();
    sheets_.clear();
    // Equal counters are enough to retire run_, which NextItem reads only while runNext_ is below
    // runCount_.
    runCount_ = runNext_ = 0;
}
