// Data-format codes and the format registry: format keywords and file extensions to codes,
// the capability flags of each format, and the common error for a format that an
// instruction does not support.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

using DataFormatCode = std::int64_t;

// The codes of the formats, kFormat<id> from their records in formats/formats.def.
#define VOSK_FORMAT(id, code, ...) inline constexpr DataFormatCode kFormat##id = code;
#include "formats/formats.def"
#undef VOSK_FORMAT
// The "unknown" result of a lookup; never stored (the lookup raises an error first).
inline constexpr DataFormatCode kFormatUnknown = 100;

// Capability flag bits consulted by the instructions.
inline constexpr std::uint32_t kCapNamedUnit = 1u << 2;   // read or written through a named unit
inline constexpr std::uint32_t kCapOwnFile = 1u << 5;     // text that needs a file of its own
inline constexpr std::uint32_t kCapUnitExists = 1u << 6;  // the unit must be opened beforehand
inline constexpr std::uint32_t kCapBinary = 1u << 18;     // opened in binary mode

// The instructions that take a format (a record's takenBy bits), and how READ hands out
// the values of its files: one row after another (1, without a bit), each row of an array
// from a row of the file (spreadsheets, FORTRAN formats), or arrays found by their names.
inline constexpr std::uint32_t kTakenByData = 1u << 0;
inline constexpr std::uint32_t kTakenByCopy = 1u << 1;
inline constexpr std::uint32_t kTakenByWrite = 1u << 2;
inline constexpr std::uint32_t kTakenByRead = 1u << 3;
inline constexpr std::uint32_t kTakenByStore = 1u << 4;    // STORE(CONVERT=...) into a data file
inline constexpr std::uint32_t kTakenByPrtdata = 1u << 5;  // PRTDATA of a data file's series
inline constexpr std::uint32_t kReadRowByRow = 1u << 8;
inline constexpr std::uint32_t kReadByName = 1u << 9;

class EBaseRead;
class EBaseCopy;
class ReportTableWriter;

// A data format: its record in formats/formats.def.
struct DataFormatRecord {
    DataFormatCode code;
    const char* name;      // in error 1843
    const char* keywords;  // "|"-separated FORMAT keywords and extensions
    std::uint32_t flags;   // capability bits
    std::int32_t optionSet;
    std::uint32_t takenBy;
    // Makers of the reader and writer, null when the format has none; the report-table
    // writer is the format's own or one over its table writer.
    std::unique_ptr<EBaseRead> (*reader)(DataFormatCode code);
    std::unique_ptr<EBaseCopy> (*writer)();
    std::unique_ptr<ReportTableWriter> (*reportWriter)();
};

// The record of a code; null for a code without one.
const DataFormatRecord* FindDataFormat(DataFormatCode code);
// Every record, in code order.
std::span<const DataFormatRecord> DataFormats();

// The code for a format keyword or file extension: "(" first is a FORTRAN format; else
// the first four characters (trailing blanks dropped, upper-cased) against the table, then
// the first three. Error 1843 with the text when nothing matches.
DataFormatCode FormatFromExtension(const char* text);
// The capability flags of a code (0 for a code without a record).
std::uint32_t FormatFlags(DataFormatCode code);
// Bit 18 of the flags: 1 for a binary file.
int FormatIsBinary(DataFormatCode code);
// 1 when the format is binary or a text that needs a file of its own.
int FormatNeedsOwnFile(DataFormatCode code);
// Error 1843 with the text (an absent text is the empty one).
[[noreturn]] void ReportUnsupportedFormat(const char* text);
// Error 1843 with the format's name, for an instruction that does not take the code.
[[noreturn]] void RejectFormatCode(DataFormatCode code);
// The code when the instruction of the takenBy bit takes its format; else error 1843 with
// the format's name. The second form reads the code from a FORMAT text (empty: the
// instruction's default).
DataFormatCode FormatTakenBy(DataFormatCode code, std::uint32_t instruction);
DataFormatCode FormatTakenBy(const std::string& text, DataFormatCode absent, std::uint32_t instruction);
// The name RejectFormatCode uses.
const char* FormatDisplayName(DataFormatCode code);
