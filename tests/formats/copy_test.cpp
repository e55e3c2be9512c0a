/*
 * Checks what COPY writes to disk in its various formats and what it leaves behind when it fails.
 * A test builds series in the workspace, fills a request and passes it to the fixture's Copy,
 * which binds the COPY unit to a temporary file, runs the request and closes the unit. The file is
 * then compared as text, parsed back into cells or numbers, or read back through DATA. One test
 * bypasses the workspace and drives the CDF writer from a source of its own. The failure tests put
 * known text in the target first, so that a lost or half-written file shows up as changed
 * contents.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "fixture.h"
#include "formats/prn.h"
#include "formats/writer.h"
#include "tests/common/calendars.h"
#include "tests/common/filefaults.h"

namespace formatstest {
namespace {

using CopyTest = Workspace;

// Organization 1 lays each series out as a row, 0 as a column. Dates, picture and range keep the
// defaults of CopyRequest unless the test sets them afterwards.
CopyRequest Request(const char* format, int organization, std::vector<SERIES*> series) {
    CopyRequest q;
    q.format = format;
    q.organization = organization;
    q.series = std::move(series);
    return q;
}

// The expected texts pin down the small differences: PRN and FREE leave a space after the last
// value, CDF and TSD do not, TSD writes the name without quotes, and FREE writes no name at all.
TEST_F(CopyTest, SeriesInRowsInEachDialect) {
    SERIES* gdp = MakeSeries("GDP", 1, {5.1, 6.2});
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"PRN", "\"GDP\" 5.1 6.2 \n"},
        {"CDF", "\"GDP\",5.1,6.2\n"},
        {"TSD", "GDP\t5.1\t6.2\n"},
        {"FREE", "5.1 6.2 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = TempPath("rows.out");
        Copy(path, Request(c.format, 1, {gdp}));
        EXPECT_EQ(FileText(path), c.text);
    }
    // A picture of two decimals.
    CopyRequest pic = Request("CDF", 1, {gdp});
    // Two places after the point pad as well as round: 5.1 becomes 5.10.
    pic.picture = "*.##";
    const std::string path = TempPath("pic.out");
    Copy(path, pic);
    EXPECT_EQ(FileText(path), "\"GDP\",5.10,6.20\n");
    // Formats COPY does not write.
    EXPECT_EQ(Raised([&] { Copy(path, Request("XLSX", 1, {gdp})); }), 1843);
    // Raised gives back the number of the error that ended the call, or 0 if there was none.
    EXPECT_EQ(Raised([&] { Copy(path, Request("FRED", 1, {gdp})); }), 1843);
}

// The cells of an HTML table as COPY writes it: rows from "<TR>" to "</TR>", a cell from
// "<TD ...>" to the next tag; every line of the file is a table tag or a row.
std::vector<std::vector<std::string>> HtmlCells(const std::string& html) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(html);
    std::string line;
    // The checks in this helper are EXPECTs because the fatal ASSERT macros need a function
    // returning void. A malformed table is therefore reported and parsing goes on.
    std::getline(in, line);
    EXPECT_EQ(line, "<TABLE BORDER=1>");
    bool ended = false;
    while (std::getline(in, line)) {
        EXPECT_FALSE(ended) << "text after the table: " << line;
        if (line == "</TABLE>") {
            ended = true;
            continue;
        }
        EXPECT_EQ(line.rfind("<TR>", 0), 0u) << line;
        // Nine characters are the four of "<TR>" plus the five of "</TR>", the shortest row there
        // can be.
        EXPECT_GE(line.size(), 9u);
        EXPECT_EQ(line.substr(line.size() - 5), "</TR>") << line;
        std::vector<std::string> cells;
        // The text of a cell lies between the end of its own tag and the start of the next one.
        // With '>' at 7 and '<' at 11 the cell is the 11 - 7 - 1 = 3 characters from 8. An empty
        // cell has the two side by side and gives an empty string, so it still counts as a column.
        for (std::size_t at = line.find("<TD"); at != std::string::npos;) {
            const std::size_t open = line.find('>', at);
            const std::size_t next = line.find('<', open);
            cells.push_back(line.substr(open + 1, next - open - 1));
            at = line.find("<TD", next);
        }
        rows.push_back(cells);
    }
    EXPECT_TRUE(ended) << "the table is not closed";
    return rows;
}

// The cells of a TeX tabular as COPY writes it: the column format gives the count, every
// row has that many cells "\multicolumn{1}{r}{...}" separated by " & " and ends with "\\".
std::vector<std::vector<std::string>> TexCells(const std::string& tex, std::size_t columns) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(tex);
    std::string line;
    std::getline(in, line);
    std::string format = "\\begin{tabular}{";
    // For three columns this builds "r r r ", including the space before the closing brace.
    for (std::size_t c = 0; c < columns; ++c) format += "r ";
    EXPECT_EQ(line, format + "}");
    // The rows end at an empty line, which is consumed here; the closing line is checked after the
    // loop.
    while (std::getline(in, line) && !line.empty()) {
        EXPECT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\\\\") << line;
        const std::string body = line.substr(0, line.size() - 2);
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            // The head stops before the alignment letter, so any alignment passes; the search for
            // "}{" steps over it to the start of the text.
            const std::string head = "\\multicolumn{1}{";
            EXPECT_EQ(body.compare(at, head.size(), head), 0) << body.substr(at);
            const std::size_t open = body.find("}{", at + head.size());
            // The cell ends at the first closing brace, so this reader suits only texts without
            // braces of their own.
            const std::size_t close = body.find('}', open + 2);
            cells.push_back(body.substr(open + 2, close - open - 2));
            at = close + 1;
            // After the last cell nothing may remain once the two backslashes are cut off.
            // Anything else has to be a separator, which is then skipped.
            if (at >= body.size()) break;
            EXPECT_EQ(body.compare(at, 3, " & "), 0) << body.substr(at);
            at += 3;
        }
        EXPECT_EQ(cells.size(), columns) << line;
        rows.push_back(cells);
    }
    EXPECT_TRUE(std::getline(in, line) && line == "\\end{tabular}") << tex;
    return rows;
}

TEST_F(CopyTest, HtmlAndTexTablesReadBackAsTheSeries) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    // A missing value inside a series' range is NA; a cell outside its range is empty.
    SERIES* gdp = MakeSeries("GDP", 1, {1.5, NA, 3.26});
    // M_1 holds entry 2 only, so its cells at 1990:01 and 1990:03 lie outside its range, while the
    // gap in GDP lies inside. The two kinds of absence must look different in the table.
    SERIES* m1 = MakeSeries("M_1", 2, {-2});
    const std::vector<std::vector<std::string>> columns = {
        {"", "GDP", "M_1"},
        {"1990:01", "1.5", ""},
        {"1990:02", "NA", "-2"},
        {"1990:03", "3.26", ""},
    };
    const std::vector<std::vector<std::string>> rows = {
        {"GDP", "1.5", "NA", "3.26"},
        {"M_1", "", "-2", ""},
    };
    CopyRequest q = Request("HTM", 0, {gdp, m1});
    q.dates = true;
    const std::string path = TempPath("table.htm");
    Copy(path, q);
    EXPECT_EQ(HtmlCells(FileText(path)), columns) << FileText(path);
    // In rows and through the keyword HTML; a TeX table escapes the underscore.
    Copy(path, Request("HTML", 1, {gdp, m1}));
    EXPECT_EQ(HtmlCells(FileText(path)), rows) << FileText(path);
    // The request with dates in columns is used again, so the TeX table must match the same cells
    // as the first HTML table apart from escaping and empty cells.
    q.format = "TEX";
    Copy(path, q);
    std::vector<std::vector<std::string>> escaped = columns;
    escaped[0][2] = "M\\_1";
    for (std::size_t r = 1; r < escaped.size(); ++r)
        for (std::string& cell : escaped[r])
            if (cell.empty()) cell = " ";  // TeX's empty cell; the header's corner is a text
    EXPECT_EQ(TexCells(FileText(path), 3), escaped) << FileText(path);
    // A picture reaches the cells.
    CopyRequest pic = Request("TEX", 1, {gdp});
    pic.picture = "*.#";
    Copy(path, pic);
    // Four columns are the name and three values. The picture rounds 3.26 to 3.3 and leaves NA
    // alone.
    EXPECT_EQ(TexCells(FileText(path), 4), (std::vector<std::vector<std::string>>{{"GDP", "1.5", "NA", "3.3"}}))
        << FileText(path);
}

TEST_F(CopyTest, ColumnsWithDatesAreWhatTheCommittedCsvHolds) {
    // check_copy_csv.py reads the committed file with Python's csv module and checks its
    // cells against these series.
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    SERIES* x = MakeSeries("X", 1, {1.5, 2.5, NA, 4.5, 5.5});
    // Y covers entries 3 to 6 and X 1 to 5, so the table needs six rows, and each series has rows
    // where it holds nothing.
    SERIES* y = MakeSeries("Y", 3, {-1, -2, -3, -4});
    CopyRequest q = Request("CDF", 0, {x, y});
    q.dates = true;
    const std::string path = TempPath("columns.csv");
    Copy(path, q);
    EXPECT_EQ(FileText(path), FileText(Fixture("copy_columns.csv")));
    // And it reads back into the same values.
    MakeSeries("X", 1, {0, 0, 0, 0, 0, 0});
    // Both series are overwritten with zeros over the whole range first. A value or NA found
    // afterwards must therefore have come from the file and not from the series as they were
    // written.
    MakeSeries("Y", 1, {0, 0, 0, 0, 0, 0});
    DataRequest back;
    back.format = "CDF";
    back.organization = 0;
    back.start = 1;
    back.end = 6;
    Data(path, back);
    // The empty cells, such as entry 6 of X and entries 1 and 2 of Y, come back as NA just as the
    // NA inside X does.
    ExpectValues(Values("X", 1, 6), {1.5, 2.5, NA, 4.5, 5.5, NA});
    ExpectValues(Values("Y", 1, 6), {NA, NA, -1, -2, -3, -4});
}

TEST_F(CopyTest, DateLabelsAndSampleSelection) {
    auto firstLabel = [&](int type, int frequency, int year, int period, int day) {
        SetCalendar(type, frequency, year, period, day);
        SERIES* s = MakeSeries("S", 1, {1, 2, 3});
        CopyRequest q = Request("TSD", 0, {s});
        q.dates = true;
        const std::string path = TempPath("labels.tsv");
        Copy(path, q);
        const std::string text = FileText(path);
        // Skips the header line; the label is what stands before the first tab of the second line,
        // for example "1990:01".
        const std::size_t a = text.find('\n') + 1;
        return text.substr(a, text.find('\t', a) - a);
    };
    EXPECT_EQ(firstLabel(kCalPeriodsPerYear, 4, 1990, 1, 1), "1990:01");
    // For this calendar type the period argument is the month, so the first entry is 31 January
    // 1990 and the label gains a day.
    EXPECT_EQ(firstLabel(kCalEveryNDays, 1, 1990, 1, 31), "1990:01:31");
    // The lambda above leaves its last calendar in the workspace, so it has to be cleared before
    // the undated case.
    ResetWorkspaceCalendar();
    {
        SERIES* s = MakeSeries("S", 1, {1, 2, 3});
        CopyRequest q = Request("TSD", 0, {s});
        q.dates = true;  // an undated workspace writes no dates
        const std::string path = TempPath("labels.tsv");
        Copy(path, q);
        // Without a calendar the whole date column is dropped, its header cell included, even
        // though dates were asked for.
        EXPECT_EQ(FileText(path), "S\n1\n2\n3\n");
    }
    // An SMPL selection drops its excluded rows.
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    SERIES* s = MakeSeries("S", 1, {1, 2, 3, 4});
    // The workspace keeps only a pointer to this list, so the array has to outlive the assignment
    // below.
    static Entry skip[] = {2, 3, -3, 0};  // entries 2 and 3 excluded
    TheWorkspace().sampleInForce = 1;
    TheWorkspace().sample.start = 1;
    TheWorkspace().sample.end = 4;
    TheWorkspace().sample.skipList = skip;
    CopyRequest q = Request("CDF", 0, {s});
    q.dates = true;
    const std::string path = TempPath("smpl.csv");
    Copy(path, q);
    // The rows kept carry their own dates: entry 4 is still labelled 1990:04 although it is the
    // second row written.
    EXPECT_EQ(FileText(path), "\"\",\"S\"\n\"1990:01\",1\n\"1990:04\",4\n");
    // Takes the selection out of force again, so that the workspace no longer refers to the list.
    TheWorkspace().sample.skipList = nullptr;
    TheWorkspace().sampleInForce = 0;
}

TEST_F(CopyTest, FreeFormatBreaksLines) {
    std::vector<SERIES*> list;
    for (const char* name : {"A", "B", "C"}) list.push_back(MakeSeries(name, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    const std::string path = TempPath("free.out");
    Copy(path, Request("FREE", 1, list));
    // Five values go on a line. Eight values make one line of five and one of three, and the next
    // series starts on a new line instead of filling up the short one.
    const std::string row = "1 2 3 4 5 \n6 7 8 \n";
    EXPECT_EQ(FileText(path), row + row + row);
}

// A source of series with their own calendars, to lay out mixed frequencies.
struct MixedSource final : ECopySource {
    struct One {
        const char* name;
        CalendarInfo calendar;
        std::vector<double> values;
    };
    std::vector<One> series;
    std::size_t next = 0;
    // Asking for the count also rewinds the source, so the series are handed out from the first
    // one again after each such call.
    std::int64_t SeriesCount() override { return next = 0, static_cast<std::int64_t>(series.size()); }
    void GetSeries(CopySeriesHeader& h, CopyComments&) override {
        One& s = series[next++];
        h.calendar = s.calendar;
        // Entries count from 1, so entry 1 is values[0] and the last entry equals the number of
        // values. The array is built on the vector's own storage, so the source should stay alive
        // and unchanged while a writer uses it.
        h.data = EntryArray<double>(s.values.data(), 1, static_cast<Entry>(s.values.size()));
        h.first = h.definedFirst = 1;
        h.last = h.definedLast = static_cast<Entry>(s.values.size());
        h.nonEmpty = 1;
        std::strcpy(h.name, s.name);
    }
    void GetValue(Entry e, CopySeriesHeader& h) override { h.value = h.data[e]; }
    int GetOptions(CopyTableOptions& o) override { return o.organization = 0, o.dates = 1, 1; }
};

TEST_F(CopyTest, MixedFrequenciesShareOneTable) {
    MixedSource source;
    // Each quarterly value belongs to the first month of its quarter: 10 goes to 1990:01 and 20 to
    // 1990:04, and the months between stay empty. The table takes its rows from the monthly
    // series.
    source.series = {{"M", PeriodsPerYear(12, 1990, 1), {1, 2, 3, 4, 5, 6}}, {"Q", PeriodsPerYear(4, 1990, 1), {10, 20}}};
    CopyDelimited writer(kFormatCdf);
    const std::string path = TempPath("mixed.csv");
    CreateNamedUnit("MIXED", path.c_str(), kUnitWrite | kUnitTruncate);
    writer.SetUnit(OpenUnit("MIXED", kOpenWriteText));
    writer.Copy(source);
    FindUnit("MIXED")->Close();  // the file takes its new contents when its unit closes
    EXPECT_EQ(FileText(path),
              "\"\",\"M\",\"Q\"\n"
              "\"1990:01\",1,10\n\"1990:02\",2,\"\"\n\"1990:03\",3,\"\"\n"
              "\"1990:04\",4,20\n\"1990:05\",5,\"\"\n\"1990:06\",6,\"\"\n");
    MixedSource bad;
    // Twelve months divide evenly into four quarters but not into five periods, and this pair is
    // refused.
    bad.series = {{"M", PeriodsPerYear(12, 1990, 1), {1}}, {"F", PeriodsPerYear(5, 1990, 1), {1}}};
    CopyDelimited writer2(kFormatCdf);
    CreateNamedUnit("MIXED", path.c_str(), kUnitWrite | kUnitTruncate);
    writer2.SetUnit(OpenUnit("MIXED", kOpenWriteText));
    EXPECT_EQ(Raised([&] { writer2.Copy(bad); }), 1854);
}

}  // namespace
}  // namespace formatstest

namespace formatstest {
namespace {

TEST_F(CopyTest, NothingToWriteIsRefusedAndTheFileKept) {
    SERIES* a = MakeSeries("A", 1, {1, 2, 3, 4, 5});
    SERIES* empty = MakeSeries("EMPTY", 1, {NA, NA});
    const struct {
        const char* what;
        // The second case passes kNotGiven for both ends, so the range is left to COPY, which
        // finds only missing values in the series.
        Entry start, end;
        std::vector<SERIES*> series;
        int error;
    } cases[] = {
        {"backwards range", 3, 1, {a}, 511},
        {"series without values", kNotGiven, kNotGiven, {empty}, 1873},
    };
    const std::string path = TempPath("kept.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh for each case, so that one case cannot hide damage done by another.
        WriteFile(path, "keep me\n");
        CopyRequest q = Request("CDF", 0, c.series);
        q.start = c.start;
        q.end = c.end;
        captured.clear();
        EXPECT_EQ(Raised([&] { Copy(path, q); }), c.error);
        EXPECT_EQ(FileText(path), "keep me\n");
        EXPECT_EQ(captured.find("-32765"), std::string::npos) << captured;
    }
}

// A long series: its file in any format is far larger than the size limits below.
std::vector<double> LongValues() {
    std::vector<double> values(20000);
    // The reciprocals 1/3, 1/4, 1/5 and so on mostly need many digits as text. Even at four bytes
    // a value, 20000 of them take 80000 bytes, well over the 32768 allowed below.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.0 / static_cast<double>(i + 3);
    return values;
}

// A COPY that fails half-way (the disk full) leaves the old file byte for byte, and no
// temporary beside it, whatever the format.
TEST_F(CopyTest, AFailedCopyLeavesTheOldFileInEveryFormat) {
    SERIES* x = MakeSeries("X", 1, LongValues());
    const char* const formats[] = {"CDF", "PRN", "TSD", "FREE",     "DIF",   "HTM", "TEX",
                                   "DBF", "WKS", "XLS", "PORTABLE", "BINARY", "VKD"};
    const std::string path = TempPath("full.out");
    const std::string old = "the old contents\n";
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        WriteFile(path, old);
        int error = 0;
        {
            // The limit holds only to the end of this block. The old contents are written before
            // it and the repeated COPY runs after it, both without the limit.
            const testsupport::FileSizeLimit full(32 * 1024);
            error = Raised([&] { Copy(path, Request(format, 0, {x})); });
        }
        EXPECT_EQ(error, 1808);
        EXPECT_EQ(FileText(path), old);
        EXPECT_TRUE(testsupport::TemporariesBeside(path).empty());
        // Without the fault the same COPY replaces the file.
        EXPECT_EQ(Raised([&] { Copy(path, Request(format, 0, {x})); }), 0);
        // Shows that the file does exceed the limit, so the earlier failure came from running out
        // of room.
        EXPECT_GT(FileText(path).size(), 32u * 1024);
    }
}

// A run killed while COPY writes (here by the size limit's signal, as kill -9 would) leaves
// the old file as it was.
TEST_F(CopyTest, AKilledCopyLeavesTheOldFile) {
    SERIES* x = MakeSeries("X", 1, LongValues());
    const std::string path = TempPath("killed.csv");
    const std::string old = "the old contents\n";
    WriteFile(path, old);
    // The child inherits the workspace with the series in it, so it can run COPY at once, while
    // the parent only waits and looks at the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; the hard limit is passed back as it was read.
        limit.rlim_cur = 100 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        // The default action ends the process. With the signal ignored or handled, the write would
        // return an error instead, which is the case the test before this one covers.
        signal(SIGXFSZ, SIG_DFL);
        Raised([&] { Copy(path, Request("CDF", 0, {x})); });
        // Reached only if the signal did not come; the parent then sees a normal exit and its
        // WIFSIGNALED check fails. _exit keeps the child from going on into the rest of the test
        // program.
        _exit(0);
    }
    int status = 0;
    // The child must be finished before the file is judged, and a failed wait would leave status
    // meaningless.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(FileText(path), old);
    // A killed process cannot remove its own temporary, so leftovers are allowed here and cleared
    // away by the parent.
    for (const std::string& left : testsupport::TemporariesBeside(path))
        std::remove((testing::TempDir() + left).c_str());
}

// Without a picture the text formats write each value so that it reads back exactly; a
// picture still decides.
TEST_F(CopyTest, TheDefaultPictureKeepsEveryValue) {
    // The values strain a fixed number of digits from several sides: 1/3 needs sixteen of them,
    // 1e300 is huge, and 5e-324 is the smallest positive double.
    const std::vector<double> values = {3.3e-7, 0.1, 1.0 / 3.0, -2.5, 1e300, 123456789.125, 5e-324};
    SERIES* v = MakeSeries("V", 1, values);
    const struct {
        const char* format;
        char separator;
    } cases[] = {{"CDF", ','}, {"TSD", '\t'}, {"PRN", ' '}, {"FREE", ' '}};
    const std::string path = TempPath("exact.out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Copy(path, Request(c.format, 1, {v}));
        std::string text = FileText(path);
        // Separators, quotes and line ends all become spaces, so one loop over words reads all
        // four formats, including the broken lines of FREE.
        for (char& ch : text)
            if (ch == c.separator || ch == '"' || ch == '\n') ch = ' ';
        std::istringstream in(text);
        std::string word;
        if (std::strcmp(c.format, "FREE") != 0) in >> word;  // the name
        std::vector<double> read;
        while (in >> word) read.push_back(std::strtod(word.c_str(), nullptr));
        ASSERT_EQ(read.size(), values.size()) << FileText(path);
        // Compared for exact equality, since a tolerance would hide a lost last digit.
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(read[i], values[i]) << word;
    }
    Copy(path, Request("CDF", 1, {v}));
    EXPECT_EQ(FileText(path), "\"V\",3.3e-07,0.1,0.3333333333333333,-2.5,1e+300,123456789.125,5e-324\n");
    CopyRequest pic = Request("CDF", 1, {v});
    pic.picture = "*.####";
    Copy(path, pic);
    // Only the start of the line is compared. With four decimals 3.3e-7 is written as 0.0000, so a
    // picture may lose what the default keeps.
    EXPECT_EQ(FileText(path).rfind("\"V\",0.0000,0.1000,0.3333,-2.5000,", 0), 0u) << FileText(path);
}

// DBF field names keep 10 characters: names that differ only after them are told.
TEST_F(CopyTest, DbfFieldNamesThatClashAreTold) {
    // GROWTH_RATE_A and GROWTH_RATE_B both shorten to GROWTH_RAT, while GROWTH_C has eight
    // characters and stays whole.
    SERIES* a = MakeSeries("GROWTH_RATE_A", 1, {1, 2});
    SERIES* b = MakeSeries("GROWTH_RATE_B", 1, {3, 4});
    SERIES* c = MakeSeries("GROWTH_C", 1, {5, 6});
    const std::string path = TempPath("clash.dbf");
    captured.clear();
    Copy(path, Request("DBF", 0, {a, c}));
    EXPECT_EQ(captured.find("1885"), std::string::npos) << captured;
    // The clashing series are first and last with another between them, so comparing neighbours
    // alone would not find the pair. The output was not cleared since the first COPY, which the
    // check above requires to be free of the message.
    Copy(path, Request("DBF", 0, {a, c, b}));
    EXPECT_NE(captured.find("1885"), std::string::npos) << captured;
    EXPECT_NE(captured.find("Series GROWTH_RATE_A and GROWTH_RATE_B are both field GROWTH_RAT"), std::string::npos)
        << captured;
}

}  // namespace
}  // namespace formatstest
