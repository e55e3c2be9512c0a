// Regressor-list expansion, the cross-product sums under the observation rule (mask,
// SPREAD, WEIGHT) against a direct computation, and panel grouping.
#include <gtest/gtest.h>

#include <cmath>

#include "core/calendar.h"
#include "core/state.h"
#include "regression/grouping.h"
#include "regression/regterms.h"
#include "tests/regression/fixture.h"
#include "tests/series/fixture.h"

using seriestest::Raised;

namespace {

// Braces and TO are marker values in the same integer list as the series numbers and lags, so what
// a plain number means depends on its place: outside braces it names a series, with 0 for the
// constant, and inside braces it is a lag of the series just before them.
constexpr std::int64_t O = kListOpenBrace, C = kListCloseBrace, TO = kListTo;

class Terms : public seriestest::Workspace {
protected:
    void SetUp() override {
        Workspace::SetUp();
        // The order of creation matters: the lists in the tests call these series 1, 2 and 3, so a
        // series made before X would shift each of those numbers.
        X = MakeSeries("X", 1, {1, 2, 3});
        Y = MakeSeries("Y", 1, {4, 5, 6});
        Z = MakeSeries("Z", 1, {7, 8, 9});
    }
    SERIES* X = nullptr;
    SERIES* Y = nullptr;
    SERIES* Z = nullptr;
};

// Each list is expanded in two ways, into a plain array sized by the count and onto the end of a
// term buffer, and both must give the same terms in the same order. A range written downwards
// outside braces or in X{3 TO 1} ascends, but X{1 TO 0} gives no terms at all.
TEST_F(Terms, ListsExpandWithLagsRangesAndTo) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> items;
        std::vector<std::pair<Entry, Entry>> terms;  // series number, lag
    };
    const std::vector<Case> cases = {
        {"X{0 TO 2}", {1, O, 0, TO, 2, C}, {{1, 0}, {1, 1}, {1, 2}}},
        {"X{3 TO 1} ascends", {1, O, 3, TO, 1, C}, {{1, 1}, {1, 2}, {1, 3}}},
        {"X{1 TO 0} is empty", {1, O, 1, TO, 0, C}, {}},
        {"X{0}", {1, O, 0, C}, {{1, 0}}},
        {"X{-1} is a lead", {1, O, -1, C}, {{1, -1}}},
        {"X{1 2} Y", {1, O, 1, 2, C, 2}, {{1, 1}, {1, 2}, {2, 0}}},
        {"X Y Z", {1, 2, 3}, {{1, 0}, {2, 0}, {3, 0}}},
        {"1 TO 3", {1, TO, 3}, {{1, 0}, {2, 0}, {3, 0}}},
        {"3 TO 2 ascends", {3, TO, 2}, {{2, 0}, {3, 0}}},
        {"1 TO 0 outside braces is the constant and X", {1, TO, 0}, {{0, 0}, {1, 0}}},
        {"constant, X{1 TO 2}", {0, 1, O, 1, TO, 2, C}, {{0, 0}, {1, 1}, {1, 2}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        const auto n = static_cast<std::int64_t>(c.items.size());
        const std::int64_t count = CountRegressorList(c.items.data(), n);
        // A wrong count stops the test here, because the loop below indexes the expanded terms by
        // the expected number.
        ASSERT_EQ(count, static_cast<std::int64_t>(c.terms.size())) << c.what;
        // The extra element keeps the array non-empty for lists that expand to nothing.
        std::vector<RegressorTerm> terms(static_cast<std::size_t>(count) + 1);
        ExpandRegressorList(terms.data(), c.items.data(), n);
        EMemoryHandle* buffer = NewTermBuffer();
        // One term is put in first, so the list has to be appended behind it: its term i is then
        // found at i + 1, and the buffer holds count + 1 terms.
        AppendTerm(buffer, Z, 5);
        AppendRegressorList(buffer, c.items.data(), n);
        ASSERT_EQ(buffer->Count(), count + 1) << c.what;
        for (std::size_t i = 0; i < c.terms.size(); ++i) {
            EXPECT_EQ(SeriesNumberOf(terms[i].series), c.terms[i].first) << c.what << " term " << i;
            EXPECT_EQ(terms[i].lag, c.terms[i].second) << c.what << " term " << i;
            EXPECT_EQ(TermsOf(buffer)[i + 1].series, terms[i].series) << c.what;
            EXPECT_EQ(TermsOf(buffer)[i + 1].lag, terms[i].lag) << c.what;
        }
    }
}

// The counting pass alone must raise these errors, so a bad list is refused before an array is
// sized from its count. Misplaced braces give 128, a list that ends inside braces 129, a TO
// without a usable number on both sides 508, and series numbers outside the table 503 or 504. A
// negative number is an error only outside braces; inside them it is a lead.
TEST_F(Terms, ListErrors) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> items;
        int error;
    };
    const std::vector<Case> cases = {
        {"{ without a series", {O, 1, C}, 128},
        {"} outside braces", {1, C}, 128},
        {"{ after a range", {1, TO, 2, O, 1, C}, 128},
        {"{ inside braces", {1, O, O, 1, C}, 128},
        {"ends inside braces", {1, O, 1}, 129},
        {"ends with TO", {1, TO}, 508},
        {"starts with TO", {TO, 1}, 508},
        {"TO before }", {1, O, 1, TO, C}, 508},
        {"TO after a range", {1, TO, 2, TO, 3}, 508},
        {"series beyond the table", {9}, 503},
        {"negative series", {-4}, 504},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Raised([&] { CountRegressorList(c.items.data(), static_cast<std::int64_t>(c.items.size())); }),
                  c.error)
            << c.what;
    }
    // The brace cases come early in the list, so this check relies on the captured text still
    // holding their message after the later cases have run.
    EXPECT_NE(seriestest::captured.find("{ is out of place"), std::string::npos) << seriestest::captured;
}

