/*
 * Computes the statistics that follow an estimation, publishes them as percent-sign variables and
 * writes them as rows of a report. The builders share one results record: the header sets its
 * print state, the residual sums and observation counts fill it, and the fit, Durbin-Watson and J
 * lines read those fields, so the order of calls matters. A plain, unbroken block of residuals is
 * summed in one pass, and that scan is handed on so that the Durbin-Watson and Ljung-Box lines
 * need not sum it again; other ranges go entry by entry. The coefficient table works from its own
 * specification, which can be filled from the same record.
 */
#include "regression/regout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/variables.h"
#include "numeric/distributions.h"
#include "regression/covariance.h"
#include "sources/category/numformat.h"

// Indexed by the kPicture constants of the header, so the order here must match their values.
const char* const StandardStatisticPictures[4] = {"%12.4lg", "%10.7lf", "%10.7lf", "%12.4lg"};

namespace {
constexpr std::int64_t kLabelFlags = kCellLeft | kCellSpan;  // 0x24
constexpr double kHalfLogTwoPi = 0.9189385332046728;

// Tells whether an entry takes part. The mask can only exclude: a range without one, or an entry
// beyond the mask's extent, counts as selected.
bool MaskSet(const EntryRange& range, Entry t) {
    return range.mask.empty() || !range.mask.contains(t) || range.mask[t] != 0;
}
// Turns an entry without storage into a missing value, so loops may run over a range wider than
// the array and skip it with the usual validity test.
double ValueAt(const EntryArray<double>& a, Entry t) {
    const double* v = a.at(t);
    return v ? *v : MissingValue;
}
}  // namespace

void REGOUT::AddLine(SPREADREPORT& report, const char* text, std::int64_t column) {
    report.PutTextSpan(kReportCurrentRow, column, kReportLast, kLabelFlags, text);
    report.AdvanceRow();
}

// The row is read once at the start because the cells and the picture must all land on it; the
// picture covers the single value cell, leaving other rows' formats alone.
void REGOUT::AddValueLine(SPREADREPORT& report, const char* label, double value, const char* picture) {
    const std::int64_t row = report.CurrentRow();
    report.PutTextSpan(row, 0, 1, kLabelFlags, label);
    report.PutReal(row, 2, kCellRight, value);
    report.SetPicture(row, row, 2, 2, picture);
    report.AdvanceRow();
}

void REGOUT::AddStatLine(SPREADREPORT& report, const char* label, double value, int formatIndex) {
    // The mask keeps the index within the four pictures: an index of 5 would use picture 1.
    AddValueLine(report, label, value, StandardStatisticPictures[formatIndex & 3]);
}

void REGOUT::AddCountLine(SPREADREPORT& report, const char* label, std::int64_t count) {
    const std::int64_t row = report.CurrentRow();
    report.PutTextSpan(row, 0, 1, kLabelFlags, label);
    report.PutInteger(row, 2, kCellRight, count);
    report.AdvanceRow();
}

// Sets the noPrint state that the later builders test, so it has to run before them. An empty
// title suppresses the heading but does not by itself turn printing off.
void REGOUT::AddHeader(SPREADREPORT& report, RegResults& r, int printSwitch, const char* title, const char* method) {
    r.noPrint = printSwitch == 0 ? 1 : 0;
    if (!title || !*title || r.noPrint) {
        report.SetTitle("");
        return;
    }
    char line[kReportTextMax + 1];
    // The printed line and the report's title differ on purpose in wording: the title takes the
    // shorter form without "Estimation by".
    if (method && *method) {
        BufPrintf(line, sizeof line, "%s - Estimation by %s", title, method);
        AddLine(report, line, 0);
        BufPrintf(line, sizeof line, "%s - %s", title, method);
        report.SetTitle(line);
    } else {
        AddLine(report, title, 0);
        report.SetTitle(title);
    }
}

