// COPY(FORMAT=FAME) and DATA(FORMAT=FAME) through the stand-in FAME interface built beside
// the tests ($FAME/64/libchli.so), whose databases are text files.
#include "formats/fame.h"

#include <cstdlib>
#include <filesystem>

#include "core/uicallbacks.h"
#include "fixture.h"

namespace formatstest {
namespace {

class FameTest : public Workspace {
protected:
    void SetUp() override {
        Workspace::SetUp();
        DestroyAllUnits();  // no FAME name-map unit left by another test
        CreateStandardUnits();
        setenv("FAME", VOSK_FAME_HOME, 1);
        db_ = TempPath("fame.db");
        std::remove(db_.c_str());
    }
    void TearDown() override {
        std::remove(db_.c_str());
        Workspace::TearDown();
    }
    void CopyOut(const std::vector<SERIES*>& series, int mode = kUnitWrite) {
        CreateNamedUnit("COPY", db_.c_str(), mode);
        CopyRequest q;
        q.format = "FAME";
        q.unit = "COPY";
        q.series = series;
        RunCopy(q);
    }
    void ReadBack(const std::vector<const char*>& names, Entry start, Entry end, const char* server = "") {
        CreateNamedUnit("DATA", db_.c_str(), 0);
        DataRequest q;
        q.format = "FAME";
        q.unit = "DATA";
        q.start = start;
        q.end = end;
        q.server = server;
        q.verbose = true;  // the comment lines are shown
        q.listGiven = !names.empty();
        for (const char* n : names) q.series.push_back(LookupIdentifier(n));
        RunData(q);
    }
    // The frequency the database file records for an object.
    int FrequencyInFile(const char* name) {
        std::istringstream in(FileText(db_));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(std::string(name) + "|", 0) == 0) {
                std::istringstream f(line);
                std::string field;
                for (int k = 0; k < 4; ++k) std::getline(f, field, '|');
                return std::atoi(field.c_str());
            }
        return -1;
    }
    std::string db_;
};

// First in the file: once loaded, the interface stays for the process.
TEST_F(FameTest, WithoutTheInterfaceTheErrorSaysWhy) {
    MakeSeries("X", 1, {1, 2});
    unsetenv("FAME");
    captured.clear();
    EXPECT_EQ(Raised([&] { ReadBack({"X"}, 1, 2); }), 1901);
    EXPECT_NE(captured.find("FAME Environment Variable Not Defined"), std::string::npos) << captured;
    setenv("FAME", (db_ + "_nowhere").c_str(), 1);
    captured.clear();
    EXPECT_EQ(Raised([&] { CopyOut({Series("X")}); }), 1901);
    EXPECT_NE(captured.find("FAME Not Installed"), std::string::npos) << captured;
}

TEST_F(FameTest, CalendarsGoOutAsFrequenciesAndComeBack) {
    struct Case {
        int type, frequency, year, period, day;
        int fame;  // -1: a weekly frequency, 16 plus the weekday
    };
    // 1990-01-05 is a Friday.
    for (const Case& c : {Case{kCalPeriodsPerYear, 4, 1985, 2, 1, 162}, Case{kCalPeriodsPerYear, 12, 1990, 3, 1, 129},
                          Case{kCalPeriodsPerYear, 1, 1990, 1, 1, 203}, Case{kCalDaysPerWeek, 5, 1990, 1, 3, 9},
                          Case{kCalEveryNDays, 7, 1990, 1, 5, -1}, Case{kCalEveryNDays, 1, 1990, 1, 5, 8},
                          Case{kCalUndated, 1, 1, 1, 1, 232}}) {
        SCOPED_TRACE(testing::Message() << "calendar " << c.type << "/" << c.frequency);
        ResetSeriesTable();
        SetCalendar(c.type, c.frequency, c.year, c.period, c.day);
        SERIES* s = MakeSeries("SER", 2, {1.5, NA, 3.25, -4});
        captured.clear();
        ASSERT_EQ(Raised([&] { CopyOut({s}); }), 0) << captured;
        const int written = FrequencyInFile("SER");
        if (c.fame >= 0) EXPECT_EQ(written, c.fame);
        else EXPECT_TRUE(written >= 16 && written <= 22) << written;
        // Written again, the same frequency.
        CopyOut({s});
        EXPECT_EQ(FrequencyInFile("SER"), written);
        ResetSeriesTable();
        ASSERT_EQ(Raised([&] { ReadBack({"SER"}, 1, 6); }), 0) << captured;
        ExpectValues(Values("SER", 1, 6), {NA, 1.5, NA, 3.25, -4, NA});
    }
}

TEST_F(FameTest, TypesMissingCodesNamesAndTexts) {
    // A database laid out by hand: a numeric object under a dotted name, a boolean and a
    // precision one with missing codes (and a large number that is none), a string object.
    WriteFile(db_, std::string("FAME STAND-IN DATABASE\n") +
                       "OUTPUT.Q|1|1|162|7961|Output, quarterly|   |3fc00000 7f000010 40200000 \n" +
                       "FLAGS|1|3|162|7961|||00000001 000000fe 00000000 \n" +
                       "PREC|1|5|162|7961|" + std::string(90, 'D') +
                       "|Documentation|3ff8000000000000 47e0000300000000 47dfff0000000000 \n" +
                       "NAMES|1|4|162|7961|||00000000 \n");
    const std::string map = TempPath("fame.map");
    WriteFile(map, "OUTPUT OUTPUT.Q\nPREC\n\n");
    CreateNamedUnit("FAME", map.c_str(), 0);
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);  // 7961 = 1990 * 4 + 1: 1990:2
    captured.clear();
    ReadBack({"OUTPUT", "FLAGS", "PREC"}, 1, 4);
    ExpectValues(Values("OUTPUT", 1, 4), {NA, 1.5, NA, 2.5});
    ExpectValues(Values("FLAGS", 1, 4), {NA, 1, NA, 0});
    const std::vector<double> prec = Values("PREC", 1, 4);
    ExpectValues({prec[0], prec[1], prec[2]}, {NA, 1.5, NA});
    EXPECT_GT(prec[3], 1.7e38);  // 0x47DFFF0000000000 is no missing code
    // A description cut to 79 characters, the documentation after it; a blank one gives
    // no line.
    EXPECT_NE(captured.find("  " + std::string(79, 'D') + "\n  Documentation\n"), std::string::npos) << captured;
    EXPECT_EQ(captured.find(std::string(80, 'D')), std::string::npos);
    const std::size_t output = captured.find("Processing OUTPUT\n  Output, quarterly\n");
    ASSERT_NE(output, std::string::npos) << captured;
    EXPECT_NE(captured.compare(output + 38, 2, "  "), 0) << captured;
    // Without a list every series object is read; the string object is not one.
    ResetSeriesTable();
    ReadBack({}, 1, 4);
    EXPECT_NE(Series("FLAGS"), nullptr);
    EXPECT_EQ(Series("NAMES"), nullptr);
    // Asked for by name, it is an error; a name the database lacks warns.
    EXPECT_EQ(Raised([&] { ReadBack({"NAMES"}, 1, 4); }), 1840);
    captured.clear();
    ReadBack({"NOSUCH"}, 1, 4);
    EXPECT_NE(captured.find("1830"), std::string::npos) << captured;
    std::remove(map.c_str());
}

