// DIF, dBase, FORTRAN-format files and the databank export: files written by other
// programs read, and files written here read back.
#include <cstring>
#include <filesystem>

#include "damage.h"
#include "fixture.h"
#include "core/files.h"
#include "core/state.h"
#include "formats/dbf.h"
#include "formats/fortran.h"
#include "formats/tsp.h"
#include "tests/common/calendars.h"

namespace formatstest {
namespace {

using InterchangeTest = Workspace;

// Series handed to a writer as they are, each with its own calendar and range.
class SeriesList final : public ECopySource {
public:
    // values[0] belongs to entry first, so values must hold last - first + 1 numbers: PLAIN below
    // runs from entry 3 to 5 and carries three.
    struct Item {
        const char* name;
        CalendarInfo calendar;
        Entry first, last;
        std::vector<double> values;
    };
    std::vector<Item> items;
    // The position in items that GetSeries moves on by one at each call. It is not checked against
    // the end, so a writer may ask for no more series than SeriesCount answered.
    std::size_t next = 0;
    // Counting also rewinds the list, so a writer that counts first starts at the first item even
    // if the list was walked before.
    std::int64_t SeriesCount() override {
        next = 0;
        return static_cast<std::int64_t>(items.size());
    }
    // Takes the next item and makes it the one GetValue reads from. current points into items, so
    // the vector must not be changed while a copy runs. At most 16 characters of the name are
    // copied: income_per_capita, which has 17, loses its last letter.
    void GetSeries(CopySeriesHeader& h, CopyComments&) override {
        const Item& it = items[next++];
        std::strncpy(h.name, it.name, 16);
        h.calendar = it.calendar;
        // The defined range is the whole range, so an NA at either end reaches the writer as a
        // value and is not trimmed away beforehand.
        h.first = h.definedFirst = it.first;
        h.last = h.definedLast = it.last;
        h.nonEmpty = 1;
        current = &it;
    }
    // Entries are numbered by the series' own range, not from 0: for PLAIN, which starts at 3,
    // entry 4 reads values[1], the NA. GetSeries must have been called for the series first, and e
    // must lie within first and last.
    void GetValue(Entry e, CopySeriesHeader& h) override { h.value = current->values[static_cast<std::size_t>(e - current->first)]; }
    int GetOptions(CopyTableOptions& o) override {
        o.organization = 0;
        o.dates = dates;
        return 1;
    }
    // Set by a test before the copy when the file is to have a date column; GetOptions hands it on
    // to the writer.
    int dates = 0;
    const Item* current = nullptr;
};

// --- DIF ---

TEST_F(InterchangeTest, DifWrittenByASpreadsheetReadsWithItsDates) {
    // make_lo_dif.sh: quarterly dates as strings, numbers, an empty cell in each series.
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    // The single 0 only brings the series into being. The read has to extend it to entry 5 and
    // replace that 0, which the comparison of all five values checks.
    SERIES* gdp = MakeSeries("GDP", 1, {0});
    SERIES* cpi = MakeSeries("CPI", 1, {0});
    Data(Fixture("dif/lo_quarterly.dif"), ColumnsOf("DIF", 1, 5, {gdp, cpi}));
    ExpectValues(Values("GDP", 1, 5), {100.5, 101.25, 102, NA, 104.125});
    ExpectValues(Values("CPI", 1, 5), {50.25, NA, 51.75, 52.5, -53});
}

// A DIF file whose data stop before their EOD record was cut short: damaged (1820), not a
// shorter table, wherever the cut falls.
TEST_F(InterchangeTest, DifCutShortIsDamaged) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    const std::string good = FileText(Fixture("dif/lo_quarterly.dif"));
    // The cuts below are counted back from the end of the file, so the fixture must end in exactly
    // these 9 bytes. The assertion stops the test if it does not.
    const std::string tail = "-1,0\nEOD\n";
    ASSERT_EQ(good.substr(good.size() - tail.size()), tail);
    const std::string path = TempPath("cut.dif");
    // The three lengths cut in the middle of the table, just before the closing -1,0 record, and
    // between that -1,0 and its EOD. In the last case the file ends with a complete line, yet is
    // still damaged.
    for (const std::size_t length : {good.size() / 2, good.size() - tail.size(), good.size() - 4}) {
        SCOPED_TRACE("cut to " + std::to_string(length));
        WriteFile(path, good.substr(0, length));
        // Without the reset, a GDP left by an earlier pass would make the null check below fail
        // for the wrong reason. That check holds the reader to storing nothing from a file it
        // refuses.
        ResetSeriesTable();
        EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("DIF", 1, 5)); }), 1820);
        EXPECT_EQ(Series("GDP"), nullptr);
    }
    // Cut after EOD, only its line end lost: all there.
    WriteFile(path, good.substr(0, good.size() - 1));
    Data(path, ColumnsOf("DIF", 1, 5));
    ExpectValues(Values("CPI", 1, 5), {50.25, NA, 51.75, 52.5, -53});
    std::remove(path.c_str());
}

