// The forecast engine's shocks (loadings, impulse columns, shocks from options), its
// response runs and standard errors, the result series and the printed report.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_13xx.h"
#include "core/messages_15xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/state.h"
#include "language/cards.h"
#include "numeric/cholesky.h"
#include "regression/report.h"
#include "tsmodels/forecast.h"

// ---- Shock loading

void ForecastEngine::CheckCovColumn(const EquationSlot& slot, std::int64_t order) const {
    // covColumn counts from zero while the message counts from one: with order 3, a slot holding
    // covColumn 3 is reported as column 4 against the bounds 1 to 3.
    if (slot.covColumn < 0 || slot.covColumn >= order)
        RaiseErrorHere(Msg::OutsideBounds, "column for VCV", static_cast<long>(slot.covColumn + 1), 1L, static_cast<long>(order));
}

// Picks from the packed covariance the rows and columns the slots name, in slot order, factors
// that s x s block and spreads the factor over shockLoading by columns: element j + i * s is the
// effect of shock i on equation j. The order may exceed s, since the slots need not use every
// column.
void ForecastEngine::LoadingFromCovariance(const double* packed, std::int64_t order) {
    const std::int64_t s = shockCount;
    std::vector<double> P(static_cast<std::size_t>(s * (s + 1) / 2));
    for (std::int64_t i = 0; i < s; ++i) {
        const EquationSlot& a = slots[static_cast<std::size_t>(i)];
        CheckCovColumn(a, order);
        for (std::int64_t k = 0; k <= i; ++k) {
            const EquationSlot& b = slots[static_cast<std::size_t>(k)];
            CheckCovColumn(b, order);
            // The packed array holds the lower triangle by rows, so the larger column index has to
            // act as the row. Slots that name columns 2 and 0 in that order both lead to element 2
            // * 3 / 2 + 0 = 3.
            const std::int64_t r = std::max(a.covColumn, b.covColumn), c = std::min(a.covColumn, b.covColumn);
            P[static_cast<std::size_t>(i * (i + 1) / 2 + k)] = packed[r * (r + 1) / 2 + c];
        }
    }
    // The factor replaces the block in P. With no shocks P has no elements, and the call is
    // skipped.
    if (s > 0) FactorInvertPacked(P.data(), static_cast<long>(s), kCholFactor, nullptr, nullptr);
    shockLoading.assign(static_cast<std::size_t>(s * s), 0.0);
    // Elements with j < i keep the zero from the assign above, so shock i leaves the equations
    // before it unmoved on impact. The order of the slots therefore matters to the responses.
    for (std::int64_t i = 0; i < s; ++i)
        for (std::int64_t j = i; j < s; ++j)
            shockLoading[static_cast<std::size_t>(j + i * s)] = P[static_cast<std::size_t>(j * (j + 1) / 2 + i)];
}

