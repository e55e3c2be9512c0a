// The record layer of the native data file.
#include "formats/vkdfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_18xx.h"

namespace {

// Little-endian fields of a record image.
std::int32_t Get32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more
    // shifted by 24 would not fit a signed int. The final cast restores the sign, so FF FF FF FF
    // reads as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
std::int16_t Get16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
// Going through unsigned makes the shifts well defined for negative values; -2 is stored as FE FF
// FF FF, which Get32 turns back into -2.
void Put32(unsigned char* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(u >> (8 * k));
}
void Put16(unsigned char* p, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
}
// Builds the 64-bit pattern from the highest byte down, so the result does not depend on the
// machine's byte order. memcpy then reinterprets the bits without breaking the aliasing rules.
double GetDouble(const unsigned char* p) {
    std::uint64_t u = 0;
    for (int k = 7; k >= 0; --k) u = u << 8 | p[k];
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
void PutDouble(unsigned char* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(u >> (8 * k));
}

// Copies up to n characters, stopping at a NUL; the rest of the field is filled.
void CopyText(char* out, const unsigned char* in, std::size_t n, std::size_t field, char fill) {
    std::size_t k = 0;
    for (; k < n && in[k] != 0; ++k) out[k] = static_cast<char>(in[k]);
    for (; k < field; ++k) out[k] = fill;
}

// Because this never returns, a caller can write a check as a lone statement and rely on the
// condition in the code after it.
[[noreturn]] void BadRecord() { RaiseErrorHere(Msg::DataFileHoldsBadRecord); }

// Records the read cache takes at once (64 KiB), from a multiple of it on.
constexpr std::int64_t kCacheRecords = 256;
// Data records that may wait for Flush (4 MiB); past that they go out at once.
constexpr std::size_t kWaitingDataLimit = 16384;

}  // namespace

// Gives 0 for a null stream, a failed seek, a file shorter than one record or a wrong signature.
// The fourth byte decides the version: 'S' gives 3 and '4' gives 4. Other characters give other
// numbers, even negative ones, so callers must compare with the exact versions they handle. The
// stream is left after the first record.
int IdentifyVkdFile(std::FILE* stream) {
    unsigned char bytes[kVkdRecordBytes];
    if (!stream || std::fseek(stream, 0, SEEK_SET) != 0) return 0;
    if (std::fread(bytes, 1, kVkdRecordBytes, stream) != kVkdRecordBytes) return 0;
    if (std::memcmp(bytes, "VKD", 3) != 0) return 0;
    if (bytes[3] == 'S') return 3;
    return bytes[3] - '0';
}

// Records.

bool VkdFile::ReadRecord(std::int32_t n, unsigned char* bytes) const {
    if (!stream_ || n < 1 || n > kVkdMaxRecords) return false;
    if (!waitingAt_.empty())
        if (const auto at = waitingAt_.find(n); at != waitingAt_.end()) {
            std::memcpy(bytes, waitingBytes_.data() + at->second * kVkdRecordBytes, kVkdRecordBytes);
            return true;
        }
    if (n < cacheFirst_ || n >= cacheFirst_ + cacheCount_) {
        // Blocks start at records 1, 257, 513 and so on. For n = 300, 299 / 256 * 256 + 1 gives
        // 257, so records 257 to 512 are read at once.
        const std::int64_t first = (n - 1) / kCacheRecords * kCacheRecords + 1;
        cache_.resize(static_cast<std::size_t>(kCacheRecords * kVkdRecordBytes));
        // Emptied before the seek, so a failure cannot leave the old count describing a block that
        // is no longer valid.
        cacheCount_ = 0;
        // The seek also serves the C library's rule that a stream used for both reading and
        // writing must be repositioned between the two.
        if (std::fseek(stream_, static_cast<long>((first - 1) * kVkdRecordBytes), SEEK_SET) != 0) return false;
        cacheFirst_ = first;
        // Near the end of the file fewer records arrive. The count takes in whole records only,
        // and the test below then refuses an n beyond them.
        cacheCount_ = static_cast<std::int64_t>(std::fread(cache_.data(), kVkdRecordBytes, kCacheRecords, stream_));
        if (n >= cacheFirst_ + cacheCount_) return false;
    }
    std::memcpy(bytes, cache_.data() + (n - cacheFirst_) * kVkdRecordBytes, kVkdRecordBytes);
    return true;
}

// Queues a record image instead of writing it. Version 3 files are only read here, so for them the
// call does nothing. A record written twice before it goes out keeps its one slot, and the later
// image and kind replace the earlier ones.
void VkdFile::WriteRecord(std::int32_t n, const unsigned char* bytes, RecordKind kind) {
    if (version_ != 4) return;
    if (n < 1 || n > kVkdMaxRecords) RaiseErrorHere(Msg::FailedOnDataFile, "Seek", static_cast<long>(n));
    if (waiting_.empty()) {
        waiting_.reserve(kWaitingDataLimit + 64);
        waitingBytes_.reserve((kWaitingDataLimit + 64) * kVkdRecordBytes);
        waitingAt_.reserve(kWaitingDataLimit + 64);
    }
    // The new slot's index is the present size of waiting_. The entry in waitingAt_, the element
    // of waiting_ and the image in waitingBytes_ must keep the same index, as lookups and writes
    // go from one to another by it.
    const auto [at, added] = waitingAt_.try_emplace(n, waiting_.size());
    if (added) {
        waiting_.push_back(WaitingRecord{n, kind});
        waitingBytes_.insert(waitingBytes_.end(), bytes, bytes + kVkdRecordBytes);
    } else {
        // Takes the old kind out of the count before the new one is added below. A freed series
        // header that is used again for data thus counts once, as data.
        if (waiting_[at->second].kind == RecordKind::kData) --waitingData_;
        waiting_[at->second].kind = kind;
        std::memcpy(waitingBytes_.data() + at->second * kVkdRecordBytes, bytes, kVkdRecordBytes);
    }
    if (kind == RecordKind::kData && ++waitingData_ >= kWaitingDataLimit) WriteWaiting(RecordKind::kData);
}

// Writes out the waiting records whose kind is not above last, by ascending kind and then by
// record number, and keeps the others queued.
void VkdFile::WriteWaiting(RecordKind last) {
    std::vector<std::size_t> order;
    order.reserve(waiting_.size());
    for (std::size_t k = 0; k < waiting_.size(); ++k)
        if (waiting_[k].kind <= last) order.push_back(k);
    // Kind comes before number, so that every record of a lower kind is handed to the stream
    // before the first of a higher one.
    const auto before = [this](std::size_t a, std::size_t b) {
        const WaitingRecord &x = waiting_[a], &y = waiting_[b];
        return x.kind != y.kind ? x.kind < y.kind : x.n < y.n;
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) std::sort(order.begin(), order.end(), before);
    // Records of one kind with consecutive numbers, held one after another, go out in one
    // write straight from where they wait.
    for (std::size_t k = 0; k < order.size();) {
        // A run needs consecutive record numbers and consecutive slots, because one fwrite takes
        // one stretch of memory. With records 5, 6 and 9 in slots 0, 1 and 2, the first write
        // covers 5 and 6 and the second covers 9.
        std::size_t end = k + 1;
        while (end < order.size() && waiting_[order[end]].kind == waiting_[order[k]].kind &&
               waiting_[order[end]].n == waiting_[order[end - 1]].n + 1 && order[end] == order[end - 1] + 1)
            ++end;
        const std::int32_t first = waiting_[order[k]].n;
        if (std::fseek(stream_, static_cast<long>(first - 1) * kVkdRecordBytes, SEEK_SET) != 0)
            RaiseErrorHere(Msg::FailedOnDataFile, "Seek", static_cast<long>(first));
        const std::size_t bytes = (end - k) * kVkdRecordBytes;
        if (std::fwrite(waitingBytes_.data() + order[k] * kVkdRecordBytes, 1, bytes, stream_) != bytes)
            RaiseErrorHere(Msg::WritingToFileFailed);
        k = end;
    }
    // What the cache holds may have been written over.
    cacheCount_ = 0;
    // The records still waiting move to the front, in their order.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < waiting_.size(); ++k) {
        // The test is the exact opposite of the one that filled order, so a record is either
        // written above or kept here. As kept never passes k, no image is overwritten before it
        // has been moved.
        if (waiting_[k].kind <= last) continue;
        if (kept != k) {
            waiting_[kept] = waiting_[k];
            std::memmove(waitingBytes_.data() + kept * kVkdRecordBytes, waitingBytes_.data() + k * kVkdRecordBytes, kVkdRecordBytes);
        }
        ++kept;
    }
    waiting_.resize(kept);
    waitingBytes_.resize(kept * kVkdRecordBytes);
    // Moving records changes their slots, so the map and the data count are rebuilt from what
    // remains.
    waitingAt_.clear();
    waitingData_ = 0;
    for (std::size_t k = 0; k < waiting_.size(); ++k) {
        waitingAt_.emplace(waiting_[k].n, k);
        if (waiting_[k].kind == RecordKind::kData) ++waitingData_;
    }
}