// The shape counts labels as well as numbers: 3 vectors are the dates, X and Y, and 5 tuples are
// the row of names and the four entries.
TEST_F(InterchangeTest, DifWrittenHereDeclaresItsShapeAndReadsBack) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    SERIES* x = MakeSeries("X", 1, {1.5, NA, 3.25, 1e-10});
    SERIES* y = MakeSeries("Y", 1, {-2, 4e20, 0, 7});
    const std::string path = TempPath("back.dif");
    Copy(path, CopyOf("DIF", {x, y}));
    const std::string text = FileText(path);
    EXPECT_EQ(text.rfind("TABLE\n0,1\n\"Tavrel Software\"\nVECTORS\n0,3\n\"\"\nTUPLES\n0,5\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("1,0\n\"1990:01\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 9), "-1,0\nEOD\n");
    // Overwritten with zeros so that the values compared afterwards can only have come from the
    // file.
    MakeSeries("X", 1, {0, 0, 0, 0});
    MakeSeries("Y", 1, {0, 0, 0, 0});
    Data(path, ColumnsOf("DIF", 1, 4));
    ExpectValues(Values("X", 1, 4), {1.5, NA, 3.25, 1e-10});
    ExpectValues(Values("Y", 1, 4), {-2, 4e20, 0, 7});
}

TEST_F(InterchangeTest, DifHeaderAndCellErrors) {
    // One column and two rows, ending where the data begin, so that each case supplies its own
    // records. The last text in this test has four rows under the same head, and all three of its
    // values are read: the reader does not stop at the TUPLES count.
    const std::string head = "TABLE\n0,1\n\"\"\nVECTORS\n0,1\n\"\"\nTUPLES\n0,2\n\"\"\nDATA\n0,0\n\"\"\n";
    // Structure that breaks the format gives 1840, while a header that reaches its data without
    // one of the two sizes gives 1502.
    const struct {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"VECTORS first", "VECTORS\n0,1\n\"\"\nDATA\n0,0\n\"\"\n", 1840},
        {"no TUPLES", "TABLE\n0,1\n\"\"\nVECTORS\n0,1\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n", 1502},
        {"no VECTORS", "TABLE\n0,1\n\"\"\nTUPLES\n0,1\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n", 1502},
        {"no special record", head + "0,5\nV\n", 1840},
        {"a type 2 cell", head + "-1,0\nBOT\n1,0\n\"X\"\n2,0\n\"\"\n", 1840},
        {"the header cut short", "TABLE\n0,1\n", 1840},
    };
    const std::string path = TempPath("bad.dif");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.text);
        EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("DIF", 1, 2)); }), c.code);
    }
    // The value indicators NA and ERROR mark numbers that are not available.
    WriteFile(path, head + "-1,0\nBOT\n1,0\n\"X\"\n-1,0\nBOT\n0,0\nNA\n-1,0\nBOT\n0,0\nERROR\n-1,0\nBOT\n0,4\nV\n-1,0\nEOD\n");
    Data(path, ColumnsOf("DIF", 1, 3));
    ExpectValues(Values("X", 1, 3), {NA, NA, 4});
}

// --- dBase ---

