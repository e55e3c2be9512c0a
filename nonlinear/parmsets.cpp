/*
 * Keeps the parameter sets of nonlinear estimation and carries out the optimiser's steps under
 * constraints. Each field is compiled into an entry that is a free parameter, a dependent
 * assignment or a constraint, with its code stored in the set. Binding a set counts its elements,
 * finds the storage of the free parameters and clears the multipliers; after that, points are
 * tried by writing them into the user's variables and evaluating the entries' code. A restricted
 * iteration picks the active constraints, solves for their multipliers and searches along a line
 * on a penalised function, and the BFGS update then reuses those multipliers and the active list.
 * The evaluator's functions on sets go through the same collecting and locating.
 */
#include "nonlinear/parmsets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/lexical.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "eval/evaluator.h"
#include "eval/hooks.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "regression/report.h"
#include "nonlinear/derivative.h"
#include "nonlinear/linesearch.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

constexpr std::int64_t kEntryBytes = static_cast<std::int64_t>(sizeof(ParameterEntry));
constexpr double kConstraintStep = 1e-6;

// Opcodes of the comparisons a constraint field ends with, and the subtraction each
// becomes.
struct ComparisonRewrite {
    std::int32_t compare;
    std::int32_t subtract;
    // The entry kind a field with this comparison is stored under.
    std::int64_t kind;
};
constexpr ComparisonRewrite kComparisons[] = {
    {502, 443, kConstraintEqual},      {503, 444, kConstraintEqual},      {511, 443, kConstraintAtLeast},
    {512, 444, kConstraintAtLeast},    {522, 443, kConstraintAtMost},     {523, 444, kConstraintAtMost},
    {506, 449, kConstraintArrayEqual}, {514, 449, kConstraintArrayAtLeast}, {525, 449, kConstraintArrayAtMost},
};
// Both ends belong to the range of assignment opcodes, which mark a field as a dependent
// parameter.
constexpr std::int32_t kAssignFirst = 474, kAssignLast = 483;

bool IsConstraint(std::int64_t kind) {
    // Relies on the constraint kinds being numbered without a gap, the scalar ones before the
    // array ones.
    return kind >= kConstraintEqual && kind <= kConstraintArrayAtMost;
}
bool IsEquality(std::int64_t kind) {
    return kind == kConstraintEqual || kind == kConstraintArrayEqual;
}
bool IsAtLeast(std::int64_t kind) {
    return kind == kConstraintAtLeast || kind == kConstraintArrayAtLeast;
}

// The value of an entry's code: a real (integers converted), an array, or nothing.
struct EntryValue {
    // Stays missing when the code yields neither a number nor an array.
    double real = MissingValue;
    MATRIX* array = nullptr;
    bool isArray = false;
};

// Runs the entry's compiled code and sorts its result by type. An integer's own missing code is
// turned into the real one, so that callers need a single test.
EntryValue EvaluateEntry(PARMSET* set, const ParameterEntry& e) {
    Word type = 0;
    EvaluateExpression(&type, ParameterEntryCode(set, e));
    const ValueStackEntry& r = ResultEntry();
    EntryValue v;
    if (type == kTypeReal) v.real = r.Real();
    else if (type == kTypeInteger) v.real = r.value == kIntegerMissing ? MissingValue : static_cast<double>(r.value);
    else if (const int kind = KindOf(static_cast<TypeCode>(type)); kind >= kKindVector && kind <= kKindPacked) {
        v.isArray = true;
        v.array = r.Pointer<MATRIX>();
    }
    return v;
}

// The data and element count of an array entry (601 without data, 615 for none).
double* ArrayData(MATRIX* array, const char* name, std::int64_t& count) {
    // The count is written only after all three checks pass, so a caller never goes on with a
    // refused array.
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!array->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, name);
    if (array->elementType != kTypeReal) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    count = MATRIX::ElementCount(array);
    return static_cast<double*>(array->data);
}

std::string ElementLabel(const char* name, const MATRIX* array, std::int64_t k) {
    auto text = [name](std::int64_t row, std::int64_t column) {
        std::string label(name);
        label += '(';
        label += std::to_string(row);
        if (column > 0) {
            label += ',';
            label += std::to_string(column);
        }
        label += ')';
        return label;
    };
    if (array->shape == kShapeVector) return text(k + 1, 0);
    if (array->shape == kShapeSymmetric || array->shape == kShapePackedLower) {
        // Inverts the triangular count k = r(r+1)/2 + column. For k = 4 the root of 37 is 6.08, so
        // r = 2 and the label reads (3,2). Adding 5 rather than 1 keeps the first element of a row
        // clear of the whole number, where rounding could pick the row above.
        const auto r = static_cast<std::int64_t>(std::floor((std::sqrt(8.0 * static_cast<double>(k) + 5.0) - 1.0) / 2.0));
        return text(r + 1, k - r * (r + 1) / 2 + 1);
    }
    // Other shapes are stored by columns: with 3 rows, k = 4 is (2,2). A row count of zero becomes
    // one, as it is a divisor below.
    const std::int64_t rows = array->rows > 0 ? array->rows : 1;
    return text(k % rows + 1, k / rows + 1);
}