// Discards queued records without writing them, and empties the read cache too, so nothing from
// one stream can answer reads on another.
void VkdFile::ForgetWaiting() {
    waiting_.clear();
    waitingBytes_.clear();
    waitingAt_.clear();
    waitingData_ = 0;
    cacheCount_ = 0;
}

// A link read from the file must name a record the file has (not the file header).
void VkdFile::CheckRecordNumber(std::int32_t n) const {
    if (n < 2 || n > header_.recordCount) BadRecord();
}

// Fills s from either layout and brings version 3 fields to the version 4 form, so the rest of the
// class handles one kind of header. It raises an error if the record cannot be read or its counts
// or links cannot be true.
void VkdFile::ReadSeriesRecord(std::int32_t n, VkdSeriesHeader& s) const {
    unsigned char b[kVkdRecordBytes];
    CheckRecordNumber(n);
    if (!ReadRecord(n, b)) BadRecord();
    if (version_ == 3) {
        s.previous = Get16(b);
        s.next = Get16(b + 2);
        s.firstData = Get16(b + 8);
        // The older layout has 8 characters of name. They are padded to 16 with blanks, and NULs
        // among the first 8 become blanks as well, to match names set by SetSeriesName.
        CopyText(s.name, b + 10, 8, 8, '\0');
        for (int k = 8; k < 16; ++k) s.name[k] = ' ';
        for (int k = 0; k < 8; ++k)
            if (s.name[k] == '\0') s.name[k] = ' ';
        const int kind = Get16(b + 20);
        const int p = Get16(b + 22);
        CalendarInfo& c = s.calendar;
        c.panelKind = kPanelNone;
        c.entriesPerIndividual = 0;
        c.labelWidth = 0;
        c.startYear = Get16(b + 24);
        c.startPeriod = Get16(b + 26);
        c.startDay = Get16(b + 28);
        switch (kind) {
        case 1:
            c.type = kCalUndated, c.base = 1, c.frequency = 1, c.startYear = 1, c.startPeriod = 0, c.startDay = 0;
            break;
        case 2: c.type = kCalPeriodsPerYear, c.frequency = p, c.base = 0; break;
        case 3:
            // A day count of 0, or more than a week, has no calendar.
            if (p < 1 || p > 7) BadRecord();
            // p is a number of days per week. 5 has its own calendar type; others become a step in
            // days by whole division: 1 gives every 7 days, 2 gives 3, and 7 gives 1.
            c.type = p == 5 ? kCalDaysPerWeek : kCalEveryNDays;
            c.frequency = p == 5 ? 5 : 7 / p;
            // The start date must already be in c, since the day number is worked out from it.
            c.base = static_cast<std::int32_t>(DayNumber(c.startYear, c.startPeriod, c.startDay));
            break;
        case 4:
            if (p < 1) BadRecord();
            c.panelKind = kPanelIndividuals, c.entriesPerIndividual = p;
            // This is the number of decimal digits in p: for 120, log10 is about 2.08, adding 1
            // gives 3.08, and the cast cuts it to 3.
            c.labelWidth = static_cast<std::int16_t>(std::log10(static_cast<double>(p)) + 1.0);
            c.type = kCalIrregular, c.base = 1, c.frequency = 1, c.startYear = 1, c.startPeriod = 0, c.startDay = 0;
            break;
        default: break;
        }
        s.valueCount = Get16(b + 36);
        s.commentCount = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[38] | b[39] << 8));
        CopyText(s.comments[0], b + 48, 80, 80, '\0');
        CopyText(s.comments[1], b + 128, 80, 80, '\0');
    } else {
        s.previous = Get32(b);
        s.next = Get32(b + 4);
        s.firstData = Get32(b + 12);
        std::memcpy(s.name, b + 16, 16);
        CalendarInfo& c = s.calendar;
        c.base = Get32(b + 32);
        c.panelKind = Get16(b + 36);
        c.entriesPerIndividual = Get32(b + 38);
        c.type = Get16(b + 42);
        c.frequency = Get32(b + 44);
        c.labelWidth = Get16(b + 48);
        c.startYear = Get16(b + 50);
        c.startPeriod = Get16(b + 52);
        c.startDay = Get16(b + 54);
        // An undated series gets fixed start fields whatever the record holds, the same values
        // that the version 3 branch sets.
        if (c.type == kCalUndated) c.frequency = 1, c.startYear = 1, c.startPeriod = 0, c.startDay = 0;
        s.valueCount = Get32(b + 56);
        s.commentCount = Get16(b + 68);
        std::memcpy(s.comments[0], b + 86, 80);
        std::memcpy(s.comments[1], b + 166, 80);
    }
    // A count no chain of this file could hold, or links outside it, mark a damaged header.
    if (s.valueCount < 0 || s.valueCount > static_cast<std::int64_t>(header_.recordCount) * kVkdValuesPerRecord) BadRecord();
    // A wrong comment count is brought into range instead of being refused; there are just two
    // comment lines to index.
    if (s.commentCount < 0 || s.commentCount > 2) s.commentCount = s.commentCount < 0 ? 0 : 2;
    if (s.previous < 0 || s.previous > header_.recordCount || s.next < 0 || s.next > header_.recordCount ||
        s.firstData < 0 || s.firstData > header_.recordCount)
        BadRecord();
}

