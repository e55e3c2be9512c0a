/*
 * Checks the table that gives types their numbers. A code stands for a triple of kind, base and
 * element, and the tests look it up in both directions, add a new triple, print names for messages
 * and read them from declaration words. The table is shared by all the tests here, and a type once
 * added can be found from then on.
 */
#include <gtest/gtest.h>

#include <string>

#include "language/types.h"

namespace {

// The real buffer size is passed along, since FormatTypeName cuts a name to what fits.
std::string Name(TypeCode code) {
    char buffer[128];
    FormatTypeName(code, buffer, sizeof buffer);
    return buffer;
}

TEST(TypeTable, FixedCodesStandForTheirTriples) {
    struct Case {
        TypeCode code;
        int kind, base, element;
    };
    // For an array or a series the base is itself a type code, which is how types nest: 25 is a
    // vector whose base 14 is a rectangular array of 2. Code 33 uses the third number as well, a
    // list whose elements are of type 22, a series. A plain scalar has its own code as base.
    const Case cases[] = {
        {1, kKindScalar, 1, 0},      {2, kKindScalar, 2, 0},      {3, kKindScalar, 3, 0},
        {4, kKindScalar, 4, 0},      {5, kKindScalar, 5, 0},      {6, kKindScalar, 6, 0},
        {7, kKindScalar, 7, 0},      {8, kKindScalar, 8, 0},      {10, kKindScalar, 10, 0},
        {11, kKindMarker, kMarkerConstant, 1},                   {12, kKindFormula, 2, 0},
        {13, kKindVector, 2, 0},     {14, kKindRectangular, 2, 0}, {15, kKindSymmetric, 2, 0},
        {16, kKindVector, 3, 0},     {17, kKindRectangular, 3, 0}, {19, kKindVector, 5, 0},
        {20, kKindVector, 1, 0},     {21, kKindRectangular, 1, 0}, {22, kKindSeries, 2, 0},
        {23, kKindSeries, 3, 0},     {24, kKindSeries, 4, 0},     {25, kKindVector, 14, 0},
        {26, kKindVector, 17, 0},    {203, kKindPacked, 2, 0},     {33, kKindMarker, kMarkerListOf, 22},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindTypeCode(c.kind, c.base, c.element), c.code) << "code " << c.code;
        TypeTriple t{};
        // Stops the test here if the code is unknown, since the triple would then hold nothing to
        // compare.
        ASSERT_TRUE(GetTypeTriple(c.code, t));
        EXPECT_EQ(t.kind, c.kind);
    }
    // The list-of-series type is found by its triple.
    EXPECT_EQ(FindTypeCode(kKindMarker, kMarkerListOf, kTypeSeriesReal), kTypeListSeries);
    EXPECT_EQ(KindOf(kTypeIntegerMarker), kKindMarker);
    EXPECT_EQ(KindOf(kTypeFormulaAny), kKindFormula);
}

TEST(TypeTable, InternAddsAnUnknownTripleOnce) {
    // The triple must still be unknown at this point, so no earlier test may intern the same type.
    EXPECT_EQ(FindTypeCode(kKindHash, kTypeVectorComplex, 0), -1);
    const TypeCode added = InternTypeCode(kKindHash, kTypeVectorComplex, 0);
    // Added codes start above the fixed part and cannot clash with a fixed code.
    EXPECT_GE(added, kFirstInternedType);
    EXPECT_EQ(InternTypeCode(kKindHash, kTypeVectorComplex, 0), added);
    EXPECT_EQ(FindTypeCode(kKindHash, kTypeVectorComplex, 0), added);
    EXPECT_EQ(Name(added), "HASH[VECTOR[COMPLEX]]");
    // Interning a fixed triple gives its fixed code.
    EXPECT_EQ(InternTypeCode(kKindSeries, kTypeReal, 0), kTypeSeriesReal);
    // Free codes of the fixed part are never found.
    EXPECT_EQ(FindTypeCode(kKindReserved, 45, 0), -1);
}

