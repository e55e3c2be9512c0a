/*
 * Checks the tables of series and the storage behind each one. CreateSeries hands out numbers,
 * SeriesEnsureRange and PrepareSeriesForWriting give a series storage and let it grow, and Release
 * empties its slot and informs the windows. Other tests cover lookups by number, label, picture
 * and list, the limits a panel puts on lags, complex series, and series whose entries are arrays.
 * The tests lean on global state, such as the written total, the default length, CurrentEntry and
 * the panel guard, which the fixture resets before each one. Error texts are read from the
 * captured output.
 */
#include <algorithm>
#include <vector>

#include "core/matrix.h"
#include "core/state.h"
#include "fixture.h"

namespace seriestest {
namespace {

using Series = Workspace;

TEST_F(Series, EnsureRangeErrorsCarryTheirArguments) {
    // With an empty list the series exists in the table but has no storage.
    SERIES* s = MakeSeries("GDP", 1, {});
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(s, Range(0, 5), "Using"); }), 505);
    EXPECT_NE(captured.find("## 505. Using range 0 to 5 of GDP starts before the first entry, 1"), std::string::npos) << captured;
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(s, Range(6, 5), "Writing"); }), 514);
    EXPECT_NE(captured.find("## 514. Empty range for GDP"), std::string::npos) << captured;
    // An emptied range is refused with the same error as one given backwards.
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(s, Range(kEmpty, kEmpty), "Writing"); }), 514);
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(nullptr, Range(1, 5), "Using"); }), 506);
    // The constant takes no storage of its own, so asking for a range of it is refused like an
    // undefined series.
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(ConstantSeries(), Range(1, 5), "Writing"); }), 506);
    EXPECT_NE(captured.find("## 506. Series Constant is not defined (Writing entries 1 to 5)"), std::string::npos)
        << captured;
    s->Release();
    // The object can still be passed after Release, but it is refused as undefined.
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(s, Range(1, 5), "Using"); }), 506);
    // A range too large to store is refused before anything is allocated, not a crash:
    // one entry past the most a series may hold as much as a huge range.
    SERIES* t = MakeSeries("T", 1, {});
    // The limit is in bytes, so the largest number of entries is that limit divided by the size of
    // one value.
    const Entry most = kMaxArrayBytes / static_cast<Entry>(sizeof(double));
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(t, Range(1, kEntryLimit), "Writing"); }), 1501);
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(t, Range(1, most + 1), "Writing"); }), 1501);
    EXPECT_NE(captured.find("## 1501. Entries of T = " + std::to_string(most + 1) + " is outside the bounds 0 to " +
                            std::to_string(most)),
              std::string::npos)
        << captured;
}

TEST_F(Series, GrowingKeepsValuesAndFillsWithMissing) {
    SERIES* s = MakeSeries("X", 5, {1, 2, 3, 4, 5});
    // The storage 5 to 9 has to grow at both ends. Entry 5 still holds 1 and entry 9 holds 5,
    // which is the e - 4 below, and the new entries are missing values.
    ASSERT_TRUE(SeriesEnsureRange(s, Range(3, 12), "Using"));
    const EntryArray<double>& d = s->Storage();
    EXPECT_EQ(d.first(), 3);
    EXPECT_EQ(d.last(), 12);
    for (Entry e = 3; e <= 12; ++e) {
        if (e >= 5 && e <= 9)
            EXPECT_EQ(d[e], static_cast<double>(e - 4));
        else
            EXPECT_FALSE(IsValidValue(d[e])) << e;
    }
    // Inside the storage nothing moves.
    const double* before = d.storage();
    ASSERT_TRUE(SeriesEnsureRange(s, Range(4, 10), "Using"));
    EXPECT_EQ(s->Storage().storage(), before);
}

