/*
 * Converts entries of the evaluator's value stack and turns series, arrays, lists and hashes with
 * their subscripts into references to single elements. An operation takes its operands from the
 * top entries, lowers the top past those it uses up, and writes its result over the lowest one.
 * ConvertStackValue is the shared conversion routine, used by the opcodes, by element stores and
 * by the walk over an aggregate. The walk's state and the note of a read outside an object live in
 * the evaluator, so a new walk or note replaces the one before.
 */
#include "eval/access.h"

#include <algorithm>
#include <cstring>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/linalg_small.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/typeinfo.h"
#include "eval/builtins.h"
#include "eval/conversions.h"
#include "eval/opcodes.h"
#include "eval/state.h"
#include "eval/views.h"
#include "sources/himemory/himemory.h"

namespace {


// Returns the caller's buffer so that the call can stand as an argument. Two names in one message
// need two buffers, as in NoConversion.
const char* NameOfType(int code, char* buffer, std::size_t capacity) {
    FormatTypeName(code, buffer, capacity);
    return buffer;
}

[[noreturn]] void NoConversion(int target, int source) {
    char a[80], b[80];
    RaiseErrorHere(Msg::OperandTypesCannotBeCombined, NameOfType(target, a, sizeof a), NameOfType(source, b, sizeof b));
}

// A reference type resolves to the type of the element it refers to, so the conversions compare
// value types only. The two integer marker types are kept as they are, because ConvertStackValue
// handles them by name.
int SourceTypeOf(int type) {
    if (KindOf(type) == kKindMarker && type != kTypeConstantInteger && type != kTypeIntegerMarker)
        return ElementOf(type);
    return type;
}

// A null address gives type 0, which marks an entry that refers to nothing: ConvertStackValue lets
// it pass unchanged, and an array assignment to it is refused. The spare words are cleared first
// because the entry held another operand until now.
void SetReference(ValueStackEntry& e, void* address, int elementType) {
    e.spare[0] = e.spare[1] = e.spare[2] = 0;
    if (!address) {
        e.type = 0;
        e.value = 0;
        return;
    }
    e.SetPointer(address);
    e.type = ReferenceTypeOf(elementType);
}

MATRIX* ArrayOf(const ValueStackEntry& e) {
    MATRIX* m = e.Pointer<MATRIX>();
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return m;
}

// A series' values over its defined range as a temporary VECTOR[REAL].
MATRIX* SeriesToVector(const SERIES* series) {
    // The result is a temporary array that shares no storage with the series. A defined range of 5
    // to 8 gives 4 rows, with entry 5 in d[0] and entry 8 in d[3].
    MATRIX* v = NewTempArray(kTypeVectorReal);
    Entry first = kEmpty, last = kEmpty;
    if (series) SeriesDefinedRange(series, first, last);
    // For a null series, first is still kEmpty here, so it gets the same 0 x 1 vector as a range
    // that ends before it starts.
    if (first == kEmpty || last < first) {
        DimensionArray(v, 0, 1);
        return v;
    }
    double* d = static_cast<double*>(DimensionArray(v, last - first + 1, 1));
    for (Entry t = first; t <= last; ++t) {
        // An entry without an address inside the range becomes a missing value, which keeps the
        // later entries at their own rows.
        const double* p = SeriesEntryAddress(series, t);
        d[t - first] = p ? *p : MissingValue;
    }
    return v;
}

}  // namespace

bool IsObjectValueType(int type) {
    return type > 0 && IsObjectType(type);
}

int ReferenceTypeOf(int elementType) {
    return InternTypeCode(kKindMarker, kMarkerReference, elementType);
}

