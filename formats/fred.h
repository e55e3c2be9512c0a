// The FRED service: DATA(FORMAT=FRED) fetches each requested series by its identifier, its
// description (frequency, first and last observation, title) and then its observations.
//
// The service's address is an installation setting, the preference FREDURL (an https
// address; plain http only to this machine, for tests), the service's own published
// address when the preference is empty; the server's certificate is checked
// against the system's authorities, or those of the file the preference FREDCA names. The
// access key is the preference
// FRED, 32 lowercase hexadecimal digits; it travels only as the api_key query value and is
// left out of every text shown. Requests time out instead of blocking the run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/reader.h"

// A page fetched over HTTP(S): 1 with the body and the status code, 0 when it could not be
// had (after the alert "Can't Open Page %s" with shownAddress). Pages stop at 64 MiB.
int ReadHttpPage(const std::string& address, const std::string& shownAddress, std::string& body, long& status);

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

    long lastStatus = 0;

private:
    std::string Request(const char* path, const std::string& id, bool shown) const;
    std::string base_, key_, id_;
    std::int64_t next_ = 0;
    std::vector<double> values_;
};
