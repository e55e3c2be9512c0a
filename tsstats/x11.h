// X-11 seasonal adjustment: the state of one run, the element-wise combination of series
// by decomposition mode, the moving averages and extreme-value weights, the trading-day
// and holiday regression, the three passes (parts B, C and D) with their tables, and the
// tests for seasonality.
//
// Every work array of a run is indexed from 0 at the first entry of the range; the run
// knows the calendar year and period of each index. The state belongs to one run (the X11
// instruction makes it on its stack), so two runs never share anything.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"

namespace x11 {

enum Mode : int { kMultiplicative = 1, kAdditive = 2, kPseudoAdditive = 3, kLogAdditive = 4 };
enum PrintLevel : int { kPrintNone = 1, kPrintShort, kPrintStandard, kPrintLong, kPrintFull };

// How X11Combine forms one series from two.
enum CombineKind : int {
    kCopy = 0,
    kExtremeIrregular = 1,   // irregular inside the extreme-value treatment
    kAdjustment = 2,         // seasonal adjustment (B11, C11, D11)
    kPreliminary = 3,        // preliminary adjustment (B6, C6, D6)
    kSeasonalIrregular = 4,  // SI ratios or differences
    kIrregular = 5,
    kNormalise = 6,          // seasonal factors over their moving average
    kRemoveFactors = 7,      // removal of trading-day, extreme-value and combined factors
    kPriorAdjustment = 8,
};

// A moving average with end rows: row i serves the point i places from either end of a
// segment, its weight k applying to the value k places inward from that end. The central
// row is symmetric and serves every point at least half its width from both ends.
struct EndFilter {
    std::vector<std::vector<double>> endRows;
    std::vector<double> central;
};

// The seasonal moving averages of one period's values.
EndFilter SeasonalFilter3x3();
EndFilter SeasonalFilter3x5();
EndFilter SeasonalFilter3x5Short();  // the 3x5 average for exactly five values
// Henderson's symmetric weights of odd length n (oldest first).
std::vector<double> HendersonSymmetric(int n);
// Musgrave's asymmetric weights of length m (m <= w.size()) from the symmetric weights w,
// for the trend-to-noise parameter ratio; in time order, the last weight on the newest value.
std::vector<double> MusgraveWeights(const std::vector<double>& w, int m, double ratio);
// The Henderson filter of length n with Musgrave end rows for the ratio (the 7-term one
// takes its end rows from the 5-term weights with ratio 0.001).
EndFilter HendersonFilter(int n, double ratio);
// y[0..length-1] from x[0..length-1]; with rescale every sum is divided by its row's total.
// Rows reach only as far as the segment does.
void ApplyEndFilter(const EndFilter& f, const double* x, double* y, long length, bool rescale);

// One analysis-of-variance table and its F test.
struct VarianceTest {
    double between = 0.0, residual = 0.0, total = 0.0;
    long dfBetween = 0, dfResidual = 0, dfTotal = 0;
    double f = 0.0, signif = 0.0;
    bool computed = false;
};
struct KruskalWallis {
    double h = 0.0, signif = 0.0;
    long df = 0;
    bool computed = false;
};

struct Run {
    // Options.
    int mode = kMultiplicative;
    int printLevel = kPrintNone;
    bool graduate = true;
    double lower = 1.5, upper = 2.5;
    double critical = 0.0;  // missing until given or computed
    std::int64_t easter = 0, laborDay = 0, thanksgiving = 0;
    bool tradingDay = false;
    double tradingSigma = 2.5;

    // Calendar and spans: output [0, ne-1], work [0, nw-1], extended [0, nx-1].
    int P = 12;
    long ne = 0, nw = 0, nx = 0;
    Entry start = 1;  // workspace entry of index 0
    CalendarInfo calendar;
    std::int64_t firstYear = 0;  // calendar year and period of index 0
    int firstPeriod = 1;
    std::string numberFormat = "%8.2lf", totalFormat = "%14.2lf";

    // Work arrays (extended length).
    bool hasPrior = false;
    std::vector<double> O, PF, A, X, TC, SI, SA, IR, WT, D8, SF, TDF, R, CF;
    std::vector<double> previousFactors;

    // Tests of the last run.
    VarianceTest stableB, stableD8, moving, residualSeasonality;
    KruskalWallis kruskalWallis;

