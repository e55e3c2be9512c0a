// SMODIFY: rewrites equations with correlated residuals into a recursive set whose
// residuals are uncorrelated (or, with BLO, uncorrelated with those of a leading block),
// and gives the new residual covariance.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_15xx.h"
#include "core/termacc.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// With BLO at its default of 0, each equation is freed of correlation with the ones on earlier
// cards. A positive BLO instead treats that many leading cards as a block whose equations keep
// their terms, and frees only the later equations from it.
constexpr OptionDescriptor kSmodifyOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"BLO", OptionKind::Integer, 0, nullptr, 0},
    {"CVO", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kSmodifyOptions, "PRINT");
constexpr auto kOptBlo = OptionIndex(kSmodifyOptions, "BLO");
constexpr auto kOptCvo = OptionIndex(kSmodifyOptions, "CVO");

// The closing 0 ends the field list. The second and third fields may be left out, which
// InstrSmodify detects through a zero type code or kIntegerNotGiven.
constexpr TypeCode kSmodifyCard[] = {kTypeEquation, kTypeEquationToWrite, kTypeInteger, 0};

// Adds factor times the residual expression of the equation (its dependent variable at
// lag 0 minus its terms times their coefficients) to the term accumulator.
void AddResidualTerms(const EQUATION* equation, double factor) {
    // The residual is y minus the sum of b times x, so the dependent variable enters with the
    // factor itself and each regressor with the opposite sign. With factor 0.5 and a coefficient
    // of 0.8, y gets 0.5 and that regressor gets -0.4.
    TermAccumulatorAdd(TermRef::Series(equation->dependent), 0, factor);
    const double* b = equation->Coefficients();
    for (std::int64_t k = 0; k < equation->termCount; ++k)
        TermAccumulatorAdd(equation->terms[k].ref, equation->terms[k].lag, -factor * b[k]);
}

