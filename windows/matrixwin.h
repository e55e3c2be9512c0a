// The matrix window: a real array of the workspace (vector, rectangular or packed
// symmetric) as a grid of cells, edited in place with undo, and written back into the array
// when the user answers Yes to the save question at close. MEDIT opens it.
//
// The window works on its own copy of the values; writing them back is the interpreter's
// work (the array is its), handed over through the store function of the window's data.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/toolbar.h"
#include "framework/twod.h"
#include "framework/undo.h"
#include "instructions/medithooks.h"

class MatrixDisplay : public ETwoDDisplayDocument, public EUndoDocument {
public:
    explicit MatrixDisplay(MatrixWindowData data);
    ~MatrixDisplay() override;

    // A cell's value: 1, or -2 for a cell that does not exist (above the diagonal of a
    // symmetric array). SetValue stores by the same rule, above the diagonal into the mirror.
    int Value(std::int64_t row, std::int64_t column, double& value) const;
    void SetValue(std::int64_t row, std::int64_t column, double value);
    const std::vector<double>& Values() const { return data_.values; }
    // The edit of a cell as typing it does: "Bad number" (0) for a text that is neither a
    // number nor a missing-value text; else one undo action "Edit".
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

    // Called once the window has gone (its edits stored or dropped).
    std::function<void()> onGone;
    // How Save hands the store to the interpreter; tests may run it at once.
    std::function<bool(std::function<bool()>)> runOnInterpreter;

private:
    std::int64_t Index(std::int64_t row, std::int64_t column) const;
    std::string ValueText(double value) const;
    MatrixWindowData data_;
    int numberWidth_ = 14;
    int columnWidth_ = 14;
    int rowLabelWidth_ = 5;
    ToolbarTable buttons_;
};