// Converts the entry at the given offset from the top (0 is the top, -1 the entry below, 1 the
// entry above) in place. The source type is read from e.type, so that must be right before the
// call. Callers that go on using the entry, such as OpAccess and NextAggregateElement, write its
// final type themselves afterwards. A pair of types with no rule ends in NoConversion.
void ConvertStackValue(int target, int offset) {
    ValueStackEntry& e = ValueStackTop()[offset];
    const int source = SourceTypeOf(static_cast<int>(e.type));
    if (source == 0 || source == target) return;
    switch (target) {
    case kTypeSeriesReal:
        if (source == kTypeInteger) {
            e.SetPointer(SeriesByNumber(e.value));
            return;
        }
        break;
    case kTypeSeriesComplex:
        if (source == kTypeInteger) {
            e.SetPointer(ComplexSeriesByNumber(e.value));
            return;
        }
        break;
    case kTypeEquation:
        if (source == kTypeInteger) {
            e.SetPointer(EquationByNumber(e.value));
            return;
        }
        break;
    case kTypeReal:
        if (source == kTypeInteger) {
            e.SetReal(static_cast<double>(e.value));
            return;
        }
        break;
    case kTypeComplex:
        if (source == kTypeInteger) {
            e.SetComplex({static_cast<double>(e.value), 0.0});
            return;
        }
        if (source == kTypeReal) {
            e.SetComplex({e.Real(), 0.0});
            return;
        }
        break;
    case kTypeInteger:
        if (source == kTypeSeriesReal) {
            // A null series, real or complex, gives kEmpty as its number, while a null equation
            // gives 0.
            const SERIES* s = e.Pointer<SERIES>();
            e.value = s ? s->number : kEmpty;
            return;
        }
        if (source == kTypeSeriesComplex) {
            const ComplexSeries* s = e.Pointer<ComplexSeries>();
            e.value = s ? s->number : kEmpty;
            return;
        }
        if (source == kTypeEquation) {
            const EQUATION* q = e.Pointer<EQUATION>();
            e.value = q ? q->number : 0;
            return;
        }
        if (source == kTypeConstantInteger) return;
        break;
    case kTypeLabel:
        if (source == kTypeString) {
            const char* text = e.Pointer<const char>();
            // A label is 16 characters with no terminator. Shorter text is filled up with null
            // characters, and a string of 20 characters keeps its first 16.
            char chars[16] = {};
            if (text)
                for (int i = 0; i < 16 && text[i]; ++i) chars[i] = text[i];
            std::memcpy(e.LabelChars(), chars, 16);
            return;
        }
        break;
    case kTypeString:
        if (source == kTypeLabel) {
            // The 17th byte is for the terminator, which a full label of 16 characters needs.
            // Trailing blanks and nulls are dropped: "AB" and 14 blanks end with n = 2.
            char* text = static_cast<char*>(MemAllocTemp(17, 1));
            std::memcpy(text, e.LabelChars(), 16);
            int n = 16;
            while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
            text[n] = '\0';
            e.SetPointer(text);
            return;
        }
        break;
    case kTypeIntegerMarker:
        if (source == kTypeInteger) return;
        break;
    default:
        break;
    }
    const int targetKind = KindOf(target);
    if (IsArrayKind(KindOf(source)) && IsArrayKind(targetKind)) {
        const int se = ElementTypeOf(source), te = ElementTypeOf(target);
        const bool numeric = (se == kTypeReal || se == kTypeInteger) &&
                             (te == kTypeReal || te == kTypeInteger);
        const bool texts = (se == kTypeString || se == kTypeLabel) &&
                           (te == kTypeString || te == kTypeLabel);
        // Arrays match when their element types are equal, both numeric, or both text. Only the
        // shape is dealt with here; a kKindMatrix target takes the array in whatever shape it has.
        if (se == te || numeric || texts) {
            if (targetKind == kKindMatrix) return;
            // ConvertArrayShape counts downwards from the top, so offset -1 becomes depth 1.
            // Offset 1 would give depth -1, hence the separate branch for it.
            const int depth = -offset;
            const std::int32_t opcode = targetKind == kKindVector        ? op::kToVector
                                        : targetKind == kKindRectangular ? op::kToRectangular
                                                                         : op::kToSymmetric;
            if (depth >= 0) {
                ConvertArrayShape(opcode, depth);
            } else {
                // The entry above the top: make it the top for the conversion.
                ValueStackEntry* const top = ValueStackTop();
                (void)ResultEntry();  // the entry above the top exists
                // The top is raised for this one call and then put back, so the caller sees the
                // same stack height as before.
                SetValueStackTop(top + 1);
                ConvertArrayShape(opcode, 0);
                SetValueStackTop(top);
            }
            return;
        }
    }
    // A REAL can stand in for an array of REAL or for one with no stated element type (te is 0).
    // The type is set here because the new array is rectangular, whichever array kind was asked
    // for.
    if (IsArrayKind(targetKind) && source == kTypeReal) {
        const int te = ElementTypeOf(target);
        if (te == kTypeReal || te == 0) {
            e.SetPointer(MakeScalarArray(e.Real()));
            e.type = kTypeRectReal;
            return;
        }
    }
    NoConversion(target, source);
}

