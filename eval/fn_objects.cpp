// The built-ins on objects: names, array sizes, parameter sets, hash keys, series entries
// and the saved copies of the last regression.
#include "eval/fn_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/messages_12xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/parmset.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/fn_support.h"
#include "eval/hooks.h"
#include "eval/views.h"

namespace {

// The array of an argument of any type: 615 for a value that is no array, or none.
MATRIX* ArrayArgument(const ValueStackEntry& e) {
    // The kind is tested before the pointer, so the value word of a plain number is not taken for
    // an address.
    if (!IsArrayKind(KindOf(static_cast<TypeCode>(e.type))) || !e.Pointer()) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return e.Pointer<MATRIX>();
}

// The logical dimensions of an array argument (a transposed view swapped).
ValueDescriptor ViewOf(const ValueStackEntry& e) {
    // A local copy of the dimensions, so callers may overwrite the stack entry with their result
    // afterwards.
    ValueDescriptor view;
    ReadValueDescriptor(ArrayArgument(e), view);
    return view;
}

// Callers fill the elements themselves: BuiltinDims writes both of its two, and BuiltinRegSave
// clears its words first.
MATRIX* NewIntegerVector(std::int64_t n) {
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    DimensionArray(v, n, 1);
    return v;
}

// Precondition: the entry is of the parameter-set type. Only a null pointer is checked here.
PARMSET* ParmsetArgument(const ValueStackEntry& e) {
    auto* set = e.Pointer<PARMSET>();
    if (!set) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return set;
}

// The members of a set are entries that NONLIN records; a set it never filled has none.
[[noreturn]] void MembersNotAvailable(const PARMSET* set, const BuiltinRecord& self) {
    // Callers come here for either of two reasons, a set without entries or a hook that is not
    // installed. The empty set is reported first, as it is the user's to mend; the other error
    // names the built-in that was called.
    if (!set->entries) RaiseErrorHere(Msg::ParameterSetHasNoParameters);
    RaiseErrorHere(Msg::NotAvailableInThisVersion, self.name);
}

}  // namespace

void BuiltinObjectLabel(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const EObject* object = nullptr;
    // Only an aggregate type has an object behind its value word. Any other argument, and an
    // aggregate with a null pointer, gets an empty label instead of an error.
    if (IsAggregateType(static_cast<TypeCode>(a->type))) object = a->Pointer<const EObject>();
    builtin::ReturnLabel(a, object ? object->NameField() : "");
}

void BuiltinSeriesLabel(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    // The value -32765 is tested first so that it never reaches the lookup as a series number. It
    // and a number with no series both give an empty label.
    const SERIES* series = a->value == -32765 ? nullptr : SeriesByNumber(a->value);
    builtin::ReturnLabel(a, series ? series->NameField() : "");
}

void BuiltinArrayValid(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const auto* array = a->Pointer<const MATRIX>();
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    // One missing element is enough to make the answer 0.
    builtin::ReturnReal(a, MATRIX::AllValid(array) ? 1.0 : 0.0);
}

void BuiltinScalar(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const auto* array = a->Pointer<const MATRIX>();
    double v = MissingValue;
    // Takes the first stored element and leaves the rest unread. A null, undimensioned or empty
    // array gives the missing value rather than an error. The cast requires an array of reals.
    if (array && array->IsDimensioned() && array->elementCount > 0) v = *static_cast<const double*>(array->data);
    builtin::ReturnReal(a, v);
}

void BuiltinRows(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    // The view is read before the result goes into the same stack entry, which until then holds
    // the array.
    builtin::ReturnInteger(a, ViewOf(*a).rows);
}

void BuiltinColumns(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, ViewOf(*a).columns);
}

void BuiltinSize(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const MATRIX* array = ArrayArgument(*a);
    // Reads the stored dimensions without a view, since transposing does not change the count. The
    // shape is passed along because a packed symmetric array stores fewer elements than rows times
    // columns: 6 for a 3 by 3. An undimensioned array has size 0.
    builtin::ReturnInteger(a, array->IsDimensioned() ? ShapeElementCount(array->rows, array->columns, array->shape) : 0);
}

void BuiltinDims(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    // Rows and columns come from the view, so the dimensions of a transposed array are reported as
    // the expression sees them.
    const ValueDescriptor view = ViewOf(*a);
    MATRIX* v = NewIntegerVector(2);
    auto* e = static_cast<std::int64_t*>(v->data);
    e[0] = view.rows;
    e[1] = view.columns;
    builtin::ReturnObject(*a, v, kTypeVectorInteger);
}

