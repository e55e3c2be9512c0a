// DSGE: a model of formulas in its endogenous series, with leads (expectations) and lags,
// turned into a linear rational-expectations system and solved into the state-space form
// x(t) = A x(t-1) + Z + F e(t). For a nonlinear model the steady state is found by Newton
// steps first and the equations are linearised or log-linearised around it by automatic
// differentiation. The linear components can also be written out, or given and solved.
//
// While the handler runs, the listed series read the values it works with (the steady
// state, or the expansion point of each timing) through element callbacks; the series'
// own callbacks are put back however the instruction ends.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/messages_13xx.h"
#include "core/messages_19xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "eval/gradient.h"
#include "eval/opcodes.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/optimizer.h"
#include "numeric/lu.h"
#include "numeric/qrsvd.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"
#include "tsmodels/dsge_layout.h"
#include "tsmodels/dsge_solve.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

namespace {

const char kUsage[] = "DSGE(options) series[<<start] ...";


// In a Choice row the words are numbered from one, so the default 1 picks the first word. The FORM
// choice is cast straight to DsgeForm in InstrDsge, so the order of its words has to agree with
// that enumeration.
constexpr OptionDescriptor kOptions[] = {
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"INITIAL", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"ITERS", OptionKind::Integer, 0, nullptr, 50},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"EXPAND", OptionKind::Choice, 0, "NONE LINEAR LOGLINEAR", 1},
    {"A", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"F", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"Z", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"ETZ", OptionKind::Object, kTypeVectorRectReal, nullptr, 0},
    {"CUTOFF", OptionKind::Real, 0, nullptr, 0},
    {"STEADY", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"TRACE", OptionKind::Switch, 0, nullptr, 0},
    {"SOLVEBY", OptionKind::Choice, 0, "LU SVD", 1},
    {"ANALYZE", OptionKind::Choice, 0, "FULL OUTPUT INPUT", 1},
    {"FORM", OptionKind::Choice, 0, "SIMPLE SECOND FIRST", 1},
    {"COMPONENTS", OptionKind::Object, kTypeVectorRectReal, nullptr, 0},
    {"DEFINE", OptionKind::Switch, 0, nullptr, 0},
    {"CONTROLS", OptionKind::Integer, 0, nullptr, 0},
    {"ROOTS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"XSS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
};
// The indexes are found by option name, so they follow the table when rows are added or moved.
constexpr auto kOptModel = OptionIndex(kOptions, "MODEL");
constexpr auto kOptInitial = OptionIndex(kOptions, "INITIAL");
constexpr auto kOptIters = OptionIndex(kOptions, "ITERS");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptExpand = OptionIndex(kOptions, "EXPAND");
constexpr auto kOptA = OptionIndex(kOptions, "A");
constexpr auto kOptF = OptionIndex(kOptions, "F");
constexpr auto kOptZ = OptionIndex(kOptions, "Z");
constexpr auto kOptEtz = OptionIndex(kOptions, "ETZ");
constexpr auto kOptCutoff = OptionIndex(kOptions, "CUTOFF");
constexpr auto kOptSteady = OptionIndex(kOptions, "STEADY");
constexpr auto kOptTrace = OptionIndex(kOptions, "TRACE");
constexpr auto kOptSolveby = OptionIndex(kOptions, "SOLVEBY");
constexpr auto kOptAnalyze = OptionIndex(kOptions, "ANALYZE");
constexpr auto kOptForm = OptionIndex(kOptions, "FORM");
constexpr auto kOptComponents = OptionIndex(kOptions, "COMPONENTS");
constexpr auto kOptControls = OptionIndex(kOptions, "CONTROLS");
constexpr auto kOptRoots = OptionIndex(kOptions, "ROOTS");
constexpr auto kOptXss = OptionIndex(kOptions, "XSS");

// One-based places in the EXPAND word list: LOGLINEAR is the third word, hence 3. Reordering the
// words in kOptions means changing these constants too, and the same holds for ANALYZE and SOLVEBY
// below.
constexpr int kExpandNone = 1, kExpandLinear = 2, kExpandLog = 3;
constexpr int kAnalyzeFull = 1, kAnalyzeOutput = 2, kAnalyzeInput = 3;
constexpr int kSolveSvd = 2;

// One equation of the model: its code, the name shown in messages, and whether it is an
// identity (an equation that is not carries a shock of its own).
struct Equation {
    // Nothing here frees the code. It belongs to the member's own formula, or to the temporary
    // formula that ModelEquations builds for a linear equation.
    ExpressionCode* code = nullptr;
    std::string name;
    bool identity = false;
};

// One listed variable.
struct Variable {
    // Filled by ParseVariable and compared by address, both to detect duplicates and to match
    // references found in the code.
    SERIES* series = nullptr;
    // The missing value means that no start was given, so an explicit start of 0 still counts as
    // one.
    double start = MissingValue;  // the start value paired with it, when given
    // Both are kept as non-negative distances. Timings elsewhere are signed, with lags positive
    // and leads negative. Starting from 0 means the current timing always has a cell.
    long lag = 0, lead = 0;
    // The cells its entries read during the linearisation, by timing from -lead to lag,
    // and the steady-state value.
    std::vector<double> cells;
    double steady = 0.0;
    // The index is the timing shifted by the lead. With lead 2 and lag 1 there are four cells:
    // timing -2 is cell 0, timing 0 is cell 2 and timing 1 is cell 3. A timing outside that range,
    // or a call before the cells are filled, gives the steady-state value instead. The address
    // returned is kept by callers, so cells must not be resized while it is in use.
    double* Cell(long timing) {
        const long i = timing + lead;
        return i >= 0 && i < static_cast<long>(cells.size()) ? &cells[static_cast<std::size_t>(i)] : &steady;
    }
};

