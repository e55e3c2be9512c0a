/*
 * Keeps a model as a growable block of members, each an equation or a formula, and turns that list
 * into matrices, term lists and rewritten copies. Members enter through the setters, which first
 * copy an object whose pool would not outlive the model. The matrix methods match terms to members
 * by their dependent series and store reals column by column. The term methods and the error
 * correction rewrite share one term accumulator, so each use begins with a reset and must finish
 * before the next. After raising an error the methods return at once, since a raise can return to
 * its caller.
 */
#include "core/model.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/series.h"
#include "core/hooks.h"
#include "core/messages_6xx.h"
#include "core/messages_11xx.h"
#include "core/termacc.h"

namespace {

// Reports a failed allocation only by leaving the capacity as it was, so callers must compare it
// with the size they asked for.
void Grow(MODEL* m, std::int64_t n) {
    if (n <= m->capacity) return;
    // Doubling plus 4 keeps repeated appends cheap: from capacity 0 a request for 1 gives 4 slots,
    // and from 4 a request for 5 gives 12.
    const std::int64_t room = std::max<std::int64_t>(n, m->capacity * 2 + 4);
    auto* block = static_cast<ModelMember*>(m->Allocate(room, sizeof(ModelMember)));
    if (!block) return;
    for (std::int64_t k = 0; k < room; ++k) block[k] = k < m->capacity ? m->members[k] : ModelMember{};
    m->Release(m->members);
    m->members = block;
    m->capacity = room;
}

// The slot for index (below 0: a new one at the end), with the member count raised to
// include it; null when the array could not grow.
ModelMember* Slot(MODEL* m, std::int64_t index) {
    if (index < 0) index = m->count;
    Grow(m, index + 1);
    if (index >= m->capacity) return nullptr;
    m->count = std::max(m->count, index + 1);
    return &m->members[index];
}

// One formula member is enough, even when the model's own flag is not set.
bool IsNonlinear(const MODEL* m) {
    if (m->nonlinear) return true;
    for (std::int64_t k = 0; k < m->count; ++k)
        if (m->members[k].isFormula) return true;
    return false;
}

// The member whose dependent variable the term refers to, or -1.
std::int64_t DependentMember(const MODEL* m, const EquationTerm& t) {
    if (t.ref.kind != TermRef::kSeries) return -1;
    for (std::int64_t k = 0; k < m->count; ++k) {
        const EQUATION* e = m->members[k].Equation();
        // Series are matched by pointer and the lag plays no part; when two members share a
        // dependent variable, the first takes the term.
        if (e && e->dependent && e->dependent == t.ref.series) return k;
    }
    return -1;
}

// The callers add into the elements without clearing them first, so they count on DimensionArray
// delivering zeros.
MATRIX* NewSquare(std::int64_t n) {
    MATRIX* a = NewTempArray(kTypeRectReal);
    if (!a || !DimensionArray(a, n, n)) return nullptr;
    return a;
}

// Sets the row count of the coefficient matrix; members without an equation are passed over, so a
// model of formulas alone gives 0.
std::int64_t LargestTermCount(const MODEL* m) {
    std::int64_t most = 0;
    for (std::int64_t k = 0; k < m->count; ++k) {
        const EQUATION* e = m->members[k].Equation();
        if (e) most = std::max(most, e->termCount);
    }
    return most;
}

}  // namespace

MODEL::MODEL(PoolCode pool) : EObject(pool) {
    SetTypeCode(kTypeModel);
}

// Frees the block of members but not the equations and formulas it points to. The covariance array
// is deleted only when its pool code is negative.
MODEL::~MODEL() {
    Release(members);
    if (covariance && covariance->Pool() < 0) delete covariance;
}

MODEL* NewMODEL(PoolCode pool) {
    return NewInPool<MODEL, MODEL_TEMP, MODEL_PERM, MODEL_LOCKED>(pool);
}

std::int64_t MODEL::Size(const MODEL* m) {
    return m ? m->count : 0;
}

void MODEL::SetSize(MODEL* m, std::int64_t n) {
    if (!m || n < 0) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    Grow(m, n);
    // The count moves only when the capacity really covers it, so it never runs past the block
    // after a failed allocation.
    if (n <= m->capacity) m->count = n;
}

