// The records of the data formats (formats/formats.def), and what is looked up in them.
#include "formats/registry.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "formats/binary.h"
#include "formats/citibase.h"
#include "formats/dbf.h"
#include "formats/dif.h"
#include "formats/dta.h"
#include "formats/fame.h"
#include "formats/fortran.h"
#include "formats/fred.h"
#include "formats/free.h"
#include "formats/haver.h"
#include "formats/html.h"
#include "formats/mat.h"
#include "formats/odbc.h"
#include "formats/portable.h"
#include "formats/prn.h"
#include "formats/reader.h"
#include "formats/reportwriters.h"
#include "formats/tableread.h"
#include "formats/tex.h"
#include "formats/tsp.h"
#include "formats/vkd.h"
#include "formats/wf1.h"
#include "formats/wks.h"
#include "formats/writer.h"
#include "formats/xls.h"
#include "formats/xlsx.h"
#include "formats/xmlss.h"

namespace {

// The reader and writer columns of a format that has none.
struct NoReader {};
struct NoWriter {};

template <class T>
constexpr auto ReaderMaker() -> std::unique_ptr<EBaseRead> (*)(DataFormatCode) {
    if constexpr (std::is_same_v<T, NoReader>) {
        return nullptr;
    } else {
        static_assert(std::is_base_of_v<EBaseRead, T>, "a reader column names a reader class");
        return [](DataFormatCode code) -> std::unique_ptr<EBaseRead> {
            // A reader serving several codes is told which one it reads.
            if constexpr (std::is_constructible_v<T, DataFormatCode>)
                return std::make_unique<T>(code);
            else
                return std::make_unique<T>();
        };
    }
}

template <class T>
constexpr auto WriterMaker() -> std::unique_ptr<EBaseCopy> (*)() {
    if constexpr (std::is_same_v<T, NoWriter>) {
        return nullptr;
    } else if constexpr (std::is_base_of_v<ReportTableWriter, T>) {
        return []() -> std::unique_ptr<EBaseCopy> { return std::make_unique<ReportTableCopy>(std::make_unique<T>()); };
    } else {
        static_assert(std::is_base_of_v<EBaseCopy, T>, "a writer column names a writer class");
        return []() -> std::unique_ptr<EBaseCopy> { return std::make_unique<T>(); };
    }
}

template <class T>
constexpr auto ReportWriterMaker() -> std::unique_ptr<ReportTableWriter> (*)() {
    if constexpr (std::is_base_of_v<ReportTableWriter, T>)
        return []() -> std::unique_ptr<ReportTableWriter> { return std::make_unique<T>(); };
    else if constexpr (std::is_base_of_v<ETableCopy, T>)
        return []() -> std::unique_ptr<ReportTableWriter> {
            return std::make_unique<TableCopyReportWriter>(std::make_unique<T>());
        };
    else
        return nullptr;  // no writer, or one of whole series
}

constexpr DataFormatRecord kFormats[] = {
#define VOSK_FORMAT(id, code, name, keywords, flags, options, takenBy, reader, writer)                  \
    {code,      name, keywords, flags, options, takenBy, ReaderMaker<reader>(), WriterMaker<writer>(), \
     ReportWriterMaker<writer>()},
#include "formats/formats.def"
#undef VOSK_FORMAT
};

// --- Checks of the table, made by the compiler ------------------------------------------

constexpr bool CodesAscend() {
    for (std::size_t i = 1; i < std::size(kFormats); ++i)
        if (kFormats[i - 1].code >= kFormats[i].code) return false;
    return true;
}
static_assert(CodesAscend(), "format records go up by code, each code once");

// Calls f with each keyword of a record's list.
template <class F>
constexpr void ForEachKeyword(const char* list, F&& f) {
    const std::string_view all(list);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('|', start);
        if (end == std::string_view::npos) end = all.size();
        f(all.substr(start, end - start));
        start = end + 1;
    }
}

