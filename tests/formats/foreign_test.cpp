// Data files of other statistics packages: Stata, EViews workfiles and MATLAB, each read
// from files their own writers made (a workfile from its byte layout).
#include <zlib.h>

#include <cstring>

#include "damage.h"
#include "fixture.h"
#include "formats/mat.h"
#include "formats/wf1.h"

namespace formatstest {
namespace {

DataRequest Read(const char* format, Entry start, Entry end, std::vector<SERIES*> series = {}) {
    DataRequest q;
    q.format = format;
    q.organization = 1;  // asked for rows: these files are always read by columns
    q.start = start;
    q.end = end;
    q.listGiven = !series.empty();
    q.series = std::move(series);
    return q;
}

class ForeignTest : public Workspace {
protected:
    // Series of the names, made so that a read can list them.
    static std::vector<SERIES*> Made(std::initializer_list<const char*> names) {
        std::vector<SERIES*> out;
        for (const char* n : names) out.push_back(MakeSeries(n, 1, {0}));
        return out;
    }
};

// The reader's file calendar after a read of the whole file.
template <class Reader>
CalendarInfo FileCalendarOf(const std::string& path, int& fileDates) {
    CreateNamedUnit("DETECT", path.c_str(), 0);
    Reader reader;
    reader.SetUnit(OpenUnit("DETECT", kOpenReadBinary));
    struct Nothing final : EDataTarget {} target;
    reader.target = &target;
    reader.ReadInto(target);
    fileDates = reader.fileDates;
    return reader.fileCalendar;
}

// --- Stata ---

TEST_F(ForeignTest, StataFilesOfPandasInBothByteOrders) {
    // make_dta.py: release 114; NaN written as Stata's missing; 5e307 and 1.5e38 lie below
    // the missing codes (2^1023 and 2^127) and are values.
    for (const char* file : {"dta/pandas_le.dta", "dta/pandas_be.dta"}) {
        SCOPED_TRACE(file);
        ResetSeriesTable();
        Data(Fixture(file), Read("DTA", 1, 5, Made({"GDP", "SMALL", "COUNT", "BIG", "RATE"})));
        ExpectValues(Values("GDP", 1, 5), {100.5, 101.25, NA, 5e307, -3.5});
        ExpectValues(Values("SMALL", 1, 5), {-5, 100, 0, 7, 1});
        ExpectValues(Values("COUNT", 1, 5), {32740, -32767, 12, 0, 5});
        ExpectValues(Values("BIG", 1, 5), {2147483620, -7, 0, 1, 2});
        ExpectValues(Values("RATE", 1, 5), {0.25, NA, 1.5, static_cast<double>(1.5e38f), 3}, 1e-7);
    }
    // The first missing code of an int.
    Data(Fixture("dta/pandas_missing.dta"), Read("DTA", 1, 5, Made({"COUNT"})));
    ExpectValues(Values("COUNT", 1, 5), {32740, -32767, 12, NA, 5});
    // The string column is no series: its texts are warned and missing.
    captured.clear();
    Data(Fixture("dta/pandas_le.dta"), Read("DTA", 1, 5, Made({"LABEL"})));
    EXPECT_NE(captured.find("1809"), std::string::npos) << captured;
}

TEST_F(ForeignTest, StataFilesOfROfThreeReleases) {
    // make_dta.R: releases 115 (haven), 110 and 108 (foreign, type letters in 108).
    for (const char* file : {"dta/haven_v12.dta", "dta/foreign_v7.dta", "dta/foreign_v6.dta"}) {
        SCOPED_TRACE(file);
        ResetSeriesTable();
        Data(Fixture(file), Read("DTA", 1, 4, Made({"GDP", "COUNT"})));
        ExpectValues(Values("GDP", 1, 4), {100.5, 101.25, NA, -3.5});
        ExpectValues(Values("COUNT", 1, 4), {7, NA, -32767, 32740});
    }
}

TEST_F(ForeignTest, StataFilesThatCannotBeReadAreRefused) {
    const std::string good = FileText(Fixture("dta/pandas_le.dta"));
    const std::string path = TempPath("bad.dta");
    const struct {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"the tagged layout of release 117", "<stata_dta><header><release>117</release>", 1847},
        {"the tagged layout of release 119", "<stata_dta><header><release>119</release><byteorder>", 1847},
        {"a tagged layout without its release", "<stata_dta><header><release></release>", 1819},
        {"too short", good.substr(0, 9), 1819},
        {"cut inside the descriptors", good.substr(0, 200), 1819},
        {"cut inside the observations", good.substr(0, good.size() - 30), 1820},
        {"an unknown type code", std::string(good).replace(109, 1, 1, static_cast<char>(250)), 1819},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes);
        EXPECT_EQ(Raised([&] { Data(path, Read("DTA", 1, 5)); }), c.code);
    }
    // A later release is named, not called an invalid file.
    captured.clear();
    WriteFile(path, "<stata_dta><header><release>118</release>");
    EXPECT_EQ(Raised([&] { Data(path, Read("DTA", 1, 5)); }), 1847);
    EXPECT_NE(captured.find("DATA cannot read Stata files of release 118 (releases 104 to 116 are read)"),
              std::string::npos) << captured;
}

