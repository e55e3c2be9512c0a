// The FAME binding, reader and writer.
//
// The interface state is the process's and is guarded by a lock while it is loaded. The
// HLI library is loaded only from a path that cannot have been planted (see
// OpenTrustedLibrary). COPY replaces an object of the same name whatever its kind, as
// writing a series under that name asks for.
#include "formats/fame.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/haver.h"
#include "formats/odbc.h"
#include "formats/xlsbook.h"
#include "sources/formatio/printf.h"

namespace {

// The longest series read or written; as doubles, that many values already take 80 MB.
constexpr std::int64_t kMostValues = 10000000;
// CalendarOfFrequency has no case for this code, so an undated series gets an irregular calendar.
constexpr int kUndated = 232;

bool BindAll(void* l, FameHli& h) {
    // Binding stops at the first symbol that fails and leaves the table partly filled, so the
    // caller binds into a local table and publishes it only when all succeed.
    return BindSymbol(l, "cfmini", h.cfmini) && BindSymbol(l, "cfmopwk", h.cfmopwk) && BindSymbol(l, "cfmfame", h.cfmfame) &&
           BindSymbol(l, "cfmferr", h.cfmferr) && BindSymbol(l, "cfmopcn", h.cfmopcn) && BindSymbol(l, "cfmclcn", h.cfmclcn) &&
           BindSymbol(l, "cfmopdb", h.cfmopdb) && BindSymbol(l, "cfmopdc", h.cfmopdc) && BindSymbol(l, "cfmcldb", h.cfmcldb) &&
           BindSymbol(l, "cfminwc", h.cfminwc) && BindSymbol(l, "cfmnxwc", h.cfmnxwc) && BindSymbol(l, "cfmdlen", h.cfmdlen) &&
           BindSymbol(l, "cfmwhat", h.cfmwhat) && BindSymbol(l, "cfmosiz", h.cfmosiz) && BindSymbol(l, "cfmsrng", h.cfmsrng) &&
           BindSymbol(l, "cfmrrng_f", h.cfmrrng_f) && BindSymbol(l, "cfmwrng_f", h.cfmwrng_f) && BindSymbol(l, "cfmnwob", h.cfmnwob) &&
           BindSymbol(l, "cfmdlob", h.cfmdlob) && BindSymbol(l, "cfmsdes", h.cfmsdes) && BindSymbol(l, "cfmsdoc", h.cfmsdoc) &&
           BindSymbol(l, "cfmpdat", h.cfmpdat) && BindSymbol(l, "cfmdatd", h.cfmdatd) && BindSymbol(l, "cfmddat", h.cfmddat) &&
           BindSymbol(l, "cfmdatp", h.cfmdatp) && BindSymbol(l, "cfmpfrq", h.cfmpfrq);
}

// The lock covers loading only. The reader and the writer later use the table without it, which
// relies on LoadFameInterface having returned once before.
std::mutex fameLock;
FameHli hli{};
bool fameReady = false;

std::string Upper(std::string s) {
    for (char& c : s) c = lexical::UpperChar(c);
    return s;
}

// A comment line from an object's text: its first 79 characters, without the blanks,
// tabs and the characters 0xA0 and 0xFE at either end.
std::string CommentOf(const std::vector<char>& text) {
    // The text must be closed by a zero. The cut comes before the trimming, so blanks that end up
    // at position 79 are removed as well.
    std::string s(text.data(), std::min<std::size_t>(std::strlen(text.data()), 79));
    auto junk = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return c == ' ' || c == '\t' || u == 0xA0 || u == 0xFE;
    };
    while (!s.empty() && junk(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && junk(s[i])) ++i;
    return s.substr(i);
}

// The calendar of a FAME frequency; dated from the first date where the frequency counts
// days, else from the first year and period.
CalendarInfo CalendarOfFrequency(const FameHli& h, int frequency, int firstYear, int firstPeriod) {
    // Starts from a calendar of periods per year and changes the type where the code asks for it.
    // Codes that match no group, the undated one among them, become irregular, numbered from the
    // first period.
    CalendarInfo c;
    c.panelKind = kPanelNone;
    c.base = 0;
    c.startDay = 0;
    int type = kCalPeriodsPerYear, f = 0;
    // Codes of one group share the same step: 16 to 22 are all 7 days. What tells them apart
    // survives only in the start date worked out below.
    if (frequency == 8) type = kCalEveryNDays, f = 1;
    else if (frequency == 9) type = kCalDaysPerWeek, f = 5;
    else if (frequency >= 16 && frequency <= 22) type = kCalEveryNDays, f = 7;
    else if (frequency == 32) f = 36;
    else if (frequency >= 64 && frequency <= 77) type = kCalEveryNDays, f = 14;
    else if (frequency == 128) f = 24;
    else if (frequency == 129) f = 12;
    else if (frequency == 144 || frequency == 145) f = 6;
    else if (frequency >= 160 && frequency <= 162) f = 4;
    else if (frequency >= 192 && frequency <= 203) f = 1;
    else if (frequency >= 204 && frequency <= 209) f = 2;
    else type = kCalIrregular;
    c.type = static_cast<std::int16_t>(type);
    c.frequency = f;
    if (type == kCalIrregular) {
        c.startYear = 0;
        c.startPeriod = static_cast<std::int16_t>(firstPeriod);
        c.base = 1;
    } else if (type == kCalPeriodsPerYear) {
        c.startYear = static_cast<std::int16_t>(firstYear);
        c.startPeriod = static_cast<std::int16_t>(firstPeriod);
    } else {
        // Day-based calendars need a real date, so the year and period go to a FAME date and from
        // there to year, month and day. The month is kept in startPeriod.
        int status = 0, date = 0, y = 0, m = 0, d = 0;
        h.cfmpdat(&status, frequency, &date, firstYear, firstPeriod);
        CheckFameStatus("cfmpdat", status);
        h.cfmdatd(&status, frequency, date, &y, &m, &d);
        CheckFameStatus("cfmdatd", status);
        c.startYear = static_cast<std::int16_t>(y);
        c.startPeriod = static_cast<std::int16_t>(m);
        c.startDay = static_cast<std::int16_t>(d);
        c.base = static_cast<std::int32_t>(DayNumber(y, m, d));
    }
    return c;
}

// Accepts the three value types that NextValue can decode: 1 as a 4-byte float, 3 as a 4-byte
// integer and 5 as an 8-byte double. A scan of the database skips other objects; a request by name
// for one raises an error.
bool IsSeriesObject(int cls, int type, int frequency) {
    return cls == 1 && (type == 1 || type == 3 || type == 5) && frequency != 0;
}

// Missing codes of FAME values, by type.
bool IsFameMissing32(std::uint32_t bits) {
    // As floats these patterns are finite numbers near 2^127, so a NaN test would miss them; they
    // are compared bit for bit.
    return bits == 0x7F000008u || bits == 0x7F000010u || bits == 0x7F000018u;
}
bool IsFameMissing64(std::uint64_t bits) {
    return bits == 0x47E0000100000000ull || bits == 0x47E0000200000000ull || bits == 0x47E0000300000000ull;
}
// One of the three codes recognised above, so a missing value written by COPY is missing again
// when read.
constexpr std::uint64_t kFameMissingWritten = 0x47E0000200000000ull;

}  // namespace