// The offsets must stay the same as in the version 4 branch of ReadSeriesRecord. Bytes that belong
// to no field, such as 8 to 11, go out as zeros because the buffer starts cleared.
void VkdFile::WriteSeriesRecord(std::int32_t n, const VkdSeriesHeader& s) {
    unsigned char b[kVkdRecordBytes] = {};
    Put32(b, s.previous);
    Put32(b + 4, s.next);
    Put32(b + 12, s.firstData);
    std::memcpy(b + 16, s.name, 16);
    const CalendarInfo& c = s.calendar;
    Put32(b + 32, c.base);
    Put16(b + 36, c.panelKind);
    Put32(b + 38, c.entriesPerIndividual);
    Put16(b + 42, c.type);
    Put32(b + 44, c.frequency);
    Put16(b + 48, c.labelWidth);
    Put16(b + 50, c.startYear);
    Put16(b + 52, c.startPeriod);
    Put16(b + 54, c.startDay);
    Put32(b + 56, s.valueCount);
    Put16(b + 68, s.commentCount);
    std::memcpy(b + 86, s.comments[0], 80);
    std::memcpy(b + 166, s.comments[1], 80);
    WriteRecord(n, b, RecordKind::kSeriesHeader);
}

// Replaces the links, the values and the record number of d, but leaves first, index, count and
// steps alone, so a pass over a chain can go on in the same buffer.
void VkdFile::ReadDataRecord(std::int32_t n, VkdDataBuffer& d) const {
    unsigned char b[kVkdRecordBytes];
    CheckRecordNumber(n);
    if (!ReadRecord(n, b)) BadRecord();
    d.previous = version_ == 3 ? Get16(b) : Get32(b);
    d.next = version_ == 3 ? Get16(b + 2) : Get32(b + 4);
    // The values are little-endian doubles, as a little-endian machine holds them.
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(d.values, b + 8, sizeof d.values);
    else
        for (int k = 0; k < kVkdValuesPerRecord; ++k) d.values[k] = GetDouble(b + 8 + 8 * k);
    d.record = n;
}

