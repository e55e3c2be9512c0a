// The FRED browsers against a server on 127.0.0.1 serving recorded answers: the root
// window, which windows a category opens, the calendars and counts of the listed series,
// the values fetched for them, a server that is down, and the access key kept out of
// every title and alert. Also the reading of the answers' lines and attributes alone.
#include <QMenu>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/formats/loopback_server.h"
#include "windows/fredbrowser.h"
#include "core/calendar.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "tests/gui/shell_fixture.h"
#include "windows/datalist.h"

namespace {

using formatstest::LoopbackServer;

// The same text in capitals is one of the refused keys in BadSettingsAreToldAndNothingIsAsked, so
// the lower case letters matter here.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Kept outside the fixture because the hook that reads it is a lambda without captures. It
// outlives each test, so SetUp has to empty it.
std::map<std::string, std::string> preferences;
std::vector<std::string> alerts;

// Each line must bring its own line end, since the closing tag follows the last one directly. With
// no lines the page is still a complete answer holding an empty list, which differs from an
// address the server has no page for.
std::string Page(const char* root, const std::string& lines) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<") + root + ">\r\n" + lines + "</" + root + ">\r\n";
}

// The tree: Money (a subcategory, no series), Population (series, no subcategories),
// Production (the service knows neither: an error page).
std::map<std::string, std::string> Pages() {
    // The keys leave out the api_key parameter that the real requests carry. The same name is
    // given to LoopbackServer along with these pages.
    std::map<std::string, std::string> p;
    p["/fred/category/children?category_id=0"] = Page(
        "categories",
        "  <category id=\"32991\" name=\"Money, Banking, &amp; Finance\" parent_id=\"0\"/>\r\n"
        // Attribute names in any case, apostrophes for quotes.
        "  <CATEGORY ID='10' NAME='Population' PARENT_ID='0'/>\r\n"
        "  <category id=\"3008\" name=\"Production\" parent_id=\"0\"/>\r\n");
    p["/fred/category/children?category_id=32991"] =
        Page("categories", "  <category id=\"22\" name=\"Interest Rates\" parent_id=\"32991\"/>\r\n");
    p["/fred/category/series?category_id=32991"] = Page("seriess", "");
    p["/fred/category/children?category_id=10"] = Page("categories", "");
    // The dates fix the counts tested below. PAYEMS runs from January 1947 to September 2013, 66
    // years of 12 months and 9 more, or 801. GDP runs from the second quarter of 1947 to the first
    // of 1948, or 4.
    p["/fred/category/series?category_id=10"] = Page(
        "seriess",
        "  <series id=\"PAYEMS\" title=\"All Employees &quot;Total&quot;\" observation_start=\"1947-01-01\" "
        "observation_end=\"2013-09-01\" frequency=\"Monthly\" frequency_short=\"M\"/>\r\n"
        "  <SERIES ID=\"GDP\" TITLE=\"Gross Domestic Product\" OBSERVATION_START=\"1947-04-01\" "
        "OBSERVATION_END=\"1948-01-01\" FREQUENCY_SHORT=\"Q\"/>\r\n"
        "  <series id=\"ODD\" title=\"Odd\" observation_start=\"1990-01-01\" observation_end=\"1990-03-01\" "
        "frequency_short=\"X\"/>\r\n");
    // Only four of the 801 months have a line here, one of them without a number, so the reader
    // must place values by date and not by their order on the page.
    p["/fred/series/observations?series_id=PAYEMS"] = Page(
        "observations",
        "<observation realtime_start=\"2013-10-01\" date=\"1947-01-01\" value=\"43535\"/>\r\n"
        "<observation date=\"1947-02-01\" value=\".\"/>\r\n"
        "<observation date=\"1947-03-01\" value=\"43711\"/>\r\n"
        "<observation date=\"2013-09-01\" value=\"136224\"/>\r\n"
        // After the last observation the list gives: passed over.
        "<observation date=\"2013-10-01\" value=\"999\"/>\r\n");
    p["/fred/series/observations?series_id=GDP"] =
        Page("observations", "<OBSERVATION DATE=\"1947-04-01\" VALUE=\"245.968\"/>\r\n");
    return p;
}