// Takes the first source present: a given factor, the given covariance, the model's own
// covariance, and last the equations' separate variances. Each branch leaves shockLoading in the
// same column layout, which SetImpulseColumn reads.
void ForecastEngine::BuildShockLoading(MATRIX* covariance, MATRIX* factor) {
    const std::int64_t s = shockCount;
    shockLoading.assign(static_cast<std::size_t>(s * s), 0.0);
    if (factor) {
        const double* F = static_cast<const double*>(MATRIX::CheckedData(factor, s, s));
        // The columns are checked for all slots before the copy, because each element of F is
        // addressed through two slots: the row by slot k and the column by slot i.
        for (std::int64_t k = 0; k < s; ++k) CheckCovColumn(slots[static_cast<std::size_t>(k)], s);
        // A factor is rearranged into slot order and not factored again. With slots naming columns
        // 1 and 0, element (0, 0) of the loading is F's element (1, 1).
        for (std::int64_t k = 0; k < s; ++k)
            for (std::int64_t i = 0; i < s; ++i)
                shockLoading[static_cast<std::size_t>(k + i * s)] =
                    F[slots[static_cast<std::size_t>(k)].covColumn + slots[static_cast<std::size_t>(i)].covColumn * s];
        return;
    }
    MATRIX* cv = covariance ? covariance : (model ? model->covariance : nullptr);
    if (cv) {
        std::int64_t rows = 0, columns = 0;
        const double* data = static_cast<const double*>(MATRIX::DataAndSize(cv, &rows, &columns));
        // LoadingFromCovariance indexes packed symmetric storage, so an array of another shape is
        // refused even when its dimensions are right.
        if (cv->shape != kShapeSymmetric) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, static_cast<long>(s), static_cast<long>(s), static_cast<long>(rows), static_cast<long>(columns));
        LoadingFromCovariance(data, rows);
        return;
    }
    // Without a covariance the shocks are unrelated: a diagonal loading of standard deviations. A
    // variance of 4 gives an impulse of 2; a missing, zero or negative one gives 0, so that shock
    // does nothing.
    for (std::int64_t i = 0; i < s; ++i) {
        const double v = slots[static_cast<std::size_t>(i)].variance;
        shockLoading[static_cast<std::size_t>(i + i * s)] = IsValidValue(v) && v > 0.0 ? std::sqrt(v) : 0.0;
    }
}

// Makes column k of a loading the shocks of the first forecast entry and clears the rest of each
// path, so nothing of the previous impulse remains when the runs of ResponseRuns follow one
// another.
void ForecastEngine::SetImpulseColumn(const double* matrix, std::int64_t k) {
    const std::int64_t s = shockCount;
    for (std::int64_t i = 0; i < s; ++i) {
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        // A slot without shock storage has no first or last entry to loop over.
        if (slot.shocks.empty()) continue;
        for (Entry t = slot.shocks.first(); t <= slot.shocks.last(); ++t) slot.shocks[t] = 0.0;
        if (slot.shocks.contains(workRange.start)) slot.shocks[workRange.start] = matrix[i + k * s];
    }
}

bool ForecastEngine::ShocksFromOptions(MATRIX* shocksVector, bool input, bool paths, MATRIX* pathMatrix,
                                       Entry pathStart, bool wantShocks) {
    // Returns whether the options supplied shocks. The sources are tried in a fixed order: the
    // card of values, the vector, the paths, the matrix. Without any of them storage is allocated
    // just when the caller wants to fill the shocks itself.
    if (!shocksVector && !input && !paths && !pathMatrix) {
        if (wantShocks) AllocateShocks();
        return false;
    }
    AllocateShocks();
    const std::int64_t s = shockCount;
    const Entry a = workRange.start;
    if (input || shocksVector) {
        const double* values = nullptr;
        if (input) {
            int count = 0;
            values = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, static_cast<int>(s), &count, false));
        } else {
            values = static_cast<const double*>(MATRIX::CheckedData(shocksVector, s, 1));
        }
        // Values from the card or the vector hit the first forecast entry; what AllocateShocks put
        // in the later entries stays.
        for (std::int64_t k = 0; k < s; ++k)
            if (slots[static_cast<std::size_t>(k)].shocks.contains(a)) slots[static_cast<std::size_t>(k)].shocks[a] = values[k];
        return true;
    }
    if (paths) {
        int count = 0;
        SERIES** series = reinterpret_cast<SERIES**>(ReadSupplementaryCardArray(kTypeSeriesReal, static_cast<int>(s), &count, true));
        // The paths may start at an entry other than the forecasts: entry from + h of the series
        // becomes the shock at a + h. With pathStart 101 and forecasts from 201, the value at 101
        // is applied at 201.
        const Entry from = pathStart != kNotGiven ? pathStart : a;
        for (std::int64_t k = 0; k < s; ++k) {
            EquationSlot& slot = slots[static_cast<std::size_t>(k)];
            // The card may list fewer series than there are shocks, or leave one out. Such a slot
            // gives up its shock storage, while the slots after it are still handled.
            SERIES* path = k < count && series ? series[k] : nullptr;
            if (!path) {
                slot.shocks = {};
                continue;
            }
            EntryRange r;
            r.start = from;
            r.end = from + steps - 1;
            if (!SeriesEnsureRange(path, r, "Using")) AbandonInstruction();
            for (std::int64_t h = 0; h < steps; ++h) {
                // An entry without an address becomes a missing shock, not a zero one.
                const double* v = SeriesEntryAddress(path, from + h);
                slot.shocks[a + h] = v ? *v : MissingValue;
            }
        }
        return true;
    }
    // With the card, vector and paths ruled out above, pathMatrix cannot be null here.
    if (!pathMatrix->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, pathMatrix->Name());
    std::int64_t rows = 0, columns = 0;
    const double* m = static_cast<const double*>(MATRIX::DataAndSize(pathMatrix, &rows, &columns));
    if (columns < s) RaiseErrorHere(Msg::ShockMatrixHasColumns, static_cast<long>(columns), static_cast<long>(s));
    // Shocks are columns and steps are rows. Extra rows and columns are ignored; with 12 steps and
    // 8 rows, the last 4 entries keep what AllocateShocks gave them.
    const std::int64_t n = std::min(steps, rows);
    for (std::int64_t k = 0; k < s; ++k)
        for (std::int64_t h = 0; h < n; ++h) slots[static_cast<std::size_t>(k)].shocks[a + h] = m[h + k * rows];
    return true;
}