void REGOUT::AddStdErrorNote(SPREADREPORT& report, const RegResults& r) {
    if (r.noPrint) return;
    const CovarianceOptions& o = r.covOptions;
    char line[kReportTextMax + 1];
    // The clustered and DM windows are tested before the lag count. With the lags at 0 they would
    // otherwise be announced as Eicker-White errors.
    if (o.window == kWindowPanel || o.window == kWindowClustered) {
        AddLine(report, "With Clustered Standard Error Calculations", 0);
    } else if (o.window == kWindowDM1) {
        AddLine(report, "With DM(1) Standard Error Calculations", 0);
    } else if (o.window == kWindowDM2) {
        AddLine(report, "With DM(2) Standard Error Calculations", 0);
    } else if (o.lags == 0) {
        AddLine(report,
                r.leastSquares ? "With Heteroscedasticity-Consistent (Eicker-White) Standard Errors"
                               : "With Heteroscedasticity/Misspecification Adjusted Standard Errors",
                0);
    } else if (o.window == kWindowQuadratic) {
        BufPrintf(line, sizeof line, "With Quadratic Spectral Standard Errors, Bandwidth %8.3lf", o.bandwidth);
        AddLine(report, line, 0);
    } else {
        BufPrintf(line, sizeof line, "HAC Standard Errors with %s Window and %ld Lags", LagWindowName(o.window),
                  static_cast<long>(o.lags));
        AddLine(report, line, 0);
    }
}

// Status 1 gives one line and returns. Any other status prints the failure lines, and status 2
// adds the advice on stalling, preceded by the subiteration message when the indicator is 0.
void REGOUT::AddConvergenceLines(SPREADREPORT& report, const RegResults&, const OptimizerRecord& rec) {
    char line[kReportTextMax + 1];
    if (rec.status == 1) {
        BufPrintf(line, sizeof line, "Convergence in %5ld Iterations. Final criterion was %10.7lf <= %10.7lf",
                  static_cast<long>(rec.iterations), rec.criterion, rec.limit);
        AddLine(report, line, 0);
        return;
    }
    BufPrintf(line, sizeof line, "NO CONVERGENCE IN %ld ITERATIONS", static_cast<long>(rec.iterations));
    AddLine(report, line, 0);
    BufPrintf(line, sizeof line, "LAST CRITERION WAS %10.7lf", rec.criterion);
    AddLine(report, line, 0);
    if (rec.status == 2) {
        if (rec.subiterationIndicator == 0) AddLine(report, "SUBITERATIONS LIMIT EXCEEDED. ", 0);
        AddLine(report, "ESTIMATION POSSIBLY HAS STALLED OR MACHINE ROUNDOFF IS MAKING FURTHER PROGRESS DIFFICULT", 0);
        AddLine(report, "TRY HIGHER SUBITERATIONS LIMIT, TIGHTER CVCRIT, DIFFERENT SETTING FOR EXACTLINE OR ALPHA ON NLPAR", 0);
        AddLine(report, "RESTARTING ESTIMATION FROM LAST ESTIMATES OR DIFFERENT INITIAL GUESSES MIGHT ALSO WORK", 0);
    }
}

namespace {

// The residual sums of a range without mask, spread or weights whose residuals (and
// dependent values, when there are any) are blocks of storage, in one pass that also sums
// what the Durbin-Watson and Ljung-Box lines need. Each sum is taken in the order, and with
// the operations, of the loops over entries it stands for, so every result is the same
// double. False, with nothing changed, for any other range.
bool ScanResidualBlock(const EntryRange& range, const EntryArray<double>& residuals, const EntryArray<double>& dependent,
                       ResidualScan& scan, double& sumG, double& sumG2) {
    // An empty range is refused too, because the all-valid branch below reads the first entry
    // without a test.
    if (!range.mask.empty() || !range.spread.empty() || !range.weight.empty() || range.end < range.start) return false;
    const double* e = residuals.at(range.start);
    // Having storage at both ends of the range is what allows plain pointer indexing from the
    // start to the end.
    if (!e || !residuals.contains(range.end)) return false;
    const double* g = dependent.empty() ? nullptr : dependent.at(range.start);
    if (!dependent.empty() && (!g || !dependent.contains(range.end))) return false;
    const std::int64_t n = range.end - range.start + 1;
    std::int64_t valid = 0;
    double sum = 0, squares = 0, differences = 0, gs = 0, gss = 0, previous = 0;
    bool allValid = true;
    // The validity test runs over the whole block first, so a single missing residual sends the
    // block to the slower branch.
    for (std::int64_t t = 0; t < n; ++t) allValid &= IsValidValue(e[t]);
    if (allValid) {
        // The usual case, without a test an entry: the sums are the same, all of them in one
        // loop, where their additions overlap.
        valid = n;
        sum += e[0];
        squares += e[0] * e[0];
        if (g) {
            gs += g[0];
            gss += g[0] * g[0];
            // Starts at the second entry, since the first has no predecessor to difference with.
            // Residuals 1, 3, 2 give differences 4 + 1 = 5 and squares 1 + 9 + 4 = 14.
            for (std::int64_t t = 1; t < n; ++t) {
                const double u = e[t], step = u - e[t - 1];
                differences += step * step;
                sum += u;
                squares += u * u;
                gs += g[t];
                gss += g[t] * g[t];
            }
        } else {
            for (std::int64_t t = 1; t < n; ++t) {
                const double u = e[t], step = u - e[t - 1];
                differences += step * step;
                sum += u;
                squares += u * u;
            }
        }
    } else {
        for (std::int64_t t = 0; t < n; ++t) {
            const double u = e[t];
            if (!IsValidValue(u)) continue;
            // Differences bridge a gap: for 1, missing, 4 the term is (4 - 1) squared = 9, as in
            // the entry loop of AddDurbinWatson.
            if (valid > 0) differences += (u - previous) * (u - previous);
            previous = u;
            ++valid;
            sum += u;
            squares += u * u;
            if (g) {
                gs += g[t];
                gss += g[t] * g[t];
            }
        }
    }
    // Filled by position, so the values must stay in the order in which ResidualScan declares its
    // fields.
    scan = {e, n, valid, sum, squares, differences};
    sumG = gs;
    sumG2 = gss;
    return true;
}

}  // namespace

