// The FRED service: DATA(FORMAT=FRED) fetches each requested series by its identifier, its
// description (frequency, first and last observation, title) and then its observations.
//
// The service's address is an installation setting, the preference FREDURL (an https
// address; plain http only to this machine, for tests), the service's own published
// address when the preference is empty; the server's certificate is checked
// against the system's authorities, or those of the file the preference FREDCA names. The
// access key is the preference
// FRED, 32 lowercase hexadecimal digits; it travels only as the api_key query value and is
// left out of every text shown. A connection waits at most 15 s and a request 60 s, and
// the user break ends a waiting request at once.
//
// Pages are scanned for the start tags of the elements read, without a document tree: a
// page takes no memory beyond its own text and what is read from it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/reader.h"

// A page fetched over HTTP(S): true with the body and the status code; false when it could
// not be had, with the reason (the network library's words). Pages stop at 64 MiB. The user
// break is polled while the request waits: the error it raises (1506) comes out of here
// once the request is ended.
bool FetchHttpPage(const std::string& address, std::string& body, long& status, std::string& reason);

// The same for a window: 1 with the body and the status code, 0 when the page could not be
// had (after the alert "Connection to Internet Not Available", or "Can't Open Page %s"
// with shownAddress).
int ReadHttpPage(const std::string& address, const std::string& shownAddress, std::string& body, long& status);

// Whether an address may use plain http: its host is this machine, written as an IPv4
// address of 127.0.0.0/8, as [::1] or as localhost, with nothing else before the path but
// a port.
bool IsLoopbackAddress(const std::string& address);

// The start tags of the elements of one name (without regard to case) in a page, in
// order, each as its text from "<" to ">": a linear scan that passes over comments, CDATA
// sections, declarations and quoted attribute values. A tag the page cuts off is not one.
class XmlTagScanner {
public:
    XmlTagScanner(const std::string& page, const char* name);
    // The scanner reads the page where it is: a temporary would be gone before the scan.
    XmlTagScanner(std::string&&, const char*) = delete;
    bool Next(std::string_view& tag);
    // The line of the page (from 1) the last tag starts on.
    long Line() const { return line_; }

private:
    const char* p_;
    const char* end_;
    const char* counted_;
    std::string name_;
    long line_ = 1;
};

// The value of an attribute of a start tag (its name without regard to case), the
// entities &quot; &amp; &apos; &lt; and &gt; replaced and any other entity made a blank;
// false when the tag has no such attribute.
bool TagAttribute(std::string_view tag, const char* name, std::string& value);

// The text with every character other than letters, digits and "-._~" percent-encoded.
std::string PercentEncode(const std::string& text);

// A date written year-month-day ("1947-01-01"): false unless it has all three parts in
// range.
bool ParseIsoDate(const std::string& text, int& year, int& month, int& day);

// The calendar of a file whose series starts at a date: periods-per-year calendars take
// the period of the date (the day dropped), day-based ones start on the day itself.
CalendarInfo CalendarStartingOn(int type, int frequency, int year, int month, int day);

// The address of the service's interface, which the preference FREDURL replaces.
inline constexpr const char* kFredServiceAddress = "https://api.stlouisfed.org";

// The service's address (FREDURL without trailing slashes, kFredServiceAddress when that
// is empty) and access key (FRED) when both are good: 0, else the number of the message
// that says what is wrong (the address goes into that message's text).
int FredServiceSettings(std::string& address, std::string& key);

// The calendar type and frequency of a short frequency letter of the service (A, S, Q, M,
// W, D, B, in either case); false for a letter with none.
bool FredCalendarOfLetter(char letter, int& type, int& frequency);

class DataFRED final : public ESeriesRead {
public:
    const char* FormatName() override { return "FRED"; }
    const char* Description() override { return "FRED on-line database"; }
    int OpenFile() override;
    int NextSeries(SeriesReadHeader& header) override;
    int ReadSeriesHeader(SeriesReadHeader& header) override;
    int LoadSeriesData(SeriesReadHeader& header) override;
    int NextValue(std::int64_t index, ValueAccumulator& accumulator) override;
    int ValueStatus() override { return status_; }

    long lastStatus = 0;

private:
    // One observation of the page: its entry, and its value or, when that is no number
    // that can be stored, its text.
    struct Observation {
        std::int64_t entry;
        double value;
        bool number;
        std::string text;
    };
    std::string Request(const char* path, const std::string& id, bool shown) const;
    // The page of a request for the current series; false after warning 1928.
    bool Fetch(const char* path, std::string& page);
    std::string base_, key_, id_;
    std::int64_t next_ = 0;
    std::string observationsPage_;
    std::vector<Observation> observations_;  // by entry, in the page's order within one
    int status_ = 3;
};
