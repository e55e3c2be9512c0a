#include <cmath>
#include <map>

#include "fixture.h"
#include "core/dates.h"
#include "core/state.h"
#include "formats/prn.h"

namespace formatstest {
namespace {

using ReadTest = Workspace;

DataRequest Columns(const char* format = "CDF") {
    DataRequest q;
    q.format = format;
    q.organization = 0;
    return q;
}

DataRequest Range(DataRequest q, Entry start, Entry end) {
    q.start = start;
    q.end = end;
    return q;
}

// A target that takes nothing: the reader still scans the file and detects its dates.
struct NoSeries final : EDataTarget {};

// The delimited-text reader after it scanned the file into a target that takes nothing
// (the workspace calendar, when given, as the calendar DATA would give it), handed to look.
template <class Look>
void ScanFile(const std::string& path, DataFormatCode code, Look&& look, const CalendarInfo* targetCalendar = nullptr) {
    CreateNamedUnit("SCAN", path.c_str(), 0);
    UNIT* unit = OpenUnit("SCAN", kOpenReadText);
    DataPRN reader(code);
    reader.organization = 0;
    if (targetCalendar) reader.targetCalendar = *targetCalendar;
    reader.SetUnit(unit);
    NoSeries target;
    reader.ReadInto(target);
    unit->CloseQuietly();
    look(reader);
}

CalendarInfo DetectedCalendar(const std::string& path, DataFormatCode code, int& fileDates) {
    CalendarInfo calendar;
    ScanFile(path, code, [&](const DataPRN& reader) {
        fileDates = reader.fileDates;
        calendar = reader.fileCalendar;
    });
    return calendar;
}

TEST_F(ReadTest, DateColumnsGiveTheFileCalendar) {
    const std::int64_t jan1 = DayNumberOf(1990, 1, 1);
    const struct {
        const char* file;
        DataFormatCode code;
        int dates, type, frequency, year, period;
        std::int64_t base;  // for day calendars
    } cases[] = {
        {"q_colon.csv", 122, 1, kCalPeriodsPerYear, 4, 1990, 1, 0},
        {"q_iso.csv", 122, 1, kCalPeriodsPerYear, 4, 1990, 1, 0},
        {"m_iso.csv", 122, 1, kCalPeriodsPerYear, 12, 1990, 1, 0},
        {"monthly24.csv", 122, 1, kCalPeriodsPerYear, 12, 1990, 1, 0},
        {"weekly.csv", 122, 1, kCalEveryNDays, 7, 1990, 1, jan1},
        {"weekdays.csv", 122, 1, kCalDaysPerWeek, 5, 1990, 1, jan1},
        {"daily.csv", 122, 1, kCalEveryNDays, 1, 1990, 1, jan1},
        {"years_quoted.csv", 122, 1, kCalPeriodsPerYear, 1, 1950, 1, 0},
        {"years_bare.csv", 122, 0, 0, 0, 0, 0, 0},
        {"lo_monthly.csv", 122, 1, kCalPeriodsPerYear, 12, 1990, 1, 0},
        {"lo_monthly.tsv", 123, 1, kCalPeriodsPerYear, 12, 1990, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int dates = -1;
        const CalendarInfo cal = DetectedCalendar(Fixture(c.file), c.code, dates);
        EXPECT_EQ(dates, c.dates);
        if (!c.dates) continue;
        EXPECT_EQ(cal.type, c.type);
        EXPECT_EQ(cal.frequency, c.frequency);
        EXPECT_EQ(cal.startYear, c.year);
        EXPECT_EQ(cal.startPeriod, c.period);
        if (c.base) {
            EXPECT_EQ(cal.base, c.base);
        }
    }
}

// The cells a delimited text puts in the grid, "row,column:value" (texts in brackets).
std::string GridOf(const std::string& text, DataFormatCode code) {
    const std::string path = TempPath("grid.csv");
    WriteFile(path, text);
    std::string out;
    ScanFile(path, code, [&](const DataPRN& reader) {
        const CellGrid& grid = reader.Grid();
        for (std::int64_t r = 0; r < grid.Rows(); ++r)
            for (std::int64_t c = 0; c < grid.Columns(); ++c) {
                const CellGrid::Cell* cell = grid.At(r, c);
                if (!cell) continue;
                char value[300];
                if (cell->kind == kCellReal) std::snprintf(value, sizeof value, "%.17g", cell->number);
                else if (cell->kind == kCellText) std::snprintf(value, sizeof value, "[%s]", grid.TextOf(*cell));
                else std::snprintf(value, sizeof value, "kind%d", cell->kind);
                out += std::to_string(r) + "," + std::to_string(c) + ":" + value + " ";
            }
    });
    return out;
}

// Lines of plain numbers go to the grid in one loop; every cell lands where the field
// reader puts it, the other fields, empty ones and line ends included.
TEST_F(ReadTest, NumberLinesLandWhereTheFieldReaderPutsThem) {
    const struct {
        std::string text;
        DataFormatCode code;
        std::string cells;
    } cases[] = {
        {"a,b\n1,2\n3.5,-4e2\n", 122, "0,0:[a] 0,1:[b] 1,0:1 1,1:2 2,0:3.5 2,1:-400 "},
        {"1,2,\n3,,5\n", 122, "0,0:1 0,1:2 1,0:3 1,2:5 "},
        {"1,x,3\n4,5,6\n", 122, "0,0:1 0,1:[x] 0,2:3 1,0:4 1,1:5 1,2:6 "},
        {"\n1,2\n\n3", 122, "1,0:1 1,1:2 3,0:3 "},
        {" 1,2\n+3,0x1,NA\n", 122, "0,0:1 0,1:2 1,0:3 1,1:[0x1] 1,2:kind3 "},
        {"1\t-2.5\n.5\t5.\n", 123, "0,0:1 0,1:-2.5 1,0:0.5 1,1:5 "},
        {"1e23,4.9e-324,12345678901234567890\n", 122, "0,0:9.9999999999999992e+22 0,1:4.9406564584124654e-324 0,2:1.2345678901234567e+19 "},
        {"1,2\r\n3,4\r\n", 122, "0,0:1 0,1:2 1,0:3 1,1:4 "},
    };
    for (const auto& c : cases) EXPECT_EQ(GridOf(c.text, c.code), c.cells) << c.text;
    // Lines that straddle the blocks the file is read in, and the line a warning names.
    std::string text, cells;
    for (int r = 0; r < 5000; ++r) {
        text += std::to_string(r) + "," + std::to_string(r) + ".25,-" + std::to_string(r % 7) + "e-3\n";
        char line[128];
        std::snprintf(line, sizeof line, "%d,0:%d %d,1:%.17g %d,2:%.17g ", r, r, r, r + 0.25, r, -((r % 7) / 1000.0));
        cells += line;
    }
    for (const std::string& last : {"1," + std::string(300, '7') + ",3\n", "1," + std::string(300, '7') + "\n"}) {
        captured.clear();
        const std::string got = GridOf(text + last, 122);
        EXPECT_TRUE(got.substr(0, cells.size()) == cells) << "the lines of numbers differ";
        EXPECT_NE(captured.find("1852. A field of line 5001 "), std::string::npos) << captured;
    }
}

// Files of a megabyte and more make room for the rows their first lines promise; lines
// longer or shorter further on change nothing read.
TEST_F(ReadTest, RoomForTheRowsAFileSeemsToHoldChangesNothingRead) {
    const std::string shortLine = "1,2\n", longLine = "1234567.125,-2.5e-3,99999999\n";
    for (const bool longFirst : {false, true}) {
        std::string text;
        const int first = 40000, then = 40000;
        for (int r = 0; r < first; ++r) text += longFirst ? longLine : shortLine;
        for (int r = 0; r < then; ++r) text += longFirst ? shortLine : longLine;
        ASSERT_GT(text.size(), 1u << 20);
        const std::string path = TempPath("room.csv");
        WriteFile(path, text);
        ScanFile(path, 122, [&](const DataPRN& reader) {
            const CellGrid& grid = reader.Grid();
            EXPECT_EQ(grid.Rows(), first + then);
            const std::int64_t longRow = longFirst ? 0 : first + then - 1, shortRow = longFirst ? first + then - 1 : 0;
            ASSERT_NE(grid.At(longRow, 2), nullptr);
            EXPECT_EQ(grid.At(longRow, 0)->number, 1234567.125);
            EXPECT_EQ(grid.At(longRow, 2)->number, 99999999);
            EXPECT_EQ(grid.At(shortRow, 1)->number, 2);
            EXPECT_EQ(grid.At(shortRow, 2), nullptr);
        });
    }
}

TEST_F(ReadTest, ThreeQuartersRoundUpUnlessTheWorkspaceIsMonthly) {
    const std::string path = TempPath("q3.csv");
    WriteFile(path, "DATE,X\n1990:1,1\n1990:2,2\n1990:3,3\n");
    int dates = 0;
    EXPECT_EQ(DetectedCalendar(path, 122, dates).frequency, 4);
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    // The reader takes the target calendar from the workspace in DATA; here by hand.
    const CalendarInfo workspace = TheWorkspace().calendar;
    ScanFile(path, 122, [](const DataPRN& reader) { EXPECT_EQ(reader.fileCalendar.frequency, 12); }, &workspace);
}

TEST_F(ReadTest, ValuesLandOnTheirDates) {
    SetCalendar(kCalPeriodsPerYear, 4, 1989, 1);
    Data(Fixture("q_colon.csv"), Range(Columns(), 1, 20));
    std::vector<double> gdp = {NA, NA, NA, NA};
    for (int i = 0; i < 12; ++i) gdp.push_back(100 + 0.5 * i);
    gdp.insert(gdp.end(), {NA, NA, NA, NA});
    ExpectValues(Values("GDP", 1, 20), gdp);
    ExpectValues(Values("CPI", 5, 6), {110, 110.5});
    // Daily file into a five-day workspace starting on a Wednesday: weekend days drop out.
    SetCalendar(kCalDaysPerWeek, 5, 1990, 1, 3);
    Data(Fixture("daily.csv"), Range(Columns(), 1, 5));
    // Jan 3, 4, 5, 8, 9 are rows 2, 3, 4, 7, 8 of the file (values 100 + 0.5 i).
    ExpectValues(Values("D", 1, 5), {101, 101.5, 102, 103.5, 104});
}

// The expected quarterly values of every conversion, from R (compaction_reference.R).
std::map<std::string, std::vector<double>> Expected() {
    std::map<std::string, std::vector<double>> out;
    std::ifstream in(Fixture("compaction_expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string method, series, word;
        s >> method >> series;
        std::vector<double> v;
        while (s >> word) v.push_back(word == "NA" ? NA : std::stod(word));
        out[method + " " + series] = v;
    }
    return out;
}

TEST_F(ReadTest, FrequencyConversionsMatchTheReference) {
    const auto expected = Expected();
    ASSERT_FALSE(expected.empty());
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    const struct {
        const char* method;
        int compact;
        int select;
    } methods[] = {{"AVE", 1, 0}, {"GEO", 2, 0}, {"SUM", 3, 0}, {"MAX", 4, 0},
                   {"MIN", 5, 0}, {"FIR", 6, 0}, {"LAS", 7, 0}, {"SEL2", 1, 2}};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        DataRequest q = Range(Columns(), 1, 8);
        q.compact = m.compact;
        q.select = m.select;
        Data(Fixture("monthly24.csv"), q);
        for (const char* s : {"P", "M", "Z"}) {
            SCOPED_TRACE(s);
            const auto it = expected.find(std::string(m.method) + " " + s);
            ASSERT_NE(it, expected.end());
            ExpectValues(Values(s, 1, 8), it->second, 1e-12);
        }
    }
    // Quarterly into monthly: each month takes its quarter's value.
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    Data(Fixture("quarterly5.csv"), Range(Columns(), 1, 15));
    ExpectValues(Values("Q", 1, 15), expected.at("EXPAND Q"));
}

TEST_F(ReadTest, SpreadsheetExportsKeepEmptyCellsInPlace) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    for (const auto& [file, format] : {std::pair{"lo_monthly.csv", "CDF"}, std::pair{"lo_monthly.tsv", "TSD"}}) {
        SCOPED_TRACE(file);
        Data(Fixture(file), Range(Columns(format), 1, 6));
        ExpectValues(Values("GDP", 1, 6), {100.5, 101.25, 102, NA, 104.125, 105});
        ExpectValues(Values("CPI", 1, 6), {50.25, NA, 51.75, 52.5, 53, 53.5});
        ExpectValues(Values("RATE", 1, 6), {3, 3.5, 4, 4.5, 5, NA});
    }
    // Two tabs in a row are an empty cell; later columns stay where they are.
    Data(Fixture("gap.tsv"), Range(Columns("TSD"), 1, 3));
    ExpectValues(Values("B", 1, 3), {2, NA, 8});
    ExpectValues(Values("C", 1, 3), {3, 6, 9});
}

// A number longer than a field holds is cut to its first 255 characters: what is left is
// never taken for another number (1e+254, 0, ...). It is told (1852, then 1809) and the
// entry is missing; the numbers around it, and a long number that fits, read as usual.
TEST_F(ReadTest, NumberCutShortIsMissingNeverAnotherNumber) {
    const std::string zeros(400, '0');
    const std::string fits = "0." + std::string(250, '0') + "1";  // 253 characters
    const struct {
        const char* what;
        std::string field;
        double value;  // NA: cut
    } cases[] = {
        {"1 and 400 zeros", "1" + zeros, NA},
        {"0. and 400 zeros and a 1", "0." + zeros + "1", NA},
        {"minus, 300 nines", "-" + std::string(300, '9'), NA},
        {"300 digits and an exponent past the cut", std::string(300, '1') + "e-300", NA},
        {"quoted", "\"1" + zeros + "\"", NA},
        {"after a blank", " 2" + zeros, NA},
        {"the longest that fits", fits, 1e-251},
    };
    const std::string path = TempPath("long_number.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& row2 : {"4,5,6", ""}) {
            WriteFile(path, "A,B,C\n1,2,3\n7," + c.field + ",9\n" + (row2.empty() ? "" : row2 + "\n"));
            captured.clear();
            const Entry last = row2.empty() ? 2 : 3;
            Data(path, Range(Columns(), 1, last));
            ExpectValues(Values("A", 1, last), row2.empty() ? std::vector<double>{1, 7} : std::vector<double>{1, 7, 4});
            ExpectValues(Values("C", 1, last), row2.empty() ? std::vector<double>{3, 9} : std::vector<double>{3, 9, 6});
            const std::vector<double> b = Values("B", 1, last);
            ASSERT_EQ(b.size(), static_cast<std::size_t>(last));
            EXPECT_EQ(b[0], 2);
            if (!row2.empty()) {
                EXPECT_EQ(b[2], 5);
            }
            if (IsValidValue(c.value)) {
                EXPECT_EQ(b[1], c.value);
                EXPECT_EQ(captured.find("1809."), std::string::npos) << captured;
            } else {
                EXPECT_FALSE(IsValidValue(b[1])) << "read as " << b[1];
                EXPECT_NE(captured.find("1852."), std::string::npos) << captured;
                EXPECT_NE(captured.find("1809."), std::string::npos) << captured;
            }
        }
    }
}

TEST_F(ReadTest, RaggedTablesReadWithoutShifting) {
    captured.clear();
    Data(Fixture("ragged.csv"), Range(Columns(), 1, 4));
    ExpectValues(Values("A", 1, 4), {1, 4, 7, 10});
    ExpectValues(Values("B", 1, 4), {2, 5, 8, 11});
    ExpectValues(Values("C", 1, 4), {3, NA, 9, 12});
    // The cell without a label is not read into any series, and the user is told.
    EXPECT_NE(captured.find("1859"), std::string::npos) << captured;

    // Series in rows: an empty line is no series and passes quietly; values without a
    // name are told once.
    const std::string path = TempPath("gaps.csv");
    WriteFile(path, "A,1,2\n\n\nB,3,4\n,5,6\n");
    DataRequest rows = Range(DataRequest(), 1, 2);
    rows.format = "CDF";
    captured.clear();
    Data(path, rows);
    ExpectValues(Values("A", 1, 2), {1, 2});
    ExpectValues(Values("B", 1, 2), {3, 4});
    EXPECT_EQ(captured.find("1855"), captured.rfind("1855")) << captured;
    EXPECT_NE(captured.find("1855"), std::string::npos) << captured;
}

// Faults of a delimited file that would otherwise pass unsaid, with and without a list of
// series: a date line of words, a line with more fields than the first has names, a name
// given to two columns (the first is read).
TEST_F(ReadTest, FaultsOfTheFileAreToldWhateverIsAskedFor) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    const struct {
        const char* what;
        const char* text;
        int code;
        const char* told;
    } cases[] = {
        {"words for dates", "DATE,X,Y\nJan,1,2\nFeb,3,4\n", 1813, "Jan at line 2 is not a date"},
        {"more fields than names", "DATE,X\n1990:1,1,9\n1990:2,2\n",
         0, "1859. Line 2 has more fields than the first line has names"},
        {"one name twice", "DATE,X,x\n1990:1,1,9\n1990:2,2,8\n", 0, "1860. Series x names two lines of the file"},
    };
    const std::string path = TempPath("faults.csv");
    for (const auto& c : cases)
        for (const bool list : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (list ? " with a list" : ""));
            WriteFile(path, c.text);
            ResetSeriesTable();
            DataRequest q = Range(Columns(), 1, 2);
            if (list) {
                q.listGiven = true;
                q.series = {MakeSeries("X", 1, {0})};
            }
            captured.clear();
            EXPECT_EQ(Raised([&] { Data(path, q); }), c.code);
            EXPECT_NE(captured.find(c.told), std::string::npos) << captured;
            if (c.code == 0) ExpectValues(Values("X", 1, 2), {1, 2});
        }
    std::remove(path.c_str());
}

