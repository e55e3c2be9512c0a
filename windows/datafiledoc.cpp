/*
 * Shows the series of a data file as a list window, gathers changes to them and writes them back.
 * File work runs on the interpreter thread, and its results are put into the list after the work
 * is done. Changes wait in list_ as pending entries until Save writes them and reads the file
 * again. The grid keeps its own selection flags for the filtered rows, so commands on the
 * selection start with TakeSelection and changes to the list end with Refilter. Copy and Paste go
 * through one temporary data file shared by all these windows.
 */
#include "windows/datafiledoc.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "app/interpreter.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/files.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/vkdfile.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/exportdoc.h"
#include "framework/filedialogs.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "windows/dataedit.h"
#include "windows/datedialog.h"
#include "windows/datatransfer.h"
#include "windows/quickviews.h"
#include "windows/reportlist.h"

namespace {

// Names, widths and the switch in GetCellText all go by column position, so a new or moved column
// must change in each of them.
constexpr int kColumns = 5;
const char* const kColumnNames[kColumns] = {"Name", "Obs", "F", "Dates", "Comments"};
const int kColumnChars[kColumns] = {16, 6, 2, 23, 40};
// The drag kind of series records of a data list.
constexpr int kSeriesRecordsKind = 1030;
// The context menu's commands of the list itself (no frame command carries them).
constexpr int kRenameItem = 10091, kRedateItem = 10092, kY2KItem = 10093;

// Null gives an empty string. Spaces in front stay; callers that need them gone strip them
// themselves.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Engine work for the window on the interpreter thread, its errors told in an alert.
bool EngineWork(const std::function<void()>& work) {
    // The call returns after the work has run, which is why callers may let the work capture their
    // local variables by reference. The result stays false when the work raised an error.
    bool ok = false;
    RunOnInterpreterAndWait([&] { ok = RunReportingByAlert([&] { work(); }); });
    return ok;
}

// The file behind Copy and Paste. Remove resets both members, so it can run again at no cost, and
// the destructor deletes the temporary file when the program ends.
struct CopyFile {
    std::FILE* stream = nullptr;
    std::string path;
    ~CopyFile() { Remove(); }
    void Remove() {
        // The stream is closed before the file it reads is deleted.
        if (stream) std::fclose(stream);
        stream = nullptr;
        if (!path.empty()) std::remove(path.c_str());
        path.clear();
    }
};
CopyFile& TheCopyFile() {
    static CopyFile file;
    return file;
}

int& NewWindowCounter() {
    static int counter = 0;
    return counter;
}

VoskDataFileDocument*& LastActiveWindow() {
    static VoskDataFileDocument* window = nullptr;
    return window;
}

// The window reads its file through a stream open for reading (which lets DATA read it
// too); Save writes through a stream of its own.
int FileIsReadOnly(const std::string& path) {
    // A path that does not exist also fails the test and counts as read-only.
    return ::access(path.c_str(), W_OK) != 0 ? 1 : 0;
}

// Fills the current series header of a file from an entry.
void SetHeaderFrom(VkdFile& file, const DataEntry& e) {
    // Acts on the file's current series, so NewSeriesHeader has to come first. The calendar is
    // written straight into the header structure, which is why the header is marked as modified
    // afterwards.
    file.SetSeriesName(e.name.c_str());
    file.SetSeriesComments(e.commentCount, e.comment1.c_str(), e.comment2.c_str());
    file.Series().calendar = e.calendar;
    file.MarkSeriesModified();
}

void WriteEntryValues(VkdFile& file, const std::vector<double>& values) {
    if (values.empty()) {
        // No chain for a series without values.
        file.FreeRecordChain(file.Series().firstData);
        // The header must not go on pointing at the chain just freed.
        file.Series().firstData = 0;
        file.Series().valueCount = 0;
        file.MarkSeriesModified();
        return;
    }
    file.WriteValues(static_cast<std::int64_t>(values.size()), values.data());
}

// The list's buttons and the commands they carry.
ToolbarTable DataListButtons() {
    // The static's initializer registers the tips once, on the first call, however many windows
    // are made later.
    static const bool tips = [] {
        const std::pair<std::uint16_t, const char*> t[] = {
            {151, "Select All"},      {172, "Reset List"}, {104, "Copy"},        {101, "Undo"},
            {106, "Redo"},            {173, "Import"},     {174, "Export"},      {175, "New Series"},
            {176, "Rename"},          {201, "Time Series Graph"}, {202, "Histogram"}, {203, "Box Plot"},
            {205, "Autocorrelations"}, {204, "Statistics"}};
        for (const auto& [bitmap, tip] : t) RegisterToolbarTip(bitmap, tip);
        return true;
    }();
    (void)tips;
    // Each pair is a bitmap and the command number that OnCommand switches on; {0, 0} leaves a gap
    // between groups. The order here is the order on the toolbar, so 15 stands before 14. Find,
    // command 4, has no button.
    const std::pair<std::uint16_t, int> faces[] = {{151, 1}, {172, 2}, {104, 3}, {0, 0},   {101, 5},  {106, 6},
                                                   {0, 0},   {173, 7}, {174, 8}, {175, 9}, {176, 10}, {0, 0},
                                                   {201, 11}, {202, 12}, {203, 13}, {205, 15}, {204, 14}};
    ToolbarTable t;
    for (const auto& [bitmap, command] : faces) {
        ToolbarButton b;
        b.bitmap = bitmap;
        b.command = command;
        t.push_back(b);
    }
    ToolbarButton end;
    // A command of -1 ends the table. SyncButtons passes over it and over the gaps because it
    // skips commands of 0 and below.
    end.command = -1;
    t.push_back(end);
    return t;
}

}  // namespace

bool HasDataFileExtension(const std::string& path) {
    // For a shorter path the unsigned size() - 4 would wrap round and substr would throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = lexical::LowerChar(c);
    return tail == ".vkd";
}

std::vector<DataEntry> ReadDataFileEntries(std::FILE* stream, const char* path) {
    VkdFile file;
    // Failure is raised, not returned, so callers run this as engine work or inside an error mode
    // of their own.
    if (!stream || !file.OpenExisting(stream)) RaiseErrorHere(Msg::NotNativeDataFile, path ? path : "");
    std::vector<DataEntry> out;
    std::int64_t steps = 0;
    // Record 0 both starts and ends the walk through the series of the file.
    for (std::int32_t record = file.NextSeriesRecord(0, steps); record != 0; record = file.NextSeriesRecord(record, steps)) {
        file.SelectSeries(record);
        DataEntry e;
        char name[17];
        file.SeriesName(name);
        e.name = name;
        e.calendar = file.Series().calendar;
        e.count = file.Series().valueCount;
        char comments[2][81];
        e.commentCount = file.GetSeriesComments(comments);
        if (e.commentCount > 0) e.comment1 = Trimmed(comments[0]);
        if (e.commentCount > 1) e.comment2 = Trimmed(comments[1]);
        // The values are not read here. This record number is how ReadSourceValues finds them
        // later and how WritePending knows which series to replace or remove.
        e.sourceRecord = record;
        out.push_back(std::move(e));
    }
    // This ends the VkdFile's use of the stream but leaves the stream open for the caller, who
    // closes it or keeps it.
    file.Close();
    return out;
}