TEST(TypeTable, NamesForMessages) {
    EXPECT_EQ(Name(kTypeReal), "REAL");
    EXPECT_EQ(Name(kTypeVectorReal), "VECTOR[REAL]");
    EXPECT_EQ(Name(kTypeSeriesReal), "SERIES[REAL]");
    EXPECT_EQ(Name(kTypeEquation), "EQUATION");
    EXPECT_EQ(Name(kTypeVectorRectReal), "VECTOR[RECTANGULAR[REAL]]");
    // A scalar is named as it is, while an array is named by its elements, so a rectangular
    // complex array gives COMPLEX.
    EXPECT_EQ(Name(ElementReferenceType(kTypeReal)), "Variable/Array Element[REAL]");
    EXPECT_EQ(Name(ElementReferenceType(kTypeRectComplex)), "Variable/Array Element[COMPLEX]");
    EXPECT_EQ(Name(kTypePackedReal), "PACKED[REAL]");
    // A short buffer is cut, never overrun.
    char small[5];
    // Five bytes hold four characters and the terminator. The return value is the length written,
    // 4, and not the 12 of the full name.
    EXPECT_EQ(FormatTypeName(kTypeVectorReal, small, sizeof small), 4u);
    EXPECT_STREQ(small, "VECT");
    // A code outside the table has a name too.
    EXPECT_EQ(Name(1000000), "?");
}

TEST(TypeTable, Predicates) {
    EXPECT_TRUE(IsAggregateType(kTypeVectorReal));
    EXPECT_TRUE(IsAggregateType(kTypeSeriesReal));
    EXPECT_TRUE(IsAggregateType(kTypeEquation));
    EXPECT_TRUE(IsAggregateType(kTypeReport));
    EXPECT_FALSE(IsAggregateType(kTypeReal));
    EXPECT_FALSE(IsAggregateType(kTypeString));
    // Vector and rectangular arrays go together when both hold numbers, even real with integer.
    // String elements do not match real ones, and a series is not an array at all.
    EXPECT_TRUE(AreArrayTypesCompatible(kTypeVectorReal, kTypeRectInteger));
    EXPECT_TRUE(AreArrayTypesCompatible(kTypeVectorRectReal, kTypeVectorRectReal));
    EXPECT_FALSE(AreArrayTypesCompatible(kTypeVectorReal, kTypeVectorString));
    EXPECT_FALSE(AreArrayTypesCompatible(kTypeVectorReal, kTypeSeriesReal));
    EXPECT_EQ(TypeValueSize(kTypeReal), 8);
    // For an array type the size is that of one element, so a vector of reals gives 8 just as a
    // single real does, and a complex element gives 16.
    EXPECT_EQ(TypeValueSize(kTypeVectorReal), 8);
    EXPECT_EQ(TypeValueSize(kTypeVectorString), 264);
    EXPECT_EQ(TypeValueSize(kTypeRectComplex), 16);
    EXPECT_TRUE(IsSeriesOrFormulaType(kTypeSeriesReal));
    EXPECT_TRUE(IsSeriesOrFormulaType(kTypeFrml));
    EXPECT_FALSE(IsSeriesOrFormulaType(kTypeVectorReal));
}

TEST(TypeTable, DeclarationWords) {
    // Case does not matter, and an array word without brackets means real elements. The same
    // default holds inside brackets, so VECTOR[RECT] is a vector of real rectangular arrays.
    EXPECT_EQ(ParseTypeName("real"), kTypeReal);
    EXPECT_EQ(ParseTypeName("VECTOR"), kTypeVectorReal);
    EXPECT_EQ(ParseTypeName("vector[real]"), kTypeVectorReal);
    EXPECT_EQ(ParseTypeName("RECT[COMPLEX]"), kTypeRectComplex);
    EXPECT_EQ(ParseTypeName("SERIES[COMPLEX]"), kTypeSeriesComplex);
    EXPECT_EQ(ParseTypeName("VECTOR[SERIES]"), kTypeVectorSeries);
    EXPECT_EQ(ParseTypeName("HASH[STRING]"), kTypeHashString);
    EXPECT_EQ(ParseTypeName("VECTOR[RECT]"), kTypeVectorRectReal);
    EXPECT_EQ(ParseTypeName("SYMMETRIC"), kTypeSymmetricReal);
    EXPECT_EQ(ParseTypeName("PACKED"), kTypePackedReal);
    // Refused words give -1: a beginning that is too short, brackets after a scalar, brackets left
    // open or empty, and an unknown word.
    EXPECT_EQ(ParseTypeName("RE"), -1);
    EXPECT_EQ(ParseTypeName("REAL[REAL]"), -1);
    EXPECT_EQ(ParseTypeName("VECTOR[REAL"), -1);
    EXPECT_EQ(ParseTypeName("VECTOR[]"), -1);
    EXPECT_EQ(ParseTypeName("WIDGET"), -1);
}

}  // namespace