TEST_F(ReadTest, NamesByListAndByPattern) {
    DataRequest like = Range(Columns(), 1, 5);
    like.like = "GDP*";
    Data(Fixture("names.csv"), like);
    EXPECT_NE(Series("GDP_A"), nullptr);
    EXPECT_NE(Series("GDP_B"), nullptr);
    EXPECT_EQ(Series("CPI"), nullptr);
    ExpectValues(Values("GDP_B", 1, 2), {110, 110.5});

    // All series: invalid names are skipped with warning 1855.
    captured.clear();
    Data(Fixture("names.csv"), Range(Columns(), 1, 5));
    EXPECT_NE(Series("CPI"), nullptr);
    EXPECT_NE(captured.find("1BAD"), std::string::npos) << captured;
    EXPECT_NE(captured.find("two words"), std::string::npos) << captured;

    // A list: a series asked twice is filled once; names absent from the file warn 1830.
    DataRequest list = Range(Columns(), 1, 5);
    list.listGiven = true;
    SERIES* cpi = MakeSeries("CPI", 1, {0, 0, 0, 0, 0});
    SERIES* other = MakeSeries("NOTTHERE", 1, {1});
    list.series = {cpi, cpi, other};
    captured.clear();
    Data(Fixture("names.csv"), list);
    ExpectValues(Values("CPI", 1, 2), {120, 120.5});
    EXPECT_NE(captured.find("NOTTHERE"), std::string::npos) << captured;
    EXPECT_NE(captured.find("CPI"), std::string::npos) << captured;

    // A quoted name in the file matches without its quotes; series in rows by default.
    const std::string path = TempPath("quoted.prn");
    WriteFile(path, "\"GDP\" 1 2 3\n'CPI' 4 5 6\n");
    DataRequest rows;
    rows.format = "PRN";
    rows.start = 1;
    rows.end = 3;
    rows.listGiven = true;
    SERIES* gdp = MakeSeries("GDP", 1, {0});
    rows.series = {gdp};
    Data(path, rows);
    ExpectValues(Values("GDP", 1, 3), {1, 2, 3});
}