TEST_F(FameTest, DescriptionsAppendingAndServers) {
    SetCalendar(kCalPeriodsPerYear, 12, 2000, 1);
    SERIES* s = MakeSeries("IP", 1, {1, 2});
    // A file that is not a database yet, opened to append: made one.
    CopyOut({s}, kUnitWrite | kUnitAppend);
    EXPECT_EQ(FrequencyInFile("IP"), 129);
    // Appending keeps the objects there.
    SERIES* t = MakeSeries("CPI", 1, {3, 4});
    CopyOut({t}, kUnitWrite | kUnitAppend);
    EXPECT_EQ(FrequencyInFile("IP"), 129);
    EXPECT_EQ(FrequencyInFile("CPI"), 129);
    // Through a server: the stand-in takes one password and names the login it refuses,
    // which the error text shows blanked out.
    captured.clear();
    EXPECT_EQ(Raised([&] { ReadBack({"IP"}, 1, 2, "svc|host|me|sesame77"); }), 1901);
    EXPECT_EQ(captured.find("sesame77"), std::string::npos) << captured;
    EXPECT_NE(captured.find("cfmopcn"), std::string::npos) << captured;
    ResetSeriesTable();
    ReadBack({"CPI"}, 1, 2, "svc|host|me|letmein");
    ExpectValues(Values("CPI", 1, 2), {3, 4});
}

