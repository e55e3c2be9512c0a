// ERRORS: the decomposition of the variance of the forecast errors of a linear system at
// steps 1 .. N into the parts of its orthogonalised shocks, with the standard errors.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_13xx.h"
#include "core/model.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/view.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"
#include "tsmodels/forecast.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// Computes, for a linear system, the standard error of each equation's forecast at steps 1 to N
// and the fraction of its variance owed to each orthogonalised shock. InstrErrors sets up a
// ForecastEngine, has it produce the responses to every shock, then accumulates their squares
// equation by equation. Results go through WriteAt into series, into SAV matrices and into one
// report that holds all the tables. The engine calls depend on each other: range, cards or model,
// equations, shock loading, then response runs. The option table and the record at the end tie the
// routine to the ERRORS instruction.
constexpr OptionDescriptor kErrorsOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"FACTOR", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"CV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"STEPS", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"IMP", OptionKind::Switch, 0, nullptr, 0},
    {"SAV", OptionKind::Object, kTypeVectorRectReal, nullptr, 0},
    {"RES", OptionKind::Object, kTypeUndefined, nullptr, 0, {}, "RESULT"},  // RECTANGULAR[SERIES]
    {"LAB", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"STDERRS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
};
// Positions are looked up by keyword at compile time, so table rows can be reordered freely, but a
// renamed keyword must be changed here as well.
constexpr auto kOptPrint = OptionIndex(kErrorsOptions, "PRINT");
constexpr auto kOptWindow = OptionIndex(kErrorsOptions, "WINDOW");
constexpr auto kOptFactor = OptionIndex(kErrorsOptions, "FACTOR");
constexpr auto kOptCv = OptionIndex(kErrorsOptions, "CV");
constexpr auto kOptModel = OptionIndex(kErrorsOptions, "MODEL");
constexpr auto kOptSteps = OptionIndex(kErrorsOptions, "STEPS");
constexpr auto kOptImp = OptionIndex(kErrorsOptions, "IMP");
constexpr auto kOptSav = OptionIndex(kErrorsOptions, "SAV");
constexpr auto kOptRes = OptionIndex(kErrorsOptions, "RES");
constexpr auto kOptLab = OptionIndex(kErrorsOptions, "LAB");
constexpr auto kOptStderrs = OptionIndex(kErrorsOptions, "STDERRS");

constexpr TypeCode kErrorsCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeInteger, kTypeInteger, 0};

// Stores one value at entry t, preparing a range of just that entry. A null series means the
// output was not requested and is skipped; an empty array from the preparation abandons the whole
// instruction.
void WriteAt(SERIES* series, Entry t, double value) {
    if (!series) return;
    EntryRange at;
    at.start = at.end = t;
    EntryArray<double> out = PrepareSeriesForWriting(series, at);
    if (out.empty()) AbandonInstruction();
    out[t] = value;
}