TEST_F(ReadTest, MissingCodesLabelsOffAndSeriesInRows) {
    DataRequest mis = Range(Columns(), 1, 3);
    mis.missingGiven = true;
    mis.missing = -999;
    Data(Fixture("minus999.csv"), mis);
    ExpectValues(Values("X", 1, 3), {1, NA, 3});
    ExpectValues(Values("Y", 1, 3), {NA, 2, 4});

    DataRequest rows = Range(DataRequest(), 1, 4);
    rows.format = "CDF";
    Data(Fixture("rows.csv"), rows);
    ExpectValues(Values("A", 1, 4), {1, 2, 3, 4});
    ExpectValues(Values("B", 1, 4), {5, 6, NA, 8});

    const std::string path = TempPath("nolabels.prn");
    WriteFile(path, "1 2 3\n4 5 6\n");
    DataRequest nolabels = Range(DataRequest(), 1, 3);
    nolabels.format = "PRN";
    nolabels.labels = false;
    nolabels.listGiven = true;
    nolabels.series = {MakeSeries("U", 1, {0}), MakeSeries("V", 1, {0})};
    Data(path, nolabels);
    ExpectValues(Values("U", 1, 3), {1, 2, 3});
    ExpectValues(Values("V", 1, 3), {4, 5, 6});
}

