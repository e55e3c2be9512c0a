// Shared set-up of the series and entry-range tests: a fresh workspace, the real message
// file, captured output, and a stub evaluator that reads values from a table.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "core/msgfile.h"
#include "core/datelabels.h"
#include "core/seriestable.h"
#include "../common/raised.h"

namespace seriestest {

inline std::string captured;
inline void Capture(const char* text) {
    captured += text;
}

// Compiled code for the stub: the value at each entry; an entry absent from the table
// yields no value. The stub also records the CurrentEntry it saw.
struct StubCode {
    std::map<Entry, double> values;
};
inline bool StubEvaluate(const void* code, std::int64_t entry, double* value) {
    const auto* stub = static_cast<const StubCode*>(code);
    if (CurrentEntry != entry) return false;
    const auto it = stub->values.find(entry);
    if (it == stub->values.end()) return false;
    *value = it->second;
    return true;
}

class Workspace : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
        Hooks().outputText = Capture;
        Hooks().evaluate = StubEvaluate;
        captured.clear();
        std::ifstream in(VOSK_SOURCE_DIR "/data/voskerrs.msg");
        std::stringstream text;
        text << in.rdbuf();
        LoadMessageCatalogue(text.str());
        // The workspace reset: permanent memory freed, then the tables and globals anew.
        MemFreePermAll();
        ResetSeriesTable();
        ResetComplexSeriesTable();
        ResetWorkspaceCalendar();
        ResetSampleState();
        PanelLagGuard = 0;
        CurrentEntry = 1;
        level_ = MemPushTemp();
    }
    void TearDown() override {
        MemPopTemp();
        ResetCoreHooks();
    }

    // A new series with the given values from entry `first` (NaN-free: MissingValue for NA).
    static SERIES* MakeSeries(const char* name, Entry first, std::initializer_list<double> values) {
        const Entry n = CreateSeries(1);
        SERIES* s = SeriesByNumber(n);
        s->SetName(name);
        if (values.size() == 0) return s;
        EntryRange r;
        r.start = first;
        r.end = first + static_cast<Entry>(values.size()) - 1;
        EntryArray<double> data = PrepareSeriesForWriting(s, r);
        Entry e = first;
        for (double v : values) data[e++] = v;
        return s;
    }
    static EntryRange Range(Entry start, Entry end) {
        EntryRange r;
        r.start = start;
        r.end = end;
        return r;
    }

private:
    int level_ = 0;
};

using testsupport::Raised;

inline constexpr double NA = MissingValue;

}  // namespace seriestest