TEST_F(InterchangeTest, DbfWrittenByASpreadsheetReadsItsDatesAndDeletedRecords) {
    // make_lo_dbf.sh: D, N and C fields; the second record of lo_deleted.dbf is deleted.
    for (const char* file : {"dbf/lo_daily.dbf", "dbf/lo_deleted.dbf"}) {
        SCOPED_TRACE(file);
        ResetSeriesTable();
        // Entries 1 to 3 are Thursday 15, Friday 16 and Monday 19 March 2001. Both files must give
        // the same three values, so a deleted record may neither be stored nor push the later ones
        // along.
        SetCalendar(kCalDaysPerWeek, 5, 2001, 3, 15);
        SERIES* gdp = MakeSeries("GDP", 1, {0});
        // A dBase field name has room for 10 characters, so the series is looked up under the
        // shortened name.
        SERIES* income = MakeSeries("INCOME_PER", 1, {0});
        Data(Fixture(file), ColumnsOf("DBF", 1, 3, {gdp, income}));
        ExpectValues(Values("GDP", 1, 3), {100.5, 101.25, 102});
        // The spreadsheet wrote its empty cell as 0.
        ExpectValues(Values("INCOME_PER", 1, 3), {50.25, 0, 51.75});
    }
    // The file's dates: weekdays from 2001:03:15.
    DataDBF reader;
    CreateNamedUnit("DETECT", Fixture("dbf/lo_daily.dbf").c_str(), 0);
    reader.SetUnit(OpenUnit("DETECT", kOpenReadBinary));
    // A target that overrides nothing: the read is run only for what the reader learns about the
    // dates, and no series is touched.
    struct Nothing final : EDataTarget {} target;
    reader.target = &target;
    reader.ReadInto(target);
    EXPECT_EQ(reader.fileDates, 1);
    EXPECT_EQ(reader.fileCalendar.type, kCalDaysPerWeek);
    EXPECT_EQ(reader.fileCalendar.base, DayNumberOf(2001, 3, 15));
}

// Checks the bytes themselves, since a round trip alone would not notice a header that the writer
// and reader here both got wrong in the same way.
TEST_F(InterchangeTest, DbfWrittenHereHasTheHeaderItDeclares) {
    SetCalendar(kCalEveryNDays, 1, 2001, 3, 15);
    // Copied after SetCalendar, so the series carries the same daily calendar that the read at the
    // end of the test uses.
    CalendarInfo daily = TheWorkspace().calendar;
    SeriesList list;
    list.dates = 1;
    list.items = {{"income_per_capita", daily, 1, 3, {1.5, NA, -2.25}}};
    const std::string path = TempPath("out.dbf");
    CreateNamedUnit("COPY", path.c_str(), kUnitWrite | kUnitTruncate);
    CopyDBF writer;
    writer.SetPicture("%12.4lf");  // a field 12 wide
    writer.SetUnit(OpenUnit("COPY", kOpenWriteBinary));
    writer.Copy(list);
    const std::string b = FileText(path);
    // 97 is the 32-byte file header, two field descriptors of 32 and one end byte. A record is 21:
    // the deletion flag, 8 for the date and 12 for the number. With three records and the end mark
    // the file has at least 161 bytes, which the indexing below depends on.
    ASSERT_GE(b.size(), 97u + 3 * 21 + 1);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(static_cast<unsigned char>(b[4]), 3u);                                  // records
    EXPECT_EQ(static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8, 97);   // header length
    EXPECT_EQ(static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8, 21);  // record length
    // Descriptors start at 32 and 64. Within each, the name is at 0, the type at 11, the width at
    // 16 and the decimals at 17.
    EXPECT_EQ(std::string(b.data() + 32, 4), "DATE");
    EXPECT_EQ(b[32 + 11], 'D');
    EXPECT_EQ(b[32 + 16], 8);
    // Built from a pointer without a length, so it reads up to the zero byte: this also checks
    // that the 10-letter name is terminated inside its 11 bytes.
    EXPECT_EQ(std::string(b.data() + 64), "INCOME_PER");
    EXPECT_EQ(b[64 + 11], 'N');
    EXPECT_EQ(b[64 + 16], 12);
    EXPECT_EQ(b[64 + 17], 4);  // the decimals of the number format, as the values have them
    EXPECT_EQ(b[32 + 17], 0);
    EXPECT_EQ(b[96], 0x0D);
    // The leading blank is the deletion flag of a live record. The number is right-justified in
    // its 12 places, and a missing value is 12 blanks, which the read below must turn back into NA
    // and not 0.
    EXPECT_EQ(b.substr(97, 21), " 20010315      1.5000");
    EXPECT_EQ(b.substr(97 + 21, 21), " 20010316            ");
    EXPECT_EQ(b.substr(97 + 42, 21), " 20010317     -2.2500");
    EXPECT_EQ(b.back(), 0x1A);
    // And back.
    MakeSeries("INCOME_PER", 1, {0, 0, 0});
    Data(path, ColumnsOf("DBF", 1, 3));
    ExpectValues(Values("INCOME_PER", 1, 3), {1.5, NA, -2.25});
}

