// The forecast engine: the work record behind every instruction that computes a model
// forward in time (FORECAST, STEPS, UFORECAST, SIMULATE, and the responses to shocks).
//
// A handler keeps one ForecastEngine as a local and calls its steps in a fixed order:
// SetRange; ReadCards (or BindModel with a MODEL); AssignEquations; LinkTerms;
// AllocateStorage; SetTermPointers; AllocateShocks and the shocks; Solve; AttachResults and
// StoreResults; Print. Everything it allocates lives in the instruction's temporary memory.
//
// A model is a list of linear equations and/or formulas. The equations that carry shocks
// come first, identities after them. A series is endogenous when some equation of the list
// has it as its dependent variable (SERIES::equationIndex), exogenous otherwise.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "language/instable.h"

class MATRIX;
class MODEL;
class SPREADREPORT;
class FRML;
struct ExpressionCode;

// How the terms of the linear equations read their data.
enum class LinkMode : int { kDynamic = 0, kStatic = 1, kResponse = 2 };
// How the supplementary cards are bound.
enum class CardMode : int { kForecast = 0, kSteps = 1, kImpulse = 2, kErrors = 3, kHistory = 4 };

// Where one term of a linear equation reads its value.
struct TermLink {
    enum Kind : std::int32_t { kOut = 0, kConstant, kSeries, kForecasts, kShocks };
    Kind kind = kOut;
    SERIES* series = nullptr;  // kSeries
    std::int64_t slot = -1;    // kForecasts and kShocks: the slot whose array is read
    Entry lag = 0;
    double coefficient = 0.0;
};

struct EquationSlot {
    double variance = MissingValue;
    SERIES* dependent = nullptr;
    SERIES* cardSeries = nullptr;
    EntryArray<double> shocks;       // additive shocks by entry; moving-average terms read them
    EntryArray<double> forecasts;    // the computed values (actual values before the start)
    SERIES* resultTarget = nullptr;  // the series that receives the forecasts
    SERIES* errorTarget = nullptr;   // the series that receives actual minus forecast
    EntryArray<double> resultData;   // resultTarget's data (refreshed before use)
    Entry resultOffset = 0;          // a work entry t is stored at entry t + resultOffset
    EntryArray<double> errorData;    // actual minus forecast, stored like resultData
    EntryArray<double> savedActuals; // the iterative solution's copy of the actual values
    FRML* formula = nullptr;
    ExpressionCode* formulaCode = nullptr;
    EQUATION* equation = nullptr;
    SERIES* residualSeries = nullptr;
    const EquationTerm* terms = nullptr;
    const double* coefficients = nullptr;
    std::int64_t termCount = 0;
    std::vector<TermLink> links;
    Entry maxLag = 0;
    Entry maxMaLag = 0;
    std::int64_t covColumn = 0;
    bool identity = false;
    char name[17] = {};
    bool naReported = false;
};

// The most steps a forecast, simulation or response run may take: each step holds values
// of every equation, and a larger count is refused (1501) before any is allocated.
inline constexpr Entry kMaxForecastSteps = 1000000;

// 1501 for a count of steps beyond kMaxForecastSteps.
void CheckForecastSteps(const char* what, Entry steps);

class ForecastEngine {
public:
    ForecastEngine();
    ~ForecastEngine();
    ForecastEngine(const ForecastEngine&) = delete;
    ForecastEngine& operator=(const ForecastEngine&) = delete;

    std::vector<EquationSlot> slots;
    std::int64_t equationCount = 0;
    std::int64_t blockStart = 0;
    std::int64_t blockSize = 0;
    std::int64_t shockCount = 0;
    std::int64_t identityCount = 0;
    std::int64_t steps = 0;
    std::int64_t skip = 0;
    Entry forecastStart = 0;
    EntryRange workRange;
    const EntryRange* defaultRange = nullptr;
    std::vector<double> blockInverse;  // blockSize x blockSize, row by row
    std::vector<double> blockWork;
    SERIES** resultSeries = nullptr;
    std::int64_t resultSeriesCount = 0;
    double damp = 1.0;
    double cvCrit = 1e-5;
    std::int64_t iters = 50;
    bool dampOn = false;
    int modelKind = -1;  // -1 nothing bound, 0 linear equations, 1 formulas, 2 mixed
    bool staticMode = false;
    MODEL* model = nullptr;
    std::vector<double> shockLoading;  // shockCount x shockCount, column j = shock j
    bool trace = false;