// What the element callbacks read: the steady state, or the cell of each timing.
struct Redirect {
    Variable* variable = nullptr;
    // This points to a flag in the handler, so one assignment there switches every listed series
    // from the steady state to the cells without touching the callbacks.
    const bool* expansion = nullptr;
    Entry base = 1;
};

// The timing is the base entry less the entry asked for. With base 1, entry 0 is timing 1 (one
// lag) and entry 3 is timing -2 (two leads). While the flag is off, every entry gives the same
// steady-state address, so all timings of a variable count as one unknown.
double* RedirectedEntry(void* argument, Entry entry) {
    auto* r = static_cast<Redirect*>(argument);
    if (!*r->expansion) return &r->variable->steady;
    return r->variable->Cell(static_cast<long>(r->base - entry));
}

// Points the listed series at the handler's values and puts their own callbacks and the
// current entry back when it goes out of scope, after an error or a break as well.
class SeriesRedirection {
public:
    // The callbacks receive addresses of elements of redirects_ and variables. That is why
    // redirects_ gets its full size before the loop, and why the caller must not grow or move
    // variables while this object lives.
    SeriesRedirection(std::vector<Variable>& variables, const bool* expansion, Entry base)
        : savedEntry_(CurrentEntry), redirects_(variables.size()) {
        for (std::size_t i = 0; i < variables.size(); ++i) {
            SERIES* s = variables[i].series;
            saved_.push_back({s, s->elementCallback, s->callbackArgument});
            redirects_[i] = Redirect{&variables[i], expansion, base};
            s->elementCallback = RedirectedEntry;
            s->callbackArgument = &redirects_[i];
        }
        // With the current entry at the base, an unlagged reference in the model's code comes out
        // as timing 0 in RedirectedEntry.
        CurrentEntry = base;
    }
    // Restoring in reverse order means that the callback saved first for a series is also the one
    // put back last.
    ~SeriesRedirection() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->series->elementCallback = it->callback;
            it->series->callbackArgument = it->argument;
        }
        CurrentEntry = savedEntry_;
    }
    // A copy would restore the callbacks a second time, while the series still pointed into the
    // redirects_ of the first object.
    SeriesRedirection(const SeriesRedirection&) = delete;
    SeriesRedirection& operator=(const SeriesRedirection&) = delete;

private:
    struct Saved {
        SERIES* series;
        SeriesElementFn callback;
        void* argument;
    };
    Entry savedEntry_;
    std::vector<Redirect> redirects_;
    std::vector<Saved> saved_;
};

// The lines that follow an error message: which formula, which derivative, which
// iteration.
void FormulaContext(void* argument) {
    OutputPrintf("Error was in FRML %s\n", static_cast<const Equation*>(argument)->name.c_str());
}

struct DerivativeContext {
    const Variable* variable = nullptr;
    long timing = 0;
};
// Prints the name cut to 16 characters, followed by the signed timing, so a lead of one shows as
// {-1}.
void DerivativeContextLine(void* argument) {
    const auto* d = static_cast<const DerivativeContext*>(argument);
    char label[17] = {};
    std::snprintf(label, sizeof label, "%s", d->variable->series->Name());
    OutputPrintf("Taking derivative with respect to %s{%d}\n", label, static_cast<int>(d->timing));
}

// The argument is the address of the loop counter, so the line shows the iteration reached at the
// time of the error.
void IterationContext(void* argument) {
    OutputPrintf("On iteration %d of solution for steady state\n", *static_cast<const int*>(argument));
}

