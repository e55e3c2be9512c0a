/*
 * Checks arrays from their type codes through indexing, dimensioning, copying and aliasing to the
 * release of their storage. Most cases create an array, give it dimensions and then compare
 * storage offsets or data pointers, since these show whether values were kept, copied or shared.
 * Rectangular arrays are stored by columns, symmetric ones as a packed lower triangle, and indices
 * start at 1. Arrays from the temporary pool are left to that pool, while permanent ones are
 * deleted by the case that made them. A bad index gives null, whereas a null or undimensioned
 * array mostly raises an error.
 */
#include <cstring>

#include "core/matrix.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "support.h"

using namespace objtest;

namespace {

class Arrays : public ObjectsTest {};

// Values run 1, 2, 3 in storage order, so the element at offset k holds k + 1. With kPoolPermanent
// the caller has to delete the array.
MATRIX* Rect(std::int64_t r, std::int64_t c, PoolCode pool = kPoolCurrentTemp) {
    MATRIX* a = NewArray(kTypeRectReal, pool);
    double* x = static_cast<double*>(DimensionArray(a, r, c));
    for (std::int64_t k = 0; k < r * c; ++k) x[k] = static_cast<double>(k + 1);
    return a;
}

// Turns an element address into a position counted in elements, with -1 for null, so that valid
// and refused indices can share one table of expected numbers.
std::int64_t Offset(MATRIX* a, void* p) {
    return p ? (static_cast<char*>(p) - static_cast<char*>(a->data)) / a->elementSize : -1;
}

TEST_F(Arrays, TypeTableHoldsTheFixedCodesAndInternsComposites) {
    EXPECT_EQ(ArrayShapeOfType(kTypeVectorReal), kShapeVector);
    EXPECT_EQ(ArrayShapeOfType(kTypeRectReal), kShapeRectangular);
    EXPECT_EQ(ArrayShapeOfType(kTypeSymmetricReal), kShapeSymmetric);
    EXPECT_EQ(ArrayShapeOfType(kTypePackedReal), kShapePackedLower);
    EXPECT_EQ(ElementTypeOf(kTypeSeriesReal), kTypeReal);
    EXPECT_EQ(ElementTypeOf(kTypeVectorRectReal), kTypeRectReal);
    EXPECT_EQ(TypeValueSize(kTypeComplex), 16);
    EXPECT_EQ(TypeValueSize(kTypeString), 264);
    EXPECT_EQ(FindTypeCode(kKindVector, kTypeReal, 0), kTypeVectorReal);
    // Looking up an unknown combination reports -1 and adds nothing; InternTypeCode is the call
    // that creates a code.
    EXPECT_EQ(FindTypeCode(kKindList, kTypeSeriesReal, 7), -1);
    const int listOfSeries = InternTypeCode(kKindList, kTypeSeriesReal, 0);
    EXPECT_GE(listOfSeries, kFirstInternedType);
    // Interning the same combination again must return the same code, because types are compared
    // by code.
    EXPECT_EQ(InternTypeCode(kKindList, kTypeSeriesReal, 0), listOfSeries);
    char name[64];
    FormatTypeName(kTypeVectorRectReal, name, sizeof name);
    EXPECT_STREQ(name, "VECTOR[RECTANGULAR[REAL]]");
    FormatTypeName(listOfSeries, name, sizeof name);
    EXPECT_STREQ(name, "LIST[SERIES[REAL]]");
    FormatTypeName(kTypeEquation, name, sizeof name);
    EXPECT_STREQ(name, "EQUATION");
    TypeTriple triple;
    // A code outside the table is reported as unknown by both calls and raises no error.
    EXPECT_FALSE(GetTypeTriple(100000, triple));
    EXPECT_EQ(KindOf(100000), -1);
}

TEST_F(Arrays, PackedSymmetricIndexing) {
    MATRIX* s = NewTempArray(kTypeSymmetricReal);
    ASSERT_NE(DimensionArray(s, 4, 4), nullptr);
    // One triangle with its diagonal is stored: 4 * 5 / 2 = 10 values instead of 16.
    EXPECT_EQ(s->elementCount, 10);
    // For i >= j the offset is i * (i - 1) / 2 + j - 1, so (3, 2) is 3 + 1 = 4. With i < j the two
    // are exchanged first, which gives (2, 3) the same place. Indices of 0 or 5 are refused on
    // either side.
    struct Case {
        std::int64_t i, j, offset;
    } cases[] = {{1, 1, 0}, {2, 1, 1}, {2, 2, 2}, {3, 1, 3}, {1, 3, 3}, {4, 4, 9}, {3, 2, 4}, {2, 3, 4},
                 {5, 1, -1}, {1, 5, -1}, {0, 1, -1}, {1, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Offset(s, MATRIX::SymmetricElement(s, c.i, c.j)), c.offset) << c.i << "," << c.j;
    // Element on a packed array reads the packed storage, never past it.
    EXPECT_EQ(Offset(s, MATRIX::Element(s, 4, 4)), 9);
    // Read as (4, 1), this is offset 6. Indexing by columns would give 3 * 4 = 12, beyond the ten
    // stored values.
    EXPECT_EQ(Offset(s, MATRIX::Element(s, 1, 4)), 6);
}

TEST_F(Arrays, ElementAccessRectangularTransposedAndVector) {
    MATRIX* a = Rect(2, 3);
    // Storage runs by columns of two: (2, 3) is at 2 * 2 + 1 = 5.
    EXPECT_EQ(Offset(a, MATRIX::Element(a, 2, 3)), 5);
    EXPECT_EQ(Offset(a, MATRIX::Element(a, 1, 2)), 2);
    EXPECT_EQ(MATRIX::Element(a, 3, 1), nullptr);
    EXPECT_EQ(MATRIX::Element(a, 1, 4), nullptr);
    // The flag changes how indices are read and moves no values. Element (3, 1) is now the stored
    // (1, 3) at offset 4, and (1, 3) is refused because the array reads as having two columns.
    a->transposed = 1;  // now read as 3 x 2
    EXPECT_EQ(Offset(a, MATRIX::Element(a, 3, 1)), 4);
    EXPECT_EQ(Offset(a, MATRIX::Element(a, 1, 2)), 1);
    EXPECT_EQ(MATRIX::Element(a, 1, 3), nullptr);
    a->transposed = 0;

    MATRIX* v = NewTempArray(kTypeVectorReal);
    DimensionArray(v, 4, 1);
    EXPECT_EQ(MATRIX::VectorElement(v, 0), nullptr);
    EXPECT_EQ(MATRIX::VectorElement(v, 5), nullptr);
    EXPECT_EQ(Offset(v, MATRIX::VectorElement(v, 4)), 3);

    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type. That works as long as the lambdas capture nothing.
    for (auto work : {+[] { MATRIX::VectorElement(nullptr, 1); }, +[] { MATRIX::Element(nullptr, 1, 1); },
                      +[] { MATRIX::SymmetricElement(nullptr, 1, 1); }, +[] { MATRIX::CheckedData(nullptr, 1, 1); },
                      +[] { MATRIX::DataAndSize(nullptr, nullptr, nullptr); },
                      +[] { DimensionArray(nullptr, 1, 1); }})
        EXPECT_EQ(RaisedBy(work), 615);
}

TEST_F(Arrays, CheckedDataAndCheckedVector) {
    MATRIX* none = NewTempArray(kTypeRectReal);
    none->SetName("COEFFS");
    // An array without dimensions is reported by name under 601, which is separate from the 605
    // for dimensions that don't agree.
    EXPECT_EQ(RaisedBy([&] { MATRIX::CheckedData(none, 2, 3); }), 601);
    EXPECT_NE(Captured().find("NOTDIM COEFFS"), std::string::npos);
    EXPECT_EQ(RaisedBy([&] { MATRIX::DataAndSize(none, nullptr, nullptr); }), 601);

    MATRIX* a = Rect(3, 2);
    EXPECT_EQ(RaisedBy([&] { MATRIX::CheckedData(a, 2, 3); }), 605);
    // The message gives the wanted dimensions first, 2 by 3, and then the actual ones, 3 by 2.
    EXPECT_NE(Captured().find("DIMS 2 3 3 2"), std::string::npos) << Captured();
    EXPECT_EQ(MATRIX::CheckedData(a, 3, 2), a->data);

    MATRIX* v = NewTempArray(kTypeVectorReal);
    // A vector dimensioned with 0 columns is stored as 5 by 1, and the checks below accept either
    // 0 or 1 for its columns.
    DimensionArray(v, 5, 0);
    EXPECT_EQ(v->rows, 5);
    EXPECT_EQ(v->columns, 1);
    EXPECT_EQ(MATRIX::CheckedData(v, 5, 0), v->data);
    EXPECT_EQ(MATRIX::CheckedData(v, 5, 1), v->data);
    EXPECT_EQ(MATRIX::CheckedVector(v, 5), v->data);
    // A null vector is passed through as null here, while CheckedData raises an error for a null
    // array.
    EXPECT_EQ(MATRIX::CheckedVector(nullptr, 5), nullptr);
    EXPECT_EQ(RaisedBy([&] { MATRIX::CheckedVector(v, 6); }), 605);
}

TEST_F(Arrays, DimensioningKeepsOrReallocatesStorage) {
    // A vector may be given as a row or a column, so 1 by 7 counts 7, but 0 by 5 counts 0 and not
    // 5.
    EXPECT_EQ(ShapeElementCount(0, 5, kShapeVector), 0);
    EXPECT_EQ(ShapeElementCount(3, 1, kShapeVector), 3);
    EXPECT_EQ(ShapeElementCount(1, 7, kShapeVector), 7);
    EXPECT_EQ(ShapeElementCount(4, 4, kShapeSymmetric), 10);
    EXPECT_EQ(ShapeElementCount(2, 3, kShapeRectangular), 6);

    MATRIX* a = Rect(2, 3);
    void* before = a->data;
    // The values aren't rearranged for the new shape; the six numbers are simply read as 3 by 2.
    EXPECT_EQ(DimensionArray(a, 3, 2), before);  // same number of values: kept, values stay
    EXPECT_EQ(a->rows, 3);
    EXPECT_EQ(static_cast<double*>(a->data)[5], 6.0);
    void* grown = DimensionArray(a, 2, 4);
    EXPECT_NE(grown, nullptr);
    EXPECT_EQ(a->elementCount, 8);
    EXPECT_EQ(a->rows, 2);
    EXPECT_EQ(a->columns, 4);

    MATRIX* v = NewTempArray(kTypeVectorReal);
    DimensionArray(v, 1, 6);
    EXPECT_EQ(v->rows, 6);
    EXPECT_EQ(v->columns, 1);
    EXPECT_NE(DimensionArray(v, 0, 0), nullptr);  // size 0 is allowed
    EXPECT_EQ(v->elementCount, 0);
    // Zero is a valid size but a negative one is refused, in either position.
    EXPECT_EQ(RaisedBy([&] { DimensionArray(v, -1, 1); }), 615);
    EXPECT_EQ(RaisedBy([&] { DimensionArray(v, 1, -1); }), 615);

    MATRIX* big = NewTempArray(kTypeRectReal);
    // The product is 2 to the 80th, which would wrap to 0 in 64 bits and look like an empty array.
    // It has to be refused before any storage is attached.
    EXPECT_EQ(RaisedBy([&] { DimensionArray(big, std::int64_t{1} << 40, std::int64_t{1} << 40); }), 1504);
    EXPECT_EQ(big->data, nullptr);
}

TEST_F(Arrays, VectorOfSeriesCreatesElementSeries) {
    const int type = InternTypeCode(kKindVector, kTypeSeriesReal, 0);
    MATRIX* v = NewTempArray(type);
    ASSERT_TRUE(v->HoldsObjects());
    // The call dimensions the vector and creates a separate series for each slot, then returns the
    // pointers in storage order.
    SERIES** p = ArrayElementPointers(v, 3, 1);
    ASSERT_NE(p, nullptr);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(p[k], nullptr);
        EXPECT_EQ(p[k], static_cast<SERIES**>(v->data)[k]);
    }
    EXPECT_NE(p[0], p[1]);
    SERIES* first = p[0];
    DimensionArray(v, 5, 1);  // growing keeps the existing element series
    EXPECT_EQ(static_cast<SERIES**>(v->data)[0], first);
    EXPECT_NE(static_cast<SERIES**>(v->data)[4], nullptr);
    EXPECT_EQ(ArrayElementPointers(nullptr, 3, 1), nullptr);

    // A permanent array is used here so that dropping an element shows in the memory figures.
    MATRIX_PERM* perm = new MATRIX_PERM(type);
    SERIES** q = ArrayElementPointers(perm, 2, 1);
    SERIES* kept = q[0];
    std::int64_t before = 0, after = 0, total = 0;
    MemStatistics(before, total);
    DimensionArray(perm, 1, 1);  // shrinking frees the dropped element series
    MemStatistics(after, total);
    EXPECT_EQ(static_cast<SERIES**>(perm->data)[0], kept);
    // The first figure must fall by at least the size of one series object. An inequality is
    // enough, as more may be freed along with it.
    EXPECT_LE(after, before - static_cast<std::int64_t>(sizeof(SERIES_PERM)));
    delete perm;
}

TEST_F(Arrays, VectorOfArraysDimensionsEachElement) {
    MATRIX* v = NewTempArray(kTypeVectorRectReal);
    DimensionArray(v, 2, 1);
    // The slots of a vector of arrays hold array objects, each with a type and dimensions of its
    // own, so dimensioning the outer vector does not settle the inner shape.
    MATRIX* e0 = static_cast<MATRIX**>(v->data)[0];
    ASSERT_NE(e0, nullptr);
    EXPECT_EQ(e0->TypeCode(), kTypeRectReal);
    EXPECT_NE(DimensionArray(e0, 2, 2), nullptr);
}

TEST_F(Arrays, TempCopyIsIndependent) {
    MATRIX* a = Rect(2, 2, kPoolPermanent);
    a->SetName("A");
    // The copy of a permanent array is temporary, with its own data and the same name. That is why
    // the original alone is deleted at the end.
    MATRIX* c = MATRIX::TempCopy(a);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->data, a->data);
    EXPECT_TRUE(c->IsTemporary());
    EXPECT_STREQ(c->Name(), "A");
    static_cast<double*>(c->data)[0] = 99;
    EXPECT_EQ(static_cast<double*>(a->data)[0], 1.0);
    EXPECT_EQ(MATRIX::TempCopy(nullptr), nullptr);
    delete a;
}

