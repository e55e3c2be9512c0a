// SUMMARIZE: the value, standard error, t statistic and significance level of a linear
// combination of the last regression's coefficients.
#include "regression/registration.h"

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/distributions.h"
#include "numeric/matops.h"
#include "regression/coeftests.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

enum { kOptPrint, kOptTitle, kOptScale, kOptForm, kOptEntries, kOptAll, kOptVector, kOptValue, kOptionCount };
const OptionDescriptor kOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"FORM", OptionKind::Choice, 0, "F CHI", 0},
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"ALL", OptionKind::Switch, 0, nullptr, 0},
    {"VECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VALUE", OptionKind::Real, 0, nullptr, 0},
};
static_assert(sizeof kOptions / sizeof kOptions[0] == kOptionCount);

void InstrSummarize() {
    const InstructionView p;
    // The function of the coefficients (the delta method) is not built yet.
    if (p.ParameterGiven(1)) RaiseErrorHere(619, "SUMMARIZE of a function of the coefficients");
    const bool byVector = p.OptionGiven(kOptVector), all = p.Switch(kOptAll);
    const RegResults& last = LastRegression();
    const int needed = byVector || all ? kResultCoefficients : kResultTestable;
    if ((last.flags & needed) == 0) RaiseErrorHere(1401);
    const std::int64_t n = last.regressors;
    const bool fForm = UseFForm(p.OptionInteger(kOptForm), p.Switch(kOptScale));

    std::vector<double> g(static_cast<std::size_t>(n > 0 ? n : 1), 0.0);
    CoefficientTest listed;
    if (byVector) {
        const auto* weights = static_cast<const double*>(MATRIX::CheckedData(p.OptionObject<MATRIX>(kOptVector), n, 1));
        if (!weights) AbandonInstruction();
        g.assign(weights, weights + n);
    } else {
        if (all)
            AllCoefficientIndices(listed);
        else
            CoefficientsFromRegressorCard(listed, p.OptionInteger(kOptEntries));
        for (const std::int64_t i : listed.index) g[static_cast<std::size_t>(i)] = 1.0;
    }

    double variance = QuadFormPacked(last.covariance, g.data(), static_cast<long>(n));
    // The stored covariance of a least-squares fit is (X'X)^-1: it needs the residual
    // variance in either form.
    if (fForm || last.statisticForm == 1) variance *= last.residualVariance;
    if (!(variance > 0.0)) variance = 0.0;
    const double stdError = std::sqrt(variance);
    const double* given = p.OptionGiven(kOptValue) ? p.OptionReal(kOptValue) : nullptr;
    double value = 0.0;
    if (given) {
        value = *given;
    } else {
        for (std::int64_t i = 0; i < n; ++i) value += g[static_cast<std::size_t>(i)] * last.coefficients[i];
    }
    const double t = stdError > 0.0 ? value / stdError : 0.0;
    const double signif = fForm ? TTail(t, static_cast<double>(last.degreesOfFreedom)) : ChiSquareTail(t * t, 1.0);

    if (p.Switch(kOptPrint)) {
        if (p.OptionGiven(kOptTitle))
            OutputPrintf("\n%s\n", p.OptionText(kOptTitle));
        else if (given)
            OutputPrintf("\nSummary of Function of Coefficients\n");
        else
            OutputPrintf("\nSummary of Linear Combination of Coefficients\n");
        if (byVector) {
            OutputPrintf("\n");
        } else {
            std::vector<RegressorTerm> terms;
            for (const std::int64_t i : listed.index) terms.push_back(last.terms[i]);
            PrintTermLagRanges(terms.data(), static_cast<std::int64_t>(terms.size()));
        }
        char format[32];
        CommonNumberFormatOf(10, format, 2, value, stdError);
        OutputPrintf("Value%16t%Y%36tt-Statistic%54t%12.5lg\n", format, value, t);
        OutputPrintf("Standard Error  %Y%36tSignif Level%57t%9.7lf\n\n", format, stdError, signif);
    }
    SetScalarVariable("%SUMLC", value);
    SetScalarVariable("%VARLC", variance);
    SetScalarVariable("%CDSTAT", t);
    SetScalarVariable("%SIGNIF", signif);
}

}  // namespace

std::span<const InstructionRecord> SummarizeInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SUMMARIZE", kOptions, "SUMMARIZE(options) function", InstrSummarize),
    };
    return kRecords;
}