// Sets up the single walk that NextAggregateElement advances. The elements are not copied, so the
// array's storage must stay in place until the walk ends, and starting another walk abandons this
// one.
void BeginAggregateIteration(MATRIX* array, int target) {
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!array->data) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    TheEvaluator().walk.array = array;
    TheEvaluator().walk.next = static_cast<const char*>(array->data);
    // Counts stored elements, not rows times columns: a packed symmetric 3 x 3 array is walked
    // over 6 elements.
    TheEvaluator().walk.left = ShapeElementCount(array->rows, array->columns, array->shape);
    TheEvaluator().walk.size = array->elementSize;
    TheEvaluator().walk.elementType = array->elementType;
    TheEvaluator().walk.target = target;
    TheEvaluator().walk.objects = array->HoldsObjects() || IsObjectValueType(array->elementType);
}

// Puts the next element, converted to the walk's target type, into the entry above the top and
// returns that type, or returns 0 when no element is left. The top itself does not move.
int NextAggregateElement() {
    if (TheEvaluator().walk.left <= 0 || !TheEvaluator().walk.next) return 0;
    ValueStackEntry& e = ResultEntry();
    // The entry is cleared first because an element shorter than a word would otherwise leave old
    // bits in the rest of the value.
    e = ValueStackEntry{};
    if (TheEvaluator().walk.objects) {
        // Arrays of objects hold pointers to the element objects.
        void* object = nullptr;
        std::memcpy(&object, TheEvaluator().walk.next, sizeof object);
        e.SetPointer(object);
    } else if (TheEvaluator().walk.elementType == kTypeString) {
        // The entry points straight at the characters inside the array, so they change if that
        // element is assigned later.
        e.SetPointer(reinterpret_cast<const StringStorage*>(TheEvaluator().walk.next)->text);
    } else {
        std::memcpy(&e.value, TheEvaluator().walk.next, static_cast<std::size_t>(std::min<std::int64_t>(TheEvaluator().walk.size, 40)));
    }
    // ConvertStackValue reads the source type from the entry, so the element's own type has to be
    // in place before the call and the target type can only be written after it.
    e.type = TheEvaluator().walk.elementType;
    TheEvaluator().walk.next += TheEvaluator().walk.size;
    --TheEvaluator().walk.left;
    ConvertStackValue(TheEvaluator().walk.target, 1);
    e.type = TheEvaluator().walk.target;
    return TheEvaluator().walk.target;
}

void OpPushArray(ValueStackEntry& entry, Word object) {
    MATRIX* m = reinterpret_cast<MATRIX*>(object);
    entry.SetPointer(m);
    // A null array gets type 0, the same mark for "refers to nothing" that SetReference leaves.
    entry.type = m ? ArrayTypeOf(kViewRectangular, m->elementType) : 0;
}

