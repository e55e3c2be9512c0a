// The owner-drawn list of text lines behind every list of the system: the line and list
// windows, the series lists, the lists in dialogs. It scrolls vertically one position an
// item, lays each line out in columns by tab stops, paints the visible lines, keeps a
// current line with a focus box, and handles the keys (type-ahead, navigation, Space,
// Escape, Return) and the mouse (click, Shift-click, Ctrl-click, moves with the button
// held, auto-scroll at the edges, double click, dragging the selected lines away).
#pragma once
#include <cstdint>
#include <string>

#include "framework/itemlist.h"
#include "framework/scroll.h"
#include "framework/selection.h"

// Bits of the list flags.
inline constexpr unsigned kListSelection = 1;        // the selection follows gestures and modifiers
inline constexpr unsigned kListDoubleClicks = 2;     // a double click, and Return, activate a line
inline constexpr unsigned kListDrag = 4;             // the selected lines can be dragged away
inline constexpr unsigned kListHandOn = 8;           // a drag scrolls past the view, and needs a target
inline constexpr unsigned kListNoToggle = 16;        // a click does not toggle the clicked line
inline constexpr unsigned kListEscapeToOwner = 32;   // Escape is left to the owner

class EScrollList : public virtual VViewScroll,
                    public virtual EEventHandler,
                    public virtual EMultipleChoice,
                    public ETabStops,
                    public virtual EDragDrop {
public:
    explicit EScrollList(unsigned flags);

    virtual std::int64_t LineCount() { return 0; }
    // The end of each line's rectangle (window pixels, zone order's right).
    virtual int RightEdge() { return viewRect.right; }
    // 1 selected since the last snapshot, 2 deselected since then, 0 unchanged.
    virtual int ItemState(std::int64_t) { return 0; }
    virtual int ExtraSpacing() { return extraSpacing; }
    // The pixels the drawn text is shifted left by (horizontal scrolling).
    virtual int HorizontalOffset(const ZoneRect&) { return 0; }
    virtual int LeftMargin(const ZoneRect&) { return 0; }
    virtual int HeaderHeight(const ZoneRect&, std::int64_t) { return 0; }
    virtual void GetHeaderText(std::string&) {}
    // The text of a line (tabs separate its columns, a newline starts its next text line)
    // and whether it is selected; 0 for a blank line.
    virtual int GetLineText(std::int64_t, std::string&, bool&) { return 0; }

    double StopWidth(char character, int count) override;

    void MeasureFont();
    // The list takes a rectangle of its window (zone order).
    void Layout(const ZoneRect& rect);
    void UpdateExtent();
    // After the entries changed entirely: the first line on top and current.
    void ResetContents();
    // After entries were added or removed.
    void RefreshContents();
    // The line under a packed window point (not clamped).
    std::int64_t LineAtPoint(std::int64_t point);
    // A line's rectangle before scrolling (zone order), and as shown now.
    ZoneRect LineRect(std::int64_t line);
    ZoneRect ShownLineRect(std::int64_t line);
    bool IsLineRectVisible(const ZoneRect& rect);
    void InvalidateLine(std::int64_t line);
    // Shows (flag set) or hides where a dragged item would land.
    void ShowDropTarget(std::int64_t line, bool flag);
    void PaintLines(const ZoneRect& update, std::int64_t firstLine);
    void DrawLineText(const std::string& text, const ZoneRect& rect, int colourKind);
    // Repaints the visible lines whose selection changed since the snapshot.
    void InvalidateSelection();
    // The first line whose text starts with the typed letters (any case), -1 for none.
    std::int64_t FindTypedLine();

    // The zone's operations.
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    int HandleKey(int message, int key, int isKeyDown) override;
    void Paint() override;
    void Draw() override { Paint(); }
    void UpdateMetrics() override;
    // The axis' operations: a current line (without the selection gestures, the current
    // line is the selected one), the view repainted from a line, the first visible line.
    void SetCurrent(std::int64_t line, int mode) override;
    void InvalidateView(std::int64_t from) override;
    std::int64_t FirstVisible() override;
    bool GetFocusBox(WinRect& box) override;
    bool GetPreviousFocusBox(WinRect& box) override;
    void ShowChanges() override { InvalidateSelection(); }
    void GetCurrentCell(std::int64_t& cell) override { cell = current; }
    // The selection step of a click (and of the pending click on release).
    void SelectWithKeys(int keyFlags) override;

    int lineHeight = 0;
    int extraSpacing = 0;
    int charWidth = 0;
    int linesPerItem = 1;
    int escapeToOwner = 0;
    TypeAheadBuffer typeAhead;

private:
    bool FocusBoxOf(std::int64_t line, WinRect& box);
    int Modifiers() const;
};

// A list over the entries of an item list: the entries' flags are the lines' selection.
class ESelectList : public EScrollList {
public:
    ESelectList(unsigned flags, EList* list) : EScrollList(flags), entries(list) {}

    // The text of an entry value.
    virtual std::string FormatItem(std::uint64_t value) { return value ? reinterpret_cast<const char*>(value) : ""; }

    std::int64_t LineCount() override { return entries ? entries->count : 0; }
    int ItemState(std::int64_t line) override { return entries ? ListEntryState(*entries, line) : 0; }
    int GetLineText(std::int64_t line, std::string& text, bool& selected) override;
    bool IsSelected(const std::int64_t& line) override;
    int ToggleCell(const std::int64_t& line) override { return entries ? ToggleListEntry(*entries, line) : 0; }
    void SelectAll(int select) override;
    void SelectRange(const std::int64_t& a, const std::int64_t& b, int select) override;
    void TakeSnapshot() override {
        if (entries) TakeListSnapshot(*entries);
    }
    std::int64_t SelectedCount() override { return entries ? entries->selectedCount : 0; }

    EList* entries;
};

// A list placed in a dialog (its "DialogList" control).
class DialogSelectList : public ESelectList {
public:
    using ESelectList::ESelectList;
    // 1 only when the list reports a change at a double click or a release: the dialog
    // hears of those.
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    void HandleVScroll(int code, std::int64_t position) override;
};
