#include "eval/arrayops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"
#include "eval/realcompare.h"
#include "eval/views.h"
#include "numeric/cholesky.h"
#include "numeric/matops.h"
#include "numeric/qrsvd.h"
#include "sources/himemory/himemory.h"

namespace {

// Element (i, j), j <= i, of a packed lower triangle.
inline std::int64_t PackedAt(std::int64_t i, std::int64_t j) {
    return i * (i + 1) / 2 + j;
}


// The view of the array in a stack entry; 615 for none, 601 when it is not dimensioned.
// A view of storage its array does not own (TR of a named array) is fixed, so that no
// result is ever written into that storage.
ValueDescriptor OperandView(const ValueStackEntry& entry) {
    MATRIX* m = entry.Pointer<MATRIX>();
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    ValueDescriptor v;
    if (!ReadValueDescriptor(m, v)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    v.fixed = m->ownsData ? 0 : 1;
    return v;
}

// Whether the stored elements follow the view's own order (nothing transposed to undo).
bool InStorageOrder(const ValueDescriptor& v) {
    return v.shape != kViewRectangular || !v.transposed;
}

inline double At(const ValueDescriptor& v, std::int64_t i, std::int64_t j) {
    return *ViewElement(v, i, j);
}

// Places a rows x columns result of the shape (never transposed) on the stack top, which
// must be the entry that receives it: a temporary, a temporary operand's storage or the
// target of the assignment that follows.
ValueDescriptor PrepareResult(std::int32_t shape, std::int64_t rows, std::int64_t columns, ValueDescriptor* first,
                              ValueDescriptor* second) {
    ValueDescriptor r;
    r.shape = shape;
    r.rows = rows;
    r.columns = columns;
    PrepareResultArray(r, first, second);
    return r;
}

// Writes value(i, j) into every stored position of a rows x columns result: the lower
// triangle of a packed one, column by column otherwise (a vector result, whatever its
// target's orientation, stores its elements in that same order).
template <class F>
void FillResult(const ValueDescriptor& r, std::int64_t rows, std::int64_t columns, F value) {
    double* d = static_cast<double*>(r.data);
    if (!d) return;
    if (r.shape == kViewSymmetric || r.shape == kViewPackedLower) {
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j <= i; ++j) d[PackedAt(i, j)] = value(i, j);
        return;
    }
    for (std::int64_t j = 0; j < columns; ++j)
        for (std::int64_t i = 0; i < rows; ++i) d[i + j * rows] = value(i, j);
}

// The view as a plain column-major rows x columns block: its own storage when that is
// already the case, else a temporary copy.
const double* Dense(const ValueDescriptor& v) {
    if (v.shape == kViewVector || (v.shape == kViewRectangular && !v.transposed))
        return static_cast<const double*>(v.data);
    double* d = static_cast<double*>(MemAllocTemp(std::max<std::int64_t>(v.rows * v.columns, 1), sizeof(double)));
    for (std::int64_t j = 0; j < v.columns; ++j)
        for (std::int64_t i = 0; i < v.rows; ++i) d[i + j * v.rows] = At(v, i, j);
    return d;
}

double Combine(std::int32_t opcode, double x, double y) {
    switch (opcode) {
    case op::kAddArray: return x + y;
    case op::kSubArray: return x - y;
    case op::kElementMul: return x * y;
    default: return x / y;
    }
}

// A + B, A - B, A .* B, A ./ B. The dimensions agree, or a column and a row of the same
// length are combined as two vectors. The result has A's dimensions and the shape the two
// share, else rectangular.
void ElementWise(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    ValueDescriptor a = OperandView(top[-1]), b = OperandView(top[0]);
    SetValueStackTop(top - 1);
    const bool sameDims = a.rows == b.rows && a.columns == b.columns;
    const bool vectorPair = !sameDims && ((a.rows == 1 && b.columns == 1 && a.columns == b.rows) ||
                                          (a.columns == 1 && b.rows == 1 && a.rows == b.columns));
    if (!sameDims && !vectorPair) RaiseOperandsDoNotFit(opcode, a, b);
    const std::int32_t shape = a.shape == b.shape ? a.shape : kViewRectangular;
    const std::int64_t rows = a.rows, columns = a.columns;
    if (a.shape == b.shape && InStorageOrder(a) && InStorageOrder(b)) {
        // Like operands: the stored elements pair off in storage order, so the result may
        // be written over either operand.
        ValueDescriptor r = PrepareResult(shape, rows, columns, &a, &b);
        const std::int64_t n = ShapeElementCount(rows, columns, shape == kViewPackedLower ? kViewSymmetric : shape);
        const double* x = static_cast<const double*>(a.data);
        const double* y = static_cast<const double*>(b.data);
        double* z = static_cast<double*>(r.data);
        for (std::int64_t k = 0; k < n; ++k) z[k] = Combine(opcode, x[k], y[k]);
        return;
    }
    a.fixed = b.fixed = 1;
    ValueDescriptor r = PrepareResult(shape, rows, columns, &a, &b);
    if (vectorPair) {
        auto linear = [](const ValueDescriptor& v, std::int64_t k) {
            return v.rows == 1 ? At(v, 0, k) : At(v, k, 0);
        };
        FillResult(r, rows, columns, [&](std::int64_t i, std::int64_t j) {
            const std::int64_t k = i + j * rows;
            return Combine(opcode, linear(a, k), linear(b, k));
        });
        return;
    }
    FillResult(r, rows, columns,
               [&](std::int64_t i, std::int64_t j) { return Combine(opcode, At(a, i, j), At(b, i, j)); });
}

// An array with a REAL: every element combined with s. The result keeps the array's shape,
// except that operations that do not keep zeros zero (+, -, .^, comparisons) make a
// packed lower-triangular array rectangular.
void WithScalar(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    const bool arrayRight = opcode == op::kAddRealArray || opcode == op::kSubRealArray || opcode == op::kMulRealArray;
    ValueDescriptor a = OperandView(arrayRight ? top[0] : top[-1]);
    const double s = (arrayRight ? top[-1] : top[0]).Real();
    SetValueStackTop(top - 1);
    const double reciprocal = 1.0 / s;
    auto value = [&](double x) -> double {
        switch (opcode) {
        case op::kAddArrayReal:
        case op::kAddRealArray: return x + s;
        case op::kSubArrayReal: return x - s;
        case op::kSubRealArray: return s - x;
        case op::kMulArrayReal:
        case op::kMulRealArray: return x * s;
        case op::kDivArrayReal: return x * reciprocal;
        case op::kElementPow:
            // A missing element or power stays missing (the power function takes NaN^0 for 1).
            return IsValidValue(x) && IsValidValue(s) ? std::pow(x, s) : MissingValue;
        case op::kEqArrayReal: return RealEqual(x, s);
        case op::kGeArrayReal: return RealOrder(x, s, true, true);
        default: return RealOrder(x, s, false, true);
        }
    };
    const bool keepsZero = opcode == op::kMulArrayReal || opcode == op::kMulRealArray || opcode == op::kDivArrayReal;
    const std::int32_t shape = a.shape == kViewPackedLower && !keepsZero ? kViewRectangular : a.shape;
    if (shape == a.shape && InStorageOrder(a)) {
        ValueDescriptor r = PrepareResult(shape, a.rows, a.columns, &a, nullptr);
        const std::int64_t n = ShapeElementCount(a.rows, a.columns, shape == kViewPackedLower ? kViewSymmetric : shape);
        const double* x = static_cast<const double*>(a.data);
        double* z = static_cast<double*>(r.data);
        for (std::int64_t k = 0; k < n; ++k) z[k] = value(x[k]);
        return;
    }
    a.fixed = 1;
    ValueDescriptor r = PrepareResult(shape, a.rows, a.columns, &a, nullptr);
    FillResult(r, a.rows, a.columns, [&](std::int64_t i, std::int64_t j) { return value(At(a, i, j)); });
}

// The packed lower triangle of X'X (cross) or XX' of a plain rows x columns block.
void PackedSelfProduct(const double* x, std::int64_t rows, std::int64_t columns, bool cross, double* out) {
    if (cross) PackedCrossProduct(x, x, out, rows, columns);
    else PackedOuterCrossProduct(x, x, out, rows, columns);
}

// A * B. A product of an array with its own transpose (in either order) is packed
// symmetric, any other rectangular.
void MatrixProduct() {
    ValueStackEntry* top = ValueStackTop();
    ValueDescriptor a = OperandView(top[-1]), b = OperandView(top[0]);
    SetValueStackTop(top - 1);
    if (a.columns != b.rows) RaiseOperandsDoNotFit(op::kMulArray, a, b);
    const bool self = a.data == b.data && a.transposed != b.transposed && a.shape != kViewSymmetric &&
                      a.shape != kViewPackedLower && b.shape == a.shape;
    a.fixed = b.fixed = 1;
    const std::int64_t rows = a.rows, columns = b.columns, inner = a.columns;
    ValueDescriptor r = PrepareResult(self ? kViewSymmetric : kViewRectangular, rows, columns, &a, &b);
    if (!r.data) return;
    if (self) {
        // X'X when A is the transposed view, XX' otherwise; X is the stored block.
        const ValueDescriptor& x = a.transposed ? b : a;
        PackedSelfProduct(static_cast<const double*>(x.data), x.rows, x.columns, a.transposed != 0,
                          static_cast<double*>(r.data));
        return;
    }
    MulMatMat(Dense(a), Dense(b), static_cast<double*>(r.data), static_cast<long>(rows), static_cast<long>(inner),
              static_cast<long>(columns));
}

// The Moore-Penrose inverse of the n x n matrix m, in place; singular values at or below
// sqrt(machine epsilon) times the largest count as zero. Returns the rank, -1 when the
// decomposition failed (m is then all missing).
long PseudoInverse(std::vector<double>& m, long n) {
    std::vector<double> s(static_cast<std::size_t>(n)), v(static_cast<std::size_t>(n * n)),
        work(static_cast<std::size_t>(n));
    if (DecomposeSVD(m.data(), n, n, s.data(), v.data(), work.data()) != 0) {
        std::fill(m.begin(), m.end(), MissingValue);
        return -1;
    }
    const double tolerance = std::sqrt(2.220446049250313e-16) * (n > 0 ? s[0] : 0.0);
    long rank = 0;
    std::vector<double> inverse(static_cast<std::size_t>(n * n), 0.0);
    for (long k = 0; k < n; ++k) {
        if (!(s[static_cast<std::size_t>(k)] > tolerance)) continue;
        ++rank;
        const double w = 1.0 / s[static_cast<std::size_t>(k)];
        for (long j = 0; j < n; ++j) {
            const double ujk = m[static_cast<std::size_t>(j + k * n)] * w;
            for (long i = 0; i < n; ++i)
                inverse[static_cast<std::size_t>(i + j * n)] += v[static_cast<std::size_t>(i + k * n)] * ujk;
        }
    }
    m.swap(inverse);
    return rank;
}

// The inverse of the square view, as a full n x n block. A symmetric matrix that is
// singular gets its generalised inverse with warning 614; any other singular matrix is
// error 614.
std::vector<double> Inverse(const ValueDescriptor& a) {
    const long n = static_cast<long>(a.rows);
    const double* dense = Dense(a);
    std::vector<double> m(dense, dense + n * n);
    if (a.shape == kViewSymmetric) {
        std::vector<double> packed(static_cast<const double*>(a.data),
                                   static_cast<const double*>(a.data) + n * (n + 1) / 2);
        if (FactorInvertPacked(packed.data(), n, kCholInverse, nullptr, nullptr) == n) {
            PackedToFull(packed.data(), m.data(), n);
            return m;
        }
        // Not positive definite: the singular values tell a regular indefinite matrix,
        // whose pseudo-inverse is its inverse, from a singular one.
        if (PseudoInverse(m, n) < n) ReportWarning(Msg::MatrixSingular);
        return m;
    }
    if (InvertGaussJordan(m.data(), n, nullptr, nullptr, nullptr) != 0) RaiseErrorHere(Msg::MatrixSingular);
    return m;
}

// A ^ n for an INTEGER n: the identity for 0, the inverse's power for n < 0, computed by
// repeated squaring. The result keeps A's shape (powers of a symmetric or lower-triangular
// matrix are again symmetric or lower triangular).
void MatrixPower() {
    ValueStackEntry* top = ValueStackTop();
    ValueDescriptor a = OperandView(top[-1]);
    const std::int64_t power = top[0].value;
    SetValueStackTop(top - 1);
    if (a.rows != a.columns)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(a.rows), static_cast<long>(a.columns), OperatorName(op::kPowArray), "NxN");
    const long n = static_cast<long>(a.rows);
    std::vector<double> base;
    if (power < 0) {
        base = Inverse(a);
    } else {
        const double* dense = Dense(a);
        base.assign(dense, dense + n * n);
    }
    std::uint64_t left = power < 0 ? 0 - static_cast<std::uint64_t>(power) : static_cast<std::uint64_t>(power);
    std::vector<double> result(static_cast<std::size_t>(n * n), 0.0), work(static_cast<std::size_t>(n * n));
    for (long i = 0; i < n; ++i) result[static_cast<std::size_t>(i + i * n)] = 1.0;
    while (left > 0) {
        if (left & 1) {
            MulMatMat(result.data(), base.data(), work.data(), n, n, n);
            result.swap(work);
        }
        left >>= 1;
        if (left > 0) {
            MulMatMat(base.data(), base.data(), work.data(), n, n, n);
            base.swap(work);
        }
    }
    a.fixed = 1;
    ValueDescriptor r = PrepareResult(a.shape == kViewVector ? kViewRectangular : a.shape, n, n, &a, nullptr);
    FillResult(r, n, n, [&](std::int64_t i, std::int64_t j) { return result[static_cast<std::size_t>(i + j * n)]; });
}