TEST_F(ReadTest, LabelLineWithoutADateLabelMovesRight) {
    const std::string path = TempPath("repair.csv");
    WriteFile(path, "GDP,CPI\n1990:1,1,2\n1990:2,3,4\n1990:3,5,6\n1990:4,7,8\n");
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    Data(path, Range(Columns(), 1, 4));
    ExpectValues(Values("GDP", 1, 4), {1, 3, 5, 7});
    ExpectValues(Values("CPI", 1, 4), {2, 4, 6, 8});
}

TEST_F(ReadTest, OpenEndSetsTheWorkspaceLength) {
    ASSERT_EQ(TheWorkspace().defaultLength.load(), kNotGiven);
    Data(Fixture("ragged.csv"), Columns());
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 4);
    EXPECT_EQ(TheWorkspace().sampleInForce.load(), 1);
    EXPECT_EQ(TheWorkspace().sample.end, 4);
    ExpectValues(Values("A", 1, 4), {1, 4, 7, 10});
}

TEST_F(ReadTest, FreeFormat) {
    const std::string path = TempPath("free.txt");
    SERIES* a = MakeSeries("A", 1, {0});
    SERIES* b = MakeSeries("B", 1, {0});
    DataRequest q = Range(DataRequest(), 1, 5);
    q.organization = 0;
    q.listGiven = true;
    q.series = {a, b};
    // Ten numbers over five lines; a sixth number on a line is ignored.
    WriteFile(path, "1 2\n3 4 99\n5,6\n7\t8\n9 10\n");
    Data(path, q);
    ExpectValues(Values("A", 1, 5), {1, 3, 5, 7, 9});
    ExpectValues(Values("B", 1, 5), {2, 4, 6, 8, 10});
    // All on one line: each row starts on a new line, so only the first two are read.
    WriteFile(path, "1 2 3 4 5 6 7 8 9 10\n");
    Data(path, q);
    ExpectValues(Values("A", 1, 5), {1, NA, NA, NA, NA});
    ExpectValues(Values("B", 1, 5), {2, NA, NA, NA, NA});
    // Series in rows: a row may run over several lines.
    WriteFile(path, "1 2 3\n4 5\n6 7 8 9 10\n");
    q.organization = 1;
    Data(path, q);
    ExpectValues(Values("A", 1, 5), {1, 2, 3, 4, 5});
    ExpectValues(Values("B", 1, 5), {6, 7, 8, 9, 10});
}