std::vector<DataFileSeries> ReadDataFileDirectory(std::FILE* stream, const char* path) {
    std::vector<DataFileSeries> out;
    for (const DataEntry& e : ReadDataFileEntries(stream, path)) {
        char date[kDateLabelBytes];
        // Trimmed takes the spaces behind the date and the loop below those in front of it.
        std::string from = Trimmed(FormatDateText(1, e.calendar, date, sizeof date));
        while (!from.empty() && from.front() == ' ') from.erase(0, 1);
        out.push_back({e.name, from, e.count, e.comment1});
    }
    return out;
}

void WriteEntriesToNewFile(std::FILE* stream, const std::vector<DataEntry>& entries) {
    VkdFile file;
    // Paste accepts a copy file only when IdentifyVkdFile gives the same 4, so the two numbers
    // have to change together.
    file.CreateNew(stream, 4);
    for (const DataEntry& e : entries) {
        file.NewSeriesHeader(0);
        SetHeaderFrom(file, e);
        // Values come from pending alone: callers must have filled it, since an entry with an
        // empty pending is written as a series without values.
        WriteEntryValues(file, e.pending);
    }
    file.Flush();
    file.Close();
}

void OfferFileAsDataUnit(const std::string& path) {
    CreateNamedUnit("DATA", path.c_str(), kUnitBinary);
}

const std::string& DataCopyFilePath() {
    return TheCopyFile().path;
}

void RemoveDataCopyFile() {
    TheCopyFile().Remove();
}

bool ImportSeriesFromChosenFile(std::vector<DataEntry>& series) {
    // Every data format of the file dialogs.
    const std::vector<int> kinds = FormatsOffered(FormatList::kImport);
    std::FILE* file = nullptr;
    if (GetFileName(file, nullptr, "Import From", kinds.data(), 0, kFileBinary) < 1) return false;
    // The dialog hands back an open file, but only its path and kind are wanted; the reader opens
    // it by path.
    std::fclose(file);
    // Left at the type the list shows first, the file tells its own format.
    int kind = ChosenFileKind;
    if (kind == kinds.front())
        if (const int held = FileKindOfFile(ChosenFilePath);
            held > 0 && std::find(kinds.begin(), kinds.end(), held) != kinds.end())
            kind = held;
    return ImportSeriesFromPath(ChosenFilePath, kind, series);
}

// False covers both an error, already told in an alert, and a Cancel in one of the dialogs. The
// series are to be used only on true.
bool ImportSeriesFromPath(const std::string& path, int kind, std::vector<DataEntry>& series) {
    const auto code = static_cast<DataFormatCode>(kind);
    CalendarInfo asked;
    bool askedOk = false, askedOnce = false, cancelled = false;
    // Table files are laid out in the import dialog first; Cancel there reads nothing.
    if (!EngineWork([&] {
            series = ImportSeriesFromFile(path, code, cancelled, [&](CalendarInfo& c) {
                if (!askedOnce) {
                    // The dates are asked once for the file. Later calls get the same answer, and
                    // a refusal is repeated as well without asking again.
                    askedOnce = true;
                    // This runs on the interpreter thread, so the dialog has to be passed over to
                    // the GUI thread.
                    plat::GuiCall([&] { askedOk = AskDataFileDates(asked); });
                }
                c = asked;
                return askedOk;
            });
        }))
        return false;
    return !cancelled;
}

bool DraggedSeriesRecord(const EDocument* target, std::uint64_t item, DataEntry& record) {
    // The source is the data-file window whose drag is going on.
    VoskDataFileDocument* from = nullptr;
    if (EApplication* app = EApplication::Instance())
        for (EDocument* d : app->Documents())
            if (auto* w = dynamic_cast<VoskDataFileDocument*>(d); w && w != target && w->dragging) from = w;
    if (!from) return false;
    DataList& list = from->List();
    const auto number = static_cast<std::int64_t>(item);
    // The item is an entry number as StartItems gave it, counted from 1.
    if (number < 1 || number > static_cast<std::int64_t>(list.Entries().size())) return false;
    record = list.Entry(number);
    // The record goes to another list, which cannot read this window's file: the values travel
    // with it, and the record number is set to 0 because it means something only in the source
    // file.
    record.pending = list.EntryValues(number);
    record.hasPending = true;
    record.sourceRecord = 0;
    return true;
}

// ---- the list over the file ----

std::vector<double> VkdDataList::ReadEntryValues(const DataEntry& entry, std::int64_t n) {
    return owner_.ReadSourceValues(entry, n);
}

std::vector<double> VoskDataFileDocument::ReadSourceValues(const DataEntry& entry, std::int64_t n) {
    std::vector<double> values;
    std::FILE* stream = file_;
    // An entry that is not in the file, or a window without one, yields n missing values; a
    // negative n counts as 0.
    if (entry.sourceRecord == 0 || !stream || n <= 0)
        return std::vector<double>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
    const std::string path = path_;
    const std::int32_t record = static_cast<std::int32_t>(entry.sourceRecord);
    EngineWork([&] {
        VkdFile file;
        if (!file.OpenExisting(stream)) RaiseErrorHere(Msg::NotNativeDataFile, path.c_str());
        file.SelectSeries(record);
        // Reads no more than the series holds. Asked for 10 values of a series of 7, it reads 7
        // and the resize below adds 3 missing values.
        std::vector<double> read(static_cast<std::size_t>(std::min<std::int64_t>(n, file.Series().valueCount)));
        if (!read.empty()) file.ReadValues(static_cast<std::int64_t>(read.size()), read.data());
        file.Close();
        // Handed over as the last step, so after an error values is still empty and the resize
        // makes all of it missing.
        values = std::move(read);
    });
    values.resize(static_cast<std::size_t>(n), MissingValue);
    return values;
}

// ---- the window ----