    // The forecast range. mode 3 starts the work range at entry 1. stepsValue, from and
    // to are kNotGiven when absent. 403 without a start or an end, 511 for an end more
    // than one before the start, 1501 for more than kMaxForecastSteps steps.
    void SetRange(const char* instruction, int mode, Entry stepsValue, Entry from, Entry to);
    // One card per equation (equationCount of them) against the template (type codes
    // ended by 0), then the binding of each.
    void ReadCards(const TypeCode* templ, CardMode mode, Entry start);
    void BindEquation(EquationSlot& slot, EQUATION* equation);
    // The slots from `model`; with membersReceive the members' own series receive the
    // forecasts.
    void BindModel(bool membersReceive);
    void AssignEquations();
    void LinkTerms(LinkMode mode);
    void BuildBlockInverse();
    void AllocateStorage(LinkMode mode);
    void SetTermPointers(LinkMode mode);
    void AllocateShocks();

    // Solver settings from the ITERS, CVCRIT and DAMP values (null: not given).
    void SetSolver(std::int64_t iterations, const double* criterion, const double* damping);

    double LinearValue(const EquationSlot& slot, Entry t) const;
    void Solve();

    // The shock loading: from the factor (s x s) when given, else the Choleski factor of
    // the covariance, else of the model's covariance, else the square roots of the
    // variances on the diagonal.
    void BuildShockLoading(MATRIX* covariance, MATRIX* factor);
    // Slot k's shock at the work start becomes column k of the s x s matrix (column by
    // column); every other entry of the shock arrays is zero.
    void SetImpulseColumn(const double* matrix, std::int64_t k);
    // The shocks of SHOCKS, INPUT, PATHS or MATRIX (in that order of priority). Returns
    // true when shocks came from the options.
    bool ShocksFromOptions(MATRIX* shocksVector, bool input, bool paths, MATRIX* pathMatrix, Entry pathStart,
                           bool wantShocks);
    void SetShockLabels(MATRIX* labels);
    // Flags: 1 empty the series first; 2 the series come in pairs (forecast, error).
    void AttachResults(int flags);
    void StoreResults();

    // The responses of every equation to each shock in turn (one shock at the work
    // start, loading column j, exogenous and constant terms left out): responses[j][i]
    // holds equation i's response by entry over the work range.
    std::vector<std::vector<EntryArray<double>>> ResponseRuns();
    // The standard errors of the dynamic forecasts from the response runs: se[i] by entry
    // over the work range.
    std::vector<EntryArray<double>> StandardErrors();

    // Report flags: 2 dated entry labels, 4 a row of actual values per entry, 8 one
    // column per shock labelled by the slots' names.
    void Print(int flags, const char* title);
    // The pieces of Print: a report sized for the slots; the header row and the rows of
    // the entries at its current row; the common format of `width` digits over the value
    // columns, fitted widths, the title and the display.
    std::unique_ptr<SPREADREPORT> CreateReport(int flags);
    void FillReport(SPREADREPORT& report, int flags);
    static void ShowForecastReport(std::unique_ptr<SPREADREPORT> report, std::int64_t columns, std::int64_t width,
                                   const char* title);

    // The label of the dependent series of a slot (at most 16 characters).
    static void DependentLabel(const EquationSlot& slot, char (&out)[17]);

private:
    double TermValue(const EquationSlot& slot, const TermLink& link, Entry t) const;
    double Actual(const EquationSlot& slot, Entry t) const;
    // The result and error arrays from their series (whose storage may have moved).
    void RefreshTargets();
    void SolveLinear();
    // SolveLinear when every term is a constant or a lagged value of an equation's own
    // series (and nothing is kept apart from the forecasts): false, with nothing done,
    // otherwise.
    bool SolveRecursion();
    void SolveSimultaneous();
    void LoadingFromCovariance(const double* packed, std::int64_t order);
    void CheckCovColumn(const EquationSlot& slot, std::int64_t order) const;

public:
    // The iterative solution's restore of the dependent series (also run by the error
    // clean-up when the solution stops half way).
    void RestoreDependents();

private:
    struct WrittenRange {
        SERIES* series;
        Entry first;
        Entry last;
    };
    std::vector<WrittenRange> savedWritten_;
    bool dependentsDirty_ = false;
    int cleanupDepth_ = -1;
};

// The damping and criterion clamps of the iterative solution.
inline constexpr double kMinDamp = 0.01;
inline constexpr double kMinCvCrit = 1e-10;

// An entry option's value: kNotGiven when absent.
Entry OptionEntry(const class InstructionView& p, IntegerOption option);