TEST_F(Arrays, CopyAndAliasFormsOfFillingAreSeparate) {
    double source[4] = {1, 2, 3, 4};
    MATRIX* t = NewTempArray(kTypeRectReal);
    EXPECT_NE(MATRIX::DimensionAndCopy(t, 2, 2, source), static_cast<void*>(source));
    source[0] = 10;
    EXPECT_EQ(static_cast<double*>(t->data)[0], 1.0);  // the copy does not follow the source

    // Caller data that lives as long as the array is shown without copying.
    MATRIX* shown = NewTempArray(kTypeRectReal);
    // The last argument says how long the caller's memory lasts. With kPoolPermanent the array
    // shows the data in place and does not own it, so the caller must keep the data alive as long
    // as the array is read.
    EXPECT_EQ(MATRIX::DimensionAndAlias(shown, 2, 2, source, kPoolPermanent), static_cast<void*>(source));
    source[1] = 20;
    EXPECT_EQ(static_cast<double*>(shown->data)[1], 20.0);
    EXPECT_FALSE(shown->ownsData);
    // Redimensioning to another size gives the array storage of its own.
    DimensionArray(shown, 3, 3);
    EXPECT_TRUE(shown->ownsData);
    EXPECT_NE(shown->data, static_cast<void*>(source));
}