VoskDataFileDocument::VoskDataFileDocument() : list_(*this), buttons_(DataListButtons()), self_(std::make_shared<VoskDataFileDocument*>(this)) {
    // The data pointer is how a drop target tells whose list is being dragged; CanAcceptDrop
    // compares it with its own list and refuses a match.
    dragEnabled = 1;
    dragData = &list_;
    dragKind = kSeriesRecordsKind;
}

VoskDataFileDocument::~VoskDataFileDocument() {
    *self_ = nullptr;
    // The series editors on entries of this list go with it.
    if (EApplication* app = EApplication::Instance())
        for (EDocument* d : app->Documents())
            if (d->owner == this) {
                d->SetModified(0);
                d->EDocument::Destroy();
            }
    // The pointer does not own its window, so it is cleared before the window goes.
    if (LastActiveWindow() == this) LastActiveWindow() = nullptr;
    CloseFile();
}

VoskDataFileDocument* VoskDataFileDocument::LastActive() {
    return LastActiveWindow();
}

void VoskDataFileDocument::CloseFile() {
    // A stream lent by the caller stays open. The members are reset in either case, so calling
    // this again does nothing.
    if (file_ && ownsFile_) std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
}

VoskDataFileDocument* VoskDataFileDocument::MakeNew() {
    auto* window = new VoskDataFileDocument;
    char name[32];
    // The counter is raised first, so the first window is noname01.vkd; after noname99.vkd comes
    // noname00.vkd.
    std::snprintf(name, sizeof name, "noname%02d.vkd", ++NewWindowCounter() % 100);
    window->untitled = 1;
    window->path_ = name;
    window->SetTitle(name);
    // There is no file to read, so the empty list counts as loaded at once.
    window->loaded_ = true;
    window->Refilter();
    window->BringToFront();
    return window;
}

void VoskDataFileDocument::OpenOn(std::FILE* file, const std::string& path, bool owns, int readOnly) {
    file_ = file;
    ownsFile_ = owns;
    path_ = path;
    untitled = 0;
    // A negative readOnly asks the file system; 0 or more is taken as the answer.
    SetReadOnly(readOnly >= 0 ? readOnly : FileIsReadOnly(path));
    SetTitle(path.c_str());
    // Must come after path_ is set, because the reading is posted with a copy of the path.
    OnOpen();
}

void VoskDataFileDocument::OnOpen() {
    const std::string path = path_;
    // The window may be closed before the posted work gets its turn. This shared cell outlives it,
    // and the destructor puts null in it, so the work must reach the window through the cell and
    // not through this.
    const std::shared_ptr<VoskDataFileDocument*> self = self_;
    // Posted without waiting: the window shows an empty list until the GUI call at the end hands
    // the entries over.
    PostToInterpreter(
        [path, self] {
            struct Work {
                std::string path;
                std::vector<DataEntry> entries;
            } work{path, {}};
            // The engine reads the file through a stream of its own.
            const bool ok = RunInDialogErrorMode(
                [](void* context) {
                    auto& w = *static_cast<Work*>(context);
                    std::FILE* stream = std::fopen(w.path.c_str(), "rb");
                    if (!stream) RaiseErrorHere(Msg::NotNativeDataFile, w.path.c_str());
                    // An engine error passes through here as an exception, so the stream is closed
                    // on this path as well before the error goes on to the alert.
                    try {
                        w.entries = ReadDataFileEntries(stream, w.path.c_str());
                    } catch (...) {
                        std::fclose(stream);
                        throw;
                    }
                    std::fclose(stream);
                    // Reached only after the directory was read whole, so a file that is not a
                    // data file is not offered to DATA.
                    OfferFileAsDataUnit(w.path);
                },
                &work, [](const char* line) { UICallbacks().Alert(line); });
            plat::GuiCall([&] {
                // Read on the GUI thread, and null when the window has gone in the meantime; then
                // the entries are simply dropped.
                VoskDataFileDocument* window = *self;
                if (!window) return;
                if (!ok) {
                    window->Destroy();
                    return;
                }
                window->SetEntries(std::move(work.entries));
                if (window->IsReadOnly()) UICallbacks().Alert("File is Read-Only");
            });
        },
        false);
}

void VoskDataFileDocument::SetEntries(std::vector<DataEntry> entries, int state) {
    list_.RemoveAllEntries();
    for (DataEntry& e : entries) {
        // Taken out first because the call below moves e away.
        const std::int64_t record = e.sourceRecord;
        list_.AppendEntry(std::move(e), state, record);
    }
    // Filling the list from a file is no change the user would have to save.
    list_.modified = false;
    loaded_ = true;
    Refilter();
}

// Rebuilds what the grid shows from list_: the filtered rows, their selection flags and the
// current row. Flags set on the screen since the last TakeSelection are replaced by those held in
// list_.
void VoskDataFileDocument::Refilter() {
    list_.ApplyFilter();
    list_.changed = false;
    const std::int64_t n = list_.RowCount();
    list.Reserve(n, false);
    list.count = n;
    list.selectedCount = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const bool on = list_.RowSelected(i);
        // Item numbers count rows from 1, so row 0 is item 1. They are row numbers of the filtered
        // view, not entry numbers.
        list.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint64_t>(i + 1), static_cast<std::uint8_t>(on ? kItemSelected : 0)};
        if (on) ++list.selectedCount;
    }
    // Keeps the current row inside a list that got shorter: row 9 of a list now 5 long becomes row
    // 4, and an empty list gives 0.
    if (Rows().current >= n) Rows().current = n > 0 ? n - 1 : 0;
    UpdateExtents();
    InvalidateAll();
    menusDirty = 1;
}

void VoskDataFileDocument::TakeSelection() {
    // When the list has changed, its rows may no longer match the grid's flags, so copying these
    // by position would select the wrong series. The grid is rebuilt first.
    if (list_.changed) Refilter();
    for (std::int64_t i = 0; i < list_.RowCount() && i < list.count; ++i)
        list_.SelectRow(i, (list.entries[static_cast<std::size_t>(i)].flags & kItemSelected) != 0);
}

std::vector<std::int64_t> VoskDataFileDocument::SelectedEntryNumbers() {
    TakeSelection();
    return list_.SelectedEntries();
}

void VoskDataFileDocument::SelectRows(const std::vector<std::int64_t>& rows) {
    // The row numbers are meant for the list as it is now, so a stale view is rebuilt before they
    // are applied.
    if (list_.changed) Refilter();
    list.selectedCount = 0;
    for (std::int64_t i = 0; i < list.count; ++i) {
        const bool on = std::find(rows.begin(), rows.end(), i) != rows.end();
        // Only the grid's flags change here; list_ learns of them at the next TakeSelection.
        list.entries[static_cast<std::size_t>(i)].flags = on ? kItemSelected : 0u;
        if (on) ++list.selectedCount;
    }
    InvalidateAll();
    menusDirty = 1;
}

