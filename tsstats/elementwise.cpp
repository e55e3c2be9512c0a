// SET, CSET, GSET and EWISE: a series or an array filled by evaluating an expression once
// per entry or element.
//
// The per-entry loop publishes the entry in CurrentEntry (the expression's T), keeps the
// panel guard on while it runs (so that lags never reach into another individual) and
// names the entry being evaluated when an error ends the instruction. Every evaluation
// runs in a temporary-memory level of its own, so per-entry temporaries never pile up.
#include "tsstats/registration.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_3xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "eval/evaluator.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/params.h"
#include "language/view.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "tsstats/entryloop.h"

namespace {

using tsstats::EntryLoopScope;
using tsstats::EvaluateReal;

const char kSetUsage[] = "SET series start end = expression(T)";
const char kCsetUsage[] = "CSET series start end = expression(T)";
const char kGsetUsage[] = "GSET series start end = expression(T)";

// Options of SET and CSET, which have the same slots: the indices below serve both.
constexpr OptionDescriptor kSetOwnOptions[] = {
    {"SCRATCH", OptionKind::Switch, 0, nullptr, 0},
    {"FIRST", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"STARTUP", OptionKind::Expression, 0, nullptr, 0},
    {"PANEL", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kSetOptions = JoinOptions(kSetOwnOptions, kSmplGroup);
constexpr SampleSlots kSetSample = SampleOptionSlots(kSetOptions);
constexpr auto kOptScratch = OptionIndex(kSetOptions, "SCRATCH");
constexpr auto kOptFirst = OptionIndex(kSetOptions, "FIRST");
constexpr auto kOptStart = OptionIndex(kSetOptions, "STARTUP");
constexpr auto kOptPanel = OptionIndex(kSetOptions, "PANEL");
constexpr OptionDescriptor kCsetOwnOptions[] = {
    {"SCRATCH", OptionKind::Switch, 0, nullptr, 0},
    {"FIRST", OptionKind::Expression, kTypeComplex, nullptr, 0},
    {"STARTUP", OptionKind::Expression, 0, nullptr, 0},
    {"PANEL", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kCsetOptions = JoinOptions(kCsetOwnOptions, kSmplGroup);
constexpr SampleSlots kCsetSample = SampleOptionSlots(kCsetOptions);
// GSET's options.
constexpr OptionDescriptor kGsetOwnOptions[] = {
    {"STARTUP", OptionKind::Expression, 0, nullptr, 0},
    {"PANEL", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kGsetOptions = JoinOptions(kGsetOwnOptions, kSmplGroup);
constexpr SampleSlots kGsetSample = SampleOptionSlots(kGsetOptions);
constexpr auto kGsetStart = OptionIndex(kGsetOptions, "STARTUP");
constexpr auto kGsetPanel = OptionIndex(kGsetOptions, "PANEL");

// T written as the series to set is the current entry's number, never a series: refused
// before it can pick the series of that number.
void RefuseEntryNameAsTarget(const InstructionView& p) {
    if (p.ParameterIsEntryName(1)) RaiseErrorHere(Msg::EntryNameCannotNameSeries);
}

// The real series that parameter 1 names: a series, a new name (made a series), or a
// series number. Null when it names none.
SERIES* TargetSeries(const InstructionView& p) {
    const TypeCode type = p.ParameterType(1);
    if (type == kTypeLabel) {
        const std::string word = p.ParameterWord(1);
        return word.empty() ? nullptr : LookupIdentifier(word.c_str());
    }
    RefuseEntryNameAsTarget(p);
    if (type == kTypeInteger) {
        const std::int64_t number = p.ParameterInteger(1);
        return number > 0 ? SeriesByNumber(number) : nullptr;
    }
    return p.RealSeriesParameter(1);
}

bool EndsStatement(int c) {
    return c < 0 || c == '\n' || c == ';';
}

// The expression after "=": compiled for the wanted type, the rest of the statement must
// be empty. 303 with the usage text when there is no "=" or no expression.
ExpressionCode* CompileRightSide(TypeCode wanted, const char* usage) {
    TextSource* source = CurrentSource();
    if (!source || !ParametersEndedAtEquals()) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    if (EndsStatement(source->NextNonBlank())) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    CompileResult r = CompileExpression(CompileContext::General, wanted, *source);
    if (!r.code) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    const int next = source->NextNonBlank();
    if (!EndsStatement(next)) RaiseSyntaxErrorHere(Msg::CannotStandHere, source->CharacterText(next).c_str());
    r.code->kind = kCodeOwnTempLevel;
    return r.code;
}

// An option's code as the loop runs it: owned by the temporary level of the instruction.
ExpressionCode* LoopCode(const InstructionView& p, CodeOption k) {
    ExpressionCode* code = p.GivenCode(k);
    if (code) code->kind = kCodeOwnTempLevel;
    return code;
}

std::complex<double> EvaluateComplex(ExpressionCode* code) {
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeComplex) return r.Complex();
    if (type == kTypeReal) return {r.Real(), 0.0};
    if (type == kTypeInteger) return {static_cast<double>(r.value), 0.0};
    return {MissingValue, 0.0};
}

void EvaluateDropped(ExpressionCode* code) {
    Word type = 0;
    EvaluateExpression(&type, code);
}

bool MaskAllows(const EntryRange& range, Entry t) {
    return range.mask.empty() || !range.mask.contains(t) || range.mask[t] != 0;
}

// The value of the series at an entry is written through its storage as it is at that
// moment: an expression may call code that grows the same series.
void StoreEntry(SERIES* series, Entry t, double value) {
    if (double* p = series->Storage().at(t)) *p = value;
}

// The per-entry loop of SET and CSET: STARTUP once, FIRST at the range's first entry, then
// the formula at every entry the mask allows. With SCRATCH the values go to a copy first
// and reach the series only after the last entry, so the formula sees the old values.
// Without a mask, evaluateBlock(t, count, values) may give the values of count entries
// from t at once (false when the formula is not of the kind that can).
template <class T, class Evaluate, class EvaluateBlock, class Store>
void RunEntryLoop(const InstructionView& p, const EntryRange& range, ExpressionCode* startup,
                  ExpressionCode* first, ExpressionCode* code, Evaluate evaluate, EvaluateBlock evaluateBlock,
                  Store storeEntry) {
    const Entry start = range.start;
    const Entry end = range.end;
    const bool scratch = p.Switch(kOptScratch);
    EntryArray<T> work;
    if (scratch) {
        work = NewTempEntryArray<T>(start, end);
        for (Entry t = start; t <= end; ++t) work[t] = T{};
    }
    auto store = [&](Entry t, T v) {
        if (scratch)
            work[t] = v;
        else
            storeEntry(t, v);
    };
    {
        EntryLoopScope loop(p.Switch(kOptPanel));
        loop.At(start);
        CleanupEntry context(EntryErrorContext, loop.EntryEvaluated());
        if (startup) EvaluateDropped(startup);
        Entry from = start;
        if (first) {
            loop.At(start);
            store(start, evaluate(first));
            from = start + 1;
        }
        // A long series still answers a user break, every 4096 entries.
        constexpr Entry kChunk = 4096;
        if (range.mask.empty() && from <= end) {
            std::vector<T> values(static_cast<std::size_t>(std::min(kChunk, end - from + 1)));
            while (from <= end) {
                const Entry count = std::min(kChunk, end - from + 1);
                loop.At(from);
                if (!evaluateBlock(from, count, values.data())) break;
                for (Entry k = 0; k < count; ++k) store(from + k, values[static_cast<std::size_t>(k)]);
                from += count;
                if (count == kChunk) PollUserBreak();
            }
        }
        for (Entry t = from; t <= end; ++t) {
            if (((t - from) & (kChunk - 1)) == kChunk - 1) PollUserBreak();
            if (!MaskAllows(range, t)) continue;
            loop.At(t);
            store(t, evaluate(code));
        }
    }
    if (scratch) {
        for (Entry t = start; t <= end; ++t) storeEntry(t, work[t]);
    }
}

void InstrSet() {
    const InstructionView p;
    SERIES* target = TargetSeries(p);
    if (!target) RaiseErrorHere(Msg::RequiresParameter, "SET", "series");

    EntryRange range;
    p.RangeParameters(2, range);
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    ExpressionCode* smpl = LoopCode(p, kSetSample.smpl);
    ExpressionCode* first = LoopCode(p, kOptFirst);
    ExpressionCode* startup = LoopCode(p, kOptStart);
    ExpressionCode* code = CompileRightSide(kTypeReal, kSetUsage);

    // The mask comes first: its condition sees the series as it was before the SET.
    {
        EntryLoopScope guard(p.Switch(kOptPanel));
        if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    }
    if (PrepareSeriesForWriting(target, range).empty()) RaiseErrorHere(Msg::RequiresParameter, "SET", "series");

    RunEntryLoop<double>(
        p, range, startup, first, code, [](ExpressionCode* c) { return EvaluateReal(c); },
        [code, target](Entry t, Entry count, double* values) { return EvaluateRealEntries(code, target, t, count, values); },
        [target](Entry t, double v) { StoreEntry(target, t, v); });
}

// The complex series that parameter 1 names: its number or the series itself.
ComplexSeries* TargetComplexSeries(const InstructionView& p) {
    const TypeCode type = p.ParameterType(1);
    RefuseEntryNameAsTarget(p);
    if (type == kTypeInteger) {
        const std::int64_t number = p.ParameterInteger(1);
        return number > 0 ? ComplexSeriesByNumber(number) : nullptr;
    }
    if (type == kTypeSeriesComplex) return p.ParameterObject<ComplexSeries>(1);
    return nullptr;
}

void StoreComplexEntry(ComplexSeries* series, Entry t, std::complex<double> z) {
    if (std::complex<double>* p = series->Storage().at(t)) *p = z;
    if (!series->writtenFirst || t < series->writtenFirst) series->writtenFirst = t;
    if (t > series->writtenLast) series->writtenLast = t;
}

void InstrCset() {
    const InstructionView p;
    ComplexSeries* target = TargetComplexSeries(p);
    if (!target) RaiseErrorHere(Msg::RequiresParameter, "CSET", "series");

    EntryRange range;
    p.RangeParameters(2, range);
    if (range.start == kNotGiven) range.start = 1;
    if (range.end == kNotGiven && target->writtenLast > 0) range.end = target->writtenLast;
    if (range.end == kNotGiven) RaiseErrorHere(Msg::NoEndCanBeFound);
    if (range.end < range.start) RaiseErrorHere(Msg::RangeFor, "Empty", "CSET");
    if (range.start < 1) RaiseRangeBeforeFirstEntry("Writing", range.start, range.end, "CSET");
    ExpressionCode* smpl = LoopCode(p, kSetSample.smpl);
    ExpressionCode* first = LoopCode(p, kOptFirst);
    ExpressionCode* startup = LoopCode(p, kOptStart);
    ExpressionCode* code = CompileRightSide(kTypeComplex, kCsetUsage);
    {
        EntryLoopScope guard(p.Switch(kOptPanel));
        if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    }
    if (!target->EnsureRange(range.start, range.end)) AbandonInstruction();

    RunEntryLoop<std::complex<double>>(
        p, range, startup, first, code, [](ExpressionCode* c) { return EvaluateComplex(c); },
        [](Entry, Entry, std::complex<double>*) { return false; },
        [target](Entry t, std::complex<double> z) { StoreComplexEntry(target, t, z); });
}

// Compiles "destination = expression" for a destination of the element type: the code
// assigns the expression's value, converted, to the address in its destination word.
struct AssignmentCode {
    ExpressionCode* code = nullptr;
    int destinationWord = -1;
};

AssignmentCode CompileAssignment(TextSource& source, TypeCode element, const char* usage) {
    if (EndsStatement(source.NextNonBlank())) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    source.PushBackText("%DESTINATION=");
    CompileResult r = CompileExpression(CompileContext::AssignmentWithDestination, element, source);
    if (!r.code || r.destinationWord < 0) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    const int next = source.NextNonBlank();
    if (!EndsStatement(next)) RaiseSyntaxErrorHere(Msg::CannotStandHere, source.CharacterText(next).c_str());
    r.code->kind = kCodeOwnTempLevel;
    return {r.code, r.destinationWord};
}

void SetDestination(const AssignmentCode& a, void* address) {
    a.code->Words()[a.destinationWord] = reinterpret_cast<Word>(address);
}

// GSET: a series of any element type the series storage holds as 8-byte values (REAL and
// INTEGER elements), or a series of arrays, assigned with the evaluator's conversion to the
// element type. Each entry of a series of arrays receives its own copy of the value.
void InstrGset() {
    const InstructionView p;
    TextSource* source = CurrentSource();
    if (!source) return;
    // The parameters: series, start, end, then "=" and the assignment's right side.
    ParseParameters(*source);
    SERIES* target = TargetSeries(p);
    if (!target) RaiseErrorHere(Msg::RequiresParameter, "GSET", "series");
    if (!ParametersEndedAtEquals()) RaiseSyntaxErrorHere(Msg::SyntaxError, kGsetUsage);
    ArraySeries* arrays = AsArraySeries(target);
    TypeCode element = target->elementType == kElementReal ? kTypeReal : static_cast<TypeCode>(target->elementType);
    if (!arrays && ((element != kTypeReal && element != kTypeInteger) || target->elementSize != 8))
        RaiseErrorHere(Msg::NotAvailableInThisVersion, "GSET of this element type");

    EntryRange range;
    p.RangeParameters(2, range);
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    ExpressionCode* smpl = LoopCode(p, kGsetSample.smpl);
    ExpressionCode* startup = LoopCode(p, kGsetStart);
    AssignmentCode assign = CompileAssignment(*source, element, kGsetUsage);
    {
        EntryLoopScope guard(p.Switch(kGsetPanel));
        if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    }
    if (arrays) {
        if (range.start < 1) RaiseRangeBeforeFirstEntry("Writing", range.start, range.end, target->Name());
        // Refused before any entry's array is made.
        if (range.end > ArraySeries::kMostEntry) RaiseErrorHere(Msg::EntryOfLiesBeyondEntry, range.end, target->Name(), ArraySeries::kMostEntry);
    } else if (PrepareSeriesForWriting(target, range).empty()) {
        RaiseErrorHere(Msg::RequiresParameter, "GSET", "series");
    }

    EntryLoopScope loop(p.Switch(kGsetPanel));
    loop.At(range.start);
    CleanupEntry context(EntryErrorContext, loop.EntryEvaluated());
    if (startup) EvaluateDropped(startup);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!MaskAllows(range, t)) continue;
        loop.At(t);
        void* address = nullptr;
        if (arrays) {
            MATRIX** slot = arrays->EntrySlot(t);
            if (!slot) AbandonInstruction();
            address = *slot;
        } else {
            address = target->Storage().at(t);
        }
        if (!address) continue;
        SetDestination(assign, address);
        EvaluateDropped(assign.code);
    }
}

// EWISE: array(i) = expression or array(i,j) = expression, the subscripts plain INTEGER
// variables that the expression reads.
using lexical::IsNameChar;
using lexical::IsNameStart;

// Reads a name at the source (after blanks) into out (at most 16 characters kept, upper
// case); false when none begins there.
bool ReadPlainName(TextSource& source, std::string& out) {
    out.clear();
    if (!IsNameStart(source.NextNonBlank())) return false;
    while (IsNameChar(source.PeekChar())) {
        const int c = source.GetChar();
        if (out.size() < 16) out.push_back(static_cast<char>(lexical::ToUpper(c)));
    }
    return true;
}

// The storage of the INTEGER variable of a name, or null.
std::int64_t* IntegerVariable(const std::string& name) {
    SymbolEntry* e = LookupSymbol(name.c_str());
    if (!e || e->type != kTypeInteger) return nullptr;
    if (e->kind == kSymbolReserved && name == "T") return nullptr;
    if (e->frameSlot >= 0) return reinterpret_cast<std::int64_t*>(SymbolCurrentObject(e));
    if (!e->value) return nullptr;
    return &static_cast<ScalarValue*>(e->value)->integer;
}

// The array a name stands for now, or null.
MATRIX* ArrayOfSymbol(const SymbolEntry* e) {
    return static_cast<MATRIX*>(SymbolCurrentObject(e));
}

[[noreturn]] void BadElementwiseTarget() {
    RaiseErrorHere(Msg::LeftSideMustBeArraySubscripted);
}

void InstrEwise() {
    TextSource* source = CurrentSource();
    if (!source) return;
    std::string arrayName;
    if (!ReadPlainName(*source, arrayName)) BadElementwiseTarget();
    if (source->NextNonBlank() != '(') BadElementwiseTarget();
    source->GetChar();
    std::int64_t* index[2] = {nullptr, nullptr};
    int subscripts = 0;
    for (;;) {
        std::string indexName;
        if (subscripts >= 2 || !ReadPlainName(*source, indexName)) BadElementwiseTarget();
        index[subscripts] = IntegerVariable(indexName);
        if (!index[subscripts]) BadElementwiseTarget();
        ++subscripts;
        const int c = source->NextNonBlank();
        source->GetChar();
        if (c == ')') break;
        if (c != ',') BadElementwiseTarget();
    }
    if (source->NextNonBlank() != '=') BadElementwiseTarget();
    source->GetChar();

    SymbolEntry* e = LookupSymbol(arrayName.c_str());
    MATRIX* array = e ? ArrayOfSymbol(e) : nullptr;
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    const int kind = KindOf(e->type);
    if (kind < kKindVector || kind > kKindMatrix) BadElementwiseTarget();
    if (!array->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, arrayName.c_str());
    const bool vector = array->shape == kShapeVector;
    if (vector != (subscripts == 1)) BadElementwiseTarget();
    const TypeCode element = static_cast<TypeCode>(array->elementType);
    if (array->HoldsObjects()) RaiseErrorHere(Msg::NotAvailableInThisVersion, "EWISE over an array of objects");

    AssignmentCode assign = CompileAssignment(*source, element, "EWISE array(i,j) = expression");

    // The index variables are put back however the loop ends.
    struct RestoreIndices {
        std::int64_t* v[2];
        std::int64_t saved[2];
        ~RestoreIndices() {
            for (int k = 0; k < 2; ++k)
                if (v[k]) *v[k] = saved[k];
        }
    } restore{{index[0], index[1]}, {index[0] ? *index[0] : 0, index[1] ? *index[1] : 0}};

    auto run = [&](std::int64_t i, std::int64_t j, void* address) {
        *index[0] = i;
        if (index[1]) *index[1] = j;
        SetDestination(assign, address);
        EvaluateDropped(assign.code);
    };
    // Element addresses are looked up again for each element: the expression may change
    // the array.
    switch (array->shape) {
    case kShapeVector:
        for (std::int64_t i = 1; i <= array->rows; ++i)
            if (void* a = MATRIX::VectorElement(array, i)) run(i, 0, a);
        break;
    case kShapeRectangular:
        for (std::int64_t j = 1; j <= array->columns; ++j)
            for (std::int64_t i = 1; i <= array->rows; ++i)
                if (void* a = MATRIX::Element(array, i, j)) run(i, j, a);
        break;
    case kShapeSymmetric:
    case kShapePackedLower:
        for (std::int64_t i = 1; i <= array->rows; ++i)
            for (std::int64_t j = 1; j <= i; ++j)
                if (void* a = MATRIX::SymmetricElement(array, i, j)) run(i, j, a);
        break;
    default:
        break;
    }
}

}  // namespace

std::span<const InstructionRecord> ElementwiseInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SET", kSetOptions, kSetUsage, InstrSet),
        MakeInstructionRecord("CSET", kCsetOptions, kCsetUsage, InstrCset),
        MakeInstructionRecord("GSET", kGsetOptions, kGsetUsage, InstrGset),
        MakeInstructionRecord("EWISE", nullptr, InstrEwise),
    };
    return kRecords;
}
