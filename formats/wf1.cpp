/*
 * Turns an EViews WF1 workfile, held whole in memory, into a stream of table cells. OpenFile reads
 * the header and sets up the table's size and calendar; NextItem then hands out one cell per call,
 * column by column: first a date column if the file is dated, then for each series its name in row
 * 0 and its values below. NextSeries moves along the directory and leaves the row range and value
 * offset that NextItem reads from. Positions and counts live in members, so OpenFile has to
 * succeed before the first NextItem.
 */
#include "formats/wf1.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/xlsbook.h"
#include "sources/formatio/printf.h"

namespace {

constexpr const char* kFormat = "EViews WF1";
constexpr char kSignature[] = "New MicroTSP Workfile";  // with its NUL, 22 bytes
constexpr std::size_t kHeaderBytes = 24 + 144;
constexpr std::size_t kEntryBytes = 70;
constexpr std::size_t kSeriesHeaderBytes = 22;
constexpr int kSeriesObject = 44;

// Built byte by byte, low byte first, so the result doesn't depend on the host's byte order. The
// casts come before the shifts because a byte of 128 or more shifted by 24 would overflow a signed
// int.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

unsigned U16(const unsigned char* p) {
    return static_cast<unsigned>(p[0] | p[1] << 8);
}

}  // namespace

int DataWF1::OpenFile() {
    CloseFile();
    if (!ReadUnitBytes(unit_, kFormat, bytes_)) return 0;
    // The size test comes first: the comparison and the fixed header offsets read below have no
    // bounds check of their own.
    if (bytes_.size() < kHeaderBytes || std::memcmp(bytes_.data(), kSignature, sizeof kSignature) != 0)
        RejectUnitFile(unit_, kFormat);
    const unsigned char* h = bytes_.data();
    directory_ = static_cast<std::size_t>(U32(h + 80)) + 24;
    entriesLeft_ = U32(h + 114);
    const int frequency = static_cast<int>(U16(h + 124));
    const int startPeriod = static_cast<int>(U16(h + 126));
    // The low 16 bits are taken as signed, so 0xFFFF gives -1 and not 65535.
    const int startYear = static_cast<int>(static_cast<std::int16_t>(U32(h + 128) & 0xFFFF));
    observations_ = U32(h + 140);
    // Entries that cannot lie inside the file are not looked for.
    const std::int64_t fit = static_cast<std::int64_t>(bytes_.size() / kEntryBytes);
    if (entriesLeft_ > fit) entriesLeft_ = fit;
    // A value takes 8 bytes, so a 1000-byte file is held to 125 rows. This also bounds the date
    // column, which is generated and not read from the file.
    if (observations_ > static_cast<std::int64_t>(bytes_.size() / 8)) observations_ = static_cast<std::int64_t>(bytes_.size() / 8);
    calendar_ = CalendarInfo();
    // The frequency test also guards the division and remainder by frequency in NextItem.
    dated_ = startPeriod != 0 && frequency >= 1 && startPeriod <= frequency;
    if (dated_) {
        calendar_.type = kCalPeriodsPerYear;
        calendar_.frequency = frequency;
        calendar_.startYear = static_cast<std::int16_t>(startYear);
        calendar_.startPeriod = static_cast<std::int16_t>(startPeriod);
        calendar_.startDay = 1;
        calendar_.base = 0;
    }
    organization = 0;
    labels = 1;
    optionSet = 1;
    rows = observations_ + 1;
    // An upper bound, since NextSeries passes over entries that are not series and these get no
    // column.
    columns = entriesLeft_ + (dated_ ? 1 : 0);
    row_ = 0;
    column_ = 0;
    inSeries_ = false;
    valuesListed_ = 0;
    return 1;
}

void DataWF1::DetectDates() {
    fileDates = 0;
    if (!dated_) return;
    fileCalendar = calendar_;
    fileDates = 1;
    datesDetected = true;
}

