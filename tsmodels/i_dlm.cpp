// DLM: a linear state-space model whose system matrices are expressions evaluated entry by
// entry, run through the state-space engine to filter, smooth, simulate or control, and
// optionally estimated by maximum likelihood over the free parameters of a parameter set.
//
// Results that have one array per entry (states, their variances, disturbances, gains)
// go to series of arrays (SERIES[VECTOR], SERIES[SYMMETRIC], SERIES[RECTANGULAR]), whose
// entry t receives the entry's array, or to arrays of series: element i of a
// VECTOR[SERIES] receives component i of every entry, element (i,j) of a
// SYMMETRIC[SERIES] element (i,j) of the entry's symmetric array, element (i,j) of a
// RECTANGULAR[SERIES] element (i,j) of a rectangular one. A name that is not yet defined
// becomes a global array of series of that shape.
#include "tsmodels/registration.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_17xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"
#include "language/blocks.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/derivative.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/parmsets.h"
#include "nonlinear/search.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "sources/himemory/himemory.h"
#include "tsmodels/ssm.h"

namespace {

const char kUsage[] = "DLM(options) start end states variances";

// For a Choice option the last number matches the fallback used when the option is read: TYPE 1 is
// FILTER, METHOD 5 is SOLVE, PMETHOD 2 is SIMPLEX, PRESAMPLE 2 is X0. The order of the words
// matters, because the number read for TYPE, METHOD and PMETHOD is cast straight to the enums
// below, and for PRESAMPLE and VARIANCE it becomes the engine's mode.
constexpr OptionDescriptor kOwnOptions[] = {
    {"A", OptionKind::Expression, 0, nullptr, 0},
    {"B", OptionKind::Expression, 0, nullptr, 0},
    {"C", OptionKind::Expression, 0, nullptr, 0},
    {"Y", OptionKind::Expression, 0, nullptr, 0},
    {"SW", OptionKind::Expression, 0, nullptr, 0},
    {"SV", OptionKind::Expression, 0, nullptr, 0},
    {"F", OptionKind::Expression, 0, nullptr, 0},
    {"SX0", OptionKind::Expression, 0, nullptr, 0},
    {"X0", OptionKind::Expression, 0, nullptr, 0},
    {"Q", OptionKind::Expression, 0, nullptr, 0},
    {"R", OptionKind::Expression, 0, nullptr, 0},
    {"Z", OptionKind::Expression, 0, nullptr, 0},
    {"MU", OptionKind::Expression, 0, nullptr, 0},
    {"DISCOUNT", OptionKind::Expression, 0, nullptr, 0},
    {"SH0", OptionKind::Expression, 0, nullptr, 0},
    {"G", OptionKind::Expression, 0, nullptr, 0},
    {"VDISCOUNT", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"TYPE", OptionKind::Choice, 0, "FILTER SMOOTH CONTROL SIMULATE CSIMULATE", 1},
    {"PRESAMPLE", OptionKind::Choice, 0, "ERGODIC X0 X1 DIFFUSE", 2},
    {"EXACT", OptionKind::Switch, 0, nullptr, 0},
    {"FREE", OptionKind::Switch, 0, nullptr, 0},
    {"LIMIT", OptionKind::Integer, 0, nullptr, 0},
    {"CONDITION", OptionKind::Integer, 0, nullptr, 0},
    {"VHAT", OptionKind::Text, 0, nullptr, 0},
    {"SVHAT", OptionKind::Text, 0, nullptr, 0},
    {"WHAT", OptionKind::Text, 0, nullptr, 0},
    {"SWHAT", OptionKind::Text, 0, nullptr, 0},
    {"YHAT", OptionKind::Text, 0, nullptr, 0},
    {"GAIN", OptionKind::Text, 0, nullptr, 0},
    {"LIKELIHOOD", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"SIGHISTORY", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"DFHISTORY", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"VARIANCE", OptionKind::Choice, 0, "KNOWN CONCENTRATED CHISQUARED", 1},
    {"SCALE", OptionKind::Switch, 0, nullptr, 0},
    {"PDF", OptionKind::Real, 0, nullptr, 0},
    {"PSCALE", OptionKind::Real, 0, nullptr, 0},
    {"PARMSET", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "BFGS SIMPLEX GENETIC GAUSS SOLVE", 5},
    {"PMETHOD", OptionKind::Choice, 0, "BFGS SIMPLEX GENETIC GAUSS", 2},
    {"HESSIAN", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"STARTUP", OptionKind::Expression, 0, nullptr, 0},
    {"REJECT", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ONLYIF", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ESTIMATE", OptionKind::Expression, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
};
// The optimizer and sample options are appended to the table above, so their positions depend on
// its length. They are found through the slot structures, never by a fixed number.
constexpr auto kOptions = JoinOptions(kOwnOptions, kOptimizerGroup, kSmplGroup);
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
// Each use makes a constant from the option's own spelling, so OPT(SX0) gives kOptSX0 by looking
// up "SX0" in the joined table. Reordering the table is therefore harmless here.
#define OPT(name) constexpr auto kOpt##name = OptionIndex(kOptions, #name)
OPT(A);
OPT(B);
OPT(C);
OPT(Y);
OPT(SW);
OPT(SV);
OPT(F);
OPT(SX0);
OPT(X0);
OPT(Q);
OPT(R);
OPT(Z);
OPT(MU);
OPT(DISCOUNT);
OPT(SH0);
OPT(G);
OPT(VDISCOUNT);
OPT(TYPE);
OPT(PRESAMPLE);
OPT(EXACT);
OPT(FREE);
OPT(LIMIT);
OPT(CONDITION);
OPT(VHAT);
OPT(SVHAT);
OPT(WHAT);
OPT(SWHAT);
OPT(YHAT);
OPT(GAIN);
OPT(LIKELIHOOD);
OPT(SIGHISTORY);
OPT(DFHISTORY);
OPT(VARIANCE);
OPT(SCALE);
OPT(PDF);
OPT(PSCALE);
OPT(PARMSET);
OPT(METHOD);
OPT(PMETHOD);
OPT(STARTUP);
OPT(REJECT);
OPT(ONLYIF);
OPT(ESTIMATE);
OPT(TITLE);
#undef OPT

// The values start at 1 to match the choice numbers of TYPE, where zero or less means that no
// choice was made. Keep the order the same as the words in the option table.
enum Type { kFilter = 1, kSmooth, kControl, kSimulate, kCsimulate };
enum Method { kBfgs = 1, kSimplex, kGenetic, kGauss, kSolve };
// Indexed by Method. The entry for kSolve is empty because InstrDlm returns before the report when
// the model is only solved.
const char* const kMethodNames[] = {"", "BFGS", "Simplex", "Genetic", "Gauss-Newton", ""};

enum class Shape { Rectangular, Symmetric, Vector };

// One matrix option: its code and the form every entry's value must have.
struct MatrixArg {
    // The compiled expression is borrowed from the instruction, and the callbacks run it again
    // whenever they need a value.
    ExpressionCode* code = nullptr;
    // The form the engine expects, fixed when the option is bound. The expression may yield a row
    // for a column, or a full square array for a symmetric one, and EvaluateMatrix converts it.
    std::int64_t rows = 0, columns = 0;
    Shape shape = Shape::Rectangular;
    const char* name = "";
    bool missingIsError = false;  // the transition: a missing element is an error
    // The buffer the callbacks return a pointer to. The pointer holds until the same argument is
    // evaluated again, so two entries' values of one option cannot be held at once through it.
    std::vector<double> values;
    // An expression that cannot change from one entry to the next within a pass is
    // evaluated once per pass; a plain series is read directly.
    bool invariant = false;
    // Valid for one pass only: ForgetCachedValues clears it before the next, since a scalar
    // variable read by an invariant expression may have changed with the parameters.
    bool cached = false;
    const double* cachedResult = nullptr;
    // Set only for options read through VectorCallback whose code is a plain series. It stays null
    // when the expression has to be run.
    SERIES* series = nullptr;
};

// An operator that only computes (no assignment of any kind).
bool PureOperator(std::int32_t opcode) {
    // operators.def supplies one case per operator. An operator is refused if its left operand is
    // a reference or its token contains '='. That also turns away a token that merely contains the
    // sign, which costs only a repeated evaluation, while accepting an assignment could freeze a
    // value that changes.
    switch (opcode) {
#define VOSK_OPERATOR(code, name, token, left, right, result) \
    case code:                                                 \
        return std::string_view(left) != "REF" && std::string_view(token).find('=') == std::string_view::npos;
#include "eval/operators.def"
#undef VOSK_OPERATOR
        default:
            return false;
    }
}

// True when the code reads nothing that depends on the entry: constants, scalar variables
// and arrays, and the operators between them (no series, no entry, no function call).
bool EntryInvariant(const ExpressionCode* code) {
    // Walks the compiled words without running them. The opcode sits in the low 32 bits of a word
    // and its operands follow, so each branch must advance by the exact length of its instruction
    // or the walk would read an operand as an opcode. Anything not recognised answers false, which
    // is the careful answer: the expression is then evaluated at every entry.
    const Word* w = code->Words();
    for (Word i = ExpressionCode::kHeaderWords; i < code->length;) {
        const auto opcode = static_cast<std::int32_t>(w[i] & 0xffffffff);
        if (opcode == op::kEnd) return true;
        if (opcode == op::kPushReal || opcode == op::kPushInteger) {
            i += 2;
        } else if (opcode == op::kPushTyped) {
            // A typed push takes three words: opcode, object and type. The length is checked
            // before the type word is read.
            if (i + 2 >= code->length) return false;
            const auto type = static_cast<TypeCode>(w[i + 2]);
            // A series, a formula or an array of series can give a different value at each entry
            // even though the object pushed is the same, so none of them may be cached.
            const int kind = KindOf(type);
            if (kind == kKindSeries || type == kTypeFrml || IsSeriesOrFormulaType(type) ||
                ElementOf(type) == kTypeSeriesReal)
                return false;
            i += 3;
        } else if (opcode == op::kLoadReal || opcode == op::kLoadInteger || opcode == op::kIntegerToReal ||
                   opcode == op::kNop || PureOperator(opcode)) {
            i += 1;
        } else {
            return false;
        }
    }
    // Code that runs out without an end opcode is not taken as invariant.
    return false;
}

// The series when the code is a plain series and nothing else.
SERIES* PlainSeries(const ExpressionCode* code) {
    // The pattern is exactly four words after the header: a typed push, the series pointer, its
    // type, and the end opcode. Anything more, such as a lag or an operator, fails the test and
    // goes through the evaluator.
    const Word* w = code->Words();
    const Word at = ExpressionCode::kHeaderWords;
    if (code->length < at + 4) return nullptr;
    if (static_cast<std::int32_t>(w[at] & 0xffffffff) != op::kPushTyped || w[at + 2] != kTypeSeriesReal) return nullptr;
    if (static_cast<std::int32_t>(w[at + 3] & 0xffffffff) != op::kEnd) return nullptr;
    auto* series = reinterpret_cast<SERIES*>(w[at + 1]);
    // Only a series that holds its values: one computed by a callback is evaluated.
    return series && series->elementType == kElementReal && !series->elementCallback && !series->constant &&
                   series->number != kSeriesConstant
               ? series
               : nullptr;
}

// The value of code at entry t as an array: data, rows, columns and shape; false when the
// code gives no real value or array.
struct ArrayValue {
    // Points either at the scalar member below or into the storage of the evaluated matrix.
    // Copying the struct would leave the copy's pointer aimed at the first one's scalar, so it is
    // filled and passed by reference.
    const double* data = nullptr;
    // The logical dimensions: for a transposed view these are already swapped, and a vector is
    // given as a column whatever its own orientation.
    std::int64_t rows = 0, columns = 0;
    Shape shape = Shape::Rectangular;
    bool transposed = false;  // a transposed view: stored columns x rows
    double scalar = 0.0;
};

// Runs the expression with CurrentEntry set to t, so that series references inside it read that
// entry, and puts the old entry back before the result is examined. The result may borrow the
// matrix's storage, so the callers below open a MemLevelScope first and copy what they keep before
// leaving it.
bool EvaluateArray(ExpressionCode* code, Entry t, ArrayValue& out) {
    const Entry saved = CurrentEntry;
    CurrentEntry = t;
    Word type = 0;
    EvaluateExpression(&type, code);
    CurrentEntry = saved;
    const ValueStackEntry& r = ResultEntry();
    // A scalar becomes a 1 x 1 array, so a one-state model can be written with plain numbers.
    if (type == kTypeReal || type == kTypeInteger) {
        out.scalar = type == kTypeReal ? r.Real() : static_cast<double>(r.value);
        out.data = &out.scalar;
        out.rows = out.columns = 1;
        out.shape = Shape::Rectangular;
        return true;
    }
    if (KindOf(static_cast<TypeCode>(type)) == kKindSeries && ElementOf(static_cast<TypeCode>(type)) == kTypeReal) {
        // A series stands for its value at the entry.
        const auto* series = r.Pointer<SERIES>();
        // An entry with no value gives a 1 x 1 missing value rather than a failure. The callbacks
        // then decide what a missing element means for their option.
        const double* v = series && !series->IsMissingAt(t, 0) ? SeriesEntryAddress(series, t) : nullptr;
        out.scalar = v ? *v : MissingValue;
        out.data = &out.scalar;
        out.rows = out.columns = 1;
        out.shape = Shape::Rectangular;
        return true;
    }
    // Only real vectors, rectangular and symmetric arrays pass. Integer arrays and other types
    // count as giving no value.
    if (type != kTypeVectorReal && type != kTypeRectReal && type != kTypeSymmetricReal) return false;
    auto* m = r.Pointer<MATRIX>();
    if (!m || !m->IsDimensioned()) return false;
    out.data = static_cast<const double*>(m->data);
    out.rows = m->rows;
    out.columns = m->columns;
    out.shape = m->shape == kShapeSymmetric ? Shape::Symmetric : m->shape == kShapeVector ? Shape::Vector : Shape::Rectangular;
    // A vector may be stored as a row or a column, so its length is the larger of the two
    // dimensions.
    if (out.shape == Shape::Vector) {
        out.rows = std::max(m->rows, m->columns);
        out.columns = 1;
    }
    // Only rectangular arrays need the flag: a symmetric array equals its transpose, and a vector
    // was made a column just above.
    out.transposed = m->transposed && out.shape == Shape::Rectangular;
    if (out.transposed) std::swap(out.rows, out.columns);
    return true;
}

// Element (i, j) of an array value, whatever its storage.
double Element(const ArrayValue& v, std::int64_t i, std::int64_t j) {
    // Only the lower triangle is stored, row after row, so the indices are ordered first. Elements
    // (1,2) and (2,1) both give a = 2, b = 1 and position 2 * 3 / 2 + 1 = 4.
    if (v.shape == Shape::Symmetric) {
        const std::int64_t a = std::max(i, j), b = std::min(i, j);
        return v.data[a * (a + 1) / 2 + b];
    }
    // One of the two indices is zero for a vector, so the sum is the position whether it is read
    // along a row or a column.
    if (v.shape == Shape::Vector) return v.data[i + j];
    // Here the stored array has v.columns rows. For a logical 2 x 3 view, element (1,2) is stored
    // element (2,1) of a 3 x 2 array, at 1 * 3 + 2 = 5.
    if (v.transposed) return v.data[i * v.columns + j];
    // Ordinary arrays are stored column by column: in a 2 x 3 array, element (1,2) is at 2 * 2 + 1
    // = 5.
    return v.data[j * v.rows + i];
}

// Takes the dimensions found and reads the ones needed from the argument. Callers pass 0 x 0 when
// the expression gave no array at all.
[[noreturn]] void ShapeError(const MatrixArg& a, std::int64_t rows, std::int64_t columns, Entry t) {
    char what[64], need[40];
    std::snprintf(what, sizeof what, "DLM-%s at time=%ld", a.name, static_cast<long>(t));
    std::snprintf(need, sizeof need, "%ld x %ld", static_cast<long>(a.rows), static_cast<long>(a.columns));
    RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(rows), static_cast<long>(columns), what, need);
}

// DlmMatrixCallback: the option's value at t in the form the engine reads, or null when an
// element is missing.
const double* EvaluateMatrix(Entry t, MatrixArg& a);

// For an invariant expression the first call in a pass evaluates and later calls return the same
// pointer. The test is on the flag and not on the pointer because a null result, meaning a missing
// element, is cached as well.
const double* MatrixCallback(Entry t, void* argument) {
    auto& a = *static_cast<MatrixArg*>(argument);
    if (!a.invariant) return EvaluateMatrix(t, a);
    if (!a.cached) {
        a.cachedResult = EvaluateMatrix(t, a);
        a.cached = true;
    }
    return a.cachedResult;
}

const double* EvaluateMatrix(Entry t, MatrixArg& a) {
    // The values are copied into a.values in the engine's layout before this scope ends, so the
    // returned pointer does not depend on the evaluation's temporaries.
    MemLevelScope level;
    ArrayValue v;
    if (!EvaluateArray(a.code, t, v)) ShapeError(a, 0, 0, t);
    const std::int64_t n = a.rows;
    bool ok = false;
    switch (a.shape) {
        case Shape::Symmetric:
            // Any square array of the right size is accepted for a symmetric option, not only one
            // of symmetric type.
            ok = v.rows == n && v.columns == n;
            break;
        case Shape::Vector:
            ok = (v.rows == n && v.columns == 1) || (v.rows == 1 && v.columns == n);
            break;
        case Shape::Rectangular:
            // A row where a column belongs is accepted (C as 1 x n with one observable).
            ok = (v.rows == a.rows && v.columns == a.columns) || (a.columns == 1 && v.rows == 1 && v.columns == a.rows);
            break;
    }
    if (!ok) ShapeError(a, v.rows, v.columns, t);
    if (a.shape == Shape::Symmetric) {
        // Packed lower triangle, n(n+1)/2 values: 6 for n = 3. When a full square array was given,
        // only its elements on and below the diagonal are read, so an asymmetry above the diagonal
        // goes unnoticed.
        a.values.resize(static_cast<std::size_t>(n * (n + 1) / 2));
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) a.values[static_cast<std::size_t>(i * (i + 1) / 2 + j)] = Element(v, i, j);
    } else {
        a.values.resize(static_cast<std::size_t>(a.rows * a.columns));
        // With three states and one observable, C may come as 1 x 3 where 3 x 1 is needed. The
        // flag makes the copy run along the row. A 1 x 1 array needs no such turn, so a.rows == 1
        // is left out.
        const bool row = v.rows == 1 && a.rows != 1;  // a row given for a column
        for (std::int64_t j = 0; j < a.columns; ++j)
            for (std::int64_t i = 0; i < a.rows; ++i)
                a.values[static_cast<std::size_t>(j * a.rows + i)] = row ? Element(v, 0, i) : Element(v, i, j);
    }
    // One missing element makes the whole matrix unusable at this entry: the engine gets null, not
    // a partly filled array.
    for (double x : a.values)
        if (!IsValidValue(x)) {
            // A transition with a missing element cannot be filtered through: no earlier
            // entry's transition is silently reused.
            if (a.missingIsError) RaiseErrorHere(Msg::DlmHasMissingValueAtTime, a.name, static_cast<long>(t));
            return nullptr;
        }
    return a.values.data();
}