std::string FameStatusText(int status) {
    switch (status) {
    case 0: return "Success.";
    case 1: return "HLI has already been initialized.";
    case 2: return "HLI has not been initialized.";
    case 4: return "A bad file name was given.";
    case 13: return "The given object does not exist.";
    case 22: return "The file is not a FAME data base.";
    case 23: return "Trying to read or update a file that does not exist.";
    case 511: return "HLI internal failure.";
    case 513: {
        // The HLI's own text of its last error, into a buffer whose length it is told by
        // the characters already there.
        std::string buffer(511, 'x');
        // Until the interface is ready the function table may be empty, so the library is asked
        // only then; otherwise the text falls back to a fixed one.
        int s = 0;
        if (fameReady) hli.cfmferr(&s, buffer.data());
        else s = 2;
        if (s != 0) return "HLI error text not available.";
        // Ends the string at the zero the library wrote, dropping what is left of the filler.
        buffer.resize(std::strlen(buffer.c_str()));
        return buffer;
    }
    default: {
        // A status inside the known range is reported as a number without a text: 5 gives "HLI
        // status 5.", while 7, one of the gaps, gives "Unknown status code: 7.".
        const bool known = (status >= 3 && status <= 141 && status != 7 && status != 11 && status != 12 &&
                            status != 19 && status != 118);
        char text[64];
        BufPrintf(text, sizeof text, known ? "HLI status %ld." : "Unknown status code: %ld.", static_cast<long>(status));
        return text;
    }
    }
}