// Replaces the slots' names by the elements of a vector with one label per shock. CreateReport
// measures these names for its column widths when the columns stand for shocks.
void ForecastEngine::SetShockLabels(MATRIX* labels) {
    if (!labels->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, labels->Name());
    const std::int64_t s = shockCount;
    if (labels->rows != s || labels->columns > 1)
        RaiseErrorHere(Msg::ArrayShouldHaveDimensions, static_cast<long>(s), 1L, static_cast<long>(labels->rows), static_cast<long>(labels->columns));
    for (std::int64_t i = 0; i < s; ++i) {
        const char* text = static_cast<const char*>(MATRIX::VectorElement(labels, i + 1));
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        // Clearing the name first and copying at most 16 characters leaves a terminating zero
        // after a label of full length; strncpy alone would not add one.
        std::memset(slot.name, 0, sizeof slot.name);
        if (text) std::strncpy(slot.name, text, 16);
    }
}

// ---- Results

void ForecastEngine::AttachResults(int flags) {
    // Pairs the listed result series with the slots in order. Bit 2 of the flags means that each
    // forecast series is followed by an error series, so two equations read the list as forecast,
    // errors, forecast, errors. A null in the list still uses up its place and leaves that target
    // as it was.
    if (!resultSeries || steps <= 0) return;
    std::int64_t next = 0;
    for (EquationSlot& slot : slots) {
        if (next >= resultSeriesCount) break;
        SERIES* target = resultSeries[next++];
        if (target) {
            // Clearing comes before the range is prepared; the other way round it would discard
            // the entries just made ready for StoreResults.
            if (flags & 1) target->Clear();
            EntryRange r;
            r.start = workRange.start;
            r.end = workRange.end;
            if (PrepareSeriesForWriting(target, r).empty()) AbandonInstruction();
            slot.resultTarget = target;
            // Offset 0 makes StoreResults write the forecast for entry t at entry t of the target.
            slot.resultOffset = 0;
        }
        if ((flags & 2) && next < resultSeriesCount) {
            SERIES* errors = resultSeries[next++];
            if (errors) {
                EntryRange r;
                r.start = workRange.start;
                r.end = workRange.end;
                if (PrepareSeriesForWriting(errors, r).empty()) AbandonInstruction();
                slot.errorTarget = errors;
            }
        }
    }
}

