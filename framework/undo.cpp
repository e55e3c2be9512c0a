/*
 * Keeps the history as an array of block chains, one chain per action, with currentAction marking
 * the action that Undo would revert. BeginAction opens a chain, AddRecord appends to its last
 * block and EndAction closes it, or drops it when nothing was recorded. Undo and Redo pass the
 * stored bytes to the virtual UndoRecord and RedoRecord and move currentAction by one. While they
 * run, replaying makes AddRecord ignore the changes they cause.
 */
#include "framework/undo.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kHeadOverhead = 48;
constexpr int kBlockOverhead = 32;
// A record is code, length, data, then code and length again, four bytes for each number. The
// leading pair serves the forward walk and the trailing pair the backward one.
constexpr int kRecordOverhead = 16;

void PutInt(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt(const std::uint8_t* at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

}  // namespace

EUndo::EUndo() = default;

EUndo::~EUndo() {
    // ReleaseRecord is not called here: from a base destructor it would reach only this class's
    // empty version. A derived class whose records own something has to release them earlier.
    for (int i = 0; i < kUndoActions; ++i) FreeChain(actions_[i]);
}

EUndo::Block* EUndo::NewBlock(int capacity, int start) {
    auto* b = new Block;
    b->capacity = capacity;
    b->start = b->end = start;
    b->bytes.assign(static_cast<size_t>(capacity), 0);
    return b;
}

void EUndo::FreeChain(Block* head) {
    while (head) {
        Block* next = head->next;
        delete head;
        head = next;
    }
}

int EUndo::CanUndo() const {
    return currentAction >= 0 && currentAction <= actionCount ? 1 : 0;
}

int EUndo::CanRedo() const {
    return currentAction + 1 >= 0 && currentAction + 1 < actionCount ? 1 : 0;
}

int EUndo::GetUndoText(std::string& name) const {
    name.clear();
    if (!CanUndo() || !actions_[currentAction]) return 0;
    name = actions_[currentAction]->name;
    return 1;
}

int EUndo::GetRedoText(std::string& name) const {
    name.clear();
    if (!CanRedo() || !actions_[currentAction + 1]) return 0;
    name = actions_[currentAction + 1]->name;
    return 1;
}

void EUndo::BeginAction(const char* name) {
    recordsAdded = 0;
    if (!name || !*name) {
        // Being closed makes AddRecord ignore records and lets EndAction return 0 without
        // cancelling the previous action.
        closed = 1;
        return;
    }
    ++currentAction;
    closed = 0;
    // With all 50 slots in use the oldest action is released and the others move down one place,
    // so the new one takes slot 49.
    if (currentAction >= kUndoActions) {
        ReleaseAction(0);
        std::memmove(actions_, actions_ + 1, sizeof(Block*) * (kUndoActions - 1));
        actions_[kUndoActions - 1] = nullptr;
        currentAction = kUndoActions - 1;
    } else {
        ReleaseAction(currentAction);
    }
    const int nameLength = static_cast<int>(std::strlen(name));
    Block* head = NewBlock(std::max(blockSize, nameLength + kHeadOverhead), nameLength + kHeadOverhead);
    head->name = name;
    head->lastBlock = head;
    actions_[currentAction] = head;
    // Starting an action ends the chance to redo. With five actions and two undone, currentAction
    // goes from 2 to 3 and the count drops to 4, so CanRedo gives 0.
    actionCount = currentAction + 1;
    OnHistoryChanged();
}

void EUndo::CancelAction() {
    if (closed) return;
    if (currentAction >= 0) {
        --actionCount;
        --currentAction;
    }
    OnHistoryChanged();
}

void EUndo::Clear() {
    for (int i = 0; i < actionCount && i < kUndoActions; ++i) ReleaseAction(i);
    currentAction = -1;
    actionCount = 0;
}

void EUndo::ReleaseAction(int slot) {
    if (slot < 0 || slot >= kUndoActions || !actions_[slot]) return;
    // Each record is handed to ReleaseRecord before the blocks go, because the data pointer it
    // receives points into them.
    for (const Block* b = actions_[slot]; b; b = b->next) {
        for (std::int32_t at = b->start; at < b->end;) {
            const std::int32_t length = GetInt(&b->bytes[at + 4]);
            ReleaseRecord(GetInt(&b->bytes[at]), &b->bytes[at + 8], length);
            at += length + kRecordOverhead;
        }
    }
    FreeChain(actions_[slot]);
    actions_[slot] = nullptr;
}

void EUndo::AddRecord(std::int32_t code, const void* data, std::int32_t length) {
    if (replaying || closed || currentAction < 0 || !actions_[currentAction] || length < 0) return;
    Block* head = actions_[currentAction];
    Block* last = head;
    while (last->next) last = last->next;
    if (last->end + length + kRecordOverhead > last->capacity) {
        // A record is never split between blocks; one too large for blockSize gets a block of its
        // own size. For length 3000 the capacity is 3048: the start at 32 plus 3016 bytes of
        // record fill it exactly.
        Block* added = NewBlock(std::max(blockSize, length + kHeadOverhead), kBlockOverhead);
        added->previous = last;
        last->next = added;
        head->lastBlock = added;
        last = added;
    }
    std::uint8_t* at = &last->bytes[last->end];
    PutInt(at, code);
    PutInt(at + 4, length);
    if (length > 0) std::memcpy(at + 8, data, static_cast<size_t>(length));
    PutInt(at + 8 + length, code);
    PutInt(at + 12 + length, length);
    last->end += length + kRecordOverhead;
    recordsAdded = 1;
}

int EUndo::EndAction() {
    if (recordsAdded) {
        closed = 1;
        return 1;
    }
    CancelAction();
    closed = 1;
    return 0;
}

int EUndo::Undo() {
    if (!CanUndo() || !actions_[currentAction]) return 0;
    replaying = 1;
    // Walks from the newest record to the oldest, since later changes may rest on earlier ones.
    // The length is read from the last four bytes before at: with an end of 80 and a length of 10,
    // the record starts at 80 - 26 = 54.
    for (const Block* b = actions_[currentAction]->lastBlock; b; b = b->previous) {
        for (std::int32_t at = b->end; at > b->start;) {
            const std::int32_t length = GetInt(&b->bytes[at - 4]);
            at -= length + kRecordOverhead;
            UndoRecord(GetInt(&b->bytes[at]), &b->bytes[at + 8], length);
        }
    }
    --currentAction;
    replaying = 0;
    OnHistoryChanged();
    return 1;
}

int EUndo::Redo() {
    if (!CanRedo()) return 0;
    ++currentAction;
    replaying = 1;
    for (const Block* b = actions_[currentAction]; b; b = b->next) {
        for (std::int32_t at = b->start; at < b->end;) {
            const std::int32_t length = GetInt(&b->bytes[at + 4]);
            RedoRecord(GetInt(&b->bytes[at]), &b->bytes[at + 8], length);
            at += length + kRecordOverhead;
        }
    }
    replaying = 0;
    OnHistoryChanged();
    return 1;
}

std::vector<int> EUndo::BlockCapacities(int slot) const {
    std::vector<int> capacities;
    if (slot < 0 || slot >= kUndoActions) return capacities;
    for (const Block* b = actions_[slot]; b; b = b->next) capacities.push_back(b->capacity);
    return capacities;
}
