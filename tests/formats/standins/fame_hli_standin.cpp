// A stand-in for the FAME host language interface, for the tests: the 26 functions the
// binding calls, over databases that are text files. Built as a shared library in the
// test tree and loaded like the real one.
//
// A database file starts with the line "FAME STAND-IN DATABASE"; then one object a line:
//   NAME|class|type|frequency|first date|description|documentation|hex value hex value ...
// Values keep their bit patterns (8 hex digits for types 1 and 3, 16 for type 5), so the
// missing codes survive. Dates: periodic frequencies count periods (year * periods a year
// + period - 1), day-based ones count their days from 1 January 1600 (business days only
// Monday to Friday, weeks and fortnights on the weekday of their frequency), undated
// (232) ones count from 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Keeps each open database in memory under an integer key and answers C calls on it, reporting
// every result through the status argument, where 0 is success in all but cfmini's repeat calls.
// Opening parses the text file into a list of objects, later calls look up key and then name, and
// closing writes the list back unless the mode is 1. Dates are plain long counts whose meaning
// depends on the frequency code, and the helpers at the top turn them into years, periods and
// calendar days and back. The open databases, the next key, the started flag and the last error
// text are globals with no locking.
constexpr const char* kMagic = "FAME STAND-IN DATABASE";

// Values of every type sit in 64-bit slots as raw bits; the reader narrows them to 32 bits for
// types other than 5.
struct Object {
    std::string name, description, documentation;
    int cls = 1, type = 5, frequency = 0;
    long first = 0;  // the date of the first value
    std::vector<std::uint64_t> values;
};

struct Database {
    std::string path;
    // Mode 1 refuses value writes and is never saved on close; mode 3 starts an empty file on
    // open; other modes load the file and save it on close.
    int mode = 1;
    std::vector<Object> objects;
    // Index of the next object cfmnxwc hands out; cfminwc sets it back to 0.
    std::size_t listing = 0;
};

std::map<int, Database> databases;
// Keys start at 1 and are not reused after a close, so a stale key finds nothing.
int nextKey = 1;
bool initialised = false;
std::string lastError;