// Copies the forecasts, and the errors where wanted, into the attached series. It goes through
// resultData and errorData, so RefreshTargets has to come before the loop. The first skip entries
// of the work range are left untouched.
void ForecastEngine::StoreResults() {
    RefreshTargets();
    for (EquationSlot& slot : slots) {
        for (Entry t = workRange.start + skip; t <= workRange.end; ++t) {
            const double f = slot.forecasts.contains(t) ? slot.forecasts[t] : MissingValue;
            if (slot.resultData)
                if (double* r = slot.resultData.at(t + slot.resultOffset)) *r = f;
            if (slot.errorData)
                if (double* e = slot.errorData.at(t + slot.resultOffset)) {
                    // The error is actual less forecast: an actual of 10 and a forecast of 8 store
                    // 2. If either is missing, or the equation has no dependent series, the error
                    // is missing.
                    const double* v = slot.dependent ? SeriesEntryAddress(slot.dependent, t) : nullptr;
                    *e = v && IsValidValue(*v) && IsValidValue(f) ? *v - f : MissingValue;
                }
        }
    }
}

// ---- Response runs

std::vector<std::vector<EntryArray<double>>> ForecastEngine::ResponseRuns() {
    // Solves once for each shock and returns the paths indexed by shock, then equation. The
    // columns of shockLoading are the impulses, so the loading must be built before this is
    // called. Static mode is switched off for the runs and put back at the end.
    const bool savedStatic = staticMode;
    staticMode = false;
    for (EquationSlot& slot : slots) {
        // Detaching the targets keeps the responses out of the user's result series. Neither the
        // targets nor the old shocks are put back afterwards.
        slot.resultTarget = nullptr;
        slot.errorTarget = nullptr;
        slot.shocks = {};
    }
    LinkTerms(LinkMode::kResponse);
    AllocateStorage(LinkMode::kResponse);
    AllocateShocks();
    SetTermPointers(LinkMode::kResponse);
    std::vector<std::vector<EntryArray<double>>> responses(static_cast<std::size_t>(shockCount));
    for (std::int64_t j = 0; j < shockCount; ++j) {
        // The first impulse uses the storage allocated above; each later one gets its own, so that
        // it does not begin from the previous run's forecasts.
        if (j > 0) AllocateStorage(LinkMode::kResponse);
        SetImpulseColumn(shockLoading.data(), j);
        Solve();
        auto& run = responses[static_cast<std::size_t>(j)];
        for (const EquationSlot& slot : slots) run.push_back(slot.forecasts);
    }
    staticMode = savedStatic;
    return responses;
}

// The variance of the forecast at t is the sum, over the shocks and the entries from a to t, of
// squared responses. With one shock and responses 1 and 0.5, the standard errors are 1 and
// sqrt(1.25), about 1.118.
std::vector<EntryArray<double>> ForecastEngine::StandardErrors() {
    const std::vector<std::vector<EntryArray<double>>> responses = ResponseRuns();
    std::vector<EntryArray<double>> se(static_cast<std::size_t>(equationCount));
    const Entry a = workRange.start, b = workRange.end;
    for (std::int64_t i = 0; i < equationCount; ++i) {
        EntryArray<double> out = NewTempEntryArray<double>(a, b);
        for (Entry t = a; t <= b; ++t) {
            double total = 0.0;
            for (const auto& run : responses) {
                const EntryArray<double>& r = run[static_cast<std::size_t>(i)];
                for (Entry u = a; u <= t; ++u) {
                    // An entry outside the response array adds nothing, but a missing response
                    // makes the total missing from that entry on, since each later total includes
                    // it again.
                    const double v = r.contains(u) ? r[u] : 0.0;
                    total = IsValidValue(v) && IsValidValue(total) ? total + v * v : MissingValue;
                }
            }
            out[t] = IsValidValue(total) ? std::sqrt(total) : MissingValue;
        }
        se[static_cast<std::size_t>(i)] = out;
    }
    return se;
}

// ---- Report

