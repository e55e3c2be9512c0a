// Model functions and the operators that build models.
#include "eval/fn_model.h"

#include <cstring>

#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_15xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"

namespace {

// A null pointer stops here with the error, so callers can use the result unchecked. They must
// call this before they overwrite the entry, because the model is read from the same slot that
// takes the result.
MODEL* ModelArgument(const ValueStackEntry& entry) {
    MODEL* m = entry.Pointer<MODEL>();
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return m;
}

// The marker for all equations is refused along with null, since it stands for no single equation
// that could be stored in a model.
EQUATION* EquationOf(const ValueStackEntry& entry) {
    EQUATION* q = entry.Pointer<EQUATION>();
    if (!q || IsAllEquationsMarker(q)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return q;
}

// The pointer may be null: the entry then keeps its array type but holds no array, which is how
// BuiltinModelGetVcv answers for a model without a covariance matrix.
void SetArray(ValueStackEntry& e, MATRIX* m, Word type) {
    e.type = type;
    e.SetPointer(m);
}

void SetModel(ValueStackEntry& e, MODEL* m) {
    e.type = kTypeModel;
    e.SetPointer(m);
}

// The 1-based member index of an argument, checked against 1 .. size.
bool IsMember(const MODEL* m, std::int64_t i) {
    return i >= 1 && i <= m->count;
}

}  // namespace

// A null model counts as size 0 here, where the functions that go through ModelArgument raise an
// error. The pointer is taken before the type and value of the same entry are replaced.
void BuiltinModelSize(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const MODEL* m = t.Pointer<MODEL>();
    t.type = kTypeInteger;
    t.value = m ? m->count : 0;
}

// Dimensions an integer vector of one row per member and has it filled in place. A model without
// members gives a vector of 0 rows, and the fill is skipped because there is nothing to write to.
void BuiltinModelDepVars(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const MODEL* m = ModelArgument(t);
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    auto* d = static_cast<std::int64_t*>(DimensionArray(v, m->count, 1));
    if (m->count > 0) MODEL::DependentNumbers(m, d);
    SetArray(t, v, kTypeVectorInteger);
}

void BuiltinModelGetCoeffs(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetArray(t, MODEL::CoefficientMatrix(ModelArgument(t)), kTypeRectReal);
}

// Hands the matrix on top to the model below it and leaves that same matrix, not a copy, as the
// value.
void BuiltinModelSetCoeffs(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    MODEL* m = ModelArgument(top[-1]);
    MATRIX* coefficients = top[0].Pointer<MATRIX>();
    MODEL::SetCoefficients(m, coefficients);
    SetValueStackTop(top - 1);
    // The local top still points at the old top, so top[-1] is now the result slot and top[0],
    // though popped, still supplies the matrix type.
    SetArray(top[-1], coefficients, top[0].type);
}

// %MODELGETVCV(model): a copy of the model's covariance matrix; no array when it has none.
void BuiltinModelGetVcv(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const MODEL* m = ModelArgument(t);
    // The copy keeps later changes of the result from reaching the model's own matrix.
    SetArray(t, m->covariance ? MATRIX::TempCopy(m->covariance) : nullptr, kTypeSymmetricReal);
}

// %MODELSETVCV(model, matrix): the matrix becomes the model's covariance matrix; the
// matrix is the value.
void BuiltinModelSetVcv(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    MODEL* m = ModelArgument(top[-1]);
    MATRIX* covariance = top[0].Pointer<MATRIX>();
    if (!covariance) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    MODEL::SetCovariance(m, covariance);
    SetValueStackTop(top - 1);
    SetArray(top[-1], covariance, top[0].type);
}

// Takes the index off first, which leaves the model on top to be overwritten by the result. An
// index outside the model and a member that yields no equation end in the same error. With 3
// members, index 3 copies member 2 counted from zero, while 0 and 4 raise the error.
void BuiltinModelEqn(const BuiltinRecord&) {
    const std::int64_t i = ValueStackTop()->value;
    SetValueStackTop(ValueStackTop() - 1);
    ValueStackEntry& t = *ValueStackTop();
    const MODEL* m = ModelArgument(t);
    EQUATION* q = IsMember(m, i) ? MODEL::MemberCopy(m, i - 1) : nullptr;
    if (!q) RaiseErrorHere(Msg::EquationNotDefined, "%MODELEQN()");
    t.type = kTypeEquation;
    t.SetPointer(q);
}

// %MODELSUBSTECT(model): the model in levels, its error-correction terms and differences
// substituted.
void BuiltinModelSubstEct(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetModel(t, MODEL::SubstitutedCopy(ModelArgument(t)));
}

void BuiltinModelLagSums(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetArray(t, MODEL::LagSums(ModelArgument(t)), kTypeRectReal);
}

// The lag must be read before the pop, since afterwards the top entry is the model.
void BuiltinModelLagMatrix(const BuiltinRecord&) {
    const std::int64_t lag = ValueStackTop()->value;
    SetValueStackTop(ValueStackTop() - 1);
    ValueStackEntry& t = *ValueStackTop();
    SetArray(t, MODEL::LagSumsOf(ModelArgument(t), lag), kTypeRectReal);
}

void BuiltinModelCompanion(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetArray(t, MODEL::CompanionMatrix(ModelArgument(t)), kTypeRectReal);
}

void BuiltinModelLargestRoot(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    // The modulus is computed before the entry changes, because the entry still holds the model
    // being read.
    const double modulus = MODEL::StabilityModulus(ModelArgument(t));
    t.type = kTypeReal;
    t.SetReal(modulus);
    t.second = 0;
}

// %MODELPOKE(model, i, equation): member i becomes the equation and the members after it
// are dropped; 0 or size + 1 appends. A member further out would leave members with no
// equation between, so it is refused.
void BuiltinModelPoke(const BuiltinRecord& self) {
    ValueStackEntry* top = ValueStackTop();
    MODEL* m = ModelArgument(top[-2]);
    const std::int64_t i = top[-1].value;
    EQUATION* q = EquationOf(top[0]);
    // With 3 members, 0 to 4 are accepted and 5 is refused. The test precedes the first change, so
    // a refused index leaves the model as it was.
    if (i < 0 || i > m->count + 1)
        RaiseErrorHere(Msg::OutsideBounds, self.name, static_cast<long>(i), 0L, static_cast<long>(m->count + 1));
    if (i == 0) {
        MODEL::SetMember(m, -1, q);
    } else {
        // The member is stored first and the size set to i afterwards. With 3 members, i = 2
        // replaces the second and drops the third, and i = 4 stores a fourth and keeps all of
        // them.
        MODEL::SetMember(m, i - 1, q);
        MODEL::SetSize(m, i);
    }
    // Only the index and the equation are popped; the model stays on top as the value.
    SetValueStackTop(top - 2);
}

// Finds the first member whose dependent variable is the very series given, compared by pointer
// and not by name. The answer is 1-based, so a match at k = 2 gives 3; 0 means no match, also when
// the series is null.
void BuiltinModelFind(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    const MODEL* m = ModelArgument(top[-1]);
    const SERIES* s = top[0].Pointer<SERIES>();
    std::int64_t found = 0;
    for (std::int64_t k = 0; k < m->count && !found; ++k) {
        const EQUATION* q = m->members[k].Equation();
        if (s && q && q->dependent == s) found = k + 1;
    }
    SetValueStackTop(top - 1);
    top[-1].type = kTypeInteger;
    top[-1].value = found;
}

// Builds a label of exactly 16 characters without a terminating zero: shorter names are padded
// with blanks and longer ones cut. An index outside the model, or a member without a dependent
// variable, gives 16 blanks and no error.
void BuiltinModelLabel(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    const MODEL* m = ModelArgument(top[-1]);
    const std::int64_t i = top[0].value;
    char label[16];
    std::memset(label, ' ', sizeof label);
    if (IsMember(m, i)) {
        const Univariate* member = m->members[i - 1].object;
        const char* name = member && member->dependent ? member->dependent->Name() : "";
        for (int k = 0; k < 16 && name[k]; ++k) label[k] = name[k];
    }
    SetValueStackTop(top - 1);
    top[-1].type = kTypeLabel;
    std::memcpy(top[-1].LabelChars(), label, sizeof label);
}

// Each operator handled here takes two operands and leaves one entry, in the slot of the left
// operand. For another opcode the stack is left untouched, so the caller can try it elsewhere.
bool OpModelOperator(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    switch (opcode) {
    case op::kJoinEquations: {
        MODEL* m = NewMODEL(kPoolCurrentTemp);
        MODEL::SetMember(m, 0, EquationOf(top[-1]));
        MODEL::SetMember(m, 1, EquationOf(top[0]));
        SetValueStackTop(top - 1);
        SetModel(top[-1], m);
        return true;
    }
    case op::kJoinModelEquation: {
        // A model of the workspace is never changed by ~: it is copied first.
        MODEL* m = ModelArgument(top[-1]);
        // A negative pool marks a model that must be copied. Otherwise the model is extended in
        // place, so in a chain such as a ~ b ~ c the model made by the first ~ also takes the
        // third equation.
        if (m->Pool() < 0) {
            MODEL* copy = NewMODEL(kPoolCurrentTemp);
            MODEL::Concatenate(copy, m);
            m = copy;
        }
        MODEL::SetMember(m, -1, EquationOf(top[0]));
        SetValueStackTop(top - 1);
        SetModel(top[-1], m);
        return true;
    }
    // The sum is built in a new model, left members before right ones, so neither operand changes,
    // even when both are the same model.
    case op::kAddModel: {
        MODEL* m = NewMODEL(kPoolCurrentTemp);
        MODEL::Concatenate(m, ModelArgument(top[-1]));
        MODEL::Concatenate(m, ModelArgument(top[0]));
        SetValueStackTop(top - 1);
        SetModel(top[-1], m);
        return true;
    }
    case op::kAssignModel: {
        MODEL* target = top[-1].Pointer<MODEL>();
        if (!target || top[-1].type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
        const MODEL* source = ModelArgument(top[0]);
        // Assigning a model to itself must do nothing: emptying the target first would also empty
        // the source before it is copied.
        if (source != target) {
            MODEL::SetSize(target, 0);
            MODEL::Concatenate(target, source);
        }
        SetValueStackTop(top - 1);
        return true;
    }
    default:
        return false;
    }
}
