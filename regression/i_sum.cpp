// SUMMARIZE: the value, standard error, t statistic and significance level of a linear
// combination of the last regression's coefficients, or of a function of them (the delta
// method, with the function's derivatives taken analytically or by central differences).
//
// The function is written in the coefficients as %BETA(1), %BETA(2) ... or, with PARMSET,
// in the parameters of a set, which take the coefficients in order.
#include "regression/registration.h"

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_3xx.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "eval/gradient.h"
#include "eval/hooks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "sources/himemory/himemory.h"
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

// Turns each request into one vector g with an element per coefficient, then takes the variance as
// g'Vg times a scale, with V the stored covariance. A function supplies its derivatives as g,
// VECTOR supplies the weights directly, and a list of regressors gives weight 1 to each one named;
// they are considered in that order. Evaluating a function first loads the coefficients into the
// cells it reads, so its value and derivatives belong to the estimates. From value and variance
// follow the t statistic and its significance, which are printed on request and stored in
// variables in either case.
const char kUsage[] = "SUMMARIZE(options) function";

constexpr OptionDescriptor kOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"FORM", OptionKind::Choice, 0, "F CHI", 0},
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"ALL", OptionKind::Switch, 0, nullptr, 0},
    {"VECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VALUE", OptionKind::Real, 0, nullptr, 0},
    {"NUMERICAL", OptionKind::Switch, 0, nullptr, 0},
    {"PARMSET", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"DERIVES", OptionKind::Object, kTypeVectorReal, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptScale = OptionIndex(kOptions, "SCALE");
constexpr auto kOptForm = OptionIndex(kOptions, "FORM");
constexpr auto kOptEntries = OptionIndex(kOptions, "ENTRIES");
constexpr auto kOptAll = OptionIndex(kOptions, "ALL");
constexpr auto kOptVector = OptionIndex(kOptions, "VECTOR");
constexpr auto kOptValue = OptionIndex(kOptions, "VALUE");
constexpr auto kOptNumeric = OptionIndex(kOptions, "NUMERICAL");
constexpr auto kOptParmset = OptionIndex(kOptions, "PARMSET");
constexpr auto kOptDerives = OptionIndex(kOptions, "DERIVES");

// The function written after the options, compiled; null when the rest of the statement
// is empty.
ExpressionCode* ReadFunction() {
    TextSource* source = CurrentSource();
    if (!source) return nullptr;
    const int c = source->NextNonBlank();
    // A line end or the end of the input means no function was written, which is not an error: the
    // weights then come from VECTOR, ALL or the regressor card.
    if (c == '\n' || c < 0) return nullptr;
    const CompileResult r = CompileExpression(CompileContext::General, kTypeReal, *source);
    if (!r.code) AbandonInstruction();
    // The expression has to use up the statement; text left behind it is a syntax error and is not
    // ignored.
    const int after = source->NextNonBlank();
    if (after != '\n' && after >= 0) RaiseSyntaxErrorHere(Msg::SyntaxError, kUsage);
    return r.code;
}

// A cell set to another value for one evaluation and put back exactly, also when the
// evaluation fails.
struct CellChange {
    double* cell;
    double saved;
    // The old value is read in the initialiser list, before the body overwrites the cell.
    CellChange(double* c, double value) : cell(c), saved(*c) { *cell = value; }
    // Writes back the saved number instead of undoing the step by arithmetic, because (x + h) - h
    // can differ from x in the last digits.
    ~CellChange() { *cell = saved; }
    // A copy would restore the cell a second time, possibly over a later change.
    CellChange(const CellChange&) = delete;
    CellChange& operator=(const CellChange&) = delete;
};

double FunctionValue(ExpressionCode* code) {
    // The result entry is read while this memory level is still open.
    MemLevelScope level;
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeInteger) return static_cast<double>(r.value);
    // A result that is neither integer nor real counts as missing.
    return type == kTypeReal ? r.Real() : MissingValue;
}

