/*
 * Turns a move of the current cell into a load, check and store cycle on one shared edit field.
 * CanMoveTo calls EditCell, which first lets EndEdit check and store the old text, then fetches
 * the new cell's text and hands it to BeginEdit. PlaceEditor puts a floating field over its cell
 * and runs again after paints, so the field follows scrolling. The flags editing, giveFocus,
 * typedEntry and waitingForView_ carry the state between these steps, and EditorProcedure uses
 * typedEntry to split keys between field and table. CreateEditor must have run before BeginEdit,
 * which otherwise only raises an alert.
 */
#include "framework/tableedit.h"

#include <QApplication>
#include <QFontMetrics>

#include "core/uicallbacks.h"
#include "framework/fonts.h"
#include "platform/gui/celleditor.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/fonts.h"
#include "platform/gui/guicall.h"

namespace {

// The controls and the width measured in UpdateMetrics share this font, so the two stay in step.
QFont MeasuringFont() {
    return plat::FontFromLogFont(DisplayLogFont());
}

}  // namespace

// During destruction the virtual call reaches this class's DestroyEditor, not an override in a
// derived class.
ETableEdit::~ETableEdit() {
    DestroyEditor();
}

// The members are cleared before the widgets are deleted, so code that runs during the deletion
// finds no field. The local QPointers turn null if a widget is already gone, and deleting null
// does nothing.
void ETableEdit::DestroyEditor() {
    QPointer<plat::CellEditor> editor = editor_;
    QPointer<plat::DoneButton> done = done_;
    editor_ = nullptr;
    done_ = nullptr;
    if (editor || done) plat::GuiCall([editor, done] {
        delete editor.data();
        delete done.data();
    });
}

// Places the fixed entry line inside the top margin. With a top margin of 60, rowHeight 16 and
// editorOffset 32, top is 60 + 8 - 32 - 2 = 34 and bottom is 54.
WinRect ETableEdit::EditorRect() {
    const int top = TopMargin() + rowHeight / 2 - editorOffset - 2;
    return {5, top, editorWidth + 5, top + rowHeight + 4};
}

WinRect ETableEdit::DoneButtonRect() {
    const WinRect e = EditorRect();
    return {editorWidth + 20, e.top, editorWidth + 100, e.bottom};
}

bool ETableEdit::EditorShowing() const {
    bool showing = false;
    if (editor_) plat::GuiCall([&] { showing = editor_->isVisible(); });
    return showing;
}

std::string ETableEdit::EditorText() const {
    std::string text;
    if (editor_) plat::GuiCall([&] { text = editor_->TextAnsi(255); });
    return text;
}

void ETableEdit::FocusEditor() {
    if (editor_) plat::GuiCall([this] { editor_->setFocus(Qt::OtherFocusReason); });
}

void ETableEdit::CreateEditor() {
    // A second call leaves the existing field alone, so repeated notifications create no
    // duplicates.
    if (editor_ || editingDisabled) return;
    plat::DocumentWindow* w = EEventZone::window;
    if (!w) return;
    const WinRect r = EditorRect();
    plat::GuiCall([&] {
        editor_ = new plat::CellEditor(w, floating != 0, MeasuringFont());
        editor_->SetProcedure([this](int message, std::uint64_t key, std::int64_t) { return EditorProcedure(message, key); });
        editor_->Place(r);
        if (withDoneButton) {
            done_ = new plat::DoneButton(w, MeasuringFont(), [this] { DonePressed(); });
            done_->Place(DoneButtonRect());
        }
    });
    editorPlace = r;
}

void ETableEdit::NotifyEditor() {
    if (editingDisabled) return;
    plat::DocumentWindow* w = EEventZone::window;
    if (!w) return;
    // As the window procedure turns the message into the controls' creation.
    plat::GuiCall([this] { CreateControls(0); });
}

void ETableEdit::StartEditing() {
    if (!editingDisabled) EditCell(0, 0, 1);
}

// Widens the box so that it frames the field rather than the bare cell: left 10, top 20, right 60,
// bottom 36 becomes 9, 19, 61, 39.
void ETableEdit::AdjustFocusBox(WinRect& box) {
    if (editingDisabled || !floating) return;
    box.left -= 1;
    box.top -= 1;
    box.right += 1;
    box.bottom += 3;
}

int ETableEdit::ShouldDrawCell(const WinRect& cell) {
    if (!floating || !editing || !editor_) return 1;
    // The top left corner alone identifies the field's cell, so editorPlace must hold the placed
    // position whenever the field moves.
    if (cell.left != editorPlace.left || cell.top != editorPlace.top) return 1;
    // The field draws this cell: it repaints on top instead.
    plat::GuiCall([this] { editor_->update(); });
    return 0;
}