// Gives the same fields as ReadDataFileDirectory, but for the rows the filter shows and with
// changes not yet saved.
std::vector<DataFileSeries> VoskDataFileDocument::Series() const {
    std::vector<DataFileSeries> out;
    for (std::int64_t r = 0; r < list_.RowCount(); ++r) {
        const DataEntry& e = list_.Entry(list_.RowEntry(r));
        char date[kDateLabelBytes];
        std::string from = Trimmed(FormatDateText(1, e.calendar, date, sizeof date));
        while (!from.empty() && from.front() == ' ') from.erase(0, 1);
        out.push_back({e.name, from, e.count, e.comment1});
    }
    return out;
}

void VoskDataFileDocument::SetModified(int flag) {
    // The flag is kept twice: Save asks the list's, while the base class works with its own. Both
    // are set here so that they agree.
    list_.modified = flag != 0;
    EHybridDocument::SetModified(flag);
}

bool VoskDataFileDocument::Reload() {
    std::vector<DataEntry> entries;
    std::FILE* stream = file_;
    const std::string path = path_;
    if (!stream) return false;
    // Read into a local vector, so a failed read leaves the list as it was.
    if (!EngineWork([&] { entries = ReadDataFileEntries(stream, path.c_str()); })) return false;
    SetEntries(std::move(entries));
    return true;
}

bool VoskDataFileDocument::Bind(const std::string& path) {
    // The new file is opened before the old one is let go, so a failure leaves the window on its
    // old file.
    std::FILE* file = OpenFileMode(path.c_str(), kFileBinary);
    if (!file) {
        UICallbacks().Alert(("Can't Open " + path).c_str());
        return false;
    }
    CloseFile();
    file_ = file;
    ownsFile_ = true;
    path_ = path;
    untitled = 0;
    SetReadOnly(FileIsReadOnly(path));
    SetTitle(path.c_str());
    if (EApplication* app = EApplication::Instance()) app->AddRecentFile(path, 101);
    EngineWork([&] { OfferFileAsDataUnit(path); });
    return Reload();
}

// Writes the changed entries into the existing file: deleted series are removed, and of the others
// only the parts their state bits name are written. It works on a copy of the entries, so the list
// itself stays as it was until Save reloads it.
bool VoskDataFileDocument::WritePending() {
    std::vector<DataEntry> entries = list_.Entries();
    // Values of changed series are read before the file changes under them.
    for (DataEntry& e : entries)
        if (e.state > 0 && (e.state & (kEntryValuesChanged | kEntryNew)) && !e.hasPending) {
            e.pending = list_.EntryValues(e.number);
            e.hasPending = true;
        }
    const std::string path = path_;
    // This mode opens the file for reading and writing without emptying it, since unchanged series
    // must stay; it fails if the file is gone.
    std::FILE* stream = std::fopen(path.c_str(), "r+b");
    if (!stream) {
        UICallbacks().Alert(("Can't write " + path).c_str());
        return false;
    }
    const bool written = EngineWork([&] {
        VkdFile file;
        if (!file.OpenExisting(stream)) RaiseErrorHere(Msg::NotNativeDataFile, path.c_str());
        for (const DataEntry& e : entries) {
            const auto record = static_cast<std::int32_t>(e.sourceRecord);
            if (e.state == kEntryDeleted) {
                // An entry added and deleted before any Save has record 0 and was never in the
                // file.
                if (record != 0) file.RemoveSeries(record);
                continue;
            }
            if ((e.state & (kEntryHeaderChanged | kEntryValuesChanged | kEntryNew)) == 0) continue;
            // For a series the file does not hold yet the record is 0, as in
            // WriteEntriesToNewFile.
            file.NewSeriesHeader(record);
            if (e.state & (kEntryHeaderChanged | kEntryNew)) SetHeaderFrom(file, e);
            // A change of name, comments or dates alone skips this and leaves the stored values in
            // place.
            if (e.state & (kEntryValuesChanged | kEntryNew)) WriteEntryValues(file, e.pending);
        }
        file.Flush();
        file.Close();
    });
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    const bool closed = std::fclose(stream) == 0;
    if (written && !closed) UICallbacks().Alert(("Can't write " + path).c_str());
    // The reading stream must not keep bytes read before the write.
    if (file_) std::fseek(file_, 0, SEEK_SET);
    return written && closed;
}

std::FILE* VoskDataFileDocument::AskSaveFile(std::string& path) {
    // The list of kinds ends with 0. The same 101 marks this file type in the recent files.
    static constexpr int kKinds[] = {101, 0};
    std::FILE* file = nullptr;
    const std::string suggested = path_;
    if (GetFileName(file, suggested.c_str(), "Save As", kKinds, 101, kFileWrite | kFileBinary) < 1) return nullptr;
    path = ChosenFilePath;
    return file;
}

bool VoskDataFileDocument::WriteNewFile(std::FILE* file, const std::string& path, const std::vector<DataEntry>& entries) {
    // The file chosen takes its new contents only when they were written whole.
    if (!EngineWork([&] { WriteEntriesToNewFile(file, entries); })) {
        // The write has failed and EngineWork has told why, so the file is given up without
        // another alert.
        DiscardFile(file);
        return false;
    }
    // The :: is needed: the member of the same name closes the window's own stream instead.
    if (::CloseFile(file)) return true;
    UICallbacks().Alert(("Can't write " + path).c_str());
    return false;
}

bool VoskDataFileDocument::AskDropHiddenChanges() {
    return plat::MessageBox("Changes to series the list does not show are not written. Go on?", "Save As",
                            plat::kBoxYesNo) == plat::kAnswerYes;
}

int VoskDataFileDocument::Save() {
    if (IsReadOnly()) return 0;
    if (untitled) {
        std::string path;
        std::FILE* file = AskSaveFile(path);
        if (!file) return 0;
        // An untitled window has no file to patch, so a new one is written from all entries that
        // are not deleted, those hidden by the filter included.
        std::vector<DataEntry> entries;
        for (const DataEntry& e : list_.Entries())
            if (e.state != kEntryDeleted) {
                DataEntry copy = e;
                // The writer takes values from pending only, so they are fetched for each entry,
                // changed or not.
                copy.pending = list_.EntryValues(e.number);
                entries.push_back(std::move(copy));
            }
        if (!WriteNewFile(file, path, entries)) return 0;
        return Bind(path) ? 1 : 0;
    }
    if (!file_) return 0;
    // Without changes nothing is written, yet the file is still read again below.
    if (list_.modified && !WritePending()) return 0;
    list_.Clear();
    return Reload() ? 1 : 0;
}

