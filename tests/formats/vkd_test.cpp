// The native data file: fixtures built by tests/formats/data/vkd/vkd_fixtures.py from the
// record layout alone, the record layer's chains, damaged files and a mutation loop.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/dates.h"
#include "fixture.h"
#include "formats/vkdfile.h"
#include "core/files.h"
#include "formats/dedit.h"
#include "language/interp.h"
#include "tests/common/filefaults.h"

namespace formatstest {
namespace {

using VkdTest = Workspace;

std::string VkdFixture(const char* name) { return Fixture("vkd/") + name; }

void Put32(std::string& bytes, std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k));
}

// A file opened for reading and writing, closed at the end of the scope.
struct Stream {
    explicit Stream(const std::string& path, const char* mode = "r+b") : f(std::fopen(path.c_str(), mode)) {}
    ~Stream() {
        if (f) std::fclose(f);
    }
    std::FILE* f;
};

struct SeriesSeen {
    std::string name;
    CalendarInfo calendar;
    std::vector<double> values;
    std::vector<std::string> comments;
};

// Every series of an open file in directory order, with its values.
std::vector<SeriesSeen> Walk(VkdFile& file) {
    std::vector<SeriesSeen> out;
    std::int64_t steps = 0;
    for (std::int32_t n = file.NextSeriesRecord(0, steps); n != 0; n = file.NextSeriesRecord(n, steps)) {
        file.SelectSeries(n);
        SeriesSeen s;
        char name[17];
        file.SeriesName(name);
        s.name = name;
        s.calendar = file.Series().calendar;
        s.values.resize(static_cast<std::size_t>(file.Series().valueCount));
        file.ReadValues(file.Series().valueCount, s.values.data());
        char lines[2][81];
        for (int k = 0, count = file.GetSeriesComments(lines); k < count; ++k) s.comments.push_back(lines[k]);
        out.push_back(s);
    }
    return out;
}

std::vector<double> Range(double first, double step, int count) {
    std::vector<double> v;
    for (int k = 0; k < count; ++k) v.push_back(first + step * k);
    return v;
}

TEST_F(VkdTest, BuiltFixturesReadWithTheirCalendarsNamesAndComments) {
    Stream v4(VkdFixture("v4.vkd"), "rb");
    VkdFile file;
    ASSERT_TRUE(file.OpenExisting(v4.f));
    EXPECT_EQ(file.Version(), 4);
    std::vector<SeriesSeen> s = Walk(file);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "GDP");
    EXPECT_EQ(s[0].calendar.type, kCalPeriodsPerYear);
    EXPECT_EQ(s[0].calendar.frequency, 4);
    EXPECT_EQ(s[0].calendar.startYear, 1990);
    EXPECT_EQ(s[0].calendar.startPeriod, 3);
    std::vector<double> gdp = Range(1.5, 1, 33);
    gdp[5] = NA;
    ExpectValues(s[0].values, gdp);
    EXPECT_EQ(s[0].comments, (std::vector<std::string>{std::string("Gross product").append(67, ' '), std::string("Second line").append(69, ' ')}));
    EXPECT_EQ(s[1].name, "U");
    EXPECT_EQ(s[1].calendar.type, kCalUndated);
    ExpectValues(s[1].values, {10, 20, 30});
    EXPECT_EQ(s[2].name, "M");
    EXPECT_EQ(s[2].calendar.frequency, 12);
    ExpectValues(s[2].values, Range(-1, -1, 31));

    Stream v3(VkdFixture("v3.vkd"), "rb");
    VkdFile old;
    ASSERT_TRUE(old.OpenExisting(v3.f));
    EXPECT_EQ(old.Version(), 3);
    s = Walk(old);
    ASSERT_EQ(s.size(), 4u);
    const struct {
        const char* name;
        int type, frequency, panelKind, perIndividual, labelWidth, year;
        std::int64_t base;
        std::vector<double> values;
    } want[] = {
        {"ANNUAL", kCalPeriodsPerYear, 1, 0, 0, 0, 1985, 0, {1, 2, 3, 4}},
        {"LONGNAME", kCalDaysPerWeek, 5, 0, 0, 0, 1990, DayNumber(1990, 1, 3), {7, 8, 9}},
        {"PANEL", kCalIrregular, 1, kPanelIndividuals, 3, 1, 1, 1, Range(0.5, 0.5, 6)},
        {"PLAIN", kCalUndated, 1, 0, 0, 0, 1, 1, {100, 200}},
    };
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(want[k].name);
        EXPECT_EQ(s[k].name, want[k].name);
        EXPECT_EQ(s[k].calendar.type, want[k].type);
        EXPECT_EQ(s[k].calendar.frequency, want[k].frequency);
        EXPECT_EQ(s[k].calendar.panelKind, want[k].panelKind);
        EXPECT_EQ(s[k].calendar.entriesPerIndividual, want[k].perIndividual);
        EXPECT_EQ(s[k].calendar.labelWidth, want[k].labelWidth);
        EXPECT_EQ(s[k].calendar.startYear, want[k].year);
        EXPECT_EQ(s[k].calendar.base, want[k].base);
        ExpectValues(s[k].values, want[k].values);
    }
    EXPECT_EQ(s[0].comments, std::vector<std::string>{"Old file"});
}