// Tries the block scan first and falls back to a loop that handles masks, spreads, weights and
// arrays not stored over the whole range. Both paths end in the same record fields.
void ComputeResidualSums(RegResults& r, const EntryArray<double>& residuals, const EntryArray<double>& dependent,
                         ResidualScan* scanOut) {
    const EntryRange& range = r.range;
    std::int64_t usable = 0;
    double sumE = 0, sumE2 = 0, sumG = 0, sumG2 = 0, logSpread = 0;
    ResidualScan scan;
    // A refused scan leaves the sums at zero, so the loop below can accumulate into them directly.
    if (ScanResidualBlock(range, residuals, dependent, scan, sumG, sumG2)) {
        usable = scan.valid;
        sumE = scan.sum;
        sumE2 = scan.sumSquares;
        // Handed on only when a scan was made. Otherwise the caller's scan keeps its null pointer,
        // Covers answers false, and later lines do their own pass.
        if (scanOut) *scanOut = scan;
    } else {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!MaskSet(range, t)) continue;
            const double u = ValueAt(residuals, t);
            if (!IsValidValue(u)) continue;
            double f = 1.0;
            if (!range.spread.empty() && range.spread.contains(t)) {
                // A spread is a variance factor, so the residual is divided by its square root.
                // With spread 4, f is 0.5, a residual of 2 counts as 1, and log f = -0.693 goes
                // into the likelihood term.
                f = 1.0 / std::sqrt(range.spread[t]);
                logSpread += std::log(f);
            }
            // Weights scale by their square root, so each square is multiplied by the weight
            // itself. They come after the logarithm above and so do not enter the log-spread sum.
            if (!range.weight.empty() && range.weight.contains(t)) f *= std::sqrt(range.weight[t]);
            const double e = f * u;
            ++usable;
            sumE += e;
            sumE2 += e * e;
            if (!dependent.empty()) {
                // The dependent value gets the same factor as its residual, which keeps both sums
                // of squares on one scale for the R-squared values.
                const double g = f * ValueAt(dependent, t);
                sumG += g;
                sumG2 += g * g;
            }
        }
    }
    r.usable = usable;
    r.residualSum = sumE;
    r.rss = sumE2;
    r.dependentSum = sumG;
    r.dependentSumSquares = sumG2;
    r.logSpreadSum = logSpread;
    // With 100 usable entries, 3 regressors and no corrections this gives 97.
    r.degreesOfFreedom = usable - r.dfCorrection - r.rankAdjustment - r.regressors;
    // Zero degrees of freedom, as in an exact fit, give a variance of 0 instead of a division by
    // zero.
    r.residualVariance = r.degreesOfFreedom != 0 ? r.rss / static_cast<double>(r.degreesOfFreedom) : 0.0;
}