TEST_F(Series, FirstEnsuredEndSetsTheDefaultLength) {
    // The test means something only if no default length is set yet.
    ASSERT_EQ(TheWorkspace().defaultLength.load(), kNotGiven);
    SERIES* s = MakeSeries("X", 1, {});
    ASSERT_TRUE(SeriesEnsureRange(s, Range(2, 40), "Writing"));
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 40);
    // The storage grows to entry 60, but the default length stays at the first end, 40.
    ASSERT_TRUE(SeriesEnsureRange(s, Range(2, 60), "Writing"));
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 40);
}

TEST_F(Series, WrittenRangeAndTheWorkspaceTotal) {
    SERIES* s = MakeSeries("X", 1, {});
    EXPECT_FALSE(s->HasWritten());
    PrepareSeriesForWriting(s, Range(5, 9));
    EXPECT_EQ(s->writtenFirst, 5);
    EXPECT_EQ(s->writtenLast, 9);
    EXPECT_EQ(TheWorkspace().series.writtenEntries.load(), 5);
    // The written range is one stretch from the lowest to the highest entry written: 3 to 9, so
    // the total becomes 9 - 3 + 1 = 7.
    PrepareSeriesForWriting(s, Range(3, 4));
    EXPECT_EQ(s->writtenFirst, 3);
    EXPECT_EQ(s->writtenLast, 9);
    EXPECT_EQ(TheWorkspace().series.writtenEntries.load(), 7);
    SERIES* c = SeriesByNumber(CreateSeries(1, 4));  // not a real series: not counted
    PrepareSeriesForWriting(c, Range(1, 100));
    EXPECT_EQ(TheWorkspace().series.writtenEntries.load(), 7);
    // Clearing takes the seven entries off the total. The storage remains, filled with missing
    // values, so entry 5 can still be read below.
    s->Clear();
    EXPECT_FALSE(s->HasWritten());
    EXPECT_EQ(TheWorkspace().series.writtenEntries.load(), 0);
    EXPECT_FALSE(IsValidValue(s->Storage()[5]));
    // A null series gives an empty array here, where SeriesEnsureRange with a null series raises
    // 506.
    EXPECT_TRUE(PrepareSeriesForWriting(nullptr, Range(1, 2)).empty());
}

TEST_F(Series, DefinedRangeSkipsMissingEnds) {
    Entry f, l;
    // A series holding nothing but missing values and one without storage both report kEmpty.
    SeriesDefinedRange(MakeSeries("A", 1, {NA, NA, NA}), f, l);
    EXPECT_EQ(f, kEmpty);
    EXPECT_EQ(l, kEmpty);
    SeriesDefinedRange(MakeSeries("B", 1, {}), f, l);
    EXPECT_EQ(f, kEmpty);
    // The data occupy entries 2 to 6. The missing ends are skipped, leaving 3 to 5; the hole at 4
    // lies inside and does not split the range.
    SeriesDefinedRange(MakeSeries("C", 2, {NA, 1, NA, 2, NA}), f, l);
    EXPECT_EQ(f, 3);
    EXPECT_EQ(l, 5);
}

