// The series editor: the values of one series in a grid laid out by its calendar (a year a
// row for quarterly data, four entries a row for monthly and weekly data, a week a row for
// daily data, an individual a row for a panel), with the entry line always on the current
// value, undoable edits (typed values, Insert, Remove, Missing Value, Paste), finding a
// value, jumps to the largest and smallest value, Copy as a grid laid out like the window,
// the "Data Editor Layout" dialog and printing the series as a listing.
//
// The document edits a private copy of the values. The workspace series editor saves them
// into the workspace: the writing runs on the interpreter's side, never while an
// instruction runs (it waits for the run to end), and a name that belongs to anything but a
// series is refused.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "framework/dialog.h"
#include "framework/exportdoc.h"
#include "framework/printer.h"
#include "framework/twod.h"
#include "framework/undo.h"

struct PastedTable;
#include "sources/category/numformat.h"

// Undo record codes of the series editor.
inline constexpr std::int32_t kEditValueChanged = 0;
inline constexpr std::int32_t kEditValueInserted = 1;
inline constexpr std::int32_t kEditValueRemoved = 2;

// Commands of the series editor (menu, context menu and toolbar).
inline constexpr int kInsertValueCommand = 11001;
inline constexpr int kRemoveValueCommand = 11002;
inline constexpr int kMissingValueCommand = 11003;

// The texts an entry line may hold: 1 with the value (the missing value for "na", "NA",
// "." and the like), 0 for anything else ("Bad number").
int ParseEditedValue(const std::string& text, double& value);

// The "Data Editor Layout" spins: the field's new text after one step up or down.
// perRowAtOpen is the entries-per-row setting when the dialog opened (below 1: automatic).
// ok false for a field that is not a plain number (nothing changes then).
std::string StepNumbersPerRow(const std::string& text, bool up, std::int64_t perRowAtOpen, bool& ok);
std::string StepWidthField(const std::string& text, bool up, long minimum, bool& ok);

class TSEditDocument : public ETwoDDisplayDocument, public EUndoDocument, public EExportDocument {
public:
    explicit TSEditDocument(EDocument* ownerDocument);
    ~TSEditDocument() override;

    // Name (cut to 23 characters), calendar and the number of values to load.
    int SetSeriesInfo(const char* name, const CalendarInfo& c, std::int64_t count);
    // Once after SetSeriesInfo: the buffer filled (a new series is one missing value), the
    // format, the title, the editor state.
    void StartEditingSeries();
    virtual void LoadValues() {}
    virtual std::string TitleName();
    void UpdateTitle();

    // Layout.
    void ApplyCalendarLayout();
    void UpdateNumberFormat();
    void ComputePerRow();
    std::int64_t RowOf(std::int64_t entry) const;
    std::int64_t ColumnOf(std::int64_t entry) const;
    std::int64_t EntryAt(std::int64_t row, std::int64_t column) const;
    std::string ValueText(double value) const;
    std::string RowLabel(std::int64_t row);
    std::string ColumnLabel(std::int64_t column);
    std::string HeadingLine();

    // Values.
    double ValueAt(std::int64_t entry) const { return values_[static_cast<std::size_t>(entry - first)]; }
    void SetValueAt(std::int64_t entry, double v) { values_[static_cast<std::size_t>(entry - first)] = v; }
    std::vector<double> Values() const { return values_; }
    void InsertValue(std::int64_t entry, double value);
    void RemoveValue(std::int64_t entry, bool keepDates);
    // The edit commands on the current entry.
    void ValueCommand(int command) override;
    void InsertValueCommand();
    void RemoveValueCommand();
    void MissingValueCommand();
    // Moves the current entry; with mayExtend a move just before the first or after the
    // last value adds a missing value there ("Add Item"). 0 when the open field refused.
    int StepCurrent(std::int64_t target, bool mayExtend);
    void MoveCurrentTo(std::int64_t entry);
    // The first entry holding the value (the missing value finds a missing one), -1 none.
    std::int64_t FindEntry(double target) const;
    // Moves to the first largest (smallest) value.
    void GoToExtreme(bool largest);
    // Pastes a grid of cells (rows of cells, each a number or the missing value) from the
    // current entry on, overwriting and appending, as one action "Paste".
    void PasteCells(const std::vector<std::vector<double>>& cells);
    // The tab-separated text of the clipboard as cells (numbers with or without an
    // exponent): a word or an empty cell is missing.
    static std::vector<std::vector<double>> CellsOfText(const std::string& text);
    // A worksheet or DIF table of the clipboard as cells: a text or a blank is missing.
    static std::vector<std::vector<double>> CellsOfTable(const PastedTable& table);
    // Commits the open field: 0 when its text was refused.
    int CommitEditor();
    void SelectEntries(std::int64_t a, std::int64_t b);