TEST_F(FameTest, TheBrowserOpensListsAndReadsByName) {
    static std::string alerts;
    alerts.clear();
    UICallbacks().Alert = [](const char* text) { alerts += std::string(text) + "\n"; };
    WriteFile(db_, std::string("FAME STAND-IN DATABASE\n") +
                       "OUTPUT.Q|1|1|162|7961|Output, quarterly|   |3fc00000 7f000010 40200000 \n" +
                       "NAMES|1|4|162|7961|||00000000 \n" +
                       "IP|1|5|129|24001|Industrial production||3ff0000000000000 47e0000200000000 \n");
    UNIT* unit = CreateNamedUnit("FAME DB", db_.c_str(), 0);
    // A server that refuses the login: an alert without the password, answer 0, the
    // error mode as before.
    {
        DataFAME reader;
        reader.SetUnit(unit);
        captured.clear();
        EXPECT_EQ(reader.OpenDatabase("svc|host|me|sesame77"), 0);
        EXPECT_EQ(alerts.rfind("1901.", 0), 0u) << alerts;
        EXPECT_NE(alerts.find("cfmopcn"), std::string::npos) << alerts;
        EXPECT_EQ(alerts.find("sesame77"), std::string::npos) << alerts;
        EXPECT_EQ(captured, "");
        EXPECT_EQ(ErrorMode.load(), kErrorModeNormal);
    }
    // A local database: every series object listed, the string object left out.
    DataFAME reader;
    reader.SetUnit(unit);
    alerts.clear();
    ASSERT_EQ(reader.OpenDatabase(nullptr), 1) << alerts;
    std::vector<SeriesReadHeader> entries;
    EXPECT_TRUE(ListDatabaseSeries(reader, entries)) << alerts;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].name, "OUTPUT.Q");
    EXPECT_STREQ(entries[0].comments[0], "Output, quarterly");
    EXPECT_EQ(entries[0].valueCount, 3);
    EXPECT_EQ(entries[0].calendar.frequency, 4);
    EXPECT_EQ(entries[0].calendar.startYear, 1990);
    EXPECT_EQ(entries[0].calendar.startPeriod, 2);
    EXPECT_STREQ(entries[1].name, "IP");
    EXPECT_EQ(entries[1].calendar.frequency, 12);
    // By name, in either order, missing codes read as missing.
    std::vector<double> values;
    EXPECT_EQ(reader.ReadSeriesByName("IP", values), 1);
    ExpectValues(values, {1, NA});
    EXPECT_EQ(reader.ReadSeriesByName("OUTPUT.Q", values), 1);
    ExpectValues(values, {1.5, NA, 2.5});
    EXPECT_EQ(reader.ReadSeriesByName("NOSUCH", values), 0);
    EXPECT_TRUE(values.empty());
    reader.CloseFile();
    // A database that is not there: the open's alert names the call.
    std::remove(db_.c_str());
    DataFAME missing;
    missing.SetUnit(unit);
    alerts.clear();
    EXPECT_EQ(missing.OpenDatabase(""), 0);
    EXPECT_NE(alerts.find("cfmopdb"), std::string::npos) << alerts;
    ResetUICallbacks();
}

TEST(FameNameMap, LinesAndLookups) {
    const FameNameMap map = ReadFameNameMap("output output.q extra words\n\n  gdp,\tgdp.a\nsame\r\n");
    EXPECT_STREQ(FameNameMapLookup(map, "OUTPUT"), "OUTPUT.Q");
    EXPECT_STREQ(FameNameMapLookup(map, "gdp"), "GDP.A");
    EXPECT_STREQ(FameNameMapLookup(map, "Same"), "SAME");
    EXPECT_EQ(FameNameMapLookup(map, "OTHER"), nullptr);
    EXPECT_EQ(FameNameMapLookup({}, "OUTPUT"), nullptr);
    EXPECT_EQ(std::string(FameStatusText(13)), "The given object does not exist.");
    EXPECT_EQ(std::string(FameStatusText(7)), "Unknown status code: 7.");
}

}  // namespace
}  // namespace formatstest