TEST_F(InterchangeTest, DbfQuarterlyDatesAreTextAndWideValuesKeepTheirValue) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    SERIES* s = MakeSeries("X", 1, {123456789012345.0, 0.5});
    const std::string path = TempPath("q.dbf");
    Copy(path, CopyOf("DBF", {s}));
    const std::string b = FileText(path);
    // A dBase D field holds a full day as yyyymmdd, which a quarter does not have, so the date
    // goes into a character field.
    EXPECT_EQ(b[32 + 11], 'C');
    // The default number format, %lf, has six decimals: the field declares them, so that
    // other programs read 0.5 (R's read.dbf takes an N field without decimals as integers).
    EXPECT_EQ(b[64 + 11], 'N');
    EXPECT_EQ(b[64 + 17], 6);
    MakeSeries("X", 1, {0, 0});
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    Data(path, ColumnsOf("DBF", 1, 2));
    ExpectValues(Values("X", 1, 2), {123456789012345.0, 0.5}, 1e-9);
}

TEST_F(InterchangeTest, DbfNumberFieldsThatHoldNoNumberWarn) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    SERIES* s = MakeSeries("X", 1, {1.5, 2.5, 3.5});
    const std::string path = TempPath("words.dbf");
    // Written without dates, so that a record is nothing but the flag and the one number, and
    // everything after the flag can be replaced.
    Copy(path, CopyOf("DBF", {s}, false));
    const std::string good = FileText(path);
    // One N field a record, after the deletion flag: the second record's is replaced.
    const std::size_t header = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9]) << 8;
    const std::size_t record = static_cast<unsigned char>(good[10]) | static_cast<unsigned char>(good[11]) << 8;
    // Words, a number too large for a double, a filled field, digits with letters after them, and
    // a word that C number parsing would accept: each must end as missing, not as a partial or
    // non-finite value.
    for (const char* field : {"abc", "1e999", "*****", "12abc", "nan"}) {
        SCOPED_TRACE(field);
        std::string bad = good;
        std::string text(record - 1, ' ');
        // Puts the word at the right end of the blank field, where a number would stand.
        text.replace(text.size() - std::strlen(field), std::strlen(field), field);
        // header + record is the start of the second record; the 1 steps over its deletion flag,
        // which must stay as it is or the record could be taken for a deleted one.
        bad.replace(header + record + 1, record - 1, text);
        WriteFile(path, bad);
        captured.clear();
        MakeSeries("X", 1, {0, 0, 0});
        Data(path, ColumnsOf("DBF", 1, 3));
        ExpectValues(Values("X", 1, 3), {1.5, NA, 3.5});
        EXPECT_NE(captured.find(std::string("## Warning 1809. ") + field + " at line 3 is not a number that can be stored: series X is missing at 1990:02"),
                  std::string::npos)
            << captured;
    }
}

TEST_F(InterchangeTest, DbfHeadersThatAreNotDbaseAreRefused) {
    std::string good = FileText(Fixture("dbf/lo_daily.dbf"));
    // Byte 0 is the version; bytes 2 and 3 are the month and day of the last update, tried just
    // outside 1 to 12 and 1 to 31.
    const struct {
        int at;
        char value;
    } cases[] = {{0, 2}, {2, 13}, {2, 0}, {3, 0}, {3, 32}, {32 + 16, 0}};  // the last: a field of width 0
    const std::string path = TempPath("bad.dbf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::string bad = good;
        bad[static_cast<std::size_t>(c.at)] = c.value;
        WriteFile(path, bad);
        EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("DBF", 1, 3)); }), 1819);
    }
    // 20 bytes are less than the fixed 32-byte header, so the file ends before the first
    // descriptor.
    WriteFile(path, good.substr(0, 20));
    EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("DBF", 1, 3)); }), 1819);
}