// d.record must already name an allocated record. The image is in the version 4 layout, the only
// one WriteRecord accepts.
void VkdFile::WriteDataRecord(const VkdDataBuffer& d) {
    unsigned char b[kVkdRecordBytes];
    Put32(b, d.previous);
    Put32(b + 4, d.next);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(b + 8, d.values, sizeof d.values);
    else
        for (int k = 0; k < kVkdValuesPerRecord; ++k) PutDouble(b + 8 + 8 * k, d.values[k]);
    WriteRecord(d.record, b);
}

// Data records and series headers keep their next link at the same offset, byte 2 in version 3 and
// byte 4 in version 4. The free list can therefore hold both, and FreeRecordChain can follow a
// data chain with this method. A link of 0 ends the list.
std::int32_t VkdFile::ReadFreeNext(std::int32_t n) const {
    unsigned char b[kVkdRecordBytes];
    CheckRecordNumber(n);
    if (!ReadRecord(n, b)) BadRecord();
    const std::int32_t next = version_ == 3 ? Get16(b + 2) : Get32(b + 4);
    if (next < 0 || next > header_.recordCount) BadRecord();
    return next;
}

// Only the link changes: the rest of a freed record keeps what it held.
void VkdFile::WriteFreeNext(std::int32_t n, std::int32_t next) {
    if (version_ != 4) return;
    unsigned char b[kVkdRecordBytes] = {};
    // A record that was allocated but never written may lie past the end of the file. Its image
    // then starts as zeros.
    if (!ReadRecord(n, b)) std::memset(b, 0, sizeof b);
    Put32(b + 4, next);
    WriteRecord(n, b);
}

// The file.