void InstrErrors() {
    const InstructionView p;
    ForecastEngine engine;
    SetResponseRange(engine, p, kOptSteps, "ERRORS");
    const Entry steps = engine.steps;
    BindCardsOrModel(engine, p, p.ExistingObject<MODEL>(kOptModel), kErrorsCard, CardMode::kErrors);
    // Summing squared responses gives a variance only when shocks enter linearly, so any other
    // kind of model is refused before equations are assigned.
    if (engine.modelKind != 0) RaiseErrorHere(Msg::NeedsModelOfLinearEquations, "ERRORS");
    engine.AssignEquations();
    // A covariance matrix given as a parameter takes precedence; the CV option is consulted only
    // when that parameter is absent.
    MATRIX* covariance = p.ParameterObject<MATRIX>(3);
    if (!covariance) covariance = p.ExistingObject<MATRIX>(kOptCv);
    engine.BuildShockLoading(covariance, p.ExistingObject<MATRIX>(kOptFactor));
    if (MATRIX* labels = p.ExistingObject<MATRIX>(kOptLab)) engine.SetShockLabels(labels);
    const std::int64_t n = engine.equationCount, s = engine.shockCount;

    // The card series keep their targets; the response runs write nothing.
    std::vector<SERIES*> cardTargets(static_cast<std::size_t>(n));
    std::vector<Entry> cardOffsets(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        cardTargets[static_cast<std::size_t>(i)] = engine.slots[static_cast<std::size_t>(i)].resultTarget;
        cardOffsets[static_cast<std::size_t>(i)] = engine.slots[static_cast<std::size_t>(i)].resultOffset;
    }
    const std::vector<std::vector<EntryArray<double>>> responses = engine.ResponseRuns();
    if (p.Switch(kOptImp)) {
        for (std::int64_t j = 0; j < s; ++j) {
            OutputPrintf("\nResponses to Shock in %s\n", engine.slots[static_cast<std::size_t>(j)].name);
            // The report routines print whatever the slots hold as forecasts, so shock j's
            // responses are put there for each equation before its table is built.
            for (std::int64_t i = 0; i < n; ++i) engine.slots[static_cast<std::size_t>(i)].forecasts = responses[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
            std::unique_ptr<SPREADREPORT> report = engine.CreateReport(0);
            engine.FillReport(*report, 0);
            ForecastEngine::ShowForecastReport(std::move(report), n, 11, nullptr);
        }
    }

    MATRIX* sav = p.ExistingObject<MATRIX>(kOptSav);
    if (sav) DimensionArray(sav, n, 1);
    SERIES** stderrs = ResultArray(p.ExistingObject<MATRIX>(kOptStderrs), n, 1);
    MATRIX* res = SeriesArrayOption(p, kOptRes);
    SERIES** shareSeries = ResultArray(res, n, s);
    const char* window = p.GivenText(kOptWindow);
    // With a single shock the split would be trivial, so PRINT alone produces a table only for two
    // or more shocks; WINDOW forces one regardless.
    std::unique_ptr<SPREADREPORT> report((window || (p.Switch(kOptPrint) && s >= 2)) ? NewSpreadReport(kPoolCurrentTemp)
                                                                                     : nullptr);

    for (std::int64_t i = 0; i < n; ++i) {
        std::vector<double> a(static_cast<std::size_t>(s), 0.0), shares(static_cast<std::size_t>(steps * s), 0.0);
        std::int64_t row = 0;
        if (report) {
            // Tables for successive equations share one report, with an empty row left between
            // them; the first starts at row 0.
            row = report->RowsUsed() > 0 ? report->RowsUsed() + 1 : 0;
            char label[17];
            ForecastEngine::DependentLabel(engine.slots[static_cast<std::size_t>(i)], label);
            report->PutFormattedText(row, 0, kReportLast, 0x24, "Decomposition of Variance for Series %s", label);
            ++row;
            report->PutText(row, 0, kCellCentre, "Step");
            report->PutText(row, 1, kCellCentre, "Std Error");
            for (std::int64_t j = 0; j < s; ++j) report->PutText(row, j + 2, kCellCentre, engine.slots[static_cast<std::size_t>(j)].name);
            ++row;
        }
        for (Entry h = 1; h <= steps; ++h) {
            double total = 0.0;
            for (std::int64_t j = 0; j < s; ++j) {
                const double r = responses[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)][h];
                // The sums carry over from step to step, so h must run upward from 1. With
                // responses 3 and 4 at step 1, the sums are 9 and 16, the standard error is 5 and
                // the shares are 0.36 and 0.64. Responses 0 and 5 at step 2 make the sums 9 and
                // 41, the standard error about 7.07 and the shares 0.18 and 0.82.
                a[static_cast<std::size_t>(j)] += r * r;
                total += a[static_cast<std::size_t>(j)];
            }
            const double se = std::sqrt(total);
            // The card's series is written at step h shifted by its own offset, whereas the
            // STDERRS and RESULT series are written at entry h itself.
            WriteAt(cardTargets[static_cast<std::size_t>(i)], h + cardOffsets[static_cast<std::size_t>(i)], se);
            if (stderrs) WriteAt(stderrs[i], h, se);
            if (report) {
                report->PutInteger(row, 0, kCellRight, h);
                report->PutReal(row, 1, kCellRight, se);
            }
            for (std::int64_t j = 0; j < s; ++j) {
                // While no shock has yet moved this equation the total is zero; its shares are
                // then set to 0 instead of dividing by zero, and do not add up to 1.
                const double share = total > 0.0 ? a[static_cast<std::size_t>(j)] / total : 0.0;
                // Laid out by columns, one per shock, as a steps by s matrix for the SAV copy
                // below. With 10 steps, step 3 of the second shock (j = 1) lands at index 12.
                shares[static_cast<std::size_t>((h - 1) + j * steps)] = share;
                if (shareSeries) WriteAt(shareSeries[i + j * n], h, share);
                // Only the printed table is in percent; the series and SAV matrices keep
                // fractions.
                if (report) report->PutReal(row, j + 2, kCellRight, 100.0 * share);
            }
            ++row;
        }
        if (sav) {
            // VectorElement counts from 1, hence i + 1.
            MATRIX* element = *static_cast<MATRIX**>(MATRIX::VectorElement(sav, i + 1));
            if (element) MATRIX::DimensionAndCopy(element, steps, s, shares.data());
        }
    }
    if (report) {
        // Columns 2 to s + 1 hold the percentages; column 1, the standard error, is formatted
        // separately because its scale follows the data.
        report->SetPicture(0, kReportLast, 2, s + 1, "%7.3lf");
        report->SetCommonFormat(0, kReportLast, 1, 1, 10);
        if (window) report->SetTitle(window);
        ShowReport(std::move(report), window);
    }
}

}  // namespace

// The returned span points at the static array, which outlives the call.
std::span<const InstructionRecord> ErrorsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ERRORS", kErrorsOptions, "ERRORS(options) equations steps covariance", InstrErrors),
    };
    return kRecords;
}