// With rows selected, just those series go to the new file and the window stays on its old one.
// With none selected, all the rows shown are written and the window moves to the new file.
int VoskDataFileDocument::SaveAs() {
    TakeSelection();
    const bool selection = list_.SelectedCount() > 0;
    if (!selection) {
        // The whole list means the rows the filter shows: pending changes of hidden
        // entries would be lost with the old file.
        bool hidden = false;
        // Indexed by entry number, which starts at 1, hence the extra element.
        std::vector<bool> shown(list_.Entries().size() + 1, false);
        for (std::int64_t r = 0; r < list_.RowCount(); ++r) shown[static_cast<std::size_t>(list_.RowEntry(r))] = true;
        for (const DataEntry& e : list_.Entries())
            if (e.state > 0 && !shown[static_cast<std::size_t>(e.number)]) hidden = true;
        if (hidden && !AskDropHiddenChanges()) return 0;
        // Selecting all is a short detour to let SelectedSeries collect the shown rows; it is
        // taken back right after, so the user's empty selection remains.
        list_.SelectAll(true);
    }
    std::vector<DataEntry> entries = list_.SelectedSeries();
    if (!selection) list_.SelectAll(false);
    std::string path;
    std::FILE* file = AskSaveFile(path);
    if (!file) return 0;
    if (!WriteNewFile(file, path, entries)) return 0;
    if (selection) return 1;
    return Bind(path) ? 1 : 0;
}

void VoskDataFileDocument::Copy() {
    TakeSelection();
    const bool selection = list_.SelectedCount() > 0;
    if (!selection) list_.SelectAll(true);
    const std::vector<DataEntry> entries = list_.SelectedSeries();
    if (!selection) list_.SelectAll(false);
    CopyFile& copy = TheCopyFile();
    // The earlier copy goes first, so whatever fails below, Paste does not offer old series as the
    // new copy.
    copy.Remove();
    std::string pattern = (std::filesystem::temp_directory_path() / "Vosk for WindowsXXXXXX").string();
    // Creates the file under a fresh name and writes that name over the X's in pattern, which then
    // serves as the path.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        UICallbacks().Alert("Can't Open the copy file");
        return;
    }
    copy.stream = fdopen(fd, "w+b");
    // Set before the stream is tested, so that Remove can delete the file already created if
    // fdopen failed.
    copy.path = pattern;
    if (!copy.stream) {
        ::close(fd);
        copy.Remove();
        return;
    }
    std::FILE* stream = copy.stream;
    // A file written in part is deleted, which also turns Paste off.
    if (!EngineWork([&] { WriteEntriesToNewFile(stream, entries); })) copy.Remove();
    menusDirty = 1;
}

void VoskDataFileDocument::Cut() {
    if (!CanCut()) return;
    Copy();
    Delete();
}

void VoskDataFileDocument::Paste() {
    CopyFile& copy = TheCopyFile();
    if (!copy.stream || IsReadOnly()) return;
    std::vector<DataEntry> series;
    std::FILE* stream = copy.stream;
    const std::string path = copy.path;
    const bool ok = EngineWork([&] {
        if (IdentifyVkdFile(stream) != 4) RaiseErrorHere(Msg::DataFileHoldsBadRecord);
        // This pass gives names, dates and record numbers; the values need the second pass through
        // a VkdFile of its own.
        std::vector<DataEntry> entries = ReadDataFileEntries(stream, path.c_str());
        VkdFile file;
        if (!file.OpenExisting(stream)) RaiseErrorHere(Msg::DataFileHoldsBadRecord);
        for (DataEntry& e : entries) {
            file.SelectSeries(static_cast<std::int32_t>(e.sourceRecord));
            e.pending.assign(static_cast<std::size_t>(e.count), MissingValue);
            if (e.count > 0) file.ReadValues(e.count, e.pending.data());
            e.hasPending = true;
            // The number belongs to the copy file. Left in place, it would be taken for a record
            // of this window's file.
            e.sourceRecord = 0;
        }
        file.Close();
        series = std::move(entries);
    });
    // The list changes here, after the engine work is over, and only when all series were read.
    if (ok) AddSeries(series, "Paste");
}

void VoskDataFileDocument::AddSeries(const std::vector<DataEntry>& series, const char* action) {
    if (series.empty()) return;
    // One action around the loop, so a single Undo takes back all the series added.
    list_.BeginAction(action);
    for (const DataEntry& e : series) {
        DataEntry record = e;
        // The record layer keeps 16 characters, in capitals.
        if (record.name.size() > 16) record.name.resize(16);
        for (char& c : record.name) c = lexical::UpperChar(c);
        list_.AddEntryFrom(record);
    }
    list_.EndAction();
    Refilter();
}

void VoskDataFileDocument::Delete() {
    if (!CanDelete()) return;
    TakeSelection();
    list_.DeleteSelected();
    Refilter();
}

int VoskDataFileDocument::Undo() {
    // Menu and buttons are disabled for a read-only file too, but commands can arrive by other
    // ways, so the test is made here as well.
    if (IsReadOnly()) return 0;
    const int done = list_.Undo();
    Refilter();
    return done;
}

int VoskDataFileDocument::Redo() {
    if (IsReadOnly()) return 0;
    const int done = list_.Redo();
    Refilter();
    return done;
}

int VoskDataFileDocument::CanUndo() { return !IsReadOnly() && list_.CanUndo() ? 1 : 0; }
int VoskDataFileDocument::CanRedo() { return !IsReadOnly() && list_.CanRedo() ? 1 : 0; }
int VoskDataFileDocument::GetUndoText(std::string& name) { return list_.GetUndoText(name); }
int VoskDataFileDocument::GetRedoText(std::string& name) { return list_.GetRedoText(name); }
// Counts the grid's own flags, which are current even before TakeSelection has passed them to
// list_.
int VoskDataFileDocument::CanCopy() { return list.selectedCount > 0 ? 1 : 0; }
int VoskDataFileDocument::CanCut() { return list.selectedCount > 0 && !IsReadOnly() ? 1 : 0; }
int VoskDataFileDocument::CanDelete() { return CanCut(); }
int VoskDataFileDocument::CanPaste() { return TheCopyFile().stream && !IsReadOnly() ? 1 : 0; }

int VoskDataFileDocument::Merge() {
    if (IsReadOnly()) return 0;
    std::vector<DataEntry> series;
    if (!ImportSeriesFromChosenFile(series)) return 0;
    AddSeries(series, "Data import");
    return 1;
}