void REGOUT::AddDependentVariableLine(SPREADREPORT& report, const RegResults& r, bool compact) {
    if (!r.dependent || r.noPrint) return;
    // In compact form the report is grown by one row before the line is written.
    if (compact) report.EnsureSize(report.Rows() + 1, report.Columns());
    char name[64];
    r.dependent->LabelText(name, sizeof name);
    // Cuts the label to 16 characters.
    name[16] = 0;
    char line[kReportTextMax + 1];
    BufPrintf(line, sizeof line, "Dependent Variable %s", name);
    AddLine(report, line, 0);
}

// Counts entries by the mask alone, without looking at residuals, and replaces the usable count
// and degrees of freedom that ComputeResidualSums stored. The fit statistics that follow use these
// counts.
void REGOUT::AddObservationLines(SPREADREPORT& report, RegResults& r, bool compact) {
    const EntryRange& range = r.range;
    std::int64_t usable = 0;
    double weights = 0;
    if (range.mask.empty() && range.weight.empty()) {
        usable = range.end >= range.start ? range.end - range.start + 1 : 0;
    } else {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!MaskSet(range, t)) continue;
            ++usable;
            if (!range.weight.empty() && range.weight.contains(t)) weights += range.weight[t];
        }
    }
    r.usable = usable;
    // Without weights each usable entry weighs 1, so the weight sum equals the count.
    r.weightSum = range.weight.empty() ? static_cast<double>(usable) : weights;
    r.degreesOfFreedom = usable - r.dfCorrection - r.rankAdjustment - r.regressors;
    // Range length less the usable entries: a range of 100 with 8 masked out gives 92 usable and a
    // line "Skipped/Missing (from 100)" with 8.
    r.missing = (range.end - range.start + 1) - usable;
    // The return comes after the counts are stored, since later statistics need them whether or
    // not anything is printed.
    if (r.noPrint) return;
    char line[kReportTextMax + 1];
    if (DescribeWorkspace(range, line, sizeof line)) AddLine(report, line, 0);
    AddCountLine(report, "Usable Observations", usable);
    if (!compact) AddCountLine(report, "Degrees of Freedom", r.degreesOfFreedom);
    if (r.missing > 0) {
        BufPrintf(line, sizeof line, "Skipped/Missing (from %ld)", static_cast<long>(range.end - range.start + 1));
        AddCountLine(report, line, r.missing);
    }
}

