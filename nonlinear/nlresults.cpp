/*
 * Carries the outcome of an optimiser run into the three places where it is seen: a results
 * record, a printed report and the reserved variables. PrepareParameterResults sets up the record
 * from the parameter set, and ShowNonlinearReport later reads the coefficients, covariance and
 * standard errors that the record holds by then. PublishOptimizerResults works from the optimiser
 * state and the parameter set without needing the record.
 */
#include "nonlinear/nlresults.h"

#include <cstring>

#include "core/missing.h"
#include "language/variables.h"
#include "regression/regout.h"
#include "regression/report.h"

void PrepareParameterResults(RegResults& r, const ParameterSetInUse& use) {
    r.regressors = use.n;
    r.flags = kResultCoefficients;
    // The parameter count and flags are set before this call, and the arrays are written only
    // after it.
    RegResults::AllocateTemp(r, 0);
    for (std::int64_t i = 0; i < use.n; ++i) {
        r.coefficients[i] = use.startValues[static_cast<std::size_t>(i)];
        // Short labels are padded with zeros, but the last byte of each slot is not written, so a
        // label that fills the slot relies on a zero already there.
        std::strncpy(r.labels + i * kTermLabelBytes, use.labels[static_cast<std::size_t>(i)].c_str(),
                     kTermLabelBytes - 1);
    }
    r.range.start = kNotGiven;
    r.range.end = kNotGiven;
    r.logLikelihood = MissingValue;
    // The covariance is that of the coefficients as it stands, not scaled by a residual
    // variance.
    r.statisticForm = 2;
}

OptimizerRecord ConvergenceRecord(const OptimizerState& state) {
    OptimizerRecord record;
    record.status = state.status;
    record.iterations = state.itersDone;
    record.criterion = state.criterion;
    record.limit = state.cvCrit;
    // Only a best step of exactly zero gives 0.
    record.subiterationIndicator = state.bestStep == 0.0 ? 0 : 1;
    return record;
}

void ShowNonlinearReport(RegResults& r, const OptimizerState& state, const NonlinearReport& spec) {
    const int print = spec.print ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, spec.title, spec.method);
    // A missing root takes precedence: the convergence lines are then left out even if they were
    // asked for.
    if (spec.rootNotFound) {
        REGOUT::AddLine(*report, "****Root Not Found****", 0);
    } else if (spec.convergenceLines) {
        REGOUT::AddConvergenceLines(*report, r, ConvergenceRecord(state));
    }
    if (spec.robustNote) REGOUT::AddStdErrorNote(*report, r);
    if (spec.observations) REGOUT::AddObservationLines(*report, r, false);
    REGOUT::AddStatLine(*report, "Function Value", spec.value, kPictureLogLikelihood);
    if (spec.jSpecification) REGOUT::AddJSpecification(*report, r);
    // The callback may change r, so the table below is filled after it and picks up such changes.
    if (spec.extraStatistics) spec.extraStatistics(*report, r, spec.extraData);
    CoefficientTableSpec table;
    table.coefficients = r.coefficients;
    table.covariance = r.covariance;
    table.standardErrors = r.stderrs;
    table.labels = r.labels;
    table.count = r.regressors;
    table.degreesOfFreedom = 0;
    table.statisticForm = 2;
    table.hasStandardErrors = spec.standardErrors ? 1 : 0;
    REGOUT::AddCoefficientTable(*report, table);
    // The report is built even when not printing. Ownership passes to ShowReport here; otherwise
    // the report is destroyed on return.
    if (print) ShowReport(std::move(report));
}

void PublishOptimizerResults(const OptimizerState& state, const ParameterSetInUse& use, double functionValue) {
    SetScalarVariable("%CONVCRIT", state.criterion);
    SetScalarVariable("%CVCRIT", state.criterion);
    SetScalarVariable("%ITERS", static_cast<std::int64_t>(state.itersDone));
    SetScalarVariable("%CONVERGED", state.status == kConverged ? 1 : 0);
    SetScalarVariable("%FUNCVAL", functionValue);
    // Without constraints %LAGRANGE is not set here, so a value from an earlier run is not cleared
    // by this call.
    if (HasConstraints(use)) {
        const std::vector<double> lm = ReportedMultipliers(use, state);
        SetMatrixVariable("%LAGRANGE", use.constraintCount, 1, lm.data());
    }
}
