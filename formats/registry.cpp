// The records of the data formats (formats/formats.def), and what is looked up in them.
#include "formats/registry.h"

#include <algorithm>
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
// The columns of formats.def hold type names, so an absent reader or writer has to be a type too;
// the maker functions below turn these tags into null function pointers.
struct NoWriter {};

// A reader or writer of the class; one serving several codes is told which one it serves.
template <class T, class Base>
std::unique_ptr<Base> MakeFor(DataFormatCode code) {
    // The choice is made by the constructor the class has. A class that cannot be built from a
    // code is default-constructed and never learns which code it was made for.
    if constexpr (std::is_constructible_v<T, DataFormatCode>)
        return std::make_unique<T>(code);
    else
        return std::make_unique<T>();
}

// Gives a plain function pointer, so that kFormats can be a compile-time constant and an object is
// made only when the pointer is called. With the tag, MakeFor is not instantiated at all.
template <class T>
constexpr auto ReaderMaker() -> std::unique_ptr<EBaseRead> (*)(DataFormatCode) {
    if constexpr (std::is_same_v<T, NoReader>) {
        return nullptr;
    } else {
        static_assert(std::is_base_of_v<EBaseRead, T>, "a reader column names a reader class");
        return MakeFor<T, EBaseRead>;
    }
}

template <class T>
constexpr auto WriterMaker() -> std::unique_ptr<EBaseCopy> (*)(DataFormatCode) {
    if constexpr (std::is_same_v<T, NoWriter>) {
        return nullptr;
    } else if constexpr (std::is_base_of_v<ReportTableWriter, T>) {
        // A report writer is not handed out as it is: ReportTableCopy wraps it to give the
        // EBaseCopy the record needs. The lambda captures nothing, which is what lets it convert
        // to a function pointer.
        return [](DataFormatCode code) -> std::unique_ptr<EBaseCopy> {
            return std::make_unique<ReportTableCopy>(MakeFor<T, ReportTableWriter>(code));
        };
    } else {
        static_assert(std::is_base_of_v<EBaseCopy, T>, "a writer column names a writer class");
        return MakeFor<T, EBaseCopy>;
    }
}

// The counterpart of WriterMaker on the same writer column: here a report writer serves directly
// and a table writer is the one that gets wrapped. Callers must expect null for the remaining
// classes.
template <class T>
constexpr auto ReportWriterMaker() -> std::unique_ptr<ReportTableWriter> (*)(DataFormatCode) {
    if constexpr (std::is_base_of_v<ReportTableWriter, T>)
        return MakeFor<T, ReportTableWriter>;
    else if constexpr (std::is_base_of_v<ETableCopy, T>)
        return [](DataFormatCode code) -> std::unique_ptr<ReportTableWriter> {
            return std::make_unique<TableCopyReportWriter>(MakeFor<T, ETableCopy>(code));
        };
    else
        return nullptr;  // no writer, or one of whole series
}

// Each line of formats.def becomes one record. The macro's arguments are not in the order of the
// record's members: text and dialogs come last in the line but go before the maker functions. The
// same file is expanded again further down with another macro, so a new column has to be added to
// both.
constexpr DataFormatRecord kFormats[] = {
#define VOSK_FORMAT(id, code, name, keywords, flags, options, takenBy, reader, writer, text, dialogs)             \
    {code,    name,    keywords, flags, options, takenBy, text, dialogs, ReaderMaker<reader>(), WriterMaker<writer>(), \
     ReportWriterMaker<writer>()},
#include "formats/formats.def"
#undef VOSK_FORMAT
};

// --- Checks of the table, made by the compiler ------------------------------------------

constexpr bool CodesAscend() {
    // Comparing neighbours with >= refuses equal codes as well as falling ones. A repeated code
    // would leave its second record out of reach, since FindDataFormat returns the first match.
    for (std::size_t i = 1; i < std::size(kFormats); ++i)
        if (kFormats[i - 1].code >= kFormats[i].code) return false;
    return true;
}
static_assert(CodesAscend(), "format records go up by code, each code once");

// Calls f with each keyword of a record's list.
template <class F>
constexpr void ForEachKeyword(const char* list, F&& f) {
    // For "AB|CDE" f gets AB, then start moves to 3 and f gets CDE. An empty list gives no call,
    // and a bar at the end adds nothing; a leading or doubled bar gives an empty keyword, which
    // KeywordsWritten refuses.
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
            // FormatFromExtension keeps four characters of its text and turns them to upper case,
            // so a longer or lower-case keyword could never be matched.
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
            // Looking back at records up to i covers each pair once. In an earlier record one
            // match is already too many; in record i the keyword meets itself, so only a second
            // match counts: "AB|AB" gives 2 and fails.
            for (std::size_t j = 0; j <= i; ++j) {
                int seen = 0;
                ForEachKeyword(kFormats[j].keywords, [&](std::string_view other) { seen += other == k; });
                if (j < i ? seen > 0 : seen > 1) ok = false;
            }
        });
    return ok;
}
static_assert(KeywordsUnique(), "a keyword names one format");

