// DATA(FORMAT=FRED) against a server on 127.0.0.1 serving recorded pages: dates to
// calendars, missing and unreadable observations, entities, unknown series, pages that
// cannot be fetched, the break during a request, and the access key kept out of
// everything shown.
#include "core/messages_15xx.h"
#include "formats/fred.h"

#include <sys/resource.h>

#include <atomic>
#include <map>

#include "core/uicallbacks.h"
#include "language/interp.h"
#include "fixture.h"
#include "loopback_server.h"

namespace formatstest {
namespace {

// Goes into the FRED preference before each test. The tests look for this exact text in the
// requests, where it must be, and in the captured output and alerts, where it must not be.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// What the preference hook answers from. It is at namespace scope because the hooks are lambdas
// without captures and can reach only globals.
std::map<std::string, std::string> preferences;
std::string alerts;

// The arguments go into the attributes as they are, so a title must come already escaped: "Gross
// &amp;amp; Product" here is shown as "Gross & Product".
std::string SeriesPage(const char* id, const char* start, const char* end, const char* letter, const char* title) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<seriess realtime_start=\"2024-01-01\">\n") +
           "  <series id=\"" + id + "\" title=\"" + title + "\" observation_start=\"" + start +
           "\" observation_end=\"" + end + "\" frequency=\"x\" frequency_short=\"" + letter + "\"/>\n</seriess>\n";
}

// The count attribute is deliberately no number: the tests still get their values, so a read must
// not depend on it.
std::string Observations(const std::vector<std::pair<const char*, const char*>>& rows) {
    // All in one line: a page need not be broken into lines.
    std::string page = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><observations count=\"x\">";
    for (const auto& [date, value] : rows)
        page += std::string("<observation realtime_start=\"2024-01-01\" date=\"") + date + "\" value=\"" + value + "\"/>";
    return page + "</observations>";
}

// The keys hold path and query without the access key, although each request carries it as
// api_key; that parameter's name is handed to the LoopbackServer beside the pages.
std::map<std::string, std::string> Pages() {
    std::map<std::string, std::string> p;
    // A series takes two pages, its description and its observations. A test that wants only one
    // of them to fail fills the two entries itself, as HALF does.
    auto add = [&](const char* id, std::string series, std::string observations) {
        p[std::string("/fred/series?series_id=") + id] = std::move(series);
        p[std::string("/fred/series/observations?series_id=") + id] = std::move(observations);
    };
    // The last row, July, lies after the observation_end of June given in the description. March
    // and May have no row at all, while February has one with ".".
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
    // The frequency letter has two characters here, SA, where the other pages have one.
    add("SEMI", SeriesPage("SEMI", "1990-07-01", "1991-07-01", "SA", "S"),
        Observations({{"1990-07-01", "1"}, {"1991-01-01", "2"}, {"1991-07-01", "3"}}));
    // X stands for a frequency the reader does not know; the series is then expected to be
    // missing, with a warning.
    add("ODD", SeriesPage("ODD", "1990-01-01", "1990-01-01", "X", "X"), Observations({{"1990-01-01", "1"}}));
    // Pages cut off after the first byte of a three-byte character.
    add("CUT", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<seriess><series id=\"CUT\" title=\"\xE2",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><observations><observation date=\"\xE2");
    // A page of elements that never close, nested past any answer of the service.
    std::string deep = "<?xml version=\"1.0\"?><seriess>";
    // 100,000 levels of three bytes each make a page of only some 300 KB, so it is the depth and
    // not the size that is tried.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    add("DEEP", deep, deep);
    return p;
}