// The storage of a REAL variable: a global one, or a local of the procedure running.
double* ScalarStorage(const char* name) {
    const SymbolEntry* symbol = LookupSymbol(name);
    if (!symbol) return nullptr;
    // A local lives in the frame of the running procedure, whose slot holds the address of the
    // value. Without a frame, or when the slot is not declared REAL, there is no storage to give.
    if (symbol->frameSlot >= 0) {
        const Word* frame = LocalFrame();
        if (!frame || frame[symbol->frameSlot + kSlotDeclared] != kTypeReal) return nullptr;
        return reinterpret_cast<double*>(frame[symbol->frameSlot + kSlotValue]);
    }
    auto* scalar = dynamic_cast<ScalarValue*>(symbol->value);
    return scalar && scalar->TypeCode() == kTypeReal ? &scalar->real : nullptr;
}

// Scalar constraint values of every constraint entry, in element order, normalised so
// that an inequality holds when its value is not above 0; all entries or only those
// that were ever active.
void ConstraintElements(ParameterSetInUse& use, std::vector<double>& values, bool everActiveOnly) {
    PARMSET* set = use.boundSet;
    const std::int64_t count = ParameterEntryCount(set);
    // The size and the element counts used below were set by CollectParameterSet, which must have
    // run on this set.
    values.assign(static_cast<std::size_t>(use.constraintCount), 0.0);
    std::size_t j = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        ParameterEntry& e = ParameterEntries(set)[i];
        if (!IsConstraint(e.entryKind)) continue;
        const auto elements = static_cast<std::size_t>(e.elementCount);
        if (everActiveOnly && !e.everActive) {
            // A skipped entry still takes up its places, so that position j means the same element
            // in each of the lists. Its values stay 0.
            j += elements;
            continue;
        }
        MemLevelScope level;
        EntryValue v = EvaluateEntry(set, e);
        // Constraints are stored as left side minus right side. For x >= 2 at x = 1.5 the code
        // gives -0.5, which is turned into 0.5 and so counts as violated.
        const double sign = IsAtLeast(e.entryKind) ? -1.0 : 1.0;
        if (e.entryKind <= kConstraintAtMost) {
            values[j++] = IsValidValue(v.real) ? sign * v.real : MissingValue;
            continue;
        }
        std::int64_t n = 0;
        const double* data = ArrayData(v.array, e.entryName, n);
        // An array that now has fewer elements than when it was counted gives missing values for
        // the rest.
        for (std::size_t k = 0; k < elements; ++k)
            values[j++] = static_cast<std::int64_t>(k) < n && IsValidValue(data[k]) ? sign * data[k] : MissingValue;
    }
}

// The normalised values of the active constraints, in active order.
void ActiveConstraintValues(ParameterSetInUse& use, double* out) {
    std::vector<double> all;
    ConstraintElements(use, all, true);
    // Evaluates only entries that have been active. FindActiveConstraints marks an entry before it
    // lists one of its elements, so no index here meets a skipped zero.
    for (std::int64_t j = 0; j < use.activeCount; ++j) out[j] = all[static_cast<std::size_t>(use.activeIndices[static_cast<std::size_t>(j)])];
}

// Rebuilds the active list from the values at the current parameters and the multipliers of the
// previous step. All constraints are evaluated, since one that was slack so far may now be
// violated. The indices count elements across all constraint entries and come out in ascending
// order.
std::int64_t FindActiveConstraints(ParameterSetInUse& use) {
    std::vector<double> all;
    ConstraintElements(use, all, false);
    use.activeIndices.clear();
    std::int64_t j = 0;
    PARMSET* set = use.boundSet;
    for (std::int64_t i = 0; i < ParameterEntryCount(set); ++i) {
        ParameterEntry& e = ParameterEntries(set)[i];
        if (!IsConstraint(e.entryKind)) continue;
        for (std::int64_t k = 0; k < e.elementCount; ++k, ++j) {
            const bool active = ConstraintActive(IsEquality(e.entryKind), all[static_cast<std::size_t>(j)],
                                                 use.multipliers[static_cast<std::size_t>(j)]);
            use.activeFlags[static_cast<std::size_t>(j)] = active ? 1 : 0;
            if (active) {
                use.activeIndices.push_back(j);
                // The mark covers the whole entry and stays set when its elements become inactive
                // again; LocateParameters clears it.
                e.everActive = 1;
            }
        }
    }
    use.activeCount = static_cast<std::int64_t>(use.activeIndices.size());
    return use.activeCount;
}

// Forward differences, one parameter at a time. They subtract constraintValues, which must already
// hold the active constraints at this same point, in the same active order. The matrix has a
// column for each constraint: with n = 3, parameter 1 of constraint 2 (both from 0) is element 7.
void ActiveConstraintGradients(const double* point, ParameterSetInUse& use) {
    const std::int64_t n = use.n, k = use.activeCount;
    use.jacobian.assign(static_cast<std::size_t>(n * (k > 0 ? k : 1)), 0.0);
    std::vector<double> trial(point, point + n), moved(static_cast<std::size_t>(k > 0 ? k : 1));
    for (std::int64_t i = 0; i < n; ++i) {
        trial[static_cast<std::size_t>(i)] += kConstraintStep;
        SetParameterValues(trial.data(), use);
        ActiveConstraintValues(use, moved.data());
        for (std::int64_t j = 0; j < k; ++j)
            use.jacobian[static_cast<std::size_t>(i + n * j)] =
                (moved[static_cast<std::size_t>(j)] - use.constraintValues[static_cast<std::size_t>(j)]) / kConstraintStep;
        // Copied back rather than subtracted, so that no rounding error stays in the trial point.
        trial[static_cast<std::size_t>(i)] = point[i];
    }
    // The loop leaves the last parameter moved in the user's variables; this restores it and
    // recomputes the dependent ones.
    SetParameterValues(point, use);
}