// --- EViews workfiles ---

TEST_F(ForeignTest, WorkfileSeriesAndCalendar) {
    // make_wf1.py: quarterly from 1990:2; an object that is no series comes first.
    int dates = 0;
    const CalendarInfo c = FileCalendarOf<DataWF1>(Fixture("wf1/quarterly.wf1"), dates);
    EXPECT_EQ(dates, 1);
    EXPECT_EQ(c.type, kCalPeriodsPerYear);
    EXPECT_EQ(c.frequency, 4);
    EXPECT_EQ(c.startYear, 1990);
    EXPECT_EQ(c.startPeriod, 2);
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    Data(Fixture("wf1/quarterly.wf1"), Read("WF1", 1, 7));
    ExpectValues(Values("GDP", 1, 7), {NA, 100.5, 101, NA, 103.25, 104, 105.5});
    ExpectValues(Values("CPI", 1, 7), {NA, NA, 50, 51.5, 52, 53, NA});
    EXPECT_EQ(Series("C"), nullptr);
    // Undated, its only series the last entry.
    ResetWorkspaceCalendar();
    Data(Fixture("wf1/undated.wf1"), Read("WF1", 1, 3));
    ExpectValues(Values("X", 1, 3), {-1, 0, 2.5});
    const std::string path = TempPath("bad.wf1");
    WriteFile(path, "New MicroTSP Workfil");
    EXPECT_EQ(Raised([&] { Data(path, Read("WF1", 1, 3)); }), 1819);
    std::string other = FileText(Fixture("wf1/undated.wf1"));
    other[4] = 'x';
    WriteFile(path, other);
    EXPECT_EQ(Raised([&] { Data(path, Read("WF1", 1, 3)); }), 1819);
    // Ten series over one block of values (make_wf1.py): damaged.
    EXPECT_EQ(Raised([&] { Data(Fixture("wf1/shared.wf1"), Read("WF1", 1, 3)); }), 1820);
}

// A workfile cut anywhere lacks part of its directory or of a series' values: damaged
// (1820), not a file without the series.
TEST_F(ForeignTest, WorkfilesCutShortAreDamaged) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    const std::string path = TempPath("cut.wf1");
    for (const char* file : {"wf1/quarterly.wf1", "wf1/undated.wf1"}) {
        const std::string good = FileText(Fixture(file));
        for (const std::size_t length : {good.size() / 2, good.size() - 1}) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(length));
            WriteFile(path, good.substr(0, length));
            ResetSeriesTable();
            EXPECT_EQ(Raised([&] { Data(path, Read("WF1", 1, 7)); }), 1820);
            EXPECT_EQ(Raised([&] { Data(path, Read("WF1", 1, 7, {MakeSeries("X", 1, {0})})); }), 1820);
        }
    }
    std::remove(path.c_str());
}

// --- MATLAB ---

TEST_F(ForeignTest, MatFilesGiveOneSeriesAMatrixWithoutSheet) {
    // make_mat.py: plain.mat and its other-byte-order copy; text is no numeric matrix.
    for (const char* file : {"mat/plain.mat", "mat/bigendian.mat"}) {
        SCOPED_TRACE(file);
        ResetSeriesTable();
        Data(Fixture(file), Read("MAT", 1, 10));
        ExpectValues(Values("A", 1, 10), {0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5});
        ExpectValues(Values("B", 1, 10), {0.5, 3.5, 6.5, 9.5, 12.5, 15.5, 18.5, 21.5, 24.5, 27.5});
        ExpectValues(Values("ROW", 1, 2), {100, NA});
        ExpectValues(Values("COUNTS", 1, 3), {40000, 1, 65535});
        ExpectValues(Values("SMALL", 1, 2), {-5, 7});
        EXPECT_EQ(Series("TEXT"), nullptr);
    }
}