// Works in two passes: the first gathers the terms of every new equation and fills V, the new
// residual covariance; the second writes the equations. The order of the cards matters, because it
// decides which residuals an equation is made uncorrelated with.
void InstrSmodify() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "SMODIFY", "number of equations");
    const std::int64_t n = p.ParameterInteger(1);
    if (n < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "equations", static_cast<long>(n), ">0");
    MATRIX* covariance = p.ArrayParameter(2, {kTypeSymmetricReal});
    if (!covariance) RaiseErrorHere(Msg::RequiresParameter, "SMODIFY", "VCV Matrix");
    const double* S = static_cast<const double*>(MATRIX::CheckedData(covariance, n, n));

    std::vector<EQUATION*> oldEq(static_cast<std::size_t>(n)), newEq(static_cast<std::size_t>(n));
    std::vector<std::int64_t> column(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        Word values[3];
        TypeCode types[3];
        ReadSupplementaryCardEntry(static_cast<int>(i), kSmodifyCard, values, types);
        EQUATION* q = reinterpret_cast<EQUATION*>(values[0]);
        EQUATION::CheckDefined(q, true);
        oldEq[static_cast<std::size_t>(i)] = q;
        // Without a second field the equation is rewritten in place, so its old coefficients are
        // lost once the second pass reaches it.
        newEq[static_cast<std::size_t>(i)] = types[1] ? reinterpret_cast<EQUATION*>(values[1]) : q;
        // Cards count columns from 1, the code from 0. An omitted column means the card's own
        // position, so covariance columns need naming only when their order differs from that of
        // the cards.
        const std::int64_t c = types[2] && values[2] != kIntegerNotGiven ? values[2] - 1 : i;
        if (c < 0 || c >= n) RaiseErrorHere(Msg::OutsideBounds, "column", static_cast<long>(c + 1), 1L, static_cast<long>(n));
        column[static_cast<std::size_t>(i)] = c;
    }

    // The covariance in the order of the cards.
    std::vector<double> P(static_cast<std::size_t>(n * (n + 1) / 2));
    // With columns 2 and 1 on two cards, P(0,0) is S(1,1) and P(1,0) is S(0,1). The column numbers
    // may come in either order, so this relies on SymmetricIndex accepting a row smaller than the
    // column.
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t k = 0; k <= i; ++k)
            P[SymmetricIndex(i, k)] = S[SymmetricIndex(column[static_cast<std::size_t>(i)], column[static_cast<std::size_t>(k)])];
    std::vector<double> V(P.size(), 0.0);

    // The new equations are gathered first: every one is built from the old ones.
    std::vector<std::vector<AccumulatedTerm>> built(static_cast<std::size_t>(n));
    // The accumulator holds one equation at a time, so the result is copied out before the next
    // reset. Resetting with q starts from the old equation's own terms; addTerms then puts the
    // residual terms on top.
    auto gather = [&](std::int64_t i, auto&& addTerms) {
        const EQUATION* q = oldEq[static_cast<std::size_t>(i)];
        TermAccumulatorReset(q);
        addTerms();
        const AccumulatedTerm* terms = TermAccumulatorTerms();
        built[static_cast<std::size_t>(i)].assign(terms, terms + TermAccumulatorCount());
    };

    const std::int64_t g = std::min<std::int64_t>(std::max<std::int64_t>(p.OptionInteger(kOptBlo), 0), n);
    if (g == 0) {
        // If P = LL', the rows of L^-1 turn the residuals into uncorrelated ones of unit variance.
        // Dividing row i by its diagonal d puts a 1 on the equation's own residual and makes the
        // variance 1/d^2.
        std::vector<double> Linv = P;
        FactorInvertPacked(Linv.data(), static_cast<long>(n), kCholInvertFactor, nullptr, nullptr);
        for (std::int64_t i = 0; i < n; ++i) {
            const double d = Linv[SymmetricIndex(i, i)];
            // For P with variances 4 and 5 and covariance 2, the second row of L^-1 is -0.25, 0.5.
            // V is then 1/0.25 = 4, which equals 5 - 2*2/4. A zero diagonal gives variance 0 and
            // leaves the equation's terms as they were.
            V[SymmetricIndex(i, i)] = d != 0.0 ? 1.0 / (d * d) : 0.0;
            gather(i, [&] {
                for (std::int64_t k = 0; k < i; ++k) {
                    // The new residual is u_i plus the sum of w u_k, so moving u_k to the
                    // right-hand side reverses the sign. In the example w = -0.25/0.5 = -0.5, and
                    // 0.5 times the first residual is added.
                    const double w = d != 0.0 ? Linv[SymmetricIndex(i, k)] / d : 0.0;
                    AddResidualTerms(oldEq[static_cast<std::size_t>(k)], -w);
                }
            });
        }
    } else {
        std::vector<double> A(static_cast<std::size_t>(g * (g + 1) / 2));
        for (std::int64_t i = 0; i < g; ++i)
            for (std::int64_t k = 0; k <= i; ++k) {
                A[SymmetricIndex(i, k)] = P[SymmetricIndex(i, k)];
                V[SymmetricIndex(i, k)] = P[SymmetricIndex(i, k)];
            }
        FactorInvertPacked(A.data(), static_cast<long>(g), kCholInverse, nullptr, nullptr);
        // Block equations add nothing, but are still gathered because the second pass writes all n
        // from built.
        for (std::int64_t i = 0; i < g; ++i) gather(i, [] {});
        // beta_i = A^-1 s_i: the projection of equation i's residual on the block's.
        std::vector<std::vector<double>> beta(static_cast<std::size_t>(n));
        for (std::int64_t i = g; i < n; ++i) {
            std::vector<double>& bi = beta[static_cast<std::size_t>(i)];
            bi.assign(static_cast<std::size_t>(g), 0.0);
            for (std::int64_t k = 0; k < g; ++k)
                for (std::int64_t m = 0; m < g; ++m) bi[static_cast<std::size_t>(k)] += A[SymmetricIndex(k, m)] * P[SymmetricIndex(i, m)];
            gather(i, [&] {
                for (std::int64_t k = 0; k < g; ++k) AddResidualTerms(oldEq[static_cast<std::size_t>(k)], bi[static_cast<std::size_t>(k)]);
            });
        }
        for (std::int64_t i = g; i < n; ++i)
            for (std::int64_t j = g; j <= i; ++j) {
                // What is left after projecting on the block is P(i,j) minus beta_i times the
                // covariances of j with the block. With variances 4 and 5, covariance 2 and BLO=1,
                // beta is 0.5 and V is 5 - 0.5*2 = 4. Entries between the block and the later
                // equations keep the zero V started with.
                double projection = 0.0;
                for (std::int64_t k = 0; k < g; ++k) projection += beta[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * P[SymmetricIndex(j, k)];
                V[SymmetricIndex(i, j)] = P[SymmetricIndex(i, j)] - projection;
            }
    }

    for (std::int64_t i = 0; i < n; ++i) {
        EQUATION* target = newEq[static_cast<std::size_t>(i)];
        SERIES* dependent = oldEq[static_cast<std::size_t>(i)]->dependent;
        // An empty start is needed here, since the gathered list already includes the equation's
        // own terms.
        TermAccumulatorReset(nullptr);
        for (const AccumulatedTerm& t : built[static_cast<std::size_t>(i)]) TermAccumulatorAdd(t.term.ref, t.term.lag, t.coefficient);
        TermAccumulatorRecord(dependent, V[SymmetricIndex(i, i)]);
        TermAccumulatorToEquation(target);
        target->dependent = dependent;
        target->variance = V[SymmetricIndex(i, i)];
        if (p.Switch(kOptPrint)) ListEquation(target);
        // A formula attached to the equation is rebuilt from the new terms, or it would go on
        // computing the old equation.
        if (target->formula) {
            FRML::BuildLinear(target->formula, target->termCount, target->terms, target->Coefficients());
            target->formula->dependent = dependent;
        }
    }
    // V is diagonal without BLO. With it, the later equations may still be correlated among
    // themselves, as may those of the block.
    if (MATRIX* out = p.ExistingObject<MATRIX>(kOptCvo)) MATRIX::DimensionAndCopy(out, n, n, V.data());
}

}  // namespace

std::span<const InstructionRecord> SmodifyInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SMODIFY", kSmodifyOptions, "SMODIFY(options) equations covariance", InstrSmodify),
    };
    return kRecords;
}
