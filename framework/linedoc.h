// List windows. A line document is a document window whose client area is a scrolling
// list of text lines, scrolled by lines vertically and by characters across its columns,
// with a focus box on the current line while it is active and an operation that opens a
// line when it is activated (double click or Return). A list document's lines are the
// entries of its item list with their selection; its selected entries can be dragged
// into another document, and it takes the items of a kind dragged from elsewhere.
#pragma once
#include <cstdint>
#include <string>

#include "framework/document.h"
#include "framework/scrolllist.h"

class ELineDocument : public virtual EDocument, public EScrollList {
public:
    explicit ELineDocument(unsigned flags) : EScrollList(flags) {}

    // After lines were added, removed or recounted.
    virtual void RefreshLines();
    virtual void OpenLine(std::int64_t) {}

    int RightEdge() override;
    int HorizontalOffset(const ZoneRect&) override;
    void Resize(const ZoneRect& rect) override;
    void UpdateMetrics() override;
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    int HandleKey(int message, int key, int isKeyDown) override;
    void HandleHScroll(int code, std::int64_t position) override;
    void HandleVScroll(int code, std::int64_t position) override;
    void OnActivate() override;
    void OnDeactivate(EDocument* other) override;

private:
    void RefreshScrollState();
    void ShowFocusBox(int has);
};

class EListDocument : public ELineDocument {
public:
    explicit EListDocument(unsigned flags) : ELineDocument(flags) {}

    // The text of an entry value.
    virtual std::string FormatItem(std::uint64_t value) = 0;
    // An item dropped here; the default adds it when the list lacks it.
    virtual void AddDroppedItem(std::uint64_t value) { list.AddUnique(value); }

    std::int64_t LineCount() override { return list.count; }
    int ItemState(std::int64_t line) override { return ListEntryState(list, line); }
    int GetLineText(std::int64_t line, std::string& text, bool& selected) override;
    bool IsSelected(const std::int64_t& line) override;
    int ToggleCell(const std::int64_t& line) override { return ToggleListEntry(list, line); }
    void SelectAll(int select) override;
    void SelectRange(const std::int64_t& a, const std::int64_t& b, int select) override;
    void TakeSnapshot() override { TakeListSnapshot(list); }
    std::int64_t SelectedCount() override { return list.selectedCount; }

    // Dragging the selected entries away (as items of dragKind) ...
    int StartItems() override;
    bool NextItem(std::uint64_t& item) override;
    // ... and taking items of acceptKind from another window (never its own).
    int CanAcceptDrop(int kind, const void* data) override;
    int DropItem(int kind, std::int64_t point, std::uint64_t item) override;
    int EndDrop(int kind, std::uint64_t item) override;
    void ShowDropFeedback(const std::int64_t* point, const std::int64_t* previous) override;

    EList list;
    int acceptKind = 0;
};
