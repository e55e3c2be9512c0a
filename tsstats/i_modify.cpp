// MODIFY, VREPLACE and VADD: algebraic edits of an equation's variables that keep its
// coefficients consistent. MODIFY chooses the equation (or a copy of it); VREPLACE puts a
// transformation of another series (a plain replacement, differences, a filter, the lag
// polynomial of another equation, a lag) in place of one series, or normalises the
// equation on a regressor (SWAP); VADD adds a series at lags with zero coefficients.
//
// A substitution expands every occurrence of the replaced series (its lag and
// coefficient) into terms of the new series at shifted lags with multiplied
// coefficients, through the term accumulator, which merges terms of the same series and
// lag.
#include "tsstats/registration.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/series.h"
#include "core/state.h"
#include "core/termacc.h"
#include "language/instable.h"
#include "language/view.h"
#include "tsstats/lagfilter.h"

namespace {

constexpr OptionDescriptor kModifyOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"UNR", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kModifyOptions, "PRINT");
constexpr OptionDescriptor kEditOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
};

// The equation under modification, chosen by MODIFY; the workspace's.
struct EquationUnderModification {
    EQUATION* equation = nullptr;
};
EQUATION*& Modified() {
    return TheWorkspace().stores.Get<EquationUnderModification>().equation;
}

EQUATION* ModifiedEquation() {
    if (!Modified()) RaiseErrorHere(Msg::NoEquationBeingModified);
    return Modified();
}

EQUATION* EquationParameter(const InstructionView& p, int i) {
    return p.ParameterType(i) == kTypeEquation ? p.ParameterObject<EQUATION>(i) : nullptr;
}

std::string Name16(const EObject* object) {
    std::string name = object ? object->Name() : "";
    return name.substr(0, 16);
}

void InstrModify() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) return;
    EQUATION* equation = EquationParameter(p, 1);
    if (!equation) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!EQUATION::CheckDefined(equation, true)) AbandonInstruction();
    if (EQUATION* copy = EquationParameter(p, 2)) {
        EQUATION::Assign(copy, equation);
        equation = copy;
    }
    Modified() = equation;
    if (p.Switch(kOptPrint)) ListEquation(equation);
}

enum Transformation { kDiff, kSdiff, kFilter, kEquation, kPrewhite, kLag, kSwap, kNoWord };
const char* const kWords[] = {"DIFF", "SDIFF", "FILTER", "EQUATION", "PREWHITE", "LAG", "SWAP"};
const char kAllowed[] = "DIFF,SDIFF,FILTER,EQUATION,PREWHITE,LAG,SWAP";

Transformation WordAt(const InstructionView& p, int i) {
    const std::string word = p.ParameterWord(i);
    if (word.empty()) RaiseErrorHere(Msg::NotOneOfAllowedWords, "(none)", kAllowed);
    for (int k = 0; k < 7; ++k)
        if (word.compare(0, 3, std::string(kWords[k]).substr(0, 3)) == 0) return static_cast<Transformation>(k);
    RaiseErrorHere(Msg::NotOneOfAllowedWords, word.c_str(), kAllowed);
}

std::int64_t NumberAt(const InstructionView& p, int i, std::int64_t otherwise) {
    return p.ParameterGiven(i) ? p.ParameterInteger(i) : otherwise;
}

EQUATION* EquationNumbered(const InstructionView& p, int i, const char* who) {
    if (!p.ParameterGiven(i)) RaiseErrorHere(Msg::RequiresParameter, who, "equation");
    if (EQUATION* e = EquationParameter(p, i)) return e;
    EQUATION* e = EquationByNumber(p.ParameterInteger(i));
    if (!e) RaiseErrorHere(Msg::EquationNotDefined, std::to_string(p.ParameterInteger(i)).c_str());
    return e;
}

