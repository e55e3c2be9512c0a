/*
 * Reads the streams of a compound document by following chains of sector numbers through its
 * tables. Open checks the header, then loads the sector tables, the directory and the root entry
 * in that order, because each step reads through what the earlier ones loaded. NextEntry turns a
 * directory record into an entry with its block list, and Read and Seek work from that list, with
 * BlockOffset turning a block into a place in the file. Each entry carries its own position, so
 * several can be read in turn over the one shared file handle.
 */
#include "formats/cdf.h"

#include <sys/types.h>

#include <cstring>

namespace {

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kMiniCutoff = 4096;

// Little-endian on any machine. The bytes are widened to unsigned first, since shifting a high
// byte by 24 as an int could overflow; FE FF FF FF gives -2, and a negative number ends a chain.
std::int32_t Int32At(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Int16At(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::vector<std::int32_t> TableOf(const std::vector<unsigned char>& bytes) {
    std::vector<std::int32_t> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Int32At(&bytes[i * 4]);
    return out;
}

}  // namespace

void CompoundFile::Close() {
    file_ = nullptr;
    bat_.clear();
    sbat_.clear();
    directory_.clear();
    entries_ = next_ = 0;
    root_ = CompoundEntry();
    hasRoot_ = false;
}

bool CompoundFile::ReadSector(std::int32_t sector, unsigned char* out) {
    if (sector < 0) return false;
    // Computed in 64 bits, as a large sector number times the sector size does not fit in 32. With
    // 512-byte sectors, sector 3 starts at 2048.
    const std::int64_t at = 512 + static_cast<std::int64_t>(sector) * sectorSize_;
    if (at + sectorSize_ > length_) return false;
    if (fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0) return false;
    return std::fread(out, 1, sectorSize_, file_) == sectorSize_;
}

// The sectors of a chain from first on, at most limit of them; a chain that leaves the
// table, comes back to a sector it has passed, or reaches sector 0 ends there.
std::vector<std::int32_t> CompoundFile::Chain(std::int32_t first, const std::vector<std::int32_t>& table,
                                              std::uint64_t limit) const {
    std::vector<std::int32_t> out;
    std::vector<bool> seen(table.size(), false);
    std::int32_t s = first;
    while (s >= 0 && static_cast<std::size_t>(s) < table.size() && !seen[static_cast<std::size_t>(s)] && out.size() < limit) {
        seen[static_cast<std::size_t>(s)] = true;
        out.push_back(s);
        s = table[static_cast<std::size_t>(s)];
        // Tested after the sector is added, so a chain may start at sector 0 but a link to 0 ends
        // it.
        if (s == 0) break;
    }
    return out;
}

// Needs bat_ loaded. A sector that cannot be read ends the result, and its space is taken back, so
// the length stays a multiple of the sector size.
std::vector<unsigned char> CompoundFile::ReadChain(std::int32_t first) {
    std::vector<unsigned char> out;
    for (std::int32_t s : Chain(first, bat_, bat_.size())) {
        const std::size_t at = out.size();
        out.resize(at + sectorSize_);
        if (!ReadSector(s, &out[at])) {
            out.resize(at);
            break;
        }
    }
    return out;
}

bool CompoundFile::Open(std::FILE* file) {
    // Closing first means that a failed Open leaves the object closed, not still on the previous
    // file.
    Close();
    if (!file || fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
    if (end < 512 || fseeko(file, 0, SEEK_SET) != 0) return false;
    unsigned char header[512];
    if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, kSignature, 8) != 0) return false;
    const int shift = Int16At(header + 30), shortShift = Int16At(header + 32);
    // The bounds keep the shifts below in range, and a short sector no larger than a sector keeps
    // sectorSize_ / shortSize_ at least 1, which later serves as a divisor.
    if (shift < 7 || shift > 16 || shortShift < 2 || shortShift > shift) return false;
    file_ = file;
    length_ = end;
    sectorSize_ = 1u << shift;
    shortSize_ = 1u << shortShift;
    const std::int64_t sectors = (length_ - 512) / sectorSize_;
    const std::int32_t batCount = Int32At(header + 44);
    // A table cannot have more sectors than the file, which also bounds the memory taken for it
    // below.
    if (batCount < 0 || batCount > sectors) return Close(), false;

    // The master table: 109 entries in the header, then extension sectors whose last entry
    // links to the next one.
    std::vector<std::int32_t> msat;
    for (int i = 0; i < 109; ++i) msat.push_back(Int32At(header + 76 + 4 * i));
    std::int32_t ext = Int32At(header + 68);
    std::int64_t extCount = Int32At(header + 72);
    std::vector<unsigned char> sector(sectorSize_);
    // Extension sectors are read only while the entries so far are too few; the limit of sectors
    // stops a cycle of links.
    for (std::int64_t i = 0; ext >= 0 && i < extCount && i < sectors && static_cast<std::int64_t>(msat.size()) < batCount; ++i) {
        if (!ReadSector(ext, sector.data())) return Close(), false;
        // The last four bytes are the link, so a 512-byte sector adds 127 entries, not 128.
        for (std::uint32_t k = 0; k + 4 < sectorSize_; k += 4) msat.push_back(Int32At(&sector[k]));
        ext = Int32At(&sector[sectorSize_ - 4]);
    }
    if (static_cast<std::int64_t>(msat.size()) < batCount) return Close(), false;
    std::vector<unsigned char> bat(static_cast<std::size_t>(batCount) * sectorSize_);
    for (std::int32_t i = 0; i < batCount; ++i)
        if (!ReadSector(msat[static_cast<std::size_t>(i)], &bat[static_cast<std::size_t>(i) * sectorSize_])) return Close(), false;
    bat_ = TableOf(bat);

    const std::int32_t sbatFirst = Int32At(header + 60);
    if (sbatFirst > 0) sbat_ = TableOf(ReadChain(sbatFirst));
    const std::int32_t dirFirst = Int32At(header + 48);
    if (dirFirst < 0) return Close(), false;
    directory_ = ReadChain(dirFirst);
    entries_ = directory_.size() / 128;
    next_ = 0;
    CompoundEntry e;
    // Entries met before the root get no blocks if they are short streams. That does no harm, as
    // the enumeration restarts below and builds them again with the root known.
    while (NextEntry(e)) {
        if (e.name == "Root Entry" || e.type == 5) {
            root_ = e;
            hasRoot_ = true;
            break;
        }
    }
    next_ = 0;
    fseeko(file_, 0, SEEK_SET);
    return true;
}

bool CompoundFile::NextEntry(CompoundEntry& e) {
    if (!file_ || next_ >= entries_) return false;
    const unsigned char* d = &directory_[next_ * 128];
    const int type = d[66];
    // next_ is not advanced here, so further calls stop at the same record until the enumeration
    // is restarted.
    if (type != 1 && type != 2 && type != 3 && type != 5) return false;
    ++next_;
    e = CompoundEntry();
    e.type = type;
    // The length is in bytes and is capped at the 64-byte name field: "Root Entry" with its
    // terminator has 22 bytes, so 11 units, and the loop stops at the zero.
    const std::size_t units = std::min<std::size_t>(Int16At(d + 64), 64) / 2;
    for (std::size_t i = 0; i < units && i < 32 && d[2 * i] != 0; ++i) e.name += static_cast<char>(d[2 * i]);
    e.firstSector = Int32At(d + 116);
    e.size = static_cast<std::uint32_t>(Int32At(d + 120));
    // Decided from the size in the directory, before it is cut below; a damaged big stream cut to
    // under 4096 bytes must still be read in big sectors.
    e.bigBlocks = e.size >= kMiniCutoff || e.name == "Root Entry" || type == 5;
    const std::uint32_t block = BlockSize(e);
    // Short streams live in the root entry's stream: without one they are empty.
    const bool usable = e.bigBlocks || hasRoot_;
    if (usable && e.firstSector >= 0) {
        // Rounded up to whole blocks: 5000 bytes in 512-byte sectors need 10.
        const std::uint64_t limit = (static_cast<std::uint64_t>(e.size) + block - 1) / block;
        e.blocks = Chain(e.firstSector, e.bigBlocks ? bat_ : sbat_, limit);
        // A sector must lie in the file, a short sector inside the root entry's stream.
        if (e.bigBlocks) {
            for (std::size_t i = 0; i < e.blocks.size(); ++i)
                if (512 + (static_cast<std::int64_t>(e.blocks[i]) + 1) * sectorSize_ > length_) {
                    e.blocks.resize(i);
                    break;
                }
        } else {
            // Short sectors per big sector: at 512 and 64 that is 8, so short sector 20 lies in
            // root block 2 and needs a root chain of at least three blocks.
            const std::size_t k = sectorSize_ / shortSize_;
            for (std::size_t i = 0; i < e.blocks.size(); ++i)
                if (static_cast<std::size_t>(e.blocks[i]) / k >= root_.blocks.size()) {
                    e.blocks.resize(i);
                    break;
                }
        }
    }
    // If only 3 blocks of 512 bytes were kept for a stream of 5000, its size becomes 1536, so the
    // end test agrees with what can be read.
    const std::uint64_t covered = static_cast<std::uint64_t>(block) * e.blocks.size();
    if (covered < e.size) e.size = static_cast<std::uint32_t>(covered);
    return true;
}

std::int64_t CompoundFile::BlockOffset(const CompoundEntry& e, std::size_t i) const {
    if (i >= e.blocks.size()) return -1;
    const std::int64_t s = e.blocks[i];
    if (e.bigBlocks) return 512 + s * sectorSize_;
    const std::int64_t k = sectorSize_ / shortSize_;
    const std::size_t rootBlock = static_cast<std::size_t>(s / k);
    if (rootBlock >= root_.blocks.size()) return -1;
    // Short sector 20 with 8 to a block starts 4 * 64 = 256 bytes into root block 2.
    return 512 + static_cast<std::int64_t>(root_.blocks[rootBlock]) * sectorSize_ + (s % k) * shortSize_;
}

std::size_t CompoundFile::Read(void* buffer, std::size_t size, std::size_t count, CompoundEntry& e) {
    if (!file_ || size == 0 || e.position >= e.size) return 0;
    std::uint64_t want = static_cast<std::uint64_t>(size) * count;
    want = std::min<std::uint64_t>(want, e.size - e.position);
    const std::uint32_t block = BlockSize(e);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < want) {
        const std::size_t b = e.position / block, d = e.position % block;
        const std::int64_t at = BlockOffset(e, b);
        // Each pass stays within one block, since the next may lie anywhere in the file: 100 bytes
        // from position 500 are read as 12 and then 88.
        const std::size_t n = std::min<std::uint64_t>(want - done, block - d);
        if (at < 0 || at + static_cast<std::int64_t>(d + n) > length_) break;
        // Sought on every pass, because reads of other entries move the same file handle.
        if (fseeko(file_, static_cast<off_t>(at + static_cast<std::int64_t>(d)), SEEK_SET) != 0) break;
        const std::size_t got = std::fread(out + done, 1, n, file_);
        done += got;
        e.position += static_cast<std::uint32_t>(got);
        if (got < n) break;
    }
    return done;
}

int CompoundFile::Seek(CompoundEntry& e, std::int64_t offset, int origin) {
    std::int64_t target = offset;
    if (origin == 1) target += e.position;
    else if (origin == 2) target += e.size;
    else if (origin != 0) return -1;
    target = std::max<std::int64_t>(0, std::min<std::int64_t>(target, e.size));
    // The end is a valid target even when no block holds it: at 1024 in a stream of two 512-byte
    // blocks the index is 2.
    if (static_cast<std::uint64_t>(target) / BlockSize(e) >= e.blocks.size() && target != e.size) return -1;
    e.position = static_cast<std::uint32_t>(target);
    return 0;
}