// The cells the function is differentiated in, holding the coefficients: the set's
// parameters with PARMSET, else the elements of %BETA.
std::vector<double*> CoefficientCells(const InstructionView& p, const RegResults& last) {
    const std::int64_t n = last.regressors;
    // At least one element, so that data() has storage behind it even for a regression without
    // coefficients.
    std::vector<double*> cells(static_cast<std::size_t>(n > 0 ? n : 1), nullptr);
    if (p.OptionGiven(kOptParmset)) {
        auto* set = p.OptionObject<EObject>(kOptParmset);
        const auto bind = EvaluatorHooks().bindParameterCells;
        if (!set || !bind) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        const std::int64_t count = bind(set, last.coefficients, n, cells.data());
        // Every coefficient needs its own cell, so a set of another size is refused: 3 parameters
        // cannot stand for 4 coefficients.
        if (count != n) RaiseErrorHere(Msg::ParameterSetHasParameters, count, n);
    } else {
        // Reloads %BETA from the last regression, so that values assigned to it since then do not
        // shift the point of evaluation. The cell addresses are taken only after this assignment.
        SetMatrixVariable("%BETA", n, 1, last.coefficients);
        auto* beta = static_cast<MATRIX*>(FindSymbolOfType("%BETA", kTypeVectorReal));
        auto* data = beta ? static_cast<double*>(MATRIX::CheckedData(beta, n, 1)) : nullptr;
        if (!data) AbandonInstruction();
        for (std::int64_t i = 0; i < n; ++i) cells[static_cast<std::size_t>(i)] = data + i;
    }
    return cells;
}

// The function's value and its derivatives g in the coefficients. With numerical
// derivatives the step of coefficient i is 1e-4 of its standard error (its variance
// taken with the scale the reported variance gets); a coefficient without variance
// gets derivative 0.
double FunctionGradient(const InstructionView& p, const RegResults& last, ExpressionCode* code, double scale,
                        std::vector<double>& g) {
    const std::int64_t n = last.regressors;
    // Needed in both branches, and before any evaluation, because it also puts the coefficients in
    // the cells.
    const std::vector<double*> cells = CoefficientCells(p, last);
    if (!p.Switch(kOptNumeric)) {
        MemLevelScope level;
        Word type = 0;
        EvaluateWithGradient(&type, code, cells.data(), n, g.data());
        const ValueStackEntry& r = ResultEntry();
        return type == kTypeInteger ? static_cast<double>(r.value) : type == kTypeReal ? r.Real() : MissingValue;
    }
    const double value = FunctionValue(code);
    for (std::int64_t i = 0; i < n; ++i) {
        // The covariance is a packed triangle stored row by row, with the diagonal at i(i+1)/2 +
        // i: positions 0, 2, 5 and so on.
        const double variance = last.covariance[i * (i + 1) / 2 + i] * scale;
        // A scaled variance of 0.04 means a standard error of 0.2 and a step of 0.00002. Tying the
        // step to the standard error suits coefficients of very different size.
        const double h = variance > 0.0 ? 1e-4 * std::sqrt(variance) : 0.0;
        double& d = g[static_cast<std::size_t>(i)];
        d = 0.0;
        if (h == 0.0) continue;
        double* cell = cells[static_cast<std::size_t>(i)];
        const double at = *cell;
        double up = 0.0, down = 0.0;
        {
            // The inner block ends the change before the downward step begins, so just one
            // coefficient is moved, and in one direction, at a time.
            const CellChange change(cell, at + h);
            up = FunctionValue(code);
        }
        {
            const CellChange change(cell, at - h);
            down = FunctionValue(code);
        }
        // The central difference (up - down) / 2h. For the square of a coefficient at 3 with h =
        // 0.01: (9.0601 - 8.9401) / 0.01 * 0.5 = 6.
        d = (up - down) / h * 0.5;
    }
    return value;
}