// DlmVectorCallback: the p values of Y or MU, missing elements left to the engine.
const double* VectorCallback(Entry t, void* argument) {
    auto& a = *static_cast<MatrixArg*>(argument);
    // The quick path for one observable given as a plain series: the value is read from storage
    // without running the evaluator. An entry outside the storage gives a missing value and not
    // null, the same as an expression that evaluates to missing.
    if (a.series && a.rows == 1) {
        a.values.resize(1);
        const double* v = a.series->Storage().at(t);
        a.values[0] = v ? *v : MissingValue;
        return a.values.data();
    }
    MemLevelScope level;
    ArrayValue v;
    // Unlike EvaluateMatrix, an expression without a value is not an error here. Null tells the
    // engine there is nothing for this entry.
    if (!EvaluateArray(a.code, t, v)) return nullptr;
    const std::int64_t count = v.rows * v.columns;
    // Either orientation is accepted as long as the number of elements equals the number of
    // observables. A symmetric array is refused whatever its size.
    if (v.shape == Shape::Symmetric || count != a.rows) ShapeError(a, v.rows, v.columns, t);
    a.values.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        a.values[static_cast<std::size_t>(i)] = v.rows == 1 ? Element(v, 0, i) : Element(v, i, 0);
    return a.values.data();
}

