// The matrix window: a real array of the workspace (vector, rectangular, symmetric or
// packed lower triangle) as a grid of cells, edited in place with undo, and written back
// into the array when the user answers Yes to the save question at close. MEDIT and the
// global-variables window open it; it prints, copies and exports its grid. The selection
// window of MEDIT(SELECT=...) is a read-only matrix window in which the user picks rows or
// cells; the picks go to the program when it is closed.
//
// The window works on its own copy of the values; writing them back is the interpreter's
// work (the array is its), handed over through the store function of the window's data.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/exportdoc.h"
#include "framework/selection.h"
#include "framework/toolbar.h"
#include "framework/twod.h"
#include "framework/undo.h"
#include "instructions/medithooks.h"
#include "windows/cellpicks.h"
#include "windows/rectgrid.h"

class MatrixDisplay : public ERectGridDocument, public EUndoDocument, public EExportDocument {
public:
    explicit MatrixDisplay(MatrixWindowData data);
    ~MatrixDisplay() override;

    // A cell's value: 1, or -2 for a cell that does not exist (above the diagonal of a
    // symmetric array). SetValue stores by the same rule, above the diagonal into the mirror.
    int Value(std::int64_t row, std::int64_t column, double& value) const;
    void SetValue(std::int64_t row, std::int64_t column, double value);
    const std::vector<double>& Values() const { return data_.values; }
    // The edit of a cell as typing it does: "Bad number" (0) for a text that is neither a
    // number nor a missing-value text, and in a read-only window; else one undo action
    // "Edit".
    int EditValue(std::int64_t row, std::int64_t column, const std::string& text);
    void MissingValueCommand();

    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int GetRowLabel(std::int64_t row, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t column) override;
    int RowLabelWidth() override;
    int GetCellValue(std::int64_t row, std::int64_t column, double& value) override;
    int HeaderLineCount() override { return static_cast<int>(data_.prompt.size()); }
    void GetHeaderLine(int n, std::string& text) override;
    int ValidateText(const std::string& text) override;
    void StoreText(const std::string& text) override;

    int UndoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) override;
    int RedoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) override;

    int DoDocumentCommand(int button) override;
    ToolbarTable* GetToolbarButtons() override { return &buttons_; }
    void UpdateEditMenu() override;
    void OnMessage(int message, std::int64_t argument) override;
    // Writes the values back through the interpreter (Yes at close).
    int Save() override;
    int SaveAs() override { return 0; }
    // Asks "...Save Changes Before Close?" when edited: Cancel keeps the window.
    int Destroy() override;
    int Close() override;
    // The window is worked while the program runs (and waits for it).
    int IsBusy() override { return 0; }

    // The viewer's selection is a rectangle of cells (dragged, Shift with a click or the
    // arrow keys, Select All), to which Copy, Export and Print may be limited.
    void GetTableRange(TableCell& first, TableCell& last) override;
    void SelectAll() override;
    virtual bool HasPicks() { return selection.HasSelection(); }

    // The grid as exports, copies and prints see it: every row and column, or with
    // selectionOnly those of the selection. Missing values are "NA", the cells above the
    // diagonal of a triangle empty.
    std::int64_t RowCount(int selectionOnly) override;
    std::int64_t ColumnCount(int selectionOnly) override;
    int IsRowIncluded(int selectionOnly, std::int64_t row) override;
    int IsColumnIncluded(int selectionOnly, std::int64_t column) override;
    int HasExportSelection() override { return HasPicks() ? 1 : 0; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) override;
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                 CellFormat& format) override;
    const char* ExportPrompt() override { return "Export Matrix"; }
    // The window's picture without its width: the numbers as the cells show them.
    std::string ExportPicture() override;
    const char* PrintFontName() override { return "Courier"; }
    void Copy() override { CopyAllFormats(); }
    void CopySpecial() override { CopyToClipboardAs(kExportTex); }
    int CanCopy() override { return HasPicks() ? 1 : 0; }
    int CanCopySpecial() override { return CanCopy(); }
    void Print() override { EExportDocument::Print(); }
    int Export() override;
    int ContextMenu(std::int64_t point) override;

    // Called once the window has gone (its edits stored or dropped).
    std::function<void()> onGone;
    // How Save hands the store to the interpreter; tests may run it at once.
    std::function<bool(std::function<bool()>)> runOnInterpreter;

protected:
    // Runs work of the interpreter's (the array is its) and waits for it; false when it
    // could not run.
    bool OnInterpreter(const std::function<void()>& work);
    MatrixWindowData data_;

private:
    std::int64_t Index(std::int64_t row, std::int64_t column) const;
    std::string ValueText(double value) const;
    int numberWidth_ = 14;
    int columnWidth_ = 14;
    int rowLabelWidth_ = 5;
    ToolbarTable buttons_;
};

// The selection window: whole rows, one cell, one cell a row or one a column picked (the
// pick style of its data). A click picks, Ctrl toggles, Shift extends a range of rows;
// Space toggles the current cell and Return picks it alone. At close the picks are
// written into the program's target vector.
class MatrixSelect : public MatrixDisplay {
public:
    explicit MatrixSelect(MatrixWindowData data);

    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int CellHighlighted(std::int64_t row, std::int64_t column) override { return picks.Selected(row, column) ? 1 : 0; }
    // Picks instead of the viewer's rectangle.
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    int HandleKey(int message, int key, int isKeyDown) override;
    int HandleCommandKey(int, int, int) override { return 0; }
    void AfterNavigate(int, int) override {}
    // Whole rows only: every row picked.
    void SelectAll() override;
    void UpdateEditMenu() override;
    // Rows picked (whole rows only: cells are no block to copy).
    bool HasPicks() override { return picks.Mode() == DBoxTableMode::Rows && picks.Any(); }
    std::int64_t RowCount(int selectionOnly) override;
    int IsRowIncluded(int selectionOnly, std::int64_t row) override;
    int IsColumnIncluded(int, std::int64_t column) override { return MatrixDisplay::IsColumnIncluded(0, column); }
    std::int64_t ColumnCount(int) override { return MatrixDisplay::ColumnCount(0); }
    // Writes the picks into the target, then closes.
    int Destroy() override;

    // A gesture at a cell with the mouse keys held (kMouseControl, kMouseShift).
    void PickAt(std::int64_t row, std::int64_t column, int keys);
    CellPicks picks;
};
