// The set-up shared by the linear estimators that work on rows of data of their own
// (recursive least squares, stepwise and quantile regression): the regressors and the
// dependent series from the last regression, an equation or the supplementary card; the
// entry range with its mask, SPREAD and WEIGHT; the rows of the usable entries.
#pragma once
#include <cstdint>
#include <memory>

#include "core/entryrange.h"
#include "language/optiongroups.h"
#include "language/view.h"
#include "regression/regresults.h"

class SPREADREPORT;

// Option indices of the regressor sources (NoOption for one the instruction lacks).
struct RegressorOptions {
    IntegerOption entries = NoOption(OptionKind::Integer);  // ENT: entry limit of the card
    ObjectOption equation = NoOption(OptionKind::Object);    // EQU
    SwitchOption last = NoOption(OptionKind::Switch);        // LAS
};

// Fills r's terms, regressor count and arrays (AllocateTemp) and returns the dependent
// series: with LAS the last linear regression's (error 1401 without one), with EQU the
// equation's terms, else the card's. The dependent series is parameter 1 when given, else
// the source's; error 403 with the instruction's name when there is none.
SERIES* LoadRegressors(const InstructionView& p, const RegressorOptions& options, RegResults& r,
                       const char* instruction);

// The options that narrow the range: the sample group's and these.
struct RangeCodes {
    ExpressionCode* order = nullptr;  // entries where it is missing are skipped
    ExpressionCode* cluster = nullptr;
    const Entry* skipList = nullptr;  // the last regression's skipped entries
};

// Values evaluated over the range besides SPREAD and WEIGHT (empty when not given).
struct RangeValues {
    EntryArray<double> order;
    EntryArray<double> clusters;
};

// The range of parameters first and first + 1 over the dependent series and the terms:
// trimmed to their data, masked by SMPL, the skip list and wherever a series cannot be
// read, by SPREAD (missing or not positive), ORDER and CLUSTER (missing) and WEIGHT
// (missing or negative). Errors 506 (no dependent series, a term without a series), 510
// (empty), 511 (reversed with both ends given).
RangeValues ResolveLinearRange(const InstructionView& p, int first, EntryRange& range, SERIES* dependent,
                               const RegressorTerm* terms, std::int64_t n, const SampleSlots& sample,
                               const RangeCodes& codes);

// The dependent values over the range, missing where they cannot be used.
EntryArray<double> DependentOverRange(SERIES* dependent, const EntryRange& range);

// The regressor source of the terms over the range (columns in the temporary pool).
RegressorSource TermColumnSource(const RegressorTerm* terms, std::int64_t n, const EntryRange& range);

// A temporary zeroed array of n doubles (at least one).
double* TempDoubles(std::int64_t n);

// The report of a linear estimator: shown when print is set, and freed.
void FinishReport(std::unique_ptr<SPREADREPORT> report, int print);

// The coefficients' covariance from the inverse of the weighted X'X over the range.
std::int64_t InverseCrossProducts(double* inverse, const RegressorSource& source, std::int64_t n,
                                  const EntryRange& range);