// The fields of the rest of the statement, separated by blanks outside brackets.
std::vector<std::string> ListFields() {
    // The list starts with one empty field that characters are appended to. A blank opens a new
    // field only when the last one has text, so runs of blanks make no empty fields. For example,
    // "y<<1.5  x{ 1 }" gives "y<<1.5" and "x{ 1 }". A start value therefore has to be joined to
    // its series without blanks outside brackets.
    std::vector<std::string> fields(1);
    TextSource* source = CurrentSource();
    int depth = 0;
    for (int c = source ? source->GetChar() : -1; c >= 0; c = source->GetChar()) {
        if (c == '\n' || c == ';') {
            // The terminator goes back to the source, so whatever reads on from there still sees
            // the end of the statement.
            source->PushChar(c);
            break;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        // The depth stops at zero, so a stray closing bracket cannot make later blanks look as if
        // they were inside brackets.
        if ((c == ')' || c == '}' || c == ']') && depth > 0) --depth;
        if (depth == 0 && (c == ' ' || c == '\t')) {
            if (!fields.back().empty()) fields.emplace_back();
            continue;
        }
        fields.back() += static_cast<char>(c);
    }
    // Trailing blanks, or a statement with no fields at all, leave one empty field at the end.
    if (fields.back().empty()) fields.pop_back();
    return fields;
}

// Evaluates a piece of a field once as the wanted type.
bool EvaluateText(const std::string& text, TypeCode wanted, TypeCode& type, Word value[2]) {
    // The text must be used up by one expression. Anything but a line end after it is a syntax
    // error, as is text that does not compile. The type of the result is handed back, and callers
    // still compare it with the one they wanted.
    StringSource source(text);
    CompileResult r = CompileExpression(CompileContext::ParameterField, wanted, source);
    const int after = source.NextNonBlank();
    if (!r.code || (after >= 0 && after != '\n')) RaiseSyntaxErrorHere(Msg::SyntaxError, kUsage);
    return EvaluateCodeOnce(r.code, type, value);
}

// A listed variable: a series, optionally followed by << and the start value of its
// steady state.
Variable ParseVariable(const std::string& field) {
    Variable v;
    // Without the mark, find gives npos and the whole field is taken as the series name.
    const std::size_t mark = field.find("<<");
    const std::string name = field.substr(0, mark);
    TypeCode type = 0;
    Word value[2] = {};
    if (name.empty() || !EvaluateText(name, kTypeSeriesReal, type, value) || type != kTypeSeriesReal || !value[0])
        RaiseErrorHere(Msg::IdentifierNotDefined, name.c_str());
    // For a series the value word holds its address, while for a real the same word holds the bits
    // of the number, as used for the start value below.
    v.series = reinterpret_cast<SERIES*>(value[0]);
    // A constant or a series with other than real elements cannot be an endogenous variable,
    // because its value has to be read and moved as a double.
    if (v.series->constant || v.series->number == kSeriesConstant || v.series->elementType != kElementReal)
        RaiseSyntaxErrorHere(Msg::SyntaxError, kUsage);
    if (mark != std::string::npos) {
        if (!EvaluateText(field.substr(mark + 2), kTypeReal, type, value) || type != kTypeReal)
            RaiseSyntaxErrorHere(Msg::SyntaxError, kUsage);
        v.start = std::bit_cast<double>(value[0]);
    }
    return v;
}

// The name a member is known by: its own, else the global variable bound to it, else its
// place in the model.
std::string MemberName(const EObject* object, std::int64_t index) {
    // The search of the symbol table compares addresses, not names, and takes the first match in
    // slot order. The name length is bounded because a name may fill its array with no terminator.
    if (const char* own = object->Name(); own && *own) return own;
    const EHashTable& table = GlobalSymbols();
    for (int i = 0; i < table.SlotCount(); ++i)
        for (const SymbolEntry* e = table.Slot(i); e; e = e->next)
            if (e->value == object) return std::string(e->name, strnlen(e->name, sizeof e->name));
    return "member " + std::to_string(index + 1);
}

// The code of each member: a formula's own, or for a linear equation the dependent
// variable less the sum of the terms (the equation's residual).
std::vector<Equation> ModelEquations(MODEL* model) {
    std::vector<Equation> equations;
    for (std::int64_t i = 0; i < model->count; ++i) {
        const ModelMember& m = model->members[i];
        Equation e;
        // The flag is read from the member's object whatever its kind, so formulas and linear
        // equations are treated alike when shocks are given out.
        e.identity = m.object && m.object->identity != 0;
        if (FRML* f = m.Formula()) {
            e.name = MemberName(f, i);
            // A formula with a dependent variable (a regression's fitted form) gives that
            // variable's value, not the equation's residual.
            if (f->dependent) RaiseErrorHere(Msg::DsgeSolvesFormulasWrittenAsZero, e.name.c_str());
            e.code = reinterpret_cast<ExpressionCode*>(FRML::Code(f));
        } else if (EQUATION* q = m.Equation()) {
            e.name = MemberName(q, i);
            // A linear equation needs its coefficients and a dependent variable before its
            // residual can be formed.
            if (q->termCount < 0 || !q->Coefficients() || !q->dependent) RaiseErrorHere(Msg::FormulaNotDefined, e.name.c_str());
            std::vector<EquationTerm> terms(static_cast<std::size_t>(q->termCount) + 1);
            std::vector<double> coefficients(terms.size());
            // The dependent variable goes first with coefficient 1 and each term follows with its
            // sign reversed. An equation y = 0.5 y{1} + 2 becomes y - 0.5 y{1} - 2, which is zero
            // when the equation holds, just like a formula in the model.
            terms[0].ref = TermRef::Series(q->dependent);
            coefficients[0] = 1.0;
            for (std::int64_t k = 0; k < q->termCount; ++k) {
                terms[static_cast<std::size_t>(k) + 1] = q->terms[k];
                coefficients[static_cast<std::size_t>(k) + 1] = -q->Coefficients()[k];
            }
            FRML* f = NewFRML(kPoolCurrentTemp);
            FRML::BuildLinear(f, static_cast<std::int64_t>(terms.size()), terms.data(), coefficients.data());
            e.code = reinterpret_cast<ExpressionCode*>(FRML::Code(f));
        }
        // A member that is neither a formula nor an equation also ends here, since no code was set
        // for it.
        if (!e.code) RaiseErrorHere(Msg::FormulaNotDefined, e.name.c_str());
        equations.push_back(std::move(e));
    }
    return equations;
}

// Walks the code for references to series at a constant timing: the series pushed, then
// the current entry or a constant lag of it, then the entry access.
template <class Visit>
void ForEachTimedReference(const ExpressionCode* code, Visit visit) {
    const Word* w = code->Words();
    // The first word is the length of the code in words. It bounds both the walk and the
    // look-ahead.
    const Word n = w[0];
    // The opcode is the low 32 bits of a word. Past the end the result is -1, so a pattern cut off
    // by the end of the code simply fails to match.
    auto opcodeAt = [&](Word i) { return i < n ? static_cast<std::int32_t>(w[i] & 0xffffffff) : -1; };
    for (Word i = ExpressionCode::kHeaderWords; i < n;) {
        const std::int32_t opcode = opcodeAt(i);
        // A pushed series takes three words: the opcode, the address and the type. What follows at
        // i + 3 tells whether the current entry or a constant lag is read. For a lag, the amount
        // is the operand at i + 4.
        if (opcode == op::kPushTyped && i + 2 < n && w[i + 2] == static_cast<Word>(kTypeSeriesReal)) {
            auto* series = reinterpret_cast<SERIES*>(w[i + 1]);
            if (opcodeAt(i + 3) == op::kPushEntry && opcodeAt(i + 4) == op::kSeriesEntry) {
                visit(series, 0L);
            } else if (opcodeAt(i + 3) == op::kPushInteger && opcodeAt(i + 5) == op::kLag &&
                       opcodeAt(i + 6) == op::kSeriesEntry) {
                visit(series, static_cast<long>(static_cast<std::int64_t>(w[i + 4])));
            }
        }
        // The walk steps past the opcode here and past its operands in the switch. The counts must
        // agree with the layout of the code for every opcode that has operands, otherwise an
        // operand would be taken for an opcode and references could be missed or made up.
        ++i;
        switch (opcode) {
        case op::kPushReal: case op::kPushInteger: case op::kSetTop: case op::kBeginWalk:
        case op::kCallFunction: case op::kSequence: case op::kPushArray:
            i += 1;
            break;
        case op::kPushTyped: case op::kPushLocal: case op::kPushLocalAddress: case op::kStoreElement:
            i += 2;
            break;
        case op::kPushString:
            // One word for the length, then the text rounded up to whole words: a length of 10
            // takes (10 + 7) / 8 = 2 words, so three words are skipped in all.
            i += 1 + (i < n ? (w[i] + 7) / 8 : 0);
            break;
        case op::kPushData:
            // The count includes its own word, so nothing is added to it here.
            i += i < n ? w[i] : 0;
            break;
        default:
            break;
        }
    }
}

// Reads each equation's largest lag and lead of every listed variable; 1315 for a series
// that is not listed.
void ScanTimings(const std::vector<Equation>& equations, std::vector<Variable>& variables) {
    for (const Equation& e : equations) {
        ForEachTimedReference(e.code, [&](SERIES* series, long timing) {
            // Constants need not be listed and have no timing to record, so they are passed over
            // before the search.
            if (!series || series->constant || series->number == kSeriesConstant || timing == 999) return;
            auto it = std::find_if(variables.begin(), variables.end(), [&](const Variable& v) { return v.series == series; });
            if (it == variables.end()) RaiseErrorHere(Msg::SeriesUsedByModel, series->Name());
            // A reference x{2} raises the lag to 2 and x{-1} raises the lead to 1. A current
            // reference changes neither. The maxima run over all equations, so they give the full
            // span of cells the variable needs.
            it->lag = std::max(it->lag, timing);
            it->lead = std::max(it->lead, -timing);
        });
    }
}

// The equation's value and gradient with respect to the cells; 1313 when the value is
// missing.
double EvaluateEquation(Equation& e, double* const* cells, std::int64_t n, double* gradient) {
    // While this entry is alive, an error raised inside the evaluation is followed by the name of
    // the formula.
    const CleanupEntry context(FormulaContext, &e);
    MemLevelScope level;
    Word type = 0;
    // The cells are the same addresses that RedirectedEntry hands out for the series. The gradient
    // comes back in their order, so element i is the derivative for cells[i].
    EvaluateWithGradient(&type, e.code, cells, n, gradient);
    const ValueStackEntry& r = ResultEntry();
    // An integer result is accepted and converted. A result of any type other than integer or real
    // is treated as missing and raises the error below.
    const double value = type == kTypeInteger ? static_cast<double>(r.value) : type == kTypeReal ? r.Real() : MissingValue;
    if (!IsValidValue(value)) RaiseErrorHere(Msg::FormulaGivesMissingValue, e.name.c_str());
    return value;
}

// The steady state by Newton steps on the equations at the variables' values (with the
// log-linear expansion in the logs of the variables).
void SolveSteadyState(const InstructionView& p, std::vector<Equation>& equations, std::vector<Variable>& variables,
                      bool log) {
    const auto k = static_cast<std::int64_t>(variables.size());
    const std::int64_t iters = p.OptionInteger(kOptIters);
    const double* given = p.OptionReal(kOptCvcrit);
    // CVCRIT defaults to 1e-5 and is never taken below 1e-10, so a criterion of 0 does not ask for
    // an exact zero step.
    const double criterion = std::max(given ? *given : 1e-5, 1e-10);
    const bool trace = p.Switch(kOptTrace), svd = p.OptionInteger(kOptSolveby) == kSolveSvd;
    std::vector<double*> cells(static_cast<std::size_t>(k));
    // Each variable has a single cell here, because in a steady state all its leads and lags are
    // equal. Its derivative is then the sum over all timings.
    for (std::int64_t v = 0; v < k; ++v) cells[static_cast<std::size_t>(v)] = &variables[static_cast<std::size_t>(v)].steady;
    // The Jacobian is stored by columns, equation j and variable v at j + v * k. It is square
    // because InstrDsge has checked that there are as many variables as equations.
    std::vector<double> jacobian(static_cast<std::size_t>(k * k)), residual(static_cast<std::size_t>(k)),
        gradient(static_cast<std::size_t>(k));
    double step = MissingValue;
    bool converged = false;
    int iteration = 0;
    const CleanupEntry context(IterationContext, &iteration);
    // The count starts at 1 and stops short of ITERS, so ITERS=50 allows at most 49 steps and
    // ITERS=1 allows none.
    for (iteration = 1; iteration < iters; ++iteration) {
        PollUserBreak();
        if (trace) {
            OutputPrintf("\nBefore Iteration %d\n", iteration);
            for (const Variable& v : variables) OutputPrintf("%s%20t%lg\n", v.series->Name(), v.steady);
        }
        for (std::int64_t j = 0; j < k; ++j) {
            residual[static_cast<std::size_t>(j)] =
                EvaluateEquation(equations[static_cast<std::size_t>(j)], cells.data(), k, gradient.data());
            for (std::int64_t v = 0; v < k; ++v) {
                const double g = gradient[static_cast<std::size_t>(v)];
                if (!IsValidValue(g)) RaiseErrorHere(Msg::FormulaGivesMissingValue, equations[static_cast<std::size_t>(j)].name.c_str());
                // For logs the chain rule gives df/d(log x) = x df/dx. A derivative of 2 at x = 3
                // becomes 6, and the step solved for is then a change in the log.
                jacobian[static_cast<std::size_t>(j + v * k)] = log ? g * variables[static_cast<std::size_t>(v)].steady : g;
            }
        }
        // On both routes d ends as the solution of J d = residual, and it is subtracted below. The
        // copy matters because SolveLU overwrites its right-hand side.
        std::vector<double> d = residual;
        if (svd) {
            std::vector<double> s(static_cast<std::size_t>(k)), V(static_cast<std::size_t>(k * k)), u = jacobian;
            if (DecomposeSVD(u.data(), k, k, s.data(), V.data(), nullptr) != 0) RaiseErrorHere(Msg::SteadyStateCannotBeSolved, equations[0].name.c_str());
            // d = V diag(1/s) U' r over the singular values above 1e-8.
            std::vector<double> ur(static_cast<std::size_t>(k), 0.0);
            for (std::int64_t i = 0; i < k; ++i) {
                const double si = s[static_cast<std::size_t>(i)];
                // Directions with almost no singular value are left at zero instead of being
                // divided by it. A singular Jacobian, as with a redundant equation, still gives a
                // step here, while the LU route raises an error. The negated test also skips a
                // value that is not a number.
                if (!(std::fabs(si) > 1e-8)) continue;
                double sum = 0.0;
                for (std::int64_t r = 0; r < k; ++r) sum += u[static_cast<std::size_t>(r + i * k)] * residual[static_cast<std::size_t>(r)];
                ur[static_cast<std::size_t>(i)] = sum / si;
            }
            for (std::int64_t r = 0; r < k; ++r) {
                double sum = 0.0;
                for (std::int64_t i = 0; i < k; ++i) sum += V[static_cast<std::size_t>(r + i * k)] * ur[static_cast<std::size_t>(i)];
                d[static_cast<std::size_t>(r)] = sum;
            }
        } else {
            std::vector<long> pivots(static_cast<std::size_t>(k));
            std::vector<double> scales(static_cast<std::size_t>(k)), factors = jacobian;
            int ok = 0;
            DecomposeLU(factors.data(), k, pivots.data(), scales.data(), &ok);
            if (!ok || !SolveLU(factors.data(), d.data(), k, pivots.data(), scales.data(), 0)) {
                // The first equation, in pivot order, whose row is empty or whose pivot vanished.
                std::vector<std::int64_t> order(static_cast<std::size_t>(k));
                // Replays the row exchanges on the list 0..k-1, so that order[r] is the equation
                // that ended in row r. With pivots 2, 2, 2 the list 0 1 2 becomes 2 1 0 and then 2
                // 0 1. This lets the message name the equation and not the row.
                for (std::int64_t r = 0; r < k; ++r) order[static_cast<std::size_t>(r)] = r;
                for (std::int64_t r = 0; r < k; ++r)
                    std::swap(order[static_cast<std::size_t>(r)], order[static_cast<std::size_t>(std::clamp<long>(pivots[static_cast<std::size_t>(r)], 0, k - 1))]);
                // The equation in the last row is named when no row meets the tests below.
                std::int64_t bad = order[static_cast<std::size_t>(k - 1)];
                for (std::int64_t r = 0; r < k; ++r)
                    if (!(scales[static_cast<std::size_t>(r)] != 0.0) ||
                        !(std::fabs(factors[static_cast<std::size_t>(r + r * k)]) >= 1e-10)) {
                        bad = order[static_cast<std::size_t>(r)];
                        break;
                    }
                RaiseErrorHere(Msg::SteadyStateCannotBeSolved, equations[static_cast<std::size_t>(std::clamp<std::int64_t>(bad, 0, k - 1))].name.c_str());
            }
        }
        step = 0.0;
        for (std::int64_t v = 0; v < k; ++v) {
            const double dv = d[static_cast<std::size_t>(v)];
            // The step is the largest change of a single variable. In logs it is a relative
            // change, so the criterion does not depend on the units of the variables.
            step = std::max(step, std::fabs(dv));
            double& x = variables[static_cast<std::size_t>(v)].steady;
            // The log step multiplies, so x keeps its sign: with x = 2 and dv = 0.1 the new value
            // is 2 exp(-0.1), about 1.81. In levels it would be 1.9.
            x = log ? x * std::exp(-dv) : x - dv;
        }
        if (!IsValidValue(step)) RaiseErrorHere(Msg::FormulaGivesMissingValue, equations[0].name.c_str());
        // The test comes after the update, so the values kept include the last, small step.
        if (step < criterion) {
            converged = true;
            break;
        }
    }
    // Without a Newton step nothing was tested: the start values are kept, and no
    // convergence is claimed.
    if (iteration > 1 || iters >= 2) {
        // Failure to converge is only a warning. The handler goes on with the last values.
        if (!converged) ReportWarning(Msg::SteadyStateHasNotConverged, static_cast<long>(iters), step);
    }
    // Holds the size of the last step, or the missing value when no step was taken.
    SetScalarVariable("%CVCRIT", step);
    SetScalarVariable("%CONVERGED", static_cast<std::int64_t>(converged ? 1 : 0));
}

// Does nothing when no output array comes back for the option. The type asked for is taken from
// the option's own row in kOptions, so the two cannot drift apart.
void StoreArray(const InstructionView& p, ObjectOption k, long rows, long columns, const std::vector<double>& values) {
    if (MATRIX* m = tsmodels::OutputArrayOption(p, k, kOptions[k.Slot()].type))
        MATRIX::DimensionAndCopy(m, rows, columns, values.data());
}

// Only refers to the values, so the vector must outlive the call that stores the block.
struct Block {
    long rows, columns;
    const std::vector<double>* values;
};

// The list is dimensioned to the number of blocks before its element pointers are read, since
// those are the matrices that each block is then copied into.
void StoreArrayList(MATRIX* list, std::initializer_list<Block> blocks) {
    DimensionArray(list, static_cast<std::int64_t>(blocks.size()), 1);
    auto** elements = static_cast<MATRIX**>(list->data);
    std::size_t i = 0;
    for (const Block& b : blocks) MATRIX::DimensionAndCopy(elements[i++], b.rows, b.columns, b.values->data());
}

// The components of the system given in the list (G0, G1, Pi or A2, Psi, c): 615
// without the list, 601 for a component without data, 603 for one of the wrong shape.
void LoadComponents(MATRIX* list, DsgeForm form, DsgeSystem& system) {
    if (!list) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    // With fewer than two components there is no G0 and G1 pair, and the system is left with size
    // zero.
    if (!list->IsDimensioned() || list->elementCount < 2) {
        system.Size(0, 0, 0);
        return;
    }
    auto** elements = static_cast<MATRIX**>(list->data);
    // Elements after the fifth are ignored.
    const std::int64_t count = std::min<std::int64_t>(list->elementCount, 5);
    std::vector<std::vector<double>> c(5);
    std::vector<std::int64_t> rows(5, 0), columns(5, 0);
    for (std::int64_t i = 0; i < count; ++i) {
        MATRIX* m = elements[i];
        if (!m || !m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m ? m->Name() : "COMPONENTS");
        rows[i] = m->rows;
        // A vector counts as one column, so the constant can be given as a vector and still pass
        // the Nx1 check.
        columns[i] = m->shape == kShapeVector ? 1 : m->columns;
        const auto* data = static_cast<const double*>(m->data);
        c[i].assign(data, data + rows[i] * columns[i]);
    }
    const std::int64_t n = rows[0];
    // Checks a given component, or makes up one that was left out. A negative column count accepts
    // any width, and then a left-out component gets no columns. With two 3x3 components in the
    // simple form, Pi and Psi become 3x0 and c becomes three zeros. In the other forms a missing
    // A2 is a 3x3 zero matrix.
    auto need = [&](std::int64_t i, std::int64_t r, std::int64_t cols, const char* what, const char* shape) {
        if (i < count && (rows[i] != r || (cols >= 0 && columns[i] != cols)))
            RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(rows[i]), static_cast<long>(columns[i]), what, shape);
        if (i >= count) {
            c[i].assign(static_cast<std::size_t>(r * std::max<std::int64_t>(cols, 0)), 0.0);
            columns[i] = std::max<std::int64_t>(cols, 0);
        }
    };
    need(0, n, n, "DSGE component 1", "NxN");
    need(1, n, n, "DSGE component 2", "NxN to match component 1");
    need(2, n, form == DsgeForm::kSimple ? -1 : n, "DSGE component 3", "N rows to match component 1");
    need(3, n, -1, "DSGE component 4", "N rows to match component 1");
    need(4, n, 1, "DSGE component 5", "Nx1 to match component 1");
    if (form == DsgeForm::kSimple) {
        // Size takes the shocks before the expectation errors, so the widths of component 4 (Psi)
        // and component 3 (Pi) go in that order.
        system.Size(static_cast<long>(n), static_cast<long>(columns[3]), static_cast<long>(columns[2]));
        system.g0 = c[0];
        system.g1 = c[1];
        system.pi = c[2];
        system.psi = c[3];
        system.c = c[4];
    } else {
        // The other forms hold a separate lead matrix A2, which is folded into the system here, so
        // that Solve gets the same kind of system whichever form was given.
        DsgeExpandLeadForm(static_cast<long>(n), c[0], c[1], c[2], c[3], static_cast<long>(columns[3]), c[4], system);
    }
}

