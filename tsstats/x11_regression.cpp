// X-11's trading-day and holiday regression: day-of-week counts and Easter, Labor Day and
// Thanksgiving regressors, the irregular regressed on them with extreme irregulars either
// excluded by month type (trading days alone) or absorbed by a search for additive
// outliers, and the factors of the fitted effects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/dates.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/fractiles.h"
#include "numeric/machine.h"
#include "nonlinear/optimizer.h"
#include "sources/formatio/printf.h"
#include "tsstats/x11.h"

namespace x11 {

namespace {

// Mean shares of the Easter window in March and April for windows of 1 to 25 days.
constexpr double kEasterMarch[25] = {0.2350, 0.2538, 0.2717, 0.2869, 0.3015, 0.3183, 0.3364, 0.3534, 0.3700,
                                     0.3855, 0.4018, 0.4190, 0.4360, 0.4527, 0.4695, 0.4861, 0.5032, 0.5206,
                                     0.5379, 0.5550, 0.5717, 0.5884, 0.6046, 0.6192, 0.6328};
// For each window length the March, April and February shares add to 1, so the three months'
// regressors cancel within a year. At 25 days: 0.6328 + 0.3646 + 0.0026. Change one table and the
// others must follow.
constexpr double kEasterApril[25] = {0.7650, 0.7462, 0.7283, 0.7131, 0.6985, 0.6817, 0.6636, 0.6466, 0.6300,
                                     0.6145, 0.5982, 0.5810, 0.5640, 0.5473, 0.5305, 0.5139, 0.4968, 0.4794,
                                     0.4621, 0.4450, 0.4283, 0.4116, 0.3950, 0.3794, 0.3646};
double EasterFebruaryShare(std::int64_t n) { return n == 23 ? 0.0004 : n == 24 ? 0.0014 : n == 25 ? 0.0026 : 0.0; }

// A holiday on the q-th weekday b of month H, with a window of n days ending the day
// before it, or (end day E of the companion month K given) running from n days before it
// to that day.
struct Holiday {
    // Weekdays count from Monday = 1. The companion may precede the holiday's month (August for
    // Labor Day) or follow it (December for Thanksgiving). An endDay of 0 ends the window on the
    // day before the holiday.
    int month, weekday, occurrence, companion, endDay;
};
constexpr Holiday kThanksgiving = {11, 4, 4, 12, 24};
constexpr Holiday kLaborDay = {9, 1, 1, 8, 0};

// The share of the window that falls before the first day of the later of the two months
// (none when the whole window lies after it).
double HolidayShare(const Holiday& h, std::int64_t year, std::int64_t n) {
    const int g = DayOfWeek(year, h.month, 1);
    // If the month starts after the wanted weekday, the first occurrence slips into the second
    // week. November 2024 starts on a Friday (5), so Thanksgiving is 4 * 7 + 4 - 5 + 1 = 28.
    const int day = (g > h.weekday ? h.occurrence : h.occurrence - 1) * 7 + h.weekday - g + 1;
    const std::int64_t holiday = DayNumber(year, h.month, day);
    const std::int64_t L = holiday - n;
    const std::int64_t end = h.endDay != 0 ? DayNumber(year, h.companion, h.endDay) : holiday - 1;
    const std::int64_t laterMonth = std::max(h.month, h.companion);
    if (end >= L) {
        // The clamp gives 0 when the window starts in the later month and the full length when it
        // ends before that month. Thanksgiving 2024 with n = 1 runs from November 27 to December
        // 24: 4 of 28 days precede December 1, a share of 1/7.
        const std::int64_t before = std::clamp<std::int64_t>(DayNumber(year, laterMonth, 1) - L, 0, end - L + 1);
        return static_cast<double>(before) / static_cast<double>(end - L + 1);
    }
    return static_cast<double>(L - DayNumber(year, h.month, 1) + 1) / static_cast<double>(L - end + 1);
}

// Weekdays and leap years repeat every 28 years while no century year breaks the cycle, so 2008 to
// 2035 covers each calendar equally. The divisor must match the loop's span. The mean is rounded
// to four decimals, like the Easter tables.
double MeanHolidayShare(const Holiday& h, std::int64_t n) {
    double sum = 0.0;
    for (std::int64_t y = 2008; y <= 2035; ++y) sum += HolidayShare(h, y, n);
    return std::floor(sum / 28.0 * 10000.0 + 0.50000000001) / 10000.0;
}

double HolidayRegressor(const Run& run, const Holiday& h, long i, std::int64_t n) {
    const int period = run.Period(i);
    if (period != h.month && period != h.companion) return 0.0;
    const double c = HolidayShare(h, run.Year(i), n), d = MeanHolidayShare(h, n);
    // The two months get equal and opposite values, so the regressor moves activity between them
    // without changing the year's total.
    return period == h.month ? c - d : d - c;
}

constexpr const char* kDayLabels[7] = {"Mon-Sun", "Tue-Sun", "Wed-Sun", "Thu-Sun", "Fri-Sun", "Sat-Sun", "Feb length"};
constexpr long kMaxOutliers = 50;

// The regression of y on the set-up's columns and the additive outliers added to them.
struct Regression {
    const Run& run;
    long n;                          // regressors of the set-up
    // Estimation and the outlier search use these entries alone, though the columns run further so
    // that factors can be computed beyond them.
    long rows;                       // entries of the output span
    std::vector<std::vector<double>> columns;  // by regressor, over the extended span
    std::vector<std::string> labels;
    std::vector<long> outliers;      // entries of the additive outliers, in order added
    // Nonzero keeps an entry out of the normal equations; it still gets a residual in u.
    std::vector<int> excluded;
    // The inverse of X'X is stored as a packed lower triangle, hence the max/min index swaps where
    // it is read. All but y are rewritten by Estimate and describe the outlier list as it stood
    // then.
    std::vector<double> y, u, beta, inverse;
    double sigma = 0.0;

