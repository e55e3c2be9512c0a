// NLPAR from programs run through the batch driver: the settings it stores, that they
// survive a workspace reset, and the numbered errors for values the engine cannot use.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/batch.h"
#include "nonlinear/optimizer.h"
#include "tests/common/tempfile.h"

namespace {

// Writes each program to a temporary .vkp file, runs it through the batch driver in this process,
// then checks the status, the output file and the optimizer settings held in memory. Those
// settings are shared state that outlives a run, so the fixture puts the defaults back around each
// test. The first test depends on the carry-over: its second program changes some options on top
// of what the first one stored.
int RunProgram(const char* name, const std::string& text, std::string* output = nullptr) {
    const std::string path = testsupport::TempFilePath(std::string(name) + ".vkp");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the driver opens it.
    std::ofstream(path) << text;
    const int status = RunProgramFile(path);
    if (output) {
        // If the output file cannot be opened the string comes back empty, so a search for a
        // message fails in the caller.
        std::ifstream in(BatchOutputName(path));
        *output = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return status;
}

class Nlpar : public ::testing::Test {
protected:
    // Resetting before the test shields it from whatever ran earlier in the process; resetting
    // after it shields the tests that follow.
    void SetUp() override { TheOptimizerSettings() = OptimizerSettings(); }
    void TearDown() override { TheOptimizerSettings() = OptimizerSettings(); }
};

TEST_F(Nlpar, StoresEveryOptionAndKeepsItAcrossAWorkspaceReset) {
    ASSERT_EQ(RunProgram("nlpar_all",
                         "nlpar(cri=val,mut=bes,der=fou,sub=12,the=0.2,exactline,mar,jig=7,pop=3,cvcrit=1e-7,"
                         "alpha=0.001,del=0.2,cro=0.9,sca=0.5,pen=0.3)\n"
                         "end(reset)\n"),
              0);
    // A reference, not a copy: the checks after the second program read that program's effects
    // through the same name.
    const OptimizerSettings& s = TheOptimizerSettings();
    EXPECT_EQ(s.criterionOnValue, 1);
    EXPECT_EQ(s.mutate, 3);
    EXPECT_EQ(s.derives, 3);
    EXPECT_EQ(s.subIterLimit, 12);
    EXPECT_EQ(s.theta, 0.2);
    EXPECT_EQ(s.exactLine, 1);
    EXPECT_EQ(s.marquardt, 1);
    EXPECT_EQ(s.jiggle, 7);
    EXPECT_EQ(s.populate, 3);
    EXPECT_EQ(s.cvCrit, 1e-7);
    EXPECT_EQ(s.alpha, 0.001);
    EXPECT_EQ(s.delta, 0.2);
    EXPECT_EQ(s.cross, 0.9);
    EXPECT_EQ(s.scale, 0.5);
    EXPECT_EQ(s.penalty, 0.3);

    // Options not given stay; switches turn off with NO; choices store their codes.
    ASSERT_EQ(RunProgram("nlpar_some", "nlpar(cri=coe,noexactline,der=sec,mut=sim)\n"), 0);
    EXPECT_EQ(s.criterionOnValue, 0);
    EXPECT_EQ(s.exactLine, 0);
    EXPECT_EQ(s.derives, 2);
    EXPECT_EQ(s.mutate, 1);
    EXPECT_EQ(s.marquardt, 1);
    EXPECT_EQ(s.subIterLimit, 12);
    EXPECT_EQ(s.theta, 0.2);
}

// The last case is 2^32 + 1, which would become a valid 1 if it were cut to 32 bits before the
// bounds check.
TEST_F(Nlpar, ValuesTheEngineCannotUseAreRefused) {
    struct Case {
        const char* options;
        const char* message;
    } const cases[] = {
        {"the=1", "## 1505. THE = 1 is not allowed: it must be >=0 and <1"},
        {"the=-0.5", "## 1505. THE = -0.5 is not allowed: it must be >=0 and <1"},
        {"cvcrit=0", "## 1505. CVCRIT = 0 is not allowed: it must be >0"},
        {"alpha=1", "## 1505. ALPHA = 1 is not allowed: it must be >=0 and <1"},
        {"del=0.5", "## 1505. DEL = 0.5 is not allowed: it must be >0 and <0.5"},
        {"cro=1.5", "## 1505. CRO = 1.5 is not allowed: it must be >=0 and <=1"},
        {"sca=0", "## 1505. SCA = 0 is not allowed: it must be >0"},
        {"pen=-1", "## 1505. PEN = -1 is not allowed: it must be >0"},
        {"sub=0", "## 1501. SUBITERATIONS = 0 is outside the bounds 1 to 2147483647"},
        {"pop=0", "## 1501. POP = 0 is outside the bounds 1 to 2147483647"},
        {"jig=-1", "## 1501. JIG = -1 is outside the bounds 0 to 2147483647"},
        {"sub=4294967297", "## 1501. SUBITERATIONS = 4294967297 is outside the bounds 1 to 2147483647"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The first NLPAR is accepted, so its switch must survive; the second pairs the valid
        // cri=val with the bad option, so a partial store would show as criterionOnValue 1.
        const int status = RunProgram("nlpar_bad", "nlpar(mar)\nnlpar(cri=val," + std::string(c.options) + ")\n", &out);
        EXPECT_NE(status, 0) << c.options;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.options << "\n" << out;
        // The refused NLPAR changed nothing, not even its valid options.
        EXPECT_EQ(TheOptimizerSettings().criterionOnValue, 0) << c.options;
        EXPECT_EQ(TheOptimizerSettings().marquardt, 1) << c.options;
        // SetUp runs once for the whole table; without this reset the switch left by one case
        // would satisfy the Marquardt check of the next.
        TheOptimizerSettings() = OptimizerSettings();
    }
}

}  // namespace