// Linearises every equation around the expansion point of its slots.
void Linearise(std::vector<Equation>& equations, std::vector<Variable>& variables, const DsgeLayout& layout,
               bool log, DsgeSystem& system) {
    const auto slotCount = static_cast<std::int64_t>(layout.slots.size());
    for (Variable& v : variables) {
        // Lead 1 and lag 2 give four cells, all starting at the steady state. Every vector is
        // sized before addresses are taken below, since resizing one later would leave those
        // pointers dangling.
        v.cells.assign(static_cast<std::size_t>(v.lead + v.lag + 1), v.steady);
    }
    std::vector<double*> cells(static_cast<std::size_t>(slotCount));
    for (std::int64_t i = 0; i < slotCount; ++i) {
        const DsgeSlot& s = layout.slots[static_cast<std::size_t>(i)];
        cells[static_cast<std::size_t>(i)] = variables[static_cast<std::size_t>(s.variable)].Cell(s.timing);
    }
    // At least one element, so that there is a real buffer even when the layout has no slots.
    std::vector<double> gradient(static_cast<std::size_t>(std::max<std::int64_t>(slotCount, 1)));
    const long N = system.n;
    long shock = 0;
    for (std::size_t i = 0; i < equations.size(); ++i) {
        const long row = layout.stateOf[i];
        // Shock columns are given out in equation order to the equations that are not identities.
        // If the second of three is an identity, the first and third get columns 0 and 1. The
        // handler's count of shocks must use the same rule, as it sets how many columns there are.
        if (!equations[i].identity) system.psi[static_cast<std::size_t>(row + shock++ * N)] = 1.0;
        // From f(x) = f* + sum g (x - x*) = 0 the constant is sum g x* - f*. For f = x - 0.5 x{1}
        // - 1 at x* = 2, f* is 0 and c = 2 - 1 = 1. With x in G0 and its lag in G1, the row reads
        // x = 0.5 x{1} + 1.
        double c = -EvaluateEquation(equations[i], cells.data(), slotCount, gradient.data());
        for (std::int64_t j = 0; j < slotCount; ++j) {
            const DsgeSlot& s = layout.slots[static_cast<std::size_t>(j)];
            double g = gradient[static_cast<std::size_t>(j)];
            if (!IsValidValue(g)) {
                // The context adds the variable and its timing to the error, which otherwise names
                // only the formula.
                DerivativeContext d{&variables[static_cast<std::size_t>(s.variable)], s.timing};
                const CleanupEntry context(DerivativeContextLine, &d);
                RaiseErrorHere(Msg::FormulaGivesMissingValue, equations[i].name.c_str());
            }
            if (g == 0.0) continue;
            // In logs the coefficient is g x* and the point itself does not enter the constant, so
            // the states are log deviations from the expansion point.
            if (log) g *= s.expansion;
            else c += g * s.expansion;
            const auto at = static_cast<std::size_t>(row + s.column * N);
            // G0 stands on the left of the system and G1 and A2 on the right, so a derivative
            // moved to them changes sign.
            switch (s.target) {
            case DsgeTarget::kG0: system.g0[at] += g; break;
            case DsgeTarget::kG1: system.g1[at] -= g; break;
            case DsgeTarget::kA2: system.a2[at] -= g; break;
            }
        }
        system.c[static_cast<std::size_t>(row)] = c;
    }
}