TEST_F(VkdTest, TwoOpenFilesReadValueByValueKeepTheirOwnPlaces) {
    // The same file opened twice, its first series (two records) read in turn with its
    // last (M): each file follows its own chain.
    Stream a(VkdFixture("v4.vkd"), "rb"), b(VkdFixture("v4.vkd"), "rb");
    VkdFile gdp, m;
    ASSERT_TRUE(gdp.OpenExisting(a.f));
    ASSERT_TRUE(m.OpenExisting(b.f));
    std::int64_t steps = 0;
    gdp.SelectSeries(gdp.NextSeriesRecord(0, steps));
    steps = 0;
    std::int32_t last = 0;
    for (std::int32_t n = m.NextSeriesRecord(0, steps); n != 0; n = m.NextSeriesRecord(n, steps)) last = n;
    m.SelectSeries(last);
    std::vector<double> first, second;
    for (int k = 0; k < 33; ++k) {
        first.push_back(gdp.TakeValue());
        if (k < 31) second.push_back(m.TakeValue());
    }
    std::vector<double> want = Range(1.5, 1, 33);
    want[5] = NA;
    ExpectValues(first, want);
    ExpectValues(second, Range(-1, -1, 31));
}

TEST_F(VkdTest, DataPlacesTheValuesOnTheirDates) {
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    DataRequest q;
    q.format = "VKD";
    q.like = "GDP";
    Data(VkdFixture("v4.vkd"), q);
    std::vector<double> gdp = Range(1.5, 1, 33);
    gdp[5] = NA;
    gdp.insert(gdp.begin(), {NA, NA});
    ExpectValues(Values("GDP", 1, 35), gdp);
    EXPECT_EQ(Series("U"), nullptr);

    SetCalendar(kCalPeriodsPerYear, 1, 1984, 1);
    q.like = "ANNUAL";
    Data(VkdFixture("v3.vkd"), q);
    ExpectValues(Values("ANNUAL", 1, 5), {NA, 1, 2, 3, 4});

    // Not a native data file.
    const std::string text = TempPath("text.vkd");
    WriteFile(text, std::string(300, 'x'));
    EXPECT_EQ(Raised([&] { Data(text, q); }), 1827);
}

TEST_F(VkdTest, CopyWritesWhatThePythonReaderParses) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    MakeSeries("X", 3, {1.5, 2.5, NA, 4.5});
    std::vector<double> y;
    for (int k = 1; k <= 32; ++k) y.push_back(k * k);
    MakeSeries("Y", 1, y);
    CopyRequest q;
    q.format = "VKD";
    q.series = {Series("X"), Series("Y")};
    const std::string path = TempPath("copy.vkd");
    Copy(path, q);
    // The committed file is what vkd_fixtures.py check parses.
    EXPECT_EQ(FileText(path), FileText(VkdFixture("copy_written.vkd")));

    ResetSeriesTable();
    DataRequest d;
    d.format = "VKD";
    d.start = 1;
    d.end = 32;
    Data(path, d);
    ExpectValues(Values("X", 1, 6), {NA, NA, 1.5, 2.5, NA, 4.5});
    ExpectValues(Values("Y", 1, 32), y);
}