void BuiltinParmset(const BuiltinRecord&) {
    // The copy is made in the pool for temporaries, so an expression can use it without giving it
    // a name.
    PARMSET* copy = NewPARMSET(kPoolCurrentTemp);
    const PARMSET* from = DefaultParameterSet();
    // A copy of the default set's two lists, so that later NONLIN instructions leave it be.
    if (from->entries && from->entries->Count() > 0) {
        // The copy's list is made with the source's element size, because the bytes are appended
        // as they are and later indexed by that size. AppendBytes takes a length in bytes, hence
        // the count times the size.
        EMemoryHandle* to = copy->Entries(from->entries->ElementSize());
        to->AppendBytes(from->entries->Data(), from->entries->Count() * from->entries->ElementSize());
    }
    // Codes are copied under the same rule as entries: an empty or absent list is skipped and not
    // created in the copy.
    if (from->codes && from->codes->Count() > 0)
        copy->Codes()->AppendBytes(from->codes->Data(), from->codes->Count() * from->codes->ElementSize());
    builtin::ReturnObject(PushValue(), copy, kTypeParmset);
}

void BuiltinParmsPeek(const BuiltinRecord& self) {
    ValueStackEntry* a = builtin::Arguments(1);
    PARMSET* set = ParmsetArgument(*a);
    const auto peek = EvaluatorHooks().peekParameters;
    // Both conditions are checked before the call, so the hook is never handed a set without
    // entries. BuiltinParmsPoke and BuiltinParmsLabels keep the same rule.
    if (!peek || !set->entries) MembersNotAvailable(set, self);
    builtin::ReturnObject(*a, peek(set), kTypeVectorReal);
}

void BuiltinParmsPoke(const BuiltinRecord& self) {
    ValueStackEntry* a = builtin::Arguments(2);
    // The vector of new values is checked before the set is touched, so a null one raises its
    // error while the parameters are unchanged.
    if (!a[1].Pointer()) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    PARMSET* set = ParmsetArgument(a[0]);
    const auto poke = EvaluatorHooks().pokeParameters;
    if (!poke || !set->entries) MembersNotAvailable(set, self);
    // The expression's value is whatever vector the hook returns, typed as a vector of reals.
    builtin::ReturnObject(*a, poke(set, a[1].Pointer<EObject>()), kTypeVectorReal);
}

void BuiltinParmsLabels(const BuiltinRecord& self) {
    ValueStackEntry* a = builtin::Arguments(1);
    PARMSET* set = ParmsetArgument(*a);
    const auto labels = EvaluatorHooks().parameterLabels;
    if (!labels || !set->entries) MembersNotAvailable(set, self);
    // The labels come back as strings, so the type differs from the real vectors of the other two
    // parameter functions.
    builtin::ReturnObject(*a, labels(set), kTypeVectorString);
}

void BuiltinRegSave(const BuiltinRecord&) {
    MATRIX* v = NewIntegerVector(kSavedRegressionWords);
    auto* words = static_cast<std::int64_t*>(v->data);
    // Cleared before the hook runs, so words that it does not write are 0 and not leftover memory.
    std::memset(words, 0, sizeof(std::int64_t) * kSavedRegressionWords);
    const auto save = EvaluatorHooks().saveRegression;
    if (!save) RaiseErrorHere(Msg::NoLastRegression);
    save(words);
    builtin::ReturnObject(PushValue(), v, kTypeVectorInteger);
}

void BuiltinRegLoad(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    auto* v = a->Pointer<MATRIX>();
    // The vector must have the length that BuiltinRegSave gives its result. Whether the words
    // describe a regression is for the restore hook to decide, and its refusal raises the error
    // below.
    const auto* words = static_cast<const std::int64_t*>(MATRIX::CheckedData(v, kSavedRegressionWords, 1));
    const auto restore = EvaluatorHooks().restoreRegression;
    if (!restore || !restore(words)) RaiseErrorHere(Msg::VectorDoesNotHoldRegressionSaved);
    // Returns the argument itself with its own type, so the call can stand inside an expression.
    builtin::ReturnObject(*a, v, a->type);
}