// Returns quietly on status 0 and raises otherwise, so it follows a library call directly. Calls
// that involve a connection pass the password, which is taken out of the message before it is
// shown, as the library's own text might repeat it.
void CheckFameStatus(const char* function, int status, const std::string& secret) {
    if (status == 0) return;
    char text[1024];
    BufPrintf(text, sizeof text, "\n##\t Function: %s \n##\t  Status: %ld \n##\t  Message: %s\n", function,
              static_cast<long>(status), WithoutSecret(FameStatusText(status), secret).c_str());
    RaiseErrorHere(Msg::Fame, text);
}

// Loads once and hands out the same table afterwards. A step that fails leaves fameReady false, so
// the next call starts again from the beginning.
const FameHli& LoadFameInterface() {
    std::lock_guard<std::mutex> lock(fameLock);
    if (fameReady) return hli;
    const char* home = std::getenv("FAME");
    if (!home) RaiseErrorHere(Msg::Fame, "FAME Environment Variable Not Defined");
    std::string path = home;
    // A separator is added only when the variable does not end in one: /opt/fame becomes
    // /opt/fame/64/libchli.so.
    if (!path.empty() && path.back() != ':' && path.back() != '\\' && path.back() != '/') path += '/';
    path += "64/libchli.so";
    std::string why;
    void* library = OpenTrustedLibrary(path, why);
    // Filled apart from the shared table, which therefore never holds a half-bound interface.
    FameHli h{};
    if (!library) RaiseErrorHere(Msg::Fame, ("FAME Not Installed (" + path + ": " + why + ")").c_str());
    if (!BindAll(library, h)) {
        dlclose(library);
        RaiseErrorHere(Msg::Fame, ("FAME Not Installed (" + path + " is not the FAME interface)").c_str());
    }
    hli = h;
    fameReady = true;  // the checks below may ask the HLI for its error text
    int status = 0, work = 0;
    auto check = [&](const char* function) {
        if (status == 0) return;
        fameReady = false;
        CheckFameStatus(function, status);
    };
    hli.cfmini(&status);
    // This also lets a new attempt pass when an earlier one failed after cfmini had succeeded.
    if (status == 1) status = 0;  // initialised already: as good
    check("cfmini");
    hli.cfmopwk(&status, &work);
    check("cfmopwk");
    hli.cfmfame(&status, "overwrite on");
    check("cfmfame");
    return hli;
}

// Each line gives a series name and a FAME name, separated by blanks, tabs or commas; further
// words are ignored. The line "gdp, gdp.real" maps GDP to GDP.REAL, and "cpi" alone maps CPI to
// itself. Empty lines are skipped.
FameNameMap ReadFameNameMap(const std::string& text) {
    // Series names of 16 characters to FAME names of 64.
    FameNameMap map;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> tokens;
        std::size_t i = 0;
        while (i < line.size() && tokens.size() < 2) {
            while (i < line.size() && std::strchr(" \t,\r", line[i])) ++i;
            std::size_t j = i;
            while (j < line.size() && !std::strchr(" \t,\r", line[j])) ++j;
            // A pass may find no word, as at trailing blanks; nothing is added then, and the index
            // still reaches the end of the line.
            if (j > i) tokens.push_back(line.substr(i, std::min<std::size_t>(j - i, 255)));
            i = j;
        }
        if (tokens.empty()) continue;
        std::string series = Upper(tokens[0].substr(0, 16));
        std::string fame = Upper((tokens.size() > 1 ? tokens[1] : tokens[0]).substr(0, 64));
        map.emplace_back(std::move(series), std::move(fame));
    }
    return map;
}

