// INSTRUMENTS: sets, extends (ADD) or trims (DROP) the list of instruments. The list is
// written after the options in regressor-list notation; it keeps each {series, lag} once,
// at its first place.
#include "regression/i_instruments.h"

#include "regression/registration.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/state.h"
#include "language/cards.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/view.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

// Keeps one list of instruments for the whole workspace. InstrInstruments parses the rest of the
// statement into {series, lag} terms, merges them with the stored terms in a local vector, and
// passes the result to SetInstrumentList, which swaps in a permanent copy. Estimators read that
// copy through InstrumentTerms and InstrumentCount. RestOfStatement supplies the raw text and
// leaves the end of the statement unread.
const char kUsage[] = "INSTRUMENTS(options) list of instruments";

// The list of instruments, the workspace's; its terms are permanent.
struct InstrumentList {
    RegressorTerm* terms = nullptr;
    std::int64_t count = 0;
};
InstrumentList& List() {
    return TheWorkspace().stores.Get<InstrumentList>();
}

constexpr OptionDescriptor kOptions[] = {
    {"ADD", OptionKind::Switch, 0, nullptr, 0},
    {"DROP", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptAdd = OptionIndex(kOptions, "ADD");
constexpr auto kOptDrop = OptionIndex(kOptions, "DROP");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");


bool SameTerm(const RegressorTerm& a, const RegressorTerm& b) {
    return a.series == b.series && a.lag == b.lag;
}

void InstrInstruments() {
    const InstructionView p;
    const bool add = p.Switch(kOptAdd), drop = p.Switch(kOptDrop);
    std::vector<Word> items;
    ParseRegressorListText(RestOfStatement().c_str(), items);
    const std::int64_t count = CountRegressorList(items.data(), static_cast<std::int64_t>(items.size()));
    // An empty list ends the instruction here, so the stored list and %NINSTR keep their values,
    // even without ADD or DROP.
    if (count <= 0) return;
    if (add && drop) RaiseErrorHere(Msg::OptionsCannotBeUsedTogether, "ADD", "DROP");
    std::vector<RegressorTerm> listed(static_cast<std::size_t>(count));
    ExpandRegressorList(listed.data(), items.data(), static_cast<std::int64_t>(items.size()));

    // This is a reference to the stored list, so after SetInstrumentList below it shows the new
    // terms and count.
    const InstrumentList& list = List();
    std::vector<RegressorTerm> set;
    auto addToSet = [&set](const RegressorTerm& t) {
        for (const RegressorTerm& s : set)
            if (SameTerm(s, t)) return;
        set.push_back(t);
    };
    // The stored terms go in first and so keep their places. Without ADD or DROP the set starts
    // empty and the new list replaces the old.
    if (add)
        for (std::int64_t i = 0; i < list.count; ++i) addToSet(list.terms[i]);
    if (drop) {
        // Walking the stored list keeps its order, and a listed term that is not stored has no
        // effect. With {X,0}, {X,1}, {Z,0} stored, dropping {X,1} leaves {X,0}, {Z,0}.
        for (std::int64_t i = 0; i < list.count; ++i) {
            bool dropped = false;
            for (const RegressorTerm& t : listed) dropped = dropped || SameTerm(t, list.terms[i]);
            if (!dropped) addToSet(list.terms[i]);
        }
    } else {
        for (const RegressorTerm& t : listed) addToSet(t);
    }
    SetInstrumentList(set.data(), static_cast<std::int64_t>(set.size()));
    if (p.Switch(kOptPrint)) {
        OutputPrintf("\nList of Instrumental Variables - %ld Total", static_cast<long>(list.count));
        PrintTermLagRanges(list.terms, list.count);
        OutputPrintf("\n");
    }
    SetScalarVariable("%NINSTR", list.count);
}

}  // namespace

const RegressorTerm* InstrumentTerms() { return List().terms; }
std::int64_t InstrumentCount() { return List().count; }

void SetInstrumentList(const RegressorTerm* terms, std::int64_t count) {
    InstrumentList& list = List();
    // The old array is freed before the copy is made, so the caller's terms must not point into
    // it.
    if (list.count != 0 && list.terms) MemFreePerm(list.terms);
    // Clearing the record first means a count of zero leaves a null pointer and count 0.
    list = InstrumentList();
    if (count <= 0) return;
    list.terms = static_cast<RegressorTerm*>(MemAllocPerm(count, static_cast<std::int64_t>(sizeof(RegressorTerm))));
    std::memcpy(list.terms, terms, static_cast<std::size_t>(count) * sizeof(RegressorTerm));
    list.count = count;
}

// The permanent memory is freed by the workspace reset itself.
void ResetInstrumentList() {
    List() = InstrumentList();
}

std::span<const InstructionRecord> InstrumentsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("INSTRUMENTS", kOptions, kUsage, InstrInstruments),
    };
    return kRecords;
}

std::string RestOfStatement() {
    std::string text;
    TextSource* source = CurrentSource();
    if (!source) return text;
    for (;;) {
        const int c = source->GetChar();
        if (c < 0) break;
        // The terminator is pushed back so that whatever reads the source next still finds the end
        // of the statement.
        if (c == '\n' || c == ';') {
            source->PushChar(c);
            break;
        }
        text += static_cast<char>(c);
    }
    return text;
}