TEST_F(InterchangeTest, DbfRecordsFewerThanTheHeaderCountsAreDamage) {
    // lo_daily.dbf: a 161-byte header, 3 records of 26 bytes, then the end mark 0x1A.
    const std::string good = FileText(Fixture("dbf/lo_daily.dbf"));
    // 161 + 3 * 26 + 1 = 240. The cut lengths below are worked out from these sizes, so another
    // fixture would need other numbers: 213, for example, is 161 + 2 * 26, the end of the second
    // record.
    ASSERT_EQ(good.size(), 240u);
    std::string huge = good;
    // The record count is at bytes 4 to 7, low byte first. The length 4 is needed because the
    // literal begins with a zero byte, where a plain C string would end.
    huge.replace(4, 4, std::string("\x00\x00\x00\x80", 4));  // 2^31 records
    const struct {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"whole, without the end mark", good.substr(0, 239), 0},
        {"one record short", good.substr(0, 213), 1820},
        {"cut inside the second record", good.substr(0, 161 + 26 + 13), 1820},
        {"no records at all", good.substr(0, 161), 1820},
        {"a count of 2^31 records", huge, 1820},
    };
    const std::string path = TempPath("short.dbf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes);
        ResetSeriesTable();
        captured.clear();
        // Raised gives 0 when nothing is raised, which is the answer expected for the file that
        // lacks only its end mark.
        EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("DBF", 1, 3)); }), c.code);
        if (c.code == 1820) {
            EXPECT_NE(captured.find("DBF file is damaged: the records end before the number the header gives"),
                      std::string::npos) << captured;
        }
    }
}

// --- FORTRAN formats ---

TEST_F(InterchangeTest, FortranFilesWrittenByGfortranRead) {
    // make_fortran.sh: (3F10.2) with three and with four values an entry.
    const char* const names[] = {"A", "B", "C", "D"};
    std::vector<SERIES*> s;
    for (const char* name : names) s.push_back(MakeSeries(name, 1, {0}));
    const std::vector<double> a = {1.25, 2.5, 3.75, 5}, b = {-99.5, -98.5, -97.5, -96.5}, c = {1000, 500, 333.33, 250},
                              d = {0.01, 0.02, 0.03, 0.04};
    Data(Fixture("fortran/three.dat"), ColumnsOf("(3F10.2)", 1, 4, {s[0], s[1], s[2]}));
    ExpectValues(Values("A", 1, 4), a);
    ExpectValues(Values("C", 1, 4), c);
    ResetSeriesTable();
    // The series are made afresh after the reset and their pointers replaced, so none from the old
    // table is passed on.
    for (std::size_t k = 0; k < 4; ++k) s[k] = MakeSeries(names[k], 1, {0});
    // Three descriptors for four values: the format starts again for D, and starting again takes a
    // new line, so each entry covers two lines of the file.
    Data(Fixture("fortran/four.dat"), ColumnsOf("(3F10.2)", 1, 4, s));
    ExpectValues(Values("A", 1, 4), a);
    ExpectValues(Values("B", 1, 4), b);
    ExpectValues(Values("D", 1, 4), d);
}

TEST_F(InterchangeTest, FortranFieldsReadAsGfortranReadsThem) {
    // reads_expected.txt holds what gfortran read from the same lines.
    SERIES* i = MakeSeries("I", 1, {0});
    SERIES* j = MakeSeries("J", 1, {0});
    // After BZ a blank inside a number counts as a zero, so a field such as "2 3" is 203, where it
    // would otherwise be 23. The first field comes before BZ and is not affected.
    DataRequest bz = ColumnsOf("(I3,BZ,I3)", 1, 1, {i, j});
    Data(Fixture("fortran/bz.dat"), bz);
    ExpectValues(Values("I", 1, 1), {1});
    ExpectValues(Values("J", 1, 1), {203});
    SERIES* x = MakeSeries("X", 1, {0});
    // In F6.2, digits without a point have their last two taken as decimals, so 1234 is 12.34. A
    // point in the field overrides this, and 12.5 stays as it is.
    Data(Fixture("fortran/implied.dat"), ColumnsOf("(F6.2)", 1, 2, {x}));
    ExpectValues(Values("X", 1, 2), {12.34, 12.5});
    EXPECT_EQ(FileText(Fixture("fortran/reads_expected.txt")), "1 203\n12.3400 12.5000\n");
    // A blank field is 0, or missing when blanks are missing values.
    const std::string path = TempPath("blank.dat");
    WriteFile(path, "  1.5\n     \n");
    Data(path, ColumnsOf("(F5.1)", 1, 2, {x}));
    ExpectValues(Values("X", 1, 2), {1.5, 0});
    DataRequest missing = ColumnsOf("(F5.1)", 1, 2, {x});
    // The same file and format as just before, so the flag alone turns the second entry from 0
    // into NA.
    missing.blankIsMissing = true;
    Data(path, missing);
    ExpectValues(Values("X", 1, 2), {1.5, NA});
}

