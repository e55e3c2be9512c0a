// The Citibase reader. Every size read from the files is checked against the files'
// lengths: a damaged index or key file is a numbered error, never a read past the end.
#include "formats/citibase.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "formats/cells.h"

namespace {

// Applied to requested names and key-file names alike, so two names that agree in their first 14
// characters count as the same key.
constexpr std::size_t kNameChars = 14;
// 12 bytes of codes, dates and position, then 72 bytes of description.
constexpr std::size_t kRecordBytes = 84;

std::string Upper(std::string text) {
    for (char& c : text) c = lexical::UpperChar(c);
    return text;
}

// A name as the key list compares it: to the first blank, at most 14 characters, upper case.
std::string KeyName(const char* text) {
    std::string name(text);
    name = name.substr(0, name.find(' '));
    if (name.size() > kNameChars) name.resize(kNameChars);
    return Upper(name);
}

// Leaves the file at its start. A failure gives -1, which makes the later bounds checks refuse
// every record and value.
long FileLength(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long n = std::ftell(f);
    std::rewind(f);
    return n;
}

// Puts the low byte first whatever the byte order of the machine: 0x34 0x12 gives 0x1234.
unsigned U16(const unsigned char* p) {
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}

}  // namespace

DataCitibase::~DataCitibase() {
    CloseSet();
}

std::string DataCitibase::PathOf(const std::string& name) const {
    if (name.find('/') != std::string::npos || folder_.empty()) return name;
    const char last = folder_.back();
    return folder_ + (last == '/' || last == ':' || last == '\\' ? "" : "/") + name;
}

int DataCitibase::OpenFile() {
    const char* location = Hooks().preferenceText ? Hooks().preferenceText("CITIBASE") : nullptr;
    folder_ = location ? location : "";
    while (!folder_.empty() && folder_.back() == ' ') folder_.pop_back();
    const std::string dirPath = PathOf("citi.dir");
    std::ifstream in(dirPath);
    if (!in) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, dirPath.c_str(), std::strerror(errno));
    directory_.clear();
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.size() > 80) line.resize(80);
        // Upper case because NextSeries compares upper-case names with these lines. Empty lines
        // are dropped, so a line's place in the list is its set number.
        if (!line.empty()) directory_.push_back(Upper(line));
    }
    if (directory_.empty()) RaiseErrorHere(Msg::CitibaseDataOfDamaged, dirPath.c_str(), "it names no set of data files");
    if (target) {
        target->SortRequests();
        seriesTotal = target->RequestedCount() > 0 ? target->RequestedCount() : 0;
    }
    next_ = 0;
    // A set left open from an earlier read may belong to another folder; closing it makes OpenSet
    // load its files again.
    CloseSet();
    return 1;
}

// Can be called repeatedly, or with only some files open: the pointers go back to null, and
// openSet_ 0 stands for no set. The keys must go too, since OpenSet appends to them.
void DataCitibase::CloseSet() {
    if (index_) std::fclose(index_);
    if (data_) std::fclose(data_);
    index_ = data_ = nullptr;
    openSet_ = 0;
    keys_.clear();
}

bool DataCitibase::OpenSet(std::size_t set) {
    if (set == openSet_) return true;
    CloseSet();
    char base[16];
    // With one directory line the set is CITI.KEY; with three, set 2 is CITI2.KEY.
    if (directory_.size() < 2) std::snprintf(base, sizeof base, "CITI");
    else std::snprintf(base, sizeof base, "CITI%zu", set);
    const std::string keyPath = PathOf(std::string(base) + ".KEY");
    std::ifstream keys(keyPath);
    index_ = std::fopen(PathOf(std::string(base) + ".IND").c_str(), "rb");
    data_ = std::fopen(PathOf(std::string(base) + ".DB").c_str(), "rb");
    if (!keys || !index_ || !data_) {
        UICallbacks().Alert("Couldn't Open Data Files");
        CloseSet();
        return false;
    }
    indexBytes_ = FileLength(index_);
    dataBytes_ = FileLength(data_);
    std::string name, number;
    while (keys >> name) {
        if (!(keys >> number)) RaiseErrorHere(Msg::CitibaseDataOfDamaged, keyPath.c_str(), "a name without its record number");
        char* end = nullptr;
        const unsigned long record = std::strtoul(number.c_str(), &end, 10);
        // Zero must be refused because record_ 0 means a series that was not found. The test of
        // *end refuses trailing characters, as in 12a.
        if (*end != '\0' || record == 0 || record > 65535)
            RaiseErrorHere(Msg::CitibaseDataOfDamaged, keyPath.c_str(), "a record number that is not one from 1 to 65535");
        keys_.push_back({KeyName(name.c_str()), static_cast<unsigned>(record)});
    }
    openSet_ = set;
    return true;
}