// Reads the sums, usable count and degrees of freedom already in the record. For dependent values
// 1, 2, 3, 4 with a residual sum of squares of 1 and 2 degrees of freedom: mean 2.5, total sum of
// squares 30 - 10 * 2.5 = 5, R-squared 1 - 1/5 = 0.8, variance 5/3, residual variance 0.5 and
// R-bar-squared 1 - 0.5/1.667 = 0.7.
void REGOUT::AddFitStatistics(SPREADREPORT& report, RegResults& r) {
    const double n = static_cast<double>(r.usable);
    const double a = static_cast<double>(r.rankAdjustment);
    const double Sy = r.dependentSum, Syy = r.dependentSumSquares, rss = r.rss;
    const std::int64_t df = r.degreesOfFreedom;
    const double mean = n > 0 ? Sy / n : 0.0;
    const double tss = Syy - Sy * mean;
    double varY = (n - a - 1) != 0 ? tss / (n - a - 1) : 0.0;
    const double s2 = df != 0 ? rss / static_cast<double>(df) : 0.0;
    // Recomputed here because AddObservationLines may have changed the degrees of freedom since
    // the residual sums were taken.
    r.residualVariance = s2;
    r.sigmaSquared = n > 0 ? rss / n : 0.0;
    const double see = std::sqrt(s2 > 0 ? s2 : 0.0);
    double rbar2 = 0, r2 = 0;
    if (!IsValidValue(tss) || !IsValidValue(rss)) {
        // Sums that overflowed: what is built from them is missing, not 0.
        rbar2 = r2 = varY = MissingValue;
    } else if (varY > 0) {
        rbar2 = 1.0 - s2 / varY;
        r2 = 1.0 - rss / tss;
    } else {
        // A constant dependent variable can leave a tiny negative variance by roundoff. Setting it
        // to 0 keeps the square roots below valid, and both R-squared values stay 0.
        varY = 0;
    }
    // Measured about zero rather than the mean; in the example above it is 1 - 1/30 = 0.967.
    const double ur2 = !IsValidValue(Syy) || !IsValidValue(rss) ? MissingValue : Syy > 0 ? 1.0 - rss / Syy : 0.0;
    if (r.leastSquares && Syy > 0 && !r.noPrint) {
        AddStatLine(report, "Centered R^2", r2, kPictureRSquared);
        AddStatLine(report, "R-Bar^2", rbar2, kPictureRSquared);
        AddStatLine(report, "Uncentered R^2", ur2, kPictureRSquared);
    }
    // A likelihood the estimator has already supplied is kept. The concentrated form puts rss/n in
    // place of the variance, the other takes the variance as 1. With n = 100, rss = 100 and no
    // spread the concentrated value is -100 * (0 + 1 + 1.8379) / 2 = -141.89.
    if (r.leastSquares && !IsValidValue(r.logLikelihood)) {
        if (r.concentrated)
            r.logLikelihood = r.logSpreadSum - n * (std::log(rss / n) + 1.0 + 2.0 * kHalfLogTwoPi) / 2.0;
        else
            r.logLikelihood = r.logSpreadSum - rss / 2.0 - n * kHalfLogTwoPi;
    }
    // Published outside the print tests, so programs can read these after a silent estimation as
    // well.
    SetScalarVariable("%TRSQ", n * ur2);
    SetScalarVariable("%TRSQUARED", n * r2);
    SetScalarVariable("%RBARSQ", rbar2);
    SetScalarVariable("%RSQUARED", r2);
    SetScalarVariable("%MEAN", mean);
    SetScalarVariable("%VARIANCE", varY);
    if (!r.noPrint) {
        char picture[40];
        if (Syy > 0) {
            // One picture is chosen for the three values together, so that their decimals line up
            // in the column.
            CommonNumberFormatOf(12, picture, 3, mean, see, std::sqrt(varY));
            AddValueLine(report, "Mean of Dependent Variable", mean, picture);
            AddValueLine(report, "Std Error of Dependent Variable", std::sqrt(varY), picture);
        } else {
            CommonNumberFormatOf(12, picture, 1, see);
        }
        AddValueLine(report, "Standard Error of Estimate", see, picture);
        char rssPicture[40];
        CommonNumberFormatOf(12, rssPicture, 1, rss);
        AddValueLine(report, "Sum of Squared Residuals", rss, rssPicture);
    }
    // The numerator degrees of freedom: what the fit uses beyond a mean. Four observations and 2
    // degrees of freedom left give 3 - 2 = 1.
    const double q = (n - a - 1) - static_cast<double>(df);
    // The F statistic compares the fit with a mean alone, so it needs residuals that sum to nearly
    // zero, as they do with a constant among the regressors. For rss = 100 the sum must be below
    // 0.001. The last two tests keep the division below away from zero.
    if (r.statisticForm == 1 && varY != 0 && df > 0 && r.leastSquares &&
        std::fabs(r.residualSum) < 0.0001 * std::sqrt(rss) && q != 0 && r2 < 1) {
        // With R-squared 0.8, 2 degrees of freedom and q = 1 this is 2 * 0.8 / (0.2 * 1) = 8.
        const double F = static_cast<double>(df) * r2 / ((1 - r2) * q);
        const double sig = FTail(F, q, static_cast<double>(df));
        SetScalarVariable("%FSTAT", F);
        SetScalarVariable("%FSIGNIF", sig);
        if (r.noPrint) return;
        char label[64];
        BufPrintf(label, sizeof label, "Regression F(%ld,%ld)", static_cast<long>(q), static_cast<long>(df));
        AddStatLine(report, label, F, kPictureStatistic);
        AddStatLine(report, "Significance Level of F", sig, kPictureSignificance);
    }
}

// Divides the summed squared differences of successive valid residuals by their sum of squares,
// taking both from the scan when it covers these residuals and this range. Residuals 1, 3, 2 give
// 5/14 = 0.357.
void REGOUT::AddDurbinWatson(SPREADREPORT& report, const RegResults& r, const EntryArray<double>& residuals,
                             const ResidualScan* scan) {
    const EntryRange& range = r.range;
    double num = 0, den = 0, prev = 0;
    bool havePrev = false;
    if (scan && scan->Covers(residuals, range)) {
        num = scan->differences;
        den = scan->sumSquares;
    } else {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!MaskSet(range, t)) continue;
            const double e = ValueAt(residuals, t);
            if (!IsValidValue(e)) continue;
            if (havePrev) num += (e - prev) * (e - prev);
            den += e * e;
            prev = e;
            havePrev = true;
        }
    }
    const double dw = den != 0 ? num / den : 0.0;
    SetScalarVariable("%DURBIN", dw);
    // The usual approximation of first-order autocorrelation: a statistic of 2 gives 0, and 0.357
    // gives 0.82.
    SetScalarVariable("%RHO", 1.0 - dw / 2.0);
    if (!r.noPrint) AddStatLine(report, "Durbin-Watson Statistic", dw, kPictureStatistic);
}