    long K() const { return n + static_cast<long>(outliers.size()); }
    double At(long k, long t) const {
        // Outlier columns are implicit: index k >= n stands for outliers[k - n], with a single 1
        // at its own entry, so adding or erasing an outlier needs no matrix change.
        return k < n ? columns[k][t] : (t == outliers[k - n] ? 1.0 : 0.0);
    }
    // Computes x'(X'X)^-1 x for row t. The inverse must have been estimated with the present
    // outlier list, otherwise K and the packed size disagree.
    double Leverage(long t) const {
        const long K = this->K();
        double h = 0.0;
        for (long i = 0; i < K; ++i)
            for (long j = 0; j < K; ++j) h += At(i, t) * inverse[PackedIndex(std::max(i, j), std::min(i, j))] * At(j, t);
        return h;
    }
    // Least squares through the normal equations. It needs the columns, y and excluded filled in,
    // and must be rerun after each change to outliers, since the other methods read its results.
    void Estimate() {
        const long K = this->K();
        std::vector<double> xx(static_cast<std::size_t>(PackedSize(K)), 0.0), xy(static_cast<std::size_t>(K), 0.0);
        double yy = 0.0;
        long count = 0;
        for (long t = 0; t < rows; ++t) {
            if (excluded[t]) continue;
            ++count;
            yy += y[t] * y[t];
            for (long i = 0; i < K; ++i) {
                const double xi = At(i, t);
                if (xi == 0.0) continue;
                xy[i] += xi * y[t];
                for (long j = 0; j <= i; ++j) xx[PackedIndex(i, j)] += xi * At(j, t);
            }
        }
        FactorInvertPacked(xx.data(), K, kCholInverse, nullptr, nullptr);
        inverse = xx;
        beta.assign(static_cast<std::size_t>(K), 0.0);
        double fit = 0.0;
        for (long i = 0; i < K; ++i) {
            for (long j = 0; j < K; ++j) beta[i] += inverse[PackedIndex(std::max(i, j), std::min(i, j))] * xy[j];
            // beta'X'y is the explained sum of squares, so yy - fit gives the residual sum without
            // another pass over the data. Rounding can push it slightly below zero, hence the max.
            fit += beta[i] * xy[i];
        }
        // The divisor is the number of entries used, not reduced by the number of regressors.
        sigma = count > 0 ? std::sqrt(std::max(yy - fit, 0.0) / count) : 0.0;
        u.assign(static_cast<std::size_t>(rows), 0.0);
        for (long t = 0; t < rows; ++t) {
            double e = y[t];
            for (long k = 0; k < K; ++k) e -= At(k, t) * beta[k];
            u[t] = e;
        }
    }
    double StandardError(long k) const {
        const double v = inverse[PackedIndex(k, k)];
        return sigma * std::sqrt(std::max(v, 0.0));
    }
    // Adds outliers one at a time, largest statistic first, then drops the weakest until all that
    // remain reach the critical value. Estimate must have run beforehand, because the first round
    // already reads u and the inverse.
    void SearchOutliers(double critical) {
        std::vector<double> scratch(static_cast<std::size_t>(rows));
        while (static_cast<long>(outliers.size()) < kMaxOutliers) {
            // A scale based on the median absolute deviation is barely inflated by outliers not
            // yet found, which would otherwise hide one another. The negated test below also stops
            // on NaN.
            const double scale = RobustScaleMad(u.data(), scratch.data(), 0, rows - 1, nullptr);
            if (!(scale > 0.0)) break;
            long best = -1;
            double largest = 0.0;
            for (long t = 0; t < rows; ++t) {
                const double h = Leverage(t);
                // An entry that already has its own outlier column has leverage 1. Skipping it
                // avoids a division by zero and a duplicate, collinear column.
                if (!(1.0 - h > MachineEpsilon)) continue;
                // The residual is scaled up for its leverage: u = 3 with h = 0.19 and scale 1
                // gives 3 / 0.9 = 3.33.
                const double z = std::sqrt(u[t] * u[t] / (1.0 - h)) / scale;
                if (best < 0 || z > largest) best = t, largest = z;
            }
            if (best < 0 || !(largest > critical)) break;
            outliers.push_back(best);
            Estimate();
        }
        Estimate();
        while (!outliers.empty()) {
            long weakest = -1;
            double smallest = 0.0;
            // Starting at n protects the set-up's regressors from removal. The t values use sigma
            // rather than the robust scale, so an outlier accepted above can still fail here. One
            // goes per refit, since each removal shifts the other t values.
            for (long k = n; k < K(); ++k) {
                const double se = StandardError(k);
                const double t = se > 0.0 ? std::fabs(beta[k]) / se : 0.0;
                if (weakest < 0 || t < smallest) weakest = k, smallest = t;
            }
            if (!(smallest < critical)) break;
            outliers.erase(outliers.begin() + (weakest - n));
            Estimate();
        }
    }
};

// Month types: 30-day months 0-6 by the weekday of their first day, 31-day months 7-13,
// Februaries of 28 days 14, those of leap years 15-21.
int MonthType(std::int64_t year, int month) {
    const int first = DayOfWeek(year, month, 1) - 1;
    // A 28-day February holds each weekday exactly four times whatever its first day, so one type
    // is enough. February 2024 starts on a Thursday and gets 15 + 3 = 18.
    if (month == 2) return IsLeapYear(year) ? 15 + first : 14;
    return DaysInMonth(year, month) == 31 ? first + 7 : first;
}

// Marks the irregulars excluded from a trading-day-only regression (R holds them).
void MonthTypeRejection(Run& run, int pass, std::vector<int>& excluded) {
    const long rows = run.ne;
    const double c = run.Neutral();
    for (long t = 0; t < rows; ++t) run.R[t] = MissingValue;
    std::vector<int> type(static_cast<std::size_t>(rows));
    for (long t = 0; t < rows; ++t) type[t] = MonthType(run.Year(t), run.Period(t));
    std::vector<int> rejected(static_cast<std::size_t>(rows), 0);
    // The second round recomputes the spread without the values rejected in the first, so extremes
    // masked by larger ones can be caught. In pass 1 rejections accumulate; in the other branch
    // each round decides every entry afresh.
    for (int round = 0; round < 2; ++round) {
        if (pass == 1) {
            double sums[22] = {}, means[22];
            long counts[22] = {};
            for (long t = 0; t < rows; ++t)
                if (!rejected[t] && type[t] < 15)
                    sums[type[t]] += run.IR[t], ++counts[type[t]];
            // Leap-year Februaries are too rare for a mean of their own. They stay out of the
            // means and the spread but are still tested below, against the neutral value, as is
            // the fallback for types with no entries.
            for (int k = 0; k < 22; ++k) means[k] = k < 15 && counts[k] > 0 ? sums[k] / counts[k] : c;
            double ss = 0.0;
            long n = 0;
            for (long t = 0; t < rows; ++t) {
                const int k = type[t];
                if (rejected[t] || k >= 15) continue;
                ss += (run.IR[t] - means[k]) * (run.IR[t] - means[k]), ++n;
            }
            const double limit = (n > 0 ? std::sqrt(ss / n) : 0.0) * run.tradingSigma;
            if (DebugTraceSwitch()) {
                for (int k = 0; k < 22; ++k) OutputPrintf("tmean %d,%lf\n", k + 1, means[k]);
                OutputPrintf("Cutoff %lf %lf\n", limit, run.tradingSigma);
            }
            for (long t = 0; t < rows; ++t) {
                const double dev = std::fabs(run.IR[t] - means[type[t]]);
                if (rejected[t] || !(dev > limit)) continue;
                rejected[t] = 1;
                run.R[t] = run.IR[t];
                if (DebugTraceSwitch())
                    OutputPrintf("Rejecting %d with values %lf %lf\n", static_cast<int>(run.start + t), run.IR[t], means[type[t]]);
            }
        } else {
            double ss = 0.0;
            long n = 0;
            for (long t = 0; t < rows; ++t)
                if (!rejected[t]) {
                    const double d = run.IR[t] - run.previousFactors[t];
                    ss += d * d, ++n;
                }
            const double limit = (n > 0 ? std::sqrt(ss / n) : 0.0) * run.tradingSigma;
            for (long t = 0; t < rows; ++t) {
                run.R[t] = MissingValue;
                rejected[t] = std::fabs(run.IR[t] - run.previousFactors[t]) >= limit;
                if (rejected[t]) run.R[t] = run.IR[t];
            }
        }
    }
    // R doubles as the flag: a valid value there means rejected, a missing one means kept.
    for (long t = 0; t < rows; ++t) excluded[t] = IsValidValue(run.R[t]) ? 1 : 0;
    UICallbacks().ProgressStep(14);
    X11Table(run, pass == 1 ? "B14" : "C14", run.R, 0, rows - 1);
}

std::string OutlierLabel(const Run& run, long t) {
    char text[40];
    std::snprintf(text, sizeof text, "AO[%lld:%02d]", static_cast<long long>(run.Year(t)), run.Period(t));
    return text;
}

}  // namespace

double LaborDayShare(std::int64_t year, std::int64_t n) { return HolidayShare(kLaborDay, year, n); }
double ThanksgivingShare(std::int64_t year, std::int64_t n) { return HolidayShare(kThanksgiving, year, n); }
double LaborDayRegressor(const Run& run, long i, std::int64_t n) { return HolidayRegressor(run, kLaborDay, i, n); }
double ThanksgivingRegressor(const Run& run, long i, std::int64_t n) {
    return HolidayRegressor(run, kThanksgiving, i, n);
}

double EasterRegressor(const Run& run, long i, std::int64_t n) {
    const int month = run.Period(i);
    // The limits on n also guard the table lookups at n - 1.
    if (month < 2 || month > 4 || n < 1 || n > 25) return 0.0;
    const std::int64_t G = 21 + EasterDate(run.Year(i));  // the Saturday before Easter, in days of March
    // Days are numbered from March 1, so 0 and below fall in February and 32 is April 1. Easter on
    // April 20 puts G at 50; with n = 25 the window starts at 26, giving 6 days in March and 19 in
    // April.
    const std::int64_t l = G - n + 1;
    std::int64_t days;
    double mean;
    if (month == 2) {
        days = std::max<std::int64_t>(0, 1 - l);
        mean = EasterFebruaryShare(n);
    } else if (month == 3) {
        days = std::max<std::int64_t>(0, std::min<std::int64_t>(G, 31) - std::max<std::int64_t>(l, 1) + 1);
        mean = kEasterMarch[n - 1];
    } else {
        days = std::max<std::int64_t>(0, G - std::max<std::int64_t>(l, 32) + 1);
        mean = kEasterApril[n - 1];
    }
    return static_cast<double>(days) / static_cast<double>(n) - mean;
}

// Fills counts from Monday to Sunday and returns the length of the entry in days.
std::int64_t DayCounts(const Run& run, long i, std::int64_t counts[7]) {
    const Entry entry = run.start + i;
    for (int d = 1; d <= 7; ++d) counts[d - 1] = CountWeekdaysInEntry(entry, d, run.calendar);
    return DaysInEntry(entry, run.calendar);
}

// Regresses the irregular IR on the chosen effects and writes their factors to TDF. It returns
// false, with TDF neutral throughout, when no effect is requested. The pass matters only to the
// month-type rejection.
bool TradingDayStep(Run& run, int pass) {
    const double c = run.Neutral();
    for (long t = 0; t < run.nw; ++t) run.TDF[t] = c;
    const long holidays = (run.easter != 0) + (run.laborDay != 0) + (run.thanksgiving != 0);
    // Additive mode needs a column for the length of February; the other modes build month length
    // into the target and take it out again in the factors.
    const long dayColumns = run.tradingDay ? (run.mode == kAdditive ? 7 : 6) : 0;
    const long n = holidays + dayColumns;
    if (n == 0) return false;

    Regression g{run, n, run.ne, {}, {}, {}, {}, {}, {}, {}, {}};
    const std::size_t length = static_cast<std::size_t>(std::max(run.nx, run.nw));
    std::vector<double> days(length, 0.0);
    auto addColumn = [&](std::string label) {
        g.columns.emplace_back(length, 0.0);
        g.labels.push_back(std::move(label));
        // The pointer holds only until the next addColumn, which may reallocate the vector; fill
        // each column before adding another.
        return &g.columns.back();
    };
    char label[40];
    if (run.thanksgiving != 0) {
        std::snprintf(label, sizeof label, "Thanksgiving[%lld]", static_cast<long long>(run.thanksgiving));
        std::vector<double>* col = addColumn(label);
        for (long t = 0; t < run.nw; ++t) (*col)[t] = ThanksgivingRegressor(run, t, run.thanksgiving);
    }
    if (run.laborDay != 0) {
        std::snprintf(label, sizeof label, "Labor Day[%lld]", static_cast<long long>(run.laborDay));
        std::vector<double>* col = addColumn(label);
        for (long t = 0; t < run.nw; ++t) (*col)[t] = LaborDayRegressor(run, t, run.laborDay);
    }
    if (run.easter != 0) {
        std::snprintf(label, sizeof label, "Easter[%lld]", static_cast<long long>(run.easter));
        std::vector<double>* col = addColumn(label);
        for (long t = 0; t < run.nw; ++t) (*col)[t] = EasterRegressor(run, t, run.easter);
    }
    const long firstDay = static_cast<long>(g.columns.size());
    for (long d = 0; d < dayColumns; ++d) addColumn(kDayLabels[d]);
    if (run.tradingDay) {
        for (long t = 0; t < run.nw; ++t) {
            std::int64_t counts[7];
            days[t] = static_cast<double>(DayCounts(run, t, counts));
            for (int d = 0; d < 6; ++d)
                g.columns[firstDay + d][t] = static_cast<double>(counts[d] - counts[6]);
            if (dayColumns == 7)
                g.columns[firstDay + 6][t] =
                    days[t] < 30 ? days[t] - 28.25 : 0.0;
        }
    }

    // The regression's target.
    g.y.assign(static_cast<std::size_t>(run.nw), 0.0);
    for (long t = 0; t < run.nw; ++t) {
        // o is the month's length with February at its four-year average of 28.25. It must match
        // the o used for the factors below, which invert these formulas mode by mode.
        const double m = days[t], o = m >= 30 ? m : 28.25, ir = run.IR[t];
        double y = ir - c;
        if (run.tradingDay) {
            switch (run.mode) {
                // With m = 31 and ir = 1.01, y is 0.31; a fitted effect of 0.31 turns back into
                // (31 + 0.31) / 31 = 1.01.
                case kMultiplicative: y = o * ir - m; break;
                case kAdditive: y = ir; break;
                case kLogAdditive: y = o * ir + (o - m); break;
                // 30.4375 is the average month length, 365.25 / 12.
                default: y = (ir - 1.0) * 30.4375 - (m - o); break;
            }
        }
        g.y[t] = y;
    }

    g.excluded.assign(static_cast<std::size_t>(run.ne), 0);
    // With a holiday regressor present nothing is excluded and extremes become outlier columns
    // instead; with trading days alone, rejection must come before Estimate.
    const bool searching = holidays > 0;
    if (!searching) {
        MonthTypeRejection(run, pass, g.excluded);
    } else if (!IsValidValue(run.critical)) {
        // Stored in run, so a later call finds it valid and keeps the same threshold.
        run.critical = OutlierCriticalValue(static_cast<double>(run.ne));
    }
    g.Estimate();
    if (searching) g.SearchOutliers(run.critical);

    if (run.printLevel >= kPrintStandard) {
        for (long k = 0; k < g.K(); ++k) {
            if (k == n) OutputPrintf("******************************************\n");
            const std::string text = k < n ? g.labels[k] : OutlierLabel(run, g.outliers[k - n]);
            OutputPrintf("%s%20t%10.6lf%35t%10.6lf\n", text.c_str(), g.beta[k], g.StandardError(k));
        }
    }

    for (long t = 0; t < run.nw; ++t) {
        double f = 0.0;
        // The sum stops at n: outlier effects shape the fit but stay out of the factors, and so
        // remain in the irregular.
        for (long k = 0; k < n; ++k) f += g.columns[k][t] * g.beta[k];
        const double m = days[t], o = m >= 30 ? m : 28.25;
        if (!run.tradingDay) {
            run.TDF[t] = c + f;
            continue;
        }
        switch (run.mode) {
            case kMultiplicative: run.TDF[t] = (m + f) / o; break;
            case kAdditive: run.TDF[t] = f; break;
            case kLogAdditive: run.TDF[t] = (m - o + f) / o; break;
            default: run.TDF[t] = (m - o + f) / 30.4375 + 1.0; break;
        }
        // Kept as the reference for the next pass's rejection. The holiday-only path above skips
        // this and leaves the old values.
        run.previousFactors[t] = run.TDF[t];
    }
    return true;
}

}  // namespace x11