// Puts a table of preferences and a list of alerts in place of the program's own, so a test sets
// the address and key by assignment and reads back what the user would have been told.
class FredBrowserTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        preferences.clear();
        preferences["FRED"] = kKey;
        alerts.clear();
        // The pointer returned leads into the map's own string, so it holds only until that
        // preference is assigned again or the map is cleared. A name that was not set gives null,
        // not an empty text.
        Hooks().preferenceText = [](const char* name) -> const char* {
            const auto it = preferences.find(name);
            return it == preferences.end() ? nullptr : it->second.c_str();
        };
        UICallbacks().Alert = [](const char* text) { alerts.emplace_back(text); };
    }
    // The hook is replaced before the application goes, so a preference asked for while windows
    // are being destroyed gets null and not the settings of this test.
    void TearDown() override {
        Hooks().preferenceText = [](const char*) -> const char* { return nullptr; };
        appl.reset();
    }
    template <class T>
    std::vector<T*> Windows() {
        std::vector<T*> found;
        for (EDocument* d : appl->Documents())
            if (auto* w = dynamic_cast<T*>(d)) found.push_back(w);
        return found;
    }
    // Copies the texts, so a list taken before a command can be compared with one taken after it,
    // whatever became of the windows.
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (EDocument* d : appl->Documents()) titles.emplace_back(d->Title());
        return titles;
    }
    // Requests must carry the key, which proves that it was in use and that its absence from
    // titles and alerts means something. With an empty list of requests only the titles and alerts
    // are checked.
    void ExpectNoKeyShown(const std::vector<std::string>& requests) {
        for (const std::string& r : requests) EXPECT_NE(r.find(std::string("&api_key=") + kKey), std::string::npos) << r;
        for (const std::string& t : Titles()) EXPECT_EQ(t.find(kKey), std::string::npos) << t;
        for (const std::string& a : alerts) EXPECT_EQ(a.find(kKey), std::string::npos) << a;
    }
};

TEST(FredAnswers, LinesAreCutAtLineFeedsAndAtTheLongestLine) {
    EXPECT_EQ(FredPageLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    // The overlong line is divided, not shortened: 4095 and 905 characters make up the 5000, and
    // the rest becomes a line of its own before "y".
    const std::vector<std::string> cut = FredPageLines(std::string(5000, 'x') + "\ny");
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].size(), 4095u);
    EXPECT_EQ(cut[1].size(), 905u);
    EXPECT_EQ(cut[2], "y");
}

