// The window "List of Global Variables": a row per name the program made in the global
// symbol table (variables, series, procedures, functions), with what it is and, for a
// variable, its value or its dimensions. Rows are selected as in a list and deleted, and
// Edit opens the selected real array in a matrix window.
//
// The window reads and changes the symbol table only on the interpreter's thread: its
// rows are a snapshot taken there, renewed at the first menu update after a global name
// was declared (or the workspace reset) and after every Delete. Delete is offered only
// while the interpreter waits for typed lines at the top level, and the interpreter
// checks that again before it removes a name, so that no running code loses a name it
// uses.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/twod.h"

class MatrixDisplay;

// A row of the window.
struct SymbolRow {
    std::string name;
    int kind = 0;
    std::string type;   // "PROCEDURE", "FUNCTION", "User Function" or the value's type
    std::string value;  // a variable's value or its dimensions, else empty
    bool realArray = false;  // a variable holding a real array (Edit opens it)
};

// The program's own global names, sorted by name (interpreter thread). The reserved
// variables of the system are not listed.
std::vector<SymbolRow> GlobalSymbolRows();
// Removes the names from the global table when the interpreter is idle at the top level
// (interpreter thread); false, removing nothing, otherwise.
bool DeleteGlobalNames(const std::vector<std::string>& names);
// Counts declarations of global names and workspace resets: a window whose snapshot is
// older rebuilds it. Installed as the language's document notice.
void NoteGlobalNamesChanged(int message);
int GlobalNamesGeneration();

class VoskHashList : public EHybridDocument {
public:
    VoskHashList();
    ~VoskHashList() override;

    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t column) override;
    int RowLabelWidth() override { return 0; }
    void OnMessage(int message, std::int64_t argument) override;
    int ContextMenu(std::int64_t point) override;
    void Delete() override;
    int CanDelete() override;
    void UpdateEditMenu() override;
    // Edit: the one selected row's real array in a matrix window, edited there and
    // stored back at its close; null when the row holds no dimensioned real array.
    void EditCommand() override { EditSelected(); }
    bool CanEdit();
    MatrixDisplay* EditSelected();

    // Asks the interpreter for a new snapshot (GUI thread).
    void Refresh();
    // Takes a snapshot (GUI thread).
    void SetRows(std::vector<SymbolRow> rows);
    const std::vector<SymbolRow>& SymbolRows() const { return rows_; }
    // The names of the selected rows, in list order.
    std::vector<std::string> SelectedNames();
    // A snapshot has been asked for and has not come yet.
    bool RefreshPending() const { return pending_; }

private:
    std::vector<SymbolRow> rows_;
    int generation_ = -1;
    bool pending_ = false;
    // Read and cleared on the GUI thread only: the interpreter's work reaches the window
    // through it, and finds it null once the window has gone.
    std::shared_ptr<VoskHashList*> self_;
};

// The menu command: the window, made the active one.
VoskHashList* ShowAllSymbolsWindow();