TEST_F(VkdTest, ChainsReuseFreedRecordsLastInFirstOut) {
    const std::string path = TempPath("chains.vkd");
    Stream s(path, "w+b");
    VkdFile file;
    file.CreateNew(s.f);
    file.Flush();
    EXPECT_EQ(FileText(path).size(), 256u);
    EXPECT_EQ(FileText(path).substr(0, 4), "VKD4");

    file.NewSeriesHeader(0);  // record 2
    file.SetSeriesName("a");
    const std::vector<double> v32 = Range(1, 1, 32);
    EXPECT_EQ(file.WriteValues(32, v32.data()), 3);  // records 3 and 4
    EXPECT_EQ(file.Series().valueCount, 32);
    file.NewSeriesHeader(0);  // record 5
    file.SetSeriesName("b");
    file.WriteValues(31, v32.data());  // record 6 only
    file.Flush();
    EXPECT_EQ(file.Header().recordCount, 6);

    // Rewriting A with one value frees its chain first, so the new record is its old first.
    file.SelectSeries(2);
    EXPECT_EQ(file.WriteValues(1, v32.data()), 3);
    EXPECT_EQ(file.Header().freeHead, 4);
    // Removing B puts its data record, then its header, on the free chain; a new series
    // takes the header record first.
    file.RemoveSeries(5);
    EXPECT_EQ(file.Header().freeHead, 5);
    EXPECT_EQ(file.Header().seriesCount, 1);
    EXPECT_EQ(file.Header().lastSeries, 2);
    file.NewSeriesHeader(0);
    EXPECT_EQ(file.CurrentRecord(), 5);
    file.SetSeriesName("c");
    EXPECT_EQ(file.WriteValues(2, v32.data()), 6);
    file.Flush();
    EXPECT_EQ(file.Header().recordCount, 6);
    EXPECT_EQ(file.Header().freeHead, 4);

    std::fflush(s.f);
    VkdFile again;
    ASSERT_TRUE(again.OpenExisting(s.f));
    const std::vector<SeriesSeen> seen = Walk(again);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "A");
    ExpectValues(seen[0].values, {1});
    EXPECT_EQ(seen[1].name, "C");
    ExpectValues(seen[1].values, {1, 2});

    // Removing the only series of a file leaves an empty directory.
    VkdFile one;
    const std::string onePath = TempPath("one.vkd");
    Stream o(onePath, "w+b");
    one.CreateNew(o.f);
    one.NewSeriesHeader(0);
    one.WriteValues(3, v32.data());
    one.RemoveSeries(2);
    one.Flush();
    EXPECT_EQ(one.Header().firstSeries, 0);
    EXPECT_EQ(one.Header().lastSeries, 0);
    EXPECT_EQ(one.Header().seriesCount, 0);
    EXPECT_EQ(one.Header().freeHead, 2);
}

// A stream over a file that notes the record each write starts at, in order.
struct LoggedStream {
    std::FILE* file = nullptr;
    std::vector<std::int64_t> writes;  // first record (from 1) of each write
    std::int64_t position = 0;
    std::FILE* Open(const std::string& path) {
        file = std::fopen(path.c_str(), "w+b");
        cookie_io_functions_t io = {};
        io.read = [](void* c, char* b, std::size_t n) -> ssize_t {
            auto* s = static_cast<LoggedStream*>(c);
            const std::size_t got = std::fread(b, 1, n, s->file);
            s->position += static_cast<std::int64_t>(got);
            return static_cast<ssize_t>(got);
        };
        io.write = [](void* c, const char* b, std::size_t n) -> ssize_t {
            auto* s = static_cast<LoggedStream*>(c);
            s->writes.push_back(s->position / kVkdRecordBytes + 1);
            const std::size_t put = std::fwrite(b, 1, n, s->file);
            s->position += static_cast<std::int64_t>(put);
            return put == n ? static_cast<ssize_t>(n) : -1;
        };
        io.seek = [](void* c, off64_t* at, int whence) -> int {
            auto* s = static_cast<LoggedStream*>(c);
            if (std::fseek(s->file, static_cast<long>(*at), whence) != 0) return -1;
            *at = s->position = std::ftell(s->file);
            return 0;
        };
        io.close = [](void* c) -> int { return std::fclose(static_cast<LoggedStream*>(c)->file); };
        std::FILE* logged = fopencookie(this, "w+", io);
        // Unbuffered, so that each write of the record layer shows as it is made.
        std::setvbuf(logged, nullptr, _IONBF, 0);
        return logged;
    }
};