TEST_F(Series, PanelGuardKeepsLagsInsideTheIndividual) {
    TheWorkspace().calendar.panelKind = kPanelIndividuals;
    TheWorkspace().calendar.entriesPerIndividual = 4;
    SERIES* s = MakeSeries("X", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // With four entries per individual, entry 5 lies in the second one, which owns 5 to 8. While
    // the guard is on, only those entries have an address.
    CurrentEntry = 5;
    PanelLagGuard = 1;
    struct Case {
        Entry entry;
        bool value;
    } cases[] = {{4, false}, {5, true}, {8, true}, {9, false}, {1, false}};
    for (const Case& c : cases) EXPECT_EQ(SeriesEntryAddress(s, c.entry) != nullptr, c.value) << c.entry;
    PanelLagGuard = 0;
    // With the guard off, each of the same entries has an address, since the storage covers 1 to
    // 12.
    for (const Case& c : cases) EXPECT_NE(SeriesEntryAddress(s, c.entry), nullptr) << c.entry;
    // Missing-value tests see the individual's edge whatever the guard.
    EXPECT_TRUE(s->IsMissingAt(5, 1));   // 4 belongs to individual 1
    // Lag 1 from entry 6 reads entry 5, of the same individual.
    EXPECT_FALSE(s->IsMissingAt(6, 1));
    EXPECT_TRUE(s->IsMissingAt(8, -1));  // 9 belongs to individual 3
    // An error resets the interpreter, which switches the guard off.
    PanelLagGuard = 1;
    EXPECT_EQ(Raised([] { RaiseError(513); }), 513);
    EXPECT_EQ(PanelLagGuard, 0);
}

TEST_F(Series, EntryAddressesAndMissingTests) {
    SERIES* s = MakeSeries("X", 3, {1, NA, 3, 4});
    // The storage runs from 3 to 6. An entry on either side has no address, which is a normal
    // answer and not an error.
    EXPECT_EQ(SeriesEntryAddress(s, 2), nullptr);
    EXPECT_EQ(*SeriesEntryAddress(s, 3), 1);
    EXPECT_EQ(SeriesEntryAddress(s, 7), nullptr);
    // A null series is an error, unlike an entry outside the storage.
    EXPECT_EQ(Raised([] { SeriesEntryAddress(nullptr, 1); }), 615);
    EXPECT_TRUE(s->IsMissingAt(4, 2));   // entry 2: before the data
    EXPECT_FALSE(s->IsMissingAt(5, 2));  // entry 3
    EXPECT_TRUE(s->IsMissingAt(6, 2));   // entry 4: missing
    // At lag 0 entry 6 itself is tested, and it holds 4.
    EXPECT_FALSE(s->IsMissingAt(6, 0));
    EXPECT_TRUE(s->IsMissingAt(INT64_MIN, INT64_MAX));  // far outside, and no overflow
    SERIES* k = ConstantSeries();
    // The constant has the value 1 at any entry asked for here, even a negative one, and is not
    // missing at any lag tried.
    EXPECT_EQ(*SeriesEntryAddress(k, -1000), 1.0);
    EXPECT_FALSE(k->IsMissingAt(123456, 99));
}

TEST_F(Series, TableNumbersLabelsAndLookups) {
    // A fresh table already holds the constant in slot 0, so new series start at number 1.
    EXPECT_EQ(SeriesTableSize(), 1);
    EXPECT_STREQ(ConstantSeries()->Name(), "Constant");
    // The result is the first number of the new block: 1 to 3 here, then 4 and 5 from the next
    // call.
    EXPECT_EQ(CreateSeries(3), 1);
    EXPECT_EQ(CreateSeries(2), 4);
    EXPECT_STREQ(SeriesByNumber(4)->Name(), "No Label(4)");
    EXPECT_EQ(SeriesByNumber(0), ConstantSeries());
    EXPECT_EQ(Raised([] { SeriesByNumber(-1); }), 504);
    // The last series is 5. A number above it raises 503, a negative one 504.
    EXPECT_EQ(Raised([] { SeriesByNumber(6); }), 503);
    EXPECT_NE(captured.find("## 503. Series number 6 is beyond the last series"), std::string::npos);
    SeriesByNumber(2)->SetName("gdp");
    // Labels are matched without regard to case, both here and in LookupIdentifier.
    EXPECT_EQ(FindSeriesByLabel("Gdp"), SeriesByNumber(2));
    EXPECT_EQ(LookupIdentifier("GDP"), SeriesByNumber(2));
    // An unknown name is not an error: a new series is created with the next number, 6, and the
    // name in upper case.
    SERIES* fresh = LookupIdentifier("cons");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->number, 6);
    EXPECT_STREQ(fresh->Name(), "CONS");
    DropSeriesTables();
    // Once the tables are dropped, both looking up and creating raise 501.
    EXPECT_EQ(Raised([] { SeriesByNumber(1); }), 501);
    EXPECT_EQ(Raised([] { CreateSeries(1); }), 501);
    // The errors just raised left their own 501 texts in the captured output, which would satisfy
    // the search below without any warning.
    captured.clear();
    EXPECT_EQ(FirstSeriesFrom(0), nullptr);  // a warning, no error
    EXPECT_NE(captured.find("501."), std::string::npos);
}

