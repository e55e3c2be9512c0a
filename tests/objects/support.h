// Shared fixture of the data-object tests: captured output, a small message catalogue,
// and stand-in series behind the core's series hooks.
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

class SERIES;

namespace objtest {

// A series as far as these tests need one: a number and values from a first entry.
struct FakeSeries {
    std::int64_t number = -32765;
    std::int64_t start = 0;
    std::vector<double> values;
    bool released = false;
};

inline std::vector<std::unique_ptr<FakeSeries>>& AllFakes() {
    static std::vector<std::unique_ptr<FakeSeries>> all;
    return all;
}
inline FakeSeries* Fake(SERIES* s) { return reinterpret_cast<FakeSeries*>(s); }
inline const FakeSeries* Fake(const SERIES* s) { return reinterpret_cast<const FakeSeries*>(s); }
inline SERIES* MakeSeries(std::int64_t number, std::int64_t start = 1, std::vector<double> values = {}) {
    AllFakes().push_back(std::make_unique<FakeSeries>());
    FakeSeries* f = AllFakes().back().get();
    f->number = number;
    f->start = start;
    f->values = std::move(values);
    return reinterpret_cast<SERIES*>(f);
}

inline std::string& Captured() {
    static std::string text;
    return text;
}

inline void InstallHooks() {
    ResetCoreHooks();
    Hooks().outputText = [](const char* text) { Captured() += text; };
    Hooks().seriesNumber = [](const SERIES* s) { return s ? Fake(s)->number : std::int64_t{-32765}; };
    Hooks().newSeriesObject = [](int) { return MakeSeries(-1, 0); };
    Hooks().releaseSeriesObject = [](SERIES* s) {
        if (s) Fake(s)->released = true;
    };
    Hooks().setSeriesValues = [](SERIES* s, const double* v, std::int64_t start, std::int64_t end) {
        FakeSeries* f = Fake(s);
        f->values.clear();
        f->start = v ? start : 0;
        if (v)
            for (std::int64_t t = start; t <= end; ++t) f->values.push_back(v[t - start]);
    };
    Hooks().copySeriesValues = [](SERIES* target, const SERIES* source) {
        Fake(target)->values = Fake(source)->values;
        Fake(target)->start = Fake(source)->start;
    };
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
