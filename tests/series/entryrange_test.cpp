/*
 * Checks how a range of entries gets its two ends and its mask of usable entries. Ends that were
 * not given come from the series or the sample in force through TrimRangeToSeries, then from the
 * default length through ApplyRangeDefaults, while ResolveRangeNonEmpty raises an error for a
 * range with nothing usable in it. Masks are built from skip lists, evaluated code or missing
 * values, and are compared as lists of ones and zeros. The sample, calendar, default length and
 * CurrentEntry are global state, which the fixture resets before each test, so a test sets what it
 * needs first.
 */
#include <algorithm>
#include <random>
#include <vector>

#include "core/state.h"
#include "fixture.h"

namespace seriestest {
namespace {

using Ranges = Workspace;

// Lists the usable flags in entry order, so the first element belongs to r.start and not to entry
// 1.
std::vector<int> MaskOf(const EntryRange& r) {
    std::vector<int> out;
    for (Entry e = r.start; e <= r.end; ++e) out.push_back(RangeEntryUsable(r, e) ? 1 : 0);
    return out;
}

TEST_F(Ranges, TrimmingDoesNotDependOnTheOrderOfTheLags) {
    // Valid 3..20 with a hole at 10.
    SERIES* s = MakeSeries("X", 1, {NA, NA, 1, 2, 3, 4, 5, 6, 7, NA, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    // Lag 2 reads two entries back, so the start moves to 3 + 2 = 5; lag -1 reads one ahead, so
    // the end moves to 20 - 1 = 19. Lag 0 alone would give 3 to 20. The hole at 10 does not affect
    // the ends.
    std::vector<Entry> lags = {0, 2, -1};
    // next_permutation reaches all six orders only when it starts from the sorted one.
    std::sort(lags.begin(), lags.end());
    do {
        EntryRange r;
        for (Entry lag : lags) ASSERT_TRUE(TrimRangeToSeries(r, s, lag));
        EXPECT_EQ(r.start, 5);   // 3 + 2
        EXPECT_EQ(r.end, 19);    // 20 - 1
        EXPECT_TRUE(r.startDefaulted && r.endDefaulted);
    } while (std::next_permutation(lags.begin(), lags.end()));
    // Given ends stay; a given start with a defaulted end.
    EntryRange given = Range(1, 30);
    // The data at lag 2 would allow 5 to 22, yet both given ends are kept, even where they reach
    // outside the data.
    ASSERT_TRUE(TrimRangeToSeries(given, s, 2));
    EXPECT_EQ(given.start, 1);
    EXPECT_EQ(given.end, 30);
    EntryRange half = Range(4, kNotGiven);
    ASSERT_TRUE(TrimRangeToSeries(half, s, 0));
    EXPECT_EQ(half.start, 4);
    EXPECT_EQ(half.end, 20);
    // The constant leaves the range alone; a series without data empties it.
    EntryRange r;
    // The same range is used for the next two calls: it must still be without ends after the
    // constant, and the series without values then turns both ends into kEmpty.
    ASSERT_TRUE(TrimRangeToSeries(r, ConstantSeries(), 3));
    EXPECT_EQ(r.start, kNotGiven);
    ASSERT_TRUE(TrimRangeToSeries(r, MakeSeries("E", 1, {NA}), 0));
    EXPECT_EQ(r.start, kEmpty);
    EXPECT_EQ(r.end, kEmpty);
    EntryRange u;
    EXPECT_EQ(Raised([&] { TrimRangeToSeries(u, nullptr, 0); }), 506);
}

TEST_F(Ranges, UnderSmplTheEndsAreTheSamplesNotTheSeries) {
    SERIES* s = MakeSeries("X", 3, {1, 2, 3, 4});
    TheWorkspace().sample.start = 2;
    TheWorkspace().sample.end = 9;
    TheWorkspace().sampleInForce = 1;
    // Ends not given are the sample's at once (a caller that reads them before the
    // defaults, as the graphs do, sees them), and a second series does not narrow them.
    EntryRange r;
    ASSERT_TRUE(TrimRangeToSeries(r, s, 0));
    // X covers 3 to 6, and Y at lag 1 covers 5 to 6. Without a sample in force the range would
    // shrink to those entries; here it stays at 2 to 9.
    ASSERT_TRUE(TrimRangeToSeries(r, MakeSeries("Y", 4, {1, 2}), 1));
    EXPECT_EQ(r.start, 2);
    EXPECT_EQ(r.end, 9);
    EXPECT_TRUE(r.startDefaulted && r.endDefaulted);
    // Both ends are already filled, so the defaults have nothing to change.
    ASSERT_TRUE(ApplyRangeDefaults(r));
    EXPECT_EQ(r.start, 2);
    EXPECT_EQ(r.end, 9);
    // A given end stays; a sample without an end leaves that end to the defaults.
    EntryRange half = Range(kNotGiven, 5);
    ASSERT_TRUE(TrimRangeToSeries(half, s, 0));
    EXPECT_EQ(half.start, 2);
    EXPECT_EQ(half.end, 5);
    TheWorkspace().sample.end = kNotGiven;
    EntryRange open;
    // The start still comes from the sample. The end stays not given instead of falling back to
    // the last entry of X, 6.
    ASSERT_TRUE(TrimRangeToSeries(open, s, 0));
    EXPECT_EQ(open.start, 2);
    EXPECT_EQ(open.end, kNotGiven);
}

TEST_F(Ranges, DefaultsAndTheDefaultLength) {
    EntryRange r;
    // A fresh workspace has no default length, so a range without an end cannot be completed.
    EXPECT_EQ(Raised([&] { ApplyRangeDefaults(r); }), 513);
    EXPECT_NE(captured.find("## 513. No end can be found for the range"), std::string::npos);
    EntryRange given = Range(kNotGiven, 30);
    // A missing start becomes 1. The given end, 30, also becomes the default length, because none
    // was set before.
    ASSERT_TRUE(ApplyRangeDefaults(given));
    EXPECT_EQ(given.start, 1);
    EXPECT_TRUE(given.startDefaulted);
    EXPECT_FALSE(given.endDefaulted);
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 30);
    EntryRange later = Range(kNotGiven, 50);
    ASSERT_TRUE(ApplyRangeDefaults(later));
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 30);  // set once
    EntryRange open;
    // Neither end is given: the start becomes 1 and the end takes the default length, 30, left by
    // the first call.
    ASSERT_TRUE(ApplyRangeDefaults(open));
    EXPECT_EQ(open.end, 30);
    EXPECT_TRUE(open.endDefaulted);
    Entry a = kNotGiven, b = kNotGiven;
    // The pair form fills two plain entries in place by the same rules.
    ApplyRangeDefaultsPair(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 30);
}

TEST_F(Ranges, EmptyAndReversedRanges) {
    TheWorkspace().defaultLength = 20;
    EntryRange reversed = Range(10, 5);
    EXPECT_EQ(Raised([&] { ResolveRangeNonEmpty(reversed); }), 511);
    EXPECT_NE(captured.find("## 511. The range 10 to 5 runs backwards"), std::string::npos) << captured;
    // The defaulted end is 20, before the start at 25. Because the caller did not give that end,
    // the error is 510 and not the 511 of a range given backwards.
    EntryRange defaulted = Range(25, kNotGiven);
    EXPECT_EQ(Raised([&] { ResolveRangeNonEmpty(defaulted); }), 510);
    EXPECT_NE(captured.find("## 510. The range starting at 25 holds no usable entry"), std::string::npos) << captured;
    EntryRange masked = Range(1, 3);
    ASSERT_TRUE(AllocRangeMask(masked));
    // The ends are in order, but with each entry masked out nothing usable is left, which also
    // raises 510.
    for (Entry e = 1; e <= 3; ++e) masked.mask[e] = 0;
    EXPECT_EQ(Raised([&] { ResolveRangeNonEmpty(masked); }), 510);
    EntryRange trimmedAway;
    ASSERT_TRUE(TrimRangeToSeries(trimmedAway, MakeSeries("E", 1, {}), 0));
    // A series with no value leaves the range without a start: the message shows no mark.
    captured.clear();
    EXPECT_EQ(Raised([&] { ResolveRangeNonEmpty(trimmedAway); }), 512);
    EXPECT_NE(captured.find("## 512. The range holds no usable entry: the series have no values"), std::string::npos)
        << captured;
    EntryRange fine = Range(2, 4);
    EXPECT_TRUE(ResolveRangeNonEmpty(fine));
    EntryRange bad = Range(4, 2);
    // Allocating a mask refuses a reversed range too, with the same error as resolving it.
    EXPECT_EQ(Raised([&] { AllocRangeMask(bad); }), 511);
}

TEST_F(Ranges, CountingUsableEntries) {
    EntryRange r = Range(3, 12);
    EXPECT_EQ(CountRangeEntries(r), 10);
    ASSERT_TRUE(AllocRangeMask(r));
    r.mask[4] = 0;
    r.mask[12] = 0;
    // Ten entries from 3 to 12, less the two cleared ones.
    EXPECT_EQ(CountRangeEntries(r), 8);
    // Counting a reversed or emptied range gives 0 and raises nothing.
    EXPECT_EQ(CountRangeEntries(Range(5, 4)), 0);
    EXPECT_EQ(CountRangeEntries(Range(kEmpty, kEmpty)), 0);
    // A wider range keeps the old mask and counts the new entries as usable.
    r.end = 15;
    ASSERT_TRUE(AllocRangeMask(r));
    // The new entries 13 to 15 add three to the eight counted before; 4 and 12 stay cleared.
    EXPECT_EQ(CountRangeEntries(r), 11);
}

TEST_F(Ranges, SkipListsRoundTripMasks) {
    // The fixed seed makes each run test the same 300 masks.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        const Entry start = 1 + static_cast<Entry>(random() % 5);
        const Entry end = start + static_cast<Entry>(random() % 40);
        EntryRange r = Range(start, end);
        ASSERT_TRUE(AllocRangeMask(r));
        // Clears about density quarters of the entries. With density 0 nothing is cleared and the
        // skip list is null, so ApplySkipList is also tried with a null list.
        const unsigned density = random() % 4;
        for (Entry e = start; e <= end; ++e) r.mask[e] = (random() % 4) < density ? 0 : 1;
        // The first round clears the last two entries for certain, so a run touching the end is
        // covered without relying on chance. In a range of one entry both assignments hit that
        // entry.
        if (round == 0) r.mask[end] = 0, r.mask[end - 1 >= start ? end - 1 : end] = 0;
        Entry* list = MaskToSkipList(r);
        EntryRange back = Range(start, end);
        ASSERT_TRUE(ApplySkipList(back, list));
        EXPECT_EQ(MaskOf(back), MaskOf(r)) << "round " << round;
        MemFreePerm(list);
    }
    // The encoding itself: single entries, a run of two, a run at the end.
    EntryRange r = Range(1, 10);
    ASSERT_TRUE(AllocRangeMask(r));
    for (Entry e : {2, 5, 6, 9, 10}) r.mask[e] = 0;
    Entry* list = MaskToSkipList(r);
    ASSERT_NE(list, nullptr);
    // A positive number is a single entry or the start of a run, a negative one is the last entry
    // of the run just started, and 0 ends the list. So 5, -6 means entries 5 and 6.
    EXPECT_EQ(std::vector<Entry>(list, list + 6), (std::vector<Entry>{2, 5, -6, 9, -10, 0}));
    // Applied to a narrower range only the entries inside it are cleared.
    EntryRange part = Range(6, 9);
    // The run 5 to 6 starts before this range and the run 9 to 10 ends after it, so only 6 and 9
    // are cleared.
    ASSERT_TRUE(ApplySkipList(part, list));
    EXPECT_EQ(MaskOf(part), (std::vector<int>{0, 1, 1, 0}));
    EntryRange none = Range(1, 10);
    ASSERT_TRUE(AllocRangeMask(none));
    EXPECT_EQ(MaskToSkipList(none), nullptr);
    // A run whose end is far away stays within the range.
    const Entry wide[] = {3, -INT64_MAX, 0};
    EntryRange w = Range(1, 5);
    // The run must be cut at entry 5 before anything is cleared; following it to its stated end
    // would leave the mask.
    ASSERT_TRUE(ApplySkipList(w, wide));
    EXPECT_EQ(MaskOf(w), (std::vector<int>{1, 1, 0, 0, 0}));
}

TEST_F(Ranges, SmplMaskFromCodeOrFromTheSkipList) {
    StubCode code{{{1, 1.0}, {2, 0.0}, {3, NA}, {4, 2.0}}};
    // An unusual value shows that BuildSmplMask puts CurrentEntry back. It has to change it, since
    // the stub yields a value only when CurrentEntry equals the entry asked for.
    CurrentEntry = 77;
    EntryRange r = Range(1, 4);
    // Only non-zero valid values keep an entry: 1.0 and 2.0 do, while 0.0 and the missing value do
    // not.
    ASSERT_TRUE(BuildSmplMask(r, &code));
    EXPECT_EQ(MaskOf(r), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(CurrentEntry, 77);
    EntryRange noValue = Range(1, 5);  // entry 5 yields no value
    ASSERT_TRUE(BuildSmplMask(noValue, &code));
    EXPECT_EQ(MaskOf(noValue), (std::vector<int>{1, 0, 0, 1, 0}));

    EntryRange plain = Range(1, 4);
    // With neither code nor a sample in force, no mask is allocated at all.
    ASSERT_TRUE(BuildSmplMask(plain, nullptr));
    EXPECT_TRUE(plain.mask.empty());
    Entry skip[] = {2, 0};
    TheWorkspace().sample.skipList = skip;
    TheWorkspace().sampleInForce = 1;
    // Without code the mask comes from the sample's skip list, which drops entry 2.
    ASSERT_TRUE(BuildSmplMask(plain, nullptr));
    EXPECT_EQ(MaskOf(plain), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(Ranges, MissingEntriesAreMasked) {
    SERIES* s = MakeSeries("X", 1, {1, 2, NA, 4, 5, 6, 7, 8});
    EntryRange r = Range(1, 8);
    ASSERT_TRUE(MaskMissingEntries(r, s, 1));
    // At lag 1, entry 1 would read entry 0, before the data, and entry 4 would read the missing
    // entry 3. Entry 3 itself stays usable, since it reads entry 2.
    EXPECT_EQ(MaskOf(r), (std::vector<int>{0, 1, 1, 0, 1, 1, 1, 1}));
    // On a panel of 4 the first period of each individual has no lag.
    TheWorkspace().calendar.panelKind = kPanelIndividuals;
    TheWorkspace().calendar.entriesPerIndividual = 4;
    EntryRange p = Range(1, 8);
    // The second individual starts at entry 5, whose lag would be entry 4 of the first one, so 5
    // is now masked as well.
    ASSERT_TRUE(MaskMissingEntries(p, s, 1));
    EXPECT_EQ(MaskOf(p), (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 1}));
    EntryRange k = Range(1, 8);
    ASSERT_TRUE(MaskMissingEntries(k, ConstantSeries(), 5));
    EXPECT_TRUE(k.mask.empty());
    EXPECT_EQ(Raised([&] { MaskMissingEntries(k, nullptr, 0); }), 506);
}

TEST_F(Ranges, EvaluatingOverARangeWithChecks) {
    StubCode code{{{1, 1.0}, {2, -1.0}, {3, 0.0}, {4, NA}}};
    // One row per check level: 0 keeps everything, 1 drops the missing value, 2 also drops the
    // negative one, and 3 also drops zero.
    const std::vector<int> expected[] = {{1, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}};
    for (int check = 0; check <= 3; ++check) {
        CurrentEntry = 42;
        EntryRange r = Range(1, 4);
        EntryArray<double> v = EvaluateOverRange(r, &code, check);
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.first(), 1);
        // The values are returned unfiltered; a failed check shows only in the mask.
        EXPECT_EQ(v[2], -1.0);
        EXPECT_EQ(MaskOf(r), expected[check]) << "check " << check;
        EXPECT_EQ(CurrentEntry, 42);
    }
    EntryRange r = Range(0, 4);  // no value at the start
    // The table has no entry 0, so the evaluation fails and returns an empty array. CurrentEntry
    // must be restored on this path too.
    EXPECT_TRUE(EvaluateOverRange(r, &code, kCheckMissing).empty());
    EXPECT_EQ(CurrentEntry, 42);
    EXPECT_TRUE(EvaluateOverRange(r, nullptr, kCheckMissing).empty());
}

TEST_F(Ranges, DescribingTheWorkspace) {
    char buffer[256];
    // Without a calendar set there is nothing to describe, and the call returns false.
    EXPECT_FALSE(DescribeWorkspace(Range(1, 10), buffer, sizeof buffer));
    TheWorkspace().calendar.type = kCalPeriodsPerYear;
    TheWorkspace().calendar.frequency = 4;
    TheWorkspace().calendar.startYear = 1990;
    ASSERT_TRUE(DescribeWorkspace(Range(1, 10), buffer, sizeof buffer));
    // Entry 1 is the first quarter of 1990. Entries 5 to 8 fall in 1991, so entry 10 is the second
    // quarter of 1992.
    EXPECT_STREQ(buffer, "Quarterly Data From 1990:01 To 1992:02");
}

}  // namespace
}  // namespace seriestest