double Dot(const double* a, const double* b, std::int64_t n) {
    double s = 0.0;
    for (std::int64_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

// y := S x for the packed symmetric S (lower triangle by rows).
void PackedTimes(const double* S, const double* x, double* y, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (std::int64_t j = 0; j < n; ++j) {
            // Only the lower triangle is stored, so an element above the diagonal is read from its
            // mirror: (1,2) is found at 2 * 3 / 2 + 1 = 4.
            const std::int64_t a = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
            s += S[a] * x[j];
        }
        y[i] = s;
    }
}

// H J (n x k) and J'HJ (packed k x k) for the active constraints.
void ProjectHessian(const ParameterSetInUse& use, const double* H, std::vector<double>& HJ, std::vector<double>& P) {
    // P is symmetric, so only b <= a is computed; two active constraints give three elements.
    const std::int64_t n = use.n, k = use.activeCount;
    HJ.assign(static_cast<std::size_t>(n * k), 0.0);
    for (std::int64_t j = 0; j < k; ++j) PackedTimes(H, &use.jacobian[static_cast<std::size_t>(n * j)], &HJ[static_cast<std::size_t>(n * j)], n);
    P.assign(static_cast<std::size_t>(k * (k + 1) / 2), 0.0);
    for (std::int64_t a = 0; a < k; ++a)
        for (std::int64_t b = 0; b <= a; ++b)
            P[static_cast<std::size_t>(a * (a + 1) / 2 + b)] =
                Dot(&use.jacobian[static_cast<std::size_t>(n * a)], &HJ[static_cast<std::size_t>(n * b)], n);
}

}  // namespace

// An inequality is dropped only when it holds and its multiplier is not negative. At value -0.3 it
// stays active with multiplier -2 and is dropped with multiplier 0. A missing value or multiplier
// keeps it active.
bool ConstraintActive(bool equality, double value, double multiplier) {
    // The multipliers are kept in the engine's own sign, whichever way the user's problem
    // points: a binding inequality has a negative one, so minimisers and maximisers keep
    // the same constraints active.
    return equality || !IsValidValue(value) || value > 0.0 || !IsValidValue(multiplier) || multiplier < 0.0;
}

std::int64_t ParameterEntryCount(PARMSET* set) {
    return set->entries ? set->entries->Count() : 0;
}

ParameterEntry* ParameterEntries(PARMSET* set) {
    return set->Entries(kEntryBytes)->As<ParameterEntry>();
}

ExpressionCode* ParameterEntryCode(PARMSET* set, const ParameterEntry& entry) {
    // The entry holds a position in words, not an address, so that codes can be copied into
    // another set by shifting the position.
    return reinterpret_cast<ExpressionCode*>(set->Codes()->As<std::uint64_t>() + entry.codePosition);
}

void ClearParameterSet(PARMSET* set) {
    // Both lists are emptied together, as entries refer to positions in the codes.
    set->Entries(kEntryBytes)->SetCount(0);
    set->Codes()->SetCount(0);
}

void AppendParameterSet(PARMSET* destination, PARMSET* source) {
    if (!source->entries) return;
    EMemoryHandle* codes = destination->Codes();
    EMemoryHandle* entries = destination->Entries(kEntryBytes);
    // Read before the codes are appended, because it is the shift of the new positions. With 40
    // words already there, a code at 12 in the source is at 52 here.
    const std::int64_t base = codes->Count();
    if (source->codes && source->codes->Count() > 0)
        codes->AppendWords(source->codes->Count(), source->codes->As<std::uint64_t>());
    for (std::int64_t i = 0; i < source->entries->Count(); ++i) {
        ParameterEntry e = source->entries->As<ParameterEntry>()[i];
        e.codePosition += base;
        // Having been active belongs to an estimation with the source set and is not carried over.
        e.everActive = 0;
        entries->AppendElement(&e);
    }
}

// Compiles one field and appends its entry. The operation at the top of the expression decides the
// kind: an assignment makes a dependent parameter, a comparison a constraint, anything else a free
// parameter.
void AddParameterField(PARMSET* set, const char* field) {
    // A leading name not known yet becomes a REAL variable, so that NONLIN may introduce
    // the parameters it names.
    char name[17] = {};
    std::size_t len = 0;
    if (lexical::IsNameStart(static_cast<unsigned char>(field[0]))) {
        while (len < 16 && lexical::IsNameChar(static_cast<unsigned char>(field[len]))) ++len;
        std::memcpy(name, field, len);
        const char next = field[len];
        // This must come before the compilation, which has to find the name. A name followed by a
        // parenthesis or brace is left for the compiler to judge.
        if (len > 0 && next != '(' && next != '{' && !LookupSymbol(name))
            DeclareSymbol(name, kSymbolVariable, kTypeReal, CreateObjectOfType(kTypeReal, kPoolPermanent), kScopeGlobal);
    }
    StringSource source(field);
    CompileResult r = CompileExpression(CompileContext::ParameterField, 0, source);
    if (!r.code) AbandonInstruction();
    ExpressionCode* code = r.code;
    std::int64_t kind = kParameterFree;
    if (r.topOpcode >= kAssignFirst && r.topOpcode <= kAssignLast) kind = kParameterDependent;
    for (const ComparisonRewrite& c : kComparisons) {
        if (r.topOpcode != c.compare) continue;
        kind = c.kind;
        // The comparison is the last operation before the end word.
        Word* words = code->Words();
        // Searching from the end finds the final comparison rather than an earlier word that
        // happens to have the same low half. The upper half of the word is kept. A field x >= 2
        // thus evaluates to x - 2, while the kind remembers the direction.
        for (std::int64_t w = code->length - 1; w >= ExpressionCode::kHeaderWords; --w) {
            if (static_cast<std::int32_t>(words[w] & 0xffffffff) == c.compare) {
                words[w] = (words[w] & ~Word{0xffffffff}) | static_cast<Word>(c.subtract);
                break;
            }
        }
        break;
    }
    ParameterEntry e{};
    // The name the compiler found comes first; the leading name scanned above serves when it found
    // none.
    const char* entryName = r.name[0] ? r.name : name;
    std::memcpy(e.entryName, entryName, strnlen(entryName, 16));
    // Taken before the append below, so that it is the start of this entry's code.
    e.codePosition = set->Codes()->Count();
    e.entryKind = kind;
    // Provisional: CollectParameterSet replaces it once the size of an array is known.
    e.elementCount = 1;
    set->Codes()->AppendWords(code->length, reinterpret_cast<const std::uint64_t*>(code->Words()));
    set->Entries(kEntryBytes)->AppendElement(&e);
}

