// The FRED reader, and the page fetch over libcurl it is built on.
//
// Pages are parsed as XML (a page in one line, or with lines of any length, reads the
// same); the description's <series> element and the <observation> elements give the
// attributes read.
#include "formats/fred.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/dates.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/uicallbacks.h"
#include "formats/cells.h"
#include "formats/servicelibs.h"
#include "formats/xmltext.h"
#include "sources/formatio/printf.h"

namespace {

constexpr std::size_t kPageLimit = std::size_t{64} << 20;
constexpr long kConnectSeconds = 15;
constexpr long kRequestSeconds = 60;

std::size_t Gather(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    if (body->size() + n > kPageLimit) return 0;  // ends the transfer with a write error
    body->append(data, n);
    return n;
}

// The host of an address ("scheme://host[:port]/..."), brackets kept for IPv6.
std::string HostOf(const std::string& address) {
    const std::size_t start = address.find("://");
    if (start == std::string::npos) return "";
    std::size_t from = start + 3;
    const std::size_t at = address.find_first_of("@/", from);
    if (at != std::string::npos && address[at] == '@') from = at + 1;
    if (from < address.size() && address[from] == '[') {
        const std::size_t close = address.find(']', from);
        return close == std::string::npos ? "" : address.substr(from, close - from + 1);
    }
    const std::size_t end = address.find_first_of(":/?#", from);
    return address.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

bool StartsNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

const char* Preference(const char* name) {
    const char* text = Hooks().preferenceText ? Hooks().preferenceText(name) : nullptr;
    return text ? text : "";
}

bool IsAccessKey(const std::string& key) {
    if (key.size() != 32) return false;
    for (char c : key)
        if (!lexical::IsDigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return true;
}

// The first element of a name (without regard to case) in document order.
const TiXmlElement* FindElement(const TiXmlNode* node, const char* name) {
    for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (StrCmpNoCase(e->Value(), name) == 0) return e;
        if (const TiXmlElement* inner = FindElement(e, name)) return inner;
    }
    return nullptr;
}

// An attribute by name without regard to case; empty when absent.
std::string Attribute(const TiXmlElement* e, const char* name) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        if (StrCmpNoCase(a->Name(), name) == 0) return a->Value();
    return "";
}

// Parses a page with zero bytes after its text: the XML parser steps over a multi-byte
// character by its lead byte's length, so a page cut after such a lead byte would otherwise
// make it read past the end of the text. A page nested too deep to be an answer of the
// service is left unparsed, as an empty document (an error): parsing it would take time
// growing with the square of its depth.
void ParsePage(TiXmlDocument& doc, std::string& page) {
    if (!XmlNestingWithinBounds(page.data(), page.size())) page.clear();
    page.append(8, '\0');
    doc.Parse(page.c_str());
}

}  // namespace

bool ParseIsoDate(const std::string& text, int& year, int& month, int& day) {
    return std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) == 3 && month >= 1 && month <= 12 && day >= 1 &&
           day <= 31 && year > 0 && year < 32768;
}

bool FredCalendarOfLetter(char letter, int& type, int& frequency) {
    switch (lexical::ToUpper(static_cast<unsigned char>(letter))) {
    case 'A': type = kCalPeriodsPerYear, frequency = 1; return true;
    case 'S': type = kCalPeriodsPerYear, frequency = 2; return true;
    case 'Q': type = kCalPeriodsPerYear, frequency = 4; return true;
    case 'M': type = kCalPeriodsPerYear, frequency = 12; return true;
    // Weekly observations are dated on any weekday (often the Friday ending the week):
    // weeks of seven days from the first date keep every one of them in place.
    case 'W': type = kCalEveryNDays, frequency = 7; return true;
    case 'D': type = kCalDaysPerWeek, frequency = 5; return true;
    case 'B': type = kCalEveryNDays, frequency = 14; return true;
    default: return false;
    }
}

