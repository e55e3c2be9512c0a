// FIND: optimises a value that the statements of its block compute. For each trial point
// the parameters are stored, the block's statements run and the goal expression is
// evaluated; the engine chooses the points. MAXIMUM hands the engine minus the value,
// ROOT its absolute value.
//
// Every run works on its own copy of the parameter set and frees all its work, also when
// a statement of the block raises an error.
#include "nonlinear/registration.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "eval/evaluator.h"
#include "language/blocks.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/view.h"
#include "language/variables.h"
#include "nonlinear/derivative.h"
#include "nonlinear/fdgradient.h"
#include "nonlinear/gridsearch.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/parmsets.h"
#include "nonlinear/search.h"
#include "regression/regresults.h"
#include "sources/himemory/himemory.h"

namespace {


// A choice option yields the position of the chosen word, counted from 1. METHOD's words stand in
// the order of the enum Method, so GRI gives 5. PMETHOD has no EVA, so there GRI gives 4 and
// RunFind has to translate it.
constexpr OptionDescriptor kOwnOptions[] = {
    {"METHOD", OptionKind::Choice, 0, "SIM GEN BFG EVA GRI", 1},
    {"PMETHOD", OptionKind::Choice, 0, "SIM GEN BFG GRI", 1},
    {"PARMSET", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"STDERRS", OptionKind::Switch, 0, nullptr, 0},
    {"HES", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"REJ", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ONL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"EST", OptionKind::Expression, 0, nullptr, 0},
    {"GRID", OptionKind::Object, kTypeVectorVectorReal, nullptr, 0},
};
// The optimiser options under the names FIND documents: ITERS, TRA and SUB.
constexpr auto kOptions = JoinOptions(
    kOwnOptions,
    WithOptionName(WithOptionName(WithOptionName(kOptimizerGroup, "ITERATIONS", "ITERS"), "TRACE", "TRA"), "SUBITERATIONS", "SUB"));
// The positions are looked up by name in the joined table, so the renamed optimiser options must
// be asked for as ITERS and TRA, and reordering the table needs no change here.
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptTra = OptionIndex(kOptions, "TRA");
constexpr auto kOptIters = OptionIndex(kOptions, "ITERS");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPmethod = OptionIndex(kOptions, "PMETHOD");
constexpr auto kOptPiters = OptionIndex(kOptions, "PITERS");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptParmset = OptionIndex(kOptions, "PARMSET");
constexpr auto kOptStderrs = OptionIndex(kOptions, "STDERRS");
constexpr auto kOptHes = OptionIndex(kOptions, "HES");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptRej = OptionIndex(kOptions, "REJ");
constexpr auto kOptOnl = OptionIndex(kOptions, "ONL");
constexpr auto kOptEst = OptionIndex(kOptions, "EST");
constexpr auto kOptGrid = OptionIndex(kOptions, "GRID");

const char kUsage[] = "FIND(options) MAX/MIN/ROOT expression";

// The values must keep the order of METHOD's words, since RunFind casts the option's number to
// them. They also index kMethodNames, whose slot 0 is a filler.
enum Method { kSimplex = 1, kGenetic = 2, kBfgs = 3, kEvaluate = 4, kGrid = 5 };
const char* const kMethodNames[] = {"", "Simplex", "Genetic", "BFGS", "Evaluation Only", "Grid Search"};

// What FindObjective needs for a trial point, handed through the engines as their untyped context
// pointer. A null est, rej or onl means that step is skipped. The goal is 1 for a maximum and -1
// for a root; other values minimise. use points at a local of RunFind and must be set before the
// first evaluation.
struct FindContext {
    FindSite site;
    ExpressionCode* est = nullptr;
    ExpressionCode* rej = nullptr;
    ExpressionCode* onl = nullptr;
    int goal = 0;
    ParameterSetInUse* use = nullptr;
};

// Evaluates a compiled expression and reads its result from the value stack as a double. The
// integer missing code is turned into MissingValue, so that it cannot pass for a large number; a
// result that is neither real nor integer counts as missing too.
double Value(ExpressionCode* code) {
    MemLevelScope level;
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeReal) return r.Real();
    if (type == kTypeInteger) return r.value == kIntegerMissing ? MissingValue : static_cast<double>(r.value);
    return MissingValue;
}

