// The estimation report: the builders of the standard output every estimator prints (the
// header, the standard-error note, convergence lines, the statistics block and the
// coefficient table), and the statistics they compute and publish on the way.
//
// Every builder writes at the report's current row and advances it. Statistics lines hold
// a label over columns 0-1 and the value in column 2; full lines span the whole table.
// Under NOPRINT (the results' noPrint, set by AddHeader; printFlag of the coefficient
// table) the builders compute and publish their statistics and write no cells.
#pragma once
#include <cstdint>

#include "regression/regresults.h"
#include "regression/report.h"

// The standard pictures by format index: test statistics, significance levels, R-squared
// values, the log likelihood.
inline constexpr int kPictureStatistic = 0;
inline constexpr int kPictureSignificance = 1;
inline constexpr int kPictureRSquared = 2;
inline constexpr int kPictureLogLikelihood = 3;
extern const char* const StandardStatisticPictures[4];

// Flags of AddStandardStatistics.
inline constexpr int kStatDependent = 0x01;
inline constexpr int kStatObservations = 0x02;
inline constexpr int kStatResidualSums = 0x04;
inline constexpr int kStatFit = 0x08;
inline constexpr int kStatDurbinWatson = 0x10;
inline constexpr int kStatCompact = 0x20;
inline constexpr int kStatJ = 0x40;
inline constexpr int kStatFunctionValue = 0x80;
inline constexpr int kStatLogLikelihood = 0x100;

struct CoefficientTableSpec {
    const double* coefficients = nullptr;
    const double* covariance = nullptr;  // packed
    double* standardErrors = nullptr;    // filled
    double scale = 1.0;
    const std::int64_t* indexMap = nullptr;
    const char* labels = nullptr;  // kTermLabelBytes each
    const SERIES* dependent = nullptr;
    std::int64_t count = 0;
    std::int64_t degreesOfFreedom = 0;
    std::int64_t trailingCount = 0;
    int statisticForm = 1;
    int printFlag = 1;
    int hasStandardErrors = 1;
};

// The coefficient table of a results record: its coefficients, covariance (scaled by the
// residual variance in the F form), standard errors (filled), labels, dependent series,
// count, degrees of freedom and statistic form.
CoefficientTableSpec ResultsCoefficientTable(RegResults& r, int printFlag);

// The state of an iterative estimator's optimiser as the convergence lines read it.
struct OptimizerRecord {
    int status = 0;  // 1 converged, 2 stalled, else no convergence
    std::int64_t iterations = 0;
    double criterion = 0.0;
    double limit = 0.0;
    int subiterationIndicator = 1;
};

// What one pass over the residuals gives the statistics that follow a fit: made by
// ComputeResidualSums when the range has no mask, spread or weights and the residuals (and
// dependent values) are blocks of storage over it; read by the Durbin-Watson and Ljung-Box
// lines. It belongs to one estimation and holds no storage of its own.
struct ResidualScan {
    const double* residuals = nullptr;  // the block scanned; null when no scan was made
    std::int64_t count = 0;             // its entries
    std::int64_t valid = 0;             // its values that are not missing
    double sum = 0.0;                   // of the valid values, in order
    double sumSquares = 0.0;
    double differences = 0.0;  // of the squared differences of consecutive valid values
    // Whether the scan is of these residuals over the range.
    bool Covers(const EntryArray<double>& x, const EntryRange& range) const {
        return residuals && residuals == x.at(range.start) && count == range.end - range.start + 1;
    }
};

// The serial-correlation kernels live in the time-series folder, which fills these at
// start-up; while they are null no Ljung-Box line is written.
struct SerialCorrelationHooks {
    int (*autocorrelations)(const EntryArray<double>& x, const EntryRange& range, int m, bool centre, double* acf,
                            double* pacf, double* iacf, bool covariances, std::int64_t* usable) = nullptr;
    // The centred autocorrelations of a block of n values whose count of valid values and
    // their sum in order are known (the same numbers as autocorrelations over a range without
    // mask or weights).
    int (*blockAutocorrelations)(const double* x, std::int64_t n, std::int64_t count, double sum, int m,
                                 double* acf) = nullptr;
    double (*ljungBox)(const double* r, int first, int last, std::int64_t n, std::int64_t fitted,
                       double* significance) = nullptr;
};
SerialCorrelationHooks& SerialCorrelation();

class REGOUT final : public SPREADREPORT_TEMP {
public:
    explicit REGOUT(int printSwitch) : print(printSwitch) {}
    int print;

    static void AddLine(SPREADREPORT& report, const char* text, std::int64_t column);
    static void AddValueLine(SPREADREPORT& report, const char* label, double value, const char* picture);
    static void AddStatLine(SPREADREPORT& report, const char* label, double value, int formatIndex);
    static void AddCountLine(SPREADREPORT& report, const char* label, std::int64_t count);

    static void AddHeader(SPREADREPORT& report, RegResults& r, int printSwitch, const char* title,
                          const char* method);
    static void AddStdErrorNote(SPREADREPORT& report, const RegResults& r);
    static void AddConvergenceLines(SPREADREPORT& report, const RegResults& r, const OptimizerRecord& record);
    // scan (may be null) receives the pass over the residuals, when one was made, for a
    // Ljung-Box line that follows.
    static void AddStandardStatistics(SPREADREPORT& report, RegResults& r, const EntryArray<double>& residuals,
                                      const EntryArray<double>& dependent, int flags, ResidualScan* scan = nullptr);
    static void AddDependentVariableLine(SPREADREPORT& report, const RegResults& r, bool compact);
    static void AddObservationLines(SPREADREPORT& report, RegResults& r, bool compact);
    static void AddFitStatistics(SPREADREPORT& report, RegResults& r);
    static void AddDurbinWatson(SPREADREPORT& report, const RegResults& r, const EntryArray<double>& residuals,
                                const ResidualScan* scan = nullptr);
    static void AddJSpecification(SPREADREPORT& report, RegResults& r);
    // "Q(L-p)" and its significance for the residuals over the range, n observations and
    // p fitted ARMA parameters; nothing for n < 4 or when fewer than half the
    // observations have residuals.
    static void AddLjungBoxQ(SPREADREPORT& report, const RegResults& r, const EntryArray<double>& residuals,
                             const EntryRange& range, std::int64_t armaCount, std::int64_t n,
                             const ResidualScan* scan = nullptr);
    static void AddHausmanTest(SPREADREPORT& report, double statistic, std::int64_t degrees);
    static void AddCoefficientTable(SPREADREPORT& report, const CoefficientTableSpec& spec);
};

// Residual sums over the results' range: usable count, sums of (weighted) residuals and
// their squares, dependent sums, the log-spread sum, degrees of freedom and the residual
// variance.
void ComputeResidualSums(RegResults& r, const EntryArray<double>& residuals, const EntryArray<double>& dependent,
                         ResidualScan* scan = nullptr);