TEST_F(InterchangeTest, FortranFormatErrors) {
    // 1826 is for parentheses that do not balance or text after the closing one, 1825 for a
    // descriptor that is unknown, incomplete or out of range (F2.5 has more decimals than places),
    // and 1822 for a format that can take no value.
    const struct {
        const char* format;
        int code;
    } cases[] = {
        {"(F10.2", 1826}, {"(X)", 1822},     {"(F10)", 1825},  {"(F5.1,'abc)", 102}, {"(0Habc,F5.1)", 1824},
        {"(F5.1,Q3)", 1825}, {"(BQ,F5.1)", 1825}, {"(F2.5)", 1825}, {"(F5.1))", 1826},     {"(F999.1)", 1825},
        {"(F5.1)(I3)", 1826}, {"(I)", 1825},
    };
    SERIES* x = MakeSeries("X", 1, {0});
    const std::string path = TempPath("any.dat");
    WriteFile(path, "1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Raised([&] { Data(path, ColumnsOf(c.format, 1, 1, {x})); }), c.code);
    }
    // A group without a data descriptor that reversion would go round without end.
    EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("(F1.0,(X))", 1, 3, {x, MakeSeries("Y", 1, {0})})); }), 1822);
}

TEST_F(InterchangeTest, FortranOutputLaysOutFieldsAndRefusesCellsItCannotWrite) {
    SERIES* x = MakeSeries("X", 1, {1.25, NA, -3});
    SERIES* y = MakeSeries("Y", 1, {123456, 2, 3});
    const std::string path = TempPath("out.txt");
    // The colon ends the line when no value is left, so A3 is never reached. 1.25 lies exactly
    // halfway and prints as 1.2. NA is centred, with the odd blank on its right: one before and
    // two after in a field of 5.
    Copy(path, CopyOf("(2X,F5.1,:,A3)", {x}, false));
    EXPECT_EQ(FileText(path), "    1.2\n   NA  \n   -3.0\n");
    // 123456 does not fit I4, so the field is filled with asterisks and the copy goes on: a number
    // too wide is not an error, unlike a cell of the wrong kind.
    Copy(path, CopyOf("(I4,1X,E10.3)", {y, x}, false));
    EXPECT_EQ(FileText(path), "****  1.250e+00\n   2     NA    \n   3 -3.000e+00\n");
    // Four series through three descriptors: the fourth on a line of its own.
    Copy(path, CopyOf("(3F8.3)", {x, x, x, x}, false));
    // 34 characters are the first entry alone: three fields of 8 and a line end, then one field of
    // 8 and a line end.
    EXPECT_EQ(FileText(path).substr(0, 34), "   1.250   1.250   1.250\n   1.250\n");
    // Text through a number descriptor, a number through A.
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    // With dates on, the first cell of a row is its date label, and that text is what meets F8.2.
    // The A7 further down is just wide enough for 1990:01.
    EXPECT_EQ(Raised([&] { Copy(path, CopyOf("(F8.2)", {x}, true)); }), 1823);
    EXPECT_EQ(Raised([&] { Copy(path, CopyOf("(A8)", {x}, false)); }), 1823);
    Copy(path, CopyOf("(A7,F6.1)", {x}, true));
    EXPECT_EQ(FileText(path), "1990:01   1.2\n1990:02  NA  \n1990:03  -3.0\n");
}

// --- Databank export ---

