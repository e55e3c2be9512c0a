// The undo history: the ring of 50 actions, records across blocks, replay order.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/undo.h"

namespace {

// A history whose records are integers; undo and redo log what they replay.
class Log : public EUndo {
public:
    int UndoRecord(std::int32_t code, const std::uint8_t*, std::int32_t) override {
        replayed.push_back(-code);
        AddRecord(999, nullptr, 0);  // ignored while replaying
        return 1;
    }
    int RedoRecord(std::int32_t code, const std::uint8_t*, std::int32_t) override {
        replayed.push_back(code);
        return 1;
    }
    void ReleaseRecord(std::int32_t code, const std::uint8_t*, std::int32_t) override { released.push_back(code); }
    void Action(const char* name, std::vector<int> codes, int length = 4) {
        BeginAction(name);
        const std::vector<std::uint8_t> data(static_cast<size_t>(length), 7);
        for (int c : codes) AddRecord(c, data.data(), length);
        EndAction();
    }
    std::vector<int> replayed;
    std::vector<int> released;
};

TEST(UndoTest, TheFiftyFirstActionDropsTheOldest) {
    Log h;
    for (int i = 1; i <= 51; ++i) h.Action(("a" + std::to_string(i)).c_str(), {i});
    EXPECT_EQ(h.actionCount, 50);
    EXPECT_EQ(h.released, (std::vector<int>{1})) << "the first action's records are released";
    std::string name;
    ASSERT_TRUE(h.GetUndoText(name));
    EXPECT_EQ(name, "a51");
    int undone = 0;
    while (h.Undo()) ++undone;
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(h.replayed.back(), -2) << "the oldest left is the second";
    EXPECT_FALSE(h.GetUndoText(name));
    EXPECT_EQ(name, "");
}

TEST(UndoTest, RecordsAcrossBlocksReplayInReverseAndThenInOrder) {
    Log h;
    // The head's records start after the name and 48 bytes: with blocks of 100 bytes the
    // head of "Edit" holds two records of 4 data bytes (20 bytes each), the third opens a block.
    h.blockSize = 100;
    h.Action("Edit", {1, 2, 3}, 4);
    EXPECT_EQ(h.BlockCapacities(0), (std::vector<int>{100, 100}));
    h.Action("Big", {7}, 100);  // a record larger than a block gets a block of its size
    EXPECT_EQ(h.BlockCapacities(1), (std::vector<int>{100, 148}));
    h.Undo();
    h.Undo();
    EXPECT_EQ(h.replayed, (std::vector<int>{-7, -3, -2, -1}));
    h.replayed.clear();
    h.Redo();
    EXPECT_EQ(h.replayed, (std::vector<int>{1, 2, 3}));
    std::string name;
    ASSERT_TRUE(h.GetRedoText(name));
    EXPECT_EQ(name, "Big");
}

TEST(UndoTest, ANewActionAfterUndoEndsRedo) {
    Log h;
    h.Action("one", {1});
    h.Action("two", {2});
    h.Undo();
    EXPECT_TRUE(h.CanRedo());
    h.Action("three", {3});
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.released, (std::vector<int>{2})) << "the action that could have been redone is released";
}

TEST(UndoTest, ActionsWithoutRecordsLeaveNoTrace) {
    Log h;
    h.BeginAction("");
    h.AddRecord(5, nullptr, 0);  // no action is open
    EXPECT_EQ(h.EndAction(), 0);
    EXPECT_FALSE(h.CanUndo());
    h.BeginAction("empty");
    EXPECT_EQ(h.EndAction(), 0);
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.actionCount, 0);
    // A record of no data takes 16 bytes and is replayed.
    h.BeginAction("zero");
    h.AddRecord(4, nullptr, 0);
    EXPECT_EQ(h.EndAction(), 1);
    EXPECT_TRUE(h.Undo());
    EXPECT_EQ(h.replayed, (std::vector<int>{-4}));
    EXPECT_FALSE(h.Undo());
}

}  // namespace