void VkdFile::CreateNew(std::FILE* stream, int version) {
    header_ = VkdFileHeader();
    header_.version = version == 3 ? 'S' : static_cast<char>('0' + version);
    series_ = VkdSeriesHeader();
    stream_ = stream;
    if (stream_) std::rewind(stream_);
    ForgetWaiting();
    version_ = version;
    fileRecords_ = 0;
    current_ = 0;
    // Marks the header as changed from the start, so that Flush writes record 1 even when no
    // series has been added.
    headerModified_ = true;
    seriesModified_ = false;
    buffer_ = nullptr;
}

bool VkdFile::OpenExisting(std::FILE* stream) {
    const int version = IdentifyVkdFile(stream);
    if (version != 3 && version != 4) return false;
    std::fseek(stream, 0, SEEK_END);
    const long length = std::ftell(stream);
    std::rewind(stream);
    stream_ = stream;
    // Old cache contents must go before ReadRecord is called below, or record 1 could come from
    // the stream used before.
    ForgetWaiting();
    version_ = version;
    unsigned char b[kVkdRecordBytes];
    if (!ReadRecord(1, b)) return false;
    header_ = VkdFileHeader();
    header_.version = version == 3 ? '3' : static_cast<char>(b[3]);
    if (version == 3) {
        header_.recordCount = Get16(b + 6);
        header_.seriesCount = Get16(b + 10);
        header_.firstSeries = Get16(b + 18);
        header_.freeHead = Get16(b + 20);
        header_.lastSeries = Get16(b + 22);
    } else {
        header_.seriesCount = Get32(b + 6);
        header_.recordCount = Get32(b + 22);
        header_.firstSeries = Get32(b + 30);
        header_.freeHead = Get32(b + 34);
        header_.lastSeries = Get32(b + 38);
    }
    // Whole division leaves out an incomplete record at the end of the file.
    fileRecords_ = length / kVkdRecordBytes;
    // The record count must be what the file holds: links are checked against it.
    const VkdFileHeader& h = header_;
    // Record 1 is the file header, so a file of 10 records can hold at most 9 series; hence the
    // series count must be below the record count. Links may be 0, meaning none.
    if (h.recordCount < 1 || h.recordCount > kVkdMaxRecords || h.recordCount > fileRecords_ || h.seriesCount < 0 ||
        h.seriesCount >= h.recordCount || h.firstSeries < 0 || h.firstSeries > h.recordCount || h.lastSeries < 0 ||
        h.lastSeries > h.recordCount || h.freeHead < 0 || h.freeHead > h.recordCount)
        BadRecord();
    series_ = VkdSeriesHeader();
    current_ = 0;
    headerModified_ = false;
    seriesModified_ = false;
    buffer_ = nullptr;
    return true;
}

// Drops waiting records and neither writes them nor closes the stream. Changes reach the file only
// if Flush is called first.
void VkdFile::Close() {
    stream_ = nullptr;
    ForgetWaiting();
}

// Leaves no series current and abandons any value buffer. FinishValues must therefore come first
// when values are being put, since the last record of a chain is still in that buffer.
void VkdFile::Flush() {
    if (!stream_) return;
    // Puts a modified current series in the queue, so its header goes out with the rest.
    SelectSeries(0);
    buffer_ = nullptr;
    if (headerModified_) {
        unsigned char b[kVkdRecordBytes] = {};
        std::memcpy(b, "VKD", 3);
        b[3] = static_cast<unsigned char>(header_.version);
        Put32(b + 6, header_.seriesCount);
        Put32(b + 22, header_.recordCount);
        Put32(b + 30, header_.firstSeries);
        Put32(b + 34, header_.freeHead);
        Put32(b + 38, header_.lastSeries);
        WriteRecord(1, b, RecordKind::kFileHeader);
    }
    if (version_ == 4) {
        WriteWaiting(RecordKind::kFileHeader);
        if (std::fflush(stream_) != 0) RaiseErrorHere(Msg::WritingToFileFailed);
    }
    headerModified_ = false;
}

// Reuses the head of the free list before lengthening the file. With a free list 7, 4 it returns 7
// and makes 4 the head. A new number only raises the count; the file grows when that record is
// written.
std::int32_t VkdFile::AllocateRecord() {
    headerModified_ = true;
    if (header_.freeHead != 0) {
        const std::int32_t r = header_.freeHead;
        header_.freeHead = ReadFreeNext(r);
        return r;
    }
    if (header_.recordCount >= kVkdMaxRecords) RaiseErrorHere(Msg::FailedOnDataFile, "Allocate Record", static_cast<long>(header_.recordCount));
    return ++header_.recordCount;
}