TEST_F(ReadTest, BadInputEndsInANumberedError) {
    // A binary file named as text.
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
    const std::string path = TempPath("binary.csv");
    WriteFile(path, binary);
    EXPECT_EQ(Raised([&] { Data(path, Range(Columns(), 1, 3)); }), 1853);
    // A format without a reader in this instruction, and an unknown one.
    EXPECT_EQ(Raised([&] { Data(Fixture("q_colon.csv"), Range(Columns("HTML"), 1, 3)); }), 1843);
    EXPECT_EQ(Raised([&] { Data(Fixture("q_colon.csv"), Range(Columns("ABC"), 1, 3)); }), 1843);
    // An empty date cell in a dated file.
    const std::string gap = TempPath("nodate.csv");
    WriteFile(gap, "DATE,X\n1990:1,1\n,2\n1990:3,3\n");
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    EXPECT_EQ(Raised([&] { Data(gap, Range(Columns(), 1, 3)); }), 1813);
    // A text where a number belongs: warning 1809, the value missing.
    const std::string word = TempPath("word.csv");
    WriteFile(word, "X,Y\n1,2\nabc,4\n5,6\n");
    captured.clear();
    Data(word, Range(Columns(), 1, 3));
    EXPECT_NE(captured.find("1809"), std::string::npos) << captured;
    ExpectValues(Values("X", 1, 3), {1, NA, 5});
    ExpectValues(Values("Y", 1, 3), {2, 4, 6});
    // An over-long field keeps the table in place.
    const std::string wide = TempPath("wide.csv");
    WriteFile(wide, "X,Y,Z\n1," + std::string(400, '9') + ",3\n4,5,6\n");
    captured.clear();
    Data(wide, Range(Columns(), 1, 2));
    EXPECT_NE(captured.find("1852"), std::string::npos) << captured;
    ExpectValues(Values("Z", 1, 2), {3, 6});
    // Cells that lie far apart: a long column, then one very wide line under it would need
    // rows times columns places (80 gigabytes here) for a file of 400 kilobytes.
    const std::string sparse = TempPath("sparse.csv");
    std::string text;
    for (int r = 0; r < 100000; ++r) text += "1\n";
    for (int c = 0; c < 100000; ++c) text += c ? ",1" : "1";
    WriteFile(sparse, text + "\n");
    EXPECT_EQ(Raised([&] { Data(sparse, Columns()); }), 1858);
}

