// SPECIFY: the prior of the vector autoregression being defined, which ESTIMATE then
// combines with the data by mixed estimation: an overall tightness, the relative weight
// of each variable in each equation (symmetric, general or by distance around a circle),
// a lag decay and the prior means of the own first lags; or a full matrix of dummy
// weights. END(SYSTEM) prints its summary.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_11xx.h"
#include "core/messages_15xx.h"
#include "core/series.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"
#include "tsmodels/var_prior.h"
#include "tsmodels/var_system.h"

using namespace tsmodels;

namespace {

// The zeros given for MEAN, DECAY and TIGHTNESS are not the values used when they are omitted:
// InstrSpecify sees a null from OptionReal and puts in its own, 0.2 for the tightness for
// instance. SCALE is read only together with FULL, and MATRIX only for the GENERAL type.
constexpr OptionDescriptor kOptions[] = {
    {"TYPE", OptionKind::Choice, 0, "SYMMETRIC GENERAL CIRCULAR", 1},
    {"MEAN", OptionKind::Real, 0, nullptr, 0},
    {"DECAY", OptionKind::Real, 0, nullptr, 0},
    {"TIGHTNESS", OptionKind::Real, 0, nullptr, 0, {}, "TIGHT"},
    {"FULL", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"MATRIX", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"LAGTYPE", OptionKind::Choice, 0, "HARMONIC GEOMETRIC", 1},
    {"SCALE", OptionKind::Switch, 0, nullptr, 0},
    {"MVECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kOptType = OptionIndex(kOptions, "TYPE");
constexpr auto kOptMean = OptionIndex(kOptions, "MEAN");
constexpr auto kOptDecay = OptionIndex(kOptions, "DECAY");
constexpr auto kOptTight = OptionIndex(kOptions, "TIGHTNESS");
constexpr auto kOptFull = OptionIndex(kOptions, "FULL");
constexpr auto kOptMatrix = OptionIndex(kOptions, "MATRIX");
constexpr auto kOptLagType = OptionIndex(kOptions, "LAGTYPE");
constexpr auto kOptScale = OptionIndex(kOptions, "SCALE");
constexpr auto kOptMeans = OptionIndex(kOptions, "MVECTOR");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");

// A real parameter, or the default when it is not given.
double RealParameter(const InstructionView& p, int i, double otherwise) {
    Word value[2] = {};
    // The type code tells how to read the word. An integer is converted by value, while a real is
    // stored as its bit pattern; reading an integer 1 that way would give a number close to zero
    // instead of 1.0.
    const TypeCode type = p.ParameterValue(i, value);
    if (type == 0) return otherwise;
    if (type == kTypeInteger) return static_cast<double>(static_cast<std::int64_t>(value[0]));
    if (type != kTypeReal) p.BadInput();
    return std::bit_cast<double>(value[0]);
}

// The data of an array option that must have the given shape (601 without data, 605 for
// another shape).
const double* ShapedOption(const InstructionView& p, ObjectOption k, std::int64_t rows, std::int64_t columns) {
    auto* m = p.ExistingObject<MATRIX>(k);
    return static_cast<const double*>(MATRIX::CheckedData(m, rows, columns));
}

// The variables on a circle: a variable's weight in another's equation falls with their
// distance around it. Three cards: the weights q1, q2, q3 for pairs off the circle, the
// series of the circle in order, and the weights by distance.
void CircularWeights(SystemDefinition& s) {
    const auto nv = static_cast<std::int64_t>(s.variables.size());
    int count = 0;
    const auto* q = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, 3, &count, false));
    const double q1 = q[0], q2 = q[1], q3 = q[2];
    int m = 0;
    void** circle = ReadSupplementaryCardArray(kTypeSeriesReal, 10000, &m, true);
    // A position of -1 marks a variable that is off the circle. A series listed twice keeps its
    // last position, and a listed series that is not in the system still takes up a place and so
    // counts in the distances.
    std::vector<std::int64_t> position(static_cast<std::size_t>(nv), -1);
    for (int c = 0; c < m; ++c)
        for (std::int64_t v = 0; v < nv; ++v)
            if (circle[c] == s.variables[static_cast<std::size_t>(v)]) position[static_cast<std::size_t>(v)] = c;
    std::vector<double> byDistance;
    // A circle of one series has no pair at a distance, so no third card is read for it.
    if (m > 1) {
        const auto* c = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, m - 1, &count, false));
        byDistance.assign(c, c + (m - 1));
    }
    for (std::int64_t i = 0; i < nv; ++i)
        for (std::int64_t j = 0; j < nv; ++j) {
            // Here i is the equation and j the variable whose weight is being set.
            const std::int64_t pi = position[static_cast<std::size_t>(i)], pj = position[static_cast<std::size_t>(j)];
            double f = 1.0;
            if (i != j) {
                // Both off the circle gives q2, only the equation's variable off it gives q3, and
                // only the other variable off it gives q1. The test for both must come first,
                // since the next one looks at pi alone.
                if (pi < 0 && pj < 0) f = q2;
                else if (pi < 0) f = q3;
                else if (pj < 0) f = q1;
                else {
                    const std::int64_t d = pi > pj ? pi - pj : pj - pi;
                    // The shorter way round counts. With m = 6, positions 0 and 5 are 5 apart one
                    // way and 1 the other, so the first weight is used. Since no distance exceeds
                    // m/2, the weights beyond that are not looked at.
                    f = byDistance[static_cast<std::size_t>(std::min<std::int64_t>(d, m - d) - 1)];
                }
            }
            // Weights are stored by columns, the equation index running fastest. Every branch of
            // InstrSpecify keeps to this layout.
            s.priorWeights[static_cast<std::size_t>(i + j * nv)] = f;
        }
}

