// The undo history of a document: a ring of at most 50 named actions, each a chain of
// storage blocks holding the records the document wrote while it changed its data. Undo
// replays the current action's records backwards, Redo the next action's forwards; the
// document gives each record its meaning.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/document.h"

inline constexpr int kUndoActions = 50;

class EUndo {
public:
    EUndo();
    virtual ~EUndo();
    EUndo(const EUndo&) = delete;
    EUndo& operator=(const EUndo&) = delete;

    virtual int CanUndo() const;
    virtual int CanRedo() const;
    virtual int GetUndoText(std::string& name) const;
    virtual int GetRedoText(std::string& name) const;
    // Opens an action; an empty name opens none (records are ignored until the next one).
    virtual void BeginAction(const char* name);
    virtual void CancelAction();
    virtual void Clear();
    virtual void ReleaseAction(int slot);
    // One record of the open action: a code and the bytes to revert and repeat a change.
    virtual void AddRecord(std::int32_t code, const void* data, std::int32_t length);
    // Closes the action; 0 (and no action) when it got no record.
    virtual int EndAction();
    virtual int Undo();
    virtual int Redo();
    virtual void OnHistoryChanged() {}
    virtual int UndoRecord(std::int32_t, const std::uint8_t*, std::int32_t) { return 0; }
    virtual int RedoRecord(std::int32_t, const std::uint8_t*, std::int32_t) { return 0; }
    virtual void ReleaseRecord(std::int32_t, const std::uint8_t*, std::int32_t) {}

    int currentAction = -1;
    int actionCount = 0;
    int blockSize = 2048;
    int recordsAdded = 0;
    int replaying = 0;
    int closed = 1;

    // The blocks of an action, for inspection: capacity of each, in chain order.
    std::vector<int> BlockCapacities(int slot) const;

private:
    struct Block {
        Block* next = nullptr;
        Block* previous = nullptr;
        std::int32_t start = 0;
        std::int32_t capacity = 0;
        std::int32_t end = 0;
        Block* lastBlock = nullptr;  // head only
        std::string name;            // head only
        std::vector<std::uint8_t> bytes;
    };
    static Block* NewBlock(int capacity, int start);
    static void FreeChain(Block* head);
    Block* actions_[kUndoActions] = {};
};

// A document with an undo history: Undo, Redo, their availability and menu texts go to it.
class EUndoDocument : public virtual EDocument, public EUndo {
public:
    int Undo() override { return EUndo::Undo(); }
    int Redo() override { return EUndo::Redo(); }
    int CanUndo() override { return EUndo::CanUndo(); }
    int CanRedo() override { return EUndo::CanRedo(); }
    int GetUndoText(std::string& name) override { return EUndo::GetUndoText(name); }
    int GetRedoText(std::string& name) override { return EUndo::GetRedoText(name); }
    void OnHistoryChanged() override { menusDirty = 1; }
};
