// Shared set-up of the data-format tests: a fresh workspace with the real message file,
// captured output, units bound to fixture files, and small helpers.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "core/msgfile.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/dataexchange.h"
#include "formats/dataexchange.h"
#include "sources/himemory/himemory.h"
#include "../common/raised.h"

namespace formatstest {

inline std::string captured;
inline void Capture(const char* text) {
    captured += text;
}

inline std::string Fixture(const char* name) {
    return std::string(VOSK_FORMATS_DATA) + "/" + name;
}

// The prefix of this test process's own file names, so that runs at the same time do not
// share them.
inline std::string TempPrefix() { return "vosk_formats_" + std::to_string(getpid()) + "_"; }

// Process numbers come round again: the files an earlier process of the same number left
// are removed once, before any test runs, so that no test finds a file it did not write.
inline bool RemoveFilesOfEarlierProcess() {
    std::error_code error;
    const std::string prefix = TempPrefix();
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(entry.path(), error);
    return true;
}
inline const bool kEarlierFilesRemoved = RemoveFilesOfEarlierProcess();

// A file name of this test process's own.
inline std::string TempPath(const char* name) { return testing::TempDir() + TempPrefix() + name; }

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline constexpr double NA = MissingValue;

// DATA of the entries start..end from a file of series in columns (the series listed, or
// those of the file), and COPY of series in columns (with a date column by default).
inline DataRequest ColumnsOf(const char* format, Entry start, Entry end, std::vector<SERIES*> series = {}) {
    DataRequest q;
    q.format = format;
    q.organization = 0;
    q.start = start;
    q.end = end;
    q.listGiven = !series.empty();
    q.series = std::move(series);
    return q;
}

inline CopyRequest CopyOf(const char* format, std::vector<SERIES*> series, bool dates = true) {
    CopyRequest q;
    q.format = format;
    q.organization = 0;
    q.dates = dates;
    q.series = std::move(series);
    return q;
}

class Workspace : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
        RegisterDataFormats();
        Hooks().outputText = Capture;
        captured.clear();
        LoadMessageCatalogue(FileText(VOSK_SOURCE_DIR "/data/voskerrs.msg"));
        MemFreePermAll();
        ResetSeriesTable();
        ResetComplexSeriesTable();
        ResetWorkspaceCalendar();
        ResetSampleState();
        CreateStandardUnits();
        level_ = MemPushTemp();
    }
    void TearDown() override {
        for (UNIT* u = FirstUnit(); u; u = u->Next())
            if (u->IsOpen() && !u->IsFixed()) u->CloseQuietly();
        MemPopTemp();
        ResetCoreHooks();
    }

    static void SetCalendar(int type, int frequency, int year, int period, int day = 1) {
        CalendarInfo c = CalendarInfo();
        c.type = static_cast<std::int16_t>(type);
        c.frequency = frequency;
        c.startYear = static_cast<std::int16_t>(year);
        c.startPeriod = static_cast<std::int16_t>(period);
        c.startDay = static_cast<std::int16_t>(day);
        c.calendarSet = 1;
        if (type == kCalDaysPerWeek || type == kCalEveryNDays) c.base = static_cast<std::int32_t>(DayNumberOf(year, period, day));
        TheWorkspace().calendar = c;
    }
    static std::int64_t DayNumberOf(int y, int m, int d);

    // Binds unit DATA to a file and runs DATA with the request.
    static void Data(const std::string& path, DataRequest q) {
        CreateNamedUnit("DATA", path.c_str(), 0);
        q.unit = "DATA";
        RunData(q);
        if (UNIT* u = FindUnit("DATA", kFindWithFile)) u->CloseQuietly();
    }
    static void Copy(const std::string& path, CopyRequest q) {
        CreateNamedUnit("COPY", path.c_str(), kUnitWrite | kUnitTruncate);
        q.unit = "COPY";
        RunCopy(q);
        if (UNIT* u = FindUnit("COPY", kFindWithFile)) u->CloseQuietly();
    }

    static SERIES* Series(const char* name) {
        return FindSeriesByLabel(name);
    }
    // The values of a series over first..last (NA where it holds none).
    static std::vector<double> Values(const char* name, Entry first, Entry last) {
        std::vector<double> out;
        SERIES* s = Series(name);
        for (Entry e = first; e <= last; ++e) {
            const double* p = s ? SeriesEntryAddress(s, e) : nullptr;
            out.push_back(p ? *p : NA);
        }
        return out;
    }
    static SERIES* MakeSeries(const char* name, Entry first, std::vector<double> values) {
        SERIES* s = FindSeriesByLabel(name);
        if (!s) {
            s = SeriesByNumber(CreateSeries(1));
            s->SetName(name);
        }
        EntryRange r;
        r.start = first;
        r.end = first + static_cast<Entry>(values.size()) - 1;
        EntryArray<double> data = PrepareSeriesForWriting(s, r);
        Entry e = first;
        for (double v : values) data[e++] = v;
        return s;
    }

private:
    int level_ = 0;
};

using testsupport::Raised;

// Values equal, NA included.
inline void ExpectValues(const std::vector<double>& got, const std::vector<double>& want, double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!IsValidValue(want[i])) {
            EXPECT_FALSE(IsValidValue(got[i])) << "at " << i << " got " << got[i];
        } else {
            EXPECT_NEAR(got[i], want[i], tol * (1 + std::abs(want[i]))) << "at " << i;
        }
    }
}

}  // namespace formatstest

#include "core/dates.h"
inline std::int64_t formatstest::Workspace::DayNumberOf(int y, int m, int d) {
    return DayNumber(y, m, d);
}