// Counts free parameters and constraint elements and stores each entry's count in the set itself,
// where the later loops over constraints read it. A null set means the default one. Sizes are
// taken anew on each call, since arrays may have been dimensioned after the field was added.
std::int64_t CollectParameterSet(PARMSET* set, ParameterSetInUse& use) {
    if (!set) set = DefaultParameterSet();
    if (!set->entries) RaiseErrorHere(Msg::ParameterSetHasNoParameters);
    use.boundSet = set;
    use.n = 0;
    use.constraintCount = 0;
    use.constraintKinds.clear();
    for (std::int64_t i = 0; i < ParameterEntryCount(set); ++i) {
        ParameterEntry& e = ParameterEntries(set)[i];
        // A dependent parameter is computed from the others, so it is neither estimated nor
        // counted as a constraint.
        if (e.entryKind == kParameterDependent) continue;
        std::int64_t count = 1;
        // Scalar constraints are known to have one element and need no evaluation. A free entry
        // may turn out to be an array.
        if (e.entryKind == kParameterFree || e.entryKind >= kConstraintArrayEqual) {
            MemLevelScope level;
            EntryValue v = EvaluateEntry(set, e);
            if (v.isArray) ArrayData(v.array, e.entryName, count);
            else if (e.entryKind >= kConstraintArrayEqual) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        }
        e.elementCount = count;
        if (e.entryKind == kParameterFree) {
            use.n += count;
        } else {
            use.constraintCount += count;
            // The array kinds lie three above their scalar counterparts. An array constraint of
            // four elements is recorded as four scalar ones of the same direction.
            const std::int64_t scalarKind = e.entryKind >= kConstraintArrayEqual ? e.entryKind - 3 : e.entryKind;
            use.constraintKinds.insert(use.constraintKinds.end(), static_cast<std::size_t>(count), scalarKind);
        }
    }
    return use.n;
}

void LocateParameters(ParameterSetInUse& use, bool warnMissing) {
    PARMSET* set = use.boundSet;
    use.pointers.clear();
    use.labels.clear();
    use.startValues.clear();
    for (std::int64_t i = 0; i < ParameterEntryCount(set); ++i) {
        ParameterEntry& e = ParameterEntries(set)[i];
        // Cleared for every entry, before the test below, so that constraints start the new
        // estimation as never active.
        e.everActive = 0;
        if (e.entryKind != kParameterFree) continue;
        EntryValue v;
        {
            MemLevelScope level;
            v = EvaluateEntry(set, e);
        }
        if (v.isArray) {
            std::int64_t count = 0;
            double* data = ArrayData(v.array, e.entryName, count);
            for (std::int64_t k = 0; k < count; ++k) {
                // The pointers lead straight into the user's arrays and variables, so that writing
                // a point through them changes what the expressions see.
                use.pointers.push_back(data + k);
                use.labels.push_back(ElementLabel(e.entryName, v.array, k));
            }
            continue;
        }
        double* storage = ScalarStorage(e.entryName);
        if (!storage) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        use.pointers.push_back(storage);
        use.labels.push_back(e.entryName);
    }
    for (std::size_t i = 0; i < use.pointers.size(); ++i) {
        double x = *use.pointers[i];
        if (!IsValidValue(x)) {
            if (warnMissing) ReportWarning(Msg::ParameterHasNoValue, use.labels[i].c_str());
            // Only the start value becomes zero; the variable itself is not touched here.
            x = 0.0;
        }
        use.startValues.push_back(x);
    }
}

void BindParameterSet(PARMSET* set, ParameterSetInUse& use) {
    CollectParameterSet(set, use);
    // An estimation needs something to estimate: a set emptied by NONLIN without fields
    // is refused like one never filled.
    if (use.n == 0) RaiseErrorHere(Msg::ParameterSetHasNoParameters);
    LocateParameters(use, true);
    const auto m = static_cast<std::size_t>(use.constraintCount);
    // One place for each constraint element. With multipliers at zero, the first choice of active
    // inequalities rests on their values alone.
    use.activeFlags.assign(m, 0);
    use.multipliers.assign(m, 0.0);
    use.activeIndices.clear();
    use.activeMultipliers.clear();
    use.constraintValues.clear();
    use.multiplierGradient.assign(static_cast<std::size_t>(use.n), 0.0);
    use.activeCount = 0;
    // Used until a restricted step has found non-zero multipliers, from which RestrictedStep then
    // sets the scale.
    use.penaltyScale = 0.1;
    use.lastMultiplierSquares = 0.0;
}