TEST_F(ReadTest, EveryValueThatCannotBeStoredIsWarnedAndMissing) {
    const std::string path = TempPath("unstorable.csv");
    for (const char* cell : {"1e400", "-1e400", "1D999", "inf", "-Infinity", "nan", "abc"}) {
        SCOPED_TRACE(cell);
        WriteFile(path, std::string("X\n1\n") + cell + "\n3\n");
        captured.clear();
        Data(path, Range(Columns(), 1, 3));
        EXPECT_NE(captured.find(std::string("## Warning 1809. ") + cell +
                                " at line 3 is not a number that can be stored: series X is missing at 2"),
                  std::string::npos)
            << captured;
        ExpectValues(Values("X", 1, 3), {1, NA, 3});
    }
    // Underflow is stored as the nearest value, without a warning.
    WriteFile(path, "X\n1e-400\n");
    captured.clear();
    Data(path, Range(Columns(), 1, 1));
    EXPECT_EQ(captured.find("1809"), std::string::npos) << captured;
    ExpectValues(Values("X", 1, 1), {0});
}

TEST_F(ReadTest, BinaryInputAndFoldersAreRefusedByEveryTextReader) {
    const std::string zeros = TempPath("zeros.dat");
    WriteFile(zeros, std::string(100000, '\0'));
    const std::string folder = testing::TempDir();
    const struct {
        const char* format;
        int organization;
    } readers[] = {{"CDF", 0}, {"PRN", 0}, {"FREE", 0}, {"FREE", 1}};
    for (const auto& r : readers) {
        SCOPED_TRACE(std::string(r.format) + " " + std::to_string(r.organization));
        DataRequest q = Columns(r.format);
        q.organization = r.organization;
        captured.clear();
        EXPECT_EQ(Raised([&] { Data(zeros, q); }), 1853);
        EXPECT_NE(captured.find("zeros.dat does not look like a text file"), std::string::npos) << captured;
        captured.clear();
        EXPECT_EQ(Raised([&] { Data(folder, q); }), 1803);
        EXPECT_NE(captured.find("cannot be opened: It is a folder, not a file"), std::string::npos) << captured;
    }
}