    // The grid.
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int GetRowLabel(std::int64_t row, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t) override;
    int RowLabelWidth() override;
    int GetCellValue(std::int64_t row, std::int64_t column, double& value) override;
    int CellHighlighted(std::int64_t row, std::int64_t column) override;
    void GetHeaderLine(int, std::string& text) override { text = HeadingLine(); }
    int HeaderLineCount() override { return 1; }
    int ValidateText(const std::string& text) override;
    void StoreText(const std::string& text) override;
    int OnEscape() override;
    int HandleNavigationKey(int message, int key, int isKeyDown) override;
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    void UpdateMetrics() override;
    // The entry line is made and opened on the current value.
    void CreateControls(std::int64_t) override;
    void Resize(const ZoneRect& rect) override;

    // Undo.
    int UndoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) override;
    int RedoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) override;

    // Commands.
    void OnCommand(std::uint64_t code, std::int64_t flags) override;
    int DoDocumentCommand(int command) override;
    // The View menu's time graph, histogram, autocorrelations and statistics of the values
    // as the editor holds them.
    int DoViewCommand(int command) override;
    void Find() override;
    void SelectAll() override;
    void Paste() override;
    void Copy() override { CopyAllFormats(); }
    int CanCopy() override { return 1; }
    int CanPaste() override;
    int CanPasteQuery() override { return CanPaste(); }
    int ChangeLayout() override;
    void Print() override;
    void UpdateEditMenu() override;
    // The context menu: Undo and Redo with their actions' names, Copy, Paste, then Insert
    // Value, Remove Value and Missing Value (command 0 a separator).
    struct MenuItem {
        int command;
        std::string text;
        bool enabled;
    };
    std::vector<MenuItem> ContextMenuItems();
    int ContextMenu(std::int64_t point) override;
    // The toolbar: Select All, Change Layout, Print, Copy, Paste | Insert, Remove and
    // Missing Value, Undo, Redo | the largest and smallest value, Find | Statistics, Time
    // Series Graph, Histogram.
    ToolbarTable* GetToolbarButtons() override { return &buttons_; }
    // The entry line gets the keyboard with the current value selected, so that typing
    // replaces it.
    void OnActivate() override;
    int Close() override;

    // The export grid: the selection laid out like the window.
    std::int64_t RowCount(int) override;
    std::int64_t ColumnCount(int) override;
    int IsRowIncluded(int, std::int64_t) override { return 1; }
    int IsColumnIncluded(int, std::int64_t) override { return 1; }
    int HasHeaderRow() override { return 0; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) override;
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                 CellFormat& format) override;

    // The printed listing: the name, "%s Data From %s To %s" and the values in rows with
    // their dates.
    std::vector<std::string> ListingLines();

    std::string seriesName;
    CalendarInfo calendar;
    std::int64_t first = 0, last = 0, current = 0;
    std::int64_t count = 0;
    std::int64_t perRowSetting = -1, perRow = 1;
    int rowOffset = 0;
    int numberWidth = 15;
    int decimalWidth = -1;
    int cellWidth = 15;
    NumberFormatState numberFormat;
    std::int64_t selectionStart = 0, selectionEnd = -1;
    double editorValue = 0;

protected:
    std::vector<double> values_;

