// PSTATS: panel analysis of one series (typically regression residuals): the analysis of
// variance testing individual effects, time effects or both, the variance components of a
// random-effects model, and the likelihood-ratio test of equal variances across groups.
#include <cmath>
#include <cstring>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/distributions.h"
#include "regression/grouping.h"
#include "regression/panelrange.h"
#include "regression/panelstats.h"
#include "regression/registration.h"
#include "regression/report.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

const char kUsage[] = "PSTATS(options) series start end";

constexpr OptionDescriptor kOwnOptions[] = {
    {"ORGANIZATION", OptionKind::Choice, 0, "INDIVIDUAL TIME", 0},
    {"BLOCK", OptionKind::Integer, 0, nullptr, 0},
    {"TESTS", OptionKind::Switch, 0, nullptr, 0},
    {"SPREAD", OptionKind::Switch, 0, nullptr, 0},
    {"EFFECTS", OptionKind::Choice, 0, "INDIV TIME BOTH", 0},
    {"GROUP", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"AR1", OptionKind::Switch, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, kSmplGroup);
// SPREAD here is an option of its own, not the sample group's.
constexpr SampleSlots kSample{OptionIndex(kOptions, "SMPL"), NoOption(OptionKind::Expression),
                              NoOption(OptionKind::Expression)};
constexpr auto kOptOrganization = OptionIndex(kOptions, "ORGANIZATION");
constexpr auto kOptBlock = OptionIndex(kOptions, "BLOCK");
constexpr auto kOptTests = OptionIndex(kOptions, "TESTS");
constexpr auto kOptSpread = OptionIndex(kOptions, "SPREAD");
constexpr auto kOptEffects = OptionIndex(kOptions, "EFFECTS");
constexpr auto kOptGroup = OptionIndex(kOptions, "GROUP");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");

// Rows are collected first and formatted by one loop later, so the effects cases can differ in
// number and kind of rows. A row with test set needs a df above zero, since the loop divides by
// it.
struct TableRow {
    const char* source;
    double ss;
    double df;
    bool test;  // mean square, F and significance
};

// Settles the range and grouping first, then splits the variation of the series by individual and,
// where periods exist, by time. The choice of EFFECTS turns these pieces into an error sum of
// squares E with e degrees of freedom. Their ratio s2 is the denominator of the F statistics and
// the starting point for the variance components, so E and e must be final before either is
// computed.
void InstrPstats() {
    const InstructionView p;
    SERIES* series = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "PSTATS") : nullptr;
    if (!series) RaiseErrorHere(Msg::RequiresParameter, "PSTATS", "series");
    // An absent or zero choice falls back to individual effects, the one case that works without
    // periods.
    const int effects = p.OptionInteger(kOptEffects) > 0 ? static_cast<int>(p.OptionInteger(kOptEffects)) : kEffectsIndividual;
    const std::int64_t dfc = p.OptionInteger(kOptDfc);

    EntryRange range;
    PanelWork w;
    EntryArray<double> groupKeys;
    // Fills range, w and groupKeys together; w.NT, tested next, has no meaning before this call.
    // The 2 is the position of the start parameter.
    PreparePanelRange(p, 2, series, {kSample.smpl, kOptGroup, kOptBlock, kOptOrganization}, "PSTATS", range, w, groupKeys);
    if (effects != kEffectsIndividual && w.NT <= 0)
        RaiseErrorHere(Msg::Needs, "PSTATS(EFFECTS=TIME or BOTH)", "periods (BLOCK or a panel CALENDAR)");

    const EntryArray<double> y = PanelSeriesValues(series, range);
    PanelMeans means;
    // The means must be in place before the sums of squares, which take them as input for both
    // dimensions.
    PanelGroupMeans(y, w, range, means);
    const int flags = kSumsBetween | kSumsWithin;
    const GroupSumsOfSquares R1 = PanelSumsOfSquares(y, 1, w, means, range, flags, dfc);
    // Dimension 1 groups by individual and 2 by time. Without periods R2 stays value-initialized,
    // which is harmless because the check above has already turned away TIME and BOTH.
    const GroupSumsOfSquares R2 = w.NT > 0 ? PanelSumsOfSquares(y, 2, w, means, range, flags, dfc) : GroupSumsOfSquares{};

    // The error sum of squares and the rows of the table by the effects analysed.
    double E = 0.0, e = 0.0;
    // Five is the largest table: INDIV, TIME and JOINT, followed by ERROR and TOTAL. Another
    // effect row needs a larger array.
    TableRow rows[5];
    int count = 0;
    if (effects == kEffectsIndividual || effects == kEffectsTime) {
        const GroupSumsOfSquares& R = effects == kEffectsIndividual ? R1 : R2;
        E = R.withinSS;
        e = R.withinDF;
        rows[count++] = {effects == kEffectsIndividual ? "INDIV" : "TIME", R.betweenSS, R.betweenDF, true};
        SetScalarVariable(effects == kEffectsIndividual ? "%SSINDIV" : "%SSTIME", R.betweenSS);
        // Both counts are set whichever effect is analysed, with zero for the other one, so no
        // value from an earlier instruction lingers.
        SetScalarVariable("%NDFINDIV", effects == kEffectsIndividual ? static_cast<std::int64_t>(R.betweenDF) : std::int64_t{0});
        SetScalarVariable("%NDFTIME", effects == kEffectsTime ? static_cast<std::int64_t>(R.betweenDF) : std::int64_t{0});
    } else {
        // In a balanced panel the two kinds of effects are orthogonal, so the time variation can
        // simply be subtracted. For individuals (1, 3) and (2, 6) the total is 14, within
        // individuals 10 and between times 9, leaving E = 1. With unequal coverage this
        // subtraction does not hold, hence the filter.
        if (IsBalancedRange(w, range)) {
            E = R1.withinSS - R2.betweenSS;
        } else {
            // Both kinds of effects fixed: the innovations of the filter with diffuse priors.
            EffectsFilter f;
            EffectsFilterAllocate(f, 1, w, kEffectsBoth, EntryArray<double>{}, 0);
            // The series is the single column given to the filter, so its first cross product is
            // the error sum of squares.
            ColumnData column;
            column.values = y;
            f.source = MakeColumnSource(&column, 1, range);
            EffectsFilterInit(f, 1.0, MissingValue, MissingValue);
            EffectsFilterRun(f, range);
            E = f.crossProducts[0];
        }
        e = R1.withinDF - R2.betweenDF;
        // Each effect is measured as the drop in the error when it is added to the other. In the
        // example above SI = 5 - 1 = 4 and ST = 10 - 1 = 9. In an unbalanced panel these differ
        // from the plain between sums of squares.
        const double SI = R2.withinSS - E, ST = R1.withinSS - E;
        rows[count++] = {"INDIV", SI, R1.betweenDF, true};
        rows[count++] = {"TIME", ST, R2.betweenDF, true};
        rows[count++] = {"JOINT", R1.totalSS - E, R1.betweenDF + R2.betweenDF, true};
        SetScalarVariable("%SSTIME", ST);
        SetScalarVariable("%SSINDIV", SI);
        SetScalarVariable("%NDFTIME", static_cast<std::int64_t>(R2.betweenDF));
        SetScalarVariable("%NDFINDIV", static_cast<std::int64_t>(R1.betweenDF));
    }
    const double s2 = e > 0.0 ? E / e : 0.0;
    // Written as a negation so that a NaN fails too. A perfect fit or no error degrees of freedom
    // stops here, before s2 is used as a divisor.
    if (!(s2 > 0.0)) RaiseErrorHere(Msg::ValuesHaveNoVariation);
    SetScalarVariable("%RSS", E);
    SetScalarVariable("%SSERROR", E);
    SetScalarVariable("%NDF", static_cast<std::int64_t>(e));
    rows[count++] = {"ERROR", E, e, false};
    rows[count++] = {"TOTAL", R1.withinSS + R1.betweenSS, R1.totalDF, false};

    // The last test made; missing when none is (neither TESTS nor SPREAD).
    double statistic = MissingValue, significance = MissingValue;
    std::int64_t degrees = 0;
    char name[64];
    series->LabelText(name, sizeof name);
    // Cuts the label to 16 characters for the headings; the index lies well inside the 64-byte
    // buffer.
    name[16] = 0;
    if (p.Switch(kOptTests)) {
        auto report = std::make_unique<SPREADREPORT_TEMP>();
        char title[128];
        std::snprintf(title, sizeof title, "Analysis of Variance for Series %s", name);
        report->PutTextSpan(0, 0, kReportNoSpan, 0x24, title);
        const char* heads[6] = {"Source", "Sum of Squares", "Degrees", "Mean Square", "F-Statistic", "Signif Level"};
        for (int c = 0; c < 6; ++c) report->PutText(1, c, c == 0 ? 0x04 : 0x08, heads[c]);
        char picture[40];
        // One picture is chosen from these five values so that the sums of squares and mean
        // squares line up. The effect and joint sums are differences of them, so they need no
        // entry of their own.
        const double shown[5] = {R1.totalSS, R1.withinSS, R1.betweenSS, R2.withinSS, R2.betweenSS};
        CommonNumberFormatOfValues(15, picture, shown, 5);
        for (int i = 0; i < count; ++i) {
            const TableRow& r = rows[i];
            // Row 0 holds the title and row 1 the column heads.
            const std::int64_t row = 2 + i;
            report->PutText(row, 0, kCellLeft, r.source);
            report->PutReal(row, 1, kCellRight, r.ss);
            report->PutInteger(row, 2, kCellRight, static_cast<std::int64_t>(r.df));
            if (r.test) {
                const double ms = r.ss / r.df, F = ms / s2;
                report->PutReal(row, 3, kCellRight, ms);
                report->PutReal(row, 4, kCellRight, F);
                // Overwritten by each tested row, so the last one is what %CDSTAT reports. With
                // both effects that is JOINT, which makes the order of the rows significant: in
                // the example F is 4, 9 and then 6.5, and 6.5 is kept.
                statistic = F;
                significance = FTail(F, r.df, e);
                degrees = static_cast<std::int64_t>(r.df);
                report->PutReal(row, 5, kCellRight, significance);
            } else if (std::strcmp(r.source, "ERROR") == 0) {
                report->PutReal(row, 3, kCellRight, s2);
            }
        }
        const std::int64_t last = 2 + count - 1;
        report->SetPicture(2, last, 1, 1, picture);
        report->SetPicture(2, last, 3, 3, picture);
        report->SetPicture(2, last, 4, 4, "%12.3lf");
        report->SetPicture(2, last, 5, 5, "%8.6lf");
        ShowReport(std::move(report));
    }

    // Variance components.
    SetScalarVariable("%VRANDOM", s2);
    // Solves the expected total sum of squares for the variance of the effect, allowing for groups
    // of unequal size. With two groups of 2, N = 4 and the squared counts add to 8, so the factor
    // is 4 / 8. A total of 14 on 3 degrees with s2 = 5 gives (14 - 15) / 2 = -0.5: a negative
    // estimate is passed on, not cut to zero.
    auto between = [&](const GroupSumsOfSquares& R) {
        const double N = R.total;
        return (R.totalSS - s2 * R.totalDF) * N / (N * N - R.sumSquaredCounts);
    };
    if (effects == kEffectsIndividual) {
        SetScalarVariable("%VINDIV", between(R1));
        SetScalarVariable("%VTIME", 0.0);
    } else if (effects == kEffectsTime) {
        SetScalarVariable("%VTIME", between(R2));
        SetScalarVariable("%VINDIV", 0.0);
    } else {
        // With the time effects removed, the mean square still holds the individual variance plus
        // the noise s2, and the reverse holds for the next line. In the example these are 5 / 2 -
        // 1 = 1.5 and 10 / 2 - 1 = 4.
        SetScalarVariable("%VINDIV", R2.withinSS / R2.withinDF - s2);
        SetScalarVariable("%VTIME", R1.withinSS / R1.withinDF - s2);
    }

    // The test of equal variances over the dimension whose groups are whole blocks.
    if (p.Switch(kOptSpread)) {
        const int dimension = (w.wholeBlocks || groupKeys) ? 1 : 2;
        double x = 0.0;
        std::int64_t k = 0;
        PanelGroupVariances(y, dimension, w, means, range, &x, &k);
        // Replaces any result from the TESTS table, so with both switches on the reserved
        // variables describe the variance test.
        statistic = x;
        significance = ChiSquareTail(x, static_cast<double>(k));
        degrees = k;
        OutputPrintf("\nTest of Equal Variances for Series %s\n", name);
        OutputPrintf("Chi-Squared(%ld)=%14.6lg with Significance Level %9.8lf\n\n", static_cast<long>(k), x, significance);
    }
    SetScalarVariable("%CDSTAT", statistic);
    SetScalarVariable("%SIGNIF", significance);
    SetScalarVariable("%NDFTEST", degrees);
    SetScalarVariable("%NGROUP", means.withData[0]);
}

}  // namespace

// The table is static because the returned span only points at it and must stay valid after the
// return.
std::span<const InstructionRecord> PanelStatisticsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PSTATS", kOptions, kUsage, InstrPstats),
    };
    return kRecords;
}