// The place of a record in a list of the window side (0: not offered).
constexpr int PlaceIn(const DataFormatRecord& r, FormatList list) {
    switch (list) {
    case FormatList::kImport: return r.dialogs.typeRow;
    case FormatList::kExportTo: return r.dialogs.exportTo;
    case FormatList::kDataWizard: return r.dialogs.dataWizard;
    case FormatList::kReportImport: return r.dialogs.reportImport;
    }
    // A list value without a case above counts as one that offers nothing.
    return 0;
}

// The places of a list are 1 to the number of its formats, each once.
constexpr bool PlacesFollowOn(FormatList list) {
    // If n formats have a place, each place lies in 1 to n and none is shared, then no number can
    // be missing. Places 1, 2, 4 fail because 4 exceeds the count of 3. FormatsOffered depends on
    // this: it stops at the first place it cannot find.
    std::size_t count = 0;
    for (const DataFormatRecord& r : kFormats)
        if (PlaceIn(r, list) != 0) ++count;
    for (const DataFormatRecord& r : kFormats) {
        const int place = PlaceIn(r, list);
        if (place < 0 || static_cast<std::size_t>(place) > count) return false;
        if (place == 0) continue;
        int same = 0;
        for (const DataFormatRecord& other : kFormats) same += PlaceIn(other, list) == place;
        if (same != 1) return false;
    }
    return true;
}
static_assert(PlacesFollowOn(FormatList::kImport) && PlacesFollowOn(FormatList::kExportTo) &&
                  PlacesFollowOn(FormatList::kDataWizard) && PlacesFollowOn(FormatList::kReportImport),
              "the places of the formats in a list of the dialogs go 1, 2, 3, ... with none twice");

constexpr bool FileTypesWritten() {
    for (const DataFormatRecord& r : kFormats) {
        const FormatDialogs& d = r.dialogs;
        // Comparing the two tests refuses both mismatches: a place without a description, and a
        // description without a place.
        if ((d.typeRow != 0) != (d.description != nullptr)) return false;
        if (d.typeRow == 0 && (d.pattern || d.extension)) return false;
        if (d.question == FileQuestionFilter::kOwn && d.typeRow == 0) return false;
    }
    return true;
}
static_assert(FileTypesWritten(),
              "a row of the type list has a place and a description; the question's own filter is that row");

constexpr bool DelimitersWritten() {
    for (const DataFormatRecord& r : kFormats) {
        const DelimitedText& t = r.text;
        // A zero delimiter marks a format that is not delimited text, and a zero quote one without
        // a quote character. The next test looks at the delimiter first, so two zeros are not
        // taken for a clash.
        if (!t.delimiter && (t.quote || t.quotedTexts)) return false;
        if (t.delimiter && (t.delimiter == t.quote || t.delimiter == '\n' || t.quote == '\n')) return false;
        if (t.quotedTexts && !t.quote) return false;
    }
    return true;
}
static_assert(DelimitersWritten(),
              "a delimited text has a delimiter other than its quote and the line end, and quoted texts a quote");

// An instruction that takes a format finds the reader or writer it needs in the record, and
// so does a list of the dialogs.
#define VOSK_FORMAT(id, code, name, keywords, flags, options, takenBy, reader, writer, text, dialogs)         \
    static_assert(!((takenBy) & (kTakenByData | kTakenByStore)) || !std::is_same_v<reader, NoReader>,          \
                  "DATA and STORE read the format " name ": its record needs a reader");                       \
    static_assert(!((takenBy) & kTakenByRead) || std::is_base_of_v<ETableRead, reader>,                         \
                  "READ reads values out of a table: the format " name " needs a table reader");               \
    static_assert(!((takenBy) & (kTakenByCopy | kTakenByPrtdata)) || !std::is_same_v<writer, NoWriter>,        \
                  "COPY and PRTDATA write the format " name ": its record needs a writer");                     \
    static_assert(!((takenBy) & kTakenByWrite) || !std::is_base_of_v<ESeriesCopy, writer>,                      \
                  "WRITE lays values out in a table: the format " name " needs a table writer");                \
    static_assert(!((takenBy) & kTakenByWrite) || !std::is_same_v<writer, NoWriter>,                            \
                  "WRITE writes the format " name ": its record needs a writer");                              \
    static_assert(!(dialogs).exportTo || !std::is_same_v<writer, NoWriter>,                                     \
                  "Export To writes the format " name ": its record needs a writer");                          \
    static_assert(!((dialogs).dataWizard || (dialogs).reportImport) || std::is_base_of_v<ETableRead, reader>,    \
                  "the data wizard and Import Data lay out a table: the format " name " needs a table reader"); \
    static_assert(!(text).delimiter || std::is_same_v<reader, DataPRN> || std::is_same_v<reader, NoReader>,     \
                  "the delimited text " name " is read by the delimited-text reader");                         \
    static_assert(!(text).delimiter || std::is_same_v<writer, CopyDelimited> || std::is_same_v<writer, NoWriter>, \
                  "the delimited text " name " is written by the delimited-text writer");
#include "formats/formats.def"
#undef VOSK_FORMAT

