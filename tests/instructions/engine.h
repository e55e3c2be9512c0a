// A fixture that runs programs through the whole engine: every folder's instructions and
// the data formats, with the output and the error lines captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/units.h"
#include "formats/dataexchange.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/workspace.h"
#include "nonlinear/registration.h"
#include "regression/registration.h"
#include "tsmodels/registration.h"
#include "tsstats/registration.h"
#include "../common/interpreter.h"

namespace instructionstest {

inline std::string output;

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartInterpreter();
        InitializeControlStructures();
        RegisterGeneralInstructions();
        RegisterTimeSeriesInstructions();
        RegisterRegressionInstructions();
        RegisterNonlinearInstructions();
        RegisterTimeSeriesModelInstructions();
        RegisterDataFormats();
        output.clear();
        testsupport::CaptureOutput(output);
        TheSourceStack().Clear();
        ResetWorkspace(1);
        CreateStandardUnits();
    }
    void TearDown() override { testsupport::EndRuns(); }
    // Runs a program in batch; the number of the error that stopped it, 0 for none.
    static int Run(const std::string& text) { return testsupport::RunProgram(text); }
};

inline std::string Fixture(const std::string& name) {
    return std::string(VOSK_INSTRUCTIONS_FIXTURES) + "/" + name;
}

}  // namespace instructionstest
