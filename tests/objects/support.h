// Shared fixture of the data-object tests: captured output, a small message catalogue,
// and series outside the series table.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "sources/himemory/himemory.h"

#include "core/series.h"

namespace objtest {

// A series outside the series table with a number and values from a first entry.
inline SERIES* MakeSeries(std::int64_t number, std::int64_t start = 1, std::vector<double> values = {}) {
    SERIES* s = NewSeriesObject(kPoolPermanent);
    if (!values.empty()) SetSeriesValues(s, values.data(), start, start + static_cast<std::int64_t>(values.size()) - 1);
    s->number = number;
    return s;
}

inline std::string& Captured() {
    static std::string text;
    return text;
}

inline void InstallHooks() {
    ResetCoreHooks();
    Hooks().outputText = [](const char* text) { Captured() += text; };
}

class ObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        InstallHooks();
        Captured().clear();
        LoadMessageCatalogue(
            "601. NOTDIM %s\n"
            "605. DIMS %ld %ld %ld %ld\n"
            "615. NOOBJ\n"
            "801. NEGEQ %ld\n"
            "803. UNDEF %s\n"
            "804. NOCOEF %s\n"
            "809. SHARED\n"
            "903. NOFRML %s\n"
            "1112. NONLIN %s\n"
            "1113. LAG0\n"
            "1501. BOUNDS %s %ld %ld %ld\n");
        ErrorMode = kErrorModeNormal;
        ErrorLinePrinter = DefaultErrorLinePrinter;
        SetErrorCleanUpDepth(0);
        MemResetTemp();
    }
    void TearDown() override {
        MemResetTemp();
        ResetCoreHooks();
    }
};

// Runs the work and returns the number of the error it raised (0 when none), with the
// printed text in Captured().
template <class F>
int RaisedBy(F&& work) {
    Captured().clear();
    try {
        work();
    } catch (const VoskInterrupt& e) {
        return e.code;
    }
    return 0;
}

}  // namespace objtest
