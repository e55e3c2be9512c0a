// Item lists and tab stops.
#include <gtest/gtest.h>

#include "framework/itemlist.h"

namespace {

// Builds small lists of numbered entries, changes them through selection, moving and removal, and
// compares the values left in order. Selection works on zero-based positions while the entries
// hold values, so the helpers and expected results shift between the two by one. The tab stop test
// is separate: it supplies its own measuring function, so that the positions can be worked out by
// hand.
std::vector<std::uint64_t> Values(const EList& l) {
    std::vector<std::uint64_t> v;
    for (std::int64_t i = 0; i < l.count; ++i) v.push_back(l.entries[static_cast<size_t>(i)].value);
    return v;
}

// Five entries holding 1 to 5 with the given values selected.
EList Five(std::initializer_list<std::uint64_t> selected) {
    EList l;
    for (std::uint64_t v = 1; v <= 5; ++v) l.AddUnique(v);
    // Value v sits at position v - 1, so each call selects a range of one entry.
    for (std::uint64_t v : selected) l.SetSelected(static_cast<std::int64_t>(v - 1), static_cast<std::int64_t>(v - 1), 1);
    return l;
}

TEST(EListTest, CapacityGrowsInHundredsAndKeepsEntries) {
    EList l;
    l.Reserve(1, true);
    EXPECT_EQ(l.capacity, 100);
    l.Reserve(100, true);
    EXPECT_EQ(l.capacity, 100);
    // Fills the 100 places exactly; position 99 then holds 99 + 10 = 109, which must survive the
    // next growth.
    for (int i = 0; i < 100; ++i) l.AddUnique(static_cast<std::uint64_t>(i + 10));
    l.SetSelected(99, 99, 1);
    l.Reserve(101, true);
    EXPECT_EQ(l.capacity, 200);
    EXPECT_EQ(l.entries[99].value, 109u);
    EXPECT_EQ(l.entries[99].flags & kItemSelected, kItemSelected);
    // With false the capacity may stay, but the selection flags and their count are cleared.
    l.Reserve(101, false);
    EXPECT_EQ(l.selectedCount, 0);
    EXPECT_EQ(l.entries[99].flags, 0);
}

TEST(EListTest, SelectionRangesStopAtTheEnd) {
    EList l;
    for (std::uint64_t v = 1; v <= 8; ++v) l.AddUnique(v);
    // The ends may come in either order: positions 5 to 2 select values 3 to 6.
    l.SetSelected(5, 2, 1);
    EXPECT_EQ(l.selectedCount, 4);
    EXPECT_EQ(l.FirstSelected(), 3u);
    EXPECT_EQ(l.NextSelected(), 4u);
    EXPECT_EQ(l.NextSelected(), 5u);
    EXPECT_EQ(l.NextSelected(), 6u);
    // The walk ends with 0, so an entry of value 0 could not be told from the end.
    EXPECT_EQ(l.NextSelected(), 0u);
    EList four;
    for (std::uint64_t v = 1; v <= 4; ++v) four.AddUnique(v);
    // The range 2 to 6 is cut at the last position, 3, which leaves two entries.
    four.SetSelected(2, 6, 1);
    EXPECT_EQ(four.selectedCount, 2);
    EXPECT_FALSE(four.AddUnique(3));
    EXPECT_EQ(four.count, 4);
    EXPECT_EQ(four.SelectOnly(0), 2);
    EXPECT_EQ(four.selectedCount, 1);
}

TEST(EListTest, MovesAndRemovals) {
    // The selected entries gather into one block, in their order, just before the entry that
    // preceded the first of them.
    EList up = Five({2, 4});
    EXPECT_TRUE(up.MoveSelectedUp());
    EXPECT_EQ(Values(up), (std::vector<std::uint64_t>{2, 4, 1, 3, 5}));
    EList down = Five({2, 4});
    EXPECT_TRUE(down.MoveSelectedDown());
    EXPECT_EQ(Values(down), (std::vector<std::uint64_t>{1, 3, 5, 2, 4}));
    // With a selected entry already at the top nothing moves, not even the selected 4 further
    // down.
    EList top = Five({1, 4});
    EXPECT_FALSE(top.MoveSelectedUp());
    EXPECT_EQ(Values(top), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EList bottom = Five({5});
    EXPECT_FALSE(bottom.MoveSelectedDown());
    EList removed = Five({2, 4});
    EXPECT_TRUE(removed.RemoveSelected());
    EXPECT_EQ(Values(removed), (std::vector<std::uint64_t>{1, 3, 5}));
    EXPECT_EQ(removed.selectedCount, 0);
    EXPECT_FALSE(removed.RemoveSelected());
    EXPECT_FALSE(removed.RemoveValue(9));
}

TEST(TabStopsTest, EachStopStartsWhereTheOnesBeforeEnd) {
    ETabStops t;
    // 16 characters of 9 put the second stop at 144; its own 10 of 6 add 60 to the total.
    t.measure = [](char c, int n) { return (c == 'O' ? 9.0 : 6.0) * n; };
    t.AddStop('O', 16, 0);
    t.AddStop('0', 10, 1);
    EXPECT_EQ(t.ComputePositions(), 144 + 60);
    EXPECT_EQ(t.stops[1].position, 144);
    EXPECT_EQ(t.stops[1].alignment, 1);
}

}  // namespace