// Days from 1 January 1600 (a Saturday).
long Days(long y, long m, long d) {
    // The year is taken to begin in March, so January and February belong to the year before and
    // the leap day falls last. For 1600-01-01 this gives year 1599 and day-of-year 306, which ends
    // as day 0.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 584328;  // days of 1600-01-01 from 0000-03-01
}
// Inverse of Days: it peels off the 400-year era, the year within it and then the month counted
// from March.
void Civil(long days, int& y, int& m, int& d) {
    long z = days + 584328;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365, so the last day of a leap year
    // does not spill into the next year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
// 0 Monday .. 6 Sunday.
int Weekday(long days) {
    // Day 0 gives 5, a Saturday; adding 7 before the second remainder keeps days before 1600 in
    // the range 0 to 6.
    return static_cast<int>(((days + 5) % 7 + 7) % 7);
}

// A result of 0 means the frequency has no fixed number of periods a year; the date conversions
// then try the day-based codes and finally treat it as undated.
int PeriodsPerYear(int f) {
    switch (f) {
    case 32: return 36;
    case 128: return 24;
    case 129: return 12;
    case 144: case 145: return 6;
    case 160: case 161: case 162: return 4;
    case 204: case 205: case 206: case 207: case 208: case 209: return 2;
    default: return f >= 192 && f <= 203 ? 1 : 0;
    }
}
bool DayBased(int f) {
    return f == 8 || f == 9 || (f >= 16 && f <= 22) || (f >= 64 && f <= 77);
}
// The weekday (0 Monday) of the days of a weekly or fortnightly frequency: 16 + w and
// 64 + w (71 + w the fortnights a week later) with w counted from Sunday (0) to Saturday.
int AnchorWeekday(int f) {
    // Code 17 gives w = 1 and so 0, Monday; code 16 gives w = 0 and so 6, Sunday.
    const int w = f >= 64 ? (f - 64) % 7 : f - 16;
    return (w + 6) % 7;
}

// The date of a calendar day; false when the day is not one of the frequency's.
bool DateOfDay(int f, long days, long& date) {
    // The comma operator stores the date and then yields true, so a date of 0 still counts as
    // found.
    if (f == 8) return date = days, true;
    if (f == 9) {
        if (Weekday(days) >= 5) return false;
        const long weeks = (days - 2) / 7;  // 1600-01-03 is a Monday
        // Five dates a week: day 9, the second Monday, gives 1 * 5 + 0 = 5.
        date = weeks * 5 + Weekday(days);
        return true;
    }
    const int step = f >= 64 ? 14 : 7;
    long origin = 2 + AnchorWeekday(f);  // the first such weekday from 1600-01-03
    // The later fortnights start a week on, so the two sets of codes alternate and each such
    // weekday belongs to just one of them.
    if (f >= 71) origin += 7;
    if ((days - origin) % step != 0) return false;
    date = (days - origin) / step;
    return true;
}
// Inverse of DateOfDay, and the two must keep the same origins. For business days, date 7 is 2 + 7
// + 2 = day 11, a Wednesday.
long DayOfDate(int f, long date) {
    if (f == 8) return date;
    if (f == 9) return 2 + date / 5 * 7 + date % 5;
    const int step = f >= 64 ? 14 : 7;
    long origin = 2 + AnchorWeekday(f);
    if (f >= 71) origin += 7;
    return origin + date * step;
}
// The first date of a day-based frequency on or after a day.
long FirstDateFrom(int f, long days) {
    // DateOfDay sets this only when it succeeds, which is what ends the loop: after two steps at
    // most for business days, six for weeks and thirteen for fortnights.
    long date;
    while (!DateOfDay(f, days, date)) ++days;
    return date;
}

bool DateOfPeriod(int f, int year, int period, long& date) {
    // Monthly 1990 period 3 is 1990 * 12 + 2 = 23882. The period is not checked against p, so
    // period 13 runs on into the next year.
    if (const int p = PeriodsPerYear(f)) return date = static_cast<long>(year) * p + period - 1, true;
    // Period 1 is the first date of the frequency on or after 1 January, which may fall some days
    // into the year.
    if (DayBased(f)) return date = FirstDateFrom(f, Days(year, 1, 1)) + period - 1, true;
    return date = period, true;  // undated
}
void PeriodOfDate(int f, long date, int& year, int& period) {
    if (const int p = PeriodsPerYear(f)) {
        year = static_cast<int>(date / p), period = static_cast<int>(date % p + 1);
    } else if (DayBased(f)) {
        int m, d;
        Civil(DayOfDate(f, date), year, m, d);
        // The year comes from the calendar day, and the period is then counted from that year's
        // first date, mirroring DateOfPeriod.
        period = static_cast<int>(date - FirstDateFrom(f, Days(year, 1, 1)) + 1);
    } else {
        year = 0, period = static_cast<int>(date);
    }
}

// Drops one pair of surrounding quotes and turns null into an empty string, so quoted and unquoted
// names match alike.
std::string Upper(const char* text) {
    std::string s = text ? text : "";
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Like Upper but keeps the case, since file names may depend on it.
std::string FileName(const char* name) {
    std::string s = name ? name : "";
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Returns the status for the caller: 23 when the file cannot be opened, 22 when its first line is
// not exactly the magic text.
int Load(Database& db) {
    std::ifstream in(db.path);
    if (!in) return 23;
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return 22;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        // Nothing is escaped, so a text holding '|' or a line break would not read back as one
        // field.
        for (std::string field; std::getline(s, field, '|');) f.push_back(field);
        // An object without values ends in '|' and splits into seven fields, not eight, so seven
        // are enough.
        if (f.size() < 7) continue;
        Object o;
        o.name = f[0], o.cls = std::atoi(f[1].c_str()), o.type = std::atoi(f[2].c_str());
        o.frequency = std::atoi(f[3].c_str()), o.first = std::atol(f[4].c_str());
        o.description = f[5], o.documentation = f[6];
        if (f.size() > 7) {
            std::stringstream v(f[7]);
            for (std::string hex; v >> hex;) o.values.push_back(std::strtoull(hex.c_str(), nullptr, 16));
        }
        db.objects.push_back(o);
    }
    return 0;
}
// Rewrites the whole file from memory; with no objects it leaves just the magic line, which is how
// a new database is made.
void Save(const Database& db) {
    std::ofstream out(db.path, std::ios::trunc);
    out << kMagic << "\n";
    for (const Object& o : db.objects) {
        out << o.name << '|' << o.cls << '|' << o.type << '|' << o.frequency << '|' << o.first << '|' << o.description
            << '|' << o.documentation << '|';
        for (std::uint64_t v : o.values) {
            char hex[24];
            std::snprintf(hex, sizeof hex, o.type == 5 ? "%016llx " : "%08llx ", static_cast<unsigned long long>(v));
            out << hex;
        }
        out << "\n";
    }
}

Database* DbOf(int key) {
    const auto it = databases.find(key);
    return it == databases.end() ? nullptr : &it->second;
}
// A null database passes through as not found, so callers that nest DbOf report 13 for an unknown
// key as well. The pointer is good only until an object is added or deleted.
Object* Find(Database* db, const char* name) {
    if (!db) return nullptr;
    // Only the wanted name is upper-cased, so names in a database file must already be in upper
    // case.
    const std::string wanted = Upper(name);
    for (Object& o : db->objects)
        if (o.name == wanted) return &o;
    return nullptr;
}
// Copies the terminator too and knows no capacity: the caller's buffer must have room for the
// name.
void Fill(char* out, const std::string& text) {
    std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" {

// The first call gives 0 and later ones 1, as nothing clears the flag.
void cfmini(int* status) {
    *status = initialised ? 1 : 0;
    initialised = true;
}
void cfmopwk(int* status, int* key) {
    *status = initialised ? 0 : 2;
    *key = 0;
}
void cfmfame(int* status, const char* command) {
    *status = initialised && command ? 0 : 2;
}
void cfmferr(int* status, char* buffer) {
    // The capacity is taken from the string already in the buffer, so the caller must fill it with
    // non-null characters and terminate it first; longer messages are cut.
    const std::size_t room = std::strlen(buffer);
    std::snprintf(buffer, room + 1, "%s", lastError.c_str());
    *status = 0;
}
void cfmopcn(int* status, int* connection, const char* service, const char* host, const char* user, const char* password) {
    // The server takes only the password "letmein"; its error text names the login given.
    if (!service || !host || !user || !password || std::strcmp(password, "letmein") != 0) {
        // Kept for cfmferr to return; null arguments become empty text because a std::string
        // cannot be built from null.
        lastError = std::string("Login refused for ") + (user ? user : "") + " with " + (password ? password : "");
        *status = 513;
        return;
    }
    *connection = 7;
    *status = 0;
}
void cfmclcn(int* status, int connection) {
    *status = connection == 7 ? 0 : 100;
}
void cfmopdb(int* status, int* key, const char* name, int mode) {
    Database db;
    db.path = FileName(name);
    db.mode = mode;
    // Assigns the status and leaves in one statement; the cast to void lets a void function return
    // the expression.
    if (db.path.empty()) return void(*status = 4);
    // The empty file is written at once, replacing whatever was there.
    if (mode == 3) {
        Save(db);
    } else if (const int s = Load(db)) {
        // Leaves before a key is taken, so a failed open uses up no number.
        return void(*status = s);
    }
    *key = nextKey++;
    databases[*key] = db;
    *status = 0;
}
void cfmopdc(int* status, int* key, const char* name, int mode, int connection) {
    if (connection != 7) return void(*status = 100);
    cfmopdb(status, key, name, mode);
}
void cfmcldb(int* status, int key) {
    Database* db = DbOf(key);
    if (!db) return void(*status = 100);
    // The one place where edits reach the disk; until then they live only in memory.
    if (db->mode != 1) Save(*db);
    databases.erase(key);
    *status = 0;
}
void cfminwc(int* status, int key, const char*) {
    Database* db = DbOf(key);
    if (!db) return void(*status = 100);
    db->listing = 0;
    *status = 0;
}
void cfmnxwc(int* status, int key, char* name, int* cls, int* type, int* frequency) {
    Database* db = DbOf(key);
    if (!db) return void(*status = 100);
    // The end of the list is reported as 13, the same status as an object not found.
    if (db->listing >= db->objects.size()) return void(*status = 13);
    const Object& o = db->objects[db->listing++];
    Fill(name, o.name);
    *cls = o.cls, *type = o.type, *frequency = o.frequency;
    *status = 0;
}
// Lengths exclude a terminator; callers need them to size the buffers for cfmwhat.
void cfmdlen(int* status, int key, const char* name, int* descriptionLength, int* documentationLength) {
    const Object* o = Find(DbOf(key), name);
    if (!o) return void(*status = 13);
    *descriptionLength = static_cast<int>(o->description.size());
    *documentationLength = static_cast<int>(o->documentation.size());
    *status = 0;
}
void cfmwhat(int* status, int key, const char* name, int* cls, int* type, int* frequency, int* basis, int* observed,
             int* firstYear, int* firstPeriod, int* lastYear, int* lastPeriod, int* cy, int* cm, int* cd, int* my,
             int* mm, int* md, char* description, char* documentation) {
    const Object* o = Find(DbOf(key), name);
    if (!o) return void(*status = 13);
    *cls = o->cls, *type = o->type, *frequency = o->frequency, *basis = 1, *observed = 4;
    *cy = *cm = *cd = *my = *mm = *md = 0;
    if (o->values.empty()) {
        *firstYear = *firstPeriod = *lastYear = *lastPeriod = -1;
    } else {
        PeriodOfDate(o->frequency, o->first, *firstYear, *firstPeriod);
        // The last date is inclusive: a first date of 10 with 3 values ends at 12.
        PeriodOfDate(o->frequency, o->first + static_cast<long>(o->values.size()) - 1, *lastYear, *lastPeriod);
    }
    // Exactly the text's bytes are copied, with no terminator, so the caller must add one from
    // cfmdlen's lengths.
    std::memcpy(description, o->description.data(), o->description.size());
    std::memcpy(documentation, o->documentation.data(), o->documentation.size());
    *status = 0;
}
void cfmosiz(int* status, int key, const char* name, int* cls, int* type, int* frequency, int* fy, int* fp, int* ly, int* lp) {
    const Object* o = Find(DbOf(key), name);
    if (!o) return void(*status = 13);
    *cls = o->cls, *type = o->type, *frequency = o->frequency;
    *fy = *fp = *ly = *lp = -1;
    *status = 0;
}
void cfmsrng(int* status, int frequency, int* startYear, int* startPeriod, int* endYear, int* endPeriod, int* range,
             int* count) {
    long first, last;
    DateOfPeriod(frequency, *startYear, *startPeriod, first);
    // A count of -1 asks for the count from the two ends; any other count fixes the end instead.
    // Monthly 1990:3 to 1990:5 gives dates 23882 to 23884 and a count of 3.
    if (*count == -1) {
        DateOfPeriod(frequency, *endYear, *endPeriod, last);
        *count = static_cast<int>(last - first + 1);
    } else {
        last = first + *count - 1;
        PeriodOfDate(frequency, last, *endYear, *endPeriod);
    }
    // A count of 0 passes: the last date is then one before the first, and the read and write
    // loops do nothing.
    if (*count < 0) return void(*status = 115);
    range[0] = frequency, range[1] = static_cast<int>(first), range[2] = static_cast<int>(last);
    *status = 0;
}
void cfmrrng_f(int* status, int key, const char* name, int* range, void* values, int, int) {
    const Object* o = Find(DbOf(key), name);
    if (!o) return void(*status = 13);
    for (long d = range[1]; d <= range[2]; ++d) {
        const long i = d - o->first;
        // Dates outside the stored values are no error; they get a fixed pattern chosen by the
        // object's type. With a first date of 10, a range of 9 to 11 starts at index -1 and so
        // with that pattern.
        const std::uint64_t bits = i >= 0 && i < static_cast<long>(o->values.size()) ? o->values[static_cast<std::size_t>(i)]
                                   : o->type == 5                                     ? 0x47E0000100000000ull
                                   : o->type == 3                                     ? 253u
                                                                                      : 0x7F000008u;
        if (o->type == 5) std::memcpy(static_cast<char*>(values) + (d - range[1]) * 8, &bits, 8);
        else {
            const std::uint32_t narrow = static_cast<std::uint32_t>(bits);
            std::memcpy(static_cast<char*>(values) + (d - range[1]) * 4, &narrow, 4);
        }
    }
    *status = 0;
}
void cfmwrng_f(int* status, int key, const char* name, int* range, const void* values, int, int) {
    Database* db = DbOf(key);
    Object* o = Find(db, name);
    if (!o) return void(*status = 13);
    // Finding the object proves the database is not null, so the mode can be read here.
    if (db->mode == 1) return void(*status = 41);
    // A write replaces the whole series: values outside the new range are dropped, not merged.
    o->first = range[1];
    o->values.clear();
    for (long d = range[1]; d <= range[2]; ++d) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, static_cast<const char*>(values) + (d - range[1]) * 8, 8);
        o->values.push_back(bits);
    }
    *status = 0;
}
void cfmnwob(int* status, int key, const char* name, int cls, int frequency, int type, int, int) {
    Database* db = DbOf(key);
    if (!db) return void(*status = 100);
    // Names are unique without regard to case, as Find upper-cases its argument.
    if (Find(db, name)) return void(*status = 14);
    Object o;
    o.name = Upper(name), o.cls = cls, o.frequency = frequency, o.type = type;
    db->objects.push_back(o);
    *status = 0;
}
void cfmdlob(int* status, int key, const char* name) {
    Database* db = DbOf(key);
    const Object* o = Find(db, name);
    if (!o) return void(*status = 13);
    // The pointer's distance from the start of the vector is the object's index, turned into an
    // iterator for erase.
    db->objects.erase(db->objects.begin() + (o - db->objects.data()));
    *status = 0;
}
void cfmsdes(int* status, int key, const char* name, const char* text) {
    Object* o = Find(DbOf(key), name);
    if (!o) return void(*status = 13);
    o->description = text;
    *status = 0;
}
void cfmsdoc(int* status, int key, const char* name, const char* text) {
    Object* o = Find(DbOf(key), name);
    if (!o) return void(*status = 13);
    o->documentation = text;
    *status = 0;
}
void cfmpdat(int* status, int frequency, int* date, int year, int period) {
    long d;
    DateOfPeriod(frequency, year, period, d);
    *date = static_cast<int>(d);
    *status = 0;
}
void cfmdatd(int* status, int frequency, int date, int* year, int* month, int* day) {
    // Periodic and undated frequencies have no single calendar day, so they are refused.
    if (!DayBased(frequency)) return void(*status = 29);
    Civil(DayOfDate(frequency, date), *year, *month, *day);
    *status = 0;
}
void cfmddat(int* status, int frequency, int* date, int year, int month, int day) {
    long d;
    // The frequency test must come first. A day that is not one of the frequency's, such as a
    // Saturday for code 9, also gives 29 and leaves the date unset.
    if (!DayBased(frequency) || !DateOfDay(frequency, Days(year, month, day), d)) return void(*status = 29);
    *date = static_cast<int>(d);
    *status = 0;
}
void cfmdatp(int* status, int frequency, int date, int* year, int* period) {
    PeriodOfDate(frequency, date, *year, *period);
    *status = 0;
}
// Packs both numbers into one code: base 9 with multiplier 2 gives 9002.
void cfmpfrq(int* status, int* frequency, int base, int multiplier, int, int) {
    *frequency = base * 1000 + multiplier;
    *status = 0;
}

}  // extern "C"