std::vector<std::int64_t> Notified;
// Each notification adds two numbers, the message and its argument, so a size of 2 means one call.
void RecordWindows(int message, std::int64_t argument) {
    Notified.push_back(message);
    Notified.push_back(argument);
}

TEST_F(Series, ReleaseEmptiesTheSlotAndTellsTheWindows) {
    Notified.clear();
    Hooks().notifyWindows = RecordWindows;
    CreateSeries(4);
    SERIES* two = SeriesByNumber(2);
    PrepareSeriesForWriting(two, Range(1, 10));
    EXPECT_EQ(TheWorkspace().series.writtenEntries.load(), 10);
    two->Release();
    EXPECT_TRUE(two->freed);
    EXPECT_FALSE(two->HasStorage());
    // The number stays in the table with an empty slot: looking it up returns null, where a number
    // past the end raises an error.
    EXPECT_EQ(SeriesByNumber(2), nullptr);
    EXPECT_EQ(TheWorkspace().series.writtenEntries.load(), 0);
    EXPECT_EQ(Notified, (std::vector<std::int64_t>{516, 2}));
    two->Release();  // twice is harmless
    EXPECT_EQ(Notified.size(), 2u);
    // Walks skip the freed slot.
    std::vector<Entry> seen;
    // NextSeriesOfWalk takes no argument, so the position of the walk is kept outside this loop,
    // set by FirstSeriesFrom.
    for (SERIES* s = FirstSeriesFrom(1); s; s = NextSeriesOfWalk()) seen.push_back(s->number);
    EXPECT_EQ(seen, (std::vector<Entry>{1, 3, 4}));
    // Starting past the last series ends the walk at once, without an error.
    EXPECT_EQ(FirstSeriesFrom(5), nullptr);
    EXPECT_EQ(CreateSeries(1), 5);  // slots are never reused
}

TEST_F(Series, UserSeriesSkipHiddenOnes) {
    CreateSeries(4);
    SeriesByNumber(1)->SetName("X1");
    SeriesByNumber(2)->SetName("X2");
    SeriesByNumber(3)->SetName("XY");
    SeriesByNumber(4)->SetName("X3");
    SeriesByNumber(2)->hidden = true;
    // Positions count visible series only: 0 is series 1, 1 is series 3 and 2 is series 4, so
    // position 3 is already past the end.
    EXPECT_EQ(NthUserSeries(0)->number, 1);
    EXPECT_EQ(NthUserSeries(1)->number, 3);
    EXPECT_EQ(NthUserSeries(3), nullptr);
    EXPECT_EQ(NthUserSeries(-1), nullptr);
    // UserSeriesIndex undoes NthUserSeries. A hidden series and the constant have no position and
    // give -1 below.
    for (Entry n = 0; n < 3; ++n) EXPECT_EQ(UserSeriesIndex(NthUserSeries(n)), n);
    EXPECT_EQ(UserSeriesIndex(SeriesByNumber(2)), -1);
    EXPECT_EQ(UserSeriesIndex(ConstantSeries()), -1);
    // The # matches a digit, so XY does not match, and X2 would but is hidden. The lower case x
    // still finds X1 and X3.
    EMemoryHandle* found = SeriesMatchingPicture("x#");
    ASSERT_EQ(found->Count(), 2);
    EXPECT_EQ(found->As<std::int64_t>()[0], 1);
    EXPECT_EQ(found->As<std::int64_t>()[1], 4);
    EXPECT_EQ(SeriesMatchingPicture("*")->Count(), 3);
    SERIES* work = SeriesByNumber(3);
    // The label is still XY, so the match on %GARCH* must come from the number set here.
    work->number = kSeriesGarchV;
    EXPECT_EQ(SeriesMatchingPicture("%GARCH*")->Count(), 1);
}