TEST_F(Terms, TermSetsAndLagZeroTerms) {
    EMemoryHandle* set = NewTermBuffer();
    // A term is the pair of series and lag. The second X at lag 0 is dropped while X at lag 1
    // counts as new, so four additions leave three terms in the order in which they first came.
    AddTermToSet(set, X, 0);
    AddTermToSet(set, Y, 1);
    AddTermToSet(set, X, 0);
    AddTermToSet(set, X, 1);
    ASSERT_EQ(set->Count(), 3);
    EXPECT_EQ(TermsOf(set)[2].series, X);
    EXPECT_EQ(TermsOf(set)[2].lag, 1);
    SERIES* s[] = {Y, Z};
    RegressorTerm* t = MakeLagZeroTerms(s, 2);
    EXPECT_EQ(t[1].series, Z);
    EXPECT_EQ(t[1].lag, 0);
    // The data of terms: values read at t - lag, the constant reads 1.
    RegressorTerm terms[] = {{ConstantSeries(), 0}, {X, 1}};
    ColumnData cols[2];
    // With lag 1, entry 3 reads X at entry 2, which is 2, and entry 1 would read entry 0, before
    // the data begin, so it gives a missing value.
    ResolveTermDataPointers(terms, 2, cols, {}, {});
    EXPECT_EQ(cols[0].At(3), 1.0);
    EXPECT_EQ(cols[1].At(3), 2.0);
    EXPECT_FALSE(IsValidValue(cols[1].At(1)));
}

// ---------------------------------------------------------------------------------------

using namespace regtest;

