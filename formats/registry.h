// Data-format codes and the format registry: format keywords and file extensions to codes,
// the capability flags of each format, and the common error for a format that an
// instruction does not support.
#pragma once
#include <cstdint>

using DataFormatCode = std::int64_t;

inline constexpr DataFormatCode kFormatPrnDirect = 2;
inline constexpr DataFormatCode kFormatVosk = 101;
inline constexpr DataFormatCode kFormatPortable = 102;
inline constexpr DataFormatCode kFormatFame = 103;
inline constexpr DataFormatCode kFormatCrsp = 104;
inline constexpr DataFormatCode kFormatTsp = 105;
inline constexpr DataFormatCode kFormatCitibase = 106;
inline constexpr DataFormatCode kFormatHaver = 107;
inline constexpr DataFormatCode kFormatFred = 108;
inline constexpr DataFormatCode kFormatPrn = 121;
inline constexpr DataFormatCode kFormatCdf = 122;
inline constexpr DataFormatCode kFormatTsd = 123;
inline constexpr DataFormatCode kFormatDif = 124;
inline constexpr DataFormatCode kFormatXls = 125;
inline constexpr DataFormatCode kFormatXlsx = 126;
inline constexpr DataFormatCode kFormatWks = 127;
inline constexpr DataFormatCode kFormatDbf = 128;
inline constexpr DataFormatCode kFormatHtml = 129;
inline constexpr DataFormatCode kFormatTex = 130;
inline constexpr DataFormatCode kFormatXml = 131;
inline constexpr DataFormatCode kFormatWf1 = 133;
inline constexpr DataFormatCode kFormatDta = 134;
inline constexpr DataFormatCode kFormatOdbc = 135;
inline constexpr DataFormatCode kFormatFree = 141;
inline constexpr DataFormatCode kFormatBinary = 142;
inline constexpr DataFormatCode kFormatFortran = 143;
inline constexpr DataFormatCode kFormatMatlab = 144;
// The "unknown" result of a lookup; never stored (the lookup raises an error first).
inline constexpr DataFormatCode kFormatUnknown = 100;

// Capability flag bits consulted by the instructions.
inline constexpr std::uint32_t kCapNamedUnit = 1u << 2;   // read or written through a named unit
inline constexpr std::uint32_t kCapOwnFile = 1u << 5;     // text that needs a file of its own
inline constexpr std::uint32_t kCapUnitExists = 1u << 6;  // the unit must be opened beforehand
inline constexpr std::uint32_t kCapBinary = 1u << 18;     // opened in binary mode

struct FormatCapability {
    std::int32_t code;
    std::uint32_t flags;
    std::int32_t optionSet;
};

// The code for a format keyword or file extension: "(" first is a FORTRAN format; else
// the first four characters (trailing blanks dropped, upper-cased) against the table, then
// the first three. Error 1843 with the text when nothing matches.
DataFormatCode FormatFromExtension(const char* text);
// The capability flags of a code (0 for a code without a row).
std::uint32_t FormatFlags(DataFormatCode code);
// Bit 18 of the flags: 1 for a binary file.
int FormatIsBinary(DataFormatCode code);
// 1 when the format is binary or a text that needs a file of its own.
int FormatNeedsOwnFile(DataFormatCode code);
// Error 1843 with the text (an absent text is the empty one).
[[noreturn]] void ReportUnsupportedFormat(const char* text);
// Error 1843 with the format's name, for an instruction that does not take the code.
[[noreturn]] void RejectFormatCode(DataFormatCode code);
// The name RejectFormatCode uses.
const char* FormatDisplayName(DataFormatCode code);
