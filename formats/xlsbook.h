// What the spreadsheet readers share: the list of sheets a workbook offers and the choice
// among them by the SHEET option, serial day numbers of the 1900 and 1904 date systems,
// and the errors for a file that is not of the format or is damaged.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class UNIT;

// The file a unit reads, following redirection; null when it has none.
std::FILE* UnitFile(UNIT* unit);
// The whole of a file (at most 1 GiB; a larger one is error 1819 for the format).
std::vector<unsigned char> ReadWholeFile(std::FILE* file, const char* format);

struct SheetEntry {
    std::string name;
    std::string part;       // where the sheet is: a package part name
    std::int64_t offset = 0;  // or a stream offset
};

// The entry whose name equals the wanted one without regard to case, or the first when no
// name is wanted; -1 when none matches (or the list is empty).
int FindSelectedSheet(const std::vector<SheetEntry>& sheets, bool sheetGiven, const std::string& wanted);

// The calendar date of a serial day number (its integer part) in the 1900 system (serial 1
// is 1900-01-01, serial 60 the 1900-02-29 that the system counts) or the 1904 one (serial 0
// is 1904-01-01).
void SerialToDate(double serial, bool system1904, std::int64_t& year, int& month, int& day);
// The text of a serial date: YYYY:MM:DD, or YYYY:MM when monthOnly.
void SerialDateText(double serial, bool system1904, bool monthOnly, char* out, std::size_t capacity);

// The whole file of a reader's unit from its start; false when the unit has no file.
bool ReadUnitBytes(UNIT* unit, const char* format, std::vector<unsigned char>& bytes);
// Closes the unit and raises error 1819 for the format.
[[noreturn]] void RejectUnitFile(UNIT* unit, const char* format);

// Error 1819: the file is not one of the format.
[[noreturn]] void RaiseNotSpreadsheet(const char* format);
// Error 1820: the file is damaged; what says where.
[[noreturn]] void RaiseDamagedSpreadsheet(const char* format, const char* what);
// Error 1814: no worksheet of the name.
[[noreturn]] void RaiseNoWorksheet(const std::string& name);
