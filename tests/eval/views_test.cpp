// Array views, copies between shapes, result arrays and the operator names.
#include <vector>

#include "core/matrix.h"
#include "eval/builtins.h"
#include "eval/views.h"
#include "eval_fixture.h"

namespace {

using namespace op;

class Views : public EvalTest {
protected:
    MATRIX* Make(int type, std::int64_t rows, std::int64_t columns, std::vector<double> values) {
        MATRIX* m = NewTempArray(type);
        double* d = static_cast<double*>(DimensionArray(m, rows, columns));
        for (std::size_t k = 0; k < values.size(); ++k) d[k] = values[k];
        return m;
    }
    static std::vector<double> Data(const MATRIX* m) {
        const double* d = static_cast<const double*>(m->data);
        return std::vector<double>(d, d + ShapeElementCount(m->rows, m->columns, m->shape));
    }
};

TEST_F(Views, DescriptorsByShape) {
    MATRIX* v = Make(kTypeVectorReal, 3, 1, {1, 2, 3});
    ValueDescriptor view;
    ASSERT_EQ(ReadValueDescriptor(v, view), 1);
    EXPECT_EQ(view.rows, 3);
    EXPECT_EQ(view.columns, 1);
    v->transposed = 1;
    ReadValueDescriptor(v, view);
    EXPECT_EQ(view.rows, 1);
    EXPECT_EQ(view.columns, 3);
    EXPECT_EQ(*ViewElement(view, 0, 2), 3.0);
    MATRIX* empty = NewTempArray(kTypeRectReal);
    EXPECT_EQ(ReadValueDescriptor(empty, view), 0);
    EXPECT_EQ(view.rows, 0);
    EXPECT_EQ(view.columns, 0);
    EXPECT_THROW(ReadValueDescriptor(nullptr, view), VoskInterrupt);
}

TEST_F(Views, CheckedElementsStayInside) {
    MATRIX* v = Make(kTypeVectorReal, 4, 1, {1, 2, 3, 4});
    v->transposed = 1;
    ValueDescriptor view;
    ReadValueDescriptor(v, view);
    EXPECT_EQ(static_cast<double*>(ViewElementChecked(view, 0, 3)), static_cast<double*>(v->data) + 3);
    EXPECT_EQ(ViewElementChecked(view, 0, 4), nullptr);
    EXPECT_EQ(ViewElementChecked(view, 1, 0), nullptr);
    MATRIX* lower = Make(kTypePackedReal, 3, 3, {1, 2, 3, 4, 5, 6});
    ReadValueDescriptor(lower, view);
    EXPECT_EQ(*ViewElement(view, 0, 2), 0.0);  // above the diagonal of a lower triangle
    EXPECT_EQ(*ViewElement(view, 2, 1), 5.0);
    EXPECT_EQ(*static_cast<double*>(ViewElementChecked(view, 0, 2)), 4.0);  // the stored (2, 0)
    EXPECT_EQ(ViewElementChecked(view, 3, 0), nullptr);
}

TEST_F(Views, CopiesBetweenShapes) {
    ValueDescriptor view;
    // A packed symmetric 3 x 3 into a rectangular array: the full symmetric matrix.
    MATRIX* s = Make(kTypeSymmetricReal, 3, 3, {1, 2, 3, 4, 5, 6});
    ReadValueDescriptor(s, view);
    MATRIX* full = NewTempArray(kTypeRectReal);
    CopyViewIntoArray(full, view);
    EXPECT_EQ(Data(full), (std::vector<double>{1, 2, 4, 2, 3, 5, 4, 5, 6}));
    // A rectangular 3 x 3 into a packed symmetric array keeps the lower triangle.
    ReadValueDescriptor(full, view);
    MATRIX* back = NewTempArray(kTypeSymmetricReal);
    CopyViewIntoArray(back, view);
    EXPECT_EQ(Data(back), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // A transposed 2 x 3 view (storage 3 x 2) comes out as the 2 x 3 matrix.
    MATRIX* t = Make(kTypeRectReal, 3, 2, {1, 2, 3, 4, 5, 6});
    t->transposed = 1;
    ReadValueDescriptor(t, view);
    MATRIX* plain = NewTempArray(kTypeRectReal);
    CopyViewIntoArray(plain, view);
    EXPECT_EQ(plain->rows, 2);
    EXPECT_EQ(plain->columns, 3);
    EXPECT_EQ(Data(plain), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // Into a vector: a 1 x 5 view copies, a 3 x 2 view is error 606 with 3 and 2.
    MATRIX* row = Make(kTypeRectReal, 1, 5, {1, 2, 3, 4, 5});
    ReadValueDescriptor(row, view);
    MATRIX* v = NewTempArray(kTypeVectorReal);
    CopyViewIntoArray(v, view);
    EXPECT_EQ(Data(v), (std::vector<double>{1, 2, 3, 4, 5}));
    MATRIX* m32 = Make(kTypeRectReal, 3, 2, {1, 2, 3, 4, 5, 6});
    ReadValueDescriptor(m32, view);
    try {
        CopyViewIntoArray(v, view);
        FAIL() << "no error";
    } catch (const VoskInterrupt& e) {
        EXPECT_EQ(e.code, 606);
    }
    EXPECT_NE(CapturedOutput().find("3 x 2"), std::string::npos) << CapturedOutput();
}

TEST_F(Views, ShapeConversionOpcodes) {
    MATRIX* m = Make(kTypeRectReal, 2, 2, {1, 2, 2, 5});
    CodeBuilder b;
    b.Address(m, kTypeRectReal).Op(kToSymmetric).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeSymmetricReal);
    MATRIX* s = ResultEntry().Pointer<MATRIX>();
    EXPECT_NE(s, m);
    EXPECT_EQ(s->shape, kViewSymmetric);
    EXPECT_EQ(Data(s), (std::vector<double>{1, 2, 5}));
    // Already of that shape and not transposed: the same array.
    CodeBuilder same;
    same.Address(m, kTypeRectReal).Op(kToRectangular).Op(kEnd);
    Eval(same);
    EXPECT_EQ(ResultEntry().Pointer<MATRIX>(), m);
}

TEST_F(Views, TransposedResultsAreMaterialisedOnExit) {
    MATRIX* t = Make(kTypeRectReal, 3, 2, {1, 2, 3, 4, 5, 6});
    t->transposed = 1;
    CodeBuilder b;
    b.Address(t, kTypeRectReal).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeRectReal);
    MATRIX* r = ResultEntry().Pointer<MATRIX>();
    EXPECT_NE(r, t);
    EXPECT_EQ(r->transposed, 0);
    EXPECT_EQ(r->rows, 2);
    EXPECT_EQ(Data(r), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST_F(Views, ResultArraysFuseIntoAFollowingAssignment) {
    // The code "target, operand, <operation>, =": an operation calling PrepareResultArray
    // finds the assignment next and writes into the target.
    MATRIX* x = NewArray(kTypeRectReal, kPoolCurrentTemp);
    MATRIX* y = Make(kTypeRectReal, 2, 2, {1, 2, 3, 4});
    ValueDescriptor yv;
    ReadValueDescriptor(y, yv);
    Word words[] = {kAssignArray, kEnd};
    CodeBuilder holder;
    holder.Integer(0).Op(kEnd);
    Eval(holder);  // leaves the code pointer alone afterwards; set it by hand below
    ValueStackEntry& target = PushValue();
    target.SetPointer(x);
    target.type = kTypeRectReal;
    ValueStackEntry& operand = PushValue();
    operand.SetPointer(y);
    operand.type = kTypeRectReal;
    CodePointer() = words;
    ValueDescriptor result;
    result.shape = 0;
    result.rows = 2;
    result.columns = 2;
    yv.fixed = 0;
    PrepareResultArray(result, &yv, nullptr);
    EXPECT_EQ(result.object, x);
    EXPECT_EQ(CodePointer(), words + 1);  // the assignment was taken
    EXPECT_EQ(ValueStackTop()->Pointer<MATRIX>(), x);
    EXPECT_EQ(x->rows, 2);
    // The same with the target fixed as an operand: no fusion, a new temporary.
    ResetEvaluator();
    PushValue() = target;
    PushValue() = operand;
    CodePointer() = words;
    ValueDescriptor xv;
    ReadValueDescriptor(x, xv);
    xv.fixed = 1;
    ValueDescriptor r2;
    r2.shape = 0;
    r2.rows = 2;
    r2.columns = 2;
    PrepareResultArray(r2, &xv, nullptr);
    EXPECT_NE(r2.object, x);
    EXPECT_EQ(CodePointer(), words);
    ResetEvaluator();
}

TEST_F(Views, OperatorAndBuiltinNames) {
    // An operator prints its token, a built-in the name of its record.
    EXPECT_STREQ(OperatorName(471), "~\\");
    EXPECT_STREQ(OperatorName(262), "%COV");
    EXPECT_STREQ(OperatorName(510), "^ or **");
    EXPECT_STREQ(OperatorName(434), "+");
    const BuiltinRecord* found[4];
    ASSERT_EQ(FindBuiltins("sin", found, 4), 2);
    EXPECT_EQ(found[0]->opcode, 33);
    EXPECT_EQ(found[1]->opcode, 34);
    ASSERT_EQ(FindBuiltins("%IF", found, 4), 1);
    EXPECT_EQ(found[0]->opcode, kIf);
    EXPECT_EQ(FindBuiltins("%NOSUCH", found, 4), 0);
    // Opcodes stay inside the built-in range and ascend.
    for (int k = 0; k < BuiltinCount(); ++k) {
        EXPECT_GE(BuiltinTable()[k].opcode, kFirstBuiltin);
        EXPECT_LE(BuiltinTable()[k].opcode, kLastBuiltin);
        if (k > 0) {
            EXPECT_LE(BuiltinTable()[k - 1].opcode, BuiltinTable()[k].opcode);
        }
    }
}

}  // namespace
