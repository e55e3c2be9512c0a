// DATA(FORMAT=HAVER) through the stand-in DLX library built beside the tests.
#include <cstdlib>
#include <filesystem>

#include "core/uicallbacks.h"
#include "fixture.h"
#include "formats/haver.h"

namespace formatstest {
namespace {

std::string preference;
std::string alerts;

class HaverTest : public Workspace {
protected:
    void SetUp() override {
        Workspace::SetUp();
        DestroyAllUnits();  // no HAVER unit left by another test
        CreateStandardUnits();
        setenv("HAVERDLX", VOSK_HAVER_STANDIN, 1);
        preference.clear();
        alerts.clear();
        UICallbacks().Alert = [](const char* text) { alerts += std::string(text) + "\n"; };
        Hooks().preferenceText = [](const char* name) -> const char* {
            return std::string(name) == "HAVER" ? preference.c_str() : nullptr;
        };
        root_ = TempPath("haver");
        std::filesystem::create_directories(root_);
        WriteFile(root_ + "/series.dlx",
                  "GDPQ|30|854|Gross product, quarterly|1 2 1e9 4\n"
                  "IPM|40|10112|Industrial production|5 6 7\n"
                  "ANN|10|99|Annual|8 9\n"
                  "WKLY|52|1000105|Weekly on Fridays|1 2\n"
                  "DAYS|60|1000104|Business days|1 2 3\n"
                  "ODD|99|1|A frequency without a calendar|1\n");
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        ResetUICallbacks();
        Workspace::TearDown();
    }
    static void Haver(const std::vector<const char*>& names, Entry start, Entry end) {
        DataRequest q;
        q.format = "HAVER";
        q.start = start;
        q.end = end;
        q.listGiven = !names.empty();
        for (const char* n : names) q.series.push_back(LookupIdentifier(n));
        RunData(q);
    }
    std::string root_;
};

TEST_F(HaverTest, StartCodesMissingValuesAndTheWalk) {
    CreateNamedUnit("HAVER", root_.c_str(), 0);
    SetCalendar(kCalPeriodsPerYear, 4, 1985, 3);
    Haver({"GDPQ"}, 1, 5);
    // Start 854 is 1985:4; 1e9 is missing.
    ExpectValues(Values("GDPQ", 1, 5), {NA, 1, 2, NA, 4});
    SetCalendar(kCalPeriodsPerYear, 12, 2001, 11);
    Haver({"IPM"}, 1, 4);
    ExpectValues(Values("IPM", 1, 4), {NA, 5, 6, 7});
    SetCalendar(kCalDaysPerWeek, 5, 2000, 1, 3);
    Haver({"DAYS"}, 1, 4);
    ExpectValues(Values("DAYS", 1, 4), {NA, 1, 2, 3});
    // Without a list, the walk reads every series the workspace calendar can take.
    ResetSeriesTable();
    SetCalendar(kCalPeriodsPerYear, 12, 2001, 12);
    captured.clear();
    Haver({}, 1, 3);
    for (const char* name : {"GDPQ", "IPM", "ANN", "WKLY", "DAYS"}) EXPECT_NE(Series(name), nullptr) << name;
    ExpectValues(Values("IPM", 1, 3), {5, 6, 7});
    EXPECT_NE(captured.find("1927"), std::string::npos) << captured;  // ODD
}

TEST_F(HaverTest, TheUnitComesBeforeThePreference) {
    SetCalendar(kCalPeriodsPerYear, 1, 1999, 1);
    // Neither: error; the preference alone; a unit without a file name falls back to it.
    EXPECT_EQ(Raised([] { Haver({"ANN"}, 1, 2); }), 1803);
    preference = root_;
    Haver({"ANN"}, 1, 2);
    ExpectValues(Values("ANN", 1, 2), {8, 9});
    CreateNamedUnit("HAVER", "", 0);
    ResetSeriesTable();
    Haver({"ANN"}, 1, 2);
    ExpectValues(Values("ANN", 1, 2), {8, 9});
    // A unit naming a root that is not a database wins over the preference, and fails.
    CreateNamedUnit("HAVER", (root_ + "/nothing").c_str(), 0);
    EXPECT_EQ(Raised([] { Haver({"ANN"}, 1, 2); }), 1803);
}

TEST_F(HaverTest, UnknownSeriesAndLibrariesRefused) {
    CreateNamedUnit("HAVER", root_.c_str(), 0);
    SetCalendar(kCalPeriodsPerYear, 1, 1999, 1);
    captured.clear();
    Haver({"NOSUCH", "ANN"}, 1, 2);
    EXPECT_NE(captured.find("1830"), std::string::npos) << captured;
    ExpectValues(Values("ANN", 1, 2), {8, 9});
    // No library named, a relative path, a library others may write.
    const std::string planted = TempPath("planted_dlx.so");
    std::filesystem::copy_file(VOSK_HAVER_STANDIN, planted, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(planted, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    for (const char* library : {"", "libdlx.so", planted.c_str()}) {
        setenv("HAVERDLX", library, 1);
        EXPECT_EQ(Raised([] { Haver({"ANN"}, 1, 2); }), 1803) << library;
    }
    std::filesystem::remove(planted);
}

TEST_F(HaverTest, TheBrowserOpenAlertsInsteadOfRaising) {
    // No root, a root the library cannot open, no library: an alert each, answer 0.
    struct Case {
        const char* unitRoot;  // null: no HAVER unit
        const char* library;   // null: the stand-in
        const char* alert;     // the start of the alert
    };
    const std::string nothing = root_ + "/nothing";
    const Case cases[] = {
        {nullptr, nullptr, "No Haver Database to Open\nUse OPEN HAVER <<root for database>>\n"},
        {"  ", nullptr, "No Haver Database to Open\nUse OPEN HAVER <<root for database>>\n"},
        {nothing.c_str(), nullptr, "Can't open Haver data base "},
        {root_.c_str(), "libdlx.so", "1803."},
    };
    for (const Case& c : cases) {
        DestroyAllUnits();
        CreateStandardUnits();
        if (c.unitRoot) CreateNamedUnit("HAVER", c.unitRoot, 0);
        setenv("HAVERDLX", c.library ? c.library : VOSK_HAVER_STANDIN, 1);
        alerts.clear();
        captured.clear();
        DataDLX reader;
        EXPECT_EQ(reader.OpenDatabase(), 0) << alerts;
        EXPECT_EQ(alerts.rfind(c.alert, 0), 0u) << alerts;
        EXPECT_EQ(captured, "");  // nothing goes to the output
        EXPECT_EQ(ErrorMode.load(), kErrorModeNormal);
    }
    EXPECT_EQ(alerts, "1803. The file libdlx.so cannot be opened: the path of a library must be absolute\n");
    setenv("HAVERDLX", VOSK_HAVER_STANDIN, 1);
    CreateNamedUnit("HAVER", nothing.c_str(), 0);
    alerts.clear();
    DataDLX refused;
    EXPECT_EQ(refused.OpenDatabase(), 0);
    EXPECT_EQ(alerts, "Can't open Haver data base " + nothing + "\n");
}

TEST_F(HaverTest, TheBrowserListsEverySeriesAndReadsOneByName) {
    // Through the preference, with leading blanks.
    preference = "  " + root_;
    DataDLX reader;
    ASSERT_EQ(reader.OpenDatabase(), 1) << alerts;
    std::vector<SeriesReadHeader> entries;
    captured.clear();
    alerts.clear();
    EXPECT_TRUE(ListDatabaseSeries(reader, entries));
    // The series without a calendar is left out, its warning shown as an alert.
    std::vector<std::string> names;
    for (const SeriesReadHeader& h : entries) names.push_back(h.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GDPQ", "IPM", "ANN", "WKLY", "DAYS"}));
    EXPECT_EQ(alerts.rfind("Warning 1927. Haver series ODD", 0), 0u) << alerts;
    EXPECT_EQ(captured, "");
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].commentCount, 1);
    EXPECT_STREQ(entries[0].comments[0], "Gross product, quarterly");
    EXPECT_EQ(entries[0].valueCount, 4);
    EXPECT_EQ(entries[0].calendar.frequency, 4);
    EXPECT_EQ(entries[0].calendar.startYear, 1985);
    EXPECT_EQ(entries[0].calendar.startPeriod, 4);
    EXPECT_EQ(entries[4].calendar.type, kCalDaysPerWeek);
    // By name the values come as the library holds them: 1e9 stays.
    std::vector<double> values;
    EXPECT_EQ(reader.ReadSeriesByName("gdpq", values), 1);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 1e9, 4}));
    EXPECT_EQ(reader.ReadSeriesByName("NOSUCH", values), 0);
    EXPECT_TRUE(values.empty());
    reader.CloseFile();
    EXPECT_EQ(reader.ReadSeriesByName("GDPQ", values), 0);
}

}  // namespace
}  // namespace formatstest