// The observation rule computed directly: used entries (mask), factor w/s.
struct Direct {
    // xx is the lower triangle packed by rows, with element (i, j), j <= i, at i(i + 1)/2 + j: for
    // two columns (0,0), (1,0), (1,1). xu holds the products with u and is not centred, whatever
    // the centre argument says.
    std::vector<double> xx, xu;
    // Sum of the weights over the used entries, the divisor of an averaged matrix.
    double total = 0;
};
// Two passes over twelve entries, the first for the weighted means and the second for the
// products. The vectors are indexed from 0, so index t stands for entry t + 1. The mask must keep
// entries whose weights do not sum to 0, or the means are undefined.
Direct DirectSums(const std::vector<const std::vector<double>*>& cols, const std::vector<int>& mask,
                  const std::vector<double>& s, const std::vector<double>& w, const std::vector<double>& u,
                  bool centre) {
    const std::size_t n = cols.size();
    std::vector<double> mean(n, 0.0);
    double W = 0;
    for (std::size_t t = 0; t < 12; ++t) {
        if (!mask[t]) continue;
        // The mean is that of the scaled values x / sqrt(s), since those are what the second pass
        // centres.
        for (std::size_t i = 0; i < n; ++i) mean[i] += w[t] / std::sqrt(s[t]) * (*cols[i])[t];
        W += w[t];
    }
    for (auto& m : mean) m /= W;
    Direct d;
    d.xx.assign(n * (n + 1) / 2, 0.0);
    d.xu.assign(n, 0.0);
    d.total = W;
    for (std::size_t t = 0; t < 12; ++t) {
        if (!mask[t]) continue;
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double ri = (*cols[i])[t] / std::sqrt(s[t]) - (centre ? mean[i] : 0.0);
            for (std::size_t j = 0; j <= i; ++j) {
                const double rj = (*cols[j])[t] / std::sqrt(s[t]) - (centre ? mean[j] : 0.0);
                d.xx[k++] += w[t] * ri * rj;
            }
            // The full 1/s appears here because x and u each carry a factor 1/sqrt(s).
            d.xu[i] += w[t] / s[t] * (*cols[i])[t] * u[t];
        }
    }
    return d;
}