// Runs DATA with preferences and alerts replaced by the globals above. A test sets FREDURL to its
// own server and a calendar before it calls Fred, since the calendar decides which entry a date
// falls on.
class FredTest : public Workspace {
protected:
    void SetUp() override {
        Workspace::SetUp();
        preferences.clear();
        alerts.clear();
        // Null means a preference was never set, which differs from one set to an empty text. The
        // pointer belongs to the map entry and holds only until that entry is changed or erased.
        Hooks().preferenceText = [](const char* name) -> const char* {
            const auto it = preferences.find(name);
            return it == preferences.end() ? nullptr : it->second.c_str();
        };
        // Alerts are gathered apart from the captured output, so that a test can search both for
        // the key or require that none was shown.
        UICallbacks().Alert = [](const char* text) { alerts += std::string(text) + "\n"; };
        preferences["FRED"] = kKey;
    }
    void TearDown() override {
        ResetUICallbacks();
        Workspace::TearDown();
    }
    // An empty list of names leaves listGiven false, which is the case where nothing is requested.
    // Errors raised by RunData pass through to the caller, so a test that expects one wraps the
    // call in Raised.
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
    // The address ends in a slash here and has none in the other tests; both forms must lead to
    // the same paths.
    preferences["FREDURL"] = server.Address() + "/";
    // Entry 1 is December 1946, one month before the data, so January 1947 is entry 2, April entry
    // 5 and June entry 7.
    SetCalendar(kCalPeriodsPerYear, 12, 1946, 12);
    Fred({"MONTHLY"}, 1, 7);
    // "." and the months the page omits are missing; a date past the last one is dropped.
    ExpectValues(Values("MONTHLY", 1, 7), {NA, 21.48, NA, NA, 22.0, NA, 22.5});
    EXPECT_NE(captured.find("Gross & Product"), std::string::npos) << captured;

    SetCalendar(kCalPeriodsPerYear, 4, 1947, 1);
    Fred({"QUARTER"}, 1, 4);
    // Entry 1 is 1947:1 and the series starts in April, so its first value belongs to entry 2.
    ExpectValues(Values("QUARTER", 1, 4), {NA, 1, 2, 3});
    // Half years have their own calendar, read here by quarters.
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    Fred({"SEMI"}, 1, 8);
    // The half year from July 1990 covers quarters 3 and 4, so its value 1 stands in entries 3 and
    // 4. Entries 1 and 2 lie before the first observation.
    ExpectValues(Values("SEMI", 1, 8), {NA, NA, 1, 1, 2, 2, 3, 3});

    SetCalendar(kCalDaysPerWeek, 5, 1990, 1, 1);
    Fred({"DAILY"}, 1, 6);
    // Entries 1 to 5 are Monday the 1st to Friday the 5th. Thursday has no row and is missing, and
    // Monday the 8th is entry 6 because the weekend takes no entries.
    ExpectValues(Values("DAILY", 1, 6), {NA, 2, 3, NA, 5, 8});
    // Weekly observations dated on Fridays, read by days: each on its own Friday.
    SetCalendar(kCalEveryNDays, 1, 1990, 1, 5);
    Fred({"WEEKLY"}, 1, 15);
    // Entry 1 is Friday 5 January, so the 12th is entry 8 and the 19th entry 15, at indexes 7 and
    // 14 of the vector.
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
    // One request mixes names that fail in different ways. Each must end in a warning and not in
    // an error, or the names after it would never be reached.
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
    // One setting of address and key with the error it must raise.
    struct Case {
        const char* address;
        const char* key;
        int error;
    };
    // 1921 answers a refused address, 1922 a refused key. The first case has an empty address,
    // which is allowed, so it is the key that fails. Plain http to another host and ftp even to
    // this machine are refused, and a key in capital letters is not accepted.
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
        // The settings are asked for directly, without a read, so the service itself is not
        // contacted. The base comes back without a closing slash, and 0 means no error.
        EXPECT_EQ(FredServiceSettings(base, key), 0) << address;
        EXPECT_EQ(base, "https://api.stlouisfed.org") << address;
        EXPECT_EQ(key, kKey);
    }
    // A port where nobody listens: the warning names the page without the key.
    int port;
    {
        // The inner block ends the server's life before its port is used, which yields a port
        // number that was just free.
        LoopbackServer gone({}, "");
        port = gone.Port();
    }
    preferences["FRED"] = kKey;
    preferences["FREDURL"] = "http://127.0.0.1:" + std::to_string(port);
    Fred({"MONTHLY"}, 1, 3);
    // The expected text stops at the opening parenthesis because the reason that follows depends
    // on the transfer.
    EXPECT_NE(captured.find("## Warning 1928. FRED series MONTHLY could not be fetched from http://127.0.0.1:" +
                            std::to_string(port) + "/fred/series?series_id=MONTHLY ("),
              std::string::npos)
        << captured;
    EXPECT_EQ(captured.find(kKey), std::string::npos);
    EXPECT_EQ(alerts.find(kKey), std::string::npos);
}