void BindParameterSetOption(const InstructionView& p, ObjectOption k, ParameterSetInUse& use) {
    PARMSET* set = p.GivenObject<PARMSET>(k);
    // Tells an option given without a usable set, an error, from an option left out, which leads
    // to the default set.
    if (p.OptionGiven(k) && !set) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    BindParameterSet(set, use);
}

// Writes the free parameters first and then runs the dependent entries in their order, so that
// each sees the new point and the dependents before it. The results are not read, as the
// assignment in the code is what counts.
void SetParameterValues(const double* point, const ParameterSetInUse& use) {
    for (std::int64_t i = 0; i < use.n; ++i) *use.pointers[static_cast<std::size_t>(i)] = point[i];
    PARMSET* set = use.boundSet;
    for (std::int64_t i = 0; i < ParameterEntryCount(set); ++i) {
        const ParameterEntry& e = ParameterEntries(set)[i];
        if (e.entryKind != kParameterDependent) continue;
        MemLevelScope level;
        Word type = 0;
        EvaluateExpression(&type, ParameterEntryCode(set, e));
    }
}

void ReadParameterValues(double* out, const ParameterSetInUse& use) {
    for (std::int64_t i = 0; i < use.n; ++i) out[i] = *use.pointers[static_cast<std::size_t>(i)];
}

bool HasConstraints(const ParameterSetInUse& use) {
    return use.constraintCount > 0;
}

std::vector<double> ReportedMultipliers(const ParameterSetInUse& use, const OptimizerState& state) {
    // A copy, so that turning the signs for a maximiser leaves the engine's own multipliers, which
    // decide activity, as they are.
    std::vector<double> out = use.multipliers;
    if (state.negateReport)
        for (double& x : out) x = -x;
    return out;
}