// The engines' objective, to be minimised. The parameters are stored first because ONL, REJ and
// the block all read them. A point refused by ONL or REJ returns MissingValue before the block's
// statements run.
double FindObjective(const double* point, void* context) {
    auto& c = *static_cast<FindContext*>(context);
    SetParameterValues(point, *c.use);
    if (c.onl) {
        const double v = Value(c.onl);
        // A missing ONL refuses the point, whereas a missing REJ below lets it through: ONL has to
        // be shown true, and so does REJ before it excludes anything.
        if (!IsValidValue(v) || v == 0.0) return MissingValue;
    }
    if (c.rej) {
        const double v = Value(c.rej);
        if (IsValidValue(v) && v != 0.0) return MissingValue;
    }
    const double v = RunFindBody(c.site);
    if (!IsValidValue(v)) return MissingValue;
    // A goal value of -3 becomes 3 for a maximum, 3 for a root and stays -3 for a minimum. For a
    // root the least possible result is therefore 0, reached at the root itself.
    return c.goal == 1 ? -v : c.goal == -1 ? std::fabs(v) : v;
}

// The gradient at xNew and, in the first iteration, hinv (HES, or the inverse of a
// diagonal of second differences).
void FindGradientAndScale(std::int64_t j, OptimizerState& s, MATRIX* hes, FindContext& c) {
    const std::int64_t n = s.n;
    // HES seeds hinv as it stands, without being inverted. Both are packed symmetric arrays of
    // n(n+1)/2 elements, so n = 3 copies 6 doubles. Later iterations leave hinv to the BFGS
    // update.
    if (j == 1 && hes) {
        const auto* h = static_cast<const double*>(MATRIX::CheckedData(hes, n, n));
        std::memcpy(s.hinv, h, static_cast<std::size_t>(n * (n + 1) / 2) * sizeof(double));
    }
    ForwardDifferenceGradient(s, FindObjective, &c, j == 1 && !hes);
    // The differencing stores shifted points through FindObjective, so the parameters are put back
    // to xNew before other code reads them.
    SetParameterValues(s.xNew, *c.use);
}