void MODEL::SetMember(MODEL* m, std::int64_t index, EQUATION* e, SERIES* extra) {
    if (!m || !e) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    // An equation that may vanish before the model is replaced by a copy in the model's pool;
    // later changes to the caller's equation then do not reach the model. Otherwise the model
    // refers to the caller's own object.
    if (!PoolOutlives(e->Pool(), m->Pool())) {
        EQUATION* copy = NewEQUATION(m->Pool());
        if (!copy) return;
        copy->SetNameExact(e->Name());
        EQUATION::Assign(copy, e);
        e = copy;
    }
    ModelMember* slot = Slot(m, index);
    if (!slot) return;
    *slot = ModelMember{e, extra, 0};
}

void MODEL::SetFormulaMember(MODEL* m, std::int64_t index, FRML* f, SERIES* extra) {
    if (!m || !f) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    // Same lifetime rule as for equations, but the formula is copied field by field, so a field
    // added to FRML that a model needs must be added here too.
    if (!PoolOutlives(f->Pool(), m->Pool())) {
        FRML* copy = NewFRML(m->Pool());
        if (!copy) return;
        copy->SetNameExact(f->Name());
        FRML::SetCode(copy, f->code);
        copy->dependent = f->dependent;
        copy->variance = f->variance;
        copy->varianceStatus = f->varianceStatus;
        copy->identity = f->identity;
        f = copy;
    }
    ModelMember* slot = Slot(m, index);
    if (!slot) return;
    *slot = ModelMember{f, extra, 1};
}

void MODEL::Concatenate(MODEL* m, const MODEL* other) {
    if (!m || !other) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    const std::int64_t n = other->count;  // fixed first: the model may be its own other
    for (std::int64_t k = 0; k < n; ++k) {
        // Taken by value because appending may replace the member block, and with a model joined
        // to itself a reference into that block would dangle.
        const ModelMember member = other->members[k];
        // A member without an object still takes a place, so the positions of those after it stay
        // in step with the other model.
        if (!member.object) {
            Slot(m, -1);
            continue;
        }
        if (member.isFormula)
            SetFormulaMember(m, -1, member.Formula(), member.extra);
        else
            SetMember(m, -1, member.Equation(), member.extra);
    }
}

// The output must have room for one number per member; -32765 marks a member that has no object or
// no dependent variable.
void MODEL::DependentNumbers(const MODEL* m, std::int64_t* out) {
    if (!m || !out) return;
    for (std::int64_t k = 0; k < m->count; ++k) {
        const Univariate* u = m->members[k].object;
        out[k] = u && u->dependent ? SeriesNumberOf(u->dependent) : -32765;
    }
}

MATRIX* MODEL::CoefficientMatrix(const MODEL* m) {
    if (!m) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    const std::int64_t rows = LargestTermCount(m);
    MATRIX* a = NewTempArray(kTypeRectReal);
    if (!a) return nullptr;
    double* x = static_cast<double*>(DimensionArray(a, rows, m->count));
    if (!x) return nullptr;
    for (std::int64_t k = 0; k < m->count; ++k) {
        const EQUATION* e = m->members[k].Equation();
        const double* b = e ? e->Coefficients() : nullptr;
        // Short equations are padded with zeros. With 3 and 2 terms the matrix is 3 x 2 and its
        // last element, index 1 * 3 + 2 = 5, is 0; a member without an equation gives a zero
        // column.
        for (std::int64_t r = 0; r < rows; ++r) x[k * rows + r] = b && r < e->termCount ? b[r] : 0.0;
    }
    return a;
}

void MODEL::SetCoefficients(MODEL* m, MATRIX* matrix) {
    if (!m || !matrix) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    if (!matrix->data) {
        RaiseError(Msg::ArrayHasNotBeenDimensioned, matrix->Name());
        return;
    }
    const std::int64_t rows = LargestTermCount(m);
    std::int64_t total = 0;
    for (std::int64_t k = 0; k < m->count; ++k) {
        const EQUATION* e = m->members[k].Equation();
        if (e && e->termCount > 0) total += e->termCount;
    }
    const double* x = static_cast<const double*>(matrix->data);
    // Two layouts are accepted: the padded one of CoefficientMatrix, or all coefficients end to
    // end. With 3 and 2 terms that is a 3 x 2 array, or 5 values with the second equation starting
    // at x[3]. The padded layout is tried first, and its cells below an equation's last term are
    // ignored.
    const bool byColumn = matrix->shape == kShapeRectangular && matrix->rows == rows && matrix->columns == m->count;
    if (!byColumn && matrix->elementCount != total) {
        RaiseError(Msg::ArrayShouldHaveDimensions, rows, m->count, matrix->rows, matrix->columns);
        return;
    }
    std::int64_t p = 0;
    for (std::int64_t k = 0; k < m->count; ++k) {
        EQUATION* e = m->members[k].Equation();
        if (!e || e->termCount <= 0) continue;
        double* b = e->Coefficients();
        if (!b) continue;
        for (std::int64_t r = 0; r < e->termCount; ++r) b[r] = byColumn ? x[k * rows + r] : x[p++];
    }
}