TEST_F(Arrays, AnAliasIntoTemporaryMemoryCannotOutliveItsLevel) {
    MATRIX_PERM* perm = new MATRIX_PERM(kTypeRectReal);
    // This array is temporary too, but it was made before the inner level opens and so outlives
    // it.
    MATRIX* older = NewTempArray(kTypeRectReal);
    {
        MemLevelScope level;
        double* temp = static_cast<double*>(MemAllocTemp(4, sizeof(double)));
        for (int k = 0; k < 4; ++k) temp[k] = k + 1.5;
        // Both targets outlast the level that holds temp, so the values are copied even though an
        // alias was asked for. The array made inside the level ends with it and may show temp
        // directly.
        EXPECT_NE(MATRIX::DimensionAndAlias(perm, 2, 2, temp, level.Level()), static_cast<void*>(temp));
        EXPECT_NE(MATRIX::DimensionAndAlias(older, 2, 2, temp, level.Level()), static_cast<void*>(temp));
        MATRIX* same = NewTempArray(kTypeRectReal);
        EXPECT_EQ(MATRIX::DimensionAndAlias(same, 2, 2, temp, level.Level()), static_cast<void*>(temp));
    }
    // The level is gone; both arrays still hold the values (ASan would flag a dangling read).
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(static_cast<double*>(perm->data)[k], k + 1.5);
        EXPECT_EQ(static_cast<double*>(older->data)[k], k + 1.5);
    }
    delete perm;
}