// The kind says how finished the stored statistic is: 0 means none, -2 still has to be divided by
// the residual variance, 2 brings its own significance, and the others need only the chi-squared
// tail. No degrees of freedom means no test, whatever the kind.
void REGOUT::AddJSpecification(SPREADREPORT& report, RegResults& r) {
    int kind = r.jKind;
    if (r.jDegrees == 0) kind = 0;
    if (kind == 0) {
        r.jStatistic = 0;
        r.jSignificance = 0;
    } else if (kind == -2) {
        // The scaled value overwrites the stored one, so a second call on the same record would
        // scale it again. The residual variance must be final by now.
        r.jStatistic = r.residualVariance != 0 ? r.jStatistic / r.residualVariance : 0.0;
        r.jSignificance = ChiSquareTail(r.jStatistic, r.jDegrees);
    } else if (kind != 2) {
        r.jSignificance = ChiSquareTail(r.jStatistic, r.jDegrees);
    }
    if (kind != 0 && !r.noPrint) {
        char label[64];
        BufPrintf(label, sizeof label, "J-Specification(%ld)", static_cast<long>(r.jDegrees));
        AddStatLine(report, label, r.jStatistic, kPictureStatistic);
        if (r.jDegrees > 0) AddStatLine(report, "Significance Level of J", r.jSignificance, kPictureSignificance);
    }
    SetScalarVariable("%JSTAT", r.jStatistic);
    SetScalarVariable("%JSIGNIF", r.jSignificance);
    SetScalarVariable("%NDFJ", static_cast<std::int64_t>(r.jDegrees));
}

SerialCorrelationHooks& SerialCorrelation() {
    // A local static is built on first use, so another file can fill the hooks during start-up
    // whatever the initialisation order.
    static SerialCorrelationHooks hooks;
    return hooks;
}

void REGOUT::AddLjungBoxQ(SPREADREPORT& report, const RegResults& r, const EntryArray<double>& residuals,
                          const EntryRange& range, std::int64_t armaCount, std::int64_t n, const ResidualScan* scan) {
    const SerialCorrelationHooks& hooks = SerialCorrelation();
    if (!hooks.autocorrelations || !hooks.ljungBox || n < 4) return;
    // The lag count is three times the root of n, held to a quarter of n and to the span 1 to 36.
    // For n = 100, 30 is cut to 25; for n = 200, 42 is cut to 36.
    std::int64_t lags = static_cast<std::int64_t>(3.0 * std::sqrt(static_cast<double>(n)));
    if (lags > n / 4) lags = n / 4;
    if (lags < 1) lags = 1;
    if (lags > 36) lags = 36;
    // One extra element, because the array is indexed by lag and position 0 belongs to lag 0; the
    // Q statistic reads lags 1 to the last.
    std::vector<double> acf(static_cast<std::size_t>(lags) + 1, 0.0);
    std::int64_t used = 0;
    // The block kernel is a separate hook that the entry test does not check, so it is tested
    // here; without it the general kernel does the work.
    if (scan && scan->Covers(residuals, range) && hooks.blockAutocorrelations) {
        used = scan->valid;
        hooks.blockAutocorrelations(scan->residuals, scan->count, scan->valid, scan->sum, static_cast<int>(lags), acf.data());
    } else {
        hooks.autocorrelations(residuals, range, static_cast<int>(lags), true, acf.data(), nullptr, nullptr, false, &used);
    }
    // Leaves before anything is published, so the Q variables are not touched when residuals are
    // too sparse.
    if (used < n / 2) return;
    double q = MissingValue, signif = MissingValue;
    // With no more valid residuals than lags the statistic is not computed, yet it is still
    // published and printed, as missing.
    if (used > lags) q = hooks.ljungBox(acf.data(), 1, static_cast<int>(lags), n, armaCount, &signif);
    SetScalarVariable("%QSTAT", q);
    SetScalarVariable("%QSIGNIF", signif);
    SetScalarVariable("%NARMA", armaCount);
    // Each fitted ARMA parameter costs a degree of freedom: 25 lags and 2 parameters are labelled
    // Q(25-2) and leave 23.
    SetScalarVariable("%NDFQ", lags - armaCount);
    if (r.noPrint) return;
    char label[48];
    BufPrintf(label, sizeof label, "Q(%ld-%ld)", static_cast<long>(lags), static_cast<long>(armaCount));
    AddStatLine(report, label, q, kPictureStatistic);
    AddStatLine(report, "Significance Level of Q", signif, kPictureSignificance);
}