// One iteration under constraints. It minimises the function plus the sum of squared active
// constraints divided by mu, along a direction from the Lagrangian's gradient. On return xNew and
// the user's variables agree, and value is the function without the penalty.
void RestrictedStep(double& value, ObjectiveFn objective, OptimizerState& s, ParameterSetInUse& use, void* context) {
    const std::int64_t n = s.n;
    // The measure fades from one iteration to the next, with fresh trouble added below: an earlier
    // 1.0 counts 0.6 here.
    s.diagnostic *= 0.6;
    SetParameterValues(s.xNew, use);
    FindActiveConstraints(use);
    const std::int64_t k = use.activeCount;
    const auto ku = static_cast<std::size_t>(k);
    use.constraintValues.assign(ku > 0 ? ku : 1, 0.0);
    // The values must be in place before the gradients, which are differences from them.
    ActiveConstraintValues(use, use.constraintValues.data());
    ActiveConstraintGradients(s.xNew, use);
    const double* c = use.constraintValues.data();
    const double S = Dot(c, c, k);
    // Sets the penalty by the violation relative to the last multipliers: with penalty 0.2, S =
    // 0.04 and squared multipliers 4, mu is 0.4 * 0.1 = 0.04. When either sum is zero the former
    // scale stays, which also keeps mu, a divisor below, from becoming zero.
    if (use.lastMultiplierSquares > 0.0 && S != 0.0)
        use.penaltyScale = 2.0 * s.penalty * std::sqrt(S / use.lastMultiplierSquares);
    const double mu = use.penaltyScale;

    // Multipliers: lambda := (J'HJ + mu/2 I)^-1 (J'Hg - c).
    std::vector<double> d(static_cast<std::size_t>(n));
    PackedTimes(s.hinv, s.gradient, d.data(), n);
    std::vector<double> HJ, P;
    ProjectHessian(use, s.hinv, HJ, P);
    use.activeMultipliers.assign(ku, 0.0);
    if (k > 0) {
        std::vector<double> r(ku);
        for (std::int64_t j = 0; j < k; ++j) r[static_cast<std::size_t>(j)] = Dot(&use.jacobian[static_cast<std::size_t>(n * j)], d.data(), n) - c[j];
        // With a positive semidefinite H, the added diagonal keeps the matrix invertible even when
        // two active constraints have the same gradient.
        for (std::int64_t j = 0; j < k; ++j) P[static_cast<std::size_t>(j * (j + 1) / 2 + j)] += mu / 2.0;
        FactorInvertPacked(P.data(), static_cast<long>(k), kCholInverse, nullptr, nullptr);
        PackedTimes(P.data(), r.data(), use.activeMultipliers.data(), k);
    }
    use.lastMultiplierSquares = Dot(use.activeMultipliers.data(), use.activeMultipliers.data(), k);
    // Inactive constraints must not keep the multiplier of an earlier step, or
    // FindActiveConstraints could hold them active by it.
    std::fill(use.multipliers.begin(), use.multipliers.end(), 0.0);
    for (std::int64_t j = 0; j < k; ++j)
        use.multipliers[static_cast<std::size_t>(use.activeIndices[static_cast<std::size_t>(j)])] = use.activeMultipliers[static_cast<std::size_t>(j)];

    // The Lagrangian's gradient g - J lambda and the direction H (g - J lambda).
    std::vector<double> Jc(static_cast<std::size_t>(n), 0.0);
    for (std::int64_t i = 0; i < n; ++i) {
        double jl = 0.0, jc = 0.0;
        for (std::int64_t j = 0; j < k; ++j) {
            jl += use.jacobian[static_cast<std::size_t>(i + n * j)] * use.activeMultipliers[static_cast<std::size_t>(j)];
            jc += use.jacobian[static_cast<std::size_t>(i + n * j)] * c[j];
        }
        // Kept for RestrictedBfgsUpdate, which takes it off the previous gradient.
        use.multiplierGradient[static_cast<std::size_t>(i)] = jl;
        // The step vector serves here as scratch space for the Lagrangian's gradient; the trials
        // below write steps into it.
        s.step[i] = s.gradient[i] - jl;
        Jc[static_cast<std::size_t>(i)] = jc;
    }
    PackedTimes(s.hinv, s.step, s.direction, n);
    // The penalised function has gradient g + (2/mu) J c. New points are x minus a multiple of the
    // direction, so a positive slope predicts a decrease.
    const double slope = Dot(s.gradient, s.direction, n) + (2.0 / mu) * Dot(Jc.data(), s.direction, n);
    // gradNorm still holds the value before this step; a slope that has not fallen below 90 per
    // cent of it marks slow progress.
    if (slope >= 0.9 * s.gradNorm) s.diagnostic += 0.7;
    s.gradNorm = slope;

    for (std::int64_t i = 0; i < n; ++i) s.x[i] = s.xNew[i];
    const double F = objective(s.x, context);
    use.functionValue = F;
    use.penaltyValue = S / mu;
    const double G0 = S / mu + F;
    // The starting point is the first best point. If no trial beats it, bestStep stays 0 and the
    // point is put back below.
    s.bestStep = s.loStep = s.hiStep = 0.0;
    s.trialStep = 1.0;
    s.loValue = s.bestValue = G0;
    s.subIters = 0;
    std::vector<double> moved(ku > 0 ? ku : 1);
    if (slope != 0.0) {
        s.subIters = 1;
        while (s.subIters <= s.subIterLimit) {
            for (std::int64_t i = 0; i < n; ++i) {
                s.step[i] = s.trialStep * s.direction[i];
                s.xNew[i] = s.x[i] - s.step[i];
            }
            const double Q = objective(s.xNew, context);
            ++s.functionCalls;
            // The constraints are evaluated from the user's variables, so these must hold the
            // trial point first.
            SetParameterValues(s.xNew, use);
            ActiveConstraintValues(use, moved.data());
            double ratio = 0.0, S1 = 0.0;
            // An unusable trial keeps ratio 0 and passes its missing value on, so that the step
            // rule can treat it as failed.
            if (!IsValidValue(Q)) {
                s.trialValue = Q;
            } else {
                S1 = Dot(moved.data(), moved.data(), k);
                s.trialValue = S1 / mu + Q;
                // The decrease achieved over the decrease the slope predicts: from 10 to 9.2 with
                // slope 2 and step 0.5 gives 0.8 / 1 = 0.8.
                ratio = (G0 - s.trialValue) / (slope * s.trialStep);
            }
            s.adjustFlags = 0;
            const int outcome = NextSubiterationStep(ratio, false, s);
            // The search compares only the penalised sum, so the two parts of the best trial are
            // recorded separately for the result and the report.
            if (IsValidValue(Q) && s.trialValue == s.bestValue) {
                use.functionValue = Q;
                use.penaltyValue = S1 / mu;
            }
            if (outcome == 0) break;
            ++s.subIters;
        }
        // The last trial need not be the best one; the step and the point are then rebuilt from
        // bestStep.
        if (s.trialStep != s.bestStep) {
            for (std::int64_t i = 0; i < n; ++i) {
                s.step[i] = s.bestStep * s.direction[i];
                s.xNew[i] = s.x[i] - s.step[i];
            }
        }
        // The variables still hold the last trial, so they and the constraint values are brought
        // to the point chosen.
        SetParameterValues(s.xNew, use);
        ActiveConstraintValues(use, use.constraintValues.data());
    }
    s.distanceScale = s.bestStep;
    if (s.bestStep < 0.25) s.diagnostic += 0.3;
    TestConvergenceAndStall(s);
    value = use.functionValue;
}