private:
    void AddToFormat(double value);
    // The width of a digit in the display font.
    int DigitWidth() const { return editorWidth >= 20 ? editorWidth / 20 : 8; }
    void SyncCell(bool commit);
    void Relayout();
    void ShowValueInEditor();
    void RecordChange(std::int64_t entry, double oldValue, double newValue);
    ToolbarTable buttons_;
    int clientWidth_ = 600;
    std::int64_t anchor_ = 0;
};

// The workspace series editor: a series of the workspace (or a new one), saved back into
// the workspace.
class VoskTSEditDocument : public TSEditDocument {
public:
    explicit VoskTSEditDocument(EDocument* seriesWindow = nullptr);
    // Opens an editor on a new series (the workspace calendar from its first entry, named
    // NewSeries00, NewSeries01, ...); with the interpreter running, once it is free.
    static void OpenNewSeries();
    // Opens an editor on a workspace series (read on the interpreter's side, once it is
    // free); null when it cannot be read (the error was shown).
    static VoskTSEditDocument* OpenSeries(std::int64_t number, EDocument* seriesWindow);
    // The name a new series gets next (the counter counts up).
    static std::string NextNewSeriesName();

    void LoadValues() override;
    // Asks for the name of a new series, then writes the values into the workspace on the
    // interpreter's side. 1 when written.
    int Save() override;
    // The name a Save of a new series uses (the name dialog's answer); tests set it.
    virtual bool AskName(std::string& name);

    std::int64_t seriesNumber = -1;
    // The workspace entry of the editor's entry 0 (undated calendars).
    std::int64_t loadedValuesCount = 0;
    std::vector<double> loaded;
};

// What the interpreter's side needs to write an edited series, and what it answers.
struct SeriesWrite {
    std::string name;             // a new series' name; empty for an existing one
    std::int64_t seriesNumber = -1;
    CalendarInfo calendar;        // the editor's
    std::int64_t first = 0;       // the editor's first entry index
    std::vector<double> values;
    std::int64_t writtenNumber = -1;  // the series written, -1 when refused
};
// Engine side: creates the series when new (error 101 when the name belongs to anything
// but a series), maps the editor's first entry into the workspace calendar and writes the
// values over the range; the values outside keep theirs.
void WriteEditedSeries(SeriesWrite& write);
class SERIES;
// Engine side: the workspace series of that name (any case), made and declared when there
// is none; error 101 when the name belongs to anything but a series.
SERIES* WorkspaceSeriesNamed(const std::string& name);
// Engine side: the defined stretch of a workspace series (name, calendar from its first
// defined entry, values); a series with no defined value gives none.
struct SeriesRead {
    std::string name;
    CalendarInfo calendar;
    std::vector<double> values;
};
SeriesRead ReadSeriesForEditing(std::int64_t seriesNumber);
// Runs work on the interpreter's side (at once without an interpreter thread) while the GUI
// thread goes on serving its events until it is done; an error it raises is shown in an
// alert. False after an error.
bool RunOnEngineSide(std::function<void()> body);

// The table of the name dialog ("Rename"): the name and the two comment lines.
enum RenameItem { kRenameName = 4, kRenameComment1 = 6, kRenameComment2 = 8 };
const dlg::DialogTable& RenameTable();
// The name dialog of a new series ("Rename"): name and two comment lines.
class EditNameDialogClass : public EDialog {
public:
    explicit EditNameDialogClass(std::string& name);
    void OnInit() override;
    int Validate() override;
    void OnClose() override;

private:
    std::string& name_;
};

// "Data Editor Layout": numbers per row, number width and decimal width.
class DataEditDialogClass : public EDialog {
public:
    explicit DataEditDialogClass(TSEditDocument& editor);
    void OnInit() override;
    int OnItemEvent(int item, int code, int extra) override;
    int Validate() override;
    void OnClose() override;

private:
    TSEditDocument& editor_;
    std::int64_t perRowAtOpen_ = -1;
};

// The printed listing of a series editor.
class EditSeriesPrintController : public EPrinterJob {
public:
    explicit EditSeriesPrintController(TSEditDocument& editor) : editor_(editor) {}
    int Print(int, int, int) override;

private:
    TSEditDocument& editor_;
};