// Records wait in memory: nothing is written before Flush but runs of data records (past
// 4 MiB of them), and Flush writes the data records before the series headers, and the
// file header last, so that no header on the file points at a record not yet there. What
// waits is read back by the same file before it is written; the file read afterwards
// holds every series whole, chains longer than the read cache included.
TEST_F(VkdTest, RecordsWaitForFlushDataBeforeTheHeadersThatPointAtThem) {
    const std::string path = TempPath("logged.vkd");
    LoggedStream log;
    std::FILE* stream = log.Open(path);
    ASSERT_NE(stream, nullptr);
    const int big = 16384 * 31 + 40;  // more data records than may wait
    const struct {
        const char* name;
        int count;
    } series[] = {{"small", 40}, {"big", big}, {"one", 1}, {"tail", 700}};
    std::vector<std::int32_t> headers;
    {
        VkdFile file;
        file.CreateNew(stream);
        for (const auto& c : series) {
            file.NewSeriesHeader(0);
            headers.push_back(file.CurrentRecord());
            file.SetSeriesName(c.name);
            const std::vector<double> v = Range(c.count, 0.5, c.count);
            file.WriteValues(c.count, v.data());
        }
        for (std::int64_t w : log.writes) EXPECT_FALSE(w == 1 || std::find(headers.begin(), headers.end(), w) != headers.end()) << w;
        EXPECT_FALSE(log.writes.empty()) << "the big chain went out before Flush";
        // What waits reads back through the same file.
        file.SelectSeries(headers[0]);
        std::vector<double> first(40);
        file.ReadValues(40, first.data());
        ExpectValues(first, Range(40, 0.5, 40));
        const std::size_t before = log.writes.size();
        file.Flush();
        ASSERT_GT(log.writes.size(), before);
        std::size_t firstHeader = log.writes.size();
        for (std::size_t k = before; k < log.writes.size(); ++k)
            if (std::find(headers.begin(), headers.end(), log.writes[k]) != headers.end()) firstHeader = std::min(firstHeader, k);
        ASSERT_LT(firstHeader, log.writes.size());
        for (std::size_t k = firstHeader; k < log.writes.size(); ++k)
            EXPECT_TRUE(log.writes[k] == 1 || std::find(headers.begin(), headers.end(), log.writes[k]) != headers.end())
                << "data record " << log.writes[k] << " written after a header";
        EXPECT_EQ(log.writes.back(), 1);
        file.Close();
    }
    std::fclose(stream);
    Stream again(path, "rb");
    VkdFile read;
    ASSERT_TRUE(read.OpenExisting(again.f));
    const std::vector<SeriesSeen> seen = Walk(read);
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        std::string upper = series[k].name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(seen[k].name, upper);
        ExpectValues(seen[k].values, Range(series[k].count, 0.5, series[k].count));
    }
}

TEST_F(VkdTest, AVersion3FileIsNeverWritten) {
    const std::string path = TempPath("old.vkd");
    const std::string before = FileText(VkdFixture("v3.vkd"));
    WriteFile(path, before);
    {
        Stream s(path);
        VkdFile file;
        ASSERT_TRUE(file.OpenExisting(s.f));
        file.SelectSeries(2);
        file.SetSeriesName("CHANGED");
        const double v[] = {1, 2};
        file.WriteValues(2, v);
        file.NewSeriesHeader(0);
        file.Flush();
    }
    EXPECT_EQ(FileText(path), before);
}