// The key must equal a whole keyword, in the same case; callers bring it to upper case first.
// ForEachKeyword cannot be stopped early, so the result is gathered over the full list.
bool KeywordMatches(const DataFormatRecord& r, const char* key) {
    bool found = false;
    ForEachKeyword(r.keywords, [&](std::string_view k) { found = found || k == key; });
    return found;
}

// An empty key finds nothing, because the table's checks allow no empty keyword.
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

// The span looks straight into the constant table, so it stays valid for the whole run and callers
// need no copy.
std::span<const DataFormatRecord> DataFormats() {
    return kFormats;
}

DelimitedText FormatFields(DataFormatCode code) {
    const DataFormatRecord* r = FindDataFormat(code);
    return r ? r->text : kNotDelimited;
}

// Collects the codes in the order of their places, not in table order, by searching the table for
// place 1, then 2, and so on.
std::vector<int> FormatsOffered(FormatList list) {
    std::vector<int> codes;
    for (int place = 1;; ++place) {
        const auto at = std::find_if(std::begin(kFormats), std::end(kFormats),
                                     [&](const DataFormatRecord& r) { return PlaceIn(r, list) == place; });
        if (at == std::end(kFormats)) break;
        codes.push_back(static_cast<int>(at->code));
    }
    // The closing 0 is always there, so the result has one element more than the list has formats.
    codes.push_back(0);
    return codes;
}

// Turns the user's text into a format code: an opening parenthesis means a FORTRAN format,
// anything else is cut to four characters, trimmed, put in upper case and looked up. So "abcdef"
// is tried as ABCD and then as ABC.
DataFormatCode FormatFromExtension(const char* text) {
    if (!text) text = "";
    if (text[0] == '(') return kFormatFortran;
    // The fifth character stays zero, which ends the key even when four are copied.
    char key[5] = {};
    std::size_t n = 0;
    while (n < 4 && text[n] != '\0') {
        key[n] = text[n];
        ++n;
    }
    // A key of blanks only is the three-blank row of FORTRAN formats: keep it as it is.
    bool allBlank = n > 0;
    // Trimming would empty a key of three blanks and lose its row. Four blanks miss at first and
    // reach that row through the shortened second try; one or two match nothing.
    for (std::size_t i = 0; i < n; ++i)
        if (key[i] != ' ') allBlank = false;
    if (!allBlank)
        while (n > 0 && lexical::IsTrailingBlank(static_cast<unsigned char>(key[n - 1]))) key[--n] = '\0';
    for (std::size_t i = 0; i < n; ++i)
        key[i] = lexical::UpperChar(key[i]);
    DataFormatCode code = Lookup(key);
    // The full key goes first, so a four-letter keyword wins over a three-letter one that begins
    // it. The length is taken after trimming: "abc " has only three characters left and gets no
    // second try.
    if (code == kFormatUnknown && n > 3) {
        key[3] = '\0';
        code = Lookup(key);
    }
    // The message shows the text as given, not the shortened key.
    if (code == kFormatUnknown) ReportUnsupportedFormat(text);
    return code;
}

std::uint32_t FormatFlags(DataFormatCode code) {
    const DataFormatRecord* r = FindDataFormat(code);
    return r ? r->flags : 0;
}

// A code without a record has no flags and so counts as text.
int FormatIsBinary(DataFormatCode code) {
    return (FormatFlags(code) & kCapBinary) ? 1 : 0;
}

// A binary format needs its own file even when its record lacks kCapOwnFile.
int FormatNeedsOwnFile(DataFormatCode code) {
    return (FormatFlags(code) & (kCapBinary | kCapOwnFile)) ? 1 : 0;
}

void ReportUnsupportedFormat(const char* text) {
    char buffer[256];
    // strncpy writes no end mark when the text fills the space, hence the zero set below; a longer
    // text is cut to 255 characters.
    std::strncpy(buffer, text ? text : "", sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    RaiseErrorHere(Msg::NotDataFormatThisInstruction, buffer);
}

// A code without a record is shown as FORTRAN, so messages have a name for every code.
const char* FormatDisplayName(DataFormatCode code) {
    const DataFormatRecord* r = FindDataFormat(code);
    return r ? r->name : "FORTRAN";
}

void RejectFormatCode(DataFormatCode code) {
    RaiseErrorHere(Msg::NotDataFormatThisInstruction, FormatDisplayName(code));
}

// Returns the code it was given, so the check can stand inside an expression. When instruction
// combines several bits, one of them in the record is enough.
DataFormatCode FormatTakenBy(DataFormatCode code, std::uint32_t instruction) {
    const DataFormatRecord* r = FindDataFormat(code);
    if (!r || !(r->takenBy & instruction)) RejectFormatCode(code);
    return code;
}

// The default for an empty text is checked against the instruction like any other code. A text
// that names no format is reported as typed, a known format the instruction does not take by its
// display name.
DataFormatCode FormatTakenBy(const std::string& text, DataFormatCode absent, std::uint32_t instruction) {
    return FormatTakenBy(text.empty() ? absent : FormatFromExtension(text.c_str()), instruction);
}