// Receives no results record and so no print state: it writes its lines whenever it is called.
void REGOUT::AddHausmanTest(SPREADREPORT& report, double statistic, std::int64_t degrees) {
    const double sig = ChiSquareTail(statistic, static_cast<double>(degrees));
    char label[64];
    BufPrintf(label, sizeof label, "Hausman Test(%ld)", static_cast<long>(degrees));
    AddValueLine(report, label, statistic, "%12.6lf");
    AddStatLine(report, "Significance Level", sig, kPictureSignificance);
    SetScalarVariable("%CDSTAT", statistic);
    SetScalarVariable("%SIGNIF", sig);
    SetScalarVariable("%NDFTEST", degrees);
}

// Runs the parts chosen by the flags in a fixed order: sums before counts, counts before the fit,
// and the fit before the likelihood and J lines that use what it stores.
void REGOUT::AddStandardStatistics(SPREADREPORT& report, RegResults& r, const EntryArray<double>& residuals,
                                   const EntryArray<double>& dependent, int flags, ResidualScan* scanOut) {
    const bool compact = (flags & kStatCompact) != 0;
    ResidualScan scan;
    if (flags & kStatDependent) AddDependentVariableLine(report, r, compact);
    if (flags & kStatResidualSums) ComputeResidualSums(r, residuals, dependent, &scan);
    if (flags & kStatObservations) AddObservationLines(report, r, compact);
    if (flags & kStatFunctionValue) {
        AddValueLine(report, "Function Value", r.functionValue, "%15.8lg");
        SetScalarVariable("%FUNCVAL", r.functionValue);
    }
    if (flags & kStatFit) AddFitStatistics(report, r);
    if (flags & kStatLogLikelihood) {
        if (IsValidValue(r.logLikelihood) && !r.noPrint)
            AddStatLine(report, "Log Likelihood", r.logLikelihood, kPictureLogLikelihood);
        // A missing likelihood is published even though its line is left out.
        SetScalarVariable("%LOGL", r.logLikelihood);
    }
    if (flags & kStatJ) AddJSpecification(report, r);
    // If the residual sums were not asked for, the scan is still empty and this call makes its own
    // pass.
    if (flags & kStatDurbinWatson) AddDurbinWatson(report, r, residuals, &scan);
    if (scanOut) *scanOut = scan;
}