TEST_F(Series, ListsAndObjectNumbers) {
    CreateSeries(6);
    SeriesByNumber(5)->hidden = true;
    SERIES** out = nullptr;
    const std::int64_t run[] = {2, kToMarker, 4, 6};
    // The marker joins its neighbours into a run: 2 to 4 and then 6 gives 2, 3, 4, 6.
    ASSERT_EQ(ResolveSeriesList(4, run, out), 4);
    EXPECT_EQ(out[0]->number, 2);
    EXPECT_EQ(out[2]->number, 4);
    EXPECT_EQ(out[3]->number, 6);
    // An empty list stands for all visible series: six were created and one is hidden, which
    // leaves five.
    EXPECT_EQ(ResolveSeriesList(0, nullptr, out), 5);  // every user series
    const std::int64_t unfinished[] = {2, kToMarker};
    // A marker with no number after it is refused; a run has no implied end.
    EXPECT_EQ(Raised([&] { ResolveSeriesList(2, unfinished, out); }), 508);

    const char* words[] = {"1", "to", "3"};
    // With this first argument the items are words, the marker is accepted in either case, and the
    // result points to the series themselves.
    ResolvedObjects r = ResolveObjectNumbers(22, words, 3);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(static_cast<SERIES*>(r.objects[2])->number, 3);
    const char* open[] = {"1", "TO"};
    EXPECT_EQ(Raised([&] { ResolveObjectNumbers(22, open, 2); }), 508);
    const char* leading[] = {"TO", "3"};
    // A marker needs a number before it as well as after it.
    EXPECT_EQ(Raised([&] { ResolveObjectNumbers(22, leading, 2); }), 508);
    const std::int64_t ints[] = {7, kToMarker, 9};
    // With this first argument the items are integers, and the result carries only numbers: 7, 8,
    // 9 and a null object list.
    r = ResolveObjectNumbers(1, ints, 3);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.objects, nullptr);
    EXPECT_EQ(r.numbers[1], 8);
    const std::int64_t huge[] = {1, kToMarker, INT64_MAX};
    // The run is refused outright, since listing that many numbers could not be stored.
    EXPECT_EQ(Raised([&] { ResolveObjectNumbers(1, huge, 3); }), 1504);
}

TEST_F(Series, ComplexSeriesTable) {
    // Complex series are numbered in a table of their own, also from 1. Slot 0 holds no constant
    // here, so number 0 raises 504.
    EXPECT_EQ(CreateSeries(2, kElementComplex), 1);
    ComplexSeries* c = ComplexSeriesByNumber(2);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Name(), "No Label(2)");
    EXPECT_EQ(Raised([] { ComplexSeriesByNumber(0); }), 504);
    EXPECT_EQ(Raised([] { ComplexSeriesByNumber(3); }), 503);
    ASSERT_TRUE(c->EnsureRange(1, 4));
    c->Storage()[2] = {1.5, -2};
    c->writtenFirst = 1;
    c->writtenLast = 4;
    // Growing the storage from 4 to 8 entries must carry over the value at entry 2.
    ASSERT_TRUE(c->EnsureRange(1, 8));
    EXPECT_EQ(c->Storage()[2], std::complex<double>(1.5, -2));
    c->Clear();
    // A cleared complex series holds zeros, where a cleared real series holds missing values.
    EXPECT_EQ(c->Storage()[2], std::complex<double>(0, 0));
    EXPECT_EQ(c->writtenFirst, 0);
    ComplexSeries** list = nullptr;
    EXPECT_EQ(ResolveComplexSeriesList(0, nullptr, list), 2);
    DropSeriesTables();
    // The missing complex table has its own error, 502, where the real one raises 501.
    EXPECT_EQ(Raised([] { ComplexSeriesByNumber(1); }), 502);
    ResetComplexSeriesTable();
    EXPECT_EQ(ComplexSeriesCount(), 0);
}