// Reads the first element of whatever the expression gives. A missing value and an expression
// without a value both return null.
const double* ScalarCallback(Entry t, void* argument) {
    auto& a = *static_cast<MatrixArg*>(argument);
    MemLevelScope level;
    ArrayValue v;
    if (!EvaluateArray(a.code, t, v) || !IsValidValue(v.data[0])) return nullptr;
    a.values.assign(1, v.data[0]);
    return a.values.data();
}

// Where an output goes: an array of series, or a series of arrays.
struct OutputTarget {
    // At most one of the two pointers is set. Both null means that the output was not asked for.
    MATRIX* seriesArray = nullptr;
    ArraySeries* arraySeries = nullptr;
};

// An output kept per entry over the range, copied to its series at the end.
struct Output {
    OutputTarget target;
    SERIES* series = nullptr;  // a single series (the running statistics)
    // perEntry is the number of values kept for an entry: rows * columns, or the packed triangle
    // when the output is symmetric. StoreOutput relies on it for every offset into data.
    std::int64_t rows = 0, columns = 0, perEntry = 0;
    std::vector<double> data;
    // Holds a raw pointer into data, and Slot hands out the address of this member. Once Make and
    // Slot have been called, the Output must not be copied, moved or have its data resized while
    // the model uses it.
    EntryStorage storage;
    // Everything starts as missing, so entries the engine never writes are stored as missing. Two
    // states over 100 entries need 3 values per entry for the variances, 300 in all.
    void Make(const EntryRange& range) {
        data.assign(static_cast<std::size_t>((range.end - range.start + 1) * perEntry), MissingValue);
        storage = {range.start, perEntry, data.data()};
    }
    EntryOutput Slot() { return {EntrySlotCallback, &storage}; }
    // False leaves the model's slot as it is, so no memory is taken for an output nobody asked
    // for.
    bool Wanted() const { return target.seriesArray || target.arraySeries || series; }
};

// The type of array an output of the kind holds at each entry.
TypeCode EntryArrayType(int kind) {
    return kind == kKindVector ? kTypeVectorReal : kind == kKindSymmetric ? kTypeSymmetricReal : kTypeRectReal;
}

// 125 naming the object, its type and the two forms an output of the kind takes.
[[noreturn]] void WrongOutputType(const char* name, TypeCode have, int kind) {
    // The text "undefined" stays when the type is zero. Otherwise it is replaced by the name of
    // the type.
    char haveText[48] = "undefined", arrays[48], series[48];
    if (have) FormatTypeName(have, haveText, sizeof haveText);
    FormatTypeName(InternTypeCode(kKindSeries, EntryArrayType(kind), 0), arrays, sizeof arrays);
    FormatTypeName(InternTypeCode(kind, kTypeSeriesReal, 0), series, sizeof series);
    const std::string wanted = std::string(arrays) + " or " + series;
    RaiseErrorHere(Msg::WrongKindOfObject, name, WithArticle(haveText).c_str(), WithArticle(wanted.c_str()).c_str());
}

// The target an object of a type is for an output of the kind; 125 for any other object.
OutputTarget OutputTargetOf(const char* name, TypeCode type, EObject* object, int kind) {
    // The type must match exactly one of the two forms, so a VECTOR[SERIES] given where variances
    // are stored is refused and not partly filled.
    OutputTarget out;
    if (object && type == InternTypeCode(kind, kTypeSeriesReal, 0)) out.seriesArray = static_cast<MATRIX*>(object);
    else if (object && type == InternTypeCode(kKindSeries, EntryArrayType(kind), 0))
        out.arraySeries = AsArraySeries(static_cast<SERIES*>(object));
    if (!out.seriesArray && !out.arraySeries) WrongOutputType(name, type, kind);
    return out;
}

// The target a name gives, of the kind the output needs; a name not yet defined becomes
// an array of series.
OutputTarget OutputTargetByName(std::string name, int kind) {
    // An empty name counts as an output not asked for.
    if (name.empty()) return {};
    // Symbols are looked up and declared in upper case, so "xhat" and "XHAT" reach the same
    // object.
    for (char& c : name) c = lexical::UpperChar(c);
    if (SymbolEntry* e = LookupSymbol(name.c_str())) return OutputTargetOf(name.c_str(), e->type, SymbolCurrentObject(e), kind);
    const TypeCode type = InternTypeCode(kind, kTypeSeriesReal, 0);
    // The object comes from the permanent pool and is declared globally because it has to outlive
    // the instruction and any procedure that calls it. It has no dimensions yet; they are supplied
    // when the output is stored.
    auto* m = static_cast<MATRIX*>(CreateObjectOfType(type, kPoolPermanent));
    DeclareSymbol(name.c_str(), kSymbolVariable, type, m, kScopeGlobal);
    return {m, nullptr};
}

OutputTarget OutputTargetParameter(const InstructionView& p, int i, int kind) {
    // A parameter left out gives an empty target. A bare label is handled by name, which may
    // create the array; any other parameter must already be an object of a suitable kind.
    if (!p.ParameterGiven(i)) return {};
    const TypeCode type = p.ParameterType(i);
    if (type == kTypeLabel) return OutputTargetByName(p.ParameterWord(i), kind);
    if (KindOf(type) != kind && KindOf(type) != kKindSeries) p.BadInput();
    // An array of series or a series of arrays, each read through its class's check.
    auto* object = KindOf(type) == kKindSeries ? reinterpret_cast<EObject*>(p.ParameterObject<SERIES>(i))
                                               : reinterpret_cast<EObject*>(p.ParameterObject<MATRIX>(i));
    return OutputTargetOf(object && object->Name() ? object->Name() : "", type, object, kind);
}

OutputTarget OutputTargetOption(const InstructionView& p, TextOption k, int kind) {
    // An option not given returns an empty target, which Output::Wanted then reports as not
    // wanted.
    const char* name = p.GivenText(k);
    return name ? OutputTargetByName(name, kind) : OutputTarget{};
}