// SWAP: the equation normalised on the new series, a regressor at lag 0.
void Swap(EQUATION* q, SERIES* oldSeries, SERIES* newSeries) {
    double* b = q->Coefficients();
    std::int64_t at = -1;
    for (std::int64_t i = 0; i < q->termCount && at < 0; ++i)
        if (q->terms[i].ref == TermRef::Series(newSeries) && q->terms[i].lag == 0) at = i;
    if (at < 0) RaiseErrorHere(Msg::EquationHasNoTerm, Name16(q).c_str(), Name16(newSeries).c_str());
    if (q->dependent != oldSeries) RaiseErrorHere(Msg::NotDependentVariableOfEquation, Name16(oldSeries).c_str(), Name16(q).c_str());
    const double c = b[at];
    if (c == 0.0) RaiseErrorHere(Msg::CoefficientOfInEquationZero, Name16(newSeries).c_str(), Name16(q).c_str());
    for (std::int64_t i = 0; i < q->termCount; ++i) b[i] *= -1.0 / c;
    b[at] = 1.0 / c;
    q->terms[at].ref = TermRef::Series(oldSeries);
    if (IsValidValue(q->variance)) q->variance *= 1.0 / (c * c);
    q->dependent = newSeries;
}

void InstrVreplace() {
    const InstructionView p;
    EQUATION* q = ModifiedEquation();
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "VREPLACE", "oldseries");
    if (!p.ParameterGiven(3)) RaiseErrorHere(Msg::RequiresParameter, "VREPLACE", "newseries");
    SERIES* oldSeries = p.SeriesNamed(1, false, "Using");
    SERIES* newSeries = p.SeriesNamed(3, true, "Using");
    const Transformation t = p.ParameterGiven(4) ? WordAt(p, 4) : kNoWord;
    if (t == kSwap) {
        Swap(q, oldSeries, newSeries);
        if (p.Switch(kOptPrint)) ListEquation(q);
        return;
    }
    const bool differences = t == kNoWord || t == kDiff || t == kSdiff;
    std::int64_t d = !differences ? 0 : t == kNoWord ? NumberAt(p, 5, 0) : NumberAt(p, 5, 1), sd = 0;
    if (t == kSdiff) {
        sd = d;
        d = 0;
    }
    if (p.ParameterGiven(6)) {
        const Transformation second = WordAt(p, 6);
        if (t == kSdiff && second == kDiff) d = NumberAt(p, 7, 1);
        else if (t == kDiff && second == kSdiff) sd = NumberAt(p, 7, 1);
        else RaiseErrorHere(Msg::NotOneOfAllowedWords, p.ParameterWord(6).c_str(), t == kSdiff ? "DIFF" : "SDIFF");
    }
    const bool onDependent = q->dependent == oldSeries;
    LagFilter filter;
    struct MaTerm {
        TermRef ref;  // the moving-average work series
        std::int64_t lag;
        double coefficient;
    };
    std::vector<MaTerm> movingAverage;
    switch (t) {
        case kFilter: filter = BuildFilterWeights(nullptr); break;
        case kEquation: filter = BuildFilterWeights(EquationNumbered(p, 5, "VREPLACE with EQUATION")); break;
        case kPrewhite: {
            // The autoregressive part of the equation is the filter; its moving-average
            // terms are kept as well.
            const EQUATION* w = EquationNumbered(p, 5, "VREPLACE with PREWHITE");
            if (!EQUATION::CheckDefined(w, true)) AbandonInstruction();
            filter.Add(0, 1.0);
            for (std::int64_t i = 0; i < w->termCount; ++i) {
                const EquationTerm& term = w->terms[i];
                if (w->dependent && term.ref == TermRef::Series(w->dependent)) filter.Add(term.lag, -w->Coefficients()[i]);
                else if (IsMvgAvgeTerm(term.ref) && term.lag != 0) movingAverage.push_back({term.ref, term.lag, w->Coefficients()[i]});
            }
            break;
        }
        case kLag:
            if (onDependent) RaiseErrorHere(Msg::DependentVariableCannotBeReplaced);
            filter.Add(NumberAt(p, 5, 0), 1.0);
            break;
        default:
            filter = BuildDifferenceFilter(static_cast<int>(d), static_cast<int>(sd),
                                           static_cast<int>(CalendarFrequency(TheWorkspace().calendar)));
            break;
    }

    // The occurrences of the old series, taken out of the equation.
    struct Occurrence {
        std::int64_t lag;
        double coefficient;
    };
    std::vector<Occurrence> occurrences;
    if (onDependent) occurrences.push_back({0, -1.0});
    const double* b = q->Coefficients();
    std::vector<EquationTerm> keptTerms;
    std::vector<double> keptCoefficients;
    for (std::int64_t i = 0; i < q->termCount; ++i) {
        if (q->terms[i].ref == TermRef::Series(oldSeries)) {
            occurrences.push_back({q->terms[i].lag, b[i]});
        } else {
            keptTerms.push_back(q->terms[i]);
            keptCoefficients.push_back(b[i]);
        }
    }
    if (occurrences.empty()) RaiseErrorHere(Msg::EquationHasNoTerm, Name16(q).c_str(), Name16(oldSeries).c_str());

    TermAccumulatorReset(nullptr);
    TermAccumulatorRecord(onDependent ? newSeries : q->dependent, q->variance);
    for (std::size_t i = 0; i < keptTerms.size(); ++i)
        TermAccumulatorAdd(keptTerms[i].ref, keptTerms[i].lag, keptCoefficients[i]);
    // The moving-average terms of a prewhitening equation: each moves the dependent
    // variable and every remaining term by its lag, and is kept itself.
    for (const MaTerm& m : movingAverage) {
        if (!onDependent && q->dependent) TermAccumulatorAdd(TermRef::Series(q->dependent), m.lag, -m.coefficient);
        for (std::size_t i = 0; i < keptTerms.size(); ++i)
            TermAccumulatorAdd(keptTerms[i].ref, keptTerms[i].lag + m.lag, m.coefficient * keptCoefficients[i]);
        TermAccumulatorAdd(m.ref, m.lag, m.coefficient);
    }
    for (std::int64_t k = 0; k < filter.Count(); ++k)
        for (const Occurrence& o : occurrences) {
            const std::int64_t lag = o.lag + filter.lags[static_cast<std::size_t>(k)];
            // The new series at lag 0 on the left is the new dependent variable.
            if (onDependent && lag == 0) continue;
            TermAccumulatorAdd(TermRef::Series(newSeries), lag, filter.weights[static_cast<std::size_t>(k)] * o.coefficient);
        }
    TermAccumulatorToEquation(q);
    if (p.Switch(kOptPrint)) ListEquation(q);
}

void InstrVadd() {
    const InstructionView p;
    EQUATION* q = ModifiedEquation();
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "VADD", "series");
    SERIES* series = p.SeriesNamed(1, false, "Using");
    std::vector<std::int64_t> lags;
    for (int i = 3; i <= p.ParameterCount(); ++i)
        if (p.ParameterGiven(i)) lags.push_back(p.ParameterInteger(i));
    if (lags.empty()) lags.push_back(0);
    TermAccumulatorReset(q);
    for (const std::int64_t lag : lags) TermAccumulatorAdd(TermRef::Series(series), lag, 0.0);
    TermAccumulatorToEquation(q);
    if (p.Switch(kOptPrint)) ListEquation(q);
}

}  // namespace

std::span<const InstructionRecord> EquationEditInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("MODIFY", kModifyOptions, "MODIFY(options) equation copy", InstrModify),
        MakeInstructionRecord("VREPLACE", kEditOptions, "VREPLACE(options) old with new transformation number",
                              InstrVreplace),
        MakeInstructionRecord("VADD", kEditOptions, "VADD(options) series at lags", InstrVadd),
    };
    return kRecords;
}