// A ~ B (side by side), A ~~ B (stacked), A ~\ B (block diagonal): rectangular.
void Concatenate(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    ValueDescriptor a = OperandView(top[-1]), b = OperandView(top[0]);
    SetValueStackTop(top - 1);
    if (opcode == op::kSideBySide && a.rows != b.rows) RaiseOperandsDoNotFit(opcode, a, b);
    if (opcode == op::kStacked && a.columns != b.columns) RaiseOperandsDoNotFit(opcode, a, b);
    const bool below = opcode != op::kSideBySide;
    const bool beside = opcode != op::kStacked;
    const std::int64_t rows = below ? a.rows + b.rows : a.rows;
    const std::int64_t columns = beside ? a.columns + b.columns : a.columns;
    a.fixed = b.fixed = 1;
    ValueDescriptor r = PrepareResult(kViewRectangular, rows, columns, &a, &b);
    FillResult(r, rows, columns, [&](std::int64_t i, std::int64_t j) {
        const bool inA = i < a.rows && j < a.columns;
        if (inA) return At(a, i, j);
        const std::int64_t bi = below ? i - a.rows : i, bj = beside ? j - a.columns : j;
        if (bi < 0 || bj < 0) return 0.0;  // off the blocks of ~\ .
        return At(b, bi, bj);
    });
}

