// The window on a native data file: a data list (Name, Obs, F, Dates, Comments) of the
// file's series, with deletion, renaming, drops, pastes and imports kept as pending changes
// (with undo) until Save writes them into the file, or Save As writes the list or the
// selection into a new one. Copy and Paste carry series between such windows through one
// temporary native data file. Opening a file in one makes it the unit DATA, so that DATA
// without a file reads the file the window shows.
//
// The list lives on the GUI thread; the file is read and written on the interpreter
// thread, where its errors are told in an alert. A file that is not a native data file (or
// is damaged) leaves no window.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/exportdoc.h"
#include "framework/selection.h"
#include "framework/toolbar.h"
#include "framework/twod.h"
#include "windows/datalist.h"

// Whether a file's name ends in the native data files' extension (".vkd", any case).
bool HasDataFileExtension(const std::string& path);

// A series of a native data file as its window lists it.
struct DataFileSeries {
    std::string name;
    std::string from;  // the date of the first value
    std::int64_t count = 0;
    std::string comment;
};

// The series of a native data file in directory order (engine side: 1827 when the file is
// not one, 1828 when it is damaged).
std::vector<DataFileSeries> ReadDataFileDirectory(std::FILE* stream, const char* path);
// The same directory as list entries: header fields, the record number as the source
// record, state 0 (engine side).
std::vector<DataEntry> ReadDataFileEntries(std::FILE* stream, const char* path);
// Writes the entries with their values (pending ones, or those values gives) into a fresh
// native data file on the stream, in order (engine side).
void WriteEntriesToNewFile(std::FILE* stream, const std::vector<DataEntry>& entries);
// Makes the file the unit DATA: the unit found or made, its old file closed, its
// redirection gone, its counters reset, reading the file in binary mode under the path
// (engine side: 1805 when DATA is a fixed open unit). DATA opens the file by that name,
// so neither the window nor CLOSE DATA can close the other's file.
void OfferFileAsDataUnit(const std::string& path);

// The temporary native data file that Copy fills and Paste reads, shared by every data-file
// window; its path (empty before the first Copy). It is removed when the program ends.
const std::string& DataCopyFilePath();
void RemoveDataCopyFile();

// Import...: a file dialog for a data file of any readable format, whose series are read
// on the interpreter thread (a file without dates asks for them once). False when
// cancelled, or after the reader's error was told in an alert (GUI thread).
// Left at the type the dialog lists first, the format is the one the file holds.
bool ImportSeriesFromChosenFile(std::vector<DataEntry>& series);
// The series of a file of a data format (a kind of the file dialogs), read as Import...
// reads them.
bool ImportSeriesFromPath(const std::string& path, int kind, std::vector<DataEntry>& series);
class EDocument;
// The record of entry item of the data-file window (other than target) whose drag is going
// on, with its values as pending ones and no source record; false without such a drag.
bool DraggedSeriesRecord(const EDocument* target, std::uint64_t item, DataEntry& record);

class VoskDataFileDocument;
// The list of a data-file window: values of series the file holds are read from it.
class VkdDataList : public DataList {
public:
    explicit VkdDataList(VoskDataFileDocument& owner) : owner_(owner) {}

protected:
    std::vector<double> ReadEntryValues(const DataEntry& entry, std::int64_t n) override;

private:
    VoskDataFileDocument& owner_;
};

// The list prints, and copies as a table, through the export document's rows.
class VoskDataFileDocument : public EHybridDocument, public virtual EDragDrop {
public:
    VoskDataFileDocument();
    ~VoskDataFileDocument() override;

    // The window on an open file: owns tells whether the window closes it when it goes.
    // Reads the series and offers the file as the unit DATA on the interpreter thread. The
    // window reads through the stream and writes through one of its own; a file that can
    // only be read (readOnly -1: as its permissions say) makes a read-only window.
    void OpenOn(std::FILE* file, const std::string& path, bool owns, int readOnly = -1);
    void OnOpen() override;
    // A new, unnamed, empty window "nonameNN.vkd" (File > New > VoskData Window).
    static VoskDataFileDocument* MakeNew();

    // The entries the file holds, as read, in the state given (GUI thread).
    void SetEntries(std::vector<DataEntry> entries, int state = 0);
    // The listed series (name, first date, count, first comment line) in row order.
    std::vector<DataFileSeries> Series() const;
    // True once the file's series have been read into the window.
    bool Loaded() const { return loaded_; }
    const std::string& Path() const { return path_; }
    std::FILE* Stream() const { return file_; }
    bool Unnamed() const { return untitled != 0; }
    VkdDataList& List() { return list_; }
    // Rebuilds the rows from the entries (after a change of the list) and redraws.
    void Refilter();
    // The entry numbers of the selected rows, in row order.
    std::vector<std::int64_t> SelectedEntryNumbers();
    // Selects exactly the listed rows given (0-based), for menus and tests.
    void SelectRows(const std::vector<std::int64_t>& rows);

    // Adds series (a drop, paste or import) as one undo action of that name.
    void AddSeries(const std::vector<DataEntry>& series, const char* action);