// Copies an output's values into its series over the range.
void StoreOutput(Output& o, const EntryRange& range) {
    // The three forms of an output are tried in turn: a single series, a series of arrays, and
    // last an array of series. With no target at all nothing is stored, which is the normal case
    // for states that were computed but not requested.
    if (o.series) {
        EntryArray<double> out = PrepareSeriesForWriting(o.series, range);
        if (out.empty()) return;
        for (Entry t = range.start; t <= range.end; ++t) out[t] = o.data[static_cast<std::size_t>(t - range.start)];
        return;
    }
    if (ArraySeries* arrays = o.target.arraySeries) {
        // Entry t's array, dimensioned to the output's shape, takes the entry's values in
        // its storage order.
        for (Entry t = range.start; t <= range.end; ++t) {
            MATRIX** slot = arrays->EntrySlot(t);
            if (!slot) AbandonInstruction();
            // An output with no values per entry passes null, so no address is formed from an
            // empty buffer.
            const double* values = o.perEntry > 0 ? o.data.data() + (t - range.start) * o.perEntry : nullptr;
            MATRIX::DimensionAndCopy(*slot, o.rows, o.columns, values);
        }
        return;
    }
    if (!o.target.seriesArray) return;
    // Dimensions the array and gives one series per element, in the same storage order as the
    // values of an entry. That shared order lets a single index e serve vectors, packed symmetric
    // arrays and rectangular ones.
    SERIES** series = ArrayElementPointers(o.target.seriesArray, o.rows, o.columns);
    if (!series) return;
    // Gathers component e across the entries. With three values per entry, component 1 of the
    // fifth entry is at 4 * 3 + 1 = 13.
    for (std::int64_t e = 0; e < o.perEntry; ++e) {
        EntryArray<double> out = PrepareSeriesForWriting(series[e], range);
        if (out.empty()) continue;
        for (Entry t = range.start; t <= range.end; ++t)
            out[t] = o.data[static_cast<std::size_t>((t - range.start) * o.perEntry + e)];
    }
}

// The context handed as a void pointer to the optimizer's function and residual callbacks.
// Everything a pass needs beyond the parameter vector must be reachable from here.
struct DlmWork {
    StateSpaceModel model;
    EntryRange range;
    // Both this and the state stay null when the model is only solved. DlmEvaluate and
    // CheckFirstEvaluation test for that; the optimizing stages rely on both being set.
    ParameterSetInUse* use = nullptr;
    OptimizerState* state = nullptr;
    ExpressionCode *sta = nullptr, *rej = nullptr, *onl = nullptr, *est = nullptr;
    // The number of entries at the beginning of the range that are filtered but left out of the
    // likelihood.
    std::int64_t condition = 0;
    int type = kFilter;
    // Lets the smoother run. During estimation it stays false, so TYPE=SMOOTH is filtered, which
    // is enough to obtain the likelihood.
    bool finalPass = false;
    bool hasY = false;
    MatrixArg x0;  // the X0 option (the control loss and the control path start)
    // Points at DlmRun::args, so that a new pass can clear the cached values of every bound
    // option.
    std::vector<MatrixArg>* args = nullptr;
    // Gauss-Newton: the innovations and their variances by entry.
    Output gnV, gnF;
    bool gaussNewton = false;
};

// A condition that cannot be evaluated or is missing counts as zero. ONLYIF then turns the point
// down, while REJECT lets it through.
double Truth(ExpressionCode* code, Entry t) {
    double v = 0.0;
    if (!EvaluateRealAtEntry(code, t, &v) || !IsValidValue(v)) return 0.0;
    return v;
}

// DlmEvaluate: minus the log likelihood (or the control loss) at the point.
// A new pass: values kept from the last one may have changed with the parameters.
void ForgetCachedValues(DlmWork& c) {
    if (c.args)
        for (MatrixArg& a : *c.args) a.cached = false;
    c.x0.cached = false;
}

double DlmEvaluate(const double* point, void* context) {
    auto& c = *static_cast<DlmWork*>(context);
    // The parameters are written to the program's variables first, because every expression below
    // reads them from there. A null point keeps the current values, as when the model is only
    // solved.
    if (point && c.use) SetParameterValues(point, *c.use);
    ForgetCachedValues(c);
    MemLevelScope level;
    const Entry start = c.range.start;
    // The order matters. ONLYIF comes first, so a point it turns down costs neither STARTUP nor a
    // pass. REJECT comes after STARTUP and can test what that computed. Both give a missing value,
    // which marks the point as unusable.
    if (c.onl && Truth(c.onl, start) == 0.0) return MissingValue;
    if (c.sta) {
        double ignored = 0.0;
        EvaluateRealAtEntry(c.sta, start, &ignored);
    }
    if (c.rej && Truth(c.rej, start) != 0.0) return MissingValue;
    StateSpaceModel& m = c.model;
    switch (c.type) {
        case kSmooth:
            // Outside the final pass this falls through to the filter, which is cheaper and
            // supplies the likelihood the optimizer needs.
            if (c.finalPass) {
                m.likelihoodStart = start + c.condition;
                m.Smooth(c.range);
                break;
            }
            [[fallthrough]];
        case kFilter:
            m.passKind = kPassFilter;
            m.likelihoodStart = start + c.condition;
            m.Filter(c.range);
            break;
        case kControl: {
            // Solves the control problem first. The loss is then the quadratic form x0' S x0, with
            // S read from previousCovariance. For one state with x0 = 2 and S = 3 the loss is 12,
            // logLikelihood becomes -12 and the function returns 12. Without X0 the loss is zero.
            m.SolveControl(c.range);
            double loss = 0.0;
            if (c.x0.code) {
                const double* x0 = MatrixCallback(start, &c.x0);
                if (!x0) return MissingValue;
                const auto& S = m.previousCovariance;
                for (std::int64_t i = 0; i < m.n; ++i)
                    for (std::int64_t j = 0; j < m.n; ++j) loss += x0[i] * S[static_cast<std::size_t>(j * m.n + i)] * x0[j];
            }
            m.logLikelihood = -loss;
            break;
        }
        case kSimulate:
            m.Simulate(c.range);
            break;
        case kCsimulate:
            m.ConditionalSimulate(c.range);
            break;
    }
    // The sign is turned because the optimizers minimise. A missing likelihood is passed on as
    // missing, not negated.
    return IsValidValue(m.logLikelihood) ? -m.logLikelihood : MissingValue;
}

// DlmNumericGradient: forward differences; at the first iteration also a diagonal inverse
// Hessian from second differences (the step widened up to three times where it is flat).
void DlmGradient(DlmWork& c, std::int64_t iteration) {
    OptimizerState& s = *c.state;
    const std::int64_t n = s.n;
    const bool first = iteration == 1;
    // The packed inverse Hessian is cleared once, so its off-diagonal elements start at zero and
    // only the diagonal is filled below. In later iterations the updates in RunBfgs maintain it.
    if (first) std::fill(s.hinv, s.hinv + n * (n + 1) / 2, 0.0);
    SetDerivativeSteps(s, s.xNew, first);
    const double f0 = DlmEvaluate(s.xNew, &c);
    std::vector<double> x(s.xNew, s.xNew + n);
    for (std::int64_t i = 0; i < n; ++i) {
        const auto iu = static_cast<std::size_t>(i);
        double d = s.derivSteps[i];
        // The first iteration may try three steps, d, 100d and 10000d, stopping at the first that
        // shows curvature. Later iterations make one evaluation per parameter and leave the
        // inverse Hessian alone.
        for (int attempt = 0; attempt < (first ? 3 : 1); ++attempt) {
            x[iu] = s.xNew[i] + d;
            const double f1 = DlmEvaluate(x.data(), &c);
            // A point that cannot be evaluated on either side gives a zero slope, so the search
            // does not move along this parameter on the strength of a missing value.
            s.gradient[i] = IsValidValue(f1) && IsValidValue(f0) ? (f1 - f0) / d : 0.0;
            if (!first) break;
            x[iu] = s.xNew[i] - d;
            const double f2 = DlmEvaluate(x.data(), &c);
            // The second difference approximates f'' * d * d, so d * d / l is the inverse of the
            // curvature. For f = 2x² at 0 with d = 0.1, l = 0.04 and h = 0.01 / 0.04 = 0.25, which
            // is 1 / f''. The absolute value keeps the diagonal from going negative where the
            // function bends the other way.
            const double l = IsValidValue(f1) && IsValidValue(f2) && IsValidValue(f0) ? f1 - 2.0 * f0 + f2 : 0.0;
            const double h = l != 0.0 ? std::fabs(d * d / l) : 0.0;
            // i(i+3)/2 is the position of diagonal element i in the packed triangle: 0, 2, 5 for
            // the first three.
            s.hinv[i * (i + 3) / 2] = h;
            if (h != 0.0) break;
            d *= 100.0;
        }
        // The coordinate goes back to its base before the next one moves, so each difference
        // changes one parameter only.
        x[iu] = s.xNew[i];
    }
    // The last evaluation left a shifted point in the parameter set, so the base point is written
    // back.
    SetParameterValues(s.xNew, *c.use);
}

