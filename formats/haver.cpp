// The Haver DLX reader over the DLX library's six functions, all answering 0 for success.
//
// The information record the library fills: the start at byte 12, the number of
// observations at 20, the frequency code at 24, the description at 82 (82 bytes).
#include "formats/haver.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/dates.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_18xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "formats/cells.h"
#include "sources/formatio/printf.h"

namespace {

// Bounds the count a record claims before memory is taken for it: at most 80 MB of doubles.
constexpr std::int64_t kMostObservations = 10000000;
// The reader looks no further than byte 162; the rest is room for the library to write in.
constexpr std::size_t kInfoBytes = 512;

// getAllData is given no capacity, so its caller must first size the buffer from the count in the
// information record. A non-null open marks the table as filled.
struct DlxLibrary {
    int (*open)(const char* root) = nullptr;
    int (*nextVar)(int, const char* name, char* next) = nullptr;
    int (*getDesc)(int, const char* name, char* description, int capacity) = nullptr;
    int (*getInfo)(int, const char* name, void* info) = nullptr;
    int (*getAllData)(int, const char* name, void* unused1, void* unused2, double* values) = nullptr;
    int (*close)() = nullptr;
};

// The library of HAVERDLX, loaded on first use and kept (a library loaded before stays
// loaded when the variable names another).
const DlxLibrary& Library() {
    // Callers get a reference to this one table, so loading another library changes the functions
    // behind references they already hold.
    static DlxLibrary dlx;
    static std::string loadedPath;
    const char* path = std::getenv("HAVERDLX");
    if (!path || !*path) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, "of the Haver DLX library", "HAVERDLX names none");
    if (dlx.open && loadedPath == path) return dlx;
    std::string why;
    void* library = OpenTrustedLibrary(path, why);
    if (!library) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, path, why.c_str());
    // Bound into a local table first, so that a library lacking one of the functions leaves the
    // earlier table and its path in use.
    DlxLibrary d;
    if (!BindSymbol(library, "DLXOpenDatabase", d.open) || !BindSymbol(library, "DLXGetNextVar", d.nextVar) ||
        !BindSymbol(library, "DLXGetDesc", d.getDesc) || !BindSymbol(library, "DLXGetInfo", d.getInfo) ||
        !BindSymbol(library, "DLXGetAllData", d.getAllData) || !BindSymbol(library, "DLXCloseDatabase", d.close)) {
        dlclose(library);
        RaiseErrorHere(Msg::FileCannotBeOpenedBecause, path, "it is not a DLX library");
    }
    dlx = d;
    loadedPath = path;
    return dlx;
}

// Copies the bytes because a record field need not be aligned for an integer; the byte order is
// the machine's own.
std::int32_t I32(const unsigned char* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Null becomes an empty string, which lets HaverRoot pass on a preference that is not there.
std::string Trimmed(const char* text) {
    std::string s(text ? text : "");
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

}  // namespace

void* LibrarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void* OpenTrustedLibrary(const std::string& path, std::string& why) {
    struct stat info;
    if (path.empty() || path[0] != '/') {
        why = "the path of a library must be absolute";
        return nullptr;
    }
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "no such library";
        return nullptr;
    }
    // stat follows a symbolic link, so the mode and owner judged are those of the file it leads
    // to: mode 0755 owned by root passes, 0775 is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) || (info.st_uid != 0 && info.st_uid != geteuid())) {
        why = "the library may be written by others: it is not loaded";
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the library's symbols from serving others loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) why = "it cannot be loaded";
    return library;
}

namespace {

// The database root: the file name of unit HAVER, else the HAVER preference; empty when
// neither names one.
std::string HaverRoot() {
    std::string root;
    if (UNIT* unit = FindUnit("HAVER", kFindWithFile)) root = Trimmed(unit->FileName());
    if (root.empty()) {
        const char* preference = Hooks().preferenceText ? Hooks().preferenceText("HAVER") : nullptr;
        root = Trimmed(preference);
    }
    return root;
}

}  // namespace

int DataDLX::OpenFile() {
    const std::string root = HaverRoot();
    if (root.empty()) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, "Haver Database", "Use OPEN HAVER <<root for database>>");
    const DlxLibrary& dlx = Library();
    if (dlx.open(root.c_str()) != 0) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, root.c_str(), "the DLX library cannot open it");
    open_ = true;
    // A requested count of -1, for which NextSeries walks the whole database, gives a total of 0.
    seriesTotal = target && target->RequestedCount() > 0 ? target->RequestedCount() : 0;
    next_ = 0;
    walk_.clear();
    return 1;
}

int DataDLX::OpenDatabase() {
    const std::string root = HaverRoot();
    if (root.empty()) {
        UICallbacks().Alert("No Haver Database to Open\nUse OPEN HAVER <<root for database>>");
        return 0;
    }
    const DlxLibrary* dlx = nullptr;
    // Library raises an error when it cannot load; here that becomes an alert. The pointer stays
    // good after the lambda because the table is static.
    if (!RunReportingByAlert([&] { dlx = &Library(); })) return 0;
    if (dlx->open(root.c_str()) != 0) {
        char text[600];
        BufPrintf(text, sizeof text, "Can't open Haver data base %s", root.c_str());
        UICallbacks().Alert(text);
        return 0;
    }
    open_ = true;
    seriesTotal = 0;
    next_ = 0;
    walk_.clear();
    return 1;
}