namespace {

// The ends of the last regression's range; not given while there is none.
void PushRegressionEnd(bool last) {
    // Both ends begin as not given, and remain so when no hook is installed or the hook leaves
    // them alone.
    std::int64_t start = kNotGiven, end = kNotGiven;
    if (const auto range = EvaluatorHooks().regressionRange) range(&start, &end);
    builtin::ReturnInteger(&PushValue(), last ? end : start);
}

}  // namespace

void BuiltinRegStart(const BuiltinRecord&) {
    PushRegressionEnd(false);
}

void BuiltinRegEnd(const BuiltinRecord&) {
    PushRegressionEnd(true);
}

const double* SeriesEntryOfArguments(const ValueStackEntry* a) {
    const auto* series = a[0].Pointer<const SERIES>();
    if (!series) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    // The lookup reads any entry of the series, whichever individual is current.
    const std::int32_t guard = PanelLagGuard;
    // The guard is shared state, so its value is saved above and put back straight after the
    // lookup. Without that, later series references in the same expression would run with it
    // switched off.
    PanelLagGuard = 0;
    const double* p = SeriesEntryAddress(series, a[1].value);
    PanelLagGuard = guard;
    return p;
}

void BuiltinSeriesEntry(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const double* p = SeriesEntryOfArguments(a);
    // A null address means that the series has no such entry; it reads as missing and is not an
    // error.
    builtin::ReturnReal(a, p ? *p : MissingValue);
}

namespace {
std::atomic<SelectedSeriesSource> selectedSeriesSource{nullptr};
}  // namespace

void SetSelectedSeriesSource(SelectedSeriesSource source) {
    selectedSeriesSource.store(source);
}

void BuiltinSelectedSeries(const BuiltinRecord&) {
    std::vector<std::int64_t> numbers;
    // Loaded once into a local, so the test and the call below use the same function even if
    // another thread replaces the source in between.
    const SelectedSeriesSource source = selectedSeriesSource.load();
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    if (source && source(numbers)) {
        DimensionArray(v, static_cast<std::int64_t>(numbers.size()), 1);
        auto* e = static_cast<std::int64_t*>(v->data);
        for (std::size_t i = 0; i < numbers.size(); ++i) e[i] = numbers[i];
    } else {
        // No Series window (a batch run has none): nothing is selected.
        DimensionArray(v, 0, 0);
    }
    builtin::ReturnObject(PushValue(), v, kTypeVectorInteger);
}

void BuiltinKeys(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    // Checks the kind as well as the pointer, because the cast below would otherwise read some
    // other object as a hash.
    if (KindOf(static_cast<TypeCode>(a->type)) != kKindHash || !a->Pointer()) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    MATRIX* keys = NewTempArray(kTypeVectorString);
    HASH::KeyArray(a->Pointer<const HASH>(), keys);
    builtin::ReturnObject(*a, keys, kTypeVectorString);
}

namespace {

// The series array argument k of a call of n arguments: 615 for none, 601 with its name
// when it has no elements.
MATRIX* SeriesArrayArg(int n, int k) {
    MATRIX* a = builtin::Arg(n, k).Pointer<MATRIX>();
    if (!a) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!a->IsDimensioned() || a->elementCount <= 0) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, a->Name());
    // The elements are read as SERIES pointers by both callers, so an array of plain numbers or of
    // other objects has to be refused here.
    if (!a->HoldsObjects() || KindOf(a->elementType) != kKindSeries) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    return a;
}

// The real array type of the series array's shape.
TypeCode RealArrayTypeOf(const MATRIX* a) {
    // A shape other than vector or symmetric falls through to rectangular.
    if (a->shape == kShapeVector) return kTypeVectorReal;
    if (a->shape == kShapeSymmetric) return kTypeSymmetricReal;
    return kTypeRectReal;
}

}  // namespace

void BuiltinSeriesArrayEntries(const BuiltinRecord&) {
    MATRIX* a = SeriesArrayArg(2, 0);
    const Entry t = builtin::IntArg(2, 1);
    MATRIX* out = NewTempArray(RealArrayTypeOf(a));
    // The result is dimensioned as the source is stored, not as it is viewed, so element k of one
    // belongs to element k of the other.
    auto* values = static_cast<double*>(DimensionArray(out, a->rows, a->columns));
    auto* const* series = static_cast<SERIES* const*>(a->data);
    for (std::int64_t k = 0; k < a->elementCount; ++k) {
        // An element with no series, or a series without entry t, gives a missing value in its
        // place and the other elements are still read. PanelLagGuard is left in force here, unlike
        // in SeriesEntryOfArguments.
        const double* p = series[k] ? SeriesEntryAddress(series[k], t) : nullptr;
        values[k] = p ? *p : MissingValue;
    }
    // The values were copied in storage order, so the flag must go with them or a transposed
    // argument would come back untransposed.
    out->transposed = a->transposed;
    builtin::ReturnObject(builtin::Result(2), out, RealArrayTypeOf(a));
}