void OpStoreElement(Word row, Word column) {
    ValueStackEntry* top = ValueStackTop();
    MATRIX* m = ArrayOf(top[-1]);
    // The column limit is at least 1, so an array with a column count of 0 still accepts column 0.
    if (!m->data || row < 0 || column < 0 || row >= m->rows || column >= std::max<std::int64_t>(m->columns, 1))
        RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
    // Elements are numbered column by column: row 2, column 1 of an array with 3 rows is k = 2 + 1
    // * 3 = 5.
    const std::int64_t k = row + column * m->rows;
    // A packed shape stores fewer than rows * columns elements, so the subscript test above does
    // not yet show that k lies within the storage.
    if (k >= ShapeElementCount(m->rows, m->columns, m->shape)) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
    ConvertStackValue(m->elementType, 0);
    char* place = static_cast<char*>(m->data) + k * m->elementSize;
    ValueStackEntry& v = *top;
    if (m->elementType == kTypeString) {
        StringStorage* s = reinterpret_cast<StringStorage*>(place);
        const char* text = v.Pointer<const char>();
        // Text longer than kStringCapacity is cut there. The copy uses memmove because the source
        // may be characters of this same array, as when an element is assigned to itself.
        std::size_t n = text ? std::min<std::size_t>(std::strlen(text), kStringCapacity) : 0;
        if (n) std::memmove(s->text, text, n);
        s->text[n] = '\0';
    } else if (m->HoldsObjects() || IsObjectValueType(m->elementType)) {
        // The slot holds a pointer to the element's own array. The value is copied into that array
        // and the pointer stays, so the element never shares storage with the source. Elements
        // that are objects of other kinds cannot be stored this way.
        MATRIX* element = nullptr;
        std::memcpy(&element, place, sizeof element);
        MATRIX* source = v.Pointer<MATRIX>();
        if (!element || !source || !IsArrayKind(KindOf(m->elementType))) NoConversion(m->elementType, static_cast<int>(v.type));
        ValueDescriptor view;
        ReadValueDescriptor(source, view);
        CopyViewIntoArray(element, view);
    } else {
        std::memcpy(place, &v.value, static_cast<std::size_t>(std::min<std::int32_t>(m->elementSize, 40)));
    }
}

namespace {

// Notes an element reference outside its object for DISPLAY (OutsideRead in state.h).
void NoteOutsideRead(const char* name, std::int64_t i, std::int64_t iLow, std::int64_t iHigh, int subscripts = 1,
                     std::int64_t j = 0, std::int64_t jLow = 0, std::int64_t jHigh = 0) {
    TheEvaluator().outsideRead = {name ? name : "", subscripts, {i, j}, {iLow, jLow}, {iHigh, jHigh}};
}

// Bounds are noted one-based, as the subscripts are. With one subscript the upper bound is rows *
// columns, with two each subscript has its own.
void NoteOutsideArray(MATRIX* m, std::int64_t i, std::int64_t j, int subscripts) {
    TheEvaluator().readOutsideArray = true;
    if (!m) return;
    if (subscripts == 1) NoteOutsideRead(m->Name(), i, 1, m->rows * m->columns);
    else NoteOutsideRead(m->Name(), i, 1, m->rows, 2, j, 1, m->columns);
}

}  // namespace

void OpSeriesEntry() {
    ValueStackEntry* top = ValueStackTop();
    const Entry entry = top->value;
    ValueStackEntry& s = top[-1];
    // Only the entry number is popped; s, which held the series, becomes the new top and receives
    // the reference.
    SetValueStackTop(top - 1);
    const int type = static_cast<int>(s.type);
    if (type == kTypeSeriesComplex) {
        // Complex series are read by their own instructions, not entry by entry.
        SetReference(s, nullptr, kTypeComplex);
        return;
    }
    auto* series = s.Pointer<SERIES>();
    if (IsArraySeriesType(type)) {
        // The entry's array, made when it is first reached: read, or assigned in place.
        ArraySeries* arrays = AsArraySeries(series);
        if (!arrays) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // The reference takes the address of the slot that holds the array pointer, not the array
        // itself.
        MATRIX** slot = arrays->EntrySlot(entry);
        if (!slot) AbandonInstruction();
        SetReference(s, slot, ElementOf(type));
        return;
    }
    // An entry the series does not hold has no address: an assignment to it is error 613.
    SetReference(s, RealSeriesEntry(series, entry), kTypeReal);
}

// The address and the note are independent: the address is whatever SeriesEntryAddress finds,
// while the note compares the entry with writtenLast. With writtenLast at 100, entries 0 and 101
// are noted and 100 is not. Constant series and series with nothing written are never noted, and
// *noted is set in either case.
double* RealSeriesEntry(const SERIES* series, Entry entry, bool* noted) {
    double* address = SeriesEntryAddress(series, entry);
    const bool outside =
        series && !series->constant && series->writtenLast > 0 && (entry < 1 || entry > series->writtenLast);
    if (outside) NoteOutsideRead(series->Name(), entry, 1, series->writtenLast);
    if (noted) *noted = outside;
    return address;
}