TEST(CrossProducts, ObservationRuleWithMaskSpreadAndWeight) {
    MemLevelScope level;
    const std::vector<double> w = {1, 2, 0.5, 1, 3, 1, 1, 2, 1, 0.25, 1, 1};
    // Entries 3 and 7 are excluded, which leaves 10 entries whose weights sum to 13.25.
    std::vector<std::int32_t> mask = {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    const std::vector<int> maskInt(mask.begin(), mask.end());
    EntryRange range = Range(1, 12);
    range.mask = EntryArray<std::int32_t>(mask.data(), 1, 12);
    range.spread = View(spread);
    range.weight = View(w);
    std::vector<ColumnData> cols = Columns({&x1, &x2}, false);
    RegressorSource src = MakeColumnSource(cols.data(), 2, range);
    double row[3], xx[3], means[2], xu[2];
    for (const bool centre : {false, true}) {
        const Direct d = DirectSums({&x1, &x2}, maskInt, spread, w, y, centre);
        // The return value is the number of entries used, 10, whereas averaging divides by the sum
        // of their weights, 13.25. Without centring no means array is needed and a null pointer is
        // passed.
        EXPECT_EQ(AccumulateCrossProducts(xx, centre ? means : nullptr, src, 2, row, range,
                                          centre ? kCrossCentre | kCrossAverage : 0),
                  10);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(xx[i], d.xx[static_cast<std::size_t>(i)] / (centre ? d.total : 1.0), 1e-13) << centre << i;
        EXPECT_EQ(AccumulateXtVector(xu, src, 2, row, range, View(y)), 10);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(xu[i], d.xu[static_cast<std::size_t>(i)], 1e-13);
    }
    // X'Z of (x1, x2) with (x2) equals the matching column of X'X.
    std::vector<ColumnData> zc = Columns({&x2}, false);
    RegressorSource zsrc = MakeColumnSource(zc.data(), 1, range);
    double xz[2], rz[2];
    // The second source has its own scratch row, rz, as both rows are needed at the same time to
    // form the products. In the packed matrix x1'x2 is element 1 and x2'x2 element 2.
    EXPECT_EQ(AccumulateCrossProductsOfTwo(xz, src, 2, row, zsrc, 1, rz, range), 10);
    AccumulateCrossProducts(xx, nullptr, src, 2, row, range, 0);
    EXPECT_NEAR(xz[0], xx[1], 1e-14);
    EXPECT_NEAR(xz[1], xx[2], 1e-14);
    // Sum of w x^2 / s over the mask.
    const Direct d = DirectSums({&x1}, maskInt, spread, w, y, false);
    EXPECT_NEAR(WeightedSumOfSquares(View(x1), range), d.xx[0], 1e-13);
    // Residuals: missing where the entry is excluded.
    std::vector<double> res(12), b = {0.5, -1.0};
    ComputeResiduals(View(res), View(y), src, b.data(), 2, row, range);
    EXPECT_FALSE(IsValidValue(res[2]));
    // Residuals stay in the units of y: neither the spread nor the weight scales them, although
    // both are set on the range. The coefficient -1 on x2 turns into a plus sign.
    EXPECT_DOUBLE_EQ(res[0], y[0] - 0.5 * x1[0] + x2[0]);
}

// Columns in memory without a mask go through the vector kernel; a mask that keeps every
// entry sends the same sums row by row. Both give the same doubles, raw, centred and
// averaged, for columns of a large common level (whose centring cancels most digits), a
// lagged column and the constant, over a count that is no whole number of chunks.
TEST(CrossProducts, KernelPathGivesTheDoublesOfTheRowPath) {
    MemLevelScope level;
    // 1237 = 2 * 512 + 213 and 213 = 4 * 53 + 1, so rows are left over both after the 512-row
    // chunks and after the groups of four.
    const std::int64_t n = 1237;
    // One value more than the number of rows, because the range runs from 2 to n + 1 while the
    // lagged column reads entries 1 to n.
    std::vector<double> a(static_cast<std::size_t>(n) + 1), b(a.size()), c(a.size());
    for (std::size_t t = 0; t < a.size(); ++t) {
        const double x = static_cast<double>(t);
        a[t] = 1e6 + std::sin(0.37 * x);
        b[t] = std::cos(1.3 * x) * 1e-3 - 2.5;
        c[t] = std::sin(0.001 * x * x) + 0.5 * a[t];
    }
    // The constant is put in front by default, which makes five columns and places the second copy
    // of a at index 4.
    std::vector<ColumnData> cols = Columns({&a, &b, &c, &a});
    cols[4].lag = 1;  // a{1}: the range starts at entry 2
    const auto k = static_cast<std::int64_t>(cols.size());
    EntryRange direct = Range(2, n + 1);
    EntryRange rowwise = direct;
    // A mask of ones excludes nothing, so the two ranges cover the same rows and differ only in
    // the path they take.
    std::vector<std::int32_t> keep(static_cast<std::size_t>(n) + 1, 1);
    rowwise.mask = EntryArray<std::int32_t>(keep.data(), 1, n + 1);
    const RegressorSource fast = MakeColumnSource(cols.data(), k, direct);
    const RegressorSource slow = MakeColumnSource(cols.data(), k, rowwise);
    for (const int flags : {0, kCrossCentre, kCrossCentre | kCrossAverage, kCrossAverage}) {
        std::vector<double> row(static_cast<std::size_t>(k)), xx1(static_cast<std::size_t>(k * (k + 1) / 2)), xx2(xx1.size());
        std::vector<double> m1(static_cast<std::size_t>(k)), m2(m1.size());
        ASSERT_EQ(AccumulateCrossProducts(xx1.data(), m1.data(), fast, k, row.data(), direct, flags), n);
        ASSERT_EQ(AccumulateCrossProducts(xx2.data(), m2.data(), slow, k, row.data(), rowwise, flags), n);
        for (std::size_t i = 0; i < xx1.size(); ++i) EXPECT_EQ(xx1[i], xx2[i]) << "flags " << flags << " entry " << i;
        // Both arrays start at zero, so the comparison also holds for flags under which no means
        // are stored.
        for (std::size_t i = 0; i < m1.size(); ++i) EXPECT_EQ(m1[i], m2[i]) << "flags " << flags << " mean " << i;
    }
}

TEST(CrossProducts, SpreadFourAndEmptyRanges) {
    MemLevelScope level;
    const std::vector<double> a = {2}, u = {3}, s = {4};
    EntryRange range = Range(1, 1);
    // A spread of 4 scales each value by 1/2, so the 2 counts as 1 and every product in the matrix
    // is 2 * 2 / 4 = 1.
    range.spread = View(s);
    std::vector<ColumnData> cols = Columns({&a, &a}, false);
    RegressorSource src = MakeColumnSource(cols.data(), 2, range);
    double row[3], xx[3], xu[2];
    AccumulateCrossProducts(xx, nullptr, src, 2, row, range, 0);
    for (double v : xx) EXPECT_DOUBLE_EQ(v, 1.0);
    AccumulateXtVector(xu, src, 2, row, range, View(u));
    EXPECT_DOUBLE_EQ(xu[0], 2.0 * 3.0 / 4.0);
    // An averaged sum over no entry: zero matrix and 0.
    std::vector<std::int32_t> none = {0};
    range.mask = EntryArray<std::int32_t>(none.data(), 1, 1);
    // The source was made for the range before it had a mask, so it is made again for the changed
    // range.
    src = MakeColumnSource(cols.data(), 2, range);
    // A stale value shows that the zero is written and not merely left over.
    xx[0] = 5;
    EXPECT_EQ(AccumulateCrossProducts(xx, nullptr, src, 2, row, range, kCrossAverage), 0);
    EXPECT_EQ(xx[0], 0.0);
}

TEST_F(Terms, CrossProductsOfTermsKeepTheCallersWeights) {
    // The range starts at 2 because X{1} has no value at entry 1.
    EntryRange range = Range(2, 3);
    const std::vector<double> w = {1, 2, 3};
    // The weights must be ignored but left in place on the range. Used, they would give (2 * 4 + 3
    // * 9) / 5 = 7 for the mean square of X, where 6.5 is expected below.
    range.weight = View(w);
    RegressorTerm terms[] = {{ConstantSeries(), 0}, {X, 0}, {X, 1}};
    double xx[6], means[3];
    EXPECT_EQ(CrossProductsOfTerms(xx, terms, 3, range, nullptr), 2);
    EXPECT_TRUE(range.weight);
    // Averaged moments of (1, X, X{1}) over entries 2, 3: X = 2, 3 and X{1} = 1, 2.
    EXPECT_DOUBLE_EQ(xx[0], 1.0);
    EXPECT_DOUBLE_EQ(xx[2], (4.0 + 9.0) / 2);
    EXPECT_DOUBLE_EQ(xx[4], (2.0 + 6.0) / 2);
    // Passing a means array switches to centred moments: X = 2, 3 has mean 2.5 and variance 0.25,
    // and the constant's own element becomes 0.
    EXPECT_EQ(CrossProductsOfTerms(xx, terms, 3, range, means), 2);
    EXPECT_DOUBLE_EQ(means[1], 2.5);
    EXPECT_DOUBLE_EQ(xx[2], 0.25);
    EXPECT_DOUBLE_EQ(xx[0], 0.0);
    // A stored matrix read back row by row, then X'y.
    std::int64_t index[3];
    std::int64_t count = 0;
    double r[3];
    // With true, the term found joins the index list, and the row holds its products with the
    // terms listed so far. After X and then X{1}, r is X{1} with X and X{1} with itself, elements
    // 4 and 5 of the centred matrix. A term that is not in the matrix, such as Y, gives -1.
    EXPECT_EQ(ExtractCrossProductRow(xx, terms, 3, r, index, count, true, X, 0), 0);
    EXPECT_EQ(ExtractCrossProductRow(xx, terms, 3, r, index, count, true, X, 1), 0);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(r[0], xx[4]);
    EXPECT_DOUBLE_EQ(r[1], xx[5]);
    EXPECT_EQ(ExtractCrossProductRow(xx, terms, 3, r, index, count, false, Y, 0), -1);
    // Centring without a means array is an internal inconsistency that ends the instruction.
    std::vector<ColumnData> cols(1);
    cols[0].constant = true;
    RegressorSource src = MakeColumnSource(cols.data(), 1, range);
    EXPECT_EQ(Raised([&] { AccumulateCrossProducts(xx, nullptr, src, 1, r, range, kCrossCentre); }), 1499);
}

// ---------------------------------------------------------------------------------------

TEST_F(Terms, GroupIndexKeysCountsAndSpans) {
    const std::vector<double> keys = {3, 1, 3, 2};
    // Records are sorted by key, not by first appearance. Key 3 sits at entries 1 and 3, so it
    // comes last with count 2, first 1 and last 3.
    GroupIndex* idx = BuildGroupIndex(View(keys), Range(1, 4));
    ASSERT_EQ(GroupCount(idx), 3);
    const GroupRecord* r = GroupRecords(idx);
    const double k[] = {1, 2, 3};
    const std::int64_t counts[] = {1, 1, 2}, first[] = {2, 4, 1}, last[] = {2, 4, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].key, k[i]);
        EXPECT_EQ(r[i].count, counts[i]);
        EXPECT_EQ(r[i].first, first[i]);
        EXPECT_EQ(r[i].last, last[i]);
    }
    // Find gives the position in the sorted records, from 0, and counts a hit on the record it
    // finds. A failed search gives -1, adds no hit to key 3 and must not disturb the next search,
    // hence 3 hits from the four calls.
    GROUPSEARCH search(idx);
    EXPECT_EQ(search.Find(3), 2);
    EXPECT_EQ(search.Find(3), 2);
    EXPECT_EQ(search.Find(9), -1);
    EXPECT_EQ(search.Find(3), 2);
    EXPECT_EQ(r[2].hits, 3);

    // Without an index to search, the object builds its own. Add returns how often the key has now
    // been seen, so 5, 2, 5, 7, 2 give 1, 1, 2, 1, 2, and the records stay sorted although the
    // keys arrive unsorted.
    GROUPSEARCH add;
    std::vector<std::int64_t> got;
    for (double v : {5.0, 2.0, 5.0, 7.0, 2.0}) got.push_back(add.Add(v));
    EXPECT_EQ(got, (std::vector<std::int64_t>{1, 1, 2, 1, 2}));
    ASSERT_EQ(GroupCount(add.Index()), 3);
    const GroupRecord* a = GroupRecords(add.Index());
    EXPECT_EQ(a[0].key, 2);
    EXPECT_EQ(a[0].count, 2);
    EXPECT_EQ(a[1].key, 5);
    EXPECT_EQ(a[1].count, 2);
    EXPECT_EQ(a[2].key, 7);
    EXPECT_EQ(a[2].count, 1);

    // Groups are numbered by sorted key, so group 2 is key 3 and its chain runs from entry 1 to
    // entry 3 and then ends.
    STDRANDOMGROUPING rg(Range(1, 4), View(keys));
    EXPECT_EQ(rg.groupCount, 3);
    EXPECT_EQ(rg.GroupOfEntry(3), 2);
    EXPECT_EQ(rg.FirstEntryOfGroup(2), 1);
    EXPECT_EQ(rg.NextEntryInGroup(1), 3);
    EXPECT_EQ(rg.NextEntryInGroup(3), kGroupEnd);
}