void BuiltinPutSeriesArrayEntries(const BuiltinRecord&) {
    MATRIX* a = SeriesArrayArg(3, 0);
    const Entry t = builtin::IntArg(3, 1);
    ValueStackEntry& third = builtin::Arg(3, 2);
    auto* x = third.Pointer<MATRIX>();
    // Equal rows and columns are not enough: packed symmetric storage has a different order and
    // count of elements, so copying by k between it and a full array would mix up positions.
    // Either both are symmetric or neither is.
    if (x && ((x->shape == kShapeSymmetric) != (a->shape == kShapeSymmetric)))
        RaiseErrorHere(Msg::ArrayOfGiven, a->rows, a->columns, "%PT", "Same Size and Type");
    const auto* values = static_cast<const double*>(MATRIX::CheckedData(x, a->rows, a->columns));
    if (!values) AbandonInstruction();
    auto* const* series = static_cast<SERIES* const*>(a->data);
    EntryRange at;
    // A range of one entry, so each series is prepared for writing at t alone.
    at.start = at.end = t;
    for (std::int64_t k = 0; k < a->elementCount; ++k) {
        if (!series[k]) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Writing", t, t);
        // Preparation comes before the address is taken, so that the pointer refers to the storage
        // as it stands once the series is ready for t.
        EntryArray<double> entry = PrepareSeriesForWriting(series[k], at);
        // An entry the series cannot address (outside the current individual of a panel)
        // is left alone.
        if (double* p = SeriesEntryAddress(series[k], t); p && !entry.empty()) *p = values[k];
    }
    // The words of the third argument are copied out before Result(3) is requested, because that
    // entry is on the stack being reduced. The values array thus becomes the result of the call.
    const Word type = third.type, value = third.value, second = third.second;
    ValueStackEntry& out = builtin::Result(3);
    out.type = type;
    out.value = value;
    out.second = second;
}

void BuiltinSeriesNamed(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    if (a->type != kTypeLabel) RaiseErrorHere(Msg::OperandTypesCannotBeCombined, "STRING", "Out-of-Range Reference");
    // The name: the label upper-cased, without its trailing blanks.
    char name[17] = {};
    // Copies the 16 characters of a label into 17 zeroed bytes, so a label that fills all of them
    // is still terminated.
    std::memcpy(name, a->LabelChars(), 16);
    for (int k = 15; k >= 0 && (name[k] == ' ' || name[k] == '\0'); --k) name[k] = '\0';
    for (char& c : name) c = lexical::UpperChar(c);
    // A label of nothing but blanks has been trimmed to an empty name and gives the same error as
    // an argument of the wrong type.
    if (!name[0]) RaiseErrorHere(Msg::OperandTypesCannotBeCombined, "STRING", "Out-of-Range Reference");
    SERIES* series = LookupIdentifier(name);
    if (!series) AbandonInstruction();
    builtin::ReturnObject(*a, series, kTypeSeriesReal);
}

namespace {
// GRPARM's settings, the session's.
struct GraphSettingValues {
    // These are the values in force until something writes through GraphSettings.
    std::array<std::int64_t, kGraphSettingCount> values = {280, 530, 276, 276, 18, 14, 14,
                                                           274, 18,  0,   0,   0,   1, 0};
};
}  // namespace

std::array<std::int64_t, kGraphSettingCount>& GraphSettings() {
    // Returns a reference to the session's own array, so an assignment through it changes the
    // settings for later readers. The struct gives the store a distinct type to find the array by.
    return TheSession().stores.Get<GraphSettingValues>().values;
}

void BuiltinGraphSettings(const BuiltinRecord&) {
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    auto* e = static_cast<std::int64_t*>(DimensionArray(v, kGraphSettingCount, 1));
    // The vector is a copy, dimensioned to the same count, so changing its elements does not alter
    // the settings.
    std::copy(GraphSettings().begin(), GraphSettings().end(), e);
    builtin::ReturnObject(PushValue(), v, kTypeVectorInteger);
}