// Evaluates the formula's code with CurrentEntry moved to the requested entry. Both operands are
// popped first, so the code runs on a stack that no longer shows them, and the evaluation may
// overwrite their places.
void OpFormulaCall() {
    ValueStackEntry* top = ValueStackTop();
    const Entry entry = top->value;
    FRML* formula = top[-1].Pointer<FRML>();
    if (!formula) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    ExpressionCode* code = reinterpret_cast<ExpressionCode*>(FRML::Code(formula));
    if (!code) RaiseErrorHere(Msg::FormulaNotDefined, formula->Name());
    code->CodeWords()[0] = op::kNop20;
    // The formula's value replaces the formula and its entry on the stack.
    SetValueStackTop(top - 2);
    // The destructor puts CurrentEntry back on return and when an exception unwinds the call. Each
    // call saves its own value, so a formula that calls another at an earlier entry continues at
    // the right one.
    struct RestoreEntry {
        Entry saved = CurrentEntry;
        ~RestoreEntry() { CurrentEntry = saved; }
    } restore;
    CurrentEntry = entry;
    Word type = 0;
    EvaluateExpression(&type, code);
    // The value lies just above the lowered top, where the formula was. Raising the top by one
    // takes it in, so two entries have become one.
    SetValueStackTop(ValueStackTop() + 1);
}

// A transposed view made by BuiltinTranspose uses the storage of the array it came from, so later
// changes to that array would show through it. Copying the elements in the view's order cuts that
// tie. The entry's type is left alone, as it must already be RECTANGULAR[REAL].
void MaterializeTransposed(ValueStackEntry& entry) {
    MATRIX* m = entry.Pointer<MATRIX>();
    if (!m || !m->transposed || !m->data) return;
    ValueDescriptor view;
    ReadValueDescriptor(m, view);
    MATRIX* plain = NewTempArray(kTypeRectReal);
    CopyViewIntoArray(plain, view);
    entry.SetPointer(plain);
}