constexpr bool KeywordsWritten() {
    bool ok = true;
    for (const DataFormatRecord& r : kFormats) {
        if (!r.name || !*r.name) ok = false;
        ForEachKeyword(r.keywords, [&](std::string_view k) {
            if (k.empty() || k.size() > 4) ok = false;
            if (k == "   ") return;  // the row of FORTRAN formats
            for (char c : k)
                if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) ok = false;
        });
    }
    return ok;
}
static_assert(KeywordsWritten(),
              "a format has a name, and its keywords are one to four upper-case letters or digits");

constexpr bool KeywordsUnique() {
    bool ok = true;
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
        ForEachKeyword(kFormats[i].keywords, [&](std::string_view k) {
            for (std::size_t j = 0; j <= i; ++j) {
                int seen = 0;
                ForEachKeyword(kFormats[j].keywords, [&](std::string_view other) { seen += other == k; });
                if (j < i ? seen > 0 : seen > 1) ok = false;
            }
        });
    return ok;
}
static_assert(KeywordsUnique(), "a keyword names one format");

// An instruction that takes a format finds the reader or writer it needs in the record.
#define VOSK_FORMAT(id, code, name, keywords, flags, options, takenBy, reader, writer)                          \
    static_assert(!((takenBy) & (kTakenByData | kTakenByStore)) || !std::is_same_v<reader, NoReader>,          \
                  "DATA and STORE read the format " name ": its record needs a reader");                       \
    static_assert(!((takenBy) & kTakenByRead) || std::is_base_of_v<ETableRead, reader>,                         \
                  "READ reads values out of a table: the format " name " needs a table reader");               \
    static_assert(!((takenBy) & (kTakenByCopy | kTakenByPrtdata)) || !std::is_same_v<writer, NoWriter>,        \
                  "COPY and PRTDATA write the format " name ": its record needs a writer");                     \
    static_assert(!((takenBy) & kTakenByWrite) || !std::is_base_of_v<ESeriesCopy, writer>,                      \
                  "WRITE lays values out in a table: the format " name " needs a table writer");                \
    static_assert(!((takenBy) & kTakenByWrite) || !std::is_same_v<writer, NoWriter>,                            \
                  "WRITE writes the format " name ": its record needs a writer");
#include "formats/formats.def"
#undef VOSK_FORMAT

bool KeywordMatches(const DataFormatRecord& r, const char* key) {
    bool found = false;
    ForEachKeyword(r.keywords, [&](std::string_view k) { found = found || k == key; });
    return found;
}

DataFormatCode Lookup(const char* key) {
    for (const DataFormatRecord& r : kFormats)
        if (KeywordMatches(r, key)) return r.code;
    return kFormatUnknown;
}

}  // namespace

const DataFormatRecord* FindDataFormat(DataFormatCode code) {
    for (const DataFormatRecord& r : kFormats)
        if (r.code == code) return &r;
    return nullptr;
}

std::span<const DataFormatRecord> DataFormats() {
    return kFormats;
}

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
        while (n > 0 && lexical::IsTrailingBlank(static_cast<unsigned char>(key[n - 1]))) key[--n] = '\0';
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
    const DataFormatRecord* r = FindDataFormat(code);
    return r ? r->flags : 0;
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
    RaiseErrorHere(Msg::NotDataFormatThisInstruction, buffer);
}

const char* FormatDisplayName(DataFormatCode code) {
    const DataFormatRecord* r = FindDataFormat(code);
    return r ? r->name : "FORTRAN";
}

void RejectFormatCode(DataFormatCode code) {
    RaiseErrorHere(Msg::NotDataFormatThisInstruction, FormatDisplayName(code));
}

DataFormatCode FormatTakenBy(DataFormatCode code, std::uint32_t instruction) {
    const DataFormatRecord* r = FindDataFormat(code);
    if (!r || !(r->takenBy & instruction)) RejectFormatCode(code);
    return code;
}

DataFormatCode FormatTakenBy(const std::string& text, DataFormatCode absent, std::uint32_t instruction) {
    return FormatTakenBy(text.empty() ? absent : FormatFromExtension(text.c_str()), instruction);
}