// Advances to the next series entry; false means the directory is used up. The position moves on
// before the entry is examined, so skipping one cannot loop.
bool DataWF1::NextSeries() {
    while (entriesLeft_ > 0) {
        --entriesLeft_;
        const std::size_t at = directory_;
        directory_ += kEntryBytes;
        // A directory or a series that runs past the end of the file: the file was cut.
        if (at > bytes_.size() || kEntryBytes > bytes_.size() - at)
            RaiseErrorHere(Msg::FileDamaged, kFormat, "its directory runs past the end of the file");
        const unsigned char* e = &bytes_[at];
        if (static_cast<int>(U16(e + 64)) != kSeriesObject) continue;
        const std::size_t header = U32(e + 16);
        // Written as a subtraction after the size test, so that a huge offset cannot wrap around
        // and pass.
        if (header > bytes_.size() || kSeriesHeaderBytes > bytes_.size() - header)
            RaiseErrorHere(Msg::FileDamaged, kFormat, "a series runs past the end of the file");
        const unsigned char* d = &bytes_[header];
        // The name field may fill all 32 bytes without a NUL, hence the extra byte.
        char name[33];
        std::memcpy(name, e + 24, 32);
        name[32] = '\0';
        SetCellText(name);
        firstRow_ = static_cast<std::int32_t>(U32(d + 4));
        lastRow_ = static_cast<std::int32_t>(U32(d + 16));
        values_ = header + kSeriesHeaderBytes;
        // The rows lie inside the table, and their values inside the file.
        if (firstRow_ < 1) firstRow_ = 1;
        if (lastRow_ > observations_) lastRow_ = observations_;
        const std::int64_t room = static_cast<std::int64_t>((bytes_.size() - values_) / 8);
        if (lastRow_ - firstRow_ + 1 > room) RaiseErrorHere(Msg::FileDamaged, kFormat, "a series runs past the end of the file");
        // Series do not share their headers and values: a directory whose series would
        // take more bytes than the file has is damaged (it could repeat one block of
        // values without end).
        valuesListed_ += static_cast<std::int64_t>(kSeriesHeaderBytes) + 8 * std::max<std::int64_t>(lastRow_ - firstRow_ + 1, 0);
        if (valuesListed_ > static_cast<std::int64_t>(bytes_.size()))
            RaiseErrorHere(Msg::FileDamaged, kFormat, "its series hold more values than the file");
        return true;
    }
    return false;
}

int DataWF1::NextItem(std::int64_t& row, std::int64_t& column) {
    numberReady = false;
    if (dated_ && column_ == 0) {
        if (row_ == 0) row_ = 1;
        if (row_ <= observations_) {
            // The date of entry row_ on the file's calendar.
            const std::int64_t p = calendar_.startPeriod - 1 + (row_ - 1);
            char text[40];
            BufPrintf(text, sizeof text, "%ld:%ld", static_cast<long>(calendar_.startYear + p / calendar_.frequency),
                      static_cast<long>(p % calendar_.frequency + 1));
            SetCellText(text);
            row = row_++;
            column = 0;
            return kCellDate2;
        }
        column_ = 1;
        row_ = 0;
    }
    for (;;) {
        // A series with no rows still delivers its name, then the loop goes on to the next column.
        if (!inSeries_) {
            if (!NextSeries()) return kCellEndOfFile;
            inSeries_ = true;
            row = 0;
            column = column_;
            row_ = firstRow_;
            return kCellText;
        }
        if (row_ <= lastRow_) {
            double x;
            // Copied because the offset need not be aligned for a double.
            std::memcpy(&x, &bytes_[values_ + static_cast<std::size_t>(row_ - firstRow_) * 8], sizeof x);
            // The value 1e-37 is read as missing, like any value that IsValidValue refuses.
            currentNumber = (x == 1e-37 || !IsValidValue(x)) ? MissingValue : x;
            numberReady = true;
            row = row_++;
            column = column_;
            return IsValidValue(currentNumber) ? kCellReal : kCellMissing;
        }
        inSeries_ = false;
        ++column_;
    }
}

void DataWF1::CloseFile() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    // With no entries left, NextSeries returns false before it touches the emptied bytes.
    entriesLeft_ = 0;
    inSeries_ = false;
}