// Damaged copies of the built version-4 file (offsets from the record layout).
TEST_F(VkdTest, DamagedFilesAreBadRecordsNeverAHang) {
    const std::string good = FileText(VkdFixture("v4.vkd"));
    auto at = [](int record, int offset) { return static_cast<std::size_t>((record - 1) * 256 + offset); };
    const struct {
        const char* what;
        int record, offset;
        std::int32_t value;
        int record2 = 0, offset2 = 0;
        std::int32_t value2 = 0;
    } cases[] = {
        // GDP's 33 values take records 5 and 3; a count of 63 needs one record more.
        {"data chain loops back", 3, 4, 5, 8, 56, 63},
        {"data chain loops onto itself", 3, 4, 3, 8, 56, 63},
        {"data record beyond the end", 8, 12, 99},
        {"count larger than its chain", 8, 56, 63},
        {"count beyond any chain", 8, 56, 1 << 30},
        {"negative count", 8, 56, -1},
        {"directory loops back", 9, 4, 8},  // M's next is GDP
        {"directory beyond the end", 1, 30, 77},
        {"record count beyond the file", 1, 22, 500},
        {"link to the file header", 2, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        Put32(bad, at(c.record, c.offset), c.value);
        if (c.record2) Put32(bad, at(c.record2, c.offset2), c.value2);
        const std::string path = TempPath("bad.vkd");
        WriteFile(path, bad);
        ResetSeriesTable();
        DataRequest q;
        q.format = "VKD";
        EXPECT_EQ(Raised([&] { Data(path, q); }), 1828);
    }
    // A file cut in the middle of a data record.
    const std::string path = TempPath("cut.vkd");
    WriteFile(path, good.substr(0, 256 * 4 + 100));
    DataRequest q;
    q.format = "VKD";
    EXPECT_EQ(Raised([&] { Data(path, q); }), 1828);
}

// Random damage to the fixtures: every input ends in a read or error 1828. VOSK_VKD_FUZZ_RUNS
// sets the number of inputs (a long run by hand); the default keeps the suite quick.
TEST_F(VkdTest, MutatedFilesEndInAReadOrABadRecord) {
    const std::string seeds[] = {FileText(VkdFixture("v4.vkd")), FileText(VkdFixture("v3.vkd")),
                                 FileText(VkdFixture("copy_written.vkd"))};
    long runs = 3000;
    if (const char* env = std::getenv("VOSK_VKD_FUZZ_RUNS")) runs = std::atol(env);
    std::mt19937_64 random(20261226);
    Hooks().outputText = [](const char*) {};
    long read = 0, bad = 0;
    std::vector<double> values;
    for (long run = 0; run < runs; ++run) {
        std::string input = seeds[run % 3];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            if (input.empty()) input = "V";
            const std::size_t where = random() % input.size();
            switch (random() % 4) {
            case 0: input[where] = static_cast<char>(random()); break;
            case 1: input[where] ^= static_cast<char>(1 << (random() % 8)); break;
            case 2: {  // a 32-bit field set to a small or a wild number
                const std::size_t field = where & ~static_cast<std::size_t>(3);
                if (field + 4 <= input.size()) Put32(input, field, random() % 2 ? static_cast<std::int32_t>(random() % 16) : static_cast<std::int32_t>(random()));
                break;
            }
            default: input.resize(where); break;
            }
        }
        if (input.empty()) input = "V";
        std::FILE* f = fmemopen(input.data(), input.size(), "rb");
        ASSERT_NE(f, nullptr);
        const int code = Raised([&] {
            VkdFile file;
            if (!file.OpenExisting(f)) return;
            std::int64_t steps = 0;
            for (std::int32_t n = file.NextSeriesRecord(0, steps); n != 0; n = file.NextSeriesRecord(n, steps)) {
                file.SelectSeries(n);
                file.CheckDataChain();
                values.resize(static_cast<std::size_t>(file.Series().valueCount));
                file.ReadValues(file.Series().valueCount, values.data());
                char lines[2][81];
                file.GetSeriesComments(lines);
            }
        });
        std::fclose(f);
        ASSERT_TRUE(code == 0 || code == 1828) << "run " << run << " gave " << code;
        ++(code == 0 ? read : bad);
    }
    std::printf("%ld mutated files: %ld read, %ld bad records\n", runs, read, bad);
}

}  // namespace
}  // namespace formatstest

