// ENCODE: new series as linear combinations of regressor terms, one for each row of a
// weight matrix; each target records which terms it combines with which weights, so that
// a regression on the targets can be restated in the terms (the UNRAVEL option of the
// estimators). The targets are the series given after the range, else the elements of
// RESULTS, else new series made here and numbered in SCRATCH.
//
// CLEAR first drops every encoding and releases the series an earlier ENCODE made. It is
// off unless asked for: a released series would leave equations and formulas that name
// it pointing at nothing.
#include "regression/registration.h"

#include <cstdio>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/instable.h"
#include "language/view.h"
#include "regression/encoding.h"
#include "regression/regterms.h"

namespace {

const char kUsage[] = "ENCODE(options) weights start end targets";

constexpr OptionDescriptor kOptions[] = {
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"CLEAR", OptionKind::Switch, 0, nullptr, 0},
    {"SCRATCH", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
    {"RESULTS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
};
constexpr auto kOptEntries = OptionIndex(kOptions, "ENTRIES");
constexpr auto kOptClear = OptionIndex(kOptions, "CLEAR");
constexpr auto kOptScratch = OptionIndex(kOptions, "SCRATCH");
constexpr auto kOptResults = OptionIndex(kOptions, "RESULTS");

constexpr int kFirstTarget = 4;

// The entries where every term can be read: the SMPL skip list and, for each term that
// is not the constant, the entries where its lagged value is missing or lies in another
// individual are cleared.
void ResolveRange(const InstructionView& p, EntryRange& range, const std::vector<RegressorTerm>& terms) {
    p.RangeParameters(2, range);
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    for (const RegressorTerm& t : terms) {
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Encoding", std::int64_t{0}, std::int64_t{0});
        if (!TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
    }
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, std::int64_t{1});
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (!BuildSmplMask(range, nullptr)) AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!t.series->constant && !MaskMissingEntries(range, t.series, t.lag)) AbandonInstruction();
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

void InstrEncode() {
    const InstructionView p;
    if (p.Switch(kOptClear)) ClearEncodings();
    if (!p.ParameterGiven(1)) return;
    auto* weights = p.ArrayParameter(1, {kTypeRectReal, kTypeVectorReal});
    if (!weights) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!weights->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, weights->Name());
    std::int64_t rows = 0, columns = 0;
    const auto* W = static_cast<const double*>(MATRIX::DataAndSize(weights, &rows, &columns));

    const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kOptEntries)), true);
    const std::int64_t n = CountRegressorList(card.data(), static_cast<std::int64_t>(card.size()));
    if (n < 0) AbandonInstruction();
    std::vector<RegressorTerm> terms(static_cast<std::size_t>(n > 0 ? n : 1));
    ExpandRegressorList(terms.data(), card.data(), static_cast<std::int64_t>(card.size()));
    terms.resize(static_cast<std::size_t>(n));
    if (columns != n) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, rows, n, rows, columns);

    EntryRange range;
    ResolveRange(p, range, terms);

    // The targets.
    std::vector<SERIES*> targets;
    bool created = false;
    if (p.ParameterGiven(kFirstTarget)) {
        for (int i = kFirstTarget; i <= p.ParameterCount(); ++i) targets.push_back(p.SeriesNamed(i, true, "Encoding"));
        if (static_cast<std::int64_t>(targets.size()) != rows)
            RaiseErrorHere(Msg::ArrayShouldHaveDimensions, static_cast<std::int64_t>(targets.size()), n, rows, columns);
    } else if (p.OptionGiven(kOptResults)) {
        auto* results = p.OptionObject<MATRIX>(kOptResults);
        if (!results) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        SERIES** elements = ArrayElementPointers(results, rows, 1);
        targets.assign(elements, elements + rows);
    } else if (p.OptionGiven(kOptScratch)) {
        const Entry first = CreateSeries(rows);
        if (first < 0) AbandonInstruction();
        std::vector<std::int64_t> numbers(static_cast<std::size_t>(rows > 0 ? rows : 1));
        for (std::int64_t i = 0; i < rows; ++i) {
            SERIES* s = SeriesByNumber(first + i);
            char label[17];
            std::snprintf(label, sizeof label, "Encode(%ld)", static_cast<long>(first + i));
            s->SetNameExact(label);
            targets.push_back(s);
            numbers[static_cast<std::size_t>(i)] = first + i;
        }
        auto* scratch = p.OptionObject<MATRIX>(kOptScratch);
        if (!scratch) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        MATRIX::DimensionAndCopy(scratch, rows, 1, numbers.data());
        created = true;
    } else {
        ReportWarning(Msg::EncodeHasNoTargetSeries);
        return;
    }

    // Every value first, then the writing: a target may be one of the terms.
    const std::int64_t length = range.end - range.start + 1;
    std::vector<double> values(static_cast<std::size_t>(rows * length), MissingValue);
    std::vector<double> rowWeights(static_cast<std::size_t>(rows * (n > 0 ? n : 1)));
    for (std::int64_t i = 0; i < rows; ++i)
        for (std::int64_t j = 0; j < n; ++j) rowWeights[static_cast<std::size_t>(i * n + j)] = W[j * rows + i];
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        for (std::int64_t i = 0; i < rows; ++i) {
            double sum = 0.0;
            for (std::int64_t j = 0; j < n; ++j) {
                const RegressorTerm& term = terms[static_cast<std::size_t>(j)];
                const double x = term.series->constant ? 1.0 : *SeriesEntryAddress(term.series, t - term.lag);
                sum += rowWeights[static_cast<std::size_t>(i * n + j)] * x;
            }
            values[static_cast<std::size_t>(i * length + (t - range.start))] = sum;
        }
    }
    for (std::int64_t i = 0; i < rows; ++i) {
        SERIES* target = targets[static_cast<std::size_t>(i)];
        EntryArray<double> out = PrepareSeriesForWriting(target, range);
        if (out.empty()) AbandonInstruction();
        for (Entry t = range.start; t <= range.end; ++t) out[t] = values[static_cast<std::size_t>(i * length + (t - range.start))];
        AttachEncoding(target, terms.data(), rowWeights.data() + i * n, n, created);
    }
}

}  // namespace

std::span<const InstructionRecord> EncodeInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ENCODE", kOptions, kUsage, InstrEncode),
    };
    return kRecords;
}