bool LoadFameNameMap(FameNameMap& map) {
    // Without such a unit there is no map, and requested names go to the database as they are.
    UNIT* unit = FindUnit("FAME", kFindWithFile);
    if (!unit) return false;
    UNIT* opened = OpenUnit("FAME", kOpenReadText, 141);
    std::FILE* file = opened ? UnitFile(opened) : nullptr;
    if (!file) return false;
    std::rewind(file);
    std::string text;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
    // A fixed unit stays open, as it does not belong to this read.
    if (opened->IsOpen() && !opened->IsFixed()) opened->Close();
    map = ReadFameNameMap(text);
    return true;
}

// The wanted name is cut to 16 characters and put in upper case just as the map's were, so both
// sides compare alike. With a name listed twice the first line wins. The pointer refers into the
// map and lasts only while the map is unchanged.
const char* FameNameMapLookup(const FameNameMap& map, const char* seriesName) {
    const std::string wanted = Upper(std::string(seriesName ? seriesName : "").substr(0, 16));
    for (const auto& [series, fame] : map)
        if (series == wanted) return fame.c_str();
    return nullptr;
}

// The reader.

DataFAME::~DataFAME() {
    // Both handles are -1 when nothing is open. CloseFile sets them back, so after a normal end
    // there is nothing to do here.
    if (database_ >= 0 || connection_ >= 0) {
        // A read ended by an error: close what is open, without raising again.
        int status = 0;
        if (database_ >= 0) hli.cfmcldb(&status, database_);
        if (connection_ >= 0) hli.cfmclcn(&status, connection_);
    }
}

// Opens a connection to a server, which OpenFile then uses instead of a local open; it must
// therefore run first. An empty text leaves the reader local.
void DataFAME::SetSourceText(const char* text) {
    if (!text || !*text) return;
    const FameHli& h = LoadFameInterface();
    // service|host|user|password: the first three parts, the rest the password.
    const std::string all = text;
    std::string parts[4];
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t bar = all.find('|', at);
        parts[k] = all.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        at = bar == std::string::npos ? all.size() + 1 : bar + 1;
    }
    // Only the first three bars separate, so a password may contain bars itself.
    if (at <= all.size()) parts[3] = all.substr(at);
    // Kept for as long as the reader lives, because later errors on this connection need it to
    // clean their messages.
    password_ = parts[3];
    int status = 0, key = -1;
    h.cfmopcn(&status, &key, parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str());
    CheckFameStatus("cfmopcn", status, password_);
    connection_ = key;
}

// Opens the database directly, or through the connection when SetSourceText made one, and starts
// the scan of object names that NextSeries continues.
int DataFAME::OpenFile() {
    mapped_ = LoadFameNameMap(nameMap_);
    const FameHli& h = LoadFameInterface();
    std::string name = unit_ ? unit_->FileName() : "";
    if (connection_ < 0) name = "\"" + name + "\"";
    if (name.size() > 255) name.resize(255);
    int status = 0;
    if (connection_ < 0) {
        h.cfmopdb(&status, &database_, name.c_str(), 1);
        // Reset before the check raises, so that the destructor does not close a handle that was
        // never opened.
        if (status != 0) database_ = -1;
        CheckFameStatus("cfmopdb", status);
    } else {
        h.cfmopdc(&status, &database_, name.c_str(), 1, connection_);
        if (status != 0) database_ = -1;
        CheckFameStatus("cfmopdc", status, password_);
    }
    h.cfminwc(&status, database_, "?");
    seriesTotal = 100000;
    next_ = 0;
    return 1;
}