TEST_F(InterchangeTest, DatabankFilesHoldPeriodLinesAndValues) {
    const std::string folder = TempPath("databank/");
    std::filesystem::create_directories(folder);
    // The export makes one file for each series, named after it, in the current data directory, so
    // the test points that at a folder of its own.
    SetCurrentDataDirectory(folder.c_str());
    CalendarInfo undated;
    CalendarInfo daily;
    daily.type = kCalEveryNDays;
    daily.frequency = 1;
    daily.base = static_cast<std::int32_t>(DayNumberOf(2000, 1, 3));
    SeriesList list;
    // The ranges are chosen to end on a period that can be read off: 40 quarters from 1990:1 end
    // at 1999.4, and 24 months end at 1991.12.
    list.items = {
        {"QUART", PeriodsPerYear(4, 1990, 1), 1, 40, std::vector<double>(40, 1.5)},
        {"MONTH", PeriodsPerYear(12, 1990, 1), 1, 24, std::vector<double>(24, 2)},
        {"ANNUAL", PeriodsPerYear(1, 1990, 1), 1, 10, std::vector<double>(10, 3)},
        {"PLAIN", undated, 3, 5, {1, NA, -2.5}},
        {"DAILY", daily, 1, 2, {7, 8}},
    };
    CopyTSP writer;
    writer.Copy(list);
    // Periods per year give the negated frequency and then the first and last period. Other
    // calendars, DAILY included, give 1 and the number of values: PLAIN has 3 for entries 3 to 5,
    // DAILY has 2. A missing value is written as 1.e+39.
    const struct {
        const char* file;
        const char* start;
    } cases[] = {
        {"QUART.DB", "-4\n1990.1 1999.4\n 1.5\n"},
        {"MONTH.DB", "-12\n1990.01 1991.12\n 2\n"},
        {"ANNUAL.DB", "-1\n1990 1999\n 3\n"},
        {"PLAIN.DB", " 1\n3\n 1\n 1.e+39\n -2.5\n"},
        {"DAILY.DB", " 1\n2\n 7\n 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FileText(folder + c.file).rfind(c.start, 0), 0u) << FileText(folder + c.file);
    }
    // Put back before the folder is removed, so that the setting does not go on naming a folder
    // that is gone.
    SetCurrentDataDirectory("");
    std::filesystem::remove_all(folder);
}

TEST_F(InterchangeTest, DatabankNamesThatLeaveTheDataFolderAreRefused) {
    // Parent folders, both kinds of separator, a drive colon, a leading digit and an empty name:
    // each is refused outright, not altered into a name that would do.
    for (const char* name : {"../X", "A/B", "C:X", "A\\B", "..", "1BAD", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { DatabankFileName(name); }), 1960);
    }
    // Blanks at the end of a name are dropped before the extension is added, so padded names give
    // the same file.
    EXPECT_EQ(DatabankFileName("GDP_Q  "), "GDP_Q.DB");
    // Nothing is written for a refused series.
    const std::string folder = TempPath("refused/");
    std::filesystem::create_directories(folder);
    SetCurrentDataDirectory(folder.c_str());
    SeriesList list;
    list.items = {{"../ESCAPE", PeriodsPerYear(1, 1990, 1), 1, 1, {1}}};
    CopyTSP writer;
    EXPECT_EQ(Raised([&] { writer.Copy(list); }), 1960);
    // The path the name would have led to, one level above the data folder.
    EXPECT_FALSE(std::filesystem::exists(folder + "../ESCAPE.DB"));
    SetCurrentDataDirectory("");
    std::filesystem::remove_all(folder);
}

TEST_F(InterchangeTest, DamagedFilesEndInNumberedErrors) {
    // The short run of what fuzz_formats does at length (tools/fuzz.sh formats).
    const std::set<int> more = {102, 1502, 1822, 1824, 1825, 1826, 1840, 1853};
    ExpectDamageHandled({Fixture("dif/lo_quarterly.dif"), Fixture("readback/written.dif")}, TempPath("fuzz.dif"), 300, 11u,
                        [](const std::string& p) { Data(p, ColumnsOf("DIF", 1, 6)); }, more);
    ExpectDamageHandled({Fixture("dbf/lo_daily.dbf"), Fixture("readback/written.dbf")}, TempPath("fuzz.dbf"), 300, 12u,
                        [](const std::string& p) { Data(p, ColumnsOf("DBF", 1, 6)); }, more);
    // bz.dat was laid out for (I3,BZ,I3), so with (3F10.2) even its undamaged lines do not match
    // the format.
    ExpectDamageHandled({Fixture("fortran/four.dat"), Fixture("fortran/bz.dat")}, TempPath("fuzz.dat"), 200, 13u,
                        [](const std::string& p) {
                            Data(p, ColumnsOf("(3F10.2)", 1, 4, {MakeSeries("A", 1, {0}), MakeSeries("B", 1, {0})}));
                        }, more);
}

}  // namespace
}  // namespace formatstest
