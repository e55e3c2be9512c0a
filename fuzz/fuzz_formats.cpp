// Fuzz target: the input is a file read by DATA in one of the binary and fixed-layout
// formats (DIF, dBase, Stata, workfile, MATLAB, FORTRAN format) or the spreadsheets (XLS,
// XLSX, WKS), or the text of an XLSX worksheet (XLSXML), which goes into a package of its
// own with a fixed workbook: damage to a packaged part fails the package's checksum before
// its XML is read, so only this way does damage reach the XML. A native data file (VKD)
// is read by DATA and then opened for editing as DEDIT opens it, its catalogue listed
// (CATALOG) and its series printed (PRTDATA). VOSK_FUZZ_FORMAT names
// the format for a whole run; without it the first byte picks it. The next byte picks the
// options (a SHEET for MATLAB files and spreadsheets, the calendar, series in rows, a list and range). For
// a FORTRAN format the input's first line is the format text and the rest the file. The
// request goes to the reader straight, without a program around it, so that a run reaches
// a million inputs in minutes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/units.h"
#include "formats/dataexchange.h"
#include "formats/dedit.h"
#include "fuzz/driver.h"
#include "sources/himemory/himemory.h"

#include <minizip/zip.h>

namespace {

const char* const kFormats[] = {"DIF", "DBF", "DTA", "WF1", "MAT", "FORTRAN", "XLS", "XLSX", "WKS", "XLSXML", "VKD"};
constexpr int kFormatCount = 11;
constexpr int kSheetText = 9;
constexpr int kNativeFile = 10;

// The native data file opened for editing: its directory read, listed in full or by
// names, its series printed, and the file closed again without saving.
void EditNativeFile(const std::string& file, unsigned pick) {
    try {
        DeditOpen(file, false, false);
        DeditCatalogRequest catalog;
        catalog.full = (pick & 1) != 0;
        if (pick & 2) catalog.like = "A*";
        DeditCatalog(catalog);
        DeditPrintRequest print;
        print.unit = "OUTPUT";
        print.organization = (pick & 4) ? 1 : 0;
        DeditPrint(print);
        Entry first = 0, last = 0;
        DeditWorkspaceRange("A", first, last);
    } catch (const VoskInterrupt&) {
    }
    DeditReset();
}

// A package (stored, not compressed) of a workbook with one sheet named Monthly, two shared
// strings and the given worksheet text.
void WriteSheetPackage(const std::string& file, const std::string& sheet) {
    zipFile z = zipOpen(file.c_str(), 0);
    if (!z) return;
    auto put = [&](const char* name, const std::string& text) {
        if (zipOpenNewFileInZip(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK) return;
        zipWriteInFileInZip(z, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(z);
    };
    put("xl/workbook.xml",
        "<?xml version=\"1.0\"?><workbook><sheets><sheet name=\"Monthly\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    put("xl/sharedStrings.xml", "<sst><si><t>DATE</t></si><si><t>X</t></si></sst>");
    put("xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"17\"/></cellXfs></styleSheet>");
    put("xl/worksheets/sheet1.xml", sheet);
    zipClose(z, nullptr);
}

int FixedFormat() {
    static const int fixed = [] {
        const char* name = std::getenv("VOSK_FUZZ_FORMAT");
        for (int i = 0; name && i < kFormatCount; ++i)
            if (strcasecmp(name, kFormats[i]) == 0) return i;
        return -1;
    }();
    return fixed;
}

void SetCalendar(unsigned pick) {
    ResetWorkspaceCalendar();
    CalendarInfo c = CalendarInfo();
    switch (pick & 3) {
    case 1: c.type = kCalPeriodsPerYear, c.frequency = 4; break;
    case 2: c.type = kCalPeriodsPerYear, c.frequency = 12; break;
    case 3: c.type = kCalDaysPerWeek, c.frequency = 5; break;
    default: return;
    }
    c.startYear = 1990;
    c.startPeriod = 1;
    c.startDay = 1;
    c.calendarSet = 1;
    TheWorkspace().calendar = c;
}

SERIES* NewSeries(const char* name) {
    SERIES* s = SeriesByNumber(CreateSeries(1));
    s->SetName(name);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInitialize(nullptr);
    std::size_t at = 0;
    int format = FixedFormat();
    if (format < 0) {
        if (size == 0) return 0;
        format = data[at++] % kFormatCount;
    }
    if (at >= size) return 0;
    const unsigned pick = data[at++];
    std::string body(reinterpret_cast<const char*>(data + at), size - at);
    DataRequest q;
    q.format = kFormats[format];
    if (format == 5) {
        const std::size_t end = body.find('\n');
        q.format = "(" + body.substr(0, end);
        body = end == std::string::npos ? std::string() : body.substr(end + 1);
    }
    const std::string file = FuzzFolder() + "input.dat";
    {
        // A new file each time: rewriting one in place makes the file system flush it.
        std::remove(file.c_str());
        if (format == kSheetText) {
            q.format = "XLSX";
            WriteSheetPackage(file, body);
        } else {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
        }
    }
    MemPushTemp();
    try {
        ResetSeriesTable();
        ResetSampleState();
        SetCalendar(pick);
        q.organization = (pick & 4) ? 1 : 0;
        if (format == 4 && (pick & 8)) q.sheet = "b";
        if (format >= 6 && (pick & 8)) q.sheet = "Monthly";
        q.verbose = (pick & 16) != 0;
        // Always a closed range: an open one maps every date of the file, which costs far
        // more than reading it (the date mapping has fuzz tests of its own).
        q.start = 1;
        q.end = 40;
        if (pick & 32) {
            q.listGiven = true;
            q.series = {NewSeries("A"), NewSeries("B"), NewSeries("C")};
        }
        q.blankIsMissing = (pick & 64) != 0;
        CreateNamedUnit("DATA", file.c_str(), 0);
        q.unit = "DATA";
        RunData(q);
    } catch (const VoskInterrupt&) {
    }
    if (format == kNativeFile) {
        for (UNIT* u = FirstUnit(); u; u = u->Next())
            if (u->IsOpen() && !u->IsFixed()) u->CloseQuietly();
        EditNativeFile(file, pick >> 4);
    }
    for (UNIT* u = FirstUnit(); u; u = u->Next())
        if (u->IsOpen() && !u->IsFixed()) u->CloseQuietly();
    MemPopTemp();
    return 0;
}