TEST_F(ForeignTest, MatSheetReadsOneMatrixColumnByColumn) {
    Data(Fixture("mat/compressed.mat"), [&] {
        DataRequest q = Read("MAT", 1, 40, Made({"LEVEL", "GROWTH"}));
        q.sheet = "GDP_QUARTERLY";
        return q;
    }());
    const std::vector<double> level = Values("LEVEL", 1, 40), growth = Values("GROWTH", 1, 40);
    EXPECT_DOUBLE_EQ(level[0], 1000);
    EXPECT_DOUBLE_EQ(level[39], 1390);
    EXPECT_DOUBLE_EQ(growth[0], -2);
    EXPECT_DOUBLE_EQ(growth[39], 2);
    // Level 4: its matrices are listed like the others.
    DataRequest x = Read("MAT", 1, 5, Made({"X1", "X2"}));
    x.sheet = "x";
    Data(Fixture("mat/level4.mat"), x);
    ExpectValues(Values("X1", 1, 5), {0, 3, 6, 9, 12});
    ExpectValues(Values("X2", 1, 5), {1.5, 4.5, 7.5, 10.5, 13.5});
    Data(Fixture("mat/level4.mat"), Read("MAT", 1, 3));
    ExpectValues(Values("Y", 1, 3), {1, -2, 3});
    // A matrix that is not in the file.
    captured.clear();
    DataRequest none = Read("MAT", 1, 5, Made({"Z"}));
    none.sheet = "nosuch";
    EXPECT_EQ(Raised([&] { Data(Fixture("mat/compressed.mat"), none); }), 1819);
    EXPECT_NE(captured.find("Can't find matrix nosuch"), std::string::npos) << captured;
}

TEST_F(ForeignTest, MatFilesCutShortAreDamaged) {
    // Each fixture cut at half its length, and just before its end: a matrix is no longer
    // all there, which is a damaged file (1820), not a matrix missing from it.
    for (const char* file : {"mat/plain.mat", "mat/bigendian.mat", "mat/level4.mat", "mat/compressed.mat"}) {
        const std::string good = FileText(Fixture(file));
        for (const std::size_t length : {good.size() / 2, good.size() - 1}) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(length));
            const std::string path = TempPath("cut.mat");
            WriteFile(path, good.substr(0, length));
            ResetSeriesTable();
            EXPECT_EQ(Raised([&] { Data(path, Read("MAT", 1, 10)); }), 1820);
            DataRequest one = Read("MAT", 1, 10, Made({"X"}));
            one.sheet = "b";
            EXPECT_EQ(Raised([&] { Data(path, one); }), 1820);
        }
    }
}

TEST_F(ForeignTest, MatCompressedStreamsThatDoNotInflateEndInAnError) {
    std::string bytes = FileText(Fixture("mat/compressed.mat"));
    // The first compressed element's stream starts after the 128-byte header and its tag.
    const std::string path = TempPath("corrupt.mat");
    std::string corrupt = bytes;
    for (std::size_t i = 140; i < 170; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    WriteFile(path, corrupt);
    EXPECT_EQ(Raised([&] { Data(path, Read("MAT", 1, 10)); }), 1820);
    // Cut short inside the stream.
    std::uint32_t count;
    std::memcpy(&count, bytes.data() + 132, 4);
    std::string cut = bytes.substr(0, 136) ;
    cut.append(bytes.substr(136, count / 2));
    std::uint32_t half = count / 2;
    std::memcpy(cut.data() + 132, &half, 4);
    WriteFile(path, cut);
    EXPECT_EQ(Raised([&] { Data(path, Read("MAT", 1, 10)); }), 1820);
    // A stream that would expand without bound is stopped at the limit.
    std::vector<unsigned char> zeros(std::size_t{1} << 22, 0), packed(compressBound(zeros.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedSize, zeros.data(), zeros.size()), Z_OK);
    EXPECT_EQ(Raised([&] { InflateMatlabElement(packed.data(), packedSize, std::size_t{1} << 20); }), 1820);
    EXPECT_EQ(InflateMatlabElement(packed.data(), packedSize, std::size_t{1} << 23).size(), zeros.size());
    // Neither level.
    WriteFile(path, "not a matrix file at all, not even close");
    EXPECT_EQ(Raised([&] { Data(path, Read("MAT", 1, 10)); }), 1819);
}

TEST_F(ForeignTest, DamagedFilesEndInNumberedErrors) {
    // The short run of what fuzz_formats does at length (tools/fuzz.sh formats).
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"DTA", {Fixture("dta/pandas_le.dta"), Fixture("dta/pandas_be.dta"), Fixture("dta/foreign_v6.dta")}},
        {"WF1", {Fixture("wf1/quarterly.wf1"), Fixture("wf1/undated.wf1")}},
        {"MAT", {Fixture("mat/plain.mat"), Fixture("mat/compressed.mat"), Fixture("mat/bigendian.mat"), Fixture("mat/level4.mat")}},
    };
    std::uint32_t seed = 21;
    for (const auto& [format, files] : cases) {
        SCOPED_TRACE(format);
        ExpectDamageHandled(files, TempPath("fuzz.bin"), 200, seed++, [&](const std::string& p) { Data(p, Read(format, 1, 10)); });
        ExpectDamageHandled(files, TempPath("fuzz.bin"), 50, seed++, [&](const std::string& p) {
            DataRequest q = Read(format, 1, 10, {MakeSeries("X", 1, {0}), MakeSeries("Y", 1, {0})});
            q.sheet = "b";
            Data(p, q);
        });
    }
}

}  // namespace
}  // namespace formatstest
