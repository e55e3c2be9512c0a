// A read-only reader of compound documents (the structured-storage container that holds
// the workbook stream of a binary spreadsheet): the header, the sector tables, the
// directory, and the streams of its entries, in big sectors or in short sectors inside the
// root entry's stream. Every table index, chain and size is bounded by the file: a damaged
// container reads as fewer or shorter streams, never outside the file or round a cycle.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CompoundEntry {
    std::string name;          // the low bytes of the UTF-16 name, at most 32 characters
    int type = 0;              // 1 storage, 2 stream, 5 root
    std::int32_t firstSector = -1;
    std::uint32_t size = 0;    // cut to what the sector chain covers
    std::uint32_t position = 0;
    bool bigBlocks = false;    // in big sectors (4096 bytes or more, or the root entry)
    std::vector<std::int32_t> blocks;
};

class CompoundFile {
public:
    // Reads the header and tables of the file (opened in binary mode, not owned). False
    // when it is not a compound document or its tables do not fit in the file.
    bool Open(std::FILE* file);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // The next directory entry (its block list built); false at the end of the directory
    // or at an entry of another type than 1, 2, 3 or 5.
    bool NextEntry(CompoundEntry& entry);
    // Restarts the enumeration at the first entry.
    void Rewind() { next_ = 0; }

    // The stream operations: bytes read (up to size * count), the end test, a seek
    // (origin 0 start, 1 current, 2 end; 0 or -1) and the position.
    std::size_t Read(void* buffer, std::size_t size, std::size_t count, CompoundEntry& entry);
    bool AtEnd(const CompoundEntry& entry) const { return entry.position >= entry.size; }
    int Seek(CompoundEntry& entry, std::int64_t offset, int origin);
    std::uint32_t Tell(const CompoundEntry& entry) const { return entry.position; }
    // File offset of block i of the entry's stream; -1 when it lies outside the file.
    std::int64_t BlockOffset(const CompoundEntry& entry, std::size_t i) const;

private:
    bool ReadSector(std::int32_t sector, unsigned char* out);
    std::vector<std::int32_t> Chain(std::int32_t first, const std::vector<std::int32_t>& table, std::uint64_t limit) const;
    std::vector<unsigned char> ReadChain(std::int32_t first);
    std::uint32_t BlockSize(const CompoundEntry& e) const { return e.bigBlocks ? sectorSize_ : shortSize_; }

    std::FILE* file_ = nullptr;
    std::int64_t length_ = 0;
    std::uint32_t sectorSize_ = 512, shortSize_ = 64;
    std::vector<std::int32_t> bat_, sbat_;
    std::vector<unsigned char> directory_;
    std::size_t entries_ = 0, next_ = 0;
    CompoundEntry root_;
    bool hasRoot_ = false;
};