// Real values of a numeric array's elements converted to the target's element type
// (INTEGER elements truncated), as a rectangular temporary.
MATRIX* ConvertedElements(const ValueDescriptor& v, int elementType) {
    MATRIX* m = NewTempArray(ArrayTypeOf(kViewRectangular, elementType));
    void* data = DimensionArray(m, v.rows, v.columns);
    for (std::int64_t j = 0; j < v.columns; ++j)
        for (std::int64_t i = 0; i < v.rows; ++i) {
            const void* p = v.shape == kViewPackedLower && i < j ? nullptr : ViewElementChecked(v, i, j);
            Word bits = 0;
            if (p) std::memcpy(&bits, p, sizeof bits);
            const std::int64_t k = i + j * v.rows;
            if (elementType == kTypeInteger) {
                const double x = std::bit_cast<double>(bits);
                static_cast<std::int64_t*>(data)[k] =
                    IsValidValue(x) && std::fabs(x) < 9.2e18 ? static_cast<std::int64_t>(x) : 0;
            } else {
                static_cast<double*>(data)[k] = static_cast<double>(bits);
            }
        }
    return m;
}

MATRIX* AssignmentTarget(const ValueStackEntry& entry) {
    if (entry.type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
    MATRIX* target = entry.Pointer<MATRIX>();
    if (!target) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
    return target;
}

// target = value for arrays: the value's view copied into the target in the target's
// shape (REAL and INTEGER elements converted into each other).
void AssignArray() {
    ValueStackEntry* top = ValueStackTop();
    MATRIX* target = AssignmentTarget(top[-1]);
    MATRIX* source = top[0].Pointer<MATRIX>();
    if (source && source->HoldsObjects()) {
        // Arrays of arrays: the element arrays are copied, never shared.
        SetValueStackTop(top - 1);
        if (source == target) return;
        MATRIX** from = static_cast<MATRIX**>(source->data);
        DimensionArray(target, source->rows, source->columns);
        MATRIX** to = static_cast<MATRIX**>(target->data);
        for (std::int64_t k = 0; k < MATRIX::ElementCount(source); ++k) {
            ValueDescriptor e;
            if (ReadValueDescriptor(from[k], e)) CopyViewIntoArray(to[k], e);
            else DimensionArray(to[k], 0, 0);
        }
        return;
    }
    ValueDescriptor v;
    ReadValueDescriptor(source, v);
    const bool numeric = (v.elementType == kTypeReal || v.elementType == kTypeInteger) &&
                         (target->elementType == kTypeReal || target->elementType == kTypeInteger);
    if (numeric && v.elementType != target->elementType && v.data) {
        ReadValueDescriptor(ConvertedElements(v, target->elementType), v);
    }
    CopyViewIntoArray(target, v);
    SetValueStackTop(top - 1);
}

// A list assigned a vector, a vector assigned a list: the elements are carried over.
void AssignBetweenListAndVector(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    if (opcode == op::kAssignVectorToList) {
        LIST* list = top[-1].Pointer<LIST>();
        if (!list || top[-1].type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
        MATRIX* source = top[0].Pointer<MATRIX>();
        if (!source) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        LIST::FromArray(list, source);
    } else {
        MATRIX* target = AssignmentTarget(top[-1]);
        LIST* list = top[0].Pointer<LIST>();
        if (!list) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        LIST::ToArray(list, target);
    }
    SetValueStackTop(top - 1);
}

// A'A (inner) or AA' of the array on the stack top: packed symmetric, or for a symmetric
// A (for which both are A*A) rectangular.
void SelfProduct(bool inner) {
    ValueStackEntry& t = *ValueStackTop();
    ValueDescriptor a = OperandView(t);
    a.fixed = 1;
    if (a.shape == kViewSymmetric) {
        const double* d = Dense(a);
        ValueDescriptor r = PrepareResult(kViewRectangular, a.rows, a.rows, &a, nullptr);
        MulMatMat(d, d, static_cast<double*>(r.data), static_cast<long>(a.rows), static_cast<long>(a.rows),
                  static_cast<long>(a.rows));
        return;
    }
    const std::int64_t n = inner ? a.columns : a.rows;
    const double* d = Dense(a);
    ValueDescriptor r = PrepareResult(kViewSymmetric, n, n, &a, nullptr);
    if (r.data) PackedSelfProduct(d, a.rows, a.columns, inner, static_cast<double*>(r.data));
}

// A diag(v) or A diag(v)^-1: column j of A times v(j) or times 1/v(j).
void ScaleColumns(bool divide, std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    ValueDescriptor a = OperandView(top[-1]), v = OperandView(top[0]);
    SetValueStackTop(top - 1);
    const std::int64_t length = std::max(v.rows, v.columns);
    if (std::min(v.rows, v.columns) != 1 || length != a.columns)
        RaiseErrorHere(Msg::ArrayHasDimensions, OperatorName(opcode), static_cast<long>(v.rows), static_cast<long>(v.columns),
                       static_cast<long>(a.columns), 1L);
    a.fixed = v.fixed = 1;
    ValueDescriptor r = PrepareResult(kViewRectangular, a.rows, a.columns, &a, &v);
    FillResult(r, a.rows, a.columns, [&](std::int64_t i, std::int64_t j) {
        const double w = v.rows == 1 ? At(v, 0, j) : At(v, j, 0);
        return At(a, i, j) * (divide ? 1.0 / w : w);
    });
}

}  // namespace

void PlaceArrayResult(std::int32_t shape, std::int64_t rows, std::int64_t columns, const double* values) {
    ValueDescriptor r = PrepareResult(shape, rows, columns, nullptr, nullptr);
    FillResult(r, rows, columns, [&](std::int64_t i, std::int64_t j) { return values[i + j * rows]; });
}

std::vector<double> InverseOfView(const ValueDescriptor& a) {
    return Inverse(a);
}

bool OpArrayOperator(std::int32_t opcode) {
    switch (opcode) {
    case op::kAddArray:
    case op::kSubArray:
    case op::kElementMul:
    case op::kElementDiv:
        ElementWise(opcode);
        return true;
    case op::kAddArrayReal:
    case op::kAddRealArray:
    case op::kSubArrayReal:
    case op::kSubRealArray:
    case op::kMulArrayReal:
    case op::kMulRealArray:
    case op::kDivArrayReal:
    case op::kElementPow:
    case op::kEqArrayReal:
    case op::kGeArrayReal:
    case op::kLeArrayReal:
        WithScalar(opcode);
        return true;
    case op::kMulArray:
        MatrixProduct();
        return true;
    case op::kPowArray:
        MatrixPower();
        return true;
    case op::kSideBySide:
    case op::kStacked:
    case op::kBlockDiagonal:
        Concatenate(opcode);
        return true;
    case op::kAssignArray:
        AssignArray();
        return true;
    case op::kAssignVectorToList:
    case op::kAssignListToVector:
        AssignBetweenListAndVector(opcode);
        return true;
    default:
        return false;
    }
}

void BuiltinTranspose(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    MATRIX* m = t.Pointer<MATRIX>();
    ValueDescriptor v;
    if (!ReadValueDescriptor(m, v)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    if (m->shape == kViewSymmetric) return;
    if (m->shape == kViewPackedLower) {
        // The transpose is upper triangular, which no packed shape holds.
        MATRIX* upper = NewTempArray(kTypeRectReal);
        DimensionArray(upper, v.rows, v.rows);
        ValueDescriptor r;
        ReadValueDescriptor(upper, r);
        FillResult(r, v.rows, v.rows, [&](std::int64_t i, std::int64_t j) { return At(v, j, i); });
        t.SetPointer(upper);
        t.type = kTypeRectReal;
        return;
    }
    // A temporary array over the same storage with the transposed flag turned over: the
    // named array itself is never marked, and a product with it can see that both factors
    // are one array.
    const int type = ArrayTypeOf(m->shape, m->elementType);
    MATRIX* view = NewTempArray(type);
    MATRIX::DimensionAndAlias(view, m->rows, m->columns, m->data, m->Pool());
    view->transposed = m->transposed ? 0 : 1;
    t.SetPointer(view);
    t.type = type;
}

void BuiltinInnerXX(const BuiltinRecord&) {
    SelfProduct(true);
}

void BuiltinOuterXX(const BuiltinRecord&) {
    SelfProduct(false);
}

void BuiltinDiagonalMultiply(const BuiltinRecord& self) {
    ScaleColumns(false, self.opcode);
}

void BuiltinDiagonalDivide(const BuiltinRecord& self) {
    ScaleColumns(true, self.opcode);
}
