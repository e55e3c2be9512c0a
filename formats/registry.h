// Data-format codes and the format registry: format keywords and file extensions to codes,
// the capability flags of each format, and the common error for a format that an
// instruction does not support.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// The fields of a delimited text: the character between two fields, and the quote that
// encloses a field holding the delimiter (a doubled quote inside stands for one). With
// quotedTexts the writer encloses every text in the quote; else texts are written as they
// are. A delimiter of 0 is labelled text, whose fields blanks, tabs and commas separate.
struct DelimitedText {
    char delimiter = 0;
    char quote = 0;
    bool quotedTexts = false;
};
inline constexpr DelimitedText kNotDelimited{};
inline constexpr bool kQuotedTexts = true, kBareTexts = false;
constexpr DelimitedText Delimited(char delimiter, char quote, bool quotedTexts) {
    return {delimiter, quote, quotedTexts};
}

// The filter the question for a unit's file ("File for DATA") offers before every file:
// none, the format's own row, or the text files' row.
enum class FileQuestionFilter : unsigned char { kNone, kOwn, kText };

// How a format shows in the file dialogs. The row of the type list (description, pattern,
// default extension), with its place among the formats' rows: File > Import offers every
// format with a row, in that order. The place of the format in each other list (from 1;
// 0 where the list does not offer it): Export To of the data-file window (formats that
// write whole series), the data wizard's file types, and Import Data of the report
// windows. The filter of the file question.
struct FormatDialogs {
    int typeRow = 0;                  // 0: no row of its own
    const char* description = nullptr;
    const char* pattern = nullptr;    // null: every file
    const char* extension = nullptr;  // null: no default extension
    int exportTo = 0;
    int dataWizard = 0;
    int reportImport = 0;
    FileQuestionFilter question = FileQuestionFilter::kNone;

private:
    // A copy with one field changed (defined before its callers: a constant expression may
    // only call what is defined at its point of use).
    template <class T>
    constexpr FormatDialogs With(T FormatDialogs::*field, T value) const {
        FormatDialogs d = *this;
        d.*field = value;
        return d;
    }

public:
    constexpr FormatDialogs ExportTo(int place) const { return With(&FormatDialogs::exportTo, place); }
    constexpr FormatDialogs DataWizard(int place) const { return With(&FormatDialogs::dataWizard, place); }
    constexpr FormatDialogs ReportImport(int place) const { return With(&FormatDialogs::reportImport, place); }
    constexpr FormatDialogs AskWith(FileQuestionFilter filter) const { return With(&FormatDialogs::question, filter); }
};
// A format without a row of the type list (its places in the lists added to it).
inline constexpr FormatDialogs kNoFileType{};
// The row of the type list at a place among the formats' rows.
constexpr FormatDialogs FileType(int row, const char* description, const char* pattern, const char* extension) {
    FormatDialogs d;
    d.typeRow = row;
    d.description = description;
    d.pattern = pattern;
    d.extension = extension;
    return d;
}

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
    DelimitedText text;
    FormatDialogs dialogs;
    std::unique_ptr<EBaseRead> (*reader)(DataFormatCode code);
    std::unique_ptr<EBaseCopy> (*writer)(DataFormatCode code);
    std::unique_ptr<ReportTableWriter> (*reportWriter)(DataFormatCode code);
};

// The record of a code; null for a code without one.
const DataFormatRecord* FindDataFormat(DataFormatCode code);
// Every record, in code order.
std::span<const DataFormatRecord> DataFormats();
// The delimiter and quote of a code (kNotDelimited for a code without a record).
DelimitedText FormatFields(DataFormatCode code);

// The lists of formats the window side offers.
enum class FormatList {
    kImport,        // File > Import: the formats with a row of the type list, in its order
    kExportTo,      // Export To of the data-file window
    kDataWizard,    // the data wizard's file types
    kReportImport,  // Import Data of the report windows
};
// The codes of a list in the order the dialog shows them, ended by a 0 (as the file
// dialogs take a list of codes).
std::vector<int> FormatsOffered(FormatList list);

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
