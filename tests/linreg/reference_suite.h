// The suites of this folder that read the data of reference.R and a file of reference
// values beside it.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "language/interp.h"
#include "linreg_fixture.h"
#include "tests/common/reference_files.h"

// A suite over the data of reference.R and one file of reference values beside it
// (Derived::kValuesFile), both read once for the suite.
template <class Derived>
class ReferenceSuite : public ::testing::Test {
protected:
    using Table = std::map<std::string, std::vector<double>>;
    static void SetUpTestSuite() {
        data = new Table(testsupport::ReadReferenceData(VOSK_LINREG_DIR "/reference_data.csv").columns);
        values = new Table(testsupport::ReadReferenceValues(std::string(VOSK_LINREG_DIR "/") + Derived::kValuesFile));
    }
    static void TearDownTestSuite() {
        delete data;
        delete values;
        data = values = nullptr;
    }
    // Runs the statements after an ALLOCATE 40 and the named series of the data; the
    // number of the error that ended the run, 0 for none.
    static int RunWithData(const char* name, std::initializer_list<const char*> series, const std::string& statements) {
        std::string program = "allocate 40\n";
        for (const char* c : series) program += SetLines(c, (*data)[c]);
        RunProgramText(name, program + statements);
        return RunErrorNumber.load();
    }
    static inline Table* data = nullptr;
    static inline Table* values = nullptr;
};