void MODEL::SetCovariance(MODEL* m, const MATRIX* matrix) {
    if (!m) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    // No matrix detaches the covariance, and the model then counts as having none.
    if (!matrix) {
        m->covariance = nullptr;
        return;
    }
    if (!matrix->data) {
        RaiseError(Msg::ArrayHasNotBeenDimensioned, matrix->Name());
        return;
    }
    if (matrix->shape == kShapeSymmetric || matrix->shape == kShapePackedLower) {
        SetCovarianceFrom(m, static_cast<const double*>(matrix->data), matrix->rows);
        return;
    }
    if (matrix->rows != matrix->columns) {
        RaiseError(Msg::ArrayShouldHaveDimensions, matrix->rows, matrix->rows, matrix->rows, matrix->columns);
        return;
    }
    const std::int64_t n = matrix->rows;
    // The extra element keeps the request above zero for a 0 x 0 matrix.
    double* packed = static_cast<double*>(MemAllocTemp(n * (n + 1) / 2 + 1, sizeof(double)));
    if (!packed) return;
    const double* x = static_cast<const double*>(matrix->data);
    std::int64_t p = 0;
    // Only the lower triangle is read, row by row, and the upper one is not compared with it. For
    // n = 2 the packed values are x[0], x[1] and x[3].
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed[p++] = x[j * n + i];
    SetCovarianceFrom(m, packed, n);
}

// Copies the values into an array in the model's pool, reused on later calls, so the caller's
// storage may go away afterwards. For n = 3 it copies 6 doubles; without data the array is only
// dimensioned.
void MODEL::SetCovarianceFrom(MODEL* m, const double* packed, std::int64_t n) {
    if (!m) return;
    if (!m->covariance) {
        m->covariance = NewArray(kTypeSymmetricReal, m->Pool());
        if (!m->covariance) return;
        m->covariance->SetNameExact("Model CV");
    }
    double* x = static_cast<double*>(DimensionArray(m->covariance, n, n));
    if (x && packed && n > 0) std::memcpy(x, packed, static_cast<std::size_t>(n * (n + 1) / 2) * sizeof(double));
}

EQUATION* MODEL::MemberCopy(const MODEL* m, std::int64_t index) {
    if (!m) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    // An index outside the model, or a member that is no equation, gives null without an error;
    // the index is 0-based.
    if (index < 0 || index >= m->count) return nullptr;
    const EQUATION* e = m->members[index].Equation();
    if (!e) return nullptr;
    EQUATION* copy = NewEQUATION(kPoolCurrentTemp);
    if (!copy) return nullptr;
    copy->SetNameExact(e->Name());
    EQUATION::Assign(copy, e);
    return copy;
}

// Leaves the list of terms in the accumulator for the caller to read, besides returning its count.
// The coefficients go in as 0 because only the series and lags matter. Even without a model the
// old contents are cleared.
std::int64_t MODEL::AccumulateTerms(const MODEL* m, bool withDependents) {
    TermAccumulatorReset(nullptr);
    if (!m) return 0;
    for (std::int64_t k = 0; k < m->count; ++k) {
        const EQUATION* e = m->members[k].Equation();
        if (!e) continue;
        if (withDependents && e->dependent) TermAccumulatorAdd(TermRef::Series(e->dependent), 0, 0.0);
        for (std::int64_t t = 0; t < e->termCount; ++t) TermAccumulatorAdd(e->terms[t].ref, e->terms[t].lag, 0.0);
    }
    return TermAccumulatorCount();
}