void StoreVector(const InstructionView& p, ObjectOption k, const std::vector<double>& values) {
    StoreArray(p, k, static_cast<long>(values.size()), 1, values);
}

void Solve(const InstructionView& p, const DsgeSystem& system) {
    if (DebugTraceSwitch()) {
        SetMatrixVariable("%VECMPI", system.n, system.n, system.g0.data());
        SetMatrixVariable("%VECMALPHA", system.n, system.n, system.g1.data());
        SetMatrixVariable("%COEFF", system.n, system.errors, system.pi.data());
        SetMatrixVariable("%PRIOR", system.n, system.shocks, system.psi.data());
    }
    // The cutoff between stable and unstable roots is 1 unless CUTOFF is given.
    const double* cut = p.OptionReal(kOptCutoff);
    // A null here also tells the solver that the forward part is not wanted.
    MATRIX* etz = tsmodels::OutputArrayOption(p, kOptEtz, kTypeVectorRectReal);
    DsgeSolution s;
    const DsgeStatus status = DsgeSolveSystem(system, cut ? *cut : 1.0, etz != nullptr, s);
    // The roots are printed before the status is looked at, so that a trace shows them for a
    // failed solution too.
    if (DebugTraceSwitch())
        for (std::size_t i = 0; i < s.roots.size(); ++i)
            OutputPrintf("Root %ld %lg %lg\n", static_cast<long>(i + 1), s.alphaModulus[i], s.beta[i]);
    // The cases after the first rely on the raise leaving the function, as they have no break. The
    // results below are therefore stored only for a solved system.
    switch (status) {
    case DsgeStatus::kSolved: break;
    case DsgeStatus::kNotUnique: RaiseErrorHere(Msg::DsgeModelHasNoUniqueStable);
    case DsgeStatus::kNoStableSolution: RaiseErrorHere(Msg::DsgeModelHasNoStableSolution);
    case DsgeStatus::kSingular: RaiseErrorHere(Msg::DsgeSolutionSingular, s.block);
    case DsgeStatus::kDecompositionFailed: RaiseErrorHere(Msg::GeneralizedSchurDecompositionOfDsgeSystem, static_cast<long>(s.code));
    }
    const long N = system.n;
    StoreArray(p, kOptA, N, N, s.a);
    StoreArray(p, kOptF, N, system.shocks, s.f);
    StoreVector(p, kOptZ, s.z);
    StoreVector(p, kOptRoots, s.roots);
    if (etz) {
        const long K = s.unstable;
        // The sizes link the three blocks: K is the number of unstable roots, so the first maps K
        // forward terms into the N states, the second is K by K and the third takes the shocks
        // into the K terms.
        StoreArrayList(etz, {{N, K, &s.forward0}, {K, K, &s.forward1}, {K, system.shocks, &s.forward2}});
    }
}

