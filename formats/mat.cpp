/*
 * Lists the numeric matrices of a MATLAB file and hands out their values one cell at a time.
 * OpenFile loads the whole unit into bytes_, and WalkLevel5 or WalkLevel4 then fills matrices_
 * with entries that say where the values lie; no value is converted at that stage. NextItem moves
 * through the list with selected_, element_ and column_, and has Value decode one number per call.
 * The entries hold offsets into bytes_ or an inflated_ buffer, so those buffers must stay
 * unchanged until CloseFile clears them together with the list.
 */
#include "formats/mat.h"

#include <zlib.h>

#include <cstring>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/xlsbook.h"
#include "sources/formatio/printf.h"

namespace {

constexpr const char* kFormat = "MATLAB";
// What one compressed element may expand to: far beyond any matrix the reader is for,
// small enough that a crafted stream cannot exhaust memory.
constexpr std::size_t kMaxInflated = std::size_t{256} << 20;
// Only these two element types are acted on; WalkLevel5 steps over any other by the length in its
// tag.
constexpr std::uint32_t kMiMatrix = 14;
constexpr std::uint32_t kMiCompressed = 15;

// Built from single bytes by shifts, so neither the host's byte order nor the alignment of p
// matters. The caller must have checked that 4 bytes can be read. The bytes 0E 00 00 00 give 14
// when little is true and 0x0E000000 when it is false.
std::uint32_t Word(const unsigned char* p, bool little) {
    return little ? (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                  : (static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
                     static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24);
}

// Zero marks a type that Value cannot decode. AddMatrix must drop the matrix on it before dividing
// by the size.
int TypeSize(int type) {
    switch (type) {
    case 1:
    case 2: return 1;
    case 3:
    case 4: return 2;
    case 5:
    case 6:
    case 7: return 4;
    case 9: return 8;
    default: return 0;
    }
}

// A data element's tag at `at` of [.., end): its type, its byte count, where its data
// start and where the next element starts. False when it does not lie inside.
struct Tag {
    std::uint32_t type = 0;
    std::size_t count = 0, data = 0, next = 0;
};

bool ReadTag(const std::vector<unsigned char>& b, std::size_t at, std::size_t end, bool little, bool padded, Tag& t) {
    // The order of the tests matters: end - at is unsigned and would wrap if at > end were not
    // ruled out first.
    if (end > b.size() || at > end || end - at < 8) return false;
    const std::uint32_t w = Word(&b[at], little);
    // A type in the long form fits in 16 bits, so a nonzero upper half can only be a byte count.
    // For w = 0x00040005 the type is 5, the count 4, and the values sit at at + 4 where the long
    // form keeps its count.
    if (w >> 16) {
        // The small form: the byte count in the upper half, the data in the next 4 bytes.
        t.type = w & 0xFFFF;
        t.count = w >> 16;
        if (t.count > 4) return false;
        t.data = at + 4;
        t.next = at + 8;
        return true;
    }
    t.type = w;
    t.count = Word(&b[at + 4], little);
    t.data = at + 8;
    // At least 8 bytes were found above, so end - t.data cannot wrap here.
    if (t.count > end - t.data) return false;
    std::size_t length = t.count;
    // Rounds up to a multiple of 8: a count of 10 takes 16 bytes, a count of 16 stays 16.
    if (padded) length = (length + 7) / 8 * 8;
    // The data must lie inside, but the padding after them need not: a last element without its
    // padding is accepted, with next set to end.
    t.next = length > end - t.data ? end : t.data + length;
    return true;
}

}  // namespace

// Starts with a buffer of four times the input, at least 64 bytes, and doubles it until the stream
// ends or the limit is reached. An input of 100 bytes tries 400, 800, 1600 and so on. The result
// is cut to the bytes really produced.
std::vector<unsigned char> InflateMatlabElement(const unsigned char* data, std::size_t size, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) RaiseErrorHere(Msg::FileDamaged, kFormat, "a compressed element cannot be inflated");
    std::vector<unsigned char> out(std::min<std::size_t>(std::max<std::size_t>(size * 4, 64), limit));
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    for (;;) {
        // Set again on each pass because resize may have moved the buffer; total_out is the place
        // where the output continues.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_FINISH);
        if (rc == Z_STREAM_END) break;
        // Only a full output buffer with input left is worth a larger buffer.
        const bool full = (rc == Z_BUF_ERROR || rc == Z_OK) && z.avail_out == 0 && z.avail_in > 0;
        if (!full) break;
        if (out.size() >= limit) {
            // The zlib state has to be released before the error is raised, since control does not
            // come back here.
            inflateEnd(&z);
            RaiseErrorHere(Msg::FileDamaged, kFormat, "a compressed element expands beyond 256 MB");
        }
        out.resize(std::min(out.size() * 2, limit));
    }
    const std::size_t produced = z.total_out;
    inflateEnd(&z);
    // Tested only after inflateEnd, so the failing path leaves no zlib state behind either.
    if (rc != Z_STREAM_END) RaiseErrorHere(Msg::FileDamaged, kFormat, "a compressed element cannot be inflated");
    out.resize(produced);
    return out;
}