namespace {

// The coefficients of the members' terms on dependent variables summed into an n x n
// matrix (column of the member whose dependent variable the term is, row of the equation),
// at every lag or at one lag, times sign, added to the identity or to zeros.
MATRIX* SumDependentCoefficients(const MODEL* m, bool everyLag, std::int64_t lag, bool identity, double sign) {
    if (!m) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    if (IsNonlinear(m)) {
        RaiseError(Msg::CannotBeComputedForNonlinearModel, "%MODELLAGSUMS");
        return nullptr;
    }
    const std::int64_t n = m->count;
    MATRIX* a = NewSquare(n);
    if (!a) return nullptr;
    double* x = static_cast<double*>(a->data);
    for (std::int64_t i = 0; i < n; ++i) {
        // Set before the test for coefficients, so a member without an equation still keeps its 1
        // on the diagonal.
        if (identity) x[i * n + i] = 1.0;
        const EQUATION* e = m->members[i].Equation();
        const double* b = e ? e->Coefficients() : nullptr;
        if (!b) continue;
        for (std::int64_t t = 0; t < e->termCount; ++t) {
            if (!everyLag && e->terms[t].lag != lag) continue;
            const std::int64_t k = DependentMember(m, e->terms[t]);
            // Terms on series that are no member's dependent variable drop out. If equation 0 has
            // 0.5 on its own variable and 0.2 on that of member 1, sign -1 with the identity gives
            // row 0 as 0.5, -0.2.
            if (k >= 0) x[k * n + i] += sign * b[t];
        }
    }
    return a;
}

}  // namespace

// The identity minus the coefficients summed over every lag.
MATRIX* MODEL::LagSums(const MODEL* m) {
    return SumDependentCoefficients(m, true, 0, true, -1.0);
}

// Lag 0 gives the identity minus the coefficients at lag 0; another lag gives its coefficients as
// they stand.
MATRIX* MODEL::LagSumsOf(const MODEL* m, std::int64_t lag) {
    return SumDependentCoefficients(m, false, lag, lag == 0, lag == 0 ? -1.0 : 1.0);
}

// Stacks the lags into a first-order system: the first n rows hold the coefficients, one block of
// n columns per lag, and the rows below shift each lag down by one. The first pass checks the lags
// and finds the longest, which fixes the size.
MATRIX* MODEL::CompanionMatrix(const MODEL* m) {
    if (!m) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    const std::int64_t n = m->count;
    std::int64_t p = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const EQUATION* e = m->members[i].Equation();
        if (!e) continue;
        for (std::int64_t t = 0; t < e->termCount; ++t) {
            if (DependentMember(m, e->terms[t]) < 0) continue;
            // The blocks begin at lag 1, so a dependent variable at lag 0 or a lead has no column.
            if (e->terms[t].lag < 1) {
                RaiseError(Msg::DependentVariableAppearsAtLagBelow);
                return nullptr;
            }
            p = std::max(p, e->terms[t].lag);
        }
    }
    const std::int64_t np = n * p;
    MATRIX* a = NewSquare(np);
    if (!a) return nullptr;
    double* x = static_cast<double*>(a->data);
    for (std::int64_t i = 0; i < n; ++i) {
        const EQUATION* e = m->members[i].Equation();
        const double* b = e ? e->Coefficients() : nullptr;
        if (!b) continue;
        for (std::int64_t t = 0; t < e->termCount; ++t) {
            const std::int64_t k = DependentMember(m, e->terms[t]);
            if (k < 0) continue;
            // With n = 2 and p = 3, member 1 at lag 2 goes to column 1 + 2 * (2 - 1) = 3 of the 6
            // x 6 matrix.
            const std::int64_t column = k + n * (e->terms[t].lag - 1);
            x[column * np + i] += b[t];
        }
    }
    // For n = 2 and p = 3 the ones stand at (2,0), (3,1), (4,2) and (5,3). With p of 0 or 1 the
    // loop does not run.
    for (std::int64_t j = 0; j < n * (p - 1); ++j) x[j * np + (n + j)] = 1.0;
    return a;
}

// The missing value means that the companion matrix could not be built; 0 means that no equation
// contains a lagged dependent variable, so there is nothing to compute.
double MODEL::StabilityModulus(const MODEL* m) {
    MATRIX* c = CompanionMatrix(m);
    if (!c) return MissingValue;
    Hooks().checkBreak();
    if (c->rows == 0) return 0.0;
    return Hooks().eigenModulusSquared(static_cast<const double*>(c->data), c->rows);
}