void InstrSummarize() {
    const InstructionView p;
    // Read before the last regression is looked at, since the presence of a function decides what
    // that regression must provide.
    ExpressionCode* function = ReadFunction();
    const bool byVector = p.OptionGiven(kOptVector), all = p.Switch(kOptAll);
    const RegResults& last = LastRegression();
    // A function, VECTOR or ALL needs just the coefficients; picking regressors from a card asks
    // for a testable result.
    const int needed = byVector || all || function ? kResultCoefficients : kResultTestable;
    if ((last.flags & needed) == 0) RaiseErrorHere(Msg::NoLastRegression);
    const std::int64_t n = last.regressors;
    // Decides two things together: whether the variance must carry the residual variance, and
    // whether significance comes from the t or the chi-square distribution.
    const bool fForm = UseFForm(p.OptionInteger(kOptForm), p.Switch(kOptScale));
    // The stored covariance of a least-squares fit is (X'X)^-1: it needs the residual
    // variance in either form.
    const double scale = fForm || last.statisticForm == 1 ? last.residualVariance : 1.0;

    std::vector<double> g(static_cast<std::size_t>(n > 0 ? n : 1), 0.0);
    CoefficientTest listed;
    double functionValue = 0.0;
    if (function) {
        functionValue = FunctionGradient(p, last, function, scale, g);
        // DERIVES is filled only when a function was given; the other forms have no derivatives to
        // store.
        if (p.OptionGiven(kOptDerives)) p.StoreArrayOption(kOptDerives, n, 1, g.data());
    } else if (byVector) {
        const auto* weights = static_cast<const double*>(MATRIX::CheckedData(p.OptionObject<MATRIX>(kOptVector), n, 1));
        if (!weights) AbandonInstruction();
        g.assign(weights, weights + n);
    } else {
        if (all)
            AllCoefficientIndices(listed);
        else
            CoefficientsFromRegressorCard(listed, p.OptionInteger(kOptEntries));
        // Assigned, not added, so an index listed twice still has weight 1. With four
        // coefficients, indices 1 and 2 give g = (0, 1, 1, 0) and the value is the sum of those
        // two.
        for (const std::int64_t i : listed.index) g[static_cast<std::size_t>(i)] = 1.0;
    }

    // With packed covariance 0.04, 0.01, 0.09 and g = (1, 1) the form is 0.04 + 2 * 0.01 + 0.09 =
    // 0.15 before scaling.
    double variance = QuadFormPacked(last.covariance, g.data(), static_cast<long>(n)) * scale;
    // Rounding can leave a tiny negative number, whose root would be NaN; the negated test turns a
    // NaN into 0 too.
    if (!(variance > 0.0)) variance = 0.0;
    const double stdError = std::sqrt(variance);
    const double* given = p.OptionGiven(kOptValue) ? p.OptionReal(kOptValue) : nullptr;
    double value = 0.0;
    // VALUE replaces only the value; the variance still comes from g.
    if (given) {
        value = *given;
    } else if (function) {
        value = functionValue;
    } else {
        for (std::int64_t i = 0; i < n; ++i) value += g[static_cast<std::size_t>(i)] * last.coefficients[i];
    }
    // Without a standard error t is set to 0, which in the chi-square form gives a significance of
    // 1 instead of a division by zero.
    const double t = stdError > 0.0 ? value / stdError : 0.0;
    // The square of t has one degree of freedom in the chi-square form: t = 1.96 gives 3.84 and a
    // significance of about 0.05.
    const double signif = fForm ? TTail(t, static_cast<double>(last.degreesOfFreedom)) : ChiSquareTail(t * t, 1.0);

    if (p.Switch(kOptPrint)) {
        if (p.OptionGiven(kOptTitle))
            OutputPrintf("\n%s\n", p.OptionText(kOptTitle));
        else if (given || function)
            OutputPrintf("\nSummary of Function of Coefficients\n");
        else
            OutputPrintf("\nSummary of Linear Combination of Coefficients\n");
        // The list of indices is empty in these two cases, so there are no regressors to print.
        if (byVector || function) {
            OutputPrintf("\n");
        } else {
            std::vector<RegressorTerm> terms;
            for (const std::int64_t i : listed.index) terms.push_back(last.terms[i]);
            PrintTermLagRanges(terms.data(), static_cast<std::int64_t>(terms.size()));
        }
        char format[32];
        // One format is worked out from both numbers, so that the value and its standard error are
        // printed alike.
        CommonNumberFormatOf(10, format, 2, value, stdError);
        OutputPrintf("Value%16t%Y%36tt-Statistic%54t%12.5lg\n", format, value, t);
        OutputPrintf("Standard Error  %Y%36tSignif Level%57t%9.7lf\n\n", format, stdError, signif);
    }
    // Set whether or not PRINT is on, so later instructions can use the results of a silent run.
    SetScalarVariable("%SUMLC", value);
    SetScalarVariable("%VARLC", variance);
    SetScalarVariable("%CDSTAT", t);
    SetScalarVariable("%SIGNIF", signif);
}

}  // namespace

std::span<const InstructionRecord> SummarizeInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SUMMARIZE", kOptions, kUsage, InstrSummarize),
    };
    return kRecords;
}