// Reads four parts in their fixed order, flags, dimensions, name and values, each starting where
// the one before it ends. An element that is not a numeric two-dimensional matrix is left out
// without a message; only one with too few values is an error.
void DataMatlab::AddMatrix(std::size_t buffer, std::size_t begin, std::size_t end, bool little) {
    const std::vector<unsigned char>& b = Buffer(buffer);
    Tag flags, dims, name, real;
    if (!ReadTag(b, begin, end, little, true, flags) || flags.count < 4) return;
    // The class is the lowest byte of the flags word; the bytes above it are masked off.
    const unsigned klass = Word(&b[flags.data], little) & 0xFF;
    // Numeric classes: double, single, and the integers of 8 to 32 bits.
    if (klass < 6 || klass > 13) return;
    // Two dimensions of 4 bytes each make 8; a three-dimensional array has 12 and is left out
    // here.
    if (!ReadTag(b, flags.next, end, little, true, dims) || dims.count != 8) return;
    const std::int64_t rows = static_cast<std::int32_t>(Word(&b[dims.data], little));
    const std::int64_t columns = static_cast<std::int32_t>(Word(&b[dims.data + 4], little));
    if (rows < 0 || columns < 0) return;
    if (!ReadTag(b, dims.next, end, little, true, name)) return;
    Matrix m;
    m.name.assign(reinterpret_cast<const char*>(&b[name.data]), strnlen(reinterpret_cast<const char*>(&b[name.data]), name.count));
    if (!ReadTag(b, name.next, end, little, true, real)) return;
    // The size follows the type in the tag of the values, not klass: a matrix of class double may
    // have its values stored as single bytes.
    const int size = TypeSize(static_cast<int>(real.type));
    if (size == 0) return;
    // The values must be all there: a numeric matrix with fewer is a damaged file.
    if (rows != 0 && columns > static_cast<std::int64_t>(real.count / static_cast<std::size_t>(size)) / rows)
        RaiseErrorHere(Msg::FileDamaged, kFormat, "a matrix holds fewer values than its dimensions");
    m.rows = rows;
    m.columns = columns;
    m.type = static_cast<int>(real.type);
    m.little = little;
    // An index and an offset, unlike a pointer, stay good while inflated_ grows with later
    // elements.
    m.buffer = buffer;
    m.offset = real.data;
    matrices_.push_back(std::move(m));
}

// Goes through the outer elements from byte 128, the end of the file header, and looks inside each
// compressed one for matrices. It needs at least 128 bytes, which OpenFile checks before the call.
void DataMatlab::WalkLevel5() {
    // The indicator reads "MI" when the file was written in the other byte order.
    const bool little = !(bytes_[126] == 'M' && bytes_[127] == 'I');
    std::size_t at = 128;
    Tag t;
    for (;;) {
        if (!ReadTag(bytes_, at, bytes_.size(), little, false, t)) {
            // The file ends after its last element, or inside one (a file cut short).
            if (at < bytes_.size()) RaiseErrorHere(Msg::FileDamaged, kFormat, "an element runs past the end of the file");
            break;
        }
        if (t.type == kMiCompressed) {
            inflated_.push_back(InflateMatlabElement(&bytes_[t.data], t.count, kMaxInflated));
            // Taken after the push, so the first inflated element gets 1 and 0 is left to mean
            // bytes_, as Buffer expects.
            const std::size_t index = inflated_.size();
            const std::vector<unsigned char>& in = inflated_.back();
            std::size_t inner = 0;
            Tag u;
            // A tag that does not fit ends this inner walk quietly, whereas in the outer loop it
            // is an error.
            while (ReadTag(in, inner, in.size(), little, true, u)) {
                if (u.type == kMiMatrix) AddMatrix(index, u.data, u.data + u.count, little);
                if (u.next <= inner) break;
                inner = u.next;
            }
        } else if (t.type == kMiMatrix) {
            AddMatrix(0, t.data, t.data + t.count, little);
        }
        // Uncompressed elements are padded to 8 bytes.
        std::size_t next = t.data + (t.type == kMiCompressed ? t.count : (t.count + 7) / 8 * 8);
        if (t.next > next) next = t.next;
        if (next <= at) break;
        at = next;
    }
}