void RunBfgs(DlmWork& c) {
    OptimizerState& s = *c.state;
    ParameterSetInUse& use = *c.use;
    const std::int64_t n = s.n;
    const bool restricted = HasConstraints(use);
    // Only the step length and the right matrices differ with constraints: the same function value
    // drives both, while the update and the step taken below are told whether the set is
    // restricted.
    AllocOptimizerWork(s, n, false);
    s.status = kRunning;
    double F = DlmEvaluate(s.xNew, &c);
    for (std::int64_t i = 1; i <= s.iterLimit; ++i) {
        // x keeps the point the iteration starts from, while xNew is what the step will move.
        std::memcpy(s.x, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
        // ESTIMATE was already run once in RunDlmStages, so the first iteration does not repeat
        // it.
        if (c.est && i > 1) {
            MemLevelScope level;
            double ignored = 0.0;
            EvaluateRealAtEntry(c.est, c.range.start, &ignored);
        }
        SetParameterValues(s.xNew, use);
        DlmGradient(c, i);
        // An update needs the change in point and gradient from the previous iteration. In the
        // first one, the step uses the diagonal that DlmGradient has just built.
        if (i >= 2) {
            if (restricted) RestrictedBfgsUpdate(s, use);
            else BfgsUpdate(s, &c);
        }
        // A false result ends the iterations. Otherwise the loop goes on to the iteration limit.
        if (!TakeDerivativeStep(F, DlmEvaluate, s, use, restricted, i, &c)) break;
    }
    // Trial evaluations inside the step write their own points to the parameter set, so the final
    // point is set again.
    SetParameterValues(s.xNew, use);
}

// Gauss-Newton residuals: the standardized innovations scaled by exp(mean log det / 2),
// so that their sum of squares is minimised where the concentrated likelihood is largest.
int GnResiduals(const double* point, const EntryArray<double>& residuals, const EntryRange& range, void* context) {
    auto& c = *static_cast<DlmWork*>(context);
    // The buffers are reset before each pass, so an entry the filter skips yields a zero residual
    // and not a value from the last trial point.
    std::fill(c.gnV.data.begin(), c.gnV.data.end(), MissingValue);
    std::fill(c.gnF.data.begin(), c.gnF.data.end(), MissingValue);
    const double value = DlmEvaluate(point, &c);
    if (!IsValidValue(value)) return 0;
    // If the mean log determinant is 2 ln 2 the scale is 2. An innovation of 3 with variance 4
    // then gives 2 * 3 / 2 = 3.
    const double scale = std::exp(c.model.meanLogDet / 2.0);
    for (Entry t = range.start; t <= range.end; ++t) {
        // The buffers are laid out from the start of the full range, so the offset is taken from
        // c.range even when the range passed in is different.
        const std::size_t i = static_cast<std::size_t>(t - c.range.start);
        // A missing innovation, or a variance that is missing or not positive, contributes a zero
        // residual. It adds nothing to the sum of squares and the division is avoided.
        const double v = c.gnV.data[i], f = c.gnF.data[i];
        double* out = residuals.at(t);
        if (!out) continue;
        *out = IsValidValue(v) && IsValidValue(f) && f > 0.0 ? scale * v / std::sqrt(f) : 0.0;
    }
    return 1;
}

// Computes the derivative of the residuals for one parameter by a forward difference. The
// residuals at the shifted point are first written into the derivative array itself and then
// turned into differences from base, which must hold the residuals at the unshifted point.
void GnDerivative(const double* point, const EntryArray<double>& derivative, std::int64_t i,
                  const EntryArray<double>& base, const EntryRange& range, void* context) {
    auto& c = *static_cast<DlmWork*>(context);
    std::vector<double> x(point, point + c.state->n);
    x[static_cast<std::size_t>(i)] += 1e-6;
    GnResiduals(x.data(), derivative, range, context);
    // GnResiduals left the shifted value in the parameter set, so it is undone here.
    SetParameterValues(point, *c.use);
    for (Entry t = range.start; t <= range.end; ++t) {
        double* d = derivative.at(t);
        const double* b = base.at(t);
        // Multiplying by 1e6 divides by the step: a residual that goes from 2 to 2.000003 gives a
        // derivative of 3.
        if (d && b) *d = (*d - *b) * 1e6;
    }
}

// Runs Gauss-Newton with the model's innovation outputs redirected to private buffers, which the
// residual function reads after each pass. The buffers hold one number per entry, so the method is
// for a single observable.
void RunGauss(DlmWork& c) {
    OptimizerState& s = *c.state;
    AllocOptimizerWork(s, s.n, false);
    AllocLeastSquaresWork(s, c.range, false);
    c.gaussNewton = true;
    c.gnV.perEntry = 1;
    c.gnF.perEntry = 1;
    // Make has to come before Slot is used, because it sets up the storage the slot points to.
    c.gnV.Make(c.range);
    c.gnF.Make(c.range);
    // The slots are saved and put back at the end, so that later passes do not write to the
    // private buffers.
    const EntryOutput vhat = c.model.vhat, svhat = c.model.svhat;
    c.model.vhat = c.gnV.Slot();
    c.model.svhat = c.gnF.Slot();
    s.residualFn = GnResiduals;
    s.derivativeFn = GnDerivative;
    s.status = kRunning;
    RunGaussNewton(s, &c);
    c.model.vhat = vhat;
    c.model.svhat = svhat;
    c.gaussNewton = false;
    SetParameterValues(s.xNew, *c.use);
}

// Every method starts at s.xNew and leaves its result there and in the parameter set. This is how
// the main stage picks up where the preliminary one stopped.
void RunStage(int method, DlmWork& c) {
    OptimizerState& s = *c.state;
    switch (method) {
        case kBfgs:
            RunBfgs(c);
            break;
        case kSimplex:
            RunSimplexFromPoint(s, DlmEvaluate, &c);
            SetParameterValues(s.xNew, *c.use);
            break;
        case kGenetic:
            RunGeneticFromPoint(s, DlmEvaluate, &c);
            SetParameterValues(s.xNew, *c.use);
            break;
        case kGauss:
            RunGauss(c);
            break;
        default:
            break;
    }
}

// The first evaluation of a stage: errors for an unusable start, a warning for diffuse
// directions the data never resolved.
void CheckFirstEvaluation(DlmWork& c) {
    // When the model is only solved this call is the solving pass itself, with no point to set. It
    // must therefore stay even though its value is used only for checks.
    const double value = DlmEvaluate(c.state ? c.state->xNew : nullptr, &c);
    // Without observations there is no likelihood to judge, and in a control problem the value is
    // a loss.
    if (!c.hasY || c.type == kControl) return;
    if (!IsValidValue(value)) {
        // The specific message for a pass in which no entry could be used comes first; raising it
        // does not return, so the general one covers the other failures.
        if (c.model.status == 2) RaiseErrorHere(Msg::DlmNoEntryCouldBeUsed);
        RaiseErrorHere(Msg::DlmModelGivesNoLikelihood);
    }
    if (c.model.diffuseRank > 0) ReportWarning(Msg::DlmDirectionsOfInitialStateStill, static_cast<long>(c.model.diffuseRank));
}

// The value of an option's expression at the start, for the dimensions.
bool StartShape(const InstructionView& p, CodeOption k, Entry start, std::int64_t& rows, std::int64_t& columns) {
    // The return value says whether the option was given, not whether it has a value. An
    // expression that yields no array reports 0 x 0 and is left for the caller's own checks.
    ExpressionCode* code = p.GivenCode(k);
    if (!code) return false;
    MemLevelScope level;
    ArrayValue v;
    if (!EvaluateArray(code, start, v)) {
        rows = columns = 0;
        return true;
    }
    rows = v.rows;
    columns = v.columns;
    return true;
}

[[noreturn]] void StartShapeError(std::int64_t rows, std::int64_t columns, const char* what, const std::string& need) {
    RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(rows), static_cast<long>(columns), what, need.c_str());
}

std::string Form(const char* format, std::int64_t a, std::int64_t b = 0) {
    char text[96];
    // A format with a single placeholder simply ignores b, which is why b has a default.
    std::snprintf(text, sizeof text, format, static_cast<long>(a), static_cast<long>(b));
    return text;
}

// The dimensions of the model from the values of its matrices at the start: states,
// inputs, observables and shocks.
struct DlmDimensions {
    std::int64_t n = 0, mm = 0, pp = 0, r = 0;
    bool hasF = false, hasY = false;
};