// Updates the inverse Hessian from the change of the Lagrangian's gradient between xPrev and
// xAfter. On entry gradient must belong to xAfter and gradPrev to xPrev. It relies on the
// multipliers and active list of the last RestrictedStep.
void RestrictedBfgsUpdate(OptimizerState& s, ParameterSetInUse& use) {
    const std::int64_t n = s.n;
    // Turns gradPrev into the Lagrangian's gradient in place, so a second call for the same step
    // would subtract the multiplier part twice.
    for (std::int64_t i = 0; i < n; ++i) s.gradPrev[i] -= use.multiplierGradient[static_cast<std::size_t>(i)];
    SetParameterValues(s.xAfter, use);
    ActiveConstraintValues(use, use.constraintValues.data());
    ActiveConstraintGradients(s.xAfter, use);
    const std::int64_t k = use.activeCount;
    std::vector<double> y(static_cast<std::size_t>(n)), sv(static_cast<std::size_t>(n)), Hy(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        double jl = 0.0;
        for (std::int64_t j = 0; j < k; ++j)
            jl += use.jacobian[static_cast<std::size_t>(i + n * j)] * use.activeMultipliers[static_cast<std::size_t>(j)];
        // Both ends use the same multipliers, so the difference reflects the move of the point and
        // not a change in the multipliers.
        y[static_cast<std::size_t>(i)] = s.gradient[i] - jl - s.gradPrev[i];
        sv[static_cast<std::size_t>(i)] = s.xAfter[i] - s.xPrev[i];
    }
    PackedTimes(s.hinv, y.data(), Hy.data(), n);
    double f = Dot(sv.data(), y.data(), n);
    const double m = Dot(y.data(), Hy.data(), n);
    // Without positive curvature in this measure, or when it is not a number, the matrix stays as
    // it is, since m is a divisor below.
    if (!(m > 0.0)) return;
    if (f <= 0.01 * m) {
        // Mixes the step with Hy so that its product with y becomes exactly 0.01 m, which keeps
        // the updated matrix positive definite. For m = 1 and f = -1, u is 0.495 and the product
        // 0.495 * -1 + 0.505 * 1 = 0.01.
        const double u = 0.99 * m / (m - f);
        for (std::int64_t i = 0; i < n; ++i) sv[static_cast<std::size_t>(i)] = u * sv[static_cast<std::size_t>(i)] + (1.0 - u) * Hy[static_cast<std::size_t>(i)];
        f = 0.01 * m;
    }
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(j);
            const double zi = sv[a] / f - Hy[a] / m, zj = sv[b] / f - Hy[b] / m;
            // The BFGS formula for the inverse, on the lower triangle only. sv and Hy were
            // computed beforehand, so changing hinv in place does not disturb later elements.
            s.hinv[i * (i + 1) / 2 + j] += sv[a] * sv[b] / f - Hy[a] * Hy[b] / m + m * zi * zj;
        }
}

void ReportRestrictedIteration(const ParameterSetInUse& use, const OptimizerState& s) {
    OutputPrintf("\nRestricted Non-Linear Optimization, Iteration %ld. Function Calls %ld.\n",
                 static_cast<long>(s.itersDone), static_cast<long>(s.functionCalls));
    OutputPrintf(" Subiterations %ld. Distance scale %10.6lf\n", static_cast<long>(s.subIters), s.distanceScale);
    OutputPrintf(" Function value %lf. Penalty function %lf. Penalty normalizer %14.8lf.\n",
                 s.negateReport ? -use.functionValue : use.functionValue, use.penaltyValue, use.penaltyScale);
    if (use.activeCount > 0) {
        for (std::int64_t j = 0; j < use.activeCount; ++j) {
            const double lm = use.activeMultipliers[static_cast<std::size_t>(j)];
            // The number is the constraint's place among all elements, not among the active ones:
            // active indices 0 and 3 print as LM1 and LM4.
            OutputPrintf(" LM%d - %14.7lf", static_cast<int>(use.activeIndices[static_cast<std::size_t>(j)] + 1),
                         s.negateReport ? -lm : lm);
            if ((j + 1) % 5 == 0) OutputPrintf("\n");
        }
        OutputPrintf("\n");
    } else {
        OutputPrintf("  No active constraints\n");
    }
    PrintNewCoefficients(s);
}

// Checks the constraints at the values the user's variables now hold, including those never
// active. It warns of the first one missed and stops there.
void CheckConstraintsMet(ParameterSetInUse& use, OptimizerState& s) {
    std::vector<double> point(static_cast<std::size_t>(use.n));
    ReadParameterValues(point.data(), use);
    double largest = 0.0;
    for (double x : point) largest = std::max(largest, std::fabs(x));
    // Looser than the convergence criterion and growing with the parameters: for cvCrit 1e-5 and a
    // largest parameter of 9 it is about 0.0316. The lower bound keeps it positive when the
    // criterion is zero.
    const double tolerance = std::sqrt(std::max(s.cvCrit, 1e-12)) * (1.0 + largest);
    std::vector<double> all;
    ConstraintElements(use, all, false);
    std::size_t j = 0;
    PARMSET* set = use.boundSet;
    for (std::int64_t i = 0; i < ParameterEntryCount(set); ++i) {
        const ParameterEntry& e = ParameterEntries(set)[i];
        if (!IsConstraint(e.entryKind)) continue;
        for (std::int64_t k = 0; k < e.elementCount; ++k, ++j) {
            const double v = all[j];
            // An equality may be missed on either side, a normalised inequality only above zero. A
            // missing value counts as not met.
            const double off = !IsValidValue(v) ? v : IsEquality(e.entryKind) ? std::fabs(v) : v;
            if (IsValidValue(off) && off <= tolerance) continue;
            ReportWarning(Msg::ConstraintNotMetAtEnd, static_cast<long>(j + 1), IsValidValue(off) ? off : MissingValue);
            // Only a converged status is lowered; any other is left as it was.
            if (s.status == kConverged) s.status = kStalled;
            return;
        }
    }
}

// Removes from the inverse Hessian the variation that the active constraints rule out. For H the 2
// x 2 identity and the constraint x1 - x2 = 0, J'HJ is 2 and each element of the result has size
// 0.5. Unlike the step, it adds no mu term to the diagonal. The active list and jacobian must be
// those of the final point.
void RestrictedCovariance(double* output, const ParameterSetInUse& use, const OptimizerState& s) {
    const std::int64_t n = s.n, k = use.activeCount;
    const std::int64_t packed = n * (n + 1) / 2;
    for (std::int64_t i = 0; i < packed; ++i) output[i] = s.hinv[i];
    if (k == 0) return;
    std::vector<double> HJ, P;
    ProjectHessian(use, s.hinv, HJ, P);
    FactorInvertPacked(P.data(), static_cast<long>(k), kCholInverse, nullptr, nullptr);
    // output -= (HJ) P (HJ)'.
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::int64_t a = 0; a < k; ++a)
                for (std::int64_t b = 0; b < k; ++b) {
                    const std::int64_t p = a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a;
                    sum += HJ[static_cast<std::size_t>(i + n * a)] * P[static_cast<std::size_t>(p)] * HJ[static_cast<std::size_t>(j + n * b)];
                }
            output[i * (i + 1) / 2 + j] -= sum;
        }
}

