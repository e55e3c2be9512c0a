// DATA(FORMAT=FRED) against a server on 127.0.0.1 serving recorded pages: dates to
// calendars, missing observations, entities, unknown series, and the access key kept out
// of everything shown.
#include "formats/fred.h"

#include <map>

#include "core/uicallbacks.h"
#include "fixture.h"
#include "loopback_server.h"

namespace formatstest {
namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

std::map<std::string, std::string> preferences;
std::string alerts;

std::string SeriesPage(const char* id, const char* start, const char* end, const char* letter, const char* title) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<seriess realtime_start=\"2024-01-01\">\n") +
           "  <series id=\"" + id + "\" title=\"" + title + "\" observation_start=\"" + start +
           "\" observation_end=\"" + end + "\" frequency=\"x\" frequency_short=\"" + letter + "\"/>\n</seriess>\n";
}

std::string Observations(const std::vector<std::pair<const char*, const char*>>& rows) {
    // All in one line: a page need not be broken into lines.
    std::string page = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><observations count=\"x\">";
    for (const auto& [date, value] : rows)
        page += std::string("<observation realtime_start=\"2024-01-01\" date=\"") + date + "\" value=\"" + value + "\"/>";
    return page + "</observations>";
}

std::map<std::string, std::string> Pages() {
    std::map<std::string, std::string> p;
    auto add = [&](const char* id, std::string series, std::string observations) {
        p[std::string("/fred/series?series_id=") + id] = std::move(series);
        p[std::string("/fred/series/observations?series_id=") + id] = std::move(observations);
    };
    add("MONTHLY", SeriesPage("MONTHLY", "1947-01-01", "1947-06-01", "M", "Gross &amp; Product"),
        Observations({{"1947-01-01", "21.48"}, {"1947-02-01", "."}, {"1947-04-01", "22.0"}, {"1947-06-01", "22.5"},
                      {"1947-07-01", "99"}}));
    add("QUARTER", SeriesPage("QUARTER", "1947-04-01", "1947-10-01", "Q", "Q"),
        Observations({{"1947-04-01", "1"}, {"1947-07-01", "2"}, {"1947-10-01", "3"}}));
    // 1990-01-01 is a Monday.
    add("DAILY", SeriesPage("DAILY", "1990-01-02", "1990-01-08", "D", "D"),
        Observations({{"1990-01-02", "2"}, {"1990-01-03", "3"}, {"1990-01-05", "5"}, {"1990-01-08", "8"}}));
    add("WEEKLY", SeriesPage("WEEKLY", "1990-01-05", "1990-01-19", "W", "W"),
        Observations({{"1990-01-05", "1"}, {"1990-01-12", "2"}, {"1990-01-19", "3"}}));
    add("SEMI", SeriesPage("SEMI", "1990-07-01", "1991-07-01", "SA", "S"),
        Observations({{"1990-07-01", "1"}, {"1991-01-01", "2"}, {"1991-07-01", "3"}}));
    add("ODD", SeriesPage("ODD", "1990-01-01", "1990-01-01", "X", "X"), Observations({{"1990-01-01", "1"}}));
    // Pages cut off after the first byte of a three-byte character.
    add("CUT", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<seriess><series id=\"CUT\" title=\"\xE2",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><observations><observation date=\"\xE2");
    // A page of elements that never close, nested past any answer of the service.
    std::string deep = "<?xml version=\"1.0\"?><seriess>";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    add("DEEP", deep, deep);
    return p;
}

class FredTest : public Workspace {
protected:
    void SetUp() override {
        Workspace::SetUp();
        preferences.clear();
        alerts.clear();
        Hooks().preferenceText = [](const char* name) -> const char* {
            const auto it = preferences.find(name);
            return it == preferences.end() ? nullptr : it->second.c_str();
        };
        UICallbacks().Alert = [](const char* text) { alerts += std::string(text) + "\n"; };
        preferences["FRED"] = kKey;
    }
    void TearDown() override {
        ResetUICallbacks();
        Workspace::TearDown();
    }
    static void Fred(const std::vector<const char*>& names, Entry start, Entry end) {
        DataRequest q;
        q.format = "FRED";
        q.start = start;
        q.end = end;
        q.verbose = true;
        q.listGiven = !names.empty();
        for (const char* n : names) q.series.push_back(LookupIdentifier(n));
        RunData(q);
    }
};