// Stores the prior in the shared system definition for later steps and estimates nothing itself.
// The variables must already be known, because their number fixes the size of the weights and
// means.
void InstrSpecify() {
    const InstructionView p;
    SystemDefinition& s = TheSystem();
    if (s.stage < 2) RaiseErrorHere(Msg::SystemVariablesMustBeGivenFirst);
    const auto nv = static_cast<std::int64_t>(s.variables.size());
    s.priorType = static_cast<int>(p.OptionInteger(kOptType));
    s.priorPrint = p.Switch(kOptPrint) ? 1 : 0;
    // FULL overrides TYPE and returns early, so the weights, tightness, decay and means are left
    // as they were and their options are not read.
    if (p.OptionGiven(kOptFull)) {
        auto* full = p.ExistingObject<MATRIX>(kOptFull);
        std::int64_t rows = 0, columns = 0;
        const auto* data = static_cast<const double*>(MATRIX::DataAndSize(full, &rows, &columns));
        s.priorType = kPriorFull;
        s.fullPrior.assign(data, data + rows * columns);
        s.fullRows = rows;
        s.fullColumns = columns;
        s.priorScale = p.Switch(kOptScale) ? 1 : 0;
        return;
    }
    s.priorScale = 1;
    // Sized before the type is looked at, because the symmetric, circular and card branches assign
    // by index.
    s.priorWeights.assign(static_cast<std::size_t>(nv * nv), 0.0);
    if (s.priorType == kPriorSymmetric) {
        const double other = RealParameter(p, 1, 1.0);
        // Written as a negated test so that a NaN is refused as well as zero and negative values.
        if (!(other > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "other's weight", other, ">0");
        for (std::int64_t i = 0; i < nv; ++i)
            for (std::int64_t j = 0; j < nv; ++j) s.priorWeights[static_cast<std::size_t>(i + j * nv)] = i == j ? 1.0 : other;
    } else if (s.priorType == kPriorCircular) {
        CircularWeights(s);
    } else if (p.OptionGiven(kOptMatrix)) {
        // The array is copied without reordering, so its storage must already have the equation
        // index running fastest, unlike the card read below.
        const double* f = ShapedOption(p, kOptMatrix, nv, nv);
        s.priorWeights.assign(f, f + nv * nv);
    } else {
        // One card of the weights row by row: equation 1's first.
        int count = 0;
        const auto* f = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, static_cast<int>(nv * nv), &count, false));
        // The card runs along the rows but the storage down the columns: for two variables, 1 2 3
        // 4 on the card is stored as 1 3 2 4.
        for (std::int64_t i = 0; i < nv; ++i)
            for (std::int64_t j = 0; j < nv; ++j) s.priorWeights[static_cast<std::size_t>(i + j * nv)] = f[i * nv + j];
    }
    s.tightness = p.OptionReal(kOptTight) ? *p.OptionReal(kOptTight) : 0.2;
    if (!(s.tightness > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "TIGHT option", s.tightness, ">0");
    s.lagDecay = static_cast<int>(p.OptionInteger(kOptLagType));
    // The defaults mean no decay in the usual forms: for lag l, both l^-0 and 1^(l-1) equal 1.
    s.decay = p.OptionReal(kOptDecay) ? *p.OptionReal(kOptDecay) : (s.lagDecay == kPriorGeometric ? 1.0 : 0.0);
    // MVECTOR takes precedence over MEAN, which sets one value for all the equations. The default
    // of 1 centers each variable on a random walk.
    if (p.OptionGiven(kOptMeans)) {
        const double* mu = ShapedOption(p, kOptMeans, nv, 1);
        s.priorMeans.assign(mu, mu + nv);
    } else {
        s.priorMeans.assign(static_cast<std::size_t>(nv), p.OptionReal(kOptMean) ? *p.OptionReal(kOptMean) : 1.0);
    }
}

}  // namespace