// Makes n the series held in series_, first queueing the one it replaces if that was modified.
// Choosing the current series again keeps its buffer and its unsaved changes. With n = 0 nothing
// is loaded, and series_ keeps its old contents in memory.
void VkdFile::SelectSeries(std::int32_t n) {
    if (current_ != 0) {
        if (n == current_) return;
        if (seriesModified_) WriteSeriesRecord(current_, series_);
    }
    if (n != 0) ReadSeriesRecord(n, series_);
    current_ = n;
    seriesModified_ = false;
    buffer_ = nullptr;
}

// A nonzero n just selects that series. With 0 a new series is added at the end of the directory
// and becomes current, though its record is queued only when another series is selected or the
// file is flushed.
void VkdFile::NewSeriesHeader(std::int32_t n) {
    if (n != 0) {
        SelectSeries(n);
        return;
    }
    const std::int32_t b = AllocateRecord();
    const std::int32_t c = header_.lastSeries;
    SelectSeries(c);
    if (c != 0) {
        // The former last series gets its forward link while it is loaded, and selecting 0 then
        // queues it before series_ is reused.
        series_.next = b;
        seriesModified_ = true;
        SelectSeries(0);
    } else {
        header_.firstSeries = b;
    }
    ++header_.seriesCount;
    header_.lastSeries = b;
    headerModified_ = true;
    // The new series takes over the calendar left in series_: that of the former last series or,
    // in an empty directory, whatever was there before.
    const CalendarInfo calendar = series_.calendar;
    series_ = VkdSeriesHeader();
    series_.calendar = calendar;
    series_.previous = c;
    std::memset(series_.comments, ' ', sizeof series_.comments);
    // Set directly, as SelectSeries would read record b, which does not yet hold a series header.
    current_ = b;
    seriesModified_ = true;
    buffer_ = nullptr;
}

// Joins the neighbours of n and puts its header record on the free list. Deleting 9 from 5, 9, 12
// makes 5 point forward to 12 and 12 back to 5. The data chain, the series count and the ends of
// the directory are left to RemoveSeries.
void VkdFile::DeleteSeries(std::int32_t n) {
    SelectSeries(n);
    // Both links are copied first, because next is about to become the free list link and series_
    // is then reloaded with the neighbours.
    const std::int32_t p = series_.previous, q = series_.next;
    series_.next = header_.freeHead;
    header_.freeHead = n;
    headerModified_ = true;
    seriesModified_ = true;
    SelectSeries(p);
    if (p != 0) {
        series_.next = q;
        seriesModified_ = true;
    }
    SelectSeries(q);
    if (q != 0) {
        series_.previous = p;
        seriesModified_ = true;
    }
}

void VkdFile::RemoveSeries(std::int32_t n) {
    SelectSeries(n);
    // The data records are freed while the header that leads to them is still loaded.
    FreeRecordChain(series_.firstData);
    series_.firstData = 0;
    const std::int32_t p = series_.previous, q = series_.next;
    // The ends are moved here, since DeleteSeries overwrites the links that tell where they go.
    if (header_.firstSeries == n) header_.firstSeries = q;
    if (header_.lastSeries == n) header_.lastSeries = p;
    DeleteSeries(n);
    --header_.seriesCount;
    headerModified_ = true;
}

// Puts a whole chain in front of the free list by linking its last record to the old head. With
// chain 8, 9, 10 and head 4 the list becomes 8, 9, 10, 4. If the free list is empty no walk is
// needed, as the chain already ends in 0.
void VkdFile::FreeRecordChain(std::int32_t a) {
    if (a == 0) return;
    if (header_.freeHead != 0) {
        std::int32_t last = a;
        std::int64_t steps = 0;
        for (std::int32_t next = ReadFreeNext(last); next != 0; next = ReadFreeNext(last)) {
            if (++steps > header_.recordCount) BadRecord();
            last = next;
        }
        WriteFreeNext(last, header_.freeHead);
    }
    header_.freeHead = a;
    headerModified_ = true;
}

// Steps through the directory: n = 0 gives the first series, and a result of 0 means the end. The
// caller starts steps at 0 and passes the same counter each time. The current series answers from
// memory, as its link may not have been queued yet.
std::int32_t VkdFile::NextSeriesRecord(std::int32_t n, std::int64_t& steps) const {
    std::int32_t next = header_.firstSeries;
    if (n != 0) {
        VkdSeriesHeader s = series_;
        if (n == current_) {
            next = series_.next;
        } else {
            ReadSeriesRecord(n, s);
            next = s.next;
        }
    }
    // A directory that goes on past its series count loops or is damaged.
    if (next != 0 && ++steps > header_.seriesCount) BadRecord();
    return next;
}

// Names and comments.