std::unique_ptr<SPREADREPORT> ForecastEngine::CreateReport(int flags) {
    // Bit 8 of the flags gives a column for each shock in place of one for each equation.
    // FillReport and Print have to use the same flags, or their columns would not match the ones
    // sized here.
    const bool byShock = (flags & 8) != 0;
    const std::int64_t c = byShock ? shockCount : equationCount;
    std::unique_ptr<SPREADREPORT> report(NewSpreadReport(kPoolCurrentTemp));
    report->SetTitle("Forecasts");
    report->EnsureSize(1, c + 1);
    const bool dated = (flags & 2) && TheWorkspace().calendar.type >= 2;
    char date[kDateLabelBytes];
    std::int64_t labelWidth = 7;
    if (dated) {
        // The width of the label column is judged from the formatted label of entry 999, plus one
        // for space, and is at least 7.
        const std::int64_t w = static_cast<std::int64_t>(std::strlen(FormatEntryDate(999, TheWorkspace().calendar, date, 1))) + 1;
        labelWidth = std::max<std::int64_t>(labelWidth, std::max<std::int64_t>(w, 5));
    }
    report->SetMinColumnWidth(0, 0, labelWidth);
    for (std::int64_t i = 0; i < c; ++i) {
        const EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        char label[17];
        if (byShock) std::memcpy(label, slot.name, sizeof label);
        else DependentLabel(slot, label);
        report->SetMinColumnWidth(i + 1, i + 1, std::max<std::int64_t>(8, static_cast<std::int64_t>(std::strlen(label))));
    }
    return report;
}

void ForecastEngine::FillReport(SPREADREPORT& report, int flags) {
    const bool byShock = (flags & 8) != 0;
    const std::int64_t c = byShock ? shockCount : equationCount;
    // Filling starts at the report's current row and leaves that row after the last one written,
    // so a further call adds its block below the earlier one.
    char date[kDateLabelBytes];
    // The header row, then one row (two with the actual values) per entry.
    std::int64_t row = report.CurrentRow();
    report.PutText(row, 0, kCellCentre, "Entry");
    for (std::int64_t i = 0; i < c; ++i) {
        char label[17];
        DependentLabel(slots[static_cast<std::size_t>(i)], label);
        report.PutText(row, i + 1, kCellCentre, label);
    }
    ++row;
    for (Entry t = workRange.start; t <= workRange.end; ++t) {
        const char* text = FormatEntryDate(t, TheWorkspace().calendar, date, (flags & 2) ? 1 : 0);
        report.PutText(row, 0, kCellLeft, text);
        for (std::int64_t i = 0; i < c; ++i) {
            const EquationSlot& slot = slots[static_cast<std::size_t>(i)];
            report.PutReal(row, i + 1, kCellRight, slot.forecasts.contains(t) ? slot.forecasts[t] : MissingValue);
        }
        ++row;
        // The actual values go in a second row under the forecasts with no entry label of their
        // own; an entry without data shows as missing.
        if (flags & 4) {
            for (std::int64_t i = 0; i < c; ++i) {
                const EquationSlot& slot = slots[static_cast<std::size_t>(i)];
                const double* v = slot.dependent ? SeriesEntryAddress(slot.dependent, t) : nullptr;
                report.PutReal(row, i + 1, kCellRight, v ? *v : MissingValue);
            }
            ++row;
        }
    }
    report.SetCurrentRow(row);
}

void ForecastEngine::ShowForecastReport(std::unique_ptr<SPREADREPORT> report, std::int64_t columns, std::int64_t width,
                                        const char* title) {
    // The common format covers rows and columns from 1 on, so row 0 and the label column stay out
    // of it. With a null or empty title the report keeps the one from CreateReport.
    const std::int64_t last = report->RowsUsed() - 1;
    if (last >= 1 && columns > 0) report->SetCommonFormat(1, last, 1, columns, width);
    if (title && *title) report->SetTitle(title);
    ShowReport(std::move(report), title && *title ? title : nullptr);
}

void ForecastEngine::Print(int flags, const char* title) {
    std::unique_ptr<SPREADREPORT> report = CreateReport(flags);
    FillReport(*report, flags);
    ShowForecastReport(std::move(report), (flags & 8) ? shockCount : equationCount, 11, title);
}
