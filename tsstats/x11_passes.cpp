// The X-11 passes: parts B and C estimate the trend-cycle, the seasonal factors, the
// extreme irregulars and the trading-day effects and modify the original series for the
// next part; part D gives the final factors, the adjusted series, the trend-cycle and the
// irregular. Also the printed tables and the tests for seasonality.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/missing.h"
#include "core/uicallbacks.h"
#include "numeric/distributions.h"
#include "numeric/fractiles.h"
#include "sources/formatio/printf.h"
#include "tsstats/x11.h"

namespace x11 {

namespace {

// The kind decides how X11Table scales a table and which totals it adds. Levels are printed as
// they are with row totals, and weights as percentages. Ratios, factors and replacement values are
// percentages except in the additive mode. Replacement values get no row mean, average row or
// summary, since most of their cells can be missing.
enum TableKind { kLevel, kRatio, kFactor, kValues, kWeights };

struct TableInfo {
    const char* name;
    // The lowest print level that shows the table, on the scale of PrintLevel: 2 appears from
    // kPrintShort on, 5 only with kPrintFull.
    int level;
    TableKind kind;
    const char* title;
};

// The names must match those X11Passes builds with TableName or gives directly, since a name
// without a row here is skipped silently.
constexpr TableInfo kTables[] = {
    {"B1", 2, kLevel, "B1. (Prior Adjusted) Original Series"},
    {"B2", 4, kLevel, "B2. Preliminary trend cycle, B iteration"},
    {"B3", 5, kRatio, "B3. Unmodified SI ratios, B iteration"},
    {"B4", 5, kValues, "B4. Replacement values for extremes of SI component"},
    {"B5", 5, kRatio, "B5. Preliminary seasonal factors, B iteration"},
    {"B6", 5, kLevel, "B6. Preliminary seasonally adjusted series, B iteration"},
    {"B7", 5, kLevel, "B7. Preliminary trend cycle, B iteration"},
    {"B8", 5, kRatio, "B8. Unmodified SI ratios, B iteration"},
    {"B9", 5, kValues, "B9. Replacement values for extremes of SI component"},
    {"B10", 4, kRatio, "B10. Seasonal factors, B iteration"},
    {"B11", 5, kLevel, "B11. Seasonally adjusted data, B iteration"},
    {"B13", 4, kRatio, "B13. Irregular component, B iteration"},
    {"B14", 4, kValues, "B14. Extreme Irregular Values Excluded From Trading Day Regression"},
    {"B16", 4, kFactor, "B16. Trading Day Adjustment Factors Derived From Regression Coefficients"},
    {"B17", 4, kWeights, "B17. Preliminary weights for irregular component"},
    {"B19", 5, kLevel, "B19. Adjusted Original Series"},
    {"B20", 4, kFactor, "B20. Preliminary extreme value adjustment factors"},
    {"C1", 4, kLevel, "C1. Modified original data, C iteration"},
    {"C2", 5, kLevel, "C2. Preliminary trend cycle, C iteration"},
    {"C4", 5, kRatio, "C4. Modified SI ratios, C iteration"},
    {"C5", 5, kRatio, "C5. Preliminary seasonal factors, C iteration"},
    {"C6", 5, kLevel, "C6. Preliminary seasonally adjusted series, C iteration"},
    {"C7", 4, kLevel, "C7. Preliminary trend cycle, C iteration"},
    {"C10", 4, kRatio, "C10. Seasonal factors, C iteration"},
    {"C11", 5, kLevel, "C11. Seasonally adjusted data, C iteration"},
    {"C13", 4, kRatio, "C13. Irregular component, C iteration"},
    {"C14", 3, kValues, "C14. Extreme Irregular Values Excluded From Trading Day Regression"},
    {"C16", 2, kFactor, "C16. Adjustment Factors Derived From Regression Coefficients"},
    {"C17", 2, kWeights, "C17. Final weights for irregular component"},
    {"C19", 5, kLevel, "C19. Adjusted Original Series"},
    {"C20", 4, kFactor, "C20. Final extreme value adjustment factors"},
    {"D1", 4, kLevel, "D1. Modified original data, D iteration"},
    {"D2", 5, kLevel, "D2. Preliminary trend cycle, D iteration"},
    {"D4", 5, kRatio, "D4. Modified SI ratios, D iteration"},
    {"D5", 5, kFactor, "D5. Preliminary seasonal factors, D iteration"},
    {"D6", 5, kLevel, "D6. Preliminary seasonally adjusted series, D iteration"},
    {"D7", 4, kLevel, "D7. Preliminary trend cycle, D iteration"},
    {"D8", 2, kRatio, "D8. Final unmodified SI ratios"},
    {"D9", 2, kValues, "D9. Final replacement values for SI ratios"},
    {"D10", 2, kFactor, "D10. Final seasonal factors"},
    {"D11", 2, kLevel, "D11. Final seasonally adjusted data"},
    {"D12", 3, kLevel, "D12. Final trend cycle"},
    {"D13", 3, kRatio, "D13. Final irregular component"},
    {"D16", 4, kFactor, "D16. Combined adjustment factors"},
};

// Returns null for an unknown name, which X11Table takes as nothing to print.
const TableInfo* FindTable(const char* name) {
    for (const TableInfo& t : kTables)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

// "B1", "C1", "D1" ... for pass k.
const char* TableName(int pass, int number) {
    // The buffer is reused by the next call on the same thread, so the name must be used before
    // another is made. Pass must be 1 to 3, as it picks the letter.
    static thread_local char name[8];
    std::snprintf(name, sizeof name, "%c%d", "BCD"[pass - 1], number);
    return name;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The blanks make a quarter heading 12 characters wide, the width of an %11.4lf cell and its
// separator. The three-letter months give 9, matching an 8-character cell.
const char* const kQuarters[4] = {"  Q1  ", "  Q2  ", "  Q3  ", "  Q4  "};

// Each row format must take a sum of squares, its degrees of freedom and a mean square, in that
// order. A mean square without degrees of freedom is printed as missing instead of dividing by
// zero.
void PrintVarianceLines(const char* title, const char* firstRow, const char* secondRow, const VarianceTest& v,
                        bool withTotal) {
    OutputPrintf("%s", title);
    OutputPrintf("                        Sum of        Degrees of          Mean\n");
    OutputPrintf("                       Squares          Freedom          Square\n");
    OutputPrintf(firstRow, v.between, v.dfBetween, v.dfBetween > 0 ? v.between / v.dfBetween : MissingValue);
    OutputPrintf(secondRow, v.residual, v.dfResidual, v.dfResidual > 0 ? v.residual / v.dfResidual : MissingValue);
    if (withTotal) OutputPrintf("Total%27.6lf %15u\n", v.total, v.dfTotal);
    OutputPrintf("\nF-Ratio %15.5lf    Significance Level (P) %10.7lf\n", v.f, v.signif);
    OutputNewPage();
}

void PrintStable(const Run& run, const VarianceTest& v) {
    if (run.printLevel <= kPrintNone || !v.computed) return;
    PrintVarianceLines("                             Stable Seasonality Test\n", "Between Periods %16.6lf %15u %18.6lf\n",
                       "Residual %23.6lf %15u %18.6lf\n", v, true);
}

// Opens a progress range that the caller has to close with ProgressEnd, once for each pass.
void Progress(int pass) {
    UICallbackTable& ui = UICallbacks();
    ui.ProgressStep(pass);
    ui.ProgressBegin("Pass");
    ui.ProgressRange(1, 20);
    const char message[] = {'P', 'a', 'r', 't', ' ', "BCD"[pass - 1], '\0'};
    ui.ProgressMessage(message);
}

// Back from logarithms at the end of a log-additive run: exponentials of the factors, the
// adjusted and original series and the prior factors, and the trend-cycle with the bias
// corrections of the irregular's variance and of the factors' level. The level is the
// centred annual average of the factors: a Henderson average would pass a third of a
// fixed seasonal pattern into the trend-cycle.
void LogBack(Run& run) {
    // IR still holds the irregular of part C here: the third pass leaves its loop before forming
    // one, and the final irregular is made after this call. Its mean square v / n estimates the
    // variance, and half of it is the exponent of the correction: a variance of 0.02 gives a
    // factor of exp(0.01), about 1.010.
    const long n = run.nw;
    double v = 0.0;
    for (long t = 0; t < n; ++t) v += run.IR[t] * run.IR[t];
    // The factors are converted over the extended length, so any projected year is included. This
    // has to come before the averaging below, because the level sought is that of the
    // exponentials, not of the logarithms.
    for (long t = 0; t < run.nx; ++t) run.SF[t] = std::exp(run.SF[t]);
    for (long t = 0; t < n; ++t) {
        run.SA[t] = std::exp(run.SA[t]);
        run.O[t] = std::exp(run.O[t]);
        if (run.hasPrior) run.PF[t] = std::exp(run.PF[t]);
    }
    const double a = std::exp(v / (2.0 * n));
    std::vector<double> h(run.SF.size(), 0.0);
    CentredMovingAverage(run, run.SF, h, 0, n - 1);
    for (long t = 0; t < n; ++t) run.TC[t] = std::exp(run.TC[t]) * a * h[t];
}

}  // namespace

// Sums and extremes are gathered in natural units and multiplied by the scale only when printed,
// so the percentage form never enters the calculation.
void X11Table(const Run& run, const char* table, const std::vector<double>& values, long first, long last) {
    const TableInfo* info = FindTable(table);
    if (!info || run.printLevel < info->level || last < first) return;
    const int P = run.P;
    const bool ratioKind = info->kind == kRatio || info->kind == kFactor || info->kind == kValues;
    const bool percent = (ratioKind && run.mode != kAdditive) || info->kind == kWeights;
    // In a log-additive run the values are still logarithms, so a factor of 0.0953 is turned into
    // 1.1 and printed as 110.000. Weights are never logarithms and stay as they are. Tables
    // printed after X11Passes has set the mode to multiplicative are no longer converted.
    const bool exponentiate = run.mode == kLogAdditive && info->kind != kWeights;
    const double scale = percent ? 100.0 : 1.0;
    const std::string format = percent ? (P == 12 ? "%8.3lf" : "%11.4lf") : run.numberFormat;
    const char* column = P == 12 ? "%115t" : "%53t";
    const bool rowTotal = info->kind == kLevel;
    const bool rowMean = info->kind == kRatio || info->kind == kFactor || info->kind == kWeights;
    const bool averageRow = info->kind == kLevel || info->kind == kRatio;
    const bool summary = info->kind == kLevel || info->kind == kRatio || info->kind == kFactor;

    OutputPrintf("%s\n", info->title);
    OutputPrintf(" Year");
    for (int j = 0; j < P; ++j) OutputPrintf("    %s  ", P == 12 ? kMonths[j] : kQuarters[j]);
    OutputPrintf(rowMean ? "     Avge\n" : rowTotal ? "    Total\n" : "\n");

    std::vector<double> periodSum(static_cast<std::size_t>(P), 0.0);
    std::vector<long> periodCount(static_cast<std::size_t>(P), 0);
    double total = 0.0, squares = 0.0, minimum = 0.0, maximum = 0.0;
    long count = 0;
    // Rows follow calendar years, so the first row can begin before the first value, even at a
    // negative index. A run that starts in April has its first row at -3, and the cells before the
    // first value are printed as blanks to keep the columns in line.
    for (long rowStart = run.YearStart(first); rowStart <= last; rowStart += P) {
        OutputPrintf(" %4d  ", static_cast<int>(run.Year(std::max(rowStart, first))));
        double rowSum = 0.0;
        long rowCount = 0;
        for (long t = rowStart; t < rowStart + P && t <= last; ++t) {
            if (t < first) {
                OutputPrintf(P == 12 ? "        " : "           ");
            } else {
                const double raw = values[t];
                if (!IsValidValue(raw)) {
                    // A missing value fills its cell but takes no part in the sums, counts or
                    // extremes.
                    OutputPrintf(format.c_str(), MissingValue);
                } else {
                    const double x = exponentiate ? std::exp(raw) : raw;
                    OutputPrintf(format.c_str(), x * scale);
                    const std::size_t j = static_cast<std::size_t>(t - rowStart);
                    periodSum[j] += x, ++periodCount[j];
                    rowSum += x, ++rowCount;
                    total += x, squares += x * x;
                    minimum = count == 0 ? x : std::min(minimum, x);
                    maximum = count == 0 ? x : std::max(maximum, x);
                    ++count;
                }
            }
            OutputPrintf(" ");
        }
        if (rowTotal) {
            OutputPrintf(column);
            OutputPrintf(format.c_str(), rowSum);
        } else if (rowMean) {
            OutputPrintf(column);
            OutputPrintf(format.c_str(), rowCount > 0 ? rowSum / rowCount * scale : MissingValue);
        }
        OutputPrintf("\n");
    }
    if (averageRow) {
        OutputPrintf("\n Avge  ");
        for (int j = 0; j < P; ++j) {
            const std::size_t k = static_cast<std::size_t>(j);
            OutputPrintf(format.c_str(), periodCount[k] > 0 ? periodSum[k] / periodCount[k] * scale : MissingValue);
            OutputPrintf(" ");
        }
        OutputPrintf("\n");
    }
    if (summary && count > 0) {
        const double mean = total / count, meanSquare = squares / count;
        // Ratios and factors deviate from their neutral value, 1 or 0, rather than from their own
        // mean. Levels have no such value, so their mean serves.
        const double reference = info->kind == kLevel ? mean : percent ? 1.0 : 0.0;
        // The mean square deviation about the reference is the variance plus the squared distance
        // of the mean from it. A variance of 0.0005 and a mean of 1.02 against 1 give 0.0005 +
        // 0.0004 = 0.0009, so the deviation is 0.03 and prints as 3 percent. The lower bound of 0
        // stops rounding from putting a negative number under the root.
        const double sd = std::sqrt(std::max(meanSquare - mean * mean + (mean - reference) * (mean - reference), 0.0));
        OutputPrintf("\n     Table Total %Y", run.totalFormat.c_str(), total * scale);
        OutputPrintf("%35tMean%50t%Y", run.totalFormat.c_str(), mean * scale);
        OutputPrintf("%65tStd. Deviation%80t%Y\n", run.totalFormat.c_str(), sd * scale);
        OutputPrintf("%35tMinimum%50t%Y", run.totalFormat.c_str(), minimum * scale);
        OutputPrintf("%65tMaximum%80t%Y\n", run.totalFormat.c_str(), maximum * scale);
    }
    OutputNewPage();
}

// A one-way analysis of variance with the calendar period as the group. The sums are collected in
// one run over the data, and the correction S * S / N then turns them into sums of squares about
// the mean. Five years of quarters give 3, 16 and 19 degrees of freedom for between, residual and
// total.
VarianceTest StableSeasonality(const Run& run, const std::vector<double>& x, long lo, long hi, bool difference) {
    VarianceTest v;
    // A quarter of a year: three entries for monthly data and one for quarterly. The first lag
    // entries have no partner and are left out.
    const long lag = difference ? run.P / 4 : 0;
    std::vector<double> sums(static_cast<std::size_t>(run.P), 0.0);
    std::vector<long> counts(static_cast<std::size_t>(run.P), 0);
    double S = 0.0, Q = 0.0;
    long N = 0;
    for (long t = lo + lag; t <= hi; ++t) {
        const double value = difference ? x[t] - x[t - lag] : x[t];
        if (!IsValidValue(value)) continue;
        const std::size_t j = static_cast<std::size_t>(run.Period(t) - 1);
        sums[j] += value, ++counts[j];
        S += value, Q += value * value, ++N;
    }
    // Needs more values than periods, so that the residual has at least one degree of freedom.
    // Otherwise the result goes back with computed false, and PrintStable prints nothing for it.
    if (N <= run.P) return v;
    double between = 0.0;
    for (int j = 0; j < run.P; ++j)
        if (counts[j] > 0) between += sums[j] * sums[j] / counts[j];
    v.between = between - S * S / N;
    v.total = Q - S * S / N;
    v.residual = v.total - v.between;
    v.dfBetween = run.P - 1, v.dfTotal = N - 1, v.dfResidual = N - run.P;
    v.f = (v.between / v.dfBetween) / (v.residual / v.dfResidual);
    v.signif = FTail(v.f, static_cast<double>(v.dfBetween), static_cast<double>(v.dfResidual));
    v.computed = true;
    return v;
}

// Ranks all valid values together and measures how far each period's mean rank lies from the
// overall mean rank. Because only ranks enter, one extreme value cannot dominate the result. Fewer
// than two valid values leave computed false.
KruskalWallis KruskalWallisTest(const Run& run, const std::vector<double>& x, long lo, long hi) {
    KruskalWallis k;
    std::int64_t valid = 0;
    const std::vector<const double*> sorted = SortValidValues(x.data(), lo, hi, nullptr, true, nullptr, &valid);
    if (valid < 2) return k;
    // Starts as missing, so entries that receive no rank are skipped when the ranks are added up
    // by period.
    std::vector<double> ranks(x.size(), MissingValue);
    AssignMidRanks(sorted.data(), ranks.data(), x.data(), static_cast<std::int64_t>(sorted.size()), valid);
    std::vector<double> rankSums(static_cast<std::size_t>(run.P), 0.0);
    std::vector<long> counts(static_cast<std::size_t>(run.P), 0);
    for (long t = lo; t <= hi; ++t)
        if (IsValidValue(ranks[t])) {
            const std::size_t j = static_cast<std::size_t>(run.Period(t) - 1);
            rankSums[j] += ranks[t], ++counts[j];
        }
    const double n = static_cast<double>(valid), centre = (n + 1.0) / 2.0;
    double sum = 0.0;
    for (int j = 0; j < run.P; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        if (counts[i] > 0) {
            // With 120 values the centre is 60.5. A period of ten values with mean rank 80.5 adds
            // 10 * 400 = 4000 to the sum, which contributes about 3.31 to h after the factor 12 /
            // (120 * 121).
            const double d = rankSums[i] / counts[i] - centre;
            sum += counts[i] * d * d;
        }
    }
    k.h = 12.0 / (n * (n + 1.0)) * sum;
    k.df = run.P - 1;
    k.signif = ChiSquareTail(k.h, static_cast<double>(k.df));
    k.computed = true;
    return k;
}

// A two-way analysis by year and period of the distances from the neutral value. It asks whether
// the size of the seasonal swing changes from year to year, so the between part of the result is
// that of the years.
VarianceTest MovingSeasonality(const Run& run, const std::vector<double>& x, long lo, long hi) {
    VarianceTest v;
    const long P = run.P;
    // Only whole calendar years are used, so that each year has a value in every period. For
    // monthly data over 0 to 119 with index 0 in April, the range shrinks to 9 to 116, which is
    // nine years.
    long first = lo;
    while (first <= hi && run.Period(first) != 1) ++first;
    long last = hi;
    while (last >= first && run.Period(last) != P) --last;
    const long years = last >= first ? (last - first + 1) / P : 0;
    // One year gives no degrees of freedom between years, so at least two are required.
    if (years < 2) return v;
    const double c = run.Neutral();
    std::vector<double> periodMeans(static_cast<std::size_t>(P), 0.0), yearMeans(static_cast<std::size_t>(years), 0.0);
    double grand = 0.0;
    for (long t = first; t <= last; ++t) {
        const double d = std::fabs(x[t] - c);
        periodMeans[(t - first) % P] += d / years;
        yearMeans[(t - first) / P] += d / P;
        grand += d;
    }
    grand /= static_cast<double>(years * P);
    double periods = 0.0, yearsSS = 0.0, total = 0.0;
    for (double m : periodMeans) periods += (m - grand) * (m - grand);
    for (double m : yearMeans) yearsSS += (m - grand) * (m - grand);
    for (long t = first; t <= last; ++t) total += (std::fabs(x[t] - c) - grand) * (std::fabs(x[t] - c) - grand);
    // Each period mean stands for one value per year and each year mean for P values, so the
    // squared deviations are multiplied by those counts. The residual is what remains of the total
    // after both effects, with (years - 1) * (P - 1) degrees of freedom.
    periods *= static_cast<double>(years);
    yearsSS *= static_cast<double>(P);
    v.between = yearsSS;
    v.residual = total - periods - yearsSS;
    v.total = total;
    v.dfBetween = years - 1;
    v.dfResidual = (years - 1) * (P - 1);
    v.dfTotal = years * P - 1;
    v.f = (yearsSS / v.dfBetween) / (v.residual / v.dfResidual);
    v.signif = FTail(v.f, static_cast<double>(v.dfBetween), static_cast<double>(v.dfResidual));
    v.computed = true;
    return v;
}

// Expects a prepared run with its series and options in place, and works wholly on the vectors in
// it. X is the series each pass decomposes, and passes 1 and 2 end by replacing it with a version
// freer of extremes and trading-day effects. A stays the unmodified reference. Several vectors are
// reused for different tables, so each table must be printed before the next step overwrites its
// vector. After a log-additive run the mode is left as multiplicative.
void X11Passes(Run& run) {
    const long P = run.P, half = P / 2;
    const long workLast = run.nw - 1, outLast = run.ne - 1;
    // The centred average has true values only from P/2 to P/2 before the end. SI ratios of the
    // first stage are limited to that interior, because the trend-cycle outside it is only a copy.
    const long interiorLo = half, interiorHi = workLast - half;
    // Printing also stops at the output span, so that values belonging to the leads do not appear.
    const long printedHi = std::min(outLast, interiorHi);
    UICallbackTable& ui = UICallbacks();

    if (run.hasPrior)
        X11Combine(run, run.A, run.O, run.PF, nullptr, kPriorAdjustment, 0, workLast);
    else
        run.A = run.O;
    run.X = run.A;
    // Gives the removal steps a factor without effect until TradingDayStep fills the vector.
    for (long t = 0; t < run.nx; ++t) run.TDF[t] = run.Neutral();

    for (int pass = 1; pass <= 3; ++pass) {
        Progress(pass);
        X11Table(run, TableName(pass, 1), run.X, 0, outLast);
        CentredMovingAverage(run, run.X, run.TC, 0, workLast);
        X11Combine(run, run.SI, run.X, run.TC, &run.TC, kSeasonalIrregular, interiorLo, interiorHi);
        if (pass == 1) {
            // Tested on the ratios of the first pass before ReplaceExtremes alters them in place.
            run.stableB = StableSeasonality(run, run.SI, interiorLo, printedHi, false);
            PrintStable(run, run.stableB);
        }
        X11Table(run, TableName(pass, 2), run.TC, interiorLo, printedHi);
        if (pass == 1) {
            X11Table(run, "B3", run.SI, interiorLo, printedHi);
            ReplaceExtremes(run, run.SI, run.R, interiorLo, interiorHi, true);
            X11Table(run, "B4", run.R, interiorLo, printedHi);
        } else {
            X11Table(run, TableName(pass, 4), run.SI, interiorLo, printedHi);
        }
        SeasonalFactors(run, run.SI, run.SF, interiorLo, interiorHi, true);
        // The half year at each end has no factor yet and takes that of the same period in the
        // nearest year. For monthly data index 0 copies 12 and index 5 copies 17, and the end does
        // the same from a year earlier.
        for (long j = 1; j <= half; ++j) {
            run.SF[interiorLo - j] = run.SF[interiorLo + P - j];
            run.SF[interiorHi + j] = run.SF[interiorHi + j - P];
        }
        X11Table(run, TableName(pass, 5), run.SF, 0, outLast);
        X11Combine(run, run.SA, run.X, run.SF, &run.TC, kPreliminary, 0, workLast);
        X11Table(run, TableName(pass, 6), run.SA, 0, outLast);
        // Overwrites the centred average in TC with a Henderson trend that has its own end
        // weights. That is why the ratios formed next can cover the whole work span instead of the
        // interior.
        TrendCycle(run, run.SA, run.TC, pass);
        X11Table(run, TableName(pass, 7), run.TC, 0, outLast);
        // Part D goes on below the loop with its final steps. The progress range opened for this
        // pass stays open until the last line of the method.
        if (pass == 3) break;

        X11Combine(run, run.SI, run.X, run.TC, &run.TC, kSeasonalIrregular, 0, workLast);
        if (pass == 1) {
            X11Table(run, "B8", run.SI, 0, outLast);
            ReplaceExtremes(run, run.SI, run.R, 0, workLast, false);
            X11Table(run, "B9", run.R, 0, outLast);
        }
        SeasonalFactors(run, run.SI, run.SF, 0, workLast, false);
        X11Table(run, TableName(pass, 10), run.SF, 0, outLast);
        // Adjusts A rather than X, so that the irregular keeps its full extremes and the weights
        // are judged afresh in each pass, not on values already modified.
        X11Combine(run, run.SA, run.A, run.SF, &run.TC, kAdjustment, 0, workLast);
        X11Table(run, TableName(pass, 11), run.SA, 0, outLast);
        X11Combine(run, run.IR, run.SA, run.TC, &run.TC, kIrregular, 0, workLast);
        X11Table(run, TableName(pass, 13), run.IR, 0, outLast);
        // The trading-day effects have to leave the irregular before the sigma limits are applied,
        // or they would widen sigma and could be taken for extremes themselves.
        if (TradingDayStep(run, pass)) {
            X11Combine(run, run.IR, run.IR, run.TDF, nullptr, kRemoveFactors, 0, workLast);
            X11Table(run, TableName(pass, 16), run.TDF, 0, outLast);
        }
        ExtremeWeights(run, run.IR, run.WT, 0, workLast);
        X11Table(run, TableName(pass, 17), run.WT, 0, outLast);
        // The original cleared of the trading-day factors, then with the extreme part of
        // each irregular taken out by its weight.
        if (run.mode == kPseudoAdditive) {
            for (long t = 0; t <= workLast; ++t) run.X[t] = (run.IR[t] / run.TDF[t] + run.SF[t] - 1.0) * run.TC[t];
        } else {
            X11Combine(run, run.X, run.A, run.TDF, nullptr, kRemoveFactors, 0, workLast);
        }
        X11Table(run, TableName(pass, 19), run.X, 0, outLast);
        for (long t = 0; t <= workLast; ++t) {
            const double x = run.X[t], ir = run.IR[t], w = run.WT[t];
            switch (run.mode) {
                // A weight of 1 keeps the value, and a weight of 0 removes the irregular
                // completely. With x = 120, ir = 1.2 and w = 0.5 the result is 60 + 100 * 0.5 =
                // 110.
                case kMultiplicative: run.X[t] = x * w + (x / ir) * (1.0 - w); break;
                // Rebuilt from the components, since the irregular is added to the factor here and
                // cannot be divided out of the series.
                case kPseudoAdditive: run.X[t] = (run.SF[t] + w * (ir - 1.0)) * run.TC[t]; break;
                // The same blend in differences: it comes to x - ir * (1 - w), so half weight
                // takes out half of the irregular.
                default: run.X[t] = x * w + (x - ir) * (1.0 - w); break;
            }
        }
        // WT is reused here for the combined adjustment factors. The sigma weights in it have been
        // applied by now, and the next pass computes new ones.
        X11Combine(run, run.WT, run.A, run.X, &run.TC, kRemoveFactors, 0, workLast);
        X11Table(run, TableName(pass, 20), run.WT, 0, workLast);
        ui.ProgressEnd();
    }

    // Part D's final steps.
    X11Combine(run, run.D8, run.A, run.TC, &run.TC, kSeasonalIrregular, 0, workLast);
    X11Table(run, "D8", run.D8, 0, outLast);
    // The tests use the ratios of the unmodified series to the trend-cycle of part D, and only the
    // output span, so neither replaced extremes nor leads affect them.
    run.stableD8 = StableSeasonality(run, run.D8, 0, outLast, false);
    run.kruskalWallis = KruskalWallisTest(run, run.D8, 0, outLast);
    run.moving = MovingSeasonality(run, run.D8, 0, outLast);
    if (run.printLevel > kPrintNone) {
        PrintStable(run, run.stableD8);
        if (run.kruskalWallis.computed) {
            OutputPrintf("\nNonparametric Test for the Presence of Seasonality Assuming Stability\n");
            OutputPrintf("KW Statistic %lf DOF %ld P-level %lf\n", run.kruskalWallis.h, run.kruskalWallis.df,
                         run.kruskalWallis.signif);
        }
        if (run.moving.computed)
            PrintVarianceLines("                             Moving Seasonality Test\n",
                               "Between Years %16.6lf %15u %18.6lf\n", "Error         %16.6lf %15u %18.6lf\n",
                               run.moving, false);
    }
    // The modified series is set against the same trend-cycle as D8. The two ratios therefore
    // differ only where X differs from A, and the D9 step below depends on that.
    X11Combine(run, run.SI, run.X, run.TC, &run.TC, kSeasonalIrregular, 0, workLast);
    SeasonalFactors(run, run.SI, run.SF, 0, workLast, false);
    // Without leads the factors are projected one year past the output: the last factor of the
    // period plus half of its latest change. Factors of 1.06 and then 1.10 give 1.65 - 0.53 =
    // 1.12. With leads the work span already reaches past the output, and its factors come from
    // SeasonalFactors.
    if (run.nw == run.ne)
        for (long t = run.ne; t < run.ne + P; ++t) run.SF[t] = 1.5 * run.SF[t - P] - 0.5 * run.SF[t - 2 * P];
    // This adjusted series serves only the final trend-cycle, which should not follow extremes. It
    // is replaced two steps later.
    X11Combine(run, run.SA, run.X, run.SF, &run.TC, kAdjustment, 0, workLast);
    TrendCycle(run, run.SA, run.TC, 3);
    // The final adjusted series starts from the original O, so extreme values, trading-day effects
    // and prior factors remain in it, and only the seasonal factors are taken out.
    X11Combine(run, run.SA, run.O, run.SF, &run.TC, kAdjustment, 0, workLast);
    // Equal ratios mean that the entry was not modified, so D9 shows only the values that were
    // replaced.
    for (long t = 0; t <= workLast; ++t) run.R[t] = run.SI[t] != run.D8[t] ? run.SI[t] : MissingValue;
    X11Table(run, "D9", run.R, 0, outLast);
    X11Table(run, "D10", run.SF, 0, outLast);
    X11Table(run, "D11", run.SA, 0, outLast);
    // Differencing over a quarter of a year takes out most of the trend, which would otherwise
    // swell the residual and hide seasonality left in the adjusted series.
    run.residualSeasonality = StableSeasonality(run, run.SA, 0, outLast, true);
    PrintStable(run, run.residualSeasonality);
    if (run.mode == kLogAdditive) {
        LogBack(run);
        // The series are no longer logarithms after LogBack, so from here on they have to be
        // divided, and X11Table must not take exponentials again.
        run.mode = kMultiplicative;
    }
    // The trend-cycle was estimated from the prior-adjusted series, while SA comes from O. The
    // prior factors are put back so that the irregular formed next compares like with like. This
    // comes after LogBack, which has turned the factors into multipliers in a log-additive run.
    if (run.hasPrior)
        for (long t = 0; t <= outLast; ++t) run.TC[t] = run.mode == kAdditive ? run.TC[t] + run.PF[t] : run.TC[t] * run.PF[t];
    X11Table(run, "D12", run.TC, 0, outLast);
    X11Combine(run, run.IR, run.SA, run.TC, &run.TC, kIrregular, 0, outLast);
    X11Table(run, "D13", run.IR, 0, outLast);
    // The quotient or difference of the original and the adjusted series. Without aux the
    // pseudo-additive mode also takes the plain ratio here.
    X11Combine(run, run.CF, run.O, run.SA, nullptr, kRemoveFactors, 0, outLast);
    X11Table(run, "D16", run.CF, 0, outLast);
    // Closes the progress range of the third pass, which left the loop before its own ProgressEnd.
    ui.ProgressEnd();
}

}  // namespace x11
