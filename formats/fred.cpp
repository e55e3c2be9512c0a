// The FRED reader, and the page fetch over libcurl it is built on.
#include "formats/fred.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <strings.h>

#include "core/dates.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/uicallbacks.h"
#include "formats/cells.h"
#include "formats/odbc.h"
#include "formats/servicelibs.h"
#include "formats/xmltext.h"
#include "language/interp.h"
#include "sources/formatio/printf.h"

namespace {

// 64 MiB, 67,108,864 bytes. FetchHttpPage spells the same figure out in its reason text, so the
// two change together.
constexpr std::size_t kPageLimit = std::size_t{64} << 20;
constexpr long kConnectSeconds = 15;
constexpr long kRequestSeconds = 60;

// What a transfer gathers, and the error the user break raised while it waited.
struct Transfer {
    // The caller's string, not owned. It has to outlive the transfer, since Gather appends to it
    // through this pointer.
    std::string* body;
    // Null unless the poll raised an error; FetchHttpPage tests it before it looks at libcurl's
    // own result.
    std::exception_ptr stopped;
};

// libcurl calls this once for each piece of the page. The data has no terminating null, so it is
// appended by length, and the size is checked before the append so that the body cannot grow past
// the limit.
std::size_t Gather(char* data, std::size_t size, std::size_t count, void* user) {
    std::string* body = static_cast<Transfer*>(user)->body;
    const std::size_t n = size * count;
    if (body->size() + n > kPageLimit) return 0;  // ends the transfer with a write error
    body->append(data, n);
    return n;
}

// Called by libcurl while the request waits or moves (about once a second when nothing
// comes): the break is polled here, and the error it raises is kept and ends the transfer,
// to come out once libcurl has returned (never through its frames).
int PollBreakDuringTransfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    try {
        PollUserBreak();
    } catch (...) {
        static_cast<Transfer*>(user)->stopped = std::current_exception();
        // A non-zero return makes libcurl abandon the request; the result code is then ignored in
        // favour of the kept error.
        return 1;
    }
    return 0;
}

// Judges the text alone, with no name lookup: a bracketed IPv6 host must be ::1, otherwise the
// host is "localhost" in any case or a full dotted IPv4 address. inet_pton refuses short forms
// such as 127.1.
bool IsLoopbackHost(const std::string& host) {
    if (!host.empty() && host.front() == '[') {
        if (host.back() != ']') return false;
        in6_addr a;
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a) == 1 && IN6_IS_ADDR_LOOPBACK(&a);
    }
    if (strcasecmp(host.c_str(), "localhost") == 0) return true;
    in_addr a;
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

bool StartsNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Turns an absent hook or an unset preference into an empty string, so callers can use the result
// without a null test.
const char* Preference(const char* name) {
    const char* text = Hooks().preferenceText ? Hooks().preferenceText(name) : nullptr;
    return text ? text : "";
}