TEST_F(ReadTest, DatesMustIncreaseAndFitACalendar) {
    const struct {
        const char* text;
        int error;
        const char* message;
    } cases[] = {
        {"DATE,X\n1990:1,1\n1990:3,3\n1990:2,2\n1990:4,4\n", 1877,
         "## 1877. The date 1990:2 at line 4 does not come after the date before it"},
        {"DATE,X\n1990:1,1\n1990:1,2\n", 1877, "## 1877. The date 1990:1 at line 3"},
        {"DATE,X\n1990-03-05,1\n1990-03-02,2\n", 1877, "## 1877. The date 1990-03-02 at line 3"},
        {"DATE,X\n99999:1,1\n99999:2,2\n", 1878,
         "## 1878. The date 99999:1 at line 2 lies outside the years a calendar can hold (-32767 to 32767)"},
        {"DATE,X\n1990:1,1\n40000:2,2\n", 1878, "## 1878. The date 40000:2 at line 3"},
    };
    const std::string path = TempPath("dates.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
        TheWorkspace().defaultLength = kNotGiven;
        WriteFile(path, c.text);
        captured.clear();
        EXPECT_EQ(Raised([&] { Data(path, Columns()); }), c.error);
        EXPECT_NE(captured.find(c.message), std::string::npos) << captured;
        EXPECT_EQ(TheWorkspace().defaultLength.load(), kNotGiven);
    }
}