DlmDimensions DlmShapesAtStart(const InstructionView& p, Entry start, int method, int type) {
    // -1 marks the number of states and the number of shocks as not yet known. The first of A, F,
    // SW and C that is given fixes the states, and each later matrix is checked against it, so the
    // order of the blocks is part of the rule.
    std::int64_t n = -1, mm = 0, pp = 0, r = -1, rows = 0, columns = 0;
    if (StartShape(p, kOptA, start, rows, columns)) {
        if (rows != columns) StartShapeError(rows, columns, "DLM-A matrix", "NxN");
        n = rows;
    }
    const bool hasF = StartShape(p, kOptF, start, rows, columns);
    if (hasF) {
        if (n >= 0 && rows != n) StartShapeError(rows, columns, "DLM-F matrix", Form("%ldx* to match A", n));
        n = rows;
        // F maps shocks to states, so its rows are the states and its columns are the shocks. A 4
        // x 2 F means four states driven by two shocks.
        r = columns;
    }
    if (StartShape(p, kOptSW, start, rows, columns)) {
        // Without F the shocks enter the states directly and SW must be n x n. With F it must
        // match the columns of F.
        if (!hasF) {
            if (n < 0) n = columns;
            else if (columns != n) StartShapeError(rows, columns, "DLM-SW matrix", Form("%ldx%ld to match A", n, n));
        } else if (columns != r) {
            StartShapeError(rows, columns, "DLM-SW matrix", Form("%ldx%ld to match F", r, r));
        }
        if (r < 0) r = columns;
    }
    const bool hasY = StartShape(p, kOptY, start, rows, columns);
    // Y may be a row or a column, so the number of observables is the longer side.
    if (hasY) pp = std::max(rows, columns);
    // Without observations there is no likelihood to estimate, and a filter or smoother
    // only predicts the states from the model: said rather than run silently.
    if (!hasY && method != kSolve) RaiseErrorHere(Msg::Needs, "DLM", "Y to estimate the model");
    if (!hasY && (type == kFilter || type == kSmooth))
        ReportWarning(Msg::Needs, "DLM", "Y to use observations: the states are only predicted");
    if (StartShape(p, kOptC, start, rows, columns)) {
        // With only Y and C to go by, C as 3 x 1 with one observable has one column, so n = 3 is
        // its rows. As 1 x 3 its columns do not match, so n = 3 is taken from the columns.
        if (n < 0) n = hasY ? (columns == pp ? rows : columns) : rows;
        // Without Y the observables come from C itself. For n = 3, a 3 x 2 C gives two, and a 1 x
        // 3 C is read as one observable written as a row.
        if (!hasY) pp = rows == n ? columns : (rows == 1 ? 1 : columns);
        const bool fits = (rows == n && columns == pp) || (pp == 1 && rows == 1 && columns == n);
        if (!fits) StartShapeError(rows, columns, "DLM-C matrix", Form("%ldx%ld to match A and Y", n, pp));
    }
    if (n < 0) RaiseErrorHere(Msg::Needs, "DLM", "A, F, SW or C to fix the number of states");
    if (StartShape(p, kOptB, start, rows, columns)) {
        if (rows != n) StartShapeError(rows, columns, "DLM-B matrix", Form("%ldx* to match A", n));
        mm = columns;
    }
    // With neither F nor SW, one shock per state is assumed.
    if (r < 0) r = n;
    return {n, mm, pp, r, hasF, hasY};
}

// What the stages of one DLM share.
struct DlmRun {
    // The model's slots, c.use, c.state and c.args all point into this struct once the setup has
    // run. It must therefore stay in one place, as the local variable of InstrDlm does.
    DlmWork c;  // the model, the range and its mask, the codes
    Entry start = 0;
    int method = kSolve, pmethod = kSimplex;
    std::int64_t piters = 0;
    // The copy of the parameter set being worked on, whose address DlmWork::use takes.
    ParameterSetInUse use;
    OptimizerState s;
    std::vector<double> points;
    // The dimensions: states, inputs, observables and shocks.
    std::int64_t n = 0, mm = 0, pp = 0, r = 0;
    bool hasF = false, hasY = false;
    int varianceMode = kVarianceKnown;
    std::vector<MatrixArg> args;  // the input slots point into it: sized once
    // Holds the values of G for the whole run, because the model keeps a pointer to them.
    std::vector<double> gValues;
    Output states, variances, vhat, svhat, what, swhat, yhat, gain, lik, sig, dfh, gains;
    // Pairs each optional output with the place in the model that receives its slot. The states
    // are left out because they are always installed.
    std::vector<std::pair<Output*, EntryOutput*>> outs;
    int lastMethod = kSolve;
    double logL = MissingValue;
};

// The range and its mask.
void DlmRange(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    EntryRange& range = c.range;
    p.RangeParameters(1, range);
    // Which ends were given is noted before the defaults replace the markers, since that decides
    // which of the two messages fits an empty range.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    ExpressionCode* smpl = p.GivenCode(kSample.smpl);
    // Builds the mask from SMPL, or from no condition when the option is absent. A failure here
    // ends the instruction.
    if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    run.start = range.start;
}

// The kind of pass and the methods; a simulation is only solved.
void ReadDlmMethods(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    // The choice number is cast to the enum, and anything not above zero falls back to the same
    // default as the option table.
    c.type = p.OptionInteger(kOptTYPE) > 0 ? static_cast<int>(p.OptionInteger(kOptTYPE)) : kFilter;
    run.method = p.OptionInteger(kOptMETHOD) > 0 ? static_cast<int>(p.OptionInteger(kOptMETHOD)) : kSolve;
    run.pmethod = p.OptionInteger(kOptPMETHOD) > 0 ? static_cast<int>(p.OptionInteger(kOptPMETHOD)) : kSimplex;
    run.piters = PreliminaryIterations(p, kOptimizer);
    // These types draw values at random in place of evaluating a likelihood, so any METHOD or
    // preliminary iterations given are dropped.
    if (c.type == kSimulate || c.type == kCsimulate) {
        run.method = kSolve;
        run.piters = 0;
    }
}

// The parameter set and the optimiser's record, unless the model is only solved.
void BindDlmParameters(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    // The parameter set is bound first because the optimizer takes its size and starting values
    // from it. When the model is only solved, c.use and c.state stay null.
    if (run.method != kSolve) {
        BindParameterSetOption(p, kOptPARMSET, run.use);
        StartOptimizerRun(run.s, run.use.n, run.points, run.use.startValues.data());
        ReadOptimizerOptions(p, kOptimizer, run.s);
        c.use = &run.use;
        c.state = &run.s;
    }
}

// STARTUP, REJECT, ONLYIF, ESTIMATE and CONDITION; STARTUP is run once before the dimensions
// are read.
void ReadDlmCodes(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    c.sta = p.GivenCode(kOptSTARTUP);
    c.rej = p.GivenCode(kOptREJECT);
    c.onl = p.GivenCode(kOptONLYIF);
    c.est = p.GivenCode(kOptESTIMATE);
    c.condition = p.OptionInteger(kOptCONDITION);
    // The expressions for the matrices may read arrays that STARTUP fills. Without this call
    // AllocateDlmModel could measure them before they have their dimensions.
    if (c.sta) {
        MemLevelScope level;
        double ignored = 0.0;
        EvaluateRealAtEntry(c.sta, run.start, &ignored);
    }
}

// The dimensions from the values at the start and the model's settings.
void AllocateDlmModel(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    StateSpaceModel& m = run.c.model;
    const DlmDimensions dims = DlmShapesAtStart(p, run.start, run.method, c.type);
    run.n = dims.n;
    run.mm = dims.mm;
    run.pp = dims.pp;
    run.r = dims.r;
    run.hasF = dims.hasF;
    run.hasY = dims.hasY;
    c.hasY = run.hasY;

    // SCALE takes precedence over VARIANCE and means the same as VARIANCE=CONCENTRATED.
    run.varianceMode = p.Switch(kOptSCALE) ? kVarianceConcentrated
                             : p.OptionInteger(kOptVARIANCE) > 0 ? static_cast<int>(p.OptionInteger(kOptVARIANCE))
                                                                 : kVarianceKnown;
    // The last argument is zero without F, even though run.r then holds the number of states.
    StateSpaceAllocate(m, run.n, run.mm, run.pp, run.hasF ? run.r : 0);
    m.varianceMode = run.varianceMode;
    m.updateLimit = p.OptionInteger(kOptLIMIT);
    m.presampleMode = p.OptionInteger(kOptPRESAMPLE) > 0 ? static_cast<int>(p.OptionInteger(kOptPRESAMPLE)) : kPresampleX0;
    // EXACT overrides whatever PRESAMPLE says. A G option overrides both later, in BindDlmInputs.
    if (p.Switch(kOptEXACT)) m.presampleMode = kPresampleDiffuse;
    m.priorDegreesOfFreedom = p.OptionGiven(kOptPDF) && p.OptionReal(kOptPDF) ? *p.OptionReal(kOptPDF) : 0.0;
    m.priorScale = p.OptionGiven(kOptPSCALE) && p.OptionReal(kOptPSCALE) ? *p.OptionReal(kOptPSCALE) : 0.0;
    m.freeStates = p.Switch(kOptFREE) ? 1 : 0;
}