// Exactly 32 digits or lower-case letters a to f; capitals are refused. Request relies on this
// when it puts the key into an address without percent-encoding it.
bool IsAccessKey(const std::string& key) {
    if (key.size() != 32) return false;
    for (char c : key)
        if (!lexical::IsDigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return true;
}

bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of an attribute value with its entities replaced.
std::string ReplaceEntities(std::string_view text) {
    // Each match is replaced once and the output is not scanned again, so "&amp;lt;" becomes
    // "&lt;" and not "<". The comparison is case-sensitive.
    static const struct {
        const char* entity;
        char c;
    } kNamed[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    constexpr std::size_t kLongestEntityName = 31;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        const std::string_view rest = text.substr(i);
        bool named = false;
        for (const auto& e : kNamed)
            if (rest.starts_with(e.entity)) {
                out.push_back(e.c);
                i += std::strlen(e.entity);
                named = true;
                break;
            }
        if (named) continue;
        const std::size_t semicolon = rest.find(';');
        // The index of the semicolon is the name's length plus one, so names of 1 to 31 characters
        // pass. "&#233;" has it at 5 and becomes one blank; "&;" has it at 1 and keeps its
        // ampersand, as does an ampersand with no semicolon near enough.
        if (semicolon != std::string_view::npos && semicolon >= 2 && semicolon <= kLongestEntityName + 1) {
            out.push_back(' ');
            i += semicolon + 1;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return false;
    const std::size_t start = scheme + 3;
    const std::size_t end = address.find_first_of("/?#", start);
    std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (host.empty()) return false;
    // The port: the digits after the last colon outside the brackets of an IPv6 host.
    const std::size_t colon = host.rfind(':');
    // In "[::1]" the last colon lies before the bracket and belongs to the host; in "[::1]:8080"
    // it lies after it and starts the port. With no closing bracket find gives npos, nothing is
    // cut, and IsLoopbackHost refuses the host.
    if (colon != std::string::npos && (host.front() != '[' || colon > host.find(']'))) {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        host.resize(colon);
    }
    return IsLoopbackHost(host);
}

// The scanner holds pointers into the page and copies nothing of it, so the page must outlive the
// scanner and stay unchanged while tags are being read.
XmlTagScanner::XmlTagScanner(const std::string& page, const char* name)
    : p_(page.data()), end_(page.data() + page.size()), counted_(page.data()), name_(name) {}

// Goes from one piece of markup to the next and returns start tags of the wanted name, compared
// without regard to case. The view runs from "<" through ">" and points into the page. Once false
// is returned the position is at the end, so later calls return false too.
bool XmlTagScanner::Next(std::string_view& tag) {
    while ((p_ = static_cast<const char*>(std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_))))) {
        XmlMarkup kind;
        const char* close = XmlMarkupEnd(p_, end_, kind);
        if (!close) break;
        const std::size_t n = name_.size();
        // The length test comes first because it keeps p_[1 + n] at or before the closing ">". For
        // "<series>" n is 6, close is 7 characters on, and p_[7] is the ">". The test of that
        // character stops "series" from matching a longer name that begins with it.
        if (kind == XmlMarkup::kStartTag && static_cast<std::size_t>(close - p_ - 1) >= n &&
            strncasecmp(p_ + 1, name_.c_str(), n) == 0 && (IsXmlBlank(p_[1 + n]) || p_[1 + n] == '/' || p_[1 + n] == '>')) {
            // Only the line ends since the last returned tag are counted, so a long page is gone
            // over once in all and not again from the top for each tag.
            line_ += static_cast<long>(std::count(counted_, p_, '\n'));
            counted_ = p_;
            tag = std::string_view(p_, static_cast<std::size_t>(close + 1 - p_));
            p_ = close + 1;
            return true;
        }
        p_ = close + 1;
    }
    p_ = end_;
    return false;
}

// Clears the value first, so after a false return it is empty; ReadSeriesHeader ignores the result
// in places and depends on that. Names match in any case, and the walk gives up at the first
// attribute without an equals sign or a quoted value.
bool TagAttribute(std::string_view tag, const char* name, std::string& value) {
    value.clear();
    // Past the element's name.
    std::size_t i = 1;
    while (i < tag.size() && !IsXmlBlank(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
    const std::size_t wanted = std::strlen(name);
    for (;;) {
        while (i < tag.size() && IsXmlBlank(tag[i])) ++i;
        const std::size_t from = i;
        while (i < tag.size() && !IsXmlBlank(tag[i]) && tag[i] != '=' && tag[i] != '/' && tag[i] != '>') ++i;
        if (i == from) return false;
        // Decided before the value is read, because an attribute that does not match must still
        // have its quoted value stepped over; text inside it that looks like another attribute is
        // then not taken for one.
        const bool match = i - from == wanted && strncasecmp(tag.data() + from, name, wanted) == 0;
        while (i < tag.size() && IsXmlBlank(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') return false;
        ++i;
        while (i < tag.size() && IsXmlBlank(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
        const char quote = tag[i++];
        // The value ends only at the kind of quote that opened it, so an apostrophe inside double
        // quotes is part of the text.
        const std::size_t close = tag.find(quote, i);
        if (close == std::string_view::npos) return false;
        if (match) {
            value = ReplaceEntities(tag.substr(i, close - i));
            return true;
        }
        i = close + 1;
    }
}

// The year stays below 32768 because CalendarStartingOn stores it in 16 bits. The outputs may have
// been written even when the result is false, so callers use them only after true.
bool ParseIsoDate(const std::string& text, int& year, int& month, int& day) {
    return std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) == 3 && month >= 1 && month <= 12 && day >= 1 &&
           day <= 31 && year > 0 && year < 32768;
}

// Takes the letter in either case. An unknown letter returns false and leaves both outputs as they
// were.
bool FredCalendarOfLetter(char letter, int& type, int& frequency) {
    switch (lexical::ToUpper(static_cast<unsigned char>(letter))) {
    case 'A': type = kCalPeriodsPerYear, frequency = 1; return true;
    case 'S': type = kCalPeriodsPerYear, frequency = 2; return true;
    case 'Q': type = kCalPeriodsPerYear, frequency = 4; return true;
    case 'M': type = kCalPeriodsPerYear, frequency = 12; return true;
    // Weekly observations are dated on any weekday (often the Friday ending the week):
    // weeks of seven days from the first date keep every one of them in place.
    case 'W': type = kCalEveryNDays, frequency = 7; return true;
    // Five days a week, so weekends take up no entries.
    case 'D': type = kCalDaysPerWeek, frequency = 5; return true;
    case 'B': type = kCalEveryNDays, frequency = 14; return true;
    default: return false;
    }
}

// Keeps letters, digits and "-._~"; every other byte becomes "%" and two hex digits. A blank,
// 0x20, gives 2 and 0, hence "%20", and "&" gives "%26", so an id cannot start a new query
// parameter. The bytes are read as unsigned to keep the table index within 0 to 15.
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

// True means that the transfer completed, not that the server was content: an error page such as a
// 404 also returns true, with its code in status. On false the body is empty and reason is filled.
// A user break leaves as an exception instead of a result.
bool FetchHttpPage(const std::string& address, std::string& body, long& status, std::string& reason) {
    body.clear();
    status = 0;
    const CurlLibrary* library = Curl();
    CURL* curl = library ? library->easyInit() : nullptr;
    if (!curl) {
        reason = "the network library libcurl cannot be loaded";
        return false;
    }
    // libcurl keeps the addresses of this object and of the error buffer, so both must live until
    // the handle is cleaned up.
    Transfer transfer{&body, nullptr};
    char error[CURL_ERROR_SIZE] = {};
    library->easySetopt(curl, CURLOPT_URL, address.c_str());
    library->easySetopt(curl, CURLOPT_USERAGENT, "Vosk");
    library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (const char* authorities = Preference("FREDCA"); authorities && *authorities)
        library->easySetopt(curl, CURLOPT_CAINFO, authorities);
    library->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    library->easySetopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Redirects, three at most, may lead only to https, even when the first address was plain
    // http.
    library->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    library->easySetopt(curl, CURLOPT_TIMEOUT, kRequestSeconds);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    library->easySetopt(curl, CURLOPT_ERRORBUFFER, error);
    library->easySetopt(curl, CURLOPT_WRITEFUNCTION, Gather);
    library->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl leaves the progress function uncalled unless this is switched off, and the user
    // break would then go unnoticed during a request.
    library->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    library->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, PollBreakDuringTransfer);
    library->easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = library->easyPerform(curl);
    if (result == CURLE_OK) library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Released before the rethrow below, which would otherwise leave the function with the handle
    // still open.
    library->easyCleanup(curl);
    if (transfer.stopped) {
        body.clear();
        std::rethrow_exception(transfer.stopped);
    }
    if (result == CURLE_OK) return true;
    body.clear();
    // Gather's refusal of an overlong page arrives here as a write error. Otherwise the error
    // buffer is preferred, as it is more specific than the general text for the code; it is empty
    // when libcurl wrote nothing there.
    reason = result == CURLE_WRITE_ERROR ? "the page is longer than 64 MiB"
             : error[0]                  ? error
                                         : library->easyStrerror(result);
    return false;
}

// The interactive form of FetchHttpPage: failures are shown as alerts, and the detailed reason is
// not passed on. The alert names shownAddress, so a caller can leave out parts of the real
// address.
int ReadHttpPage(const std::string& address, const std::string& shownAddress, std::string& body, long& status) {
    if (!Curl()) {
        UICallbacks().Alert("Connection to Internet Not Available");
        return 0;
    }
    std::string reason;
    if (FetchHttpPage(address, body, status, reason)) return 1;
    char text[kCellTextSize + 64];
    BufPrintf(text, sizeof text, "Can't Open Page %s", shownAddress.c_str());
    UICallbacks().Alert(text);
    return 0;
}

// The fields depend on the type. With periods per year startPeriod is the period within the year
// and startDay and base are zero; with the other types startPeriod holds the month, startDay the
// day and base the day number of the first date.
CalendarInfo CalendarStartingOn(int type, int frequency, int year, int month, int day) {
    CalendarInfo c;
    c.type = static_cast<std::int16_t>(type);
    c.frequency = frequency;
    c.startYear = static_cast<std::int16_t>(year);
    c.panelKind = kPanelNone;
    if (type == kCalPeriodsPerYear) {
        const int f = frequency > 0 ? frequency : 1;
        // Periods of whole months come from the month alone: quarterly data starting in May gives
        // (5 - 1) / 3 + 1 = 2. Other frequencies are placed by the share of the year gone by: 52
        // periods from 1 February give 31 * 52 / 365 + 1 = 5.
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

// With shown set the key is left out, which is the form meant for messages. The path brings its
// own leading slash; FredServiceSettings has taken trailing ones off the base.
std::string DataFRED::Request(const char* path, const std::string& id, bool shown) const {
    return base_ + path + "?series_id=" + PercentEncode(id) + (shown ? "" : "&api_key=" + key_);
}

// Returns 0 or the number of the message to raise. The address is filled in before anything can
// fail, so the caller can name it in the error.
int FredServiceSettings(std::string& address, std::string& key) {
    address = Preference("FREDURL");
    while (!address.empty() && (address.back() == '/' || address.back() == ' ')) address.pop_back();
    if (address.empty()) address = kFredServiceAddress;
    const bool https = StartsNoCase(address, "https://");
    // The key travels inside the request address, so plain http is accepted only for this same
    // machine.
    if (!https && !(StartsNoCase(address, "http://") && IsLoopbackAddress(address))) return Msg::FredServiceAddressNotHttps.number;
    key = Preference("FRED");
    if (!IsAccessKey(key)) return Msg::NoFredAccessKey.number;
    return 0;
}

int DataFRED::OpenFile() {
    seriesTotal = 100000;
    next_ = 0;
    const int problem = FredServiceSettings(base_, key_);
    if (problem == Msg::FredServiceAddressNotHttps.number) RaiseErrorHere(Msg::FredServiceAddressNotHttps, base_.c_str());
    // Any problem other than the address is taken for a missing key; a further error number from
    // FredServiceSettings would need its own test before this line.
    if (problem) RaiseErrorHere(Msg::NoFredAccessKey);
    return 1;
}

// The names come from the request, not from the service: next_ counts through them until the
// target has no more. Names are cut to 16 characters, and the terminator is set by hand because
// strncpy adds none to a full field.
int DataFRED::NextSeries(SeriesReadHeader& header) {
    if (!target || !target->RequestedName(next_, CellTextBuffer())) return 0;
    ++next_;
    std::strncpy(header.name, CellTextBuffer(), 16);
    header.name[16] = '\0';
    return 1;
}

// Uses id_, so that must be set first. The report shows the address without the key and also takes
// the key out of the reason, which may quote the address.
bool DataFRED::Fetch(const char* path, std::string& page) {
    std::string reason;
    if (FetchHttpPage(Request(path, id_, false), page, lastStatus, reason)) return true;
    // A series asked for and not read is work the program could not do: a batch run ends
    // with a non-zero status.
    ReportUndoneWork(Msg::FredSeriesCouldNotBeFetched, id_.c_str(), Request(path, id_, true).c_str(),
                     WithoutSecret(reason, key_).c_str());
    return false;
}

// Fetches the description of the series, derives calendar and length from it, then fetches the
// observations and keeps them for LoadSeriesData. A return of 0 means the series is not read, with
// a message already given.
int DataFRED::ReadSeriesHeader(SeriesReadHeader& header) {
    id_ = header.name;
    observationsPage_.clear();
    std::string page;
    if (!Fetch("/fred/series", page)) return 0;
    XmlTagScanner scanner(page, "series");
    std::string_view series;
    if (!scanner.Next(series)) {
        ReportWarning(Msg::SeriesNotInDataFile, id_.c_str());
        return 0;
    }
    std::string title, letter, first, last;
    TagAttribute(series, "title", title);
    std::strncpy(header.comments[0], title.c_str(), 80);
    header.comments[0][80] = '\0';
    header.commentCount = title.empty() ? 0 : 1;
    TagAttribute(series, "frequency_short", letter);
    int type = 0, frequency = 0;
    if (letter.empty() || !FredCalendarOfLetter(letter[0], type, frequency)) {
        ReportWarning(Msg::FredSeriesHasFrequency, id_.c_str(), letter.c_str());
        return 0;
    }
    int y0, m0, d0, y1, m1, d1;
    TagAttribute(series, "observation_start", first);
    TagAttribute(series, "observation_end", last);
    if (!ParseIsoDate(first, y0, m0, d0) || !ParseIsoDate(last, y1, m1, d1)) {
        ReportWarning(Msg::FredSeriesHasNoFirst, id_.c_str());
        return 0;
    }
    header.calendar = CalendarStartingOn(type, frequency, y0, m0, d0);
    fileCalendar = header.calendar;
    // The length is the entry number of the last date in a calendar that begins at the first:
    // monthly data from 2020-01-01 to 2020-12-01 has 12 values.
    const Entry end = EntryOfDate(header.calendar, y1, m1, d1);
    header.valueCount = end > 0 ? end : 0;
    // The observations come now too: a series whose values cannot be had is not read at
    // all, rather than read as missing values over what the workspace held.
    return Fetch("/fred/series/observations", observationsPage_) ? 1 : 0;
}

// Must follow ReadSeriesHeader for the same series, whose kept page, calendar and value count it
// uses. Afterwards the observations stand in entry order for NextValue.
int DataFRED::LoadSeriesData(SeriesReadHeader& header) {
    observations_.clear();
    XmlTagScanner scanner(observationsPage_, "observation");
    std::string date, text;
    for (std::string_view tag; scanner.Next(tag);) {
        int y, m, d;
        TagAttribute(tag, "date", date);
        if (!ParseIsoDate(date, y, m, d)) {
            ReportWarning(Msg::NotDateAtLine, date.c_str(), scanner.Line());
            continue;
        }
        const Entry entry = EntryOfDate(header.calendar, y, m, d);
        // Dates outside the announced range are dropped without a message.
        if (entry < 1 || entry > header.valueCount) continue;
        // "." (or nothing) is the service's missing value.
        Observation o{entry, MissingValue, true, {}};
        if (TagAttribute(tag, "value", text) && !text.empty() && text != ".") {
            char* end = nullptr;
            const double x = std::strtod(text.c_str(), &end);
            // The whole text has to be a number: "1.5" passes, while "1.5x" leaves end at the "x"
            // and is kept as text for NextValue to report.
            o.number = *end == '\0' && IsValidValue(x);
            if (o.number) o.value = x;
            else o.text = text.substr(0, kCellTextSize - 1);
        }
        observations_.push_back(std::move(o));
    }
    // Swapping with an empty string gives the memory back, which clear() need not do. It has to
    // wait until the loop is over, since the tags are views into this page.
    std::string().swap(observationsPage_);
    // NextValue searches by halves and needs this order. The sort must be stable so that
    // observations of one entry keep their order on the page.
    std::stable_sort(observations_.begin(), observations_.end(),
                     [](const Observation& a, const Observation& b) { return a.entry < b.entry; });
    return 1;
}

int DataFRED::NextValue(std::int64_t index, ValueAccumulator&) {
    // The page's last observation of the entry counts.
    const auto after = std::upper_bound(observations_.begin(), observations_.end(), index,
                                        [](std::int64_t i, const Observation& o) { return i < o.entry; });
    currentNumber = MissingValue;
    status_ = 3;
    // With entries 1, 2, 2, 4 and index 2, the search stops at the 4 and the item before it is the
    // second 2. For index 3 it stops there too, but the item before is a 2, so the value stays
    // missing. The test against begin() covers an empty list and an index below the first entry.
    if (after != observations_.begin() && std::prev(after)->entry == index) {
        const Observation& o = *std::prev(after);
        currentNumber = o.value;
        // Status 2 goes with a valid number, 3 with a missing value and 7 with text that is not a
        // number, which is then placed in the cell text.
        status_ = o.number ? (IsValidValue(o.value) ? 2 : 3) : 7;
        if (!o.number) SetCellText(o.text.c_str());
    }
    return 1;
}