    // Document operations.
    int Save() override;
    int SaveAs() override;
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void Delete() override;
    int Undo() override;
    int Redo() override;
    int CanUndo() override;
    int CanRedo() override;
    int GetUndoText(std::string& name) override;
    int GetRedoText(std::string& name) override;
    int CanCut() override;
    int CanCopy() override;
    int CanDelete() override;
    int CanPaste() override;
    int Merge() override;
    int Export() override;
    int ChangeLayout() override;
    int DoViewCommand(int command) override;
    void EditCommand() override;
    // "Data Value Find": the first series holding the value (NA: a missing one), selected
    // and opened in a series editor at it; else "Not Found".
    void Find() override;
    // The search itself; the row and the observation (1-based) found.
    bool FindValueInList(double value, std::int64_t& row, std::int64_t& observation);
    int IsModified() override { return list_.modified ? 1 : 0; }
    void SetModified(int flag) override;
    int Destroy() override;
    int ContextMenu(std::int64_t point) override;
    void UpdateEditMenu() override;
    void OnActivate() override;
    void ActivateCell(std::int64_t row, std::int64_t column) override;

    // The questions the window asks, open to tests: a file to write (null path: cancelled),
    // and whether to go on when the filter hides pending changes a whole-list Save As
    // would drop.
    virtual std::FILE* AskSaveFile(std::string& path);
    virtual bool AskDropHiddenChanges();
    // Writes the entries as a new data file to the file Save As opened and closes it: false
    // (the old file kept) when that failed.
    bool WriteNewFile(std::FILE* file, const std::string& path, const std::vector<DataEntry>& entries);

    // Dragging the selected series to another data window, and taking them from one.
    // A press on a selected row and a move drag the selection; a press elsewhere selects.
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    int StartItems() override;
    bool NextItem(std::uint64_t& item) override;
    int CanAcceptDrop(int kind, const void* data) override;
    int DropItem(int kind, std::int64_t point, std::uint64_t item) override;
    int EndDrop(int kind, std::uint64_t item) override;

    // The grid.
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t column) override;
    int RowLabelWidth() override { return 0; }
    int GetCellValue(std::int64_t row, std::int64_t column, double& value) override;

    std::int64_t RowCount(int) override { return list_.RowCount(); }
    std::int64_t ColumnCount(int) override;
    int IsRowIncluded(int, std::int64_t row) override { return row >= 0 && row < RowCount(0) ? 1 : 0; }
    int IsColumnIncluded(int, std::int64_t column) override { return column >= 0 && column < ColumnCount(0) ? 1 : 0; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) override;
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind, CellFormat& format) override;

    // The toolbar: Select All, Reset List, Copy, Undo, Redo, Import, Export, New Series,
    // Rename, then the quick views (Time Series Graph, Histogram, Box Plot,
    // Autocorrelations, Statistics); the buttons that change the list are grey while it is
    // read-only. Commands 1 to 15 of the list (4 is Find, which has no button).
    ToolbarTable* GetToolbarButtons() override;
    void OnMessage(int message, std::int64_t argument) override;
    void OnSelectionEmptied() override;
    void OnCommand(std::uint64_t code, std::int64_t flags) override;
    // The toolbar's buttons reach the list's commands 1 to 15.
    int DoDocumentCommand(int command) override;
    // Renames the selected entries in turn ("Series Rename"; Cancel ends the turn).
    void RenameSelected();
    // Gives the selected entries the calendar the date dialog (on the first of them) is
    // left with ("Series Redate"; Cancel changes nothing).
    void RedateSelected();
    // Adds 1900 to the two-digit start years of the selected dated entries ("Y2K Update").
    void Y2KUpdate();
    // The question of Redate, open to tests: the calendar for the selected entries, asked
    // on the first of them; false for Cancel.
    virtual bool AskRedate(const DataEntry& first, CalendarInfo& calendar);
    // A series editor on a new entry of the list.
    void NewSeries();

    // The most recently activated data-file window, or null.
    static VoskDataFileDocument* LastActive();

protected:
    // The first n values of an entry as the window's source holds them (here: the file).
    virtual std::vector<double> ReadSourceValues(const DataEntry& entry, std::int64_t n);

private:
    friend class VkdDataList;
    // The list's selection into the data list's rows.
    void TakeSelection();
    // Reads the file's directory again (engine side), then refilters; false after an alert.
    bool Reload();
    // Binds the window to a file written anew: its reading stream, title, flags, undo
    // history, the DATA unit, the entries read again.
    bool Bind(const std::string& path);
    // Writes the pending changes into the bound file.
    bool WritePending();
    void CloseFile();

    VkdDataList list_;
    // Gives the buttons the states the list calls for: Import, Undo, Redo, New Series and
    // Rename only while writable, Copy, Rename and the views only with a selection.
    void SyncButtons();
    ToolbarTable buttons_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string path_;
    bool loaded_ = false;
    std::vector<std::uint64_t> dragged_;
    std::size_t dragIndex_ = 0;
    bool dropOpen_ = false;
    // Read and cleared on the GUI thread only: the interpreter's work reaches the window
    // through it, and finds it null once the window has gone.
    std::shared_ptr<VoskDataFileDocument*> self_;
};