// The input slots: each matrix option bound to its place in the model with the form its
// values must have.
void BindDlmInputs(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    StateSpaceModel& m = run.c.model;
    // The slots store the address of elements of this vector, so it gets its full size once and
    // must not grow afterwards. At most sixteen options are bound below; further calls to bind may
    // need a larger size.
    run.args.resize(17);
    c.args = &run.args;
    std::size_t used = 0;
    // Takes the next free element, fills it and points the slot at it. An option not given leaves
    // the slot untouched and returns null. Caching is allowed only through MatrixCallback and the
    // direct series read only through VectorCallback, because each flag is honoured by that
    // callback alone.
    auto bind = [&](CodeOption k, EntryInput& slot, const char* name, std::int64_t rws, std::int64_t cols, Shape shape,
                    EntryMatrixCallback callback = MatrixCallback) -> MatrixArg* {
        ExpressionCode* cd = p.GivenCode(k);
        if (!cd) return nullptr;
        MatrixArg& a = run.args[used++];
        a.code = cd;
        a.rows = rws;
        a.columns = cols;
        a.shape = shape;
        a.name = name;
        a.invariant = callback == MatrixCallback && EntryInvariant(cd);
        a.series = callback == VectorCallback ? PlainSeries(cd) : nullptr;
        slot = {callback, &a};
        return &a;
    };
    if (MatrixArg* a = bind(kOptA, m.A, "A", run.n, run.n, Shape::Rectangular)) a->missingIsError = true;
    bind(kOptB, m.B, "B", run.n, run.mm, Shape::Rectangular);
    bind(kOptQ, m.Q, "Q", run.n, run.n, Shape::Symmetric);
    bind(kOptR, m.R, "R", run.mm, run.mm, Shape::Symmetric);
    bind(kOptSW, m.SW, "SW", run.r, run.r, Shape::Symmetric);
    bind(kOptF, m.F, "F", run.n, run.r, Shape::Rectangular);
    bind(kOptSV, m.SV, "SV", run.pp, run.pp, Shape::Symmetric);
    bind(kOptC, m.C, "C", run.n, run.pp, Shape::Rectangular);
    bind(kOptX0, m.X0, "X0", run.n, 1, Shape::Vector);
    bind(kOptSX0, m.SX0, "SX0", run.n, run.n, Shape::Symmetric);
    bind(kOptSH0, m.SH0, "SH0", run.n, run.n, Shape::Symmetric);
    bind(kOptZ, m.Z, "Z", run.n, 1, Shape::Vector);
    bind(kOptY, m.Y, "Y", run.pp, 1, Shape::Vector, VectorCallback);
    bind(kOptMU, m.MU, "MU", run.pp, 1, Shape::Vector, VectorCallback);
    bind(kOptVDISCOUNT, m.varianceDiscount, "VDISCOUNT", 1, 1, Shape::Vector, ScalarCallback);
    // A separate copy of X0 for this file's own use in the control loss and the control path. It
    // is independent of the slot the engine reads.
    if (ExpressionCode* cd = p.GivenCode(kOptX0)) {
        c.x0.code = cd;
        c.x0.rows = run.n;
        c.x0.columns = 1;
        c.x0.shape = Shape::Vector;
        c.x0.name = "X0";
    }
    if (c.type == kControl && !p.GivenCode(kOptB)) RaiseErrorHere(Msg::DlmTypeControlNeedsBOption);
    if (m.presampleMode == kPresampleErgodic && !p.GivenCode(kOptSW)) RaiseErrorHere(Msg::Needs, "DLM", "SW when you use PRESAMPLE=ERGODIC");
    if (run.hasY && !p.GivenCode(kOptC)) RaiseErrorHere(Msg::Needs, "DLM", "C when you use the Y option");
    std::int64_t rows = 0, columns = 0;
    if (StartShape(p, kOptDISCOUNT, run.start, rows, columns)) {
        // A single number stands for one discount shared by all states; otherwise one is needed
        // per state.
        const bool scalar = rows == 1 && columns == 1;
        if (!scalar && rows != run.n) StartShapeError(rows, columns, "DLM-Discount matrix", Form("%ld-vector to match A", run.n));
        m.discountCount = scalar ? 1 : run.n;
        bind(kOptDISCOUNT, m.discount, "Discount", scalar ? 1 : run.n, 1, Shape::Vector);
    }
    // G: fixed stationary combinations.
    if (ExpressionCode* cd = p.GivenCode(kOptG)) {
        // G is evaluated once at the start and copied, so it cannot vary over the range. It must
        // have one column per state, with one row for each combination.
        MemLevelScope level;
        ArrayValue v;
        if (!EvaluateArray(cd, run.start, v) || v.rows * v.columns == 0) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, "G");
        if (v.columns != run.n && !(v.shape == Shape::Vector && run.n == 1))
            StartShapeError(v.rows, v.columns, "DLM-G matrix", "rxN");
        if (!p.GivenCode(kOptA) || !p.GivenCode(kOptSW)) RaiseErrorHere(Msg::DlmGNeedsAAndSw);
        const std::int64_t g = v.shape == Shape::Vector && run.n == 1 ? v.rows : v.rows;
        run.gValues.resize(static_cast<std::size_t>(g * run.n));
        // Copied column by column, the layout of the other rectangular inputs, whatever storage
        // the expression's value had.
        for (std::int64_t j = 0; j < run.n; ++j)
            for (std::int64_t i = 0; i < g; ++i) run.gValues[static_cast<std::size_t>(j * g + i)] = Element(v, i, j);
        m.G = {ConstantMatrixCallback, run.gValues.data()};
        m.stationaryRows = g;
        // Set last on purpose: G replaces the choice made by PRESAMPLE or EXACT.
        m.presampleMode = kPresampleSplit;
    }
}

// The outputs, installed for the final pass.
void ShapeDlmOutputs(const InstructionView& p, DlmRun& run) {
    EntryRange& range = run.c.range;
    DlmWork& c = run.c;
    StateSpaceModel& m = run.c.model;
    // A symmetric output keeps only its packed triangle: 3 x 3 variances take 6 values per entry,
    // not 9.
    auto shape = [](Output& o, OutputTarget target, std::int64_t rws, std::int64_t cols, bool symmetric) {
        o.target = target;
        o.rows = rws;
        o.columns = cols;
        o.perEntry = symmetric ? rws * (rws + 1) / 2 : rws * cols;
    };
    shape(run.states, OutputTargetParameter(p, 3, kKindVector), run.n, 1, false);
    shape(run.variances, OutputTargetParameter(p, 4, kKindSymmetric), run.n, run.n, true);
    shape(run.vhat, OutputTargetOption(p, kOptVHAT, kKindVector), run.pp, 1, false);
    shape(run.svhat, OutputTargetOption(p, kOptSVHAT, kKindSymmetric), run.pp, run.pp, true);
    // Disturbance outputs follow the shocks: the columns of F when it is given, otherwise one per
    // state.
    const std::int64_t shocks = run.hasF ? run.r : run.n;
    shape(run.what, OutputTargetOption(p, kOptWHAT, kKindVector), shocks, 1, false);
    shape(run.swhat, OutputTargetOption(p, kOptSWHAT, kKindSymmetric), shocks, shocks, true);
    shape(run.yhat, OutputTargetOption(p, kOptYHAT, kKindVector), run.pp, 1, false);
    shape(run.gain, OutputTargetOption(p, kOptGAIN, kKindRectangular), run.n, run.pp, false);
    // The running statistics are single series with one value per entry. They need no rows or
    // columns because StoreOutput handles them before it looks at an array target.
    for (auto [o, k] : {std::pair{&run.lik, ObjectOption(kOptLIKELIHOOD)}, {&run.sig, ObjectOption(kOptSIGHISTORY)},
                        {&run.dfh, ObjectOption(kOptDFHISTORY)}}) {
        o->series = p.OutputSeriesOption(k);
        o->perEntry = 1;
    }
    // The states always have a place: the control path and the conditional simulation
    // read them back.
    run.states.Make(range);
    run.outs = {
        {&run.variances, &m.stateVariances}, {&run.vhat, &m.vhat}, {&run.svhat, &m.svhat}, {&run.what, &m.what},
        {&run.swhat, &m.swhat}, {&run.yhat, &m.yhat}, {&run.gain, &m.gain}, {&run.lik, &m.runningLogLikelihood},
        {&run.sig, &m.runningVariance}, {&run.dfh, &m.runningDegrees}};
    // The gains are kept for every entry and connected at once, not at the final pass, because
    // they are produced while the control problem is being solved.
    if (c.type == kControl) {
        run.gains.perEntry = run.n * run.mm;
        run.gains.Make(range);
        m.controlGains = run.gains.Slot();
    }
}