TEST_F(Terms, PanelDimensions) {
    // Blocks of 4 over 10 entries make three groups, the last one incomplete. Entry 10 falls in
    // group (10 - 1) / 4 = 2, which starts at entry 9, and the chain ends at the block's last
    // position, 12, although that lies beyond entry 10.
    STDINDIVGROUPING ind(4, 10);
    EXPECT_EQ(ind.groupCount, 3);
    EXPECT_EQ(ind.GroupOfEntry(10), 2);
    EXPECT_EQ(ind.FirstEntryOfGroup(2), 9);
    EXPECT_EQ(ind.NextEntryInGroup(9), 10);
    EXPECT_EQ(ind.NextEntryInGroup(12), kGroupEnd);
    // Entries of the same period are 4 apart: entry 10 has period (10 - 1) % 4 = 1, counted from
    // 0.
    STDTIMEGROUPING tim(4);
    EXPECT_EQ(tim.GroupOfEntry(10), 1);
    EXPECT_EQ(tim.NextEntryInGroup(10), 14);  // never the end mark: callers stop at their range end
    STDDUMMYGROUPING dummy;
    EXPECT_EQ(dummy.groupCount, 0);
    EXPECT_EQ(dummy.GroupOfEntry(3), -1);
    // The group count tells the two directions apart: blocks of 3 have 3 positions, but 10 entries
    // make 4 blocks. Entry 5 would be in group 1 either way.
    STDBLOCKGROUPING byTime(3, 10, false);
    EXPECT_EQ(byTime.groupCount, 3);
    EXPECT_EQ(byTime.GroupOfEntry(5), 1);

    // The set-up of the panel instructions: panel calendar, BLO/ORG, GRO, and the errors.
    EntryRange range = Range(1, 10);
    PanelWork work;
    // No block length, codes or panel calendar at all raises 210; a block length that is given but
    // is 0 raises 1502.
    EXPECT_EQ(Raised([&] { SetupPanelDimensions(range, work, {}, {}, 0, false, kOrganiseIndividuals, "PSTATS"); }), 210);
    EXPECT_NE(seriestest::captured.find("PSTATS needs BLOCK or GROUP or panel CALENDAR"), std::string::npos);
    EXPECT_EQ(Raised([&] { SetupPanelDimensions(range, work, {}, {}, 0, true, kOrganiseIndividuals, "PANEL"); }), 1502);
    // Organised by time, each block of 3 is one period across three individuals, so 10 entries
    // make 4 periods, the last with a single entry. In the function arrays index 0 is the
    // individual and index 1 the period.
    ASSERT_TRUE(SetupPanelDimensions(range, work, {}, {}, 3, true, kOrganiseTime, "PANEL"));
    EXPECT_EQ(work.NI, 3);
    EXPECT_EQ(work.NT, 4);
    EXPECT_EQ(work.wholeBlocks, 0);
    EXPECT_EQ(work.groupOfEntry[0](5, work), 1);
    EXPECT_EQ(work.groupOfEntry[1](5, work), 1);
    // With 4 entries per individual, the calendar alone now defines the panel: entry 10 is
    // individual 2, period 1, both counted from 0.
    TheWorkspace().calendar.panelKind = kPanelIndividuals;
    TheWorkspace().calendar.entriesPerIndividual = 4;
    PanelWork cal;
    ASSERT_TRUE(SetupPanelDimensions(range, cal, {}, {}, 0, false, kOrganiseIndividuals, "PANEL"));
    EXPECT_EQ(cal.NI, 3);
    EXPECT_EQ(cal.groupOfEntry[0](10, cal), 2);
    EXPECT_EQ(cal.groupOfEntry[1](10, cal), 1);
    EXPECT_EQ(cal.firstEntry[0](1, cal), 5);
    EXPECT_EQ(cal.nextEntry[0](8, cal), kGroupEnd);
    // The calendar belongs to the workspace, so it is reset to let the next set-up take its panel
    // from the codes alone.
    ResetWorkspaceCalendar();
    // GRO values with a missing one: the mask is cleared there and the groups are indexed.
    const std::vector<double> g = {7, 7, MissingValue, 9, 9, 7, 8, 8, 8, 9};
    PanelWork gw;
    // The codes 7, 8 and 9 become groups 0, 1 and 2. The set-up changes the caller's range: entry
    // 3, whose code is missing, is masked out. No period codes are given, so the period of an
    // entry is -1.
    ASSERT_TRUE(SetupPanelDimensions(range, gw, View(g), {}, 0, false, kOrganiseIndividuals, "PANEL"));
    EXPECT_EQ(gw.NI, 3);
    EXPECT_EQ(range.mask[3], 0);
    EXPECT_EQ(gw.groupOfEntry[0](6, gw), 0);
    EXPECT_EQ(gw.groupOfEntry[1](6, gw), -1);
    // The dimension is counted from 1 here, so 1 asks for the individuals that the function arrays
    // hold at index 0. The keys are group numbers counted from 1, so the third is 3 and not the
    // code 9.
    GroupIndex* present = BuildDimensionGroupIndex(range, gw, 1);
    EXPECT_EQ(GroupCount(present), 3);
    EXPECT_EQ(GroupRecords(present)[2].key, 3.0);
}

}  // namespace