void InstrDsge() {
    const InstructionView p;
    // The fields are read before any option is acted on, so the rest of the statement is consumed
    // even when ANALYZE=INPUT makes no use of it.
    const std::vector<std::string> fields = ListFields();
    const auto analyze = p.OptionInteger(kOptAnalyze);
    const bool log = p.OptionInteger(kOptExpand) == kExpandLog;
    const bool expand = p.OptionInteger(kOptExpand) != kExpandNone;
    // A full analysis always uses the simple form, whatever FORM says. FORM matters only when
    // components are written out or read in.
    const DsgeForm form = analyze == kAnalyzeFull ? DsgeForm::kSimple : static_cast<DsgeForm>(p.OptionInteger(kOptForm));
    DsgeSystem system;
    // Given components need neither a model nor a series list, so this route leaves before both
    // are asked for.
    if (analyze == kAnalyzeInput) {
        LoadComponents(p.GivenObject<MATRIX>(kOptComponents), form, system);
        Solve(p, system);
        return;
    }
    MODEL* model = p.GivenObject<MODEL>(kOptModel);
    if (!model || model->count < 1) RaiseErrorHere(Msg::Needs, "DSGE", "MODEL");
    std::vector<Equation> equations = ModelEquations(model);
    const auto k = static_cast<long>(equations.size());

    std::vector<Variable> variables;
    for (const std::string& f : fields) variables.push_back(ParseVariable(f));
    // The second number is the place of the first missing series: with three equations and two
    // series listed, the message gets 3 and 3.
    if (static_cast<long>(variables.size()) < k) RaiseErrorHere(Msg::DsgeNeedsOneSeriesForEach, k, static_cast<long>(variables.size()) + 1);
    if (static_cast<long>(variables.size()) > k) RaiseErrorHere(Msg::DsgeListsSeriesForEquations, static_cast<long>(variables.size()), k);
    // A series listed twice would give two unknowns for one series. ScanTimings would credit its
    // timings to the first, while the callback set last would read the second.
    for (std::size_t i = 0; i < variables.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (variables[i].series == variables[j].series) RaiseErrorHere(Msg::SeriesListedTwiceOnDsge, variables[i].series->Name());

    // Start values: 1 for the log-linear expansion, else 0; then INITIAL in order; then
    // the value paired with the series.
    const MATRIX* initial = p.GivenObject<MATRIX>(kOptInitial);
    if (p.OptionGiven(kOptInitial) && (!initial || !initial->IsDimensioned()))
        RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, initial ? initial->Name() : p.OptionObjectName(kOptInitial));
    for (long v = 0; v < k; ++v) {
        Variable& x = variables[static_cast<std::size_t>(v)];
        x.steady = log ? 1.0 : 0.0;
        // A short INITIAL sets only the leading variables, and elements past the last variable are
        // ignored.
        if (initial && v < initial->elementCount) x.steady = static_cast<const double*>(initial->data)[v];
        if (IsValidValue(x.start)) x.steady = x.start;
    }
    // Works on the code alone, with no evaluation, so it can run before the series are redirected.
    // The layout and the cells both depend on the spans it finds.
    ScanTimings(equations, variables);

    // Declared before the redirection that keeps its address, so it is still there when that
    // object is destroyed.
    bool expansion = false;
    // From here to the end of the handler the listed series give the handler's values. The
    // variables vector must not grow after this, since the callbacks hold addresses of its
    // elements.
    const SeriesRedirection redirection(variables, &expansion, 1);
    // With EXPAND=NONE the start values themselves serve as the expansion point.
    if (expand) SolveSteadyState(p, equations, variables, log);
    std::vector<double> steady;
    std::vector<long> lagCounts, leadCounts;
    for (const Variable& v : variables) {
        steady.push_back(v.steady);
        lagCounts.push_back(v.lag);
        leadCounts.push_back(v.lead);
    }
    // Stored before the system is solved, so the steady state is there to look at even when no
    // stable solution exists.
    StoreVector(p, kOptSteady, steady);

    long shocks = 0;
    for (const Equation& e : equations) shocks += e.identity ? 0 : 1;
    // The system is filled through the last argument. Linearise then writes into its arrays
    // without sizing them, so this has to come first.
    const DsgeLayout layout = LayOutStates(lagCounts, leadCounts, steady, form, static_cast<long>(p.OptionInteger(kOptControls)), shocks, system);
    StoreVector(p, kOptXss, layout.expansion);
    // Reads now go to a separate cell for each timing. Without this switch every lead and lag
    // would still read the one steady-state value, and the derivatives could not be told apart by
    // timing.
    expansion = true;
    Linearise(equations, variables, layout, log, system);

    // Components are also written when a full analysis is asked for, not only with ANALYZE=OUTPUT.
    // Their order is the one LoadComponents reads, so a list written with one FORM can be given
    // back with the same FORM.
    if (MATRIX* components = tsmodels::OutputArrayOption(p, kOptComponents, kTypeVectorRectReal)) {
        const long N = system.n;
        if (form == DsgeForm::kSimple)
            StoreArrayList(components, {{N, N, &system.g0}, {N, N, &system.g1}, {N, system.errors, &system.pi},
                                        {N, system.shocks, &system.psi}, {N, 1, &system.c}});
        else
            StoreArrayList(components, {{N, N, &system.g0}, {N, N, &system.g1}, {N, N, &system.a2},
                                        {N, system.shocks, &system.psi}, {N, 1, &system.c}});
    }
    if (analyze == kAnalyzeOutput) return;
    Solve(p, system);
}

}  // namespace

std::span<const InstructionRecord> DsgeInstructionRecords() {
    // Static storage keeps the records alive after the return, which the span needs because it
    // only refers to them.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DSGE", kOptions, kUsage, InstrDsge),
    };
    return kRecords;
}