// Returns 1 even for a name that is not found, leaving record_ at 0 so that ReadSeriesHeader can
// warn about it. 0 means no further request, or a set whose files did not open.
int DataCitibase::NextSeries(SeriesReadHeader& header) {
    if (!target || !target->RequestedName(next_, CellTextBuffer())) return 0;
    ++next_;
    std::strncpy(header.name, CellTextBuffer(), 16);
    // strncpy writes no terminator when the name fills all 16 characters.
    header.name[16] = '\0';
    record_ = 0;
    const std::string name = Upper(header.name);
    // The first line not below the name; a name past the last line is in no set.
    std::size_t set = 0;
    // With the lines GDP and PZ, the name M1 is above the first and not above the second, so it
    // belongs to set 2.
    for (std::size_t i = 0; i < directory_.size() && set == 0; ++i)
        if (directory_[i] >= name) set = i + 1;
    if (set == 0) return 1;
    if (!OpenSet(set)) return 0;
    const std::string key = KeyName(header.name);
    for (const Key& k : keys_)
        if (k.name == key) {
            record_ = k.record;
            break;
        }
    return 1;
}

// Works on the record found by the last NextSeries and leaves the data file at the first value,
// where NextValue starts.
int DataCitibase::ReadSeriesHeader(SeriesReadHeader& header) {
    if (record_ == 0) {
        ReportWarning(Msg::SeriesNotInDataFile, header.name);
        return 0;
    }
    // Records count from 1: record 3 starts at byte 168.
    const long offset = static_cast<long>(record_ - 1) * static_cast<long>(kRecordBytes);
    unsigned char r[kRecordBytes];
    if (offset + static_cast<long>(kRecordBytes) > indexBytes_ || std::fseek(index_, offset, SEEK_SET) != 0 ||
        std::fread(r, 1, sizeof r, index_) != sizeof r)
        RaiseErrorHere(Msg::CitibaseDataOfDamaged, header.name, "its index record lies past the end of the index file");
    const int code = r[0];
    const int periods = code == 3 ? 12 : code == 4 ? 4 : code == 5 ? 1 : 0;
    if (periods == 0) {
        ReportWarning(Msg::CitibaseSeriesHasFrequencyCode, header.name, static_cast<long>(code));
        return 0;
    }
    // Dates are years since 1900 times 100 plus the period: 8503 is period 3 of 1985, and 10001 is
    // period 1 of 2000.
    const int first = static_cast<std::int16_t>(U16(r + 2)), last = static_cast<std::int16_t>(U16(r + 4));
    const std::uint32_t position = static_cast<std::uint32_t>(r[8] | (r[9] << 8) | (r[10] << 16)) |
                                   (static_cast<std::uint32_t>(r[11]) << 24);
    const int fy = 1900 + first / 100, fp = first % 100, ly = 1900 + last / 100, lp = last % 100;
    // Both ends count: monthly data from 8503 to 8602 gives 12 + 2 - 3 + 1 = 12 values.
    const std::int64_t count = static_cast<std::int64_t>(ly - fy) * periods + lp - fp + 1;
    if (fp < 1 || fp > periods || lp < 1 || lp > periods || count < 1)
        RaiseErrorHere(Msg::CitibaseDataOfDamaged, header.name, "its first and last dates are not dates of its frequency");
    // The position counts four-byte values from 1. The 64-bit arithmetic keeps a large position
    // from overflowing before it is compared.
    if (position < 1 || (static_cast<std::int64_t>(position) - 1 + count) * 4 > dataBytes_)
        RaiseErrorHere(Msg::CitibaseDataOfDamaged, header.name, "its values lie past the end of the data file");
    CalendarInfo c;
    c.type = kCalPeriodsPerYear;
    c.frequency = periods;
    c.startYear = static_cast<std::int16_t>(fy);
    c.startPeriod = static_cast<std::int16_t>(fp);
    c.startDay = 0;
    c.base = 0;
    header.calendar = c;
    header.valueCount = count;
    std::memcpy(header.comments[0], r + 12, 72);
    // The 72 description bytes carry no terminator of their own.
    header.comments[0][72] = '\0';
    for (char& ch : header.comments[0])
        if (ch != '\0' && !std::isprint(static_cast<unsigned char>(ch))) ch = ' ';
    header.commentCount = 1;
    std::fseek(data_, (static_cast<long>(position) - 1) * 4, SEEK_SET);
    return 1;
}

// Takes the next four bytes in file order and ignores the index, so the calls must follow
// ReadSeriesHeader in sequence.
int DataCitibase::NextValue(std::int64_t, ValueAccumulator&) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, data_) != 4) return 0;
    const std::uint32_t bits = static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
                               (static_cast<std::uint32_t>(b[3]) << 24);
    float f;
    // Copies the bit pattern unchanged: the bytes 00 00 80 3F become 1.0.
    std::memcpy(&f, &bits, sizeof f);
    // Infinities and NaNs in the file are turned into the missing value.
    currentNumber = std::isfinite(f) ? static_cast<double>(f) : MissingValue;
    return 1;
}

void DataCitibase::CloseFile() {
    CloseSet();
}