// A series of arrays makes each entry's array when the entry is first reached and keeps it
// (the same object) as its block of entries grows; it holds no numbers of its own.
TEST_F(Series, SeriesOfArraysKeepsOneArrayPerEntry) {
    // The type code is put together from the series kind and the type of its elements, here
    // symmetric real matrices.
    const int type = InternTypeCode(kKindSeries, kTypeSymmetricReal, 0);
    EXPECT_TRUE(IsArraySeriesType(type));
    EXPECT_FALSE(IsArraySeriesType(kTypeSeriesReal));
    // A series of plain numbers is not built this way, and the request returns null.
    EXPECT_EQ(NewArraySeries(kTypeSeriesReal, kPoolPermanent), nullptr);
    ArraySeries* a = NewArraySeries(type, kPoolPermanent);
    ASSERT_NE(a, nullptr);
    a->SetName("HH");
    EXPECT_EQ(AsArraySeries(a), a);
    EXPECT_EQ(AsArraySeries(MakeSeries("X", 3, {1, 2, 3})), nullptr);
    // Find only looks and returns null for an entry not reached yet, while EntrySlot makes the
    // array when there is none.
    EXPECT_EQ(a->Find(2), nullptr);
    MATRIX** second = a->EntrySlot(2);
    ASSERT_NE(second, nullptr);
    // Keeps the array's own address and not that of its slot, since the block of slots may move
    // when it grows.
    MATRIX* m = *second;
    EXPECT_EQ(m->shape, kShapeSymmetric);
    EXPECT_EQ(m->rows, 0);
    // The new matrix has no size until it is given one. A symmetric 2 by 2 matrix stores three
    // numbers, not four.
    auto* d = static_cast<double*>(DimensionArray(m, 2, 2));
    d[0] = 1.0;
    d[1] = 0.5;
    d[2] = 2.0;
    // Entries far past the first ones: the arrays already made stay where they were.
    for (Entry t = 3; t <= 40; ++t) ASSERT_NE(a->EntrySlot(t), nullptr);
    EXPECT_EQ(a->Find(2), m);
    EXPECT_EQ(static_cast<double*>(m->data)[1], 0.5);
    // Making the array at entry 2 did not make one at entry 1, although the block covers it.
    EXPECT_EQ(a->Find(1), nullptr);
    EXPECT_NE(a->Find(40), nullptr);
    EXPECT_EQ(a->LastEntry(), 40);
    // Entries start at 1, and the highest allowed is kMostEntry; a request on either side raises
    // its own error.
    EXPECT_EQ(Raised([&] { a->EntrySlot(0); }), 505);
    EXPECT_EQ(Raised([&] { a->EntrySlot(ArraySeries::kMostEntry + 1); }), 2050);
    EXPECT_NE(captured.find("## 2050. Entry 10000001 of HH lies beyond entry 10000000"), std::string::npos) << captured;
    // As a real series it has no values, and writing numbers into it is refused.
    EXPECT_EQ(SeriesEntryAddress(a, 2), nullptr);
    EXPECT_EQ(Raised([&] { SeriesEnsureRange(a, Range(1, 5), "Writing"); }), 125);
    EXPECT_NE(captured.find("## 125. HH is a SERIES[SYMMETRIC[REAL]], not a SERIES[REAL]"), std::string::npos) << captured;
    // The array series was made directly and not through CreateSeries, so the test deletes it
    // itself.
    delete a;
}

}  // namespace
}  // namespace seriestest