void VkdFile::SetSeriesName(const char* text) {
    std::size_t k = 0;
    if (text)
        for (; k < 16 && text[k]; ++k) {
            const char ch = text[k];
            series_.name[k] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        }
    for (; k < 16; ++k) series_.name[k] = ' ';
    seriesModified_ = true;
}

// out needs room for 17 characters. Trailing blanks and NULs are dropped, while a NUL inside the
// name becomes a blank so that it does not cut the result short.
void VkdFile::SeriesName(char* out) const {
    std::size_t n = 16;
    while (n > 0 && (series_.name[n - 1] == ' ' || series_.name[n - 1] == '\0')) --n;
    for (std::size_t k = 0; k < n; ++k) out[k] = series_.name[k] == '\0' ? ' ' : series_.name[k];
    out[n] = '\0';
}

void VkdFile::SetSeriesComments(int count, const char* line1, const char* line2) {
    series_.commentCount = static_cast<std::int16_t>(count < 0 ? 0 : count > 2 ? 2 : count);
    const char* lines[2] = {line1, line2};
    for (int k = 0; k < 2; ++k) {
        // A null line, or one beyond the count, leaves the stored text as it was.
        if (k >= series_.commentCount || !lines[k]) continue;
        std::size_t j = 0;
        for (; j < 80 && lines[k][j]; ++j) series_.comments[k][j] = lines[k][j];
        for (; j < 80; ++j) series_.comments[k][j] = ' ';
    }
    seriesModified_ = true;
}

// Blanks that pad a stored line are returned with it, so a line can fill all 80 characters before
// its NUL. Lines beyond the count come back empty.
int VkdFile::GetSeriesComments(char lines[2][81]) const {
    for (int k = 0; k < 2; ++k) {
        lines[k][0] = '\0';
        if (k >= series_.commentCount) continue;
        std::size_t j = 0;
        for (; j < 80 && series_.comments[k][j]; ++j) lines[k][j] = series_.comments[k][j];
        lines[k][j] = '\0';
    }
    return series_.commentCount;
}

// Values.

VkdDataBuffer& VkdFile::TakeBuffer() {
    if (!buffer_) {
        buffer_ = &ownBuffer_;
        *buffer_ = VkdDataBuffer();
        buffer_->first = series_.firstData;
    }
    return *buffer_;
}

// Makes sure the buffer has an unread value, loading the next record only when none is loaded or
// the loaded one is used up.
void VkdFile::NextDataRecord() {
    VkdDataBuffer& d = TakeBuffer();
    if (d.record != 0 && d.index < kVkdValuesPerRecord) return;
    const std::int32_t previous = d.record;
    const std::int32_t n = d.record != 0 ? d.next : d.first;
    // The chain ended while more values were still wanted.
    if (n == 0) BadRecord();
    // A chain cannot be longer than the file, and each record must point back to the one
    // that led to it: either failing means a loop or a damaged link.
    if (++d.steps > header_.recordCount) BadRecord();
    ReadDataRecord(n, d);
    if (d.previous != previous) BadRecord();
    d.index = 0;
}

// Walks as many records as valueCount needs in a buffer of its own, so a pass in progress is not
// disturbed. The count is rounded up: if a record held 31 values, 32 values would need (32 + 30) /
// 31 = 2 records.
void VkdFile::CheckDataChain() const {
    const std::int64_t records = (static_cast<std::int64_t>(series_.valueCount) + kVkdValuesPerRecord - 1) / kVkdValuesPerRecord;
    VkdDataBuffer d;
    std::int32_t n = series_.firstData, previous = 0;
    for (std::int64_t k = 0; k < records; ++k) {
        if (n == 0) BadRecord();
        ReadDataRecord(n, d);
        if (d.previous != previous) BadRecord();
        previous = n;
        n = d.next;
    }
}

// Successive calls give successive values. Nothing here compares with valueCount, so the caller
// must do the counting.
double VkdFile::TakeValue() {
    NextDataRecord();
    return buffer_->values[buffer_->index++];
}

// Starts again from the first value, whatever was taken before, and copies the rest of each record
// in one piece.
void VkdFile::ReadValues(std::int64_t count, double* destination) {
    buffer_ = nullptr;
    VkdDataBuffer& d = TakeBuffer();
    for (std::int64_t k = 0; k < count;) {
        NextDataRecord();
        const std::int64_t n = std::min<std::int64_t>(kVkdValuesPerRecord - d.index, count - k);
        std::memcpy(destination + k, d.values + d.index, static_cast<std::size_t>(n) * sizeof(double));
        d.index += static_cast<std::int32_t>(n);
        k += n;
    }
}