int VoskDataFileDocument::Export() {
    TakeSelection();
    // The formats that take whole series, XLS first; the one chosen last is offered first.
    static const std::vector<int> kinds = FormatsOffered(FormatList::kExportTo);
    // Shared by all windows, so the format chosen in one is offered first in the next.
    static std::atomic<int> lastKind{kinds.front()};
    std::string path;
    int format = lastKind.load();
    if (!AskFileToWrite("Export To", kinds.data(), format, path, format)) return 0;
    // Remembered as soon as it is chosen, even if the writing then fails.
    lastKind.store(format);
    const bool selection = list_.SelectedCount() > 0;
    if (!selection) list_.SelectAll(true);
    const std::vector<DataEntry> entries = list_.SelectedSeries();
    if (!selection) list_.SelectAll(false);
    bool written = false;
    EngineWork([&] {
        // The writer runs on the interpreter thread and calls back for its options, so the dialog
        // is sent to the GUI thread and its answer returned.
        written = WriteSeriesToFile(entries, static_cast<DataFormatCode>(format), path, [](CopyTableOptions& options) {
            int answer = 0;
            plat::GuiCall([&] { answer = RunExportDialog(options); });
            return answer;
        });
    });
    return written ? 1 : 0;
}

int VoskDataFileDocument::ChangeLayout() {
    // Any other answer than 1 leaves both the filter and the view alone.
    if (RunContentsDialog(list_.Filter()) != 1) return 0;
    list_.changed = true;
    Refilter();
    return 1;
}

int VoskDataFileDocument::DoViewCommand(int command) {
    TakeSelection();
    std::vector<QuickSeries> series;
    // The views get copies of name, values and calendar, so they do not depend on the list after
    // this.
    for (const DataEntry& e : list_.SelectedSeries()) series.push_back({e.name, e.pending, e.calendar});
    if (series.empty()) return 0;
    switch (command) {
        case Cmd::TimeSeriesGraph: GraphSelectedSeries(series); return 1;
        case Cmd::Histogram: ShowSelectedFrequencyPlots(series); return 1;
        case Cmd::BoxPlot: ShowSelectedBoxPlots(series); return 1;
        case Cmd::Autocorrelations: ShowSelectedAutocorrelations(series); return 1;
        case Cmd::Statistics:
            // A null report means there was nothing to describe; the command still counts as
            // handled.
            if (QuickReport report = DescriptiveStatisticsReport(series))
                ShowReportInWindow(*report, "Descriptive Statistics");
            else
                UICallbacks().Alert("No Data");
            return 1;
        default: return 0;
    }
}

void VoskDataFileDocument::EditCommand() {
    if (list_.changed) Refilter();
    const std::int64_t row = Rows().current;
    if (row < 0 || row >= list_.RowCount()) return;
    auto* editor = new DataEditDocument(list_, this);
    // The grid's row is a position in the filtered view, and RowEntry turns it into the entry
    // number the editor works with.
    if (!editor->LoadEntry(list_.RowEntry(row))) {
        // The editor exists already when loading fails, so it has to be destroyed here.
        editor->Destroy();
        return;
    }
    editor->StartEditingSeries();
    editor->BringToFront();
}

bool VoskDataFileDocument::FindValueInList(double value, std::int64_t& row, std::int64_t& observation) {
    if (list_.changed) Refilter();
    if (!list_.FindValue(value, row, observation)) return false;
    // The row found becomes the sole selection and the current row, which shows the user where the
    // value is.
    SelectRows({row});
    Rows().current = row;
    return true;
}

void VoskDataFileDocument::Find() {
    std::int64_t row = 0, observation = 0;
    // The dialog does the searching through this callback, so the row is already selected in the
    // list when it returns.
    if (!AskAndFindValue([this](double v, std::int64_t& r, std::int64_t& o) { return FindValueInList(v, r, o); }, row,
                         observation))
        return;
    auto* editor = new DataEditDocument(list_, this);
    if (!editor->LoadEntry(list_.RowEntry(row))) {
        editor->Destroy();
        return;
    }
    editor->StartEditingSeries();
    // Observations count from 1 within the series: with first at 0, observation 5 is position 4.
    editor->MoveCurrentTo(editor->first + observation - 1);
    editor->BringToFront();
}

void VoskDataFileDocument::ActivateCell(std::int64_t, std::int64_t) {
    EditCommand();
}

int VoskDataFileDocument::Destroy() {
    // Closing goes through the question about saving, asked for when there are changes.
    return QuerySave(IsModified() ? 1 : 0);
}

void VoskDataFileDocument::OnActivate() {
    EHybridDocument::OnActivate();
    // The toolbar has just shown every button enabled.
    for (ToolbarButton& b : buttons_) b.state |= kButtonEnabled;
    SyncButtons();
    LastActiveWindow() = this;
    // A series editor hands its edits to the list while this window is elsewhere.
    if (list_.changed) Refilter();
}

int VoskDataFileDocument::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* window = Window();
    EApplication* app = EApplication::Instance();
    if (!window || !app) return 0;
    // Entries numbered -1 are separators. The three k...Item commands are handled right here,
    // because the frame does not know them.
    const std::vector<plat::PopupItem> items = {
        {Cmd::Cut, "Cut", CanCut() != 0},             {Cmd::Copy, "Copy", CanCopy() != 0},
        {Cmd::Paste, "Paste", CanPaste() != 0},       {Cmd::Delete, "Delete", CanDelete() != 0},
        {Cmd::SelectAll, "Select All", true},         {-1, "", false},
        {Cmd::Export, "Export", true},                {Cmd::ExportCatalog, "Export Catalog", true},
        {-1, "", false},                              {kRenameItem, "Rename...", CanDelete() != 0},
        {kRedateItem, "Redate...", CanDelete() != 0}, {kY2KItem, "Y2K Update", CanDelete() != 0},
    };
    int chosen = 0;
    plat::GuiCall([&] { chosen = window->PopupMenu(items, plat::PointX(point), plat::PointY(point)); });
    if (chosen == kRenameItem) {
        RenameSelected();
    } else if (chosen == kRedateItem) {
        RedateSelected();
    } else if (chosen == kY2KItem) {
        Y2KUpdate();
    } else if (chosen == Cmd::ExportCatalog) {
        std::string path;
        int format = 0;
        if (AskExportFile(path, format)) {
            // The catalog is limited to the selected series if there are any, otherwise it covers
            // the list.
            TakeSelection();
            const std::string bytes = ExportTableBytes(CatalogTable(list_, list_.SelectedCount() > 0), format);
            std::ofstream(path, std::ios::binary) << bytes;
        }
    } else if (chosen == Cmd::Export) {
        Export();
    } else if (chosen > 0 && app->Frame() && app->Frame()->onCommand) {
        // The remaining choices take the same way as the frame's menu commands.
        app->Frame()->onCommand(chosen);
    }
    return 1;
}

