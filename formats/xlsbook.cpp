/*
 * Helpers for spreadsheet readers: choosing a sheet, turning serial day numbers into dates,
 * raising the common errors and loading a unit's file into memory. They keep no state of their
 * own. SerialDateText builds on SerialToDate, and ReadUnitBytes on UnitFile and ReadWholeFile.
 */
#include "formats/xlsbook.h"

#include <sys/types.h>

#include <cmath>
#include <cstdio>

#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/text.h"
#include "core/units.h"

// With no name given the first sheet is chosen. A name is matched without regard to case and the
// first match wins; -1 means an empty list or no match.
int FindSelectedSheet(const std::vector<SheetEntry>& sheets, bool sheetGiven, const std::string& wanted) {
    if (sheets.empty()) return -1;
    if (!sheetGiven) return 0;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (StrCmpNoCase(sheets[i].name.c_str(), wanted.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

void SerialToDate(double serial, bool system1904, std::int64_t& year, int& month, int& day) {
    // Serials beyond any calendar are clamped so that the conversion stays in range.
    const double clamped = std::isfinite(serial) ? std::fmax(-1e7, std::fmin(serial, 1e7)) : 0;
    // The floor drops the time of day and also rounds negative serials down, so -0.5 belongs to
    // day -1.
    const std::int64_t s = static_cast<std::int64_t>(std::floor(clamped));
    if (system1904) {
        // In this system serial 0 is 1904-01-01.
        DateFromDayNumber(DayNumber(1904, 1, 1) + s, year, month, day);
        return;
    }
    // The 1900 system counts a February 29 that the calendar lacks, so no day number can give it.
    // Serial 59 is February 28 and 61 is March 1.
    if (s == 60) {
        year = 1900, month = 2, day = 29;
        return;
    }
    // Before the counted 1900-02-29 serial 1 is 1900-01-01; after it the serials are one ahead.
    DateFromDayNumber(DayNumber(1899, 12, s < 60 ? 31 : 30) + s, year, month, day);
}

void SerialDateText(double serial, bool system1904, bool monthOnly, char* out, std::size_t capacity) {
    std::int64_t y = 0;
    int m = 0, d = 0;
    SerialToDate(serial, system1904, y, m, d);
    if (monthOnly)
        std::snprintf(out, capacity, "%04ld:%02d", static_cast<long>(y), m);
    else
        std::snprintf(out, capacity, "%04ld:%02d:%02d", static_cast<long>(y), m, d);
}

void RaiseNotSpreadsheet(const char* format) {
    RaiseErrorHere(Msg::FileNotValidFile, format);
}

void RaiseDamagedSpreadsheet(const char* format, const char* what) {
    RaiseErrorHere(Msg::FileDamaged, format, what);
}

void RaiseNoWorksheet(const std::string& name) {
    RaiseErrorHere(Msg::CannotFindWorksheet, name.c_str());
}

std::FILE* UnitFile(UNIT* unit) {
    UNIT* target = unit ? unit->FinalTarget() : nullptr;
    return target ? target->file : nullptr;
}

std::vector<unsigned char> ReadWholeFile(std::FILE* file, const char* format) {
    constexpr std::uint64_t kMaxFileBytes = 1ull << 30;
    if (fseeko(file, 0, SEEK_END) != 0) RaiseNotSpreadsheet(format);
    const off_t size = ftello(file);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes || fseeko(file, 0, SEEK_SET) != 0) RaiseNotSpreadsheet(format);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // A short read shrinks the result to the bytes that arrived; an empty file gives an empty
    // vector, which callers must expect.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
}

// Without an open file it returns false and leaves bytes as it was.
bool ReadUnitBytes(UNIT* unit, const char* format, std::vector<unsigned char>& bytes) {
    std::FILE* file = UnitFile(unit);
    if (!file) return false;
    unit->Rewind();
    bytes = ReadWholeFile(file, format);
    return true;
}

void RejectUnitFile(UNIT* unit, const char* format) {
    // The unit is closed before the error is raised; a null unit only raises it.
    if (unit) unit->CloseQuietly();
    RaiseNotSpreadsheet(format);
}
