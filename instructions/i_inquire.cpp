// INQUIRE: the range of entries something covers (a series, the SMPL range, the last
// regression, a regressor list or an equation, a series of the data file being edited),
// the dimensions of an array, or the periods a year of the calendar, into two INTEGER
// variables; VALID writes a dummy series that marks the usable entries of the range.
//
//   INQUIRE(option) first second      first<<value takes the value in place of the one found
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "formats/dedit.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/instable.h"
#include "language/params.h"
#include "language/view.h"
#include "regression/lastreg_equation.h"
#include "regression/regresults.h"
#include "regression/regterms.h"

namespace {

// The order of the tests in InstrInquire, not the order of this table, decides which option wins
// when several are given. VALID goes along with the others and selects nothing by itself.
constexpr OptionDescriptor kInquireOptions[] = {
    {"SERIES", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"MATRIX", OptionKind::Expression, 0, nullptr, 0},
    {"SMPL", OptionKind::Switch, 0, nullptr, 0},
    {"SEASONAL", OptionKind::Switch, 0, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"REGRESSORLIST", OptionKind::Switch, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"DSERIES", OptionKind::Text, 0, nullptr, 0},
    {"VALID", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptSeries = OptionIndex(kInquireOptions, "SERIES");
constexpr auto kOptMatrix = OptionIndex(kInquireOptions, "MATRIX");
constexpr auto kOptSmpl = OptionIndex(kInquireOptions, "SMPL");
constexpr auto kOptSeasonal = OptionIndex(kInquireOptions, "SEASONAL");
constexpr auto kOptLastreg = OptionIndex(kInquireOptions, "LASTREG");
constexpr auto kOptRegressors = OptionIndex(kInquireOptions, "REGRESSORLIST");
constexpr auto kOptEquation = OptionIndex(kInquireOptions, "EQUATION");
constexpr auto kOptModel = OptionIndex(kInquireOptions, "MODEL");
constexpr auto kOptDseries = OptionIndex(kInquireOptions, "DSERIES");
constexpr auto kOptValid = OptionIndex(kInquireOptions, "VALID");

ParameterForm InquireParameterForm(int) {
    return ParameterForm::Variable;
}


// The common range of (series, lag) terms; with a mask, the entries where some term is
// missing, outside its data or in another individual are unusable.
void TermsRange(EntryRange& range, const std::vector<std::pair<SERIES*, Entry>>& terms, bool mask) {
    // Each term narrows the same range, so what remains is the part common to them: unlagged
    // series covering 1 to 100 and 5 to 120 leave 5 to 100.
    for (const auto& [s, lag] : terms)
        if (!TrimRangeToSeries(range, s, lag)) AbandonInstruction();
    if (!mask) return;
    // Without two real bounds there are no entries to mask.
    if (range.start == kNotGiven || range.end == kNotGiven || range.start == kEmpty || range.end == kEmpty) return;
    // Terms without a common entry can leave the bounds crossed. This is an error only when a mask
    // is wanted; otherwise the range goes back to the caller as it is.
    if (range.end < range.start) RaiseErrorHere(Msg::RangeToRunsBackwards, static_cast<long>(range.start), static_cast<long>(range.end));
    if (TheWorkspace().sampleInForce && TheWorkspace().sample.skipList && !ApplySkipList(range, TheWorkspace().sample.skipList)) AbandonInstruction();
    // Done after every trim, when the bounds are final, so the mask of each term covers the same
    // entries.
    for (const auto& [s, lag] : terms)
        if (!MaskMissingEntries(range, s, lag)) AbandonInstruction();
}

void InstrInquire() {
    const InstructionView p;
    // Both start as not given, and a branch that finds nothing leaves them so. They hold what is
    // reported, while working holds the range and mask for VALID.
    Entry first = kNotGiven, second = kNotGiven;
    EntryRange working;
    bool writeValid = false;
    SERIES* valid = p.OutputSeriesOption(kOptValid);
    if (p.OptionGiven(kOptSeries)) {
        SERIES* s = p.OutputSeriesOption(kOptSeries);
        if (!s) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Using", 0L, 0L);
        SeriesDefinedRange(s, first, second);
        if (valid) {
            // VALID works on a copy of the bounds, so the skip list and the trimming below do not
            // change the range that is reported.
            working.start = first;
            working.end = second;
            if (first != kEmpty && second != kEmpty) {
                if (TheWorkspace().sampleInForce && TheWorkspace().sample.skipList && !ApplySkipList(working, TheWorkspace().sample.skipList)) AbandonInstruction();
                if (!TrimRangeToSeries(working, s, 0)) AbandonInstruction();
                writeValid = true;
            }
        }
    } else if (p.OptionGiven(kOptMatrix)) {
        TypeCode type = 0;
        Word value[2] = {};
        MATRIX* array = EvaluateCodeOnce(p.OptionCode(kOptMatrix), type, value) ? ArrayValue(type, value[0]) : nullptr;
        if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // For an array the two values are its rows and columns, not entries; one without
        // dimensions reports 0 and 0.
        first = array->IsDimensioned() ? array->rows : 0;
        second = array->IsDimensioned() ? array->columns : 0;
    } else if (p.Switch(kOptSmpl)) {
        // With no sample in force both values stay not given and VALID is not written.
        if (TheWorkspace().sampleInForce) {
            first = working.start = TheWorkspace().sample.start;
            second = working.end = TheWorkspace().sample.end;
            if (TheWorkspace().sample.skipList && !ApplySkipList(working, TheWorkspace().sample.skipList)) AbandonInstruction();
            writeValid = valid != nullptr;
        }
    } else if (p.Switch(kOptSeasonal)) {
        // Sets the first value alone; the second stays not given unless << supplies one.
        first = CalendarFrequency(TheWorkspace().calendar);
    } else if (p.Switch(kOptLastreg)) {
        const RegResults& last = LastRegression();
        // Without a regression to look at, both values are 0. Otherwise the mask saved with it
        // marks in working the entries that VALID shows as unusable.
        if (last.total > 0 && last.range.start != kNotGiven) {
            first = working.start = last.range.start;
            second = working.end = last.range.end;
            if (last.savedMask && !ApplySkipList(working, last.savedMask)) AbandonInstruction();
            writeValid = valid != nullptr;
        } else {
            first = second = 0;
        }
    } else if (p.Switch(kOptRegressors) || p.OptionGiven(kOptEquation)) {
        std::vector<std::pair<SERIES*, Entry>> terms;
        // EQUATION goes before REGRESSORLIST when both are given. Either source is turned into the
        // same (series, lag) pairs, so TermsRange treats them alike.
        if (p.OptionGiven(kOptEquation)) {
            auto* eq = p.OptionObject<EQUATION>(kOptEquation);
            if (!EQUATION::CheckDefined(eq, false)) AbandonInstruction();
            const std::int64_t n = EquationTermCount(eq);
            // A term count of zero or less gives empty vectors, and the fill below is skipped.
            std::vector<SERIES*> series(static_cast<std::size_t>(n > 0 ? n : 0));
            std::vector<std::int64_t> lags(series.size());
            if (n > 0) EquationTermsAsSeries(eq, series.data(), lags.data());
            for (std::size_t k = 0; k < series.size(); ++k) terms.emplace_back(series[k], lags[k]);
        } else {
            const std::span<const Word> card = p.RegressorCard(0, false);
            for (const RegressorTerm& t : RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()))) {
                // A term may have lost its series; it is refused here, before TermsRange would use
                // the pointer.
                if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(freed)", "Using", 0L, 0L);
                terms.emplace_back(t.series, t.lag);
            }
        }
        TermsRange(working, terms, valid != nullptr);
        first = working.start;
        second = working.end;
        // A range that is empty or not given is still reported, but gives VALID nothing to mark.
        writeValid = valid != nullptr && first != kEmpty && second != kEmpty && first != kNotGiven && second != kNotGiven;
    } else if (p.OptionGiven(kOptModel)) {
        // A model covers no range of its own: both values stay not given.
    } else if (p.OptionGiven(kOptDseries)) {
        const char* name = p.OptionText(kOptDseries);
        DeditWorkspaceRange(name ? name : "", first, second);
    } else {
        RaiseErrorHere(Msg::Needs, "INQUIRE", "SERIES. If using a procedure, you may have incorrect syntax");
    }
    // A value given with << changes the report but not working: with 3 to 80 found and first<<10,
    // the variables get 10 and 80 while VALID still covers 3 to 80.
    if (p.VariableGivenValue(1) != kIntegerNotGiven) first = p.VariableGivenValue(1);
    if (p.VariableGivenValue(2) != kIntegerNotGiven) second = p.VariableGivenValue(2);
    // The marker for an empty range is turned into 0 for the program; a value not given is passed
    // on unchanged.
    p.StoreIntoVariable(1, static_cast<double>(first == kEmpty ? 0 : first));
    p.StoreIntoVariable(2, static_cast<double>(second == kEmpty ? 0 : second));
    if (!writeValid || !valid) return;
    // Keeps the loop below away from bounds that are missing or crossed, which the branches above
    // may leave in working.
    if (working.start == kNotGiven || working.end == kNotGiven || working.end < working.start) return;
    const EntryArray<double> out = PrepareSeriesForWriting(valid, working);
    if (out.empty()) AbandonInstruction();
    // Each entry from start to end is written, 1 for usable and 0 for masked, so the dummy series
    // has no gaps within the range.
    for (Entry e = working.start; e <= working.end; ++e) out[e] = RangeEntryUsable(working, e) ? 1.0 : 0.0;
}

}  // namespace

void RegisterInquireParameterForms() {
    SetParameterForms(InstructionCode("INQUIRE"), InquireParameterForm, kTypeInteger);
}

std::span<const InstructionRecord> InquireInstructionRecords() {
    // Static for the same reason as any table returned through a span: the records must outlive
    // the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("INQUIRE", kInquireOptions, "INQUIRE(SERIES=series,...) first<<value second<<value",
                              InstrInquire),
    };
    return kRecords;
}