TEST(FredAnswers, AttributesAreFoundInAnyCase) {
    struct Case {
        const char* line;
        const char* name;
        // The most characters kept of the value: the 11 digits of the third case come back as the
        // first 9, and the attribute still counts as found.
        std::size_t limit;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"<category id=\"5\" name=\"A &amp; B\"/>", "name", 59, true, "A & B"},
        {"<CATEGORY ID='5' NAME='it&apos;s &lt;x&gt; &quot;y&quot;'/>", "name", 59, true, "it's <x> \"y\""},
        {"<category Id=\"12345678901\"/>", "id", 9, true, "123456789"},
        // " id=" is not found inside " parent_id=".
        {"<category parent_id=\"7\"/>", "id", 9, false, ""},
        {"<category parent_id=\"7\" id=\"8\"/>", "id", 9, true, "8"},
        {"<series title=\"\"/>", "title", 80, true, ""},
        {"<series title=\"unclosed", "title", 80, true, "unclosed"},
    };
    for (const Case& c : cases) {
        // Starts with other text, so a call that reports nothing found but leaves the old value
        // standing fails the test.
        std::string value = "old";
        EXPECT_EQ(FredAttribute(c.line, c.name, c.limit, value), c.found) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(FredAnswers, SeriesTakeTheirCalendarFromFrequencyAndFirstObservation) {
    // Indexing the map with a mistyped address would add an empty page instead of failing; the
    // check of the size below catches that.
    const std::vector<DataEntry> series = ReadFredSeriesList(Pages()["/fred/category/series?category_id=10"]);
    ASSERT_EQ(series.size(), 3u);
    const DataEntry& monthly = series[0];
    EXPECT_EQ(monthly.name, "PAYEMS");
    EXPECT_EQ(monthly.comment1, "All Employees \"Total\"");
    EXPECT_EQ(FrequencyLetter(monthly.calendar), 'M');
    EXPECT_EQ(monthly.count, 801);
    EXPECT_EQ(EntryDatesText(monthly), "1947:01  2013:09");
    const DataEntry& quarterly = series[1];
    EXPECT_EQ(quarterly.name, "GDP");
    EXPECT_EQ(quarterly.calendar.startYear, 1947);
    // April falls in the second quarter, so the start date alone gives period 2 once the frequency
    // is known to be quarterly.
    EXPECT_EQ(quarterly.calendar.startPeriod, 2);
    EXPECT_EQ(quarterly.count, 4);
    // An unknown frequency: listed undated.
    EXPECT_EQ(series[2].calendar.type, kCalUndated);
    EXPECT_TRUE(ReadFredSeriesList(Page("seriess", "")).empty());
}

TEST(FredAnswers, ObservationsFillTheirEntries) {
    DataEntry monthly = ReadFredSeriesList(Pages()["/fred/category/series?category_id=10"])[0];
    // The entry gives the first date and the count gives the length. Index 0 is January 1947 and
    // index 800 September 2013, so October 2013 would be index 801, one past the end.
    const std::vector<double> v =
        ReadFredObservations(Pages()["/fred/series/observations?series_id=PAYEMS"], monthly, monthly.count);
    ASSERT_EQ(v.size(), 801u);
    EXPECT_EQ(v[0], 43535);
    EXPECT_TRUE(IsMissingValue(v[1])) << "a full stop stays missing";
    EXPECT_EQ(v[2], 43711);
    EXPECT_TRUE(IsMissingValue(v[3])) << "a month the page omits is missing";
    EXPECT_EQ(v[800], 136224);
    for (double x : v) EXPECT_NE(x, 999) << "an observation after the last entry was placed";
}

// A line cut inside an element: its attributes are read from the next element's opening
// on, never paired with what is left of the one before.
TEST(FredAnswers, AttributesComeFromTheElementOfTheirLine) {
    DataEntry monthly = ReadFredSeriesList(Pages()["/fred/category/series?category_id=10"])[0];
    // In the first line the 7 stands before the element, so February takes the 8 at index 1 and
    // January stays missing. In the second, March has a date but no value of its own, and the 9
    // before it must not be borrowed.
    const std::vector<double> v = ReadFredObservations(
        "value=\"7\"/><observation date=\"1947-02-01\" value=\"8\"/>\n"
        " value=\"9\"/> <observation date=\"1947-03-01\"/>\n",
        monthly, 3);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(IsMissingValue(v[0]));
    EXPECT_EQ(v[1], 8);
    EXPECT_TRUE(IsMissingValue(v[2])) << "the value before the element is not its own";
}

TEST_F(FredBrowserTest, TheRootOpensAndEachCategoryOpensWhatItHas) {
    LoopbackServer server(Pages(), "api_key");
    // The slash at the end is deliberate: the request checked below still begins with a single
    // one. The drag test gives the address without it, so both forms are covered.
    preferences["FREDURL"] = server.Address() + "/";
    FREDCategoryBrowser* root = OpenFredBrowser();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Title(), "FRED - Main Categories");
    ASSERT_FALSE(server.Requests().empty());
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // request begins and leaves the key after it open.
    EXPECT_EQ(server.Requests()[0].rfind("/fred/category/children?category_id=0&api_key=", 0), 0u) << server.Requests()[0];
    ASSERT_EQ(root->LineCount(), 3);
    EXPECT_EQ(root->FormatItem(root->list.entries[0].value), "Money, Banking, & Finance");
    EXPECT_EQ(root->FormatItem(root->list.entries[1].value), "Population");

    struct Case {
        std::int64_t line;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {0, {"FRED - Subcategories of Money, Banking, & Finance"}},
        {1, {"FRED - Series from Population"}},
        {2, {}},  // the service knows neither: nothing opens, nothing is said
    };
    for (const Case& c : cases) {
        // New windows are recognised by title alone, so a second window with a title already
        // present would not be noticed.
        const std::vector<std::string> before = Titles();
        root->OpenLine(c.line);
        std::vector<std::string> opened;
        for (const std::string& t : Titles())
            if (std::find(before.begin(), before.end(), t) == before.end()) opened.push_back(t);
        EXPECT_EQ(opened, c.opened) << "line " << c.line;
    }
    // The message is built only when the check fails, and then there is a first alert to show; on
    // an empty list front() would be undefined.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    // The Window menu lists the titles as they are, "&" and all.
    std::vector<std::string> listed;
    for (QMenu* menu : appl->Frame()->findChildren<QMenu*>())
        if (menu->title() == "&Window") {
            // Sends the signal Qt gives before a menu appears, so whatever fills the list in
            // answer to it runs without a menu on the screen.
            emit menu->aboutToShow();
            for (QAction* a : menu->actions()) listed.push_back(a->text().toStdString());
        }
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const std::string& item) {
        // Qt reads a single "&" in an action's text as the mark of a shortcut letter, so a literal
        // one must be doubled. The title itself keeps one.
        return item.find(" FRED - Subcategories of Money, Banking, && Finance") != std::string::npos;
    })) << listed.size() << " items";

    // The series window lists the category's series; values come from the service.
    const std::vector<FREDSeriesBrowser*> lists = Windows<FREDSeriesBrowser>();
    // Only Population has series; opening Money must not have added an empty series window.
    ASSERT_EQ(lists.size(), 1u);
    FREDSeriesBrowser& list = *lists[0];
    EXPECT_TRUE(list.IsReadOnly());
    ASSERT_EQ(list.List().RowCount(), 3);
    EXPECT_EQ(list.List().RowText(0), "PAYEMS\t801\tM\t1947:01  2013:09\tAll Employees \"Total\"");
    // Entries are counted from 1 here, while RowText above counts rows from 0: both calls mean
    // PAYEMS.
    const std::vector<double> payems = list.List().EntryValues(1);
    ASSERT_EQ(payems.size(), 801u);
    EXPECT_EQ(payems[0], 43535);
    EXPECT_TRUE(IsMissingValue(payems[1]));
    EXPECT_EQ(payems[800], 136224);
    const std::vector<double> gdp = list.List().EntryValues(2);
    ASSERT_EQ(gdp.size(), 4u);
    EXPECT_EQ(gdp[0], 245.968);
    // Fetching values is not an edit, so it must not mark the window as changed.
    EXPECT_FALSE(list.IsModified());
    ExpectNoKeyShown(server.Requests());
}