TEST_F(FredTest, DatesPlaceTheObservations) {
    LoopbackServer server(Pages(), "api_key");
    preferences["FREDURL"] = server.Address() + "/";
    SetCalendar(kCalPeriodsPerYear, 12, 1946, 12);
    Fred({"MONTHLY"}, 1, 7);
    // "." and the months the page omits are missing; a date past the last one is dropped.
    ExpectValues(Values("MONTHLY", 1, 7), {NA, 21.48, NA, NA, 22.0, NA, 22.5});
    EXPECT_NE(captured.find("Gross & Product"), std::string::npos) << captured;

    SetCalendar(kCalPeriodsPerYear, 4, 1947, 1);
    Fred({"QUARTER"}, 1, 4);
    ExpectValues(Values("QUARTER", 1, 4), {NA, 1, 2, 3});
    // Half years have their own calendar, read here by quarters.
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    Fred({"SEMI"}, 1, 8);
    ExpectValues(Values("SEMI", 1, 8), {NA, NA, 1, 1, 2, 2, 3, 3});

    SetCalendar(kCalDaysPerWeek, 5, 1990, 1, 1);
    Fred({"DAILY"}, 1, 6);
    ExpectValues(Values("DAILY", 1, 6), {NA, 2, 3, NA, 5, 8});
    // Weekly observations dated on Fridays, read by days: each on its own Friday.
    SetCalendar(kCalEveryNDays, 1, 1990, 1, 5);
    Fred({"WEEKLY"}, 1, 15);
    const std::vector<double> weekly = Values("WEEKLY", 1, 15);
    EXPECT_EQ(weekly[0], 1);
    EXPECT_EQ(weekly[7], 2);
    EXPECT_EQ(weekly[14], 3);

    // Every request carried the key, and nothing shown did.
    for (const std::string& r : server.Requests()) EXPECT_NE(r.find(std::string("api_key=") + kKey), std::string::npos);
    EXPECT_EQ(captured.find(kKey), std::string::npos);
    EXPECT_EQ(alerts.find(kKey), std::string::npos);
}

TEST_F(FredTest, UnknownSeriesAndFrequenciesWarn) {
    LoopbackServer server(Pages(), "api_key");
    preferences["FREDURL"] = server.Address();
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    Fred({"NOSUCH", "ODD", "MONTHLY", "CUT", "DEEP"}, 1, 3);
    EXPECT_NE(captured.find("1830"), std::string::npos) << captured;
    EXPECT_NE(captured.find("DEEP"), std::string::npos) << "a page nested too deep is no series: " << captured;
    EXPECT_NE(captured.find("1923"), std::string::npos) << captured;
    ExpectValues(Values("ODD", 1, 1), {NA});
    // No list of series: nothing is asked for.
    const std::size_t asked = server.Requests().size();
    Fred({}, 1, 3);
    EXPECT_EQ(server.Requests().size(), asked);
}

TEST_F(FredTest, SettingsAndAServerThatIsDown) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    struct Case {
        const char* address;
        const char* key;
        int error;
    };
    for (const Case& c : {Case{"", "", 1922}, Case{"http://example.test", kKey, 1921}, Case{"ftp://127.0.0.1", kKey, 1921},
                          Case{"https://127.0.0.1:1", "0123456789ABCDEF0123456789ABCDEF", 1922},
                          Case{"https://127.0.0.1:1", "", 1922}}) {
        preferences["FREDURL"] = c.address;
        preferences["FRED"] = c.key;
        EXPECT_EQ(Raised([] { Fred({"MONTHLY"}, 1, 3); }), c.error) << c.address;
    }
    // No address set: the service's own, over https.
    for (const char* address : {"", " /"}) {
        preferences["FREDURL"] = address;
        preferences["FRED"] = kKey;
        std::string base, key;
        EXPECT_EQ(FredServiceSettings(base, key), 0) << address;
        EXPECT_EQ(base, "https://api.stlouisfed.org") << address;
        EXPECT_EQ(key, kKey);
    }
    // A port where nobody listens: the alert names the page without the key.
    int port;
    {
        LoopbackServer gone({}, "");
        port = gone.Port();
    }
    preferences["FRED"] = kKey;
    preferences["FREDURL"] = "http://127.0.0.1:" + std::to_string(port);
    Fred({"MONTHLY"}, 1, 3);
    EXPECT_NE(alerts.find("Can't Open Page http://127.0.0.1:" + std::to_string(port) + "/fred/series?series_id=MONTHLY"),
              std::string::npos)
        << alerts;
    EXPECT_EQ(alerts.find(kKey), std::string::npos);
}

TEST(FredRequest, IdentifiersArePercentEncoded) {
    EXPECT_EQ(PercentEncode("GDPC1"), "GDPC1");
    EXPECT_EQ(PercentEncode("A&api_key=x#y z"), "A%26api_key%3Dx%23y%20z");
    EXPECT_EQ(PercentEncode("a.b-c_d~"), "a.b-c_d~");
    // Only ASCII letters and digits go unencoded, whatever the locale.
    EXPECT_EQ(PercentEncode("caf\xE9"), "caf%E9");
}

}  // namespace
}  // namespace formatstest