// Chooses the next series in one of two ways: with a requested count of -1 it walks the objects of
// the database, otherwise it follows the list of requested names. fameName_ is the name used with
// the database; the header gets at most 16 characters of the name in the cell text.
int DataFAME::NextSeries(SeriesReadHeader& header) {
    if (!target) return 0;
    const FameHli& h = hli;
    if (target->RequestedCount() == -1) {
        for (;;) {
            char name[256] = {};
            int status = 0, cls = 0, type = 0, frequency = 0;
            h.cfmnxwc(&status, database_, name, &cls, &type, &frequency);
            // In a scan this status means that no object is left, so it ends the reading and is no
            // error.
            if (status == 13) return 0;
            CheckFameStatus("cfmnxwc", status);
            if (!IsSeriesObject(cls, type, frequency)) continue;
            name[32] = '\0';
            fameName_ = name;
            SetCellText(name);
            break;
        }
    } else {
        if (!target->RequestedName(next_++, CellTextBuffer())) return 0;
        std::string requested = CellTextBuffer();
        if (requested.size() > 32) requested.resize(32);
        // Only the database sees the mapped name. The cell text still holds the requested one, so
        // the series keeps the name the user asked for.
        const char* mappedName = mapped_ ? FameNameMapLookup(nameMap_, requested.c_str()) : nullptr;
        fameName_ = mappedName ? mappedName : requested;
    }
    std::strncpy(header.name, CellTextBuffer(), 16);
    header.name[16] = '\0';
    return 1;
}

// Finds out what the object is and sets type_, count_ and range_, on which LoadSeriesData and
// NextValue depend. It returns 0 for an object that is absent, with a warning, or that has no
// first period.
int DataFAME::ReadSeriesHeader(SeriesReadHeader& header) {
    const FameHli& h = hli;
    header.valueCount = 0;
    int status = 0, descriptionLength = 0, documentationLength = 0;
    h.cfmdlen(&status, database_, fameName_.c_str(), &descriptionLength, &documentationLength);
    if (status == 13) {
        ReportWarning(Msg::SeriesNotInDataFile, fameName_.c_str());
        return 0;
    }
    CheckFameStatus("cfmdlen", status);
    // The lengths come from the library and size two buffers, so they are held between 0 and
    // 1048576.
    descriptionLength = std::clamp(descriptionLength, 0, 1 << 20);
    documentationLength = std::clamp(documentationLength, 0, 1 << 20);
    // Filled with blanks up to a closing zero, since the library may judge the room from the
    // characters already there, as it does for its error text.
    std::vector<char> description(static_cast<std::size_t>(descriptionLength) + 1, ' ');
    std::vector<char> documentation(static_cast<std::size_t>(documentationLength) + 1, ' ');
    description.back() = documentation.back() = '\0';
    int cls = 0, type = 0, frequency = 0, basis = 0, observed = 0, fy = 0, fp = 0, ly = 0, lp = 0;
    int unused[6] = {};
    h.cfmwhat(&status, database_, fameName_.c_str(), &cls, &type, &frequency, &basis, &observed, &fy, &fp, &ly, &lp,
              &unused[0], &unused[1], &unused[2], &unused[3], &unused[4], &unused[5], description.data(),
              documentation.data());
    CheckFameStatus("cfmwhat", status);
    // The closing zeros are set again in case the call wrote over them; CommentOf searches for
    // them.
    description.back() = documentation.back() = '\0';
    header.commentCount = 0;
    for (const std::string& line : {CommentOf(description), CommentOf(documentation)}) {
        if (line.empty()) continue;
        std::strncpy(header.comments[header.commentCount], line.c_str(), 80);
        header.comments[header.commentCount][80] = '\0';
        ++header.commentCount;
    }
    if (!IsSeriesObject(cls, type, frequency)) {
        char found[96];
        BufPrintf(found, sizeof found, "object with class = %ld,  type = %ld,  frequency = %ld", static_cast<long>(cls),
                  static_cast<long>(type), static_cast<long>(frequency));
        RaiseErrorHere(Msg::ExpectedFound, "legal Vosk time series from FAME data base", found);
    }
    if (fy == -1 || fp == -1) return 0;
    // An undated range is read from period 1 whatever the first stored one, so entry numbers match
    // periods: data in periods 5 to 8 give a range of 8.
    if (frequency == kUndated) fp = 1;
    int count = -1;
    h.cfmsrng(&status, frequency, &fy, &fp, &ly, &lp, range_, &count);
    CheckFameStatus("cfmsrng", status);
    // Checked before LoadSeriesData allocates memory by this count; a count still at -1 is refused
    // too.
    if (count < 0 || count > kMostValues) {
        char found[64];
        BufPrintf(found, sizeof found, "a range of %ld values", static_cast<long>(count));
        RaiseErrorHere(Msg::ExpectedFound, "a range of at most 10000000 values", found);
    }
    type_ = type;
    count_ = count;
    header.calendar = CalendarOfFrequency(h, frequency, fy, fp);
    header.valueCount = count;
    return 1;
}