// Returns true once one header has been recognised, even if its matrix was passed over; false
// makes OpenFile reject the file. Reading stops quietly at the first header that does not fit the
// pattern.
bool DataMatlab::WalkLevel4() {
    // Turns the precision digit p into the type codes of TypeSize and Value: 0 is double (9), 1
    // single (7), 2 int32 (5), 3 int16 (3), 4 uint16 (4) and 5 uint8 (2).
    static const int kTypes[6] = {9, 7, 5, 3, 4, 2};
    std::size_t at = 0;
    bool any = false;
    while (bytes_.size() - at >= 20) {
        const unsigned char* h = &bytes_[at];
        bool little = true;
        std::uint32_t mopt = Word(h, true);
        // The number has at most four decimal digits, so a larger one means the other byte order.
        // The bytes 00 00 03 E8 read as 0xE8030000 at first and as 1000 on the second try.
        if (mopt > 9999) {
            little = false;
            mopt = Word(h, false);
        }
        const unsigned m = mopt / 1000, o = mopt / 100 % 10, p = mopt / 10 % 10, t = mopt % 10;
        // The thousands digit must agree with the byte order just found: 0 for little, 1 for big.
        if (mopt > 9999 || m != (little ? 0u : 1u) || o != 0 || p > 5 || t > 2) break;
        const std::int64_t rows = static_cast<std::int32_t>(Word(h + 4, little));
        const std::int64_t columns = static_cast<std::int32_t>(Word(h + 8, little));
        const std::uint32_t imaginary = Word(h + 12, little);
        const std::uint32_t nameLength = Word(h + 16, little);
        if (rows < 0 || columns < 0 || imaginary > 1) break;
        const std::size_t rest = bytes_.size() - at - 20;
        // Must come before room is computed, where rest - nameLength would otherwise wrap.
        if (nameLength > rest) break;
        const int type = kTypes[p];
        const std::size_t size = static_cast<std::size_t>(TypeSize(type));
        // The number of elements that fit; an imaginary part takes as much space as the real one.
        // With 96 bytes left after the name and 8 per value, there is room for 12, or for 6
        // complex ones.
        const std::size_t room = (rest - nameLength) / size / (imaginary ? 2 : 1);
        // A matrix header whose values run past the end: the file was cut short.
        if (rows != 0 && static_cast<std::uint64_t>(columns) > room / static_cast<std::uint64_t>(rows))
            RaiseErrorHere(Msg::FileDamaged, kFormat, "a matrix runs past the end of the file");
        Matrix mx;
        const char* name = reinterpret_cast<const char*>(h + 20);
        mx.name.assign(name, strnlen(name, nameLength));
        mx.rows = rows;
        mx.columns = columns;
        mx.type = type;
        mx.little = little;
        mx.offset = at + 20 + nameLength;
        // Text and sparse matrices are passed over.
        if (t == 0) matrices_.push_back(mx);
        any = true;
        // Steps over the imaginary part too, which is never read. The check against room keeps at
        // within the file, so the subtraction in the loop condition cannot wrap.
        at = mx.offset + static_cast<std::size_t>(rows * columns) * size * (imaginary ? 2 : 1);
    }
    return any;
}

int DataMatlab::OpenFile() {
    CloseFile();
    if (!ReadUnitBytes(unit_, kFormat, bytes_)) return 0;
    auto reject = [&] { RejectUnitFile(unit_, kFormat); };
    if (bytes_.size() >= 4 && std::memcmp(bytes_.data(), "MATL", 4) == 0) {
        if (bytes_.size() < 128) reject();
        WalkLevel5();
    } else if (!WalkLevel4()) {
        reject();
    }
    single_ = sheetGiven == 0;
    selected_ = 0;
    if (!single_) {
        std::vector<SheetEntry> list;
        // Built in the order of matrices_, so the position found is also the index of the matrix.
        for (const Matrix& m : matrices_) list.push_back({m.name, "", 0});
        const int found = FindSelectedSheet(list, !sheetName.empty(), sheetName);
        if (found < 0) {
            if (namedArrays) RaiseErrorHere(Msg::FileHoldsNoArrayNamed, sheetName.c_str());
            OutputPrintf("Can't find matrix %s\n", sheetName.c_str());
            reject();
        }
        selected_ = found;
        if (sheetName.empty()) sheetName = matrices_[static_cast<std::size_t>(found)].name;
    }
    organization = 0;
    // Without SHEET, NextItem delivers the matrix names at row 0; with it, the values begin at row
    // 0 and there are no names.
    labels = single_ ? 1 : 0;
    fileDates = 0;
    optionSet = 0x23;
    element_ = 0;
    column_ = 0;
    named_ = false;
    return 1;
}