// Works in two stages: standard errors are computed and handed back first, then the cells are
// written if printing is on.
void REGOUT::AddCoefficientTable(SPREADREPORT& report, const CoefficientTableSpec& spec) {
    const std::int64_t count = spec.count;
    // The statistics above the table line up with its columns, also when it has no rows.
    const std::int64_t widths[6] = {3, 28, 12, 12, 12, 11};
    if (count == 0) {
        if (!spec.printFlag) return;
        for (int c = 0; c < 3; ++c) report.SetMinColumnWidth(c, c, widths[c]);
        AddLine(report, "NO ESTIMATED COEFFICIENTS", 0);
        return;
    }
    std::vector<double> se(static_cast<std::size_t>(count), 0.0);
    if (spec.hasStandardErrors) {
        for (std::int64_t i = 0; i < count; ++i) {
            // The map gives a row's position in the covariance matrix. Coefficients, labels and
            // returned standard errors are indexed by row, not by that position.
            const std::int64_t k = spec.indexMap ? spec.indexMap[i] : i;
            // Diagonal element of a packed triangle stored by rows: positions 0, 1 and 2 are found
            // at offsets 0, 2 and 5.
            double v = spec.covariance[k * (k + 1) / 2 + k];
            if (spec.statisticForm == 1) v *= spec.scale;
            se[static_cast<std::size_t>(i)] = CoefficientStdError(v, spec.coefficients[i]);
            if (spec.standardErrors) spec.standardErrors[i] = se[static_cast<std::size_t>(i)];
        }
    }
    // Placed after the loop above so that a silent call still fills the caller's standard errors.
    if (!spec.printFlag) return;
    report.AdvanceRow();
    std::int64_t row = report.CurrentRow();
    report.PutText(row, 0, 0x1008, "   ");
    report.PutText(row, 1, 0x1004, "Variable");
    report.PutText(row, 2, 0x1008, "Coeff");
    if (spec.hasStandardErrors) {
        report.PutText(row, 3, 0x1008, "Std Error");
        report.PutText(row, 4, 0x1008, " T-Stat");
        report.PutText(row, 5, 0x1008, "Signif");
    }
    for (int c = 0; c < (spec.hasStandardErrors ? 6 : 3); ++c) report.SetMinColumnWidth(c, c, widths[c]);
    report.AdvanceRow();
    char picture[40];
    // Coefficients and standard errors share one picture, which keeps the two columns comparable
    // by eye.
    CommonNumberFormat(spec.coefficients, spec.hasStandardErrors ? se.data() : nullptr, 1, count, 12, picture);
    const std::int64_t first = report.CurrentRow();
    for (std::int64_t i = 0; i < count; ++i) {
        row = first + i;
        // Draws a rule above the first of the trailing rows: with 5 rows and 2 trailing it falls
        // on i = 3.
        const std::int64_t extra = (spec.trailingCount > 0 && i == count - spec.trailingCount) ? kCellRuleAbove : 0;
        const std::int64_t k = spec.indexMap ? spec.indexMap[i] : i;
        // Shows the mapped position counted from 1, so a map of 0, 2 numbers its rows 1 and 3.
        report.PutFormattedText(row, 0, kReportNoSpan, kCellLeft | extra, "%ld.", static_cast<long>(k + 1));
        report.PutText(row, 1, kCellLeft | extra, spec.labels + i * kTermLabelBytes);
        report.PutReal(row, 2, kCellRight | extra, spec.coefficients[i]);
        if (spec.hasStandardErrors) {
            const double s = se[static_cast<std::size_t>(i)];
            // A standard error of zero (a coefficient dropped from a singular fit, or an
            // exact one) gives no statistic: t and its significance are missing.
            double t = MissingValue, sig = MissingValue, shown = 0;
            if (!IsValidValue(s)) {
                // Built from a missing standard error, the statistics are missing too.
                shown = MissingValue;
            } else if (s > 1e-12) {
                shown = s;
                t = CoefficientTStat(spec.coefficients[i], s);
                // The form 1 uses the t distribution; otherwise the squared ratio is referred to
                // chi-squared with one degree of freedom, so t = 1.96 gives 3.84 and about 0.05.
                sig = !IsValidValue(t)             ? MissingValue
                      : spec.statisticForm == 1 ? TTail(t, static_cast<double>(spec.degreesOfFreedom))
                                                : ChiSquareTail(t * t, 1.0);
            }
            report.PutReal(row, 3, kCellRight | extra, shown);
            report.PutReal(row, 4, kCellRight | extra, t);
            report.PutReal(row, 5, kCellRight | extra, sig);
        }
    }
    const std::int64_t last = first + count - 1;
    // The rows were written by explicit number without advancing, so the current row is moved past
    // the table here for whatever follows.
    report.SetCurrentRow(report.Rows());
    report.SetPicture(first, last, 2, spec.hasStandardErrors ? 3 : 2, picture);
    if (spec.hasStandardErrors) {
        report.SetPicture(first, last, 4, 4, "%12.5lg");
        report.SetPicture(first, last, 5, 5, "%9.8lf");
    }
}

// Borrows the record's arrays rather than copying them, so the record must outlive the
// specification. The scale is a copy, so call this after the residual variance is final.
CoefficientTableSpec ResultsCoefficientTable(RegResults& r, int printFlag) {
    CoefficientTableSpec spec;
    spec.coefficients = r.coefficients;
    spec.covariance = r.covariance;
    spec.standardErrors = r.stderrs;
    spec.scale = r.residualVariance;
    spec.labels = r.labels;
    spec.dependent = r.dependent;
    spec.count = r.regressors;
    spec.degreesOfFreedom = r.degreesOfFreedom;
    spec.statisticForm = r.statisticForm;
    spec.printFlag = printFlag;
    return spec;
}