// Fetches the whole range in one call into raw bytes, which NextValue decodes. An empty range
// makes no call.
int DataFAME::LoadSeriesData(SeriesReadHeader&) {
    const std::size_t width = type_ == 5 ? 8 : 4;
    values_.assign(static_cast<std::size_t>(count_) * width, 0);
    int status = 0;
    if (count_ > 0) hli.cfmrrng_f(&status, database_, fameName_.c_str(), range_, values_.data(), 0, 0);
    CheckFameStatus("cfmrrng", status);
    return 1;
}

// The index counts from 1. One outside the range succeeds with a missing value, which is also what
// remains when a missing code is found.
int DataFAME::NextValue(std::int64_t index, ValueAccumulator&) {
    currentNumber = MissingValue;
    if (index < 1 || index > count_) return 1;
    const unsigned char* p = values_.data() + static_cast<std::size_t>(index - 1) * (type_ == 5 ? 8 : 4);
    if (type_ == 5) {
        std::uint64_t bits;
        std::memcpy(&bits, p, 8);
        double x;
        std::memcpy(&x, p, 8);
        if (!IsFameMissing64(bits)) currentNumber = x;
    } else if (type_ == 3) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        // For this type the missing codes are the plain integers 253, 254 and 255.
        if (v < 253 || v > 255) currentNumber = v;
    } else {
        std::uint32_t bits;
        std::memcpy(&bits, p, 4);
        float f;
        std::memcpy(&f, p, 4);
        if (!IsFameMissing32(bits)) currentNumber = f;
    }
    // The buffer is released with the last value, so a series is walked upwards once; another pass
    // needs LoadSeriesData again.
    if (index == count_) values_.clear();
    return 1;
}

void DataFAME::CloseFile() {
    int status = 0;
    if (database_ >= 0) {
        hli.cfmcldb(&status, database_);
        // Marked closed before the check, so an error here is not followed by a second close. The
        // connection stays open for the destructor in that case.
        database_ = -1;
        CheckFameStatus("cfmcldb", status);
    }
    if (connection_ >= 0) {
        hli.cfmclcn(&status, connection_);
        connection_ = -1;
        CheckFameStatus("cfmclcn", status, password_);
    }
}

// For callers outside an instruction: an error while connecting or opening gives 0 instead of
// passing on to the caller.
int DataFAME::OpenDatabase(const char* server) {
    int opened = 0;
    if (!RunReportingByAlert([&] {
            SetSourceText(server);
            opened = OpenFile();
        }))
        return 0;
    return opened;
}

// Runs header, load and values for one series without the target that NextSeries needs. The name
// is used as given, cut to 32 characters, without the name map. The output is emptied first, so a
// return of 0 leaves no old values.
int DataFAME::ReadSeriesByName(const char* name, std::vector<double>& values) {
    values.clear();
    if (database_ < 0 || !name || !*name) return 0;
    fameName_ = name;
    if (fameName_.size() > 32) fameName_.resize(32);
    SeriesReadHeader header;
    if (!ReadSeriesHeader(header)) return 0;
    LoadSeriesData(header);
    ValueAccumulator unused;
    values.reserve(static_cast<std::size_t>(count_));
    for (std::int64_t k = 1; k <= count_; ++k) {
        NextValue(k, unused);
        values.push_back(currentNumber);
    }
    return 1;
}

// The writer.

CopyFAME::~CopyFAME() {
    // Reached with an open database only when the copy stopped before EndFile; the status is
    // ignored because a destructor must not raise.
    if (database_ >= 0) {
        int status = 0;
        hli.cfmcldb(&status, database_);
    }
}

