// Models: ordered members, each an equation or a formula, with the series that receives
// the member's forecasts, a coefficient covariance matrix and the description of an
// error-correction system.
#pragma once
#include <cstdint>

#include "core/equation.h"
#include "core/frml.h"
#include "core/matrix.h"

struct ModelMember {
    Univariate* object = nullptr;  // an EQUATION, or an FRML when isFormula is 1
    SERIES* extra = nullptr;       // receives the member's forecasts, or none
    std::int32_t isFormula = 0;
    EQUATION* Equation() const { return isFormula ? nullptr : static_cast<EQUATION*>(object); }
    FRML* Formula() const { return isFormula ? static_cast<FRML*>(object) : nullptr; }
};

class MODEL : public EObject {
public:
    explicit MODEL(PoolCode pool);
    ~MODEL() override;

    std::int64_t count = 0;
    std::int64_t capacity = 0;
    ModelMember* members = nullptr;
    MATRIX* covariance = nullptr;  // "Model CV", or none
    std::int32_t nonlinear = 0;
    std::int32_t errorCorrection = 0;
    std::int64_t errorCorrectionCount = 0;
    EQUATION** relations = nullptr;
    std::int32_t firstDifferences = 0;
    std::int64_t rangeStart = -32766;
    std::int64_t rangeEnd = -32766;

    static std::int64_t Size(const MODEL* model);
    // Sets the member count (new members empty; the member array grows when needed).
    static void SetSize(MODEL* model, std::int64_t n);
    // Stores the equation at the 0-based index (below 0: appends); the member count
    // becomes at least index + 1. An equation whose memory would not live as long as the
    // model's is copied into a new equation of the model's pool first.
    static void SetMember(MODEL* model, std::int64_t index, EQUATION* equation, SERIES* extra = nullptr);
    // The same for a formula member.
    static void SetFormulaMember(MODEL* model, std::int64_t index, FRML* formula, SERIES* extra = nullptr);
    // Appends the other's members.
    static void Concatenate(MODEL* model, const MODEL* other);
    // The series number of each member's dependent variable; -32765 where there is none.
    static void DependentNumbers(const MODEL* model, std::int64_t* out);
    // A temporary RECTANGULAR[REAL]: largest term count x member count, column m the
    // coefficients of member m, zero elsewhere.
    static MATRIX* CoefficientMatrix(const MODEL* model);
    // Copies the coefficients from the matrix: column by column when it is (largest term
    // count) x (member count), packed in member order when its element count is the sum
    // of the term counts; 605 otherwise, 615 for no matrix, 601 when undimensioned.
    static void SetCoefficients(MODEL* model, MATRIX* matrix);
    // Copies the symmetric matrix into the model's "Model CV" (made in the model's pool
    // on first use); none detaches it.
    static void SetCovariance(MODEL* model, const MATRIX* matrix);
    // The same from a packed covariance of order n; nothing for no model.
    static void SetCovarianceFrom(MODEL* model, const double* packed, std::int64_t n);
    // An error-correction relation rewritten in the model's variables: a copy whose
    // dependent variable, when it is one of the members' dependent variables, is moved
    // into the terms at lag 0 with coefficient -1 (so the relation's value is the sum of
    // its terms).
    static EQUATION* SubstituteEquation(const MODEL* model, const EQUATION* relation);
    // A temporary model in levels: with the error-correction flag each member gains its
    // dependent variable at lag 1, a difference term of member v at lag j becomes that
    // member's dependent variable at lags j and j + 1 (coefficients b and -b), and an
    // error-correction term becomes its relation's terms one lag further back, scaled by
    // the term's coefficient. Each member keeps a copy of its residual series. Without the
    // flag the copy has the members as they are.
    static MODEL* SubstitutedCopy(const MODEL* model);
    // A temporary copy of the equation at the index; none for a formula member.
    static EQUATION* MemberCopy(const MODEL* model, std::int64_t index);
    // Collects the distinct terms of the member equations in the term accumulator (with
    // each equation's dependent variable when asked); returns their count.
    static std::int64_t AccumulateTerms(const MODEL* model, bool withDependents);
    // n x n: identity minus, at (i, k), the coefficients in member i of member k's
    // dependent variable over all lags. 1112 for a nonlinear model.
    static MATRIX* LagSums(const MODEL* model);
    // n x n: the coefficients at lag exactly L at (i, k); for L = 0 the identity minus
    // the lag-0 coefficients. 1112 for a nonlinear model.
    static MATRIX* LagSumsOf(const MODEL* model, std::int64_t lag);
    // np x np companion matrix, p the largest lag of a dependent variable: the
    // coefficient of member k's dependent variable at lag L in member i at (i, k + n(L-1)),
    // ones at (n + j, j), j = 1 .. n(p-1) (1-based). 1113 for such a term at a lag below 1.
    static MATRIX* CompanionMatrix(const MODEL* model);
    // The largest squared modulus of the eigenvalues of the companion matrix.
    static double StabilityModulus(const MODEL* model);
};

VOSK_POOL_VARIANTS(MODEL);

MODEL* NewMODEL(PoolCode pool);