std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (lexical::IsLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

int ReadHttpPage(const std::string& address, const std::string& shownAddress, std::string& body, long& status) {
    const CurlLibrary* library = Curl();
    CURL* curl = library ? library->easyInit() : nullptr;
    if (!curl) {
        UICallbacks().Alert("Connection to Internet Not Available");
        return 0;
    }
    body.clear();
    status = 0;
    library->easySetopt(curl, CURLOPT_URL, address.c_str());
    library->easySetopt(curl, CURLOPT_USERAGENT, "Vosk");
    library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (const char* authorities = Preference("FREDCA"); authorities && *authorities)
        library->easySetopt(curl, CURLOPT_CAINFO, authorities);
    library->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    library->easySetopt(curl, CURLOPT_MAXREDIRS, 3L);
    library->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    library->easySetopt(curl, CURLOPT_TIMEOUT, kRequestSeconds);
    library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    library->easySetopt(curl, CURLOPT_WRITEFUNCTION, Gather);
    library->easySetopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = library->easyPerform(curl);
    if (result == CURLE_OK) library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    library->easyCleanup(curl);
    if (result != CURLE_OK) {
        char text[kCellTextSize + 64];
        BufPrintf(text, sizeof text, "Can't Open Page %s", shownAddress.c_str());
        UICallbacks().Alert(text);
        return 0;
    }
    return 1;
}

CalendarInfo CalendarStartingOn(int type, int frequency, int year, int month, int day) {
    CalendarInfo c;
    c.type = static_cast<std::int16_t>(type);
    c.frequency = frequency;
    c.startYear = static_cast<std::int16_t>(year);
    c.panelKind = kPanelNone;
    if (type == kCalPeriodsPerYear) {
        const int f = frequency > 0 ? frequency : 1;
        if (12 % f == 0) {
            c.startPeriod = static_cast<std::int16_t>((month - 1) / (12 / f) + 1);
        } else {
            const std::int64_t days = DayNumber(year, month, day) - DayNumber(year, 1, 1);
            c.startPeriod = static_cast<std::int16_t>(days * f / 365 + 1);
        }
        c.startDay = 0;
        c.base = 0;
    } else {
        c.startPeriod = static_cast<std::int16_t>(month);
        c.startDay = static_cast<std::int16_t>(day);
        c.base = static_cast<std::int32_t>(DayNumber(year, month, day));
    }
    return c;
}

std::string DataFRED::Request(const char* path, const std::string& id, bool shown) const {
    return base_ + path + "?series_id=" + PercentEncode(id) + (shown ? "" : "&api_key=" + key_);
}

int FredServiceSettings(std::string& address, std::string& key) {
    address = Preference("FREDURL");
    while (!address.empty() && (address.back() == '/' || address.back() == ' ')) address.pop_back();
    if (address.empty()) address = kFredServiceAddress;
    const bool https = StartsNoCase(address, "https://");
    if (!https && !(StartsNoCase(address, "http://") && IsLoopback(HostOf(address)))) return Msg::FredServiceAddressNotHttps.number;
    key = Preference("FRED");
    if (!IsAccessKey(key)) return Msg::NoFredAccessKey.number;
    return 0;
}

int DataFRED::OpenFile() {
    seriesTotal = 100000;
    next_ = 0;
    const int problem = FredServiceSettings(base_, key_);
    if (problem == Msg::FredServiceAddressNotHttps.number) RaiseErrorHere(Msg::FredServiceAddressNotHttps, base_.c_str());
    if (problem) RaiseErrorHere(Msg::NoFredAccessKey);
    return 1;
}

int DataFRED::NextSeries(SeriesReadHeader& header) {
    if (!target || !target->RequestedName(next_, CellTextBuffer())) return 0;
    ++next_;
    std::strncpy(header.name, CellTextBuffer(), 16);
    header.name[16] = '\0';
    return 1;
}

int DataFRED::ReadSeriesHeader(SeriesReadHeader& header) {
    id_ = header.name;
    std::string page;
    if (!ReadHttpPage(Request("/fred/series", id_, false), Request("/fred/series", id_, true), page, lastStatus)) return 0;
    TiXmlDocument doc;
    ParsePage(doc, page);
    const TiXmlElement* series = doc.Error() ? nullptr : FindElement(&doc, "series");
    if (!series) {
        ReportWarning(Msg::SeriesNotInDataFile, id_.c_str());
        return 0;
    }
    const std::string title = Attribute(series, "title");
    std::strncpy(header.comments[0], title.c_str(), 80);
    header.comments[0][80] = '\0';
    header.commentCount = title.empty() ? 0 : 1;
    const std::string letter = Attribute(series, "frequency_short");
    int type = 0, frequency = 0;
    if (letter.empty() || !FredCalendarOfLetter(letter[0], type, frequency)) {
        ReportWarning(Msg::FredSeriesHasFrequency, id_.c_str(), letter.c_str());
        return 0;
    }
    int y0, m0, d0, y1, m1, d1;
    if (!ParseIsoDate(Attribute(series, "observation_start"), y0, m0, d0) ||
        !ParseIsoDate(Attribute(series, "observation_end"), y1, m1, d1)) {
        ReportWarning(Msg::FredSeriesHasNoFirst, id_.c_str());
        return 0;
    }
    header.calendar = CalendarStartingOn(type, frequency, y0, m0, d0);
    fileCalendar = header.calendar;
    const Entry last = EntryOfDate(header.calendar, y1, m1, d1);
    header.valueCount = last > 0 ? last : 0;
    return 1;
}

int DataFRED::LoadSeriesData(SeriesReadHeader& header) {
    values_.assign(static_cast<std::size_t>(header.valueCount), MissingValue);
    std::string page;
    const char* path = "/fred/series/observations";
    if (!ReadHttpPage(Request(path, id_, false), Request(path, id_, true), page, lastStatus)) return 1;
    TiXmlDocument doc;
    ParsePage(doc, page);
    if (doc.Error()) return 1;
    const TiXmlElement* first = FindElement(&doc, "observation");
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
        if (StrCmpNoCase(e->Value(), "observation") != 0) continue;
        int y, m, d;
        if (!ParseIsoDate(Attribute(e, "date"), y, m, d)) continue;
        const Entry entry = EntryOfDate(header.calendar, y, m, d);
        if (entry < 1 || entry > header.valueCount) continue;
        const std::string text = Attribute(e, "value");
        char* end = nullptr;
        const double x = std::strtod(text.c_str(), &end);
        if (!text.empty() && end && *end == '\0' && IsValidValue(x))
            values_[static_cast<std::size_t>(entry - 1)] = x;
    }
    return 1;
}

int DataFRED::NextValue(std::int64_t index, ValueAccumulator&) {
    currentNumber = index >= 1 && index <= static_cast<std::int64_t>(values_.size()) ? values_[static_cast<std::size_t>(index - 1)]
                                                                                     : MissingValue;
    return 1;
}