void CopyFAME::BeginFile(ECopySource&) {
    const FameHli& h = LoadFameInterface();
    const std::string name = unit_ ? unit_->FileName() : "";
    int status = 0;
    // Appending tries the existing database first. Only the statuses for a file that does not
    // exist or is no FAME database lead on to the open below; others raise.
    if (unit_ && (unit_->Mode() & kUnitAppend)) {
        h.cfmopdb(&status, &database_, name.c_str(), 4);
        if (status == 0) return;
        database_ = -1;
        if (status != 22 && status != 23) CheckFameStatus("cfmopdb", status);
    }
    h.cfmopdb(&status, &database_, name.c_str(), 3);
    if (status != 0) database_ = -1;
    CheckFameStatus("cfmopdb", status);
}

// Gathers what EndSeries needs: name, comments and the FAME frequency with its first year and
// period. The database is not changed yet, so a calendar that is refused here leaves an existing
// object as it was.
void CopyFAME::BeginSeries(CopySeriesHeader& header, CopyComments& comments) {
    const FameHli& h = hli;
    name_ = header.name;
    // Such a series is still created by EndSeries, as an undated object without values, and keeps
    // its comments.
    noData_ = header.first == kEmpty || header.last == kEmpty || header.last < header.first;
    values_.clear();
    if (!noData_) {
        if (header.last - header.first + 1 > kMostValues) RaiseErrorHere(Msg::ExpectedFound, "a range of at most 10000000 values", name_.c_str());
        values_.reserve(static_cast<std::size_t>(header.last - header.first + 1));
    }
    description_ = comments.count > 0 ? comments.lines[0] : "";
    documentation_ = comments.count > 1 ? comments.lines[1] : "";
    if (noData_) return;
    // The calendar is moved to the first entry written, so its start date is that of the first
    // value.
    const CalendarInfo c = CalendarStartingAt(header.first, header.calendar);
    const int f = static_cast<int>(c.frequency);
    int status = 0;
    auto fromYear = [&](int frequency) {
        frequency_ = frequency;
        // Two-digit years belong to the 1900s: 85 becomes 1985, while 1985 and 2005 stay as they
        // are.
        startYear_ = c.startYear >= 0 && c.startYear <= 99 ? c.startYear + 1900 : c.startYear;
        startPeriod_ = c.startPeriod;
    };
    auto undated = [&] {
        frequency_ = kUndated;
        startYear_ = -1;
        startPeriod_ = static_cast<int>(header.first);
    };
    auto fromDate = [&](int frequency) {
        int date = 0;
        h.cfmddat(&status, frequency, &date, c.startYear, c.startPeriod, c.startDay);
        // Two-week periods have two sets of codes, 64 to 70 and 71 to 77. A date that the first
        // set refuses is tried 7 codes higher before an error is raised.
        if (status != 0 && f == 14) {
            frequency += 7;
            h.cfmddat(&status, frequency, &date, c.startYear, c.startPeriod, c.startDay);
        }
        CheckFameStatus("cfmddat", status);
        frequency_ = frequency;
        h.cfmdatp(&status, frequency, date, &startYear_, &startPeriod_);
        CheckFameStatus("cfmdatp", status);
    };
    if (c.panelKind == kPanelPerDay) {
        const std::int64_t n = c.entriesPerIndividual;
        int base = 0, multiplier = 0;
        // Takes the largest unit that divides evenly: 8 entries a day are steps of 3 hours, 48 are
        // steps of 30 minutes and 17280 are steps of 5 seconds. A count that fits none is stored
        // undated.
        if (n > 0 && 24 % n == 0) base = 228, multiplier = static_cast<int>(24 / n);
        else if (n > 0 && 1440 % n == 0) base = 227, multiplier = static_cast<int>(1440 / n);
        else if (n > 0 && 86400 % n == 0) base = 226, multiplier = static_cast<int>(86400 / n);
        if (base == 0) return undated();
        h.cfmpfrq(&status, &frequency_, base, multiplier, 0, 0);
        CheckFameStatus("cfmpfrq", status);
        startYear_ = c.startYear;
        startPeriod_ = static_cast<int>(header.first);
        return;
    }
    switch (c.type) {
    case kCalPeriodsPerYear: {
        // Where the reader accepts a group of codes for one number of periods, the last of the
        // group is written: 4 periods give 162 out of 160 to 162.
        static constexpr std::pair<int, int> kKnown[] = {{1, 203}, {2, 209}, {4, 162}, {6, 145}, {12, 129}, {24, 128}, {36, 32}};
        for (const auto& [periods, code] : kKnown)
            if (f == periods) return fromYear(code);
        int code = 0;
        // Other numbers of periods have no fixed code, so the library is asked to make one.
        h.cfmpfrq(&status, &code, 225, f, 0, 0);
        CheckFameStatus("cfmpfrq", status);
        return fromYear(code);
    }
    case kCalDaysPerWeek: return fromDate(9);
    case kCalEveryNDays: {
        // Steps of other lengths have no matching code and are written undated, which keeps the
        // values and the entry numbers but not the dates.
        if (f != 1 && f != 7 && f != 14) return undated();
        if (f == 1) return fromDate(8);
        const std::int64_t d = DayNumber(c.startYear, c.startPeriod, c.startDay);
        const int s = c.startYear >= 100 ? 6 : 0;
        // The double remainder keeps the result between 0 and 6 even for a negative day number. A
        // sum of 10 gives 3, then 4, so weekly data get code 20 and two-week data 68.
        const int w = static_cast<int>((((d + s) % 7 + 7) % 7 + 1) % 7);
        return fromDate((f == 7 ? 16 : 64) + w);
    }
    case kCalEveryNYears:
        // Refused instead of written undated, so this calendar is not lost without notice.
        RaiseErrorHere(Msg::ExpectedFound, "a calendar FAME has a frequency for", "a calendar of years in groups");
    default: return undated();
    }
}