// A series dragged out of the series window lands in a data-file window with the values
// fetched for it; the drop finds its source while the drag is still going on.
TEST_F(FredBrowserTest, ADraggedSeriesTakesItsValuesAlong) {
    LoopbackServer server(Pages(), "api_key");
    preferences["FREDURL"] = server.Address();
    // Made directly from the category's number and its fetched list, without going through the
    // category window.
    auto* series = new FREDSeriesBrowser("10", FetchFredSeries("10"));
    ASSERT_EQ(series->List().RowCount(), 3);
    VoskDataFileDocument* target = VoskDataFileDocument::MakeNew();
    ASSERT_EQ(target->CanAcceptDrop(1030, series->dragData), 1);
    EXPECT_EQ(series->CanAcceptDrop(1030, target->dragData), 0) << "the series window takes no drop";
    // The drag is played by hand: the row is selected, the flag set and the target named before
    // FinishDrag, which does the drop and clears the flag. Rows are selected from 0, but the
    // dropped entry is read as number 1.
    series->SelectRows({0});
    series->dragging = 1;
    appl->dragTarget = target;
    EXPECT_TRUE(series->FinishDrag());
    ASSERT_EQ(target->List().RowCount(), 1);
    const DataEntry& dropped = target->List().Entry(1);
    EXPECT_EQ(dropped.name, "PAYEMS");
    ASSERT_TRUE(dropped.hasPending);
    ASSERT_EQ(dropped.pending.size(), 801u);
    EXPECT_EQ(dropped.pending[0], 43535);
    EXPECT_TRUE(IsMissingValue(dropped.pending[1]));
    EXPECT_EQ(dropped.pending[800], 136224);
    EXPECT_EQ(series->dragging, 0);
    // Clears the changed mark on the target before TearDown destroys the application.
    target->SetModified(0);
    ExpectNoKeyShown(server.Requests());
}

TEST_F(FredBrowserTest, AServerThatIsDownOpensNothingAndTheAlertHasNoKey) {
    int port;
    {
        // The server lives only inside these braces. Its port was a real one, and once it is
        // destroyed nothing of this test listens there, so connecting fails.
        LoopbackServer gone({}, "");
        port = gone.Port();
    }
    preferences["FREDURL"] = "http://127.0.0.1:" + std::to_string(port);
    const std::size_t windows = appl->Documents().size();
    EXPECT_EQ(OpenFredBrowser(), nullptr);
    EXPECT_EQ(appl->Documents().size(), windows);
    ASSERT_EQ(alerts.size(), 1u);
    // The address is told as far as the category and stops before the key parameter that a request
    // would carry.
    EXPECT_EQ(alerts[0], "Can't Open Page http://127.0.0.1:" + std::to_string(port) + "/fred/category/children?category_id=0");
    ExpectNoKeyShown({});
}

TEST_F(FredBrowserTest, BadSettingsAreToldAndNothingIsAsked) {
    LoopbackServer server(Pages(), "api_key");
    struct Case {
        std::string address;
        std::string key;
        // The number looked for within the alert's text; the rest of the wording is left open.
        const char* told;
    };
    const Case cases[] = {
        {"", "", "1922"},
        {"http://example.test", kKey, "1921"},
        {server.Address(), "", "1922"},
        {server.Address(), "0123456789ABCDEF0123456789ABCDEF", "1922"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count of one below means one alert per attempt and not one
        // in all.
        alerts.clear();
        preferences["FREDURL"] = c.address;
        preferences["FRED"] = c.key;
        EXPECT_EQ(OpenFredBrowser(), nullptr) << c.told;
        ASSERT_EQ(alerts.size(), 1u) << c.told;
        EXPECT_NE(alerts[0].find(c.told), std::string::npos) << alerts[0];
    }
    // Checked after all the cases: bad settings must be refused before anything is sent, even
    // where the address is that of the running server.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(Windows<FREDCategoryBrowser>().empty());
}

}  // namespace
