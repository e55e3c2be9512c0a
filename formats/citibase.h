// Citibase/DRI data disks: DATA(FORMAT=CITIBASE) reads the requested series from a folder
// holding citi.dir and its sets of key, index and data files (the CITIBASE preference).
//
// citi.dir has one line a set, in ascending order: the first line not below a name gives
// its set. A set's files are CITI.KEY, CITI.IND and CITI.DB when citi.dir has one line,
// else CITIn.*: the key file lists names and their index records, the index file holds
// 84-byte records (frequency code, first and last date, where the values start, the
// description) and the data file 4-byte little-endian reals.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/reader.h"

class DataCitibase final : public ESeriesRead {
public:
    ~DataCitibase() override;
    const char* FormatName() override { return "CITIBASE"; }
    const char* Description() override { return "Citibase/DRI/McGraw Hill"; }
    int OpenFile() override;
    int NextSeries(SeriesReadHeader& header) override;
    int ReadSeriesHeader(SeriesReadHeader& header) override;
    int NextValue(std::int64_t index, ValueAccumulator& accumulator) override;
    void CloseFile() override;

private:
    struct Key {
        std::string name;  // at most 14 characters, upper case
        unsigned record = 0;
    };
    // Opens set i (from 1) unless it is open: false when its files cannot be opened.
    bool OpenSet(std::size_t set);
    void CloseSet();
    std::string PathOf(const std::string& name) const;
    std::string folder_;
    std::vector<std::string> directory_;
    std::vector<Key> keys_;
    std::size_t openSet_ = 0;
    std::FILE* index_ = nullptr;
    std::FILE* data_ = nullptr;
    long dataBytes_ = 0;
    long indexBytes_ = 0;
    unsigned record_ = 0;
    std::int64_t next_ = 0;
};