void ETableEdit::ValidatePainted(const ZoneRect*) {
    // A field waiting for its cell has editing at 0, so waitingForView_ is tested too; without it,
    // scrolling the cell back would never bring the field back.
    if (!floating || !editor_ || !(editing || waitingForView_)) return;
    // The field is placed once the paint is over: moving a child during its parent's
    // paint would paint again.
    plat::GuiCall([this] { editor_->Post([this] { PlaceEditor(); }); });
}

int ETableEdit::CommitIfModified() {
    if (!editing || !editor_) return 0;
    bool changed = false;
    plat::GuiCall([&] { changed = editor_->Modified(); });
    if (!changed) return 0;
    // The result is ignored: a refused text also answers 1, which keeps EditorProcedure from
    // passing Enter on to the window.
    EditCell(editRow, editColumn, 0);
    return 1;
}

int ETableEdit::EditCell(std::int64_t row, std::int64_t column, int noCommit) {
    if (editingDisabled) return 1;
    // Storing comes before GetCellText, so reloading the same cell shows the text as stored. A
    // refusal leaves editRow and editColumn on the old cell.
    if (!noCommit && !EndEdit()) return 0;
    std::string text;
    CellFormat format;
    const int result = GetCellText(row, column, text, format);
    // Label and empty cells still answer 1, so the current cell may move there without an edit
    // starting.
    if (result != kCellLabelColours && result != kCellEmpty) {
        editRow = row;
        editColumn = column;
        BeginEdit(text);
    }
    return 1;
}

void ETableEdit::BeginEdit(const std::string& text) {
    if (!editor_) {
        UICallbacks().Alert("This should never happen");
        return;
    }
    plat::GuiCall([&] {
        if (floating) editor_->hide();
        editor_->SetTextAnsi(text);
        editor_->SetModifiedFlag(false);
        editor_->SelectAllText();
    });
    // Set before PlaceEditor, which hides the field of an out-of-view cell only while editing is
    // set, and then clears it again.
    editing = 1;
    if (floating) PlaceEditor();
    if (giveFocus) FocusEditor();
    plat::GuiCall([this] { editor_->update(); });
    // Until a click in the field, the arrow, Home, End and Space keys go to the table.
    typedEntry = 1;
    modified = 0;
    opened = 1;
}

void ETableEdit::PlaceEditor() {
    if (!floating) return;
    if (!editor_) {
        UICallbacks().Alert("This should not happen");
        return;
    }
    ZoneRect relative;
    // Only the answer is used here; a cell that is partly outside counts as out of view. With
    // editing at 0, HandleKey sends keys to table navigation while the field waits.
    if (!CellRectInWindow(editRow, editColumn, relative)) {
        // Shown where the cell was, the field would cover another one.
        if (editing) plat::GuiCall([this] { editor_->hide(); });
        editing = 0;
        waitingForView_ = true;
        return;
    }
    waitingForView_ = false;
    const ZoneRect placed = PlacedCellRect(editRow, editColumn);
    const WinRect r = ZoneToWindowRect(placed);
    plat::GuiCall([&] {
        // An unmoved, visible field is not placed again, which spares a hide and show on each
        // repaint.
        if (!editor_->isVisible() || editorPlace.left != r.left || editorPlace.top != r.top) {
            editorPlace = r;
            editor_->hide();
            editor_->Place(r);
        }
        editor_->show();
        // The field takes the keyboard only from its own table: a repaint of a table in
        // the background leaves the focus where the user put it.
        const QWidget* focus = QApplication::focusWidget();
        if (focus == editor_ || focus == editor_->parentWidget()) editor_->setFocus(Qt::OtherFocusReason);
        editor_->update();
    });
    giveFocus = 1;
    editing = 1;
}

// A refusal returns before editing and giveFocus are cleared, so the field stays open with its
// text. On success both are cleared before StoreText runs, so a repaint from there draws the cell
// instead of leaving it to the field.
int ETableEdit::EndEdit() {
    modified = 0;
    std::string text;
    if (editing && editor_) {
        plat::GuiCall([&] { modified = editor_->Modified() ? 1 : 0; });
        if (modified) {
            text = EditorText();
            if (!ValidateText(text)) return 0;
        }
        if (floating) plat::GuiCall([this] { editor_->hide(); });
    }
    giveFocus = 0;
    editing = 0;
    waitingForView_ = false;
    if (modified) {
        StoreText(text);
        if (editor_) plat::GuiCall([this] { editor_->Post([this] { editor_->SetModifiedFlag(false); }); });
    } else if (floating) {
        // The table skipped this cell while the field covered it, so it must be drawn now.
        InvalidateCell(editRow, editColumn);
    }
    return 1;
}

