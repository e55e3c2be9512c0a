/*
 * Checks growable lists, string-keyed hashes, equations, the numbered equation table and the term
 * accumulator, through the objects the core library hands out. Data mostly flows from series made
 * by MakeSeries into equation terms, through the accumulator, and back out as a new temporary
 * equation. Element positions and equation numbers start at 1, while the arrays behind them are
 * read from 0. The equation table and the accumulator are shared state, so the second fixture
 * resets them around its cases. Failures are compared by the error number RaisedBy returns, and
 * messages by searching the text gathered in Captured.
 */
#include <cstring>

#include "core/equation.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/termacc.h"
#include "core/text.h"
#include "support.h"

using namespace objtest;

namespace {

class ListsAndHashes : public ObjectsTest {};

TEST_F(ListsAndHashes, ElementAtGrowsAndArraysRoundTrip) {
    LIST* list = NewTempLIST(kTypeReal);
    // Positions start at 1, so 0 yields null and must not make the list grow.
    EXPECT_EQ(LIST::ElementAt(list, 0), nullptr);
    // Asking for element 5 of an empty list creates elements 1 to 5, which is why the count
    // becomes 5 and not 1.
    double* fifth = static_cast<double*>(LIST::ElementAt(list, 5));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(list->Count(), 5);
    EXPECT_EQ(*static_cast<double*>(LIST::ElementAt(list, 1)), 0.0);  // new elements are zero
    *static_cast<double*>(LIST::ElementAt(list, 5)) = 5.5;
    // Append takes the element as raw 64-bit words, so the double goes in by its bit pattern. The
    // second word is left at zero.
    const std::uint64_t words[2] = {std::bit_cast<std::uint64_t>(6.5), 0};
    LIST::Append(list, words);
    EXPECT_EQ(list->Count(), 6);

    // The vector has no dimensions yet; ToArray gives it the length of the list. List elements 5
    // and 6 land at data[4] and data[5].
    MATRIX* v = NewTempArray(kTypeVectorReal);
    LIST::ToArray(list, v);
    EXPECT_EQ(v->rows, 6);
    EXPECT_EQ(static_cast<double*>(v->data)[4], 5.5);
    EXPECT_EQ(static_cast<double*>(v->data)[5], 6.5);
    LIST* back = NewTempLIST(kTypeReal);
    LIST::FromArray(back, v);
    ASSERT_EQ(back->Count(), 6);
    EXPECT_EQ(*static_cast<double*>(LIST::ElementAt(back, 6)), 6.5);

    // The copy has element storage of its own: writing -1 into it must leave the 5.5 of the
    // original alone.
    LIST* copy = LIST::TempCopy(list);
    *static_cast<double*>(LIST::ElementAt(copy, 5)) = -1;
    EXPECT_EQ(*static_cast<double*>(LIST::ElementAt(list, 5)), 5.5);
    LIST::Clear(copy);
    EXPECT_EQ(copy->Count(), 0);
    // A null list raises an error, unlike a position of 0, which quietly gives null.
    EXPECT_EQ(RaisedBy([] { LIST::ElementAt(nullptr, 1); }), 615);
}

TEST_F(ListsAndHashes, HashKeysIgnoreCaseAndKeepTheirOrder) {
    HASH* h = NewHASH(kTypeInteger, kPoolCurrentTemp);
    // Element creates a missing entry and returns the address of its value, so one call serves for
    // both inserting and looking up.
    auto* abc = static_cast<std::int64_t*>(HASH::Element(h, "abc"));
    *abc = 1;
    *static_cast<std::int64_t*>(HASH::Element(h, "zeta")) = 2;
    *static_cast<std::int64_t*>(HASH::Element(h, "Mid")) = 3;
    EXPECT_EQ(*static_cast<std::int64_t*>(HASH::Element(h, "ABC")), 1);  // same element
    EXPECT_EQ(h->Count(), 3);
    // Find differs from Element in that a missing key is not created, hence the count is still 3
    // afterwards.
    EXPECT_EQ(HASH::Find(h, "none"), nullptr);
    EXPECT_EQ(h->Count(), 3);

    MATRIX* keys = NewTempArray(kTypeVectorString);
    HASH::KeyArray(h, keys);
    ASSERT_EQ(keys->rows, 3);
    // Each key occupies a 264-byte record with its text 8 bytes in, so key n (from 0) starts at n
    // * 264 + 8. The order is that of insertion: sorting without regard to case would put Mid
    // before zeta. Each key also keeps the spelling it was first given.
    const char* base = static_cast<const char*>(keys->data);
    EXPECT_STREQ(base + 0 * 264 + 8, "abc");
    EXPECT_STREQ(base + 1 * 264 + 8, "zeta");
    EXPECT_STREQ(base + 2 * 264 + 8, "Mid");

    const std::string longKey(400, 'k');  // cut to 255 characters, never past the record
    HASH::Element(h, longKey.c_str());
    // The 400-character key is found by 255 capitals, which shows both the cut and the case-blind
    // comparison at the full length.
    EXPECT_NE(HASH::Find(h, std::string(255, 'K').c_str()), nullptr);
    HASH::Clear(h);
    EXPECT_EQ(h->Count(), 0);
}

class Equations : public ObjectsTest {
protected:
    // The table and the accumulator outlive a single equation, so terms or numbers left by an
    // earlier case would alter the counts expected here.
    void SetUp() override {
        ObjectsTest::SetUp();
        ResetEquationTable();
        TermAccumulatorClearAll();
    }
    void TearDown() override {
        // The table is emptied while the base fixture's set-up is still in force, the reverse of
        // the order in SetUp.
        ResetEquationTable();
        ObjectsTest::TearDown();
    }
};

TEST_F(Equations, SetSizeGrowsAndResets) {
    EQUATION* e = NewEQUATION(kPoolCurrentTemp);
    // A count of -1 marks an equation that was never given terms, which is distinct from one with
    // zero terms.
    EXPECT_EQ(e->termCount, -1);
    EQUATION::SetSize(e, 2);
    // Growth leaves ten spare slots: asking for 2 gives 12, and asking for 13 later gives 23.
    EXPECT_EQ(e->capacity, 12);
    e->coefficients[0] = 1;
    e->coefficients[1] = 2;
    e->coefficients2 = static_cast<double*>(MemAllocTemp(12, sizeof(double)));
    EQUATION::SetSize(e, 5);  // within capacity: nothing moves
    EXPECT_NE(e->coefficients2, nullptr);
    EQUATION::SetSize(e, 13);
    EXPECT_EQ(e->capacity, 23);
    EXPECT_EQ(e->coefficients2, nullptr);  // the second array is dropped
    EXPECT_EQ(e->termCount, 13);
    // Slots without an old value are filled with the missing value, itself a NaN, so an unset
    // coefficient can't pass for zero.
    EXPECT_TRUE(std::isnan(e->coefficients[12]));
    EXPECT_TRUE(IsMissingValue(e->coefficients[12]));
    // Enlarging arrays the equation owns gives no warning; that is kept for shared arrays, tried
    // next.
    EXPECT_TRUE(Captured().find("SHARED") == std::string::npos);

    EquationTerm terms[2] = {{TermRef::Series(MakeSeries(1)), 0}, {TermRef::Series(MakeSeries(2)), 1}};
    double b[2] = {0.5, 0.25};
    EQUATION* shared = NewEQUATION(kPoolCurrentTemp);
    // The equation now points at the two local arrays. It can't enlarge them, so SetSize to 3 has
    // to move to storage of its own, carry the two old entries over and warn.
    EQUATION::ShareArrays(shared, terms, b, 2);
    EQUATION::SetSize(shared, 3);
    EXPECT_NE(Captured().find("SHARED"), std::string::npos);  // warning 809
    EXPECT_EQ(shared->coefficients[1], 0.25);  // old contents kept
    EXPECT_TRUE(shared->terms[1].ref == terms[1].ref);
    EXPECT_NE(shared->terms, terms);
}

TEST_F(Equations, ListingNamesTermsWithLagsAndCoefficients) {
    EQUATION* e = NewEQUATION(kPoolCurrentTemp);
    e->SetNameExact("EQ1");
    SERIES* y = MakeSeries(3);
    y->SetNameExact("SALES");
    SERIES* c = MakeSeries(0);
    c->SetNameExact("Constant");
    SERIES* x = MakeSeries(4);
    x->SetNameExact("PRICE");
    e->dependent = y;
    EQUATION::SetSize(e, 4);
    e->terms[0] = {TermRef::Series(c), 0};
    // A lag of 0 prints the bare name, a lag of 1 prints {1}, and a lead is stored as a negative
    // lag and prints {-2}.
    e->terms[1] = {TermRef::Series(x), 1};
    e->terms[2] = {TermRef::Series(x), -2};
    e->terms[3] = {TermRef::ECTerm(1), 0};
    const double b[4] = {2.5, -0.25, 1e-12, MissingValue};
    for (int k = 0; k < 4; ++k) e->coefficients[k] = b[k];
    // The comparison below is with the whole captured text, so anything written during the set-up
    // has to go first.
    Captured().clear();
    ListEquation(e);
    EXPECT_EQ(Captured(),
              "Equation Listing\n"
              "Dependent Variable SALES\n"
              "Equation: EQ1\n"
              "1. Constant                             2.5\n"
              "2. PRICE{1}                           -0.25\n"
              "3. PRICE{-2}                          1e-12\n"
              "4. EC(1)                          NA       \n");  // NA centred in its field
    EXPECT_EQ(RaisedBy([] { ListEquation(nullptr); }), 615);
}

TEST_F(Equations, CheckDefinedAndAssign) {
    EQUATION* e = NewEQUATION(kPoolCurrentTemp);
    e->SetName("EQ1");
    EXPECT_EQ(RaisedBy([&] { EQUATION::CheckDefined(e, false); }), 803);
    EXPECT_NE(Captured().find("UNDEF EQ1"), std::string::npos);
    // Two slots now exist but no term or coefficient has been filled in. The strict check (true)
    // refuses that with 804, while the lenient one (false) is content that a size has been set.
    EQUATION::SetSize(e, 2);
    EXPECT_EQ(RaisedBy([&] { EQUATION::CheckDefined(e, true); }), 804);
    EXPECT_TRUE(EQUATION::CheckDefined(e, false));
    SERIES* x = MakeSeries(3);
    e->terms[0] = {TermRef::Series(x), 0};
    e->terms[1] = {TermRef::Series(x), 1};
    e->coefficients[0] = 1.5;
    e->coefficients[1] = -0.5;
    e->dependent = MakeSeries(4);
    e->variance = 2.0;
    EXPECT_TRUE(EQUATION::CheckDefined(e, true));

    // A permanent target is given copies of the term and coefficient arrays of a temporary source.
    // The dependent variable is carried over as the same pointer, not as a new series.
    EQUATION* f = NewEQUATION(kPoolPermanent);
    EQUATION::Assign(f, e);
    EXPECT_EQ(f->termCount, 2);
    EXPECT_EQ(f->coefficients[1], -0.5);
    EXPECT_EQ(f->terms[1].lag, 1);
    EXPECT_EQ(f->dependent, e->dependent);
    EXPECT_EQ(f->variance, 2.0);
    e->coefficients[1] = 9;
    EXPECT_EQ(f->coefficients[1], -0.5);  // a copy, not a view
    delete f;
}

TEST_F(Equations, EquationTableNumbersAndGrowth) {
    // Numbers below 1 don't all behave alike: -32766 gives the marker for all equations, 0 gives
    // null, and -3 is an error.
    EXPECT_TRUE(IsAllEquationsMarker(EquationByNumber(-32766)));
    EXPECT_EQ(EquationByNumber(0), nullptr);
    EXPECT_EQ(RaisedBy([] { EquationByNumber(-3); }), 801);
    CreateEquations(2);
    EQUATION* second = EquationByNumber(2);
    EXPECT_EQ(EquationTableSize(), 2);
    // Asking for number 5 with two equations in the table also creates 3 and 4. Pointers handed
    // out earlier, such as the one to number 2, must stay valid through this growth.
    EQUATION* fifth = EquationByNumber(5);
    EXPECT_EQ(EquationTableSize(), 5);
    EXPECT_EQ(EquationByNumber(2), second);  // existing ones stay
    // A number far beyond the table is refused, not filled up to.
    EXPECT_EQ(RaisedBy([] { EquationByNumber(1000000000); }), 802);
    // One past the largest number is the edge of the refused range. The size check that follows
    // shows that neither refusal left the table partly grown.
    EXPECT_EQ(RaisedBy([] { EquationByNumber(kMostEquationNumber + 1); }), 802);
    EXPECT_EQ(EquationTableSize(), 5);
    // Equations created on the way to a higher number get their own number, a permanent object and
    // a label built from that number, for example No Label(3).
    for (int k = 3; k <= 5; ++k) {
        EQUATION* e = EquationByNumber(k);
        EXPECT_EQ(e->number, k);
        EXPECT_TRUE(e->inTable);
        EXPECT_FALSE(e->IsTemporary());
        EXPECT_STREQ(e->Name(), ("No Label(" + std::to_string(k) + ")").c_str());
    }
    EXPECT_EQ(fifth->termCount, -1);
    EXPECT_EQ(EnterEquation(NewEQUATION(kPoolCurrentTemp)), 0);  // a temporary never enters
}

// The accumulator's ordering, on tables of input terms.
TEST_F(Equations, TermAccumulatorMergesAndOrders) {
    SERIES* C = MakeSeries(0);       // the constant
    SERIES* X = MakeSeries(1);
    SERIES* Y = MakeSeries(2);
    SERIES* M = MakeSeries(-32762);  // the moving-average work series
    struct In {
        SERIES* s;
        std::int64_t lag;
        double b;
    };
    struct Out {
        SERIES* s;
        std::int64_t lag;
        double b;
    };
    // The constant merges whatever its lag: 1 at lag 0 and 4 at lag 3 give 5. Entries of one
    // series are brought together with the smaller lag first, so X{1}, Y, X{0} becomes X{0}, X{1},
    // Y. The constant reaches the front by a swap, not a shift: X, Y, C becomes C, Y, X.
    struct Case {
        const char* what;
        std::vector<In> in;
        std::vector<Out> out;
    } cases[] = {
        {"constant at lags 0 and 3 merges", {{C, 0, 1}, {X, 0, 2}, {C, 3, 4}}, {{C, 0, 5}, {X, 0, 2}}},
        {"same series and lag merge", {{X, 1, 1}, {X, 1, 2}}, {{X, 1, 3}}},
        {"X grouped", {{X, 1, 1}, {Y, 0, 2}, {X, 0, 3}}, {{X, 0, 3}, {X, 1, 1}, {Y, 0, 2}}},
        {"constant moves first", {{X, 0, 1}, {Y, 0, 2}, {C, 0, 3}}, {{C, 0, 3}, {Y, 0, 2}, {X, 0, 1}}},
        {"moving-average entry displaced", {{M, 1, 1}, {X, 0, 2}}, {{X, 0, 2}, {M, 1, 1}}},
        {"nothing-entries dropped", {{nullptr, 0, 9}, {X, 0, 1}, {nullptr, 2, 8}}, {{X, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset, the terms of one case would be added to those of the next.
        TermAccumulatorReset(nullptr);
        for (const In& t : c.in) {
            // A null series in the table stands for an empty reference, which the accumulator must
            // leave out along with its coefficient.
            TermRef ref = t.s ? TermRef::Series(t.s) : TermRef{};
            TermAccumulatorAdd(ref, t.lag, t.b);
        }
        EQUATION* e = TermAccumulatorToEquation(nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->IsTemporary());
        ASSERT_EQ(e->termCount, static_cast<std::int64_t>(c.out.size()));
        for (std::size_t k = 0; k < c.out.size(); ++k) {
            EXPECT_EQ(e->terms[k].ref.series, c.out[k].s) << k;
            EXPECT_EQ(e->terms[k].lag, c.out[k].lag) << k;
            EXPECT_EQ(e->Coefficients()[k], c.out[k].b) << k;
        }
    }
}

TEST_F(Equations, AccumulatorRecordsDependentAndVariance) {
    SERIES* X = MakeSeries(1);
    SERIES* D = MakeSeries(7);
    EQUATION* e = NewEQUATION(kPoolCurrentTemp);
    EQUATION::SetSize(e, 1);
    e->terms[0] = {TermRef::Series(X), 1};
    e->coefficients[0] = 0.5;
    e->dependent = D;
    e->variance = 3.0;

    TermAccumulatorReset(e);
    EXPECT_EQ(TermAccumulatorDependent(), D);
    TermAccumulatorReset(nullptr);  // forgets the dependent variable, keeps the variance
    EXPECT_EQ(TermAccumulatorDependent(), nullptr);
    EXPECT_EQ(TermAccumulatorVariance(), 3.0);

    // The dependent variable was forgotten by the reset above, so its staying null shows that a
    // scaled equation does not set it.
    EQUATION::AccumulateTerms(e, 2.0);  // factor not 1: nothing recorded
    EXPECT_EQ(TermAccumulatorDependent(), nullptr);
    EQUATION::AccumulateTerms(e, 1.0);
    EXPECT_EQ(TermAccumulatorDependent(), D);
    EQUATION* out = TermAccumulatorToEquation(nullptr);
    ASSERT_EQ(out->termCount, 1);
    // Both calls add to the same entry, X at lag 1: 2.0 * 0.5 + 1.0 * 0.5 = 1.5.
    EXPECT_EQ(out->coefficients[0], 1.5);
    EXPECT_EQ(out->dependent, D);
    EXPECT_EQ(out->variance, 3.0);
}

TEST_F(Equations, ErrorCorrectionCodesSurviveTheAccumulator) {
    // Error-correction term 1 and the difference of member 1 are terms of their own,
    // never taken for "no series".
    SERIES* X = MakeSeries(1);
    TermAccumulatorReset(nullptr);
    TermAccumulatorAdd(TermRef::ECTerm(1), 0, 0.7);
    TermAccumulatorAdd(TermRef::Series(X), 0, 1.0);
    TermAccumulatorAdd(TermRef::DiffOfMember(1), 1, 0.2);
    EQUATION* e = TermAccumulatorToEquation(nullptr);
    ASSERT_EQ(e->termCount, 3);
    // The codes are counted instead of looked up at fixed places, so this case does not depend on
    // how the accumulator orders them.
    int codes = 0;
    for (std::int64_t k = 0; k < 3; ++k)
        if (e->terms[k].ref.kind == TermRef::kECTerm || e->terms[k].ref.kind == TermRef::kDiffOfMember) ++codes;
    EXPECT_EQ(codes, 2);
}

TEST_F(Equations, CopyCoefficientsByTermAndOwnSeries) {
    SERIES* X = MakeSeries(1);
    SERIES* Y = MakeSeries(2);
    EQUATION* a = NewEQUATION(kPoolCurrentTemp);
    EQUATION::SetSize(a, 2);
    a->terms[0] = {TermRef::Series(X), 0};
    a->terms[1] = {TermRef::Series(Y), 1};
    a->coefficients[0] = a->coefficients[1] = 0;
    EQUATION* b = NewEQUATION(kPoolCurrentTemp);
    EQUATION::SetSize(b, 2);
    b->terms[0] = {TermRef::Series(Y), 1};
    b->terms[1] = {TermRef::Series(X), 2};
    b->coefficients[0] = 4;
    b->coefficients[1] = 5;
    // Terms match on series and lag together. Y{1} takes 4 although it sits in another slot of b,
    // while X{0} keeps its 0 because b has X at lag 2.
    EQUATION::CopyCoefficientsByTerm(a, b);
    EXPECT_EQ(a->coefficients[0], 0);
    EXPECT_EQ(a->coefficients[1], 4);

    const double values[3] = {1, 2, 3};
    // The three values fill entries 4 to 6, so entry 6 holds the last one, 3.
    Univariate::SetSeries(a, values, 4, 6);
    ASSERT_NE(a->ownSeries, nullptr);
    EXPECT_EQ(a->ownSeries->writtenFirst, 4);
    EXPECT_EQ(a->ownSeries->writtenLast, 6);
    EXPECT_EQ(*SeriesEntryAddress(a->ownSeries, 6), 3);
    // Null values empty the series, but the equation keeps the series object itself.
    Univariate::SetSeries(a, nullptr, 0, 0);
    EXPECT_FALSE(a->ownSeries->HasWritten());
    // The source starts at entry 2, so 7 and 8 sit at entries 2 and 3, and entry 4 has no address.
    Univariate::CopySeries(b, MakeSeries(9, 2, {7, 8}));
    EXPECT_EQ(*SeriesEntryAddress(b->ownSeries, 3), 8);
    EXPECT_EQ(SeriesEntryAddress(b->ownSeries, 4), nullptr);
}

}  // namespace