EQUATION* MODEL::SubstituteEquation(const MODEL* m, const EQUATION* relation) {
    EQUATION* copy = NewEQUATION(kPoolCurrentTemp);
    EQUATION::Assign(copy, relation);
    bool isMemberVariable = false;
    for (std::int64_t i = 0; m && i < m->count; ++i) {
        const EQUATION* e = m->members[i].Equation();
        if (e && e->dependent && e->dependent == relation->dependent) isMemberVariable = true;
    }
    if (!isMemberVariable || !relation->dependent) return copy;
    // Moves the dependent variable to the right side with coefficient -1, so that the terms alone
    // express the relation: y = 2x becomes 2x - y, with no dependent variable left.
    TermAccumulatorReset(relation);
    TermAccumulatorAdd(TermRef::Series(relation->dependent), 0, -1.0);
    TermAccumulatorToEquation(copy);
    copy->dependent = nullptr;
    return copy;
}

MODEL* MODEL::SubstitutedCopy(const MODEL* m) {
    if (!m) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    MODEL* copy = NewMODEL(kPoolCurrentTemp);
    // The relations are prepared before the member loop because SubstituteEquation resets the same
    // accumulator in which the loop builds each equation.
    std::vector<EQUATION*> relations;
    if (m->errorCorrection)
        for (std::int64_t c = 0; c < m->errorCorrectionCount; ++c) relations.push_back(SubstituteEquation(m, m->relations[c]));
    for (std::int64_t i = 0; i < m->count; ++i) {
        const ModelMember& member = m->members[i];
        const EQUATION* e = member.Equation();
        if (!e) {
            SetFormulaMember(copy, i, member.Formula(), member.extra);
            continue;
        }
        EQUATION* level = NewEQUATION(kPoolCurrentTemp);
        level->SetNameExact(e->Name());
        EQUATION::Assign(level, e);
        if (m->errorCorrection) {
            const double* b = e->Coefficients();
            TermAccumulatorReset(nullptr);
            // The equation explains a change, so its level is the previous level plus the terms:
            // the dependent variable at lag 1 starts with coefficient 1.
            TermAccumulatorAdd(TermRef::Series(e->dependent), 1, 1.0);
            for (std::int64_t k = 0; k < e->termCount; ++k) {
                const EquationTerm& t = e->terms[k];
                if (t.ref.kind == TermRef::kDiffOfMember) {
                    const EQUATION* v = t.ref.index >= 1 && t.ref.index <= m->count ? m->members[t.ref.index - 1].Equation() : nullptr;
                    if (!v) continue;
                    // A difference is split into two levels: 0.3 on the change at lag 1 becomes
                    // 0.3 at lag 1 and -0.3 at lag 2. The member index in the term is 1-based.
                    TermAccumulatorAdd(TermRef::Series(v->dependent), t.lag, b[k]);
                    TermAccumulatorAdd(TermRef::Series(v->dependent), t.lag + 1, -b[k]);
                } else if (t.ref.kind == TermRef::kECTerm) {
                    // An error correction term is replaced by its relation's terms, lags added and
                    // coefficients multiplied: -0.1 at lag 1 on a relation with 2 on x at lag 0
                    // adds -0.2 on x at lag 1.
                    if (t.ref.index < 1 || t.ref.index > static_cast<std::int64_t>(relations.size())) continue;
                    const EQUATION* r = relations[static_cast<std::size_t>(t.ref.index - 1)];
                    const double* a = r->Coefficients();
                    for (std::int64_t j = 0; j < r->termCount; ++j)
                        TermAccumulatorAdd(r->terms[j].ref, r->terms[j].lag + t.lag, b[k] * a[j]);
                } else {
                    TermAccumulatorAdd(t.ref, t.lag, b[k]);
                }
            }
            TermAccumulatorRecord(e->dependent, e->variance);
            TermAccumulatorToEquation(level);
            level->dependent = e->dependent;
            level->variance = e->variance;
        }
        SetMember(copy, i, level, member.extra);
    }
    // Rewriting changes in levels leaves the residuals as they were, so the covariance carries
    // over unchanged, as a copy belonging to the new model.
    if (m->covariance) SetCovariance(copy, m->covariance);
    return copy;
}