TEST_F(Arrays, ScalarArrayAllValidAndStorage) {
    MATRIX* s = MakeScalarArray(2.5);
    EXPECT_STREQ(s->Name(), "Scalar");
    EXPECT_EQ(s->rows, 1);
    EXPECT_EQ(static_cast<double*>(s->data)[0], 2.5);
    EXPECT_TRUE(MATRIX::AllValid(s));
    static_cast<double*>(s->data)[0] = MissingValue;
    EXPECT_FALSE(MATRIX::AllValid(s));

    // Without an array to attach to, the call returns bare temporary storage; with one, it
    // dimensions that array and returns its data.
    std::int64_t* ints = static_cast<std::int64_t*>(AllocArrayStorage(nullptr, 2, 3, kTypeRectInteger));
    ASSERT_NE(ints, nullptr);
    ints[5] = 7;  // six elements of temporary storage
    MATRIX* out = NewTempArray(kTypeRectReal);
    EXPECT_EQ(AllocArrayStorage(out, 2, 3, kTypeRectReal), out->data);
    EXPECT_EQ(out->elementCount, 6);

    MATRIX_PERM* texts = new MATRIX_PERM(kTypeVectorString);
    DimensionArray(texts, 2, 1);
    EXPECT_EQ(texts->elementSize, 264);
    // Releasing drops the values and sets the count to 0 but leaves the array object itself, which
    // still has to be deleted.
    MATRIX::ReleaseStorage(texts);
    EXPECT_EQ(texts->data, nullptr);
    EXPECT_EQ(MATRIX::ElementCount(texts), 0);
    delete texts;
}

}  // namespace