TEST_F(FredTest, UnreadableObservationsWarnAsTheTextReadersDo) {
    std::map<std::string, std::string> pages;
    pages["/fred/series?series_id=ODDVAL"] = SeriesPage("ODDVAL", "2000-01-01", "2000-06-01", "M", "x");
    pages["/fred/series/observations?series_id=ODDVAL"] =
        "<observations>\n<observation date=\"2000-01-01\" value=\"1\"/>\n"
        "<observation date=\"2000-02-01\" value=\"1e999\"/>\n<observation date=\"2000-03-01\" value=\"nan\"/>\n"
        "<observation date=\"2000-13-45\" value=\"4\"/>\n<observation date=\"2000-04-01\" value=\"12abc\"/>\n"
        "<observation date=\"2000-05-01\" value=\".\"/>\n<observation date=\"2000-06-01\" value=\"6\"/>\n"
        "</observations>\n";
    LoopbackServer server(pages, "api_key");
    preferences["FREDURL"] = server.Address();
    SetCalendar(kCalPeriodsPerYear, 12, 2000, 1);
    Fred({"ODDVAL"}, 1, 6);
    // 1e999 is beyond the range of a double, nan is no storable value and 12abc only begins like a
    // number; each leaves its month missing. The row with the impossible date is placed nowhere,
    // so its 4 does not appear.
    ExpectValues(Values("ODDVAL", 1, 6), {1, NA, NA, NA, NA, 6});
    for (const char* line : {"## Warning 1809. 1e999 at line 2 is not a number that can be stored: series ODDVAL is missing at 2000:02",
                             "## Warning 1809. nan at line 3 is not a number that can be stored: series ODDVAL is missing at 2000:03",
                             "## Warning 1809. 12abc at line 4 is not a number that can be stored: series ODDVAL is missing at 2000:04",
                             "## Warning 1813. 2000-13-45 at line 5 is not a date"})
        EXPECT_NE(captured.find(line), std::string::npos) << line << "\n" << captured;
    // The service's "." is a missing value, not a fault.
    EXPECT_EQ(captured.find(". at line"), std::string::npos) << captured;
}

// Pages of millions of elements read in memory that grows with the page, not many times it.
TEST_F(FredTest, AHugePageTakesMemoryInProportion) {
    constexpr int kElements = 4'000'000;  // 16 MB of "<a/>"
    std::string page = "<observations>";
    // Room for all elements plus the closing part is taken at once, so that building the page does
    // not reallocate and push up the peak before it is measured.
    page.reserve(std::size_t{4} * kElements + 200);
    for (int i = 0; i < kElements; ++i) page += "<a/>";
    // The only observation comes last, so the value 7 is found only if the scan gets past all the
    // elements before it.
    page += "<observation date=\"1990-02-01\" value=\"7\"/></observations>";
    std::map<std::string, std::string> pages;
    pages["/fred/series?series_id=HUGE"] = SeriesPage("HUGE", "1990-01-01", "1990-02-01", "M", "x");
    pages["/fred/series/observations?series_id=HUGE"] = std::move(page);
    LoopbackServer server(pages, "api_key");
    preferences["FREDURL"] = server.Address();
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    rusage before{}, after{};
    // ru_maxrss is the highest memory use so far and never falls. Taken after the page is built,
    // the difference shows only how far the server and the read raise that peak.
    getrusage(RUSAGE_SELF, &before);
    Fred({"HUGE"}, 1, 2);
    getrusage(RUSAGE_SELF, &after);
    ExpectValues(Values("HUGE", 1, 2), {NA, 7});
    // The page and its copies in the server and the transfer are some 50 MB; a tree of its
    // elements would be ten times that.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 160L * 1024) << "kilobytes";
}