// The index counts down the columns from 0 and must be below rows * columns; the walkers have
// checked that this many values are present.
int DataMatlab::Value(const Matrix& m, std::int64_t index, double& value) const {
    const std::vector<unsigned char>& b = Buffer(m.buffer);
    const unsigned char* p = &b[m.offset + static_cast<std::size_t>(index) * static_cast<std::size_t>(TypeSize(m.type))];
    const bool le = m.little;
    auto u16 = [&] { return static_cast<std::uint16_t>(le ? (p[0] | p[1] << 8) : (p[1] | p[0] << 8)); };
    switch (m.type) {
    case 1: value = static_cast<std::int8_t>(p[0]); return kCellInteger;
    case 2: value = p[0]; return kCellInteger;
    case 3: value = static_cast<std::int16_t>(u16()); return kCellInteger;
    case 4: value = u16(); return kCellInteger;
    case 5: value = static_cast<std::int32_t>(Word(p, le)); return kCellInteger;
    case 6: value = Word(p, le); return kCellReal;
    case 7: {
        const std::uint32_t bits = Word(p, le);
        float f;
        // Copying the bits gives the float they stand for without reading an integer through a
        // float pointer.
        std::memcpy(&f, &bits, sizeof f);
        value = f;
        return kCellReal;
    }
    default: {
        const std::uint64_t bits = le ? (static_cast<std::uint64_t>(Word(p + 4, le)) << 32 | Word(p, le))
                                      : (static_cast<std::uint64_t>(Word(p, le)) << 32 | Word(p + 4, le));
        std::memcpy(&value, &bits, sizeof value);
        return kCellReal;
    }
    }
}

// Expects the number already in currentNumber. One that IsValidValue refuses is replaced by
// MissingValue, and the cell is reported as missing whatever kind was passed in.
int DataMatlab::Delivered(int kind) {
    numberReady = true;
    if (IsValidValue(currentNumber)) return kind;
    currentNumber = MissingValue;
    return kCellMissing;
}

int DataMatlab::NextItem(std::int64_t& row, std::int64_t& column) {
    numberReady = false;
    if (single_) {
        // Each matrix: its name at row 0, then its first column.
        for (;;) {
            if (selected_ >= static_cast<std::int64_t>(matrices_.size())) return kCellEndOfFile;
            const Matrix& m = matrices_[static_cast<std::size_t>(selected_)];
            column = selected_;
            // named_ tells whether the name of this matrix has gone out. A matrix A of 2 rows and
            // 3 columns gives "A" at row 0, then elements 0 and 1 at rows 1 and 2, and then the
            // next matrix follows.
            if (!named_) {
                named_ = true;
                element_ = 0;
                row = 0;
                SetCellText(m.name.c_str());
                return kCellText;
            }
            if (m.columns > 0 && element_ < m.rows) {
                row = element_ + 1;
                return Delivered(Value(m, element_++, currentNumber));
            }
            ++selected_;
            named_ = false;
        }
    }
    if (selected_ >= static_cast<std::int64_t>(matrices_.size())) return kCellEndOfFile;
    const Matrix& m = matrices_[static_cast<std::size_t>(selected_)];
    if (element_ >= m.rows) {
        element_ = 0;
        ++column_;
    }
    // The test for no rows is needed: column_ may still be below m.columns there, and a value
    // would be read that does not exist.
    if (column_ >= m.columns || m.rows == 0) return kCellEndOfFile;
    row = element_;
    column = column_;
    // Values are stored column by column: with 3 rows, element 1 of column 2 has index 2 * 3 + 1 =
    // 7.
    return Delivered(Value(m, column_ * m.rows + element_++, currentNumber));
}

void DataMatlab::CloseFile() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    inflated_.clear();
    matrices_.clear();
}
