// What MAXIMIZE and FIND share after a run: the results record of the parameters, the
// estimation report and the reserved variables of the optimiser.
#pragma once
#include <cstdint>

#include "nonlinear/optimizer.h"
#include "nonlinear/parmsets.h"
#include "regression/regout.h"
#include "regression/regresults.h"

// The record for the n parameters of the set: coefficients (the start values), labels and a
// zero covariance, over no entry range.
void PrepareParameterResults(RegResults& r, const ParameterSetInUse& use);

struct NonlinearReport {
    const char* title = nullptr;
    const char* method = nullptr;
    bool print = true;
    bool convergenceLines = true;
    bool rootNotFound = false;
    bool observations = false;  // the observation lines of the results' range
    bool robustNote = false;
    bool standardErrors = false;
    double value = 0.0;  // the "Function Value" line
    bool jSpecification = false;  // the J statistic lines of the results
    // Lines of the estimator's own written after the J lines, before the coefficient
    // table (none when null).
    void (*extraStatistics)(SPREADREPORT& report, RegResults& r, const void* data) = nullptr;
    const void* extraData = nullptr;
};
// The convergence record of the report lines from the optimiser's state.
OptimizerRecord ConvergenceRecord(const OptimizerState& state);
// Builds and, when printing, shows the report of the results and the optimiser's state.
void ShowNonlinearReport(RegResults& r, const OptimizerState& state, const NonlinearReport& spec);

// %CONVCRIT, %CVCRIT, %ITERS, %CONVERGED, %FUNCVAL and, with constraints, %LAGRANGE.
void PublishOptimizerResults(const OptimizerState& state, const ParameterSetInUse& use, double functionValue);