namespace {

// The parameters of a set given to a function, located.
ParameterSetInUse LocatedSet(EObject* object) {
    auto* set = dynamic_cast<PARMSET*>(object);
    // The cast gives null for a null object as well as for one of another type, so both end in the
    // same error.
    if (!set) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    ParameterSetInUse use;
    CollectParameterSet(set, use);
    // A set may be inspected before its parameters have values, so no warning is given for missing
    // ones.
    LocateParameters(use, false);
    return use;
}

MATRIX* NewVector(int type, std::int64_t n) {
    MATRIX* v = NewTempArray(type);
    if (!v) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    DimensionArray(v, n, 1);
    return v;
}

EObject* PeekParameters(EObject* object) {
    const ParameterSetInUse use = LocatedSet(object);
    MATRIX* out = NewVector(kTypeVectorReal, use.n);
    if (use.n > 0) ReadParameterValues(static_cast<double*>(out->data), use);
    return out;
}

EObject* PokeParameters(EObject* object, EObject* values) {
    const ParameterSetInUse use = LocatedSet(object);
    auto* v = dynamic_cast<MATRIX*>(values);
    if (!v) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    // The size is checked against the set before the first parameter is written.
    const auto* data = static_cast<const double*>(MATRIX::CheckedData(v, use.n, 1));
    SetParameterValues(data, use);
    return v;
}

std::int64_t BindParameterCells(EObject* object, const double* values, std::int64_t n, double** cells) {
    const ParameterSetInUse use = LocatedSet(object);
    // A caller with the wrong count gets the right one back, with neither the parameters nor cells
    // touched.
    if (use.n != n) return use.n;
    SetParameterValues(values, use);
    for (std::int64_t i = 0; i < n; ++i) cells[i] = use.pointers[static_cast<std::size_t>(i)];
    return n;
}

EObject* ParameterLabels(EObject* object) {
    const ParameterSetInUse use = LocatedSet(object);
    MATRIX* out = NewVector(kTypeVectorString, use.n);
    for (std::int64_t i = 0; i < use.n; ++i) {
        auto* record = static_cast<StringStorage*>(MATRIX::VectorElement(out, i + 1));
        // The label is cut to the size of the string record, terminator included.
        std::snprintf(record->text, sizeof record->text, "%s", use.labels[static_cast<std::size_t>(i)].c_str());
    }
    return out;
}

void ShowParameterSet(EObject* object) {
    const ParameterSetInUse use = LocatedSet(object);
    auto report = std::make_unique<SPREADREPORT_TEMP>();
    report->SetTitle("Nonlinear Parameter Set");
    for (std::int64_t i = 0; i < use.n; ++i) {
        report->PutText(i, 0, 0, use.labels[static_cast<std::size_t>(i)].c_str());
        report->PutReal(i, 1, 0, *use.pointers[static_cast<std::size_t>(i)]);
    }
    // A set without parameters has no last row to format.
    if (use.n > 0) report->SetPicture(0, use.n - 1, 1, 1, "%.12lg");
    ShowReport(std::move(report));
}

}  // namespace

void InstallParameterSetFunctions() {
    EvalHooks& h = EvaluatorHooks();
    h.peekParameters = PeekParameters;
    h.pokeParameters = PokeParameters;
    h.parameterLabels = ParameterLabels;
    h.bindParameterCells = BindParameterCells;
    h.showParameterSet = ShowParameterSet;
    // These casts are unchecked, unlike the one in LocatedSet, so the caller must pass parameter
    // sets.
    h.clearParameterSet = [](EObject* set) { ClearParameterSet(static_cast<PARMSET*>(set)); };
    h.appendParameterSet = [](EObject* destination, EObject* source) {
        AppendParameterSet(static_cast<PARMSET*>(destination), static_cast<PARMSET*>(source));
    };
}

// Runs one derivative iteration, restricted or plain BFGS, and returns true while the run should
// go on.
bool TakeDerivativeStep(double& value, ObjectiveFn objective, OptimizerState& state, ParameterSetInUse& use,
                        bool restricted, std::int64_t iteration, void* context) {
    const std::size_t bytes = static_cast<std::size_t>(state.n) * sizeof(double);
    // Saved before the step overwrites xNew. Together with xAfter below, these are the two ends of
    // the move that the matrix update needs.
    std::memcpy(state.xPrev, state.xNew, bytes);
    std::memcpy(state.gradPrev, state.gradient, bytes);
    state.itersDone = iteration;
    // The step replaces value, and the unrestricted report prints the old one beside the new.
    const double old = value;
    if (restricted)
        RestrictedStep(value, objective, state, use, context);
    else
        BfgsStep(value, objective, state, context);
    std::memcpy(state.xAfter, state.xNew, bytes);
    if (state.printIterations) {
        if (restricted)
            ReportRestrictedIteration(use, state);
        else
            ReportOptimizerIteration(state, old, value);
    }
    return state.status == kRunning;
}