// Values are only collected here, in entry order; EndSeries writes them in one call.
void CopyFAME::WriteValue(CopySeriesHeader& header) {
    if (noData_) return;
    double x = header.value;
    if (!IsValidValue(x)) std::memcpy(&x, &kFameMissingWritten, sizeof x);
    values_.push_back(x);
}

// Does all the writing of a series: removes an old object of that name, creates the new one, then
// stores values and comments. The old object goes only now, when the new values are complete.
void CopyFAME::EndSeries(CopySeriesHeader&) {
    const FameHli& h = hli;
    int status = 0, cls = 0, type = 0, frequency = 0, fy = 0, fp = 0, ly = 0, lp = 0;
    h.cfmosiz(&status, database_, name_.c_str(), &cls, &type, &frequency, &fy, &fp, &ly, &lp);
    if (status == 0) {
        h.cfmdlob(&status, database_, name_.c_str());
        CheckFameStatus("cfmdlob", status);
    }
    // The object is of class 1 and type 5, the pair that the reader takes as a series of 8-byte
    // doubles, which matches the buffer.
    h.cfmnwob(&status, database_, name_.c_str(), 1, noData_ ? kUndated : frequency_, 5, 1, 4);
    CheckFameStatus("cfmnwob", status);
    if (!noData_) {
        // The reverse of the reader's use of cfmsrng: here the start and the count are known, and
        // the end is passed as -1 for the library to work out.
        int endYear = -1, endPeriod = -1, range[3] = {}, count = static_cast<int>(values_.size());
        h.cfmsrng(&status, frequency_, &startYear_, &startPeriod_, &endYear, &endPeriod, range, &count);
        CheckFameStatus("cfmsrng", status);
        h.cfmwrng_f(&status, database_, name_.c_str(), range, values_.data(), 0, 0);
        CheckFameStatus("cfmwrng", status);
        values_.clear();
    }
    if (!description_.empty()) {
        h.cfmsdes(&status, database_, name_.c_str(), description_.c_str());
        CheckFameStatus("cfmsdes", status);
    }
    if (!documentation_.empty()) {
        h.cfmsdoc(&status, database_, name_.c_str(), documentation_.c_str());
        CheckFameStatus("cfmsdoc", status);
    }
}

void CopyFAME::EndFile() {
    if (database_ < 0) return;
    int status = 0;
    hli.cfmcldb(&status, database_);
    // Cleared before the check, so that an error on closing does not make the destructor close the
    // database again.
    database_ = -1;
    CheckFameStatus("cfmcldb", status);
}