    // Sets the spans from the first entry, the range's length and the leads, takes the
    // calendar, and sizes every work array (O and PF zeroed).
    void Prepare(const CalendarInfo& c, Entry first, long outputLength, long leads);
    int Period(long i) const { return static_cast<int>((firstPeriod - 1 + i) % P) + 1; }
    std::int64_t Year(long i) const { return firstYear + (firstPeriod - 1 + i) / P; }
    // The index of period 1 of the year that holds index i (may be negative).
    long YearStart(long i) const { return i - (Period(i) - 1); }
    double Neutral() const { return mode == kMultiplicative || mode == kPseudoAdditive ? 1.0 : 0.0; }
    bool Multiplicative() const { return mode == kMultiplicative || mode == kPseudoAdditive; }
};

// out = a combined with b (and aux) over [lo, hi] by the run's mode and the kind.
void X11Combine(const Run& run, std::vector<double>& out, const std::vector<double>& a, const std::vector<double>& b,
                const std::vector<double>* aux, CombineKind kind, long lo, long hi);

// The 2xP centred moving average of x over [lo, hi]; the first and last P/2 outputs take
// the nearest computed value.
void CentredMovingAverage(const Run& run, const std::vector<double>& x, std::vector<double>& y, long lo, long hi);
// Seasonal factors of si over [lo, hi]: the 3x3 (firstStage) or 3x5 average of each
// period's values, or each period's mean when the span holds fewer than five years,
// normalised by their centred moving average.
void SeasonalFactors(const Run& run, const std::vector<double>& si, std::vector<double>& sf, long lo, long hi,
                     bool firstStage);
// The Henderson trend-cycle of sa over the work span, its length chosen by the
// irregular-to-trend ratio for pass k (1 to 3). Returns the length used.
int TrendCycle(const Run& run, const std::vector<double>& sa, std::vector<double>& tc, int pass);
// Weights of the irregular over [lo, hi] from sigma limits over five-year windows.
void ExtremeWeights(const Run& run, const std::vector<double>& ir, std::vector<double>& wt, long lo, long hi);
// Replaces extreme values of si over [lo, hi]; the replaced values go to r (missing elsewhere).
void ReplaceExtremes(const Run& run, std::vector<double>& si, std::vector<double>& r, long lo, long hi,
                     bool firstStage);

// The tests for seasonality over [lo, hi]. The stable test with differencing takes
// x[t] - x[t - P/4].
VarianceTest StableSeasonality(const Run& run, const std::vector<double>& x, long lo, long hi, bool difference);
KruskalWallis KruskalWallisTest(const Run& run, const std::vector<double>& x, long lo, long hi);
VarianceTest MovingSeasonality(const Run& run, const std::vector<double>& x, long lo, long hi);

// Calendar regressors of the index: the Easter window of n days (1 to 25) and the Labor
// Day and Thanksgiving windows, each as the share of the window in the month less its
// mean share (0 in other months).
double EasterRegressor(const Run& run, long i, std::int64_t n);
double LaborDayRegressor(const Run& run, long i, std::int64_t n);
double ThanksgivingRegressor(const Run& run, long i, std::int64_t n);
// The share of a holiday window in the holiday's month (November for Thanksgiving,
// August for Labor Day), for a year.
double LaborDayShare(std::int64_t year, std::int64_t n);
double ThanksgivingShare(std::int64_t year, std::int64_t n);

// The number of Mondays ... Sundays (counts[0..6]) among the days of index i; returns the
// number of days.
std::int64_t DayCounts(const Run& run, long i, std::int64_t counts[7]);

// The trading-day and holiday step of pass k: fills run.TDF over the work span (the
// neutral value when there are no regressors). Returns whether there were regressors.
bool TradingDayStep(Run& run, int pass);

// Prints one numbered table ("B1", "C17"...) of values over [first, last] when the print
// level reaches it.
void X11Table(const Run& run, const char* table, const std::vector<double>& values, long first, long last);

// The passes over the prepared run (O, PF and the options set): D11 in SA, D16 in CF,
// D12 in TC over the output span afterwards.
void X11Passes(Run& run);

// The settings of the most recent X11 instruction run (the X11 wizard opens with them),
// kept in the session's stores: written and read on the interpreter thread (the wizard
// takes them into its context there).
struct LastSettings {
    bool graduate = true;
    double lower = 1.5, upper = 2.5;
    bool tradingDayApplied = false;
    std::int64_t easter = 0, laborDay = 0, thanksgiving = 0;
};
LastSettings LastRunSettings();
void RememberRunSettings(const LastSettings& settings);

}  // namespace x11