void VoskDataFileDocument::UpdateEditMenu() {
    // The items below depend on the selected count, so the rows are brought up to date first.
    if (list_.changed) Refilter();
    EHybridDocument::UpdateEditMenu();
    EApplication* app = EApplication::Instance();
    if (!app) return;
    // These two commands get texts of their own while a data window is in use; a null text goes
    // with the others.
    const std::string import = "Import...", reset = "Reset List...";
    for (const int command : {Cmd::NewTextWindow, Cmd::Open, Cmd::SaveAs, Cmd::Export})
        app->SetMenuItem(command, 1, nullptr, -1);
    app->SetMenuItem(Cmd::Save, IsModified() && !IsReadOnly() ? 1 : 0, nullptr, -1);
    app->SetMenuItem(Cmd::Merge, IsReadOnly() ? 0 : 1, &import, -1);
    app->SetMenuItem(Cmd::ChangeLayout, 1, &reset, -1);
    app->SetMenuItem(Cmd::Cut, CanCut(), nullptr, -1);
    app->SetMenuItem(Cmd::Delete, CanDelete(), nullptr, -1);
    app->SetMenuItem(Cmd::Copy, CanCopy(), nullptr, -1);
    app->SetMenuItem(Cmd::Paste, CanPaste(), nullptr, -1);
    const int views = list.selectedCount > 0 ? 1 : 0;
    for (const int command : {Cmd::TimeSeriesGraph, Cmd::Histogram, Cmd::BoxPlot, Cmd::Autocorrelations, Cmd::Statistics})
        app->SetMenuItem(command, views, nullptr, -1);
}

ToolbarTable* VoskDataFileDocument::GetToolbarButtons() {
    SyncButtons();
    return &buttons_;
}

void VoskDataFileDocument::SyncButtons() {
    const bool writable = !IsReadOnly();
    for (ToolbarButton& b : buttons_) {
        // Gaps and the closing entry carry no command and have no state to keep.
        if (b.command <= 0) continue;
        bool on = true;
        // The numbers are those of DataListButtons and OnCommand: undo 5, redo 6, import 7, new
        // series 9 and rename 10. From 11 up are the views, which need a selection, as does copy,
        // 3.
        if (b.command == 5) on = writable && CanUndo() != 0;
        else if (b.command == 6) on = writable && CanRedo() != 0;
        else if (b.command == 7 || b.command == 9) on = writable;
        else if (b.command == 10) on = writable && list.selectedCount > 0;
        else if (b.command >= 11 || b.command == 3) on = list.selectedCount > 0;
        const std::int32_t state = on ? kButtonEnabled : 0;
        // Buttons already in the right state are left alone, so the toolbar is not marked for work
        // it does not need.
        if ((b.state & kButtonEnabled) == state) continue;
        b.state = (b.state & ~kButtonEnabled) | state;
        b.synced = 0;
        // Raises the level of work due, without lowering a higher one already set.
        toolbarDirty = std::max(toolbarDirty, 2);
    }
}

void VoskDataFileDocument::OnSelectionEmptied() {
    menusDirty = 1;
    // Copy, Rename and the views follow whether rows are selected at once.
    SyncButtons();
    // The toolbar is shared, so it is updated at once only while it shows this window's buttons;
    // otherwise the mark stays for later.
    if (toolbarDirty && TheToolBar().Shown() == &buttons_) {
        TheToolBar().UpdateButtonStates(2);
        toolbarDirty = 0;
    }
}

void VoskDataFileDocument::OnMessage(int message, std::int64_t argument) {
    // The states follow the list (read-only, selection, undo steps) before the toolbar
    // shows them after a menu refresh.
    if (message == 1027) SyncButtons();
    EHybridDocument::OnMessage(message, argument);
}

int VoskDataFileDocument::DoDocumentCommand(int command) {
    OnCommand(static_cast<std::uint64_t>(command), 0);
    return 1;
}

void VoskDataFileDocument::OnCommand(std::uint64_t code, std::int64_t flags) {
    const bool writable = !IsReadOnly();
    switch (code) {
        case 1: SelectAll(); break;
        case 2: ChangeLayout(); break;
        case 3: Copy(); break;
        case 4: Find(); break;
        // The writable tests repeat the button states because commands also come in through
        // DoDocumentCommand, where no button stands in the way.
        case 5: if (writable) Undo(); break;
        case 6: if (writable) Redo(); break;
        case 7: if (writable) Merge(); break;
        case 8: Export(); break;
        case 9: if (writable) NewSeries(); break;
        case 10: if (writable) RenameSelected(); break;
        case 11: DoViewCommand(Cmd::TimeSeriesGraph); break;
        case 12: DoViewCommand(Cmd::Histogram); break;
        case 13: DoViewCommand(Cmd::BoxPlot); break;
        case 14: DoViewCommand(Cmd::Statistics); break;
        case 15: DoViewCommand(Cmd::Autocorrelations); break;
        default: EHybridDocument::OnCommand(code, flags); break;
    }
    // Set after each command, handled or not, since nearly all of them can change the selection,
    // the undo steps or the entries.
    toolbarDirty = 1;
    menusDirty = 1;
}

void VoskDataFileDocument::RenameSelected() {
    if (IsReadOnly()) return;
    TakeSelection();
    // The list calls this back with a record to rename, and only an OK in the dialog, answer 1,
    // accepts it.
    list_.RenameSelected([this](DataEntry& record) { return RunRenameDialog(list_, record) == 1; });
    Refilter();
}

bool VoskDataFileDocument::AskRedate(const DataEntry& first, CalendarInfo& calendar) {
    // The dialog fills a copy, so after Cancel the caller's calendar is untouched.
    CalendarInfo chosen = first.calendar;
    DateDialogClass dialog(first.name.c_str(), first.calendar, &chosen);
    if (dialog.RunModal() != 1) return false;
    calendar = chosen;
    return true;
}

void VoskDataFileDocument::RedateSelected() {
    if (IsReadOnly()) return;
    TakeSelection();
    const std::vector<std::int64_t> chosen = list_.SelectedEntries();
    if (chosen.empty()) return;
    CalendarInfo calendar;
    // The dialog starts from the first selected series, but the calendar it gives is applied to
    // the whole selection.
    if (!AskRedate(list_.Entry(chosen.front()), calendar)) return;
    list_.RedateSelected(calendar);
    Refilter();
}