std::vector<double> VkdFile::ReadSeriesValues() {
    const std::int64_t count = series_.valueCount;
    std::vector<double> values(static_cast<std::size_t>(count));
    ReadValues(count, values.data());
    return values;
}

std::int32_t VkdFile::WriteValues(std::int64_t count, const double* values) {
    // The old chain is freed first, so AllocateRecord hands its records out again for the new
    // values before the file grows.
    FreeRecordChain(series_.firstData);
    series_.firstData = 0;
    VkdDataBuffer& d = TakeBuffer();
    // The buffer was prepared for reading; clearing it sets record to 0, which makes PutValue open
    // a new chain. With a count of 0 it stays so, and FinishValues raises an error.
    d = VkdDataBuffer();
    for (std::int64_t k = 0; k < count; ++k) PutValue(values[k]);
    return FinishValues();
}

void VkdFile::PutValue(double value) {
    if (!buffer_) {
        buffer_ = &ownBuffer_;
        *buffer_ = VkdDataBuffer();
    }
    VkdDataBuffer& d = *buffer_;
    if (d.record == 0 || d.index >= kVkdValuesPerRecord) {
        // The full record is written only now, because its forward link is the number just
        // allocated. The buffer then becomes the new record, pointing back to the one written.
        const std::int32_t r = AllocateRecord();
        if (d.record != 0) {
            d.next = r;
            WriteDataRecord(d);
            d.previous = d.record;
        } else {
            d.first = r;
            d.count = 0;
            d.previous = 0;
        }
        d.record = r;
        d.next = 0;
        d.index = 0;
    }
    d.values[d.index++] = value;
    ++d.count;
}

void VkdFile::PutValues(const double* values, std::int64_t count) {
    for (std::int64_t k = 0; k < count;) {
        // One value opens the next record; the rest of the record is filled in one copy.
        PutValue(values[k++]);
        VkdDataBuffer& d = *buffer_;
        const std::int64_t n = std::min<std::int64_t>(kVkdValuesPerRecord - d.index, count - k);
        std::memcpy(d.values + d.index, values + k, static_cast<std::size_t>(n) * sizeof(double));
        d.index += static_cast<std::int32_t>(n);
        d.count += n;
        k += n;
    }
}

// Ends the chain and records its first record and length in the series. Slots past the last value
// may still hold values of an earlier record, so valueCount alone tells where the data ends.
std::int32_t VkdFile::FinishValues() {
    VkdDataBuffer& d = buffer_ ? *buffer_ : ownBuffer_;
    if (d.record == 0) RaiseErrorHere(Msg::FailedOnDataFile, "Write Record", 0L);
    d.next = 0;
    WriteDataRecord(d);
    series_.valueCount = static_cast<std::int32_t>(d.count);
    series_.firstData = d.first;
    seriesModified_ = true;
    return d.first;
}

// Appends the current series of this file to the other one and makes it current there. Name,
// calendar and comments are taken over, but links are record numbers of their own file and must be
// set anew.
void VkdFile::CopySeriesTo(VkdFile& to) {
    const VkdSeriesHeader source = series_;
    to.NewSeriesHeader(0);
    // NewSeriesHeader has just linked the new series to the one before it; this link is kept while
    // everything else is overwritten.
    const std::int32_t previousLink = to.series_.previous;
    to.series_ = source;
    to.series_.previous = previousLink;
    to.series_.next = 0;
    to.seriesModified_ = true;
    std::int64_t records = (static_cast<std::int64_t>(source.valueCount) + kVkdValuesPerRecord - 1) / kVkdValuesPerRecord;
    if (records < 1) records = 1;
    VkdDataBuffer in, out;
    std::int32_t sourceNext = source.firstData;
    std::int32_t sourcePrevious = 0;
    for (std::int64_t k = 0; k < records; ++k) {
        // As in PutValue, a copied record waits in out until the number of its successor is known.
        const std::int32_t r = to.AllocateRecord();
        if (out.record != 0) {
            out.next = r;
            to.WriteDataRecord(out);
        } else {
            to.series_.firstData = r;
        }
        if (sourceNext == 0) BadRecord();
        ReadDataRecord(sourceNext, in);
        if (in.previous != sourcePrevious) BadRecord();
        sourcePrevious = sourceNext;
        sourceNext = in.next;
        // Saved before out takes the source record, which would otherwise overwrite the
        // destination's record number with the source's.
        const std::int32_t destinationPrevious = out.record;
        out = in;
        out.previous = destinationPrevious;
        out.record = r;
    }
    out.next = 0;
    to.WriteDataRecord(out);
    to.WriteSeriesRecord(to.current_, to.series_);
    to.seriesModified_ = false;
}