namespace formatstest {
namespace {

// The editing object, reached as the instructions reach it.
class DeditTest : public Workspace {
protected:
    void TearDown() override {
        DeditReset();
        Workspace::TearDown();
    }
    static void Store(const char* name, SERIES* series) {
        DeditStoreRequest q;
        q.name = name;
        q.series = series;
        DeditStore(q);
    }
};

TEST_F(DeditTest, AnInterruptedSaveLeavesTheOldFileReadable) {
    // GDP's count is larger than its chain: the save fails while copying it.
    std::string damaged = FileText(VkdFixture("v4.vkd"));
    Put32(damaged, 7 * 256 + 56, 63);
    const std::string path = TempPath("interrupted.vkd");
    WriteFile(path, damaged);
    DeditOpen(path, false, false);
    Store("NEW", MakeSeries("NEW", 1, {1, 2, 3}));
    EXPECT_EQ(Raised([] { DeditSave(); }), 1828);
    EXPECT_EQ(FileText(path), damaged);
    EXPECT_FALSE(FileExists(TempPath("interrupted.$$$").c_str()));

    // With the damaged series deleted the save goes through.
    DeditRemove("GDP");
    DeditSave();
    DeditQuit();
    Stream s(path, "rb");
    VkdFile file;
    ASSERT_TRUE(file.OpenExisting(s.f));
    const std::vector<SeriesSeen> seen = Walk(file);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "U");
    EXPECT_EQ(seen[2].name, "NEW");
    ExpectValues(seen[2].values, {1, 2, 3});
}

TEST_F(DeditTest, AVersion3FileIsConvertedOnlyWhenTheAnswerIsYes) {
    const std::string old = FileText(VkdFixture("v3.vkd"));
    const std::string path = TempPath("convert.vkd");
    WriteFile(path, old);
    SetCalendar(kCalPeriodsPerYear, 12, 2000, 1);
    DeditOpen(path, false, false);
    Store("NEW", MakeSeries("NEW", 2, {5, 6}));
    // The batch answer is the question's default, no: nothing is written.
    DeditSave();
    EXPECT_EQ(FileText(path), old);
    EXPECT_FALSE(FileExists(TempPath("convert.vk3").c_str()));

    Hooks().askYesNo = [](const char*, int) { return 1; };
    DeditSave();
    EXPECT_EQ(FileText(TempPath("convert.vk3")), old);
    // The committed file is what vkd_fixtures.py check parses.
    EXPECT_EQ(FileText(path), FileText(VkdFixture("sav_written.vkd")));
}

// DEDIT(NEW) starts a native data file anew; a file of another kind of that name (a CSV
// given by mistake) is refused in a program run, and replaced in the windows only when the
// user says so.
TEST_F(DeditTest, NewOverAFileOfAnotherKindIsRefusedOrAsked) {
    const std::string csv = TempPath("macro.csv");
    const std::string rows = "date,gdp\n2000-01,1\n";
    const struct {
        const char* what;
        bool batch;
        int answer;  // the user's answer to the question
        int error;
        bool replaced;
    } cases[] = {
        {"a program run", true, 1, 1884, false},
        {"the windows, answered no", false, 0, 1829, false},  // nothing open to store into
        {"the windows, answered yes", false, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(csv, rows);
        static int answer = 0;
        static int asked = 0;
        answer = c.answer;
        asked = 0;
        Hooks().askYesNo = [](const char*, int) {
            ++asked;
            return answer;
        };
        BatchMode.store(c.batch ? 1 : 0);
        const int error = Raised([&] {
            DeditOpen(csv, true, false);
            Store("GDP", MakeSeries("GDP", 1, {1, 2}));
            DeditSave();
            DeditQuit();
        });
        BatchMode.store(0);
        DeditReset();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(asked, c.batch ? 0 : 1);
        if (c.replaced) {
            Stream f(csv, "rb");
            VkdFile file;
            EXPECT_TRUE(file.OpenExisting(f.f));
        } else {
            EXPECT_EQ(FileText(csv), rows);
        }
    }
    // A native data file is started anew without a question.
    static int asked = 0;
    asked = 0;
    Hooks().askYesNo = [](const char*, int) {
        ++asked;
        return 0;
    };
    BatchMode.store(1);
    const int error = Raised([&] { DeditOpen(csv, true, false); });
    BatchMode.store(0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(asked, 0);
}

// A save writes its new file under a name no file had: a link planted where the old
// scheme put its temporary ("<name>.$$$"), and a user's own file of that name, are left
// alone.
TEST_F(DeditTest, TheSaveNeverWritesThroughAFileOrLinkBesideIt) {
    const std::string path = TempPath("k.vkd");
    const std::string dollar = TempPath("k.$$$");
    const std::string victim = TempPath("victim.txt");
    const struct {
        const char* what;
        bool link;
    } cases[] = {{"a planted link", true}, {"a user's own file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(dollar.c_str());
        WriteFile(victim, "precious\n");
        if (c.link)
            ASSERT_EQ(::symlink(victim.c_str(), dollar.c_str()), 0);
        else
            WriteFile(dollar, "mine\n");
        std::remove(path.c_str());
        DeditOpen(path, true, false);
        Store("GDP", MakeSeries("GDP", 1, {1, 2}));
        DeditSave();
        DeditQuit();
        EXPECT_EQ(FileText(victim), "precious\n");
        EXPECT_EQ(FileText(dollar), c.link ? "precious\n" : "mine\n");
        EXPECT_TRUE(testsupport::TemporariesBeside(path).empty());
        Stream f(path, "rb");
        VkdFile file;
        EXPECT_TRUE(file.OpenExisting(f.f));
    }
    std::remove(dollar.c_str());
}

}  // namespace
}  // namespace formatstest