// The states and every output wanted get their places in the model.
void InstallDlmOutputs(DlmRun& run) {
    // Called just before the pass whose results are reported. During estimation the optional
    // outputs are not connected, so trial points spend no time filling them.
    EntryRange& range = run.c.range;
    StateSpaceModel& m = run.c.model;
    m.states = run.states.Slot();
    for (auto& [o, slot] : run.outs)
        if (o->Wanted()) {
            o->Make(range);
            *slot = o->Slot();
        }
}

// The estimation stages: the preliminary method, then the main one (or the one solving pass).
void RunDlmStages(const InstructionView& p, DlmRun& run) {
    DlmWork& c = run.c;
    // The Gauss-Newton residual is one number per entry, so with several observables the main
    // method becomes BFGS. This comes before lastMethod is set so that the report names the method
    // actually used.
    if (run.method == kGauss && run.pp > 1) run.method = kBfgs;
    // ESTIMATE runs here once before any stage. RunBfgs repeats it from its second iteration on.
    if (c.est) {
        MemLevelScope level;
        double ignored = 0.0;
        EvaluateRealAtEntry(c.est, run.start, &ignored);
    }
    run.lastMethod = run.method;
    // The preliminary stage leaves its best point in s.xNew, where the main stage begins. The
    // status is then set back to running, so the main stage does not inherit how the first one
    // ended.
    if (run.piters != 0 && run.method != kSolve) {
        run.s.iterLimit = run.piters;
        CheckFirstEvaluation(c);
        RunStage(run.pmethod, c);
        run.s.status = kRunning;
    }
    if (run.method == kSolve) {
        InstallDlmOutputs(run);
        // Set before the only pass, so that TYPE=SMOOTH smooths at once and FinalDlmPass does not
        // have to repeat it.
        c.finalPass = true;
        CheckFirstEvaluation(c);
    } else {
        run.s.iterLimit = IterationLimit(p, kOptimizer);
        CheckFirstEvaluation(c);
        RunStage(run.method, c);
    }
}

// The final pass with the outputs installed, and its results.
void FinalDlmPass(const InstructionView& p, DlmRun& run) {
    EntryRange& range = run.c.range;
    DlmWork& c = run.c;
    StateSpaceModel& m = run.c.model;
    // The single pass of a solved model already ran with its outputs installed. Installing them
    // again would reset the buffers to missing and lose the results.
    if (run.method != kSolve) InstallDlmOutputs(run);
    ForgetCachedValues(c);
    // The gains are already known at this point, and what remains is the path of the states. With
    // SV or SW the system is filtered under the control; with neither it simply runs forward from
    // X0, or from null when X0 was not given.
    if (c.type == kControl) {
        m.passKind = kPassControl;
        m.likelihoodStart = run.start;
        if (p.GivenCode(kOptSV) || p.GivenCode(kOptSW)) {
            m.Filter(range);
        } else {
            const double* x0 = c.x0.code ? MatrixCallback(run.start, &c.x0) : nullptr;
            m.ControlPath(x0, range);
        }
    } else if (run.method != kSolve) {
        // Repeats the pass at the estimated point, now with the outputs connected and the smoother
        // allowed.
        c.finalPass = true;
        DlmEvaluate(run.s.xNew, &c);
    }
    run.logL = m.logLikelihood;
    SetScalarVariable("%FUNCVAL", run.logL);
    if (c.type != kControl) SetScalarVariable("%LOGL", run.logL);
    if (run.varianceMode != kVarianceKnown) SetScalarVariable("%VARIANCE", m.variance);
    SetScalarVariable("%NOBS", static_cast<std::int64_t>(m.entryCount));

    // The user's series are written only here, after all passes. Expressions in the model that
    // read one of those series see its old values until then.
    StoreOutput(run.states, range);
    for (auto& [o, slot] : run.outs) StoreOutput(*o, range);
}

// The report of the estimation and its reserved variables.
void ReportDlm(const InstructionView& p, DlmRun& run) {
    EntryRange& range = run.c.range;
    DlmWork& c = run.c;
    StateSpaceModel& m = run.c.model;
    const std::int64_t np = run.use.n;
    RegResults res;
    PrepareParameterResults(res, run.use);
    std::memcpy(res.coefficients, run.s.xNew, static_cast<std::size_t>(np) * sizeof(double));
    res.range = range;
    // The reported range begins after the conditioning entries, in step with likelihoodStart.
    res.range.start = run.start + c.condition;
    // Only these two methods leave an inverse Hessian to use as a covariance matrix. After the
    // simplex or genetic method the table shows coefficients without standard errors.
    const bool withErrors = run.lastMethod == kBfgs || run.lastMethod == kGauss;
    if (withErrors) {
        // Under constraints the free-space matrix does not describe the estimates, so a restricted
        // covariance is computed, with the constraints checked at the final point first.
        if (HasConstraints(run.use) && run.lastMethod == kBfgs) {
            std::vector<double> restricted(static_cast<std::size_t>(np * (np + 1) / 2));
            SetParameterValues(run.s.xNew, run.use);
            CheckConstraintsMet(run.use, run.s);
            RestrictedCovariance(restricted.data(), run.use, run.s);
            std::memcpy(res.covariance, restricted.data(), restricted.size() * sizeof(double));
        } else {
            std::memcpy(res.covariance, run.s.hinv, static_cast<std::size_t>(np * (np + 1) / 2) * sizeof(double));
        }
        res.hasCovariance = 1;
    }
    res.logLikelihood = run.logL;
    res.functionValue = run.logL;
    // A range of 1 to 100 with CONDITION=4 leaves 100 + 1 - 5 = 96 entries.
    const std::int64_t usable = range.end + 1 - (run.start + c.condition);
    res.usable = usable;
    // A variance that is not taken as known counts as one more estimated parameter.
    res.freeParameters = np + (run.varianceMode != kVarianceKnown ? 1 : 0);
    // Counts single observations, not entries: 96 usable entries with two observables and 190
    // values observed give 2 missing.
    res.missing = usable * run.pp - static_cast<std::int64_t>(m.observationSum);
    const char* title = p.OptionGiven(kOptTITLE) && p.OptionText(kOptTITLE) && *p.OptionText(kOptTITLE)
                            ? p.OptionText(kOptTITLE)
                            : "DLM";
    const int print = p.Switch(kOptimizer.print) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, res, print, title, kMethodNames[run.lastMethod]);
    // No convergence lines are written after the simplex method. The other methods that reach the
    // report have them.
    if (run.lastMethod != kSimplex) {
        OptimizerRecord record;
        record.status = run.s.status;
        record.iterations = run.s.itersDone;
        record.criterion = run.s.criterion;
        record.limit = run.s.cvCrit;
        record.subiterationIndicator = run.s.bestStep == 0.0 ? 0 : 1;
        REGOUT::AddConvergenceLines(*report, res, record);
    }
    REGOUT::AddCountLine(*report, "Usable Observations", usable);
    REGOUT::AddCountLine(*report, "Rank of Observables", static_cast<std::int64_t>(m.observationSum));
    REGOUT::AddStatLine(*report, c.type == kControl ? "Function Value" : "Log Likelihood", run.logL, kPictureLogLikelihood);
    if (run.varianceMode == kVarianceConcentrated) REGOUT::AddStatLine(*report, "Concentrated Variance", m.variance, kPictureStatistic);
    CoefficientTableSpec table;
    table.coefficients = res.coefficients;
    table.covariance = res.covariance;
    table.standardErrors = res.stderrs;
    table.labels = res.labels;
    table.count = res.regressors;
    table.degreesOfFreedom = 0;
    table.statisticForm = 2;
    table.hasStandardErrors = withErrors ? 1 : 0;
    REGOUT::AddCoefficientTable(*report, table);
    if (print) ShowReport(std::move(report));
    // The covariance is printed only if it was asked for and exists, and the variance and standard
    // error variables are published only when they were computed.
    RegResults::SetReservedVariables(res, p.Switch(kOptimizer.vcv) && withErrors,
                                     kPublishCoefficients | kPublishSaveLast |
                                         (withErrors ? kPublishVariance | kPublishStdErrors : 0));
    PublishOptimizerResults(run.s, run.use, run.logL);
}

// Runs one instruction from start to end, and the order is fixed. The range gives the entry at
// which expressions are measured, the method decides whether parameters are bound, STARTUP must
// run before the dimensions are read, and the inputs and outputs need those dimensions. Only an
// estimated model goes on to the report.
void InstrDlm() {
    const InstructionView p;
    DlmRun run;
    DlmRange(p, run);
    ReadDlmMethods(p, run);
    BindDlmParameters(p, run);
    ReadDlmCodes(p, run);
    AllocateDlmModel(p, run);
    BindDlmInputs(p, run);
    ShapeDlmOutputs(p, run);
    RunDlmStages(p, run);
    FinalDlmPass(p, run);
    if (run.method == kSolve) return;
    ReportDlm(p, run);
}

}  // namespace

std::span<const InstructionRecord> DlmInstructionRecords() {
    // Static, because the returned span only refers to the array and is used after the function
    // has ended.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DLM", kOptions, kUsage, InstrDlm),
    };
    return kRecords;
}