void VoskDataFileDocument::Y2KUpdate() {
    if (IsReadOnly()) return;
    TakeSelection();
    list_.Y2KUpdate();
    Refilter();
}

void VoskDataFileDocument::NewSeries() {
    if (IsReadOnly()) return;
    auto* editor = new DataEditDocument(list_, this);
    // Entry -1 asks for the dates of a new series; a Cancel there ends with the editor destroyed
    // and the list unchanged.
    if (!editor->LoadEntry(-1)) {
        editor->Destroy();
        return;
    }
    editor->StartEditingSeries();
    editor->BringToFront();
}

// ---- dragging series between data windows ----

int VoskDataFileDocument::HandleMouse(int kind, int keys, std::int64_t point) {
    // With Shift or Ctrl held, a press changes the selection at once and goes straight to the
    // grid.
    const bool plain = (keys & (plat::kMouseShift | plat::kMouseControl)) == 0;
    if (kind == 1) {
        std::int64_t row = 0, column = 0;
        // A press on a selected row is held back. Passed on at once, it would reduce a selection
        // of several rows to one before they could be dragged.
        const bool onSelection = plain && CellAtPoint(point, row, column) && row >= 0 && row < list.count &&
                                 (list.entries[static_cast<std::size_t>(row)].flags & kItemSelected);
        TrackDrag(1, point);
        if (onSelection) {
            // Kept for a drag; without one the release selects as a click would.
            pendingClick = 1;
            pressKeys = keys;
            return 1;
        }
    } else if (kind == 0 && (pendingClick || dragging)) {
        TrackDrag(0, point);
        return 1;
    } else if (kind == 3 && (pendingClick || dragging)) {
        const bool dragged = FinishDrag();
        // Kept before the replay below, which runs the grid's own mouse handling.
        const int keysAtPress = pressKeys;
        const bool click = !dragged && pendingClick;
        pendingClick = 0;
        if (click) {
            // No drag came of it, so the press held back is now played to the grid, followed by
            // its release, both at the point where the button went down.
            EHybridDocument::HandleMouse(1, keysAtPress, pressPoint);
            EHybridDocument::HandleMouse(3, keysAtPress, pressPoint);
        }
        return 1;
    }
    return EHybridDocument::HandleMouse(kind, keys, point);
}

int VoskDataFileDocument::StartItems() {
    TakeSelection();
    dragged_.clear();
    // The entry numbers are fixed when the drag starts, so NextItem hands out the same set
    // whatever happens to the selection meanwhile.
    for (const std::int64_t number : list_.SelectedEntries()) dragged_.push_back(static_cast<std::uint64_t>(number));
    dragIndex_ = 0;
    return dragged_.empty() ? 0 : kSeriesRecordsKind;
}

bool VoskDataFileDocument::NextItem(std::uint64_t& item) {
    if (dragIndex_ >= dragged_.size()) return false;
    item = dragged_[dragIndex_++];
    return true;
}

int VoskDataFileDocument::CanAcceptDrop(int kind, const void* data) {
    // A window refuses its own series, recognized by the list pointer, and a read-only window
    // refuses all.
    return kind == kSeriesRecordsKind && data && data != &list_ && !IsReadOnly() ? 1 : 0;
}

int VoskDataFileDocument::DropItem(int kind, std::int64_t, std::uint64_t item) {
    DataEntry record;
    if (kind != kSeriesRecordsKind || !DraggedSeriesRecord(this, item, record)) return 0;
    // The undo action opens with the first item that really arrives, so a drop that brings nothing
    // leaves no empty step. EndDrop closes it.
    if (!dropOpen_) {
        list_.BeginAction("Drop");
        dropOpen_ = true;
    }
    // The same limit of 16 characters in capitals that AddSeries applies.
    if (record.name.size() > 16) record.name.resize(16);
    for (char& c : record.name) c = lexical::UpperChar(c);
    list_.AddEntryFrom(record);
    return 1;
}

int VoskDataFileDocument::EndDrop(int, std::uint64_t) {
    // Runs once for the whole drop, which makes all its series one undo step.
    if (dropOpen_) list_.EndAction();
    dropOpen_ = false;
    Refilter();
    return 1;
}

// ---- the grid ----

void VoskDataFileDocument::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = list_.RowCount();
    columns = kColumns;
}

int VoskDataFileDocument::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    text.clear();
    format.alignment = column == 1 ? 1 : 0;
    format.spanEnd = kSpanNone;
    // Text and format are already reset at this point, so a cell outside the list comes back
    // blank.
    if (row < 0 || row >= list_.RowCount() || column < 0 || column >= kColumns) return kCellEmpty;
    const DataEntry& e = list_.Entry(list_.RowEntry(row));
    switch (column) {
        case 0: text = e.name; break;
        case 1: text = std::to_string(e.count); break;
        case 2: text = std::string(1, FrequencyLetter(e.calendar)); break;
        case 3: text = EntryDatesText(e); break;
        default: text = e.comment1; break;
    }
    return kCellOrdinary;
}

int VoskDataFileDocument::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    text = column >= 0 && column < kColumns ? kColumnNames[column] : "";
    alignment = 0;
    return 1;
}

int VoskDataFileDocument::ColumnWidth(std::int64_t column) {
    const int chars = column >= 0 && column < kColumns ? kColumnChars[column] : 10;
    // Room for the characters plus 8: the name column with an 8 wide character gets 16 * 8 + 8 =
    // 136. The 8 also stands in while the character width is not known.
    return chars * (charWidth > 0 ? charWidth : 8) + 8;
}

int VoskDataFileDocument::GetCellValue(std::int64_t row, std::int64_t column, double& value) {
    if (column == 1 && row >= 0 && row < list_.RowCount()) {
        value = static_cast<double>(list_.Entry(list_.RowEntry(row)).count);
        return 1;
    }
    // Only the Obs column holds numbers; elsewhere the value is 0 and the result -2 says not to
    // use it.
    value = 0;
    return -2;
}

std::int64_t VoskDataFileDocument::ColumnCount(int) {
    return kColumns;
}

void VoskDataFileDocument::GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) {
    const bool known = column >= 0 && column < kColumns;
    name = known ? kColumnNames[column] : "";
    format.width = known ? kColumnChars[column] : 10;
    format.alignment = column == 1 ? 1 : 0;
    format.decimals = 0;
}

void VoskDataFileDocument::GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                                   CellFormat& format) {
    value = 0;
    // Cells are text for the export unless GetCellValue confirms a number, so a row outside the
    // list stays text even in the Obs column.
    kind = kExportText;
    GetCellText(row, column, text, format);
    if (column == 1 && GetCellValue(row, column, value) == 1) kind = kExportInteger;
}