// Conversions rewrite the top entry in place. Element accesses read their subscripts, pop them,
// and turn the container's entry into a reference, which becomes the new top. The type is written
// in each case, since the instructions that follow go by it.
void OpAccess(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    ValueStackEntry& t = *top;
    switch (opcode) {
    case op::kNumberToSeries:
        t.SetPointer(SeriesByNumber(t.value));
        t.type = kTypeSeriesReal;
        return;
    case op::kNumberToComplexSeries:
        t.SetPointer(ComplexSeriesByNumber(t.value));
        t.type = kTypeSeriesComplex;
        return;
    case op::kToEquation:
        ConvertStackValue(kTypeEquation, 0);
        t.type = kTypeEquation;
        return;
    case op::kSeriesToNumber: {
        ConvertStackValue(kTypeInteger, 0);
        t.type = kTypeInteger;
        return;
    }
    case op::kSeriesToVector:
        t.SetPointer(SeriesToVector(t.Pointer<SERIES>()));
        t.type = kTypeVectorReal;
        return;
    case op::kRealToArray:
        t.SetPointer(MakeScalarArray(t.Real()));
        t.type = kTypeRectReal;
        return;
    case op::kToSymmetric:
    case op::kToRectangular:
    case op::kToVector:
        ConvertArrayShape(opcode, 0);
        return;
    case op::kRealToComplexArray:
    case op::kIntegerToRealArray: {
        ValueDescriptor view;
        MATRIX* source = ArrayOf(t);
        // Reading through a view covers every shape and transposed storage alike; the result is
        // always a full column-major block.
        if (!ReadValueDescriptor(source, view)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, source->Name());
        const bool toComplex = opcode == op::kRealToComplexArray;
        const int type = toComplex ? kTypeRectComplex : kTypeRectReal;
        MATRIX* result = NewTempArray(type);
        void* data = DimensionArray(result, view.rows, view.columns);
        ValueDescriptor real = view;
        real.elementType = kTypeReal;  // 8-byte elements either way
        for (std::int64_t j = 0; j < view.columns; ++j)
            for (std::int64_t i = 0; i < view.rows; ++i) {
                // The view is labelled REAL only to find addresses. INTEGER elements are still
                // read as integers, by copying their 8 bytes into n, and a null address counts as
                // zero.
                const void* p = ViewElementChecked(real, i, j);
                const std::int64_t k = i + j * view.rows;
                if (toComplex) {
                    // A complex element takes two doubles, real part first, so element k = 5 fills
                    // positions 10 and 11.
                    double* z = static_cast<double*>(data) + 2 * k;
                    z[0] = p ? *static_cast<const double*>(p) : 0.0;
                    z[1] = 0.0;
                } else {
                    std::int64_t n = 0;
                    if (p) std::memcpy(&n, p, sizeof n);
                    static_cast<double*>(data)[k] = static_cast<double>(n);
                }
            }
        t.SetPointer(result);
        t.type = type;
        return;
    }
    case op::kEquationToModel: {
        EQUATION* q = t.Pointer<EQUATION>();
        if (!q) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // The equation becomes the first member of a new model in the temporary pool, so the model
        // lasts no longer than that pool's contents.
        MODEL* model = NewMODEL(kPoolCurrentTemp);
        MODEL::SetMember(model, 0, q);
        t.SetPointer(model);
        t.type = kTypeModel;
        return;
    }
    case op::kListToVector: {
        LIST* list = t.Pointer<LIST>();
        if (!list) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        const int type = ArrayTypeOf(kViewVector, list->elementType);
        MATRIX* v = NewTempArray(type);
        LIST::ToArray(list, v);
        t.SetPointer(v);
        t.type = type;
        return;
    }
    case op::kArrayToList: {
        MATRIX* m = ArrayOf(t);
        // The list type is interned from the element type at run time, because an array of any
        // element type can come here.
        const int type = InternTypeCode(kKindList, m->elementType, 0);
        LIST* list = NewTempLIST(m->elementType);
        LIST::FromArray(list, m);
        t.SetPointer(list);
        t.type = type;
        return;
    }
    case op::kVectorElement: {
        const std::int64_t i = t.value;
        SetValueStackTop(top - 1);
        // The array must be fetched before SetReference overwrites its entry; m is needed again
        // below for the element type and for the note.
        MATRIX* m = ArrayOf(top[-1]);
        SetReference(top[-1], MATRIX::VectorElement(m, i), m->elementType);
        // A subscript outside the array is not an error at this point: the entry becomes a type 0
        // reference and the note is made for DISPLAY.
        if (!top[-1].Pointer()) NoteOutsideArray(m, i, 0, 1);
        return;
    }
    case op::kArrayElement: {
        // The column subscript is on top, the row below it and the array below both, so two
        // entries are popped.
        const std::int64_t j = t.value, i = top[-1].value;
        SetValueStackTop(top - 2);
        MATRIX* m = ArrayOf(top[-2]);
        SetReference(top[-2], MATRIX::Element(m, i, j), m->elementType);
        if (!top[-2].Pointer()) NoteOutsideArray(m, i, j, 2);
        return;
    }
    case op::kSymmetricElement: {
        const std::int64_t j = t.value, i = top[-1].value;
        SetValueStackTop(top - 2);
        MATRIX* m = ArrayOf(top[-2]);
        SetReference(top[-2], MATRIX::SymmetricElement(m, i, j), m->elementType);
        if (!top[-2].Pointer()) NoteOutsideArray(m, i, j, 2);
        return;
    }
    case op::kHashElement: {
        const char* key = t.Pointer<const char>();
        SetValueStackTop(top - 1);
        HASH* h = top[-1].Pointer<HASH>();
        if (!h) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // A null key pointer is replaced before the lookup, so HASH::Element is always given a
        // string.
        SetReference(top[-1], HASH::Element(h, key ? key : ""), h->elementType);
        return;
    }
    case op::kListElement: {
        const std::int64_t n = t.value;
        SetValueStackTop(top - 1);
        LIST* list = top[-1].Pointer<LIST>();
        if (!list) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // If ElementAt gives no address the entry gets type 0 as for arrays, but no outside read
        // is noted for a list.
        SetReference(top[-1], LIST::ElementAt(list, n), list->elementType);
        return;
    }
    default:
        // Operator variants not built into this evaluator yet: the expression cannot be
        // computed.
        RaiseErrorHere(Msg::NotAvailableInThisVersion, OperatorName(opcode));
    }
}