// Leaves values empty on every failure, also when the library fails after the buffer has been
// sized.
int DataDLX::ReadSeriesByName(const char* name, std::vector<double>& values) {
    values.clear();
    if (!open_ || !name) return 0;
    const DlxLibrary& dlx = Library();
    unsigned char info[kInfoBytes] = {};
    if (dlx.getInfo(0, name, info) != 0) return 0;
    const std::int32_t count = I32(info + 20);
    if (count < 1 || count > kMostObservations) return 0;
    values.assign(static_cast<std::size_t>(count), MissingValue);
    if (dlx.getAllData(0, name, nullptr, nullptr, values.data()) != 0) {
        values.clear();
        return 0;
    }
    return 1;
}

// Takes names from one of two sources: the library's own walk, where walk_ holds the last name
// given and leads to the next, or the requested names, counted by next_. Either way the name
// passes through the cell text buffer.
int DataDLX::NextSeries(SeriesReadHeader& header) {
    if (!target) return 0;
    if (target->RequestedCount() == -1) {
        const DlxLibrary& dlx = Library();
        char name[256] = {};
        if (dlx.nextVar(0, walk_.c_str(), name) != 0) return 0;
        name[sizeof name - 1] = '\0';
        walk_ = name;
        SetCellText(name);
        char description[81] = {};
        if (dlx.getDesc(0, name, description, 80) != 0) return 0;
    } else if (!target->RequestedName(next_++, CellTextBuffer())) {
        return 0;
    }
    // The header holds 16 characters and a terminator; walk_ keeps the uncut name to continue
    // from.
    std::strncpy(header.name, CellTextBuffer(), 16);
    header.name[16] = '\0';
    return 1;
}

int DataDLX::ReadSeriesHeader(SeriesReadHeader& header) {
    const DlxLibrary& dlx = Library();
    unsigned char info[kInfoBytes] = {};
    if (dlx.getInfo(0, header.name, info) != 0) {
        ReportWarning(Msg::SeriesNotInDataFile, header.name);
        return 0;
    }
    const std::int32_t start = I32(info + 12), count = I32(info + 20), code = I32(info + 24);
    // The description is copied by length, without relying on a terminator in the record.
    std::memcpy(header.comments[0], info + 82, 80);
    header.comments[0][80] = '\0';
    header.commentCount = 1;
    CalendarInfo c;
    c.panelKind = kPanelNone;
    c.base = 0;
    c.startDay = 0;
    bool known = true;
    if (code == 10) {
        c.type = kCalPeriodsPerYear, c.frequency = 1;
        // Annual starts count years from 1900 in the low 16 bits: 95 is 1995.
        c.startYear = static_cast<std::int16_t>(1900 + (start & 0xFFFF));
        c.startPeriod = 1;
    } else if (code == 30 || code == 40) {
        // The last digit is the quarter, or the last two the month: 953 gives 1995 and quarter 3,
        // 9507 gives 1995 and month 7. The remainder can be out of range, so it is checked below.
        const int divisor = code == 30 ? 10 : 100;
        c.type = kCalPeriodsPerYear, c.frequency = code == 30 ? 4 : 12;
        c.startYear = static_cast<std::int16_t>(1900 + start / divisor);
        c.startPeriod = static_cast<std::int16_t>(start % divisor);
        known = c.startPeriod >= 1 && c.startPeriod <= c.frequency;
    } else if ((code >= 51 && code <= 57) || code == 60) {
        // Weekly and daily starts are written as year, month and day: 950731 gives 1995, 7 and 31,
        // and 1000103 gives 2000, 1 and 3.
        const int year = 1900 + start / 10000, month = start / 100 % 100, day = start % 100;
        c.type = code == 60 ? kCalDaysPerWeek : kCalEveryNDays;
        c.frequency = code == 60 ? 5 : 7;
        c.startYear = static_cast<std::int16_t>(year);
        c.startPeriod = static_cast<std::int16_t>(month);
        c.startDay = static_cast<std::int16_t>(day);
        // The month is tested first, so DaysInMonth gets only 1 to 12, and DayNumber only a date
        // that exists.
        known = month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
        if (known) c.base = static_cast<std::int32_t>(DayNumber(year, month, day));
    } else {
        known = false;
    }
    // The warning shows the raw code, start and count, since any of them may be the reason for the
    // refusal.
    if (!known || count < 1 || count > kMostObservations) {
        ReportWarning(Msg::HaverSeriesHasFrequencyCode, header.name, static_cast<long>(code), static_cast<long>(start), static_cast<long>(count));
        return 0;
    }
    header.calendar = c;
    header.valueCount = count;
    return 1;
}

// Needs the valueCount set by ReadSeriesHeader, as the library fills the buffer without being told
// its size. A failed read still answers 1: the series goes on with all its values missing, after a
// warning.
int DataDLX::LoadSeriesData(SeriesReadHeader& header) {
    values_.assign(static_cast<std::size_t>(header.valueCount), MissingValue);
    if (Library().getAllData(0, header.name, nullptr, nullptr, values_.data()) != 0) {
        // Wipes whatever the library wrote before it failed.
        values_.assign(values_.size(), MissingValue);
        ReportWarning(Msg::SeriesNotInDataFile, header.name);
    }
    return 1;
}

// The index counts from 1; one outside the series gives a missing value, as do exactly 1e9,
// infinities and NaN.
int DataDLX::NextValue(std::int64_t index, ValueAccumulator&) {
    double x = MissingValue;
    if (index >= 1 && index <= static_cast<std::int64_t>(values_.size())) x = values_[static_cast<std::size_t>(index - 1)];
    currentNumber = (x == 1e9 || !std::isfinite(x)) ? MissingValue : x;
    return 1;
}

// Clearing open_ makes a second call do nothing.
void DataDLX::CloseFile() {
    if (open_) Library().close();
    open_ = false;
}
