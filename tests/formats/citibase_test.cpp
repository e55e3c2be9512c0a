// DATA(FORMAT=CITIBASE) from fixture sets made by data/citibase/make_fixture.py from the
// disk layout: one set (CITI.*) and three (CITI1.* to CITI3.*).
#include <filesystem>

#include "fixture.h"

namespace formatstest {
namespace {

std::string location;

class CitibaseTest : public Workspace {
protected:
    void SetUp() override {
        Workspace::SetUp();
        Hooks().preferenceText = [](const char* name) -> const char* {
            return std::string(name) == "CITIBASE" ? location.c_str() : nullptr;
        };
    }
    static void Citi(const char* set, const std::vector<const char*>& names, Entry start, Entry end) {
        location = Fixture((std::string("citibase/") + set).c_str());
        DataRequest q;
        q.format = "CITIBASE";
        q.start = start;
        q.end = end;
        q.listGiven = true;
        for (const char* n : names) q.series.push_back(LookupIdentifier(n));
        RunData(q);
    }
};

TEST_F(CitibaseTest, OneSetOfFiles) {
    SetCalendar(kCalPeriodsPerYear, 12, 1969, 12);
    Citi("one", {"GNP"}, 1, 122);
    const std::vector<double> gnp = Values("GNP", 1, 122);
    // 7001 to 7912: 120 values from 1970:1.
    EXPECT_FALSE(IsValidValue(gnp[0]));
    EXPECT_EQ(gnp[1], 0.5);
    EXPECT_EQ(gnp[120], 60.0);
    EXPECT_FALSE(IsValidValue(gnp[121]));

    SetCalendar(kCalPeriodsPerYear, 4, 1985, 1);
    ResetSeriesTable();
    captured.clear();
    // A name missing from the keys among known ones: one warning, the others read; a
    // frequency code the disks do not have is refused.
    Citi("one", {"QTR", "NOSUCH", "WEEKLY"}, 1, 6);
    ExpectValues(Values("QTR", 1, 6), {NA, 1.25, 2.5, 3.75, 5.0, NA});
    std::size_t warnings = 0;
    for (std::size_t at = captured.find("1830"); at != std::string::npos; at = captured.find("1830", at + 1)) ++warnings;
    EXPECT_EQ(warnings, 1u) << captured;
    EXPECT_NE(captured.find("1925"), std::string::npos) << captured;

    SetCalendar(kCalPeriodsPerYear, 1, 1975, 1);
    Citi("one", {"ANNUAL"}, 1, 3);
    ExpectValues(Values("ANNUAL", 1, 3), {10, 20, 30});
}

TEST_F(CitibaseTest, ThreeSetsChosenByTheDirectory) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    // Asked out of order: each name finds its set; a name past the last line is not there.
    Citi("three", {"ZED", "AAA", "GNP", "ZZZZZZZ"}, 1, 2);
    ExpectValues(Values("AAA", 1, 2), {1.0, 1.5});
    ExpectValues(Values("GNP", 1, 2), {2.0, 2.5});
    ExpectValues(Values("ZED", 1, 2), {3.0, 3.5});
    EXPECT_NE(captured.find("1830"), std::string::npos) << captured;
}

TEST_F(CitibaseTest, DamagedOrMissingFilesAreNumberedErrors) {
    SetCalendar(kCalPeriodsPerYear, 12, 1970, 1);
    EXPECT_EQ(Raised([] { Citi("one", {"BROKEN"}, 1, 12); }), 1926);
    EXPECT_EQ(Raised([] { Citi("nowhere", {"GNP"}, 1, 12); }), 1803);
    // Key and index files cut short or holding rubbish.
    const std::string dir = TempPath("citi_damaged");
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/citi.dir", "ZZZ\n");
    WriteFile(dir + "/CITI.DB", std::string(8, '\0'));
    struct Case {
        const char* key;
        std::string index;
    };
    for (const Case& c : {Case{"GNP", std::string(84, '\0')}, Case{"GNP x", std::string(84, '\0')},
                          Case{"GNP 70000", std::string(84, '\0')}, Case{"GNP 2", std::string(84, '\3')},
                          Case{"GNP 1", std::string(40, '\3')}}) {
        WriteFile(dir + "/CITI.KEY", c.key);
        WriteFile(dir + "/CITI.IND", c.index);
        location = dir;
        DataRequest q;
        q.format = "CITIBASE";
        q.start = 1;
        q.end = 12;
        q.listGiven = true;
        q.series.push_back(LookupIdentifier("GNP"));
        EXPECT_EQ(Raised([&] { RunData(q); }), 1926) << c.key;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace formatstest