TEST_F(FredTest, PagesThatCannotBeFetchedWarnAndFailABatchRun) {
    // A whole response with status line and headers, stored where a page would be.
    const auto redirect = [](const char* to) {
        return std::string("HTTP/1.1 302 Found\r\nLocation: ") + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
    std::map<std::string, std::string> pages = Pages();
    pages["/fred/series?series_id=TOHTTP"] = redirect("http://127.0.0.1:1/fred/series?series_id=MONTHLY");
    pages["/fred/series?series_id=TOFILE"] = redirect("file:///etc/passwd");
    pages["/fred/series?series_id=LOOP"] = redirect("/fred/series?series_id=LOOP");
    // The description comes, the observations do not: the series the workspace holds stays.
    pages["/fred/series?series_id=HALF"] = SeriesPage("HALF", "1990-01-01", "1990-03-01", "M", "x");
    pages["/fred/series/observations?series_id=HALF"] = redirect("file:///etc/passwd");
    LoopbackServer server(pages, "api_key");
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    // The values the workspace holds beforehand; they must be unchanged after HALF fails on its
    // second page.
    MakeSeries("HALF", 1, {1, 2, 3});
    // The path is that of the page whose fetch fails, since the warning names it: the observations
    // for HALF, the description for the others.
    struct Case {
        const char* series;
        std::string address;
        const char* path;
    };
    // The port of the plain HTTP server addressed over https, so the connection is made but the
    // TLS handshake cannot succeed.
    const std::string tls = "https://127.0.0.1:" + std::to_string(server.Port());
    for (const Case& c : {Case{"TOHTTP", server.Address(), "/fred/series"}, Case{"TOFILE", server.Address(), "/fred/series"},
                          Case{"LOOP", server.Address(), "/fred/series"}, Case{"MONTHLY", tls, "/fred/series"},
                          Case{"HALF", server.Address(), "/fred/series/observations"}}) {
        SCOPED_TRACE(c.series);
        preferences["FREDURL"] = c.address;
        captured.clear();
        BatchMode.store(1);
        // Cleared for each case, or a number left by the case before would pass the check below.
        RunErrorNumber.store(0);
        Fred({c.series}, 1, 3);
        BatchMode.store(0);
        EXPECT_EQ(RunErrorNumber.load(), 1928);
        // The warning must name the address first asked for, not the target of the redirect.
        const std::string warning = std::string("## Warning 1928. FRED series ") + c.series + " could not be fetched from " +
                                    c.address + c.path + "?series_id=" + c.series + " (";
        EXPECT_NE(captured.find(warning), std::string::npos) << captured;
        EXPECT_EQ(captured.find(kKey), std::string::npos) << captured;
    }
    ExpectValues(Values("HALF", 1, 3), {1, 2, 3});
    // Outside a batch run the warning is all.
    RunErrorNumber.store(0);
    preferences["FREDURL"] = server.Address();
    Fred({"TOFILE"}, 1, 3);
    EXPECT_EQ(RunErrorNumber.load(), 0);
    EXPECT_TRUE(alerts.empty()) << alerts;
}

// Lets the break hook, a lambda without captures, see the server of the running test.
LoopbackServer* stalled = nullptr;
std::atomic<bool> breakArmed{false};

TEST_F(FredTest, TheBreakEndsARequestThatWaits) {
    std::map<std::string, std::string> pages;
    pages["/fred/series?series_id=STALL"] = kStallPage;
    LoopbackServer server(pages, "api_key");
    preferences["FREDURL"] = server.Address();
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    stalled = &server;
    breakArmed = true;
    // The user presses the break once the server holds the request.
    Hooks().checkBreak = [] {
        // The order of the two conditions matters: the flag is taken only once a request has
        // arrived. The exchange clears it in the same step, so the break is raised once and later
        // checks pass.
        if (!stalled->Requests().empty() && breakArmed.exchange(false)) RaiseErrorHere(Msg::InstructionSkippedAtUserRequest);
    };
    EXPECT_EQ(Raised([] { Fred({"STALL"}, 1, 3); }), 1506);
    // A cleared flag shows that the error came from the hook and that the server had received the
    // request.
    EXPECT_FALSE(breakArmed.load());
    stalled = nullptr;
}

TEST(FredRequest, PlainHttpGoesOnlyToThisMachine) {
    // Any address of the 127 block counts, with or without port and path, as does localhost in any
    // case and the IPv6 loopback in its short and full forms.
    for (const char* address : {"http://127.0.0.1", "http://127.0.0.1:8080/", "http://127.255.3.4:1/fred", "http://localhost:80",
                                "http://LocalHost", "http://[::1]:4000/", "http://[::1]", "http://[0:0:0:0:0:0:0:1]:9"})
        EXPECT_TRUE(IsLoopbackAddress(address)) << address;
    // The host must match as a whole and in its plain form. Refused are names that only begin like
    // a local one, anything with an @ in it, shortened, decimal, hexadecimal or zero-padded
    // numbers, the IPv4-mapped form, an empty or non-numeric port and an address without a scheme.
    for (const char* address :
         {"http://127.attacker.example", "http://127.0.0.1.attacker.example/", "http://127.0.0.1@attacker.example/",
          "http://attacker.example#@127.0.0.1/", "http://attacker.example?@127.0.0.1/", "http://127.0.0.1:80@attacker.example",
          "http://127.0.0.1\\@attacker.example", "http://127.1", "http://2130706433", "http://0x7f.0.0.1",
          "http://127.0.0.01", "http://localhost.attacker.example", "http://[::ffff:127.0.0.1]", "http://[::2]",
          "http://128.0.0.1", "http://127.0.0.1:", "http://127.0.0.1:99999x", "http://", "127.0.0.1"})
        EXPECT_FALSE(IsLoopbackAddress(address)) << address;
}

TEST(FredPage, TagsAndAttributesAreReadWhateverTheLines) {
    const std::string page =
        "<?xml version=\"1.0\"?><!-- <series id=\"COMMENT\"/> --><seriess x='<series id=\"QUOTED\"/>'>\n"
        "<series\n id=\"A\" TITLE='Gross &amp; Net &lt;1&gt; &nbsp;x' note=\"title=&quot;no&quot;\"/>"
        "<seriesx id=\"B\"/><series id=\"C\">";
    XmlTagScanner scanner(page, "series");
    std::string_view tag;
    // The scanner must pass over the series tags inside the comment and inside the quoted
    // attribute of seriess, and not take seriess itself for series.
    ASSERT_TRUE(scanner.Next(tag));
    EXPECT_EQ(scanner.Line(), 2);
    std::string value;
    EXPECT_TRUE(TagAttribute(tag, "id", value));
    EXPECT_EQ(value, "A");
    // Attribute names match without regard to case: the page writes TITLE.
    EXPECT_TRUE(TagAttribute(tag, "title", value));
    // The two spaces are the one in the page and the one that &amp;nbsp; turns into.
    EXPECT_EQ(value, "Gross & Net <1>  x");
    EXPECT_TRUE(TagAttribute(tag, "note", value));
    // The text title= inside this quoted value must not be taken for the attribute of that name.
    EXPECT_EQ(value, "title=\"no\"");
    EXPECT_FALSE(TagAttribute(tag, "frequency", value));
    // The next tag is C and not B, because seriesx only begins with the name sought.
    ASSERT_TRUE(scanner.Next(tag));
    EXPECT_TRUE(TagAttribute(tag, "id", value));
    EXPECT_EQ(value, "C");
    EXPECT_FALSE(scanner.Next(tag));
    // A page cut inside a tag has no tag there.
    const std::string cutPage = "<series id=\"X";
    XmlTagScanner cut(cutPage, "series");
    EXPECT_FALSE(cut.Next(tag));
}

TEST(FredRequest, IdentifiersArePercentEncoded) {
    EXPECT_EQ(PercentEncode("GDPC1"), "GDPC1");
    // Left as it is, the & would end the identifier and start a second api_key parameter, and the
    // # would cut off the rest of the query.
    EXPECT_EQ(PercentEncode("A&api_key=x#y z"), "A%26api_key%3Dx%23y%20z");
    EXPECT_EQ(PercentEncode("a.b-c_d~"), "a.b-c_d~");
    // Only ASCII letters and digits go unencoded, whatever the locale.
    EXPECT_EQ(PercentEncode("caf\xE9"), "caf%E9");
}

}  // namespace
}  // namespace formatstest