void ETableEdit::RejectBadNumber() {
    UICallbacks().Alert("Bad number");
    if (editor_) plat::GuiCall([this] { editor_->Post([this] { editor_->SelectAllText(); }); });
    // EndEdit leaves this flag alone after a refusal, so the request for focus outlasts the failed
    // check.
    giveFocus = 1;
    FocusEditor();
}

int ETableEdit::OnEscape() {
    if (!editing || !editor_) return 0;
    bool changed = false;
    plat::GuiCall([&] { changed = editor_->Modified(); });
    if (!changed) return 0;
    // Loading with noCommit set skips EndEdit, so the typed text is replaced without being checked
    // or stored.
    EditCell(editRow, editColumn, 1);
    return 1;
}

// The mode doubles as EditCell's noCommit. For the current cell, mode 0 does nothing, while mode 1
// reloads its text without storing and still answers 0, since nothing moved.
int ETableEdit::CanMoveTo(std::int64_t row, std::int64_t column, int mode) {
    const int moves = row != Rows().current || column != Columns().current ? 1 : 0;
    if (editingDisabled) return moves;
    if (!moves && mode == 0) return 0;
    if (!EditCell(row, column, mode)) return 0;
    return moves;
}

int ETableEdit::HandleKey(int message, int key, int isKeyDown) {
    if (!editing) return HandleNavigationKey(message, key, isKeyDown);
    if (message == plat::kMsgKeyDown) return HandleNavigationKey(message, key, isKeyDown);
    // Codes below 32 are control characters such as Tab (9) and Enter (13) and must not land in
    // the text. BeginEdit selected everything, so the first typed character replaces the old text.
    if (message == plat::kMsgChar && key >= 32 && editor_) {
        // A character typed while the table has the keyboard goes into the field.
        const std::string typed(1, static_cast<char>(key));
        plat::GuiCall([&] { editor_->ReplaceSelection(typed); });
        giveFocus = 1;
        FocusEditor();
        return 1;
    }
    return 0;
}

void ETableEdit::UpdateMetrics() {
    ETable::UpdateMetrics();
    editorWidth = QFontMetrics(MeasuringFont()).horizontalAdvance(QString(20, QChar('0')));
    // Two rows up from the margin's edge, read after the base class has updated its metrics;
    // EditorRect subtracts it.
    editorOffset = 2 * rowHeight;
}

std::int64_t ETableEdit::EditorProcedure(int message, std::uint64_t key) {
    plat::CellEditor* editor = editor_.data();
    if (!editor) return 0;
    if (message == plat::kMsgLButtonDown) {
        // After a click the user is editing within the text, so Left, Right, Home, End and Space
        // stay with the field until BeginEdit or OnActivate sets the flag again.
        typedEntry = 0;
        return 0;
    }
    // Enter was already dealt with as a key press, so its character is swallowed here.
    if (message == plat::kMsgChar) return key == plat::kKeyReturn ? 1 : 0;
    if (message != plat::kMsgKeyDown) return 0;
    switch (static_cast<int>(key)) {
        case plat::kKeyUp:
        case plat::kKeyDown:
        case plat::kKeyPageUp:
        case plat::kKeyPageDown:
        case plat::kKeyTab: editor->PostKeyToWindow(static_cast<int>(key)); return 1;
        case plat::kKeyReturn:
            // Enter on a modified text commits and stays on the cell; on an unmodified one it goes
            // to the window as a navigation key.
            if (!CommitIfModified()) editor->PostKeyToWindow(plat::kKeyReturn);
            return 1;
        case plat::kKeyEscape:
            if (!OnEscape()) editor->PostKeyToWindow(plat::kKeyEscape);
            return 1;
        case plat::kKeyLeft:
        case plat::kKeyRight:
        case plat::kKeyHome:
        case plat::kKeyEnd:
        case plat::kKeySpace:
            if (!typedEntry) return 0;
            editor->PostKeyToWindow(static_cast<int>(key));
            return 1;
        default: return 0;
    }
}

// ---- the document ----

ETableEditDocument::ETableEditDocument(int withDone) {
    // With floating at 0 the field keeps its EditorRect place and the table paints every cell
    // itself. CreateEditor reads both flags, so they must be set before the controls are created.
    floating = 0;
    withDoneButton = withDone;
}

void ETableEditDocument::OnCommand(std::uint64_t code, std::int64_t) {
    if (code != 99) return;
    // When Save answers 0 the document stays open.
    if (!Save()) return;
    Close();
}

void ETableEditDocument::OnActivate() {
    if (giveFocus) plat::GuiCall([this] {
            if (Editor()) Editor()->setFocus(Qt::OtherFocusReason);
        });
    // Reactivating the window gives the arrow keys back to the table, even after an earlier click
    // in the field.
    typedEntry = 1;
}

void ETableEditDocument::DonePressed() {
    // Takes the same path as command 99, so an override of OnCommand also sees the button.
    OnCommand(99, 0);
}
