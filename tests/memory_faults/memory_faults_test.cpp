// Out of memory at every pool request of an instruction: DATA from a small CSV file,
// LINREG and a procedure call. Each request in turn is made to fail; the instruction must
// end with 1504, and the workspace must stay usable: the instruction run again gives
// exactly what it gives in a fresh workspace, and no permanent memory is left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/batch.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "core/units.h"
#include "language/blocks.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "sources/formatio/printf.h"
#include "../common/memfaults.h"
#include "sources/himemory/himemory.h"

namespace {

std::string& Captured() {
    static std::string text;
    return text;
}

std::int64_t PermanentBytes() {
    std::int64_t inUse = 0, total = 0;
    MemStatistics(inUse, total);
    return inUse - MemTempBytesInUse();
}

class MemoryFaults : public ::testing::Test {
protected:
    void SetUp() override {
        MemInitialize();
        ResetCoreHooks();
        CreateStandardUnits();
        InitializeBatchEngine();
        Hooks().outputText = [](const char* text) { Captured() += text; };
        ErrorLinePrinter.store([](const char* line) {
            Captured() += line;
            Captured() += "\n";
        });
        Captured().clear();
    }
    void TearDown() override {
        MemFailRequest(0);
        std::remove(OutputPath().c_str());
        TheSourceStack().Clear();
        BatchMode.store(0);
        ResetWorkspace(1);
        MemResetTemp();
        ErrorLinePrinter.store(DefaultErrorLinePrinter);
        ResetCoreHooks();
    }

    static inline bool failureHit = false;

    static std::string OutputPath() {
        return ::testing::TempDir() + "vosk_faults_" + std::to_string(getpid()) + ".OUT";
    }

    // Runs a program text in batch mode, its output going to a file of its own, as in a
    // batch run; returns the number of the error that ended it. The output is left in
    // Captured(), after the error lines. With failRequest, that pool request of the run
    // fails, and failureHit tells whether the run got that far.
    static int Run(const std::string& text, std::int64_t failRequest = 0) {
        const std::string path = OutputPath();
        UNIT* output = CreateNamedUnit("OUTPUT", path.c_str(), kUnitWrite | kUnitTruncate);
        output->SetQuiet(true);
        EXPECT_TRUE(output->Open());
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(text, "test"), 0);
        TheSourceStack().SetBase(1);
        BatchMode.store(1);
        MemFailRequest(failRequest);
        InterpreterLoop();
        failureHit = MemFailureHit();
        MemFailRequest(0);
        BatchMode.store(0);
        FlushOutputLine();
        output->CloseQuietly();
        MemResetTemp();
        std::ifstream in(path);
        Captured() += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return RunErrorNumber.load();
    }

    // A fresh workspace with the set-up program run in it.
    static void Fresh(const std::string& setup) {
        ResetWorkspace(1);
        ASSERT_EQ(Run(setup), 0) << Captured();
        Captured().clear();
    }

    // Fails each request of the instruction in turn, from the first on, until it runs
    // without reaching the failing one. Returns the number of requests it made.
    static int FailEachRequest(const std::string& setup, const std::string& instruction) {
        Fresh(setup);
        EXPECT_EQ(Run(instruction), 0) << Captured();
        const std::string expected = Captured();
        EXPECT_FALSE(expected.empty());
        ResetWorkspace(1);
        const std::int64_t afterReset = PermanentBytes();

        for (int n = 1; n < 100000; ++n) {
            Fresh(setup);
            if (::testing::Test::HasFatalFailure()) return n;
            const int failed = Run(instruction, n);
            if (!failureHit) {
                EXPECT_EQ(failed, 0) << "request " << n << ": " << Captured();
                EXPECT_EQ(Captured(), expected);
                return n - 1;
            }
            EXPECT_EQ(failed, 1504) << "request " << n << ": " << Captured();
            Captured().clear();
            EXPECT_EQ(Run(instruction), 0) << "after failing request " << n << ": " << Captured();
            EXPECT_EQ(Captured(), expected) << "after failing request " << n;
            Captured().clear();
            ResetWorkspace(1);
            EXPECT_EQ(PermanentBytes(), afterReset) << "after failing request " << n;
            if (::testing::Test::HasFailure()) return n;
        }
        ADD_FAILURE() << "the instruction never ran to its end";
        return 0;
    }
};

std::string CsvFile() {
    const std::string path = ::testing::TempDir() + "vosk_faults_" + std::to_string(getpid()) + ".csv";
    std::ofstream(path) << "DATE,GDP,CPI\n1990:1,100.0,110.0\n1990:2,100.5,110.5\n1990:3,101.0,111.0\n"
                           "1990:4,101.5,111.5\n1991:1,102.0,112.5\n1991:2,103.5,113.0\n";
    return path;
}

TEST_F(MemoryFaults, DataFromCsv) {
    const std::string csv = CsvFile();
    const int requests = FailEachRequest("calendar(q) 1990 1\nallocate 1991:4\n",
                                         "open data " + csv + "\ndata(format=cdf,org=columns) / gdp cpi\n"
                                         "print / gdp cpi\n");
    EXPECT_GT(requests, 0);
    std::remove(csv.c_str());
}

TEST_F(MemoryFaults, Linreg) {
    const int requests = FailEachRequest("calendar(q) 1990:1\nallocate 1994:4\n"
                                         "set x1 = t\nset x2 = (t*t)/40 + 1\n"
                                         "set y = 2 + 0.5*x1 - 0.25*x2 + ((t*t*t)/1000 - t*t/30)\n",
                                         "linreg y * * res\n# constant x1 x2\ndisplay %rss res(3)\n");
    EXPECT_GT(requests, 0);
}

TEST_F(MemoryFaults, ProcedureCall) {
    const int requests = FailEachRequest("procedure fill n\ntype integer n\nlocal vector v\nlocal series s\n"
                                         "dimension v(n)\ncompute v(n) = 5.0\ndisplay n v(n)\n"
                                         "set s 1 4 = t*2.0\nprint 1 4 s\nend\n",
                                         "@fill 3\n");
    EXPECT_GT(requests, 0);
}

}  // namespace