// Columns of numbers without dates go to their series whole; a text anywhere in the
// block sends every column through the cell-by-cell loop. Both give the same series.
TEST_F(ReadTest, WholeColumnsAndCellByCellAgree) {
    const std::string numbers = TempPath("whole.csv");
    const std::string withText = TempPath("celled.csv");
    WriteFile(numbers, "A,B\n1,2\n3,NA\n5,\n7,8\n");
    WriteFile(withText, "A,B,C\n1,2,x\n3,NA,1\n5,,1\n7,8,1\n");
    constexpr double X = 99;  // what the series held before
    const struct {
        Entry start, end;
        double missing;  // the MIS= code, NA for none
        std::vector<double> a, b;  // entries 1 to 6
    } cases[] = {
        {1, 4, NA, {1, 3, 5, 7, X, X}, {2, NA, NA, 8, X, X}},
        {2, 3, NA, {X, 1, 3, X, X, X}, {X, 2, NA, X, X, X}},
        {1, 6, NA, {1, 3, 5, 7, NA, NA}, {2, NA, NA, 8, NA, NA}},
        {1, 4, 7, {1, 3, 5, NA, X, X}, {2, NA, NA, 8, X, X}},
    };
    for (const auto& c : cases) {
        for (const std::string& path : {numbers, withText}) {
            SCOPED_TRACE(path + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
            MakeSeries("A", 1, std::vector<double>(6, X));
            MakeSeries("B", 1, std::vector<double>(6, X));
            DataRequest q = Range(Columns(), c.start, c.end);
            q.missingGiven = IsValidValue(c.missing);
            q.missing = c.missing;
            Data(path, q);
            ExpectValues(Values("A", 1, 6), c.a);
            ExpectValues(Values("B", 1, 6), c.b);
        }
    }
}

TEST_F(ReadTest, FiftyMegabyteCsv) {
    const std::string path = TempPath("big.csv");
    const int columns = 20;
    std::int64_t rows = 0;
    {
        std::ofstream out(path, std::ios::binary);
        for (int c = 0; c < columns; ++c) out << (c ? "," : "") << "S" << c;
        out << "\n";
        std::string line;
        std::size_t bytes = 0;
        char cell[32];
        while (bytes < 50u * 1024 * 1024) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                std::snprintf(cell, sizeof cell, "%s%.6f", c ? "," : "", rows * 0.001 + c);
                line += cell;
            }
            line += "\n";
            out << line;
            bytes += line.size();
            ++rows;
        }
    }
    Data(path, Columns());
    EXPECT_EQ(TheWorkspace().defaultLength.load(), rows);
    ExpectValues(Values("S0", 1, 2), {0, 0.001});
    ExpectValues(Values("S19", rows, rows), {(rows - 1) * 0.001 + 19}, 1e-9);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace formatstest