// Shows the stored weights and means without changing the system, and also leaves them in %PRIOR.
// With PRINT off it returns before that variable is set, so %PRIOR then keeps whatever it held.
void PrintPriorSummary() {
    const SystemDefinition& s = TheSystem();
    if (s.priorType < kPriorSymmetric || s.priorType > kPriorCircular || !s.priorPrint) return;
    const auto nv = static_cast<std::int64_t>(s.variables.size());
    // One column per equation, with an extra last row for the prior mean. For two variables,
    // equation 1 fills elements 0 to 2, the mean being element 2, and equation 2 starts at element
    // 3.
    std::vector<double> prior(static_cast<std::size_t>((nv + 1) * nv));
    for (std::int64_t i = 0; i < nv; ++i) {
        for (std::int64_t j = 0; j < nv; ++j) prior[static_cast<std::size_t>(j + i * (nv + 1))] = s.PriorWeight(i, j);
        prior[static_cast<std::size_t>(nv + i * (nv + 1))] = s.priorMeans[static_cast<std::size_t>(i)];
    }
    SetShapedMatrixVariable("%PRIOR", nv + 1, nv, prior.data());

    std::unique_ptr<SPREADREPORT> report(NewSpreadReport(kPoolCurrentTemp));
    report->SetTitle("Summary of Prior");
    report->PutText(0, 0, kCellLeft | kCellSpan, "Summary of the Prior...");
    report->PutFormattedText(1, 0, kReportLast, kCellLeft | kCellSpan, "Tightness Parameter %lf", s.tightness);
    report->PutFormattedText(2, 0, kReportLast, kCellLeft | kCellSpan, "%s Lag Decay with Parameter %lf",
                             s.lagDecay == kPriorGeometric ? "Geometric" : "Harmonic", s.decay);
    report->PutFormattedText(3, 0, kReportLast, kCellLeft | kCellSpan, "Standard Deviations as Fraction of Tightness and Prior Means");
    report->PutFormattedText(4, 0, kReportLast, kCellLeft | kCellSpan, "Listed Under the Dependent Variable");
    // Labels are cut to 16 characters by the zero written at label[16], which lies well inside the
    // 64-character buffer.
    char label[64];
    for (std::int64_t i = 0; i < nv; ++i) {
        s.variables[static_cast<std::size_t>(i)]->LabelText(label, sizeof label);
        label[16] = 0;
        report->PutText(5, i + 1, kCellRight, label);
    }
    // Rows 0 to 4 hold the heading lines and row 5 the dependent variables, so the weights start
    // at row 6 and the means follow in row 6 + nv. A change to the heading must move all of these
    // together.
    for (std::int64_t j = 0; j < nv; ++j) {
        s.variables[static_cast<std::size_t>(j)]->LabelText(label, sizeof label);
        label[16] = 0;
        report->PutText(6 + j, 0, kCellLeft, label);
        for (std::int64_t i = 0; i < nv; ++i) report->PutReal(6 + j, i + 1, kCellRight, s.PriorWeight(i, j));
    }
    report->PutText(6 + nv, 0, kCellLeft, "Mean");
    for (std::int64_t i = 0; i < nv; ++i) report->PutReal(6 + nv, i + 1, kCellRight, s.priorMeans[static_cast<std::size_t>(i)]);
    // Starts at row 5 and column 1, so one format covers the weights and means together but not
    // the heading lines or row labels.
    report->SetCommonFormat(5, kReportLast, 1, kReportLast, 10);
    ShowReport(std::move(report));
    OutputPrintf("\n");
}

std::span<const InstructionRecord> SpecifyInstructionRecords() {
    // Static storage keeps the records alive after the return, as the span only points to them.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SPECIFY", kOptions, "SPECIFY(options) other's weight", InstrSpecify),
    };
    return kRecords;
}
