// SMPL: the default entry range of the instructions that are given none, optionally with
// a mask of excluded entries, from a series or expression or from the entries where a term
// of a regressor list cannot be used.
#include <utility>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "instructions/registration.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/view.h"
#include "regression/regterms.h"
#include "sources/himemory/himemory.h"

namespace {

constexpr OptionDescriptor kSmplOptions[] = {
    {"SERIES", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"REGRESSORS", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptSeries = OptionIndex(kSmplOptions, "SERIES");
constexpr auto kOptRegressors = OptionIndex(kSmplOptions, "REGRESSORS");


void MaskFromRegressors(const InstructionView& p, EntryRange& range) {
    const std::span<const Word> card = p.RegressorCard(0, false);
    std::vector<std::pair<const SERIES*, Entry>> series;
    for (const RegressorTerm& t : RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()))) {
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(freed)", "Using", range.start, range.end);
        if (!TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
        series.emplace_back(t.series, t.lag);
    }
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    // The terms may leave no entry at all: the mask below is built over the range.
    if (range.start == kEmpty || range.end == kEmpty || range.end < range.start) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
    for (const auto& [s, lag] : series) {
        if (s->constant || s->number == kSeriesConstant) continue;
        for (Entry e = range.start; e <= range.end; ++e) {
            if (!s->IsMissingAt(e, lag)) continue;
            if (range.mask.empty() && !AllocRangeMask(range)) AbandonInstruction();
            range.mask[e] = 0;
        }
    }
}

void InstrSmpl() {
    const InstructionView p;
    TheWorkspace().sampleInForce.store(0);
    TheWorkspace().sample.start = 1;
    TheWorkspace().sample.end = TheWorkspace().defaultLength.load();
    if (TheWorkspace().sample.skipList) {
        Entry* old = TheWorkspace().sample.skipList;
        TheWorkspace().sample.skipList = nullptr;
        MemFreePerm(old);
    }
    // Whether the workspace length was known before this SMPL: the range defaults below
    // may set it.
    const bool lengthKnown = TheWorkspace().defaultLength.load() != kNotGiven;
    const bool anyOption = p.OptionGiven(kOptSeries) || p.Switch(kOptRegressors);
    if (p.ParameterCount() == 0 && !anyOption) return;

    EntryRange range;
    p.RangeParameters(1, range);
    // A range given backwards is taken as it is (every later instruction then has no
    // entries); only a mask cannot be built over it (511).
    if (p.Switch(kOptRegressors)) {
        MaskFromRegressors(p, range);
    } else {
        if (!ApplyRangeDefaults(range)) AbandonInstruction();
        if (ExpressionCode* code = p.GivenCode(kOptSeries)) {
            code->kind = kCodeOwnTempLevel;
            CleanupEntry context(EntryErrorContext, &CurrentEntry);
            if (!BuildSmplMask(range, code)) AbandonInstruction();
        }
    }

    TheWorkspace().sampleInForce.store(1);
    if (!lengthKnown) {
        TheWorkspace().defaultLength.store(range.end);
        TheWorkspace().sampleInForce.store(0);
    }
    TheWorkspace().sample.start = range.start;
    TheWorkspace().sample.end = range.end;
    if (!range.mask.empty()) TheWorkspace().sample.skipList = MaskToSkipList(range);
}

}  // namespace

std::span<const InstructionRecord> SampleInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SMPL", kSmplOptions, "SMPL(options) start end", InstrSmpl),
    };
    return kRecords;
}
