// The native data file: fixed 256-byte records linked into chains. Record 1 is the file
// header; a doubly linked directory chain holds one header record per series; each series
// has a doubly linked chain of data records of 31 values; deletions give records back to
// one free chain (last in, first out). Version 4 is read and written; version 3 (16-bit
// numbers, 8-character names, a coded calendar) is converted on reading and never written.
//
// This is the only code that touches the bytes of such a file. Every record number read
// from the file is checked against the file's record count and length, and every chain
// walk is bounded by the record count, so a damaged file is error 1828, never a read
// outside the file or an endless walk.
//
// Records are read through a cache of consecutive records (a chain written in one piece
// lies in one piece, so one read takes many of its records). Records written wait in
// memory until Flush, which writes the data records first, then the series headers and
// last the file header, so that no header written ever points at a record not yet
// written; a long run of data records goes out before that, data records only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/calendar.h"

inline constexpr int kVkdRecordBytes = 256;
inline constexpr int kVkdValuesPerRecord = 31;
inline constexpr std::int32_t kVkdMaxRecords = 8388608;

struct VkdFileHeader {
    char version = '4';
    std::int32_t seriesCount = 0;
    std::int32_t recordCount = 1;
    std::int32_t firstSeries = 0;
    std::int32_t freeHead = 0;
    std::int32_t lastSeries = 0;
};

struct VkdSeriesHeader {
    std::int32_t previous = 0;
    std::int32_t next = 0;
    std::int32_t firstData = 0;
    char name[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    CalendarInfo calendar;
    std::int32_t valueCount = 0;
    std::int16_t commentCount = 0;
    char comments[2][80] = {};
};

struct VkdDataBuffer {
    std::int32_t previous = 0;
    std::int32_t next = 0;
    double values[kVkdValuesPerRecord] = {};
    std::int32_t record = 0;      // 0: none loaded
    std::int32_t first = 0;       // first record of the chain being read or written
    std::int64_t count = 0;       // values put into the chain so far
    std::int32_t index = 0;       // next value within the record, 0 to 31
    std::int64_t steps = 0;       // records loaded while reading (bounds the walk)
};

// The version of the file on the stream: 0 when it is not a native data file (or cannot
// be read), 3 for 'S', else the digit.
int IdentifyVkdFile(std::FILE* stream);

class VkdFile {
public:
    VkdFile() = default;
    // The buffer in use may be the file's own, so a copy would point into another object.
    VkdFile(const VkdFile&) = delete;
    VkdFile& operator=(const VkdFile&) = delete;

    // A fresh header in memory; nothing is written before Flush.
    void CreateNew(std::FILE* stream, int version = 4);
    // False when the stream holds no native data file. A header whose counts and links do
    // not fit the file's length is error 1828.
    bool OpenExisting(std::FILE* stream);
    // Forgets the stream (it belongs to the caller) and any record not flushed.
    void Close();
    // Writes back a modified series header and file header and every record waiting, in
    // that order reversed, and flushes the stream.
    void Flush();

    int Version() const { return version_; }
    const VkdFileHeader& Header() const { return header_; }
    VkdSeriesHeader& Series() { return series_; }
    std::int32_t CurrentRecord() const { return current_; }

    std::int32_t AllocateRecord();
    // Makes series header record n current (0 only deselects); 1828 when it cannot be read.
    void SelectSeries(std::int32_t n);
    // n != 0 selects record n; 0 appends a new series header at the end of the directory.
    void NewSeriesHeader(std::int32_t n);
    // Unlinks series header n from the directory and puts it on the free chain; the caller
    // frees its data chain first and keeps the header's first, last and count up to date.
    void DeleteSeries(std::int32_t n);
    // Removes the current series completely: data chain, header and directory entry.
    void RemoveSeries(std::int32_t n);
    void FreeRecordChain(std::int32_t first);
    // The directory in order: the next series header after n (0: the first); 0 at the end.
    // A walk longer than the series count is error 1828.
    std::int32_t NextSeriesRecord(std::int32_t n, std::int64_t& steps) const;

    void SetSeriesName(const char* text);
    // The name without trailing blanks into out (17 bytes).
    void SeriesName(char* out) const;
    void SetSeriesComments(int count, const char* line1, const char* line2);
    // Copies the comments into two 81-character slots; returns the count.
    int GetSeriesComments(char lines[2][81]) const;
    void MarkSeriesModified() { seriesModified_ = true; }

    void UseBuffer(VkdDataBuffer* buffer) { buffer_ = buffer; }
    VkdDataBuffer* Buffer() const { return buffer_; }
    // Follows the current series' data chain over the records its count needs: 1828 when a
    // link leaves the file, does not point back, or the chain ends early.
    void CheckDataChain() const;
    // Reading: loads the next data record when the loaded one is used up.
    void NextDataRecord();
    double TakeValue();
    void ReadValues(std::int64_t count, double* destination);
    // The whole chain of the current series (its value count), each link checked as in
    // CheckDataChain, in one pass.
    std::vector<double> ReadSeriesValues();
    // Writing: frees the old chain, then puts the values into a new one.
    std::int32_t WriteValues(std::int64_t count, const double* values);
    void PutValue(double value);
    void PutValues(const double* values, std::int64_t count);
    std::int32_t FinishValues();
    // Appends a copy of the current series to the destination file.
    void CopySeriesTo(VkdFile& destination);

private:
    // What a record written holds, which decides when Flush writes it.
    enum class RecordKind { kData, kSeriesHeader, kFileHeader };
    struct WaitingRecord {
        std::int32_t n;
        RecordKind kind;
    };
    bool ReadRecord(std::int32_t n, unsigned char* bytes) const;
    void WriteRecord(std::int32_t n, const unsigned char* bytes, RecordKind kind = RecordKind::kData);
    // Writes the waiting records of the kinds up to `last`, kind by kind in order of record
    // number, and drops them from the waiting list.
    void WriteWaiting(RecordKind last);
    void ForgetWaiting();
    void CheckRecordNumber(std::int32_t n) const;
    void ReadSeriesRecord(std::int32_t n, VkdSeriesHeader& out) const;
    void WriteSeriesRecord(std::int32_t n, const VkdSeriesHeader& s);
    void ReadDataRecord(std::int32_t n, VkdDataBuffer& out) const;
    void WriteDataRecord(const VkdDataBuffer& b);
    std::int32_t ReadFreeNext(std::int32_t n) const;
    void WriteFreeNext(std::int32_t n, std::int32_t next);
    VkdDataBuffer& TakeBuffer();

    std::FILE* stream_ = nullptr;
    int version_ = 4;
    std::int64_t fileRecords_ = 0;  // records the file holds on disk when opened
    VkdFileHeader header_;
    VkdSeriesHeader series_;
    std::int32_t current_ = 0;
    bool headerModified_ = false;
    bool seriesModified_ = false;
    VkdDataBuffer* buffer_ = nullptr;  // the buffer in use (null: the file's own, made fresh)
    VkdDataBuffer ownBuffer_;
    // The read cache: records cacheFirst_ .. cacheFirst_ + cacheCount_ - 1 as on the file.
    mutable std::vector<unsigned char> cache_;
    mutable std::int64_t cacheFirst_ = 0;
    mutable std::int64_t cacheCount_ = 0;
    // Records written and not yet on the file (their bytes one after another in
    // waitingBytes_), and where each record number is among them.
    std::vector<WaitingRecord> waiting_;
    std::vector<unsigned char> waitingBytes_;
    std::unordered_map<std::int32_t, std::size_t> waitingAt_;
    std::size_t waitingData_ = 0;  // data records among them
};
