#include "formats/registry.h"

#include <cstring>

#include "core/errors.h"
#include "core/lexical.h"

namespace {

struct ExtensionRow {
    const char* keyword;
    DataFormatCode code;
};

const ExtensionRow kExtensions[] = {
    {"BIN", 142}, {"CDF", 122}, {"CIT", 106}, {"CRS", 104}, {"DBF", 128}, {"DIF", 124},
    {"DRI", 106}, {"DTA", 134}, {"EXC", 125}, {"FAM", 103}, {"FRE", 141}, {"FRED", 108},
    {"HAV", 107}, {"HTM", 129}, {"MAT", 144}, {"ODB", 135}, {"POR", 102}, {"PRN", 121},
    {"VKD", 101}, {"TEX", 130}, {"TSD", 123}, {"WF1", 133}, {"WKS", 127}, {"WK1", 127},
    {"WK3", 127}, {"WK4", 127}, {"WRK", 127}, {"XLS", 125}, {"XLSX", 126}, {"XML", 131},
    {"   ", 143},
};

const FormatCapability kCapabilities[] = {
    {142, 0x40007, 3},    {122, 0x200007, 127}, {106, 0x240009, 0}, {104, 0x40009, 0},
    {128, 0x240007, 1},   {124, 0x200027, 51},  {134, 0x240005, 1}, {103, 0x40045, 0},
    {108, 0x240049, 0},   {143, 0x7, 127},      {141, 0x7, 127},    {107, 0x240009, 0},
    {129, 0x200006, 3},   {144, 0x240007, 35},  {135, 0x240009, 3}, {102, 0x27, 0},
    {121, 0x200027, 127}, {101, 0x240007, 0},   {123, 0x7, 127},    {130, 0x200006, 3},
    {133, 0x240005, 1},   {127, 0x240007, 51},  {125, 0x240007, 51}, {126, 0x240005, 51},
    {131, 0x240006, 51},
};

using lexical::IsTrailingBlank;

DataFormatCode Lookup(const char* key) {
    for (const ExtensionRow& row : kExtensions)
        if (std::strcmp(row.keyword, key) == 0) return row.code;
    return kFormatUnknown;
}

}  // namespace

DataFormatCode FormatFromExtension(const char* text) {
    if (!text) text = "";
    if (text[0] == '(') return kFormatFortran;
    char key[5] = {};
    std::size_t n = 0;
    while (n < 4 && text[n] != '\0') {
        key[n] = text[n];
        ++n;
    }
    // A key of blanks only is the three-blank row of FORTRAN formats: keep it as it is.
    bool allBlank = n > 0;
    for (std::size_t i = 0; i < n; ++i)
        if (key[i] != ' ') allBlank = false;
    if (!allBlank)
        while (n > 0 && IsTrailingBlank(static_cast<unsigned char>(key[n - 1]))) key[--n] = '\0';
    for (std::size_t i = 0; i < n; ++i)
        key[i] = lexical::UpperChar(key[i]);
    DataFormatCode code = Lookup(key);
    if (code == kFormatUnknown && n > 3) {
        key[3] = '\0';
        code = Lookup(key);
    }
    if (code == kFormatUnknown) ReportUnsupportedFormat(text);
    return code;
}

std::uint32_t FormatFlags(DataFormatCode code) {
    for (const FormatCapability& row : kCapabilities)
        if (row.code == code) return row.flags;
    return 0;
}

int FormatIsBinary(DataFormatCode code) {
    return (FormatFlags(code) & kCapBinary) ? 1 : 0;
}

int FormatNeedsOwnFile(DataFormatCode code) {
    return (FormatFlags(code) & (kCapBinary | kCapOwnFile)) ? 1 : 0;
}

void ReportUnsupportedFormat(const char* text) {
    char buffer[256];
    std::strncpy(buffer, text ? text : "", sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    RaiseErrorHere(1843, buffer);
}

const char* FormatDisplayName(DataFormatCode code) {
    switch (code) {
    case 101: return "VOSK";
    case 102: return "PORTABLE";
    case 103: return "FAME";
    case 104: return "CRSP";
    case 106: return "CITIBASE/DRI";
    case 107: return "HAVER";
    case 108: return "FRED";
    case 121: return "PRN";
    case 122: return "CDF";
    case 123: return "TSD";
    case 124: return "DIF";
    case 125: return "EXCEL";
    case 126: return "EXCEL 2007";
    case 127: return "WKS";
    case 128: return "DBF";
    case 129: return "HTM";
    case 130: return "TEX";
    case 131: return "XML";
    case 133: return "WF1";
    case 134: return "DTA";
    case 135: return "ODBC";
    case 141: return "FREE";
    case 142: return "BINARY";
    default: return "FORTRAN";
    }
}

void RejectFormatCode(DataFormatCode code) {
    RaiseErrorHere(1843, FormatDisplayName(code));
}
