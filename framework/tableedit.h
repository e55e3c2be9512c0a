// In-place editing of a table's cells. An edit field shows the text of the current cell;
// the user types over it, and the text is checked and stored when the current cell moves,
// when Enter is pressed, or when the document closes with its Done button. The field
// floats over the current cell (dialog tables) or sits as a fixed entry line in the
// table's top margin (document windows), optionally with a "Done" button beside it.
//
// A derived class decides how a text is checked (ValidateText, which complains itself,
// usually through RejectBadNumber) and stored (StoreText, into the cell being edited).
//
// A modified text is committed when the current cell moves (a refusal keeps the field and
// the current cell), and by Enter without moving; Escape throws the typing away and shows
// the stored text again. The cell under the floating field is not painted by the table.
#pragma once
#include <QPointer>
#include <cstdint>
#include <string>

#include "framework/document.h"
#include "framework/table.h"
#include "platform/gui/celleditor.h"

class ETableEdit : public virtual ETable {
public:
    ETableEdit() = default;
    ~ETableEdit() override;

    // The derived class's part: 0 keeps the field open (after its complaint).
    virtual int ValidateText(const std::string&) { return 0; }
    virtual void StoreText(const std::string&) {}
    virtual void DestroyEditor();
    // The fixed entry line and the Done button beside it (window order).
    virtual WinRect EditorRect();
    virtual WinRect DoneButtonRect();
    // Commits a modified field and reloads its cell: 1 when that happened.
    virtual int CommitIfModified();
    // Moves the field to a cell; unless noCommit, the field's text is committed first, and
    // a refusal answers 0. Cells that answer 0 or -2 get no field. 1 otherwise.
    virtual int EditCell(std::int64_t row, std::int64_t column, int noCommit);

    void NotifyEditor() override;
    void StartEditing() override;
    void AdjustFocusBox(WinRect& box) override;
    int ShouldDrawCell(const WinRect& cell) override;
    void ValidatePainted(const ZoneRect* rect) override;
    int OnEscape() override;
    int CanMoveTo(std::int64_t row, std::int64_t column, int mode) override;
    int HandleKey(int message, int key, int isKeyDown) override;
    void UpdateMetrics() override;
    void CreateControls(std::int64_t) override { CreateEditor(); }

    void CreateEditor();
    void BeginEdit(const std::string& text);
    void PlaceEditor();
    // Checks and stores the field's text: 0 when the text was refused.
    int EndEdit();
    // "Bad number": the field's text selected, the focus in it.
    void RejectBadNumber();

    plat::CellEditor* Editor() const { return editor_.data(); }
    plat::DoneButton* Done() const { return done_.data(); }
    // The field's text as it stands.
    std::string EditorText() const;

    WinRect editorPlace;
    int editorWidth = 0;
    int editorOffset = 0;
    int modified = 0;
    int giveFocus = 0;
    int editing = 0;
    int opened = 0;
    int floating = 1;
    int withDoneButton = 0;
    int editingDisabled = 0;
    int typedEntry = 0;
    std::int64_t editRow = 0, editColumn = 0;

protected:
    // Runs the Done button's action: the document saves and closes.
    virtual void DonePressed() {}

private:
    std::int64_t EditorProcedure(int message, std::uint64_t key);
    bool EditorShowing() const;
    void FocusEditor();
    QPointer<plat::CellEditor> editor_;
    QPointer<plat::DoneButton> done_;
    // The field's cell went partly out of view: the field waits, hidden, until it is back.
    bool waitingForView_ = false;
};

// A document window over an editable table, with a fixed entry line (and a Done button
// when asked), a context menu of copy and export commands.
class ETableEditDocument : public virtual EDocument, public ETableEdit {
public:
    explicit ETableEditDocument(int withDone);

    void OnCommand(std::uint64_t code, std::int64_t flags) override;
    void OnActivate() override;
    void HandleHScroll(int code, std::int64_t position) override { ETable::HandleHScroll(code, position); }
    void HandleVScroll(int code, std::int64_t position) override { ETable::HandleVScroll(code, position); }

protected:
    void DonePressed() override;
};