// Starts from s.xNew and leaves the coefficients and covariance in r. Each iteration takes the
// gradient, updates hinv from the second iteration on, makes a step and saves the point and
// gradient for the next update. With constraints, the update, step, report and covariance all
// switch to their restricted forms together.
void RunBfgs(OptimizerState& s, MATRIX* hes, FindContext& c, RegResults& r) {
    ParameterSetInUse& use = *c.use;
    const std::int64_t n = s.n;
    const bool restricted = HasConstraints(use);
    AllocOptimizerWork(s, n, false);
    s.status = kRunning;
    // EST is evaluated for its effects and its value is dropped. It runs before the first F, so
    // that F already reflects what it sets.
    if (c.est) Value(c.est);
    double F = FindObjective(s.xNew, &c);
    for (std::int64_t j = 1; j <= s.iterLimit; ++j) {
        std::memcpy(s.x, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(s.xAfter, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
        // EST may change what the objective reads, so F is computed again at the same point;
        // otherwise the step would start from a value that belongs to the previous state. The
        // first iteration had this done before the loop.
        if (j > 1 && c.est) {
            Value(c.est);
            F = FindObjective(s.xNew, &c);
        }
        FindGradientAndScale(j, s, hes, c);
        // The update compares this gradient and point with those saved at the end of the previous
        // iteration, which do not exist yet when j is 1.
        if (j > 1) {
            if (restricted) RestrictedBfgsUpdate(s, use);
            else BfgsUpdate(s, &c);
        }
        const double old = F;
        if (restricted) RestrictedStep(F, FindObjective, s, use, &c);
        else BfgsStep(F, FindObjective, s, &c);
        // These three copies must keep their order: the gradient is saved before the next
        // iteration overwrites it, and xAfter moves to xPrev before it takes the new point.
        std::memcpy(s.gradPrev, s.gradient, static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(s.xPrev, s.xAfter, static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(s.xAfter, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
        s.itersDone = j;
        if (s.printIterations) {
            if (restricted) ReportRestrictedIteration(use, s);
            else ReportOptimizerIteration(s, old, F);
        }
        // Tested after itersDone is set and the report is made, so the iteration that ends the run
        // is counted and shown as well.
        if (s.status != kRunning) break;
    }
    std::memcpy(r.coefficients, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
    if (restricted) {
        CheckConstraintsMet(use, s);
        RestrictedCovariance(r.covariance, use, s);
    } else std::memcpy(r.covariance, s.hinv, static_cast<std::size_t>(n * (n + 1) / 2) * sizeof(double));
}

// Builds one axis per parameter from GRID, a vector of n vectors, and raises an error if a member
// is missing, undimensioned or empty. The axes point at the members' own data instead of copying
// it, so those vectors must stay in place while the search runs.
std::vector<GridAxis> GridAxes(MATRIX* grid, std::int64_t n) {
    if (!grid) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!grid->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, grid->Name());
    // A vector may lie as a row or a column, so its length is the larger dimension: 1 by 3 counts
    // as 3 and fits three parameters. Other shapes must have n rows and at most one column.
    const std::int64_t length = grid->shape == kShapeVector ? std::max(grid->rows, grid->columns) : grid->rows;
    const std::int64_t second = grid->shape == kShapeVector ? 1 : grid->columns;
    if (length != n || (second != 0 && second != 1)) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, n, std::int64_t{1}, length, second);
    std::vector<GridAxis> axes(static_cast<std::size_t>(n));
    auto** members = static_cast<MATRIX**>(grid->data);
    for (std::int64_t i = 0; i < n; ++i) {
        MATRIX* v = members[i];
        if (!v) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!v->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, v->Name());
        // An empty axis would leave nothing to try.
        const std::int64_t count = MATRIX::ElementCount(v);
        if (count < 1) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, std::int64_t{1}, std::int64_t{1}, count, std::int64_t{1});
        axes[static_cast<std::size_t>(i)] = {static_cast<const double*>(v->data), 0, count};
    }
    return axes;
}

// One pass of a method from the coefficients; the best point becomes the coefficients
// and is stored into the parameters.
void RunPass(int method, OptimizerState& s, MATRIX* hes, std::vector<GridAxis>& axes, FindContext& c,
             RegResults& r) {
    const std::int64_t n = s.n;
    // The coefficients are both input and output of a pass, which is how the main method continues
    // from the point the preliminary one reached.
    std::memcpy(s.xNew, r.coefficients, static_cast<std::size_t>(n) * sizeof(double));
    s.objective = FindObjective;
    switch (method) {
        case kSimplex: {
            MemLevelScope level;
            SimplexWork work;
            BuildInitialSimplex(n, r.coefficients, work, false);
            // The best point is copied out while level and work are still in scope, since it may
            // lie in storage that goes with them.
            const double* best = RunSimplex(work, s, FindObjective, 0, &c);
            std::memcpy(r.coefficients, best, static_cast<std::size_t>(n) * sizeof(double));
            break;
        }
        case kGenetic: {
            MemLevelScope level;
            GeneticWork work;
            PrepareGeneticWork(work, n, s);
            std::vector<double> start(r.coefficients, r.coefficients + n);
            RunGenetic(work, s, start.data(), FindObjective, 0, &c);
            std::memcpy(r.coefficients, work.bestVector, static_cast<std::size_t>(n) * sizeof(double));
            break;
        }
        case kBfgs:
            RunBfgs(s, hes, c, r);
            break;
        case kGrid:
            // With no usable grid point the start values stay.
            RunGridSearch(axes, s, FindObjective, &c, r.coefficients);
            break;
        // Evaluation Only ends up here: the coefficients stay at the start values, and RunFind's
        // closing evaluation supplies the function value.
        default:
            break;
    }
    // The last point an engine tried need not be its best, so the best one is stored explicitly.
    SetParameterValues(r.coefficients, *c.use);
}

// Runs one FIND: reads the options, binds a private parameter set, makes the optional preliminary
// pass and the main pass, then evaluates once more at the result, reports and publishes.
void RunFind(const FindSite& site) {
    const InstructionView p;
    // The block's statements parse instructions of their own: everything needed from the
    // option field is read now.
    const int method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : kSimplex;
    const int pmethodChoice = p.OptionInteger(kOptPmethod) > 0 ? static_cast<int>(p.OptionInteger(kOptPmethod)) : 1;
    // GRI is the fourth word of PMETHOD but 5 in the enum; 1 to 3 agree in both.
    const int pmethod = pmethodChoice == 4 ? kGrid : pmethodChoice;
    // Without PITERS the count is 0 and the preliminary pass is skipped, whatever PMETHOD says.
    const std::int64_t piters = p.OptionInteger(kOptPiters) == kIntegerNotGiven ? 0 : p.OptionInteger(kOptPiters);
    const std::int64_t iters = p.OptionInteger(kOptIters) == kIntegerNotGiven ? 100 : p.OptionInteger(kOptIters);
    const bool print = p.Switch(kOptPrint), vcv = p.Switch(kOptVcv), stderrs = p.Switch(kOptStderrs);
    const bool trace = p.Switch(kOptTra);
    const double* cvcrit = p.OptionGiven(kOptCvcrit) ? p.OptionReal(kOptCvcrit) : nullptr;
    PARMSET* chosen = p.GivenObject<PARMSET>(kOptParmset);
    // A PARMSET that was named but has no object is an error, so the run does not silently fall
    // back to the default set.
    if (p.OptionGiven(kOptParmset) && !chosen) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    MATRIX* hes = p.GivenObject<MATRIX>(kOptHes);
    MATRIX* grid = p.GivenObject<MATRIX>(kOptGrid);
    // Held as a string of its own because the report uses it after the block's statements have
    // replaced the option field.
    const std::string title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle) : "FIND Optimization";

    FindContext c;
    c.site = site;
    c.goal = site.goal;
    c.rej = p.GivenCode(kOptRej);
    c.onl = p.GivenCode(kOptOnl);
    c.est = p.GivenCode(kOptEst);

    // The run's own set, deleted however the run ends.
    std::unique_ptr<PARMSET> working(NewPARMSET(kPoolPermanent));
    ClearParameterSet(working.get());
    AppendParameterSet(working.get(), chosen ? chosen : DefaultParameterSet());
    ParameterSetInUse use;
    BindParameterSet(working.get(), use);
    c.use = &use;
    const std::int64_t n = use.n;
    RegResults r;
    PrepareParameterResults(r, use);

    OptimizerState s;
    StartOptimizerState(s);
    s.n = n;
    // One buffer is cut into four arrays of n: for n = 3, xNew starts at 0, step at 3, x at 6 and
    // direction at 9. s only borrows them, so points must outlive both passes.
    std::vector<double> points(static_cast<std::size_t>(4 * n));
    s.xNew = points.data();
    s.step = s.xNew + n;
    s.x = s.step + n;
    s.direction = s.x + n;
    s.lastStep = 1.0;
    s.distanceScale = s.marquardtStart;
    s.negateReport = site.goal == 1 ? 1 : 0;
    s.printIterations = trace ? 1 : 0;
    if (cvcrit && IsValidValue(*cvcrit)) s.cvCrit = *cvcrit;

    std::vector<GridAxis> axes;
    // The grid is checked before the first trial point. PMETHOD=GRI therefore needs a valid GRID
    // even when PITERS is 0.
    if (method == kGrid || pmethod == kGrid) axes = GridAxes(grid, n);

    if (piters != 0) {
        s.iterLimit = piters;
        RunPass(pmethod, s, hes, axes, c, r);
    }
    s.iterLimit = iters;
    RunPass(method, s, hes, axes, c, r);

    ReadParameterValues(r.coefficients, use);
    // Runs the block again at the final point, so that the variables its statements set belong to
    // the reported result and not to the last trial.
    double F = FindObjective(r.coefficients, &c);
    // Undoes the sign change made for a maximum: a value of 3 came back as -3 and is reported as
    // 3. A root keeps its absolute value.
    if (site.goal == 1 && IsValidValue(F)) F = -F;
    // Stored again because the block has just run and its statements may have assigned to a
    // parameter.
    SetParameterValues(r.coefficients, use);
    // Decided by the main method alone; a BFGS preliminary pass followed by another method reports
    // no covariance.
    r.hasCovariance = method == kBfgs ? 1 : 0;
    r.functionValue = F;

    NonlinearReport spec;
    spec.title = title.c_str();
    spec.method = kMethodNames[method];
    spec.print = print;
    // Written as a negated test so that a NaN also counts as no root. An absolute value of 0.0005
    // passes, 0.002 does not.
    spec.rootNotFound = site.goal == -1 && !(std::fabs(F) <= 0.001);
    spec.convergenceLines = method != kSimplex && method != kGrid;
    spec.standardErrors = method == kBfgs && stderrs;
    spec.value = F;
    ShowNonlinearReport(r, s, spec);
    RegResults::SetReservedVariables(r, vcv, kPublishCoefficients | kPublishStdErrors | kPublishSaveLast);
    PublishOptimizerResults(s, use, F);
}

// The FIND word outside a block: its block is compiled first, and the compiled code
// calls RunFind.
void InstrFind() {
    BeginFindBlock();
}

}  // namespace

std::span<const InstructionRecord> FindInstructionRecords() {
    // Static, because the returned span refers to this array after the function has ended.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FIND", kOptions, kUsage, InstrFind),
    };
    return kRecords;
}

// RunFind is local to this file, so the code that executes a compiled FIND block reaches it
// through this registration.
void InstallFindRunner() {
    SetFindRunner(RunFind);
}
