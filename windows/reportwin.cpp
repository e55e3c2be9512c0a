/*
 * Shows a report in a read-only grid window and carries out its commands: export, print, copy,
 * paste, import and layout. Each window owns a private copy of its report, from which the grid and
 * the exports draw their cells. Table files, TeX text and pasted tables are handled in engine jobs
 * that hold their own data, and a pasted table comes back to the window through a GUI call. Apart
 * from the windows, a mutex-guarded list keeps the latest reports and feeds the Report Windows
 * submenu. InstallReportWindows connects both the list and the windows to the report hooks.
 */
#include "windows/reportwin.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/errors.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"

namespace {

// The pictures of the seven toolbar buttons, with their tool tips.
constexpr std::uint16_t kFirstReportBitmap = 4101;
constexpr const char* kButtonTips[] = {"Save", "Print", "Select All", "Copy", "Copy as TeX table", "Export",
                                       "Change Layout"};

// Button i carries picture 4101 + i and command i + 1, so the seventh, Change Layout, arrives in
// DoDocumentCommand as 7. The entry with command -1 ends the table.
ToolbarTable ReportButtons() {
    ToolbarTable t;
    for (int i = 0; i < 7; ++i) {
        ToolbarButton b;
        b.bitmap = static_cast<std::uint16_t>(kFirstReportBitmap + i);
        b.command = i + 1;
        t.push_back(b);
    }
    ToolbarButton end;
    end.command = -1;
    t.push_back(end);
    return t;
}

}  // namespace

// ---- the window ----

EReport::EReport()
    : ERectGridDocument(0, kDisplayNoEditor, 1),
      report_(NewLockedReportCopy(nullptr)),
      buttons_(ReportButtons()),
      self_(std::make_shared<EReport*>(this)) {
    SetReadOnly(1);
}

// The window works on its own copy, so the caller keeps ownership of the report passed in. Columns
// are fitted before the extents are computed, since the extents rest on the column widths.
EReport::EReport(const SPREADREPORT& report)
    : ERectGridDocument(0, kDisplayNoEditor, 1),
      report_(NewLockedReportCopy(&report)),
      buttons_(ReportButtons()),
      self_(std::make_shared<EReport*>(this)) {
    SetReadOnly(1);
    FitReportColumns(*report_);
    SetTitle(ReportTitleOf(report).c_str());
    if (EDocumentMaster* master = TheDocumentMaster()) master->listChanged = 1;
    UpdateExtents();
}

// Setting the shared cell to null comes first: a paste job still under way holds the same cell and
// learns from it that the window is gone. Only then is the report freed.
EReport::~EReport() {
    *self_ = nullptr;
    DeleteReportCopy(report_);
    report_ = nullptr;
}

// To be called after the cells of the report have changed: widths first, then the extents, then
// the repaint.
void EReport::Refresh() {
    FitReportColumns(*report_);
    UpdateExtents();
    InvalidateAll();
}

void EReport::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = ReportRowsUsed(*report_);
    columns = ReportColumnsUsed(*report_);
}

// Both ends are inclusive, so a report with no rows gives a last row of -1.
void EReport::GetTableRange(TableCell& first, TableCell& last) {
    first = {0, 0};
    last = {ReportRowsUsed(*report_) - 1, ReportColumnsUsed(*report_) - 1};
}

// Fills in the format even for a cell that is not displayed; such a cell gets empty text and the
// result -1.
int EReport::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    const ReportCellView cell = ViewReportCell(*report_, row, column);
    format.selected = selection.HasSelection() && selection.IsSelected({row, column}) ? 1 : 0;
    format.alignment = cell.alignment;
    format.decimals = cell.decimals;
    format.spanEnd = cell.spanEnd;
    if (!cell.displayed) {
        text.clear();
        return -1;
    }
    text = cell.text;
    return kCellOrdinary;
}

int EReport::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    const ReportColumnView c = ViewReportColumn(*report_, column);
    text = c.header;
    alignment = c.headerAlignment;
    return 1;
}

// The width in characters is held between 1 and 1000 before it is measured with the column's own
// letter. One character of margin is added, or 8 pixels while charWidth is not yet set.
int EReport::ColumnWidth(std::int64_t column) {
    const ReportColumnView c = ViewReportColumn(*report_, column);
    const int margin = charWidth > 0 ? charWidth : 8;
    return TextWidth(static_cast<int>(std::clamp<std::int64_t>(c.width, 1, 1000)), c.letter) + margin;
}

// The result is 1 only for a number that is not missing, otherwise -2. The value is stored in both
// cases, so callers must look at the result first.
int EReport::GetCellValue(std::int64_t row, std::int64_t column, double& value) {
    const ReportCellView cell = ViewReportCell(*report_, row, column);
    value = cell.value;
    return (cell.kind == ReportCellView::kReal || cell.kind == ReportCellView::kInteger) && !cell.missing ? 1 : -2;
}

// ---- exports ----

std::int64_t EReport::RowCount(int selectionOnly) {
    // Lines in printLines_ switch all the export methods to another table: one text column with a
    // row for each printed line. Print fills them for the length of its run; at other times the
    // report's cells are exported.
    if (!printLines_.empty()) return static_cast<std::int64_t>(printLines_.size());
    // The selection is inclusive at both ends: rows 3 to 5 count as 3.
    if (selectionOnly && selection.HasSelection()) return selection.last.row - selection.first.row + 1;
    return ReportRowsUsed(*report_);
}

std::int64_t EReport::ColumnCount(int selectionOnly) {
    if (!printLines_.empty()) return 1;
    if (selectionOnly && selection.HasSelection()) return selection.last.column - selection.first.column + 1;
    return ReportColumnsUsed(*report_);
}

// Row numbers are those of the whole report, also when only the selection is exported: with rows 3
// to 5 selected, row 0 is left out and row 3 is the first one taken.
int EReport::IsRowIncluded(int selectionOnly, std::int64_t row) {
    if (!printLines_.empty()) return row >= 0 && row < static_cast<std::int64_t>(printLines_.size());
    if (row < 0 || row >= ReportRowsUsed(*report_)) return 0;
    return !(selectionOnly && selection.HasSelection() && (row < selection.first.row || row > selection.last.row));
}

int EReport::IsColumnIncluded(int selectionOnly, std::int64_t column) {
    if (!printLines_.empty()) return column == 0;
    if (column < 0 || column >= ReportColumnsUsed(*report_)) return 0;
    return !(selectionOnly && selection.HasSelection() &&
             (column < selection.first.column || column > selection.last.column));
}

void EReport::GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) {
    if (!printLines_.empty()) {
        std::size_t widest = 1;
        for (const std::string& line : printLines_) widest = std::max(widest, line.size());
        name.clear();
        format = ExportColumnFormat{};
        // Wide enough for the longest line, at least 1 and at most 1000 characters; a report
        // column below is limited to 255.
        format.width = static_cast<int>(std::min<std::size_t>(widest, 1000));
        return;
    }
    const ReportColumnView c = ViewReportColumn(*report_, column);
    name = c.header;
    format.width = static_cast<int>(std::clamp<std::int64_t>(c.width, 1, 255));
    format.fill = ' ';
    format.alignment = c.letter == '0' ? 1 : 0;
    format.decimals = c.decimals;
}

// Row and column are positions in the whole report, as in IsRowIncluded. The kind tells the
// exporter whether to take the value or the text.
void EReport::GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                      CellFormat& format) {
    if (!printLines_.empty()) {
        text = row >= 0 && row < static_cast<std::int64_t>(printLines_.size()) ? printLines_[static_cast<size_t>(row)] : "";
        value = 0;
        kind = kExportText;
        format.alignment = 0;
        return;
    }
    const ReportCellView cell = ViewReportCell(*report_, row, column);
    format.alignment = cell.alignment;
    format.decimals = cell.decimals;
    value = cell.value;
    text = cell.kind == ReportCellView::kEmpty ? "" : cell.text;
    switch (cell.kind) {
        case ReportCellView::kInteger: kind = kExportInteger; break;
        // A missing real gets a kind of its own, so that its stored value is not exported as an
        // ordinary number.
        case ReportCellView::kReal: kind = cell.missing ? kExportMissing : kExportNumber; break;
        default: kind = kExportText; break;
    }
}

int EReport::SaveAs() { return ExportUnder("Save Report As"); }

int EReport::Export() { return ExportUnder("Export Report"); }

// While ExportUnder holds a chosen path, the question is answered from it and the user is not
// asked a second time.
bool EReport::AskExportFile(std::string& path, int& format) {
    if (chosenPath_.empty()) return EExportDocument::AskExportFile(path, format);
    path = chosenPath_;
    format = chosenFormat_;
    return true;
}

// Asks for the file once, then takes one of two ways. Formats that are not report table formats go
// through the general export, which reads the cells through the methods above. Report table
// formats are written from a copy of the report in an engine job; there the result 1 means the job
// was handed over, not that the file was written.
int EReport::ExportUnder(const char* prompt) {
    exportPrompt_ = prompt;
    std::string path;
    int format = LastExportFormat();
    if (!EExportDocument::AskExportFile(path, format)) return 0;
    if (!IsReportTableFormat(format)) {
        chosenPath_ = path;
        chosenFormat_ = format;
        const int written = ExportToFile();
        // An empty path is the sign that nothing has been chosen, so it must be cleared or the
        // next export would reuse this file without asking.
        chosenPath_.clear();
        return written;
    }
    LastExportFormat() = format;
    int selectionOnly = 0;
    if (HasExportSelection()) selectionOnly = UICallbacks().AskYesNo("Selection Only?", 1);
    SPREADREPORT* copied = selectionOnly ? NewReportBlockCopy(*report_, selection.first.row, selection.last.row,
                                                              selection.first.column, selection.last.column)
                                         : NewLockedReportCopy(report_);
    if (!copied) return 0;
    // The job shares ownership of the copy, which therefore lives until the job is done, even if
    // the window has changed or closed by then. The deleter is needed because the copy must be
    // released by DeleteReportCopy.
    std::shared_ptr<SPREADREPORT> block(copied, DeleteReportCopy);
    auto job = [block, format, path] {
        struct Work {
            SPREADREPORT* report;
            int format;
            const std::string* path;
        } work{block.get(), format, &path};
        // The callback captures nothing, so its inputs travel through the context pointer. Work
        // may stay on the stack because the call has ended before the job returns.
        RunInDialogErrorMode(
            [](void* context) {
                auto& w = *static_cast<Work*>(context);
                WriteReportFile(*w.report, w.format, *w.path);
            },
            &work, [](const char* line) { UICallbacks().Alert(line); });
    };
    // Without an application object the job runs at once on the calling thread.
    if (EApplication* app = EApplication::Instance()) app->RunEngineJob(job);
    else job();
    return 1;
}

// ---- commands ----

int EReport::DoDocumentCommand(int button) {
    switch (button) {
        case 7: ChangeLayout(); return 1;
        default: return DoGridCommand(button);
    }
}

// The menu only records the choice; the command runs after the GUI call has ended, so a dialog it
// opens does not sit inside the menu's own loop. A dismissed menu leaves chosen at 0 and runs
// nothing.
int EReport::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* w = Window();
    if (!w) return 0;
    int chosen = 0;
    plat::GuiCall([&] {
        QMenu menu;
        const std::pair<int, const char*> items[] = {{Cmd::Copy, "Copy"},
                                                     {Cmd::CopySpecial, "Copy->TeX"},
                                                     {Cmd::SelectAll, "Select All"},
                                                     {0, nullptr},
                                                     {Cmd::Print, "Print"},
                                                     {Cmd::Export, "Export"},
                                                     {Cmd::ChangeLayout, "Reformat"},
                                                     {Cmd::Merge, "Import Data..."}};
        for (const auto& [command, text] : items) {
            // The import entry appears only once an import operation has been installed, the same
            // test that Merge and UpdateEditMenu make.
            if (command == Cmd::Merge && !ReportImportOperation) continue;
            if (!command) {
                menu.addSeparator();
                continue;
            }
            menu.addAction(text)->setData(command);
        }
        if (const QAction* a = menu.exec(w->View()->mapToGlobal(QPoint(plat::PointX(point), plat::PointY(point)))))
            chosen = a->data().toInt();
    });
    if (chosen) RunCommand(chosen);
    return 1;
}

// Sets the state of the shared menu commands for a report window: reading, exporting and pasting
// are on, while text editing, searching and the quick views are off.
void EReport::UpdateEditMenu() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    const std::string tex = "Copy as TeX";
    const std::string layout = "Change Layout";
    for (const int c : {Cmd::Close, Cmd::SaveAs, Cmd::Export, Cmd::Print, Cmd::Copy, Cmd::CopySpecial, Cmd::SelectAll})
        app->SetMenuItem(c, 1, nullptr, -1);
    app->SetMenuItem(Cmd::CopySpecial, 1, &tex, -1);
    app->SetMenuItem(Cmd::ChangeLayout, 1, &layout, -1);
    // A table pasted from the clipboard is inserted at the current cell.
    app->SetMenuItem(Cmd::Paste, 1, nullptr, -1);
    const std::string import = "Import Data...";
    app->SetMenuItem(Cmd::Merge, ReportImportOperation ? 1 : 0, &import, -1);
    for (const int c : {Cmd::Save, Cmd::Cut, Cmd::Delete, Cmd::Find, Cmd::FindNext, Cmd::Replace})
        app->SetMenuItem(c, 0, nullptr, -1);
    for (const int c : kQuickViewCommands) app->SetMenuItem(c, 0, nullptr, -1);
}

// An empty report is left alone, since its last row or column would be -1.
void EReport::SelectAll() {
    if (ReportRowsUsed(*report_) <= 0 || ReportColumnsUsed(*report_) <= 0) return;
    SelectBlock(0, 0, ReportRowsUsed(*report_) - 1, ReportColumnsUsed(*report_) - 1);
    menusDirty = 1;
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
}

// With nothing selected the whole report is selected and laid out. Returns 0, with the cells
// unchanged, for an empty report or a cancelled dialog.
int EReport::ChangeLayout() {
    if (!selection.HasSelection()) {
        if (ReportRowsUsed(*report_) <= 0 || ReportColumnsUsed(*report_) <= 0) return 0;
        SelectBlock(0, 0, ReportRowsUsed(*report_) - 1, ReportColumnsUsed(*report_) - 1);
    }
    const std::int64_t r1 = selection.first.row, r2 = selection.last.row;
    const std::int64_t c1 = selection.first.column, c2 = selection.last.column;
    // -1 stands for a value not given and shows as an empty field. The dialog writes its answers
    // back into the same two variables.
    int width = -1, decimals = -1;
    BlockPictureWidths(*report_, r1, r2, c1, c2, width, decimals);
    if (!RunReportFormatDialog(width, decimals)) return 0;
    ApplyReportLayout(*report_, r1, r2, c1, c2, width, decimals);
    UpdateExtents();
    InvalidateAll();
    return 1;
}

// Turns the selection, or the whole report, into text lines and prints those through the export
// methods, which see printLines_ and serve one column. The copy is needed only to make the lines,
// so it is freed before printing starts.
void EReport::Print() {
    SPREADREPORT* printed = selection.HasSelection()
                                ? NewReportBlockCopy(*report_, selection.first.row, selection.last.row,
                                                     selection.first.column, selection.last.column)
                                : NewLockedReportCopy(report_);
    if (!printed) return;
    printLines_ = ReportTextLines(*printed);
    DeleteReportCopy(printed);
    // An empty list would mean ordinary export of the cells, so a report without text prints one
    // blank line instead.
    if (printLines_.empty()) printLines_.emplace_back();
    EExportDocument::Print();
    // Until this is cleared, any export would still give the printed lines rather than the report.
    printLines_.clear();
}

// The TeX text is made in an engine job from a copy of the selection or of the whole report, so
// the job does not touch the window or its table.
void EReport::CopySpecial() {
    SPREADREPORT* copied = selection.HasSelection()
                               ? NewReportBlockCopy(*report_, selection.first.row, selection.last.row,
                                                    selection.first.column, selection.last.column)
                               : NewLockedReportCopy(report_);
    if (!copied) return;
    std::shared_ptr<SPREADREPORT> block(copied, DeleteReportCopy);
    auto job = [block] {
        struct Work {
            SPREADREPORT* report;
            std::string text;
        } work{block.get(), {}};
        const bool written = RunInDialogErrorMode(
            [](void* context) {
                auto& w = *static_cast<Work*>(context);
                w.text = ReportTexText(*w.report);
            },
            &work, [](const char* line) { UICallbacks().Alert(line); });
        // The clipboard is opened only after the text is complete; when writing it fails, the
        // earlier contents stay.
        if (!written) return;
        EClipboard clipboard;
        if (!clipboard.Open()) {
            UICallbacks().Alert(kClipboardBusyText);
            return;
        }
        clipboard.Empty();
        clipboard.SetText(work.text);
        clipboard.Close();
    };
    if (EApplication* app = EApplication::Instance()) app->RunEngineJob(job);
    else job();
}

// Works in three steps: the clipboard's bytes are taken here, an engine job turns them into a
// table, and a GUI call inserts that table. The window may close between the steps, so the job
// holds no direct pointer to it.
void EReport::Paste() {
    {
        // The probe exists only inside these braces, so it is gone before TakeClipboardTable reads
        // the clipboard.
        EClipboard probe;
        if (!probe.Open()) {
            UICallbacks().Alert(kClipboardBusyText);
            return;
        }
    }
    // The clipboard's first readable format: WKS, then DIF, then text.
    struct Work {
        std::string bytes;
        int code = 0;
        PastedTable table;
        bool read = false;
        std::int64_t row = 0, column = 0;
    };
    // Shared with the job, which may still need it after Paste has returned.
    auto work = std::make_shared<Work>();
    work->code = TakeClipboardTable(work->bytes);
    if (!work->code) return;
    // Without a current cell the position is negative, and the table goes in at row 0 or column 0.
    // The place is fixed now, so moving the cursor while the job runs does not shift the paste.
    work->row = std::max<std::int64_t>(Rows().current, 0);
    work->column = std::max<std::int64_t>(Columns().current, 0);
    const std::shared_ptr<EReport*> self = self_;
    // The readers are the engine's: they run on its side, and the window takes the table.
    auto job = [work, self] {
        work->read = RunInDialogErrorMode(
            [](void* context) {
                auto& w = *static_cast<Work*>(context);
                w.table = ReadPastedTable(w.bytes, w.code);
            },
            work.get(), [](const char* line) { UICallbacks().Alert(line); });
        if (!work->read || work->table.rows == 0) return;
        plat::GuiCall([&] {
            // The cell is read on the GUI thread, just before use; the destructor sets it to null,
            // and then the table is dropped.
            EReport* window = *self;
            if (!window) return;
            InsertPastedTable(*window->report_, work->table, work->row, work->column);
            window->Refresh();
        });
    };
    if (EApplication* app = EApplication::Instance()) app->RunEngineJob(job);
    else job();
}

// Null until an import operation is installed. It returns nonzero when it has changed the report.
int (*ReportImportOperation)(EReport& report) = nullptr;

int EReport::Merge() {
    if (!ReportImportOperation) return 0;
    const int taken = ReportImportOperation(*this);
    if (taken) {
        // The old selection referred to cells of the replaced table, so it is dropped before the
        // new one is measured and drawn.
        ClearSelection();
        Refresh();
    }
    return taken;
}

void VoskReport::OnMessage(int message, std::int64_t argument) {
    // Message 1025 closes the window and goes no further; every other message takes the ordinary
    // path.
    if (message == 1025) {
        Close();
        return;
    }
    EReport::OnMessage(message, argument);
}

// ---- remembered reports ----

namespace {

// The list owns its entries, each to be released with DeleteReportCopy. The mutex must be held for
// any access, since reports are added from any thread.
struct RememberedReports {
    std::mutex mutex;
    std::vector<SPREADREPORT*> entries;  // oldest first
};

RememberedReports& Remembered() {
    static RememberedReports list;
    return list;
}

// Brings the Report Windows submenu up to date: position p restores the report p + 1
// places from the newest (GUI thread).
void RebuildReportWindowsMenu() {
    // Menus belong to the GUI thread: the interpreter's side reaches here through GuiCall.
    assert(plat::IsGuiThread());
    // Without an application, a frame or the submenu there is nothing to update; the list itself
    // is kept all the same.
    EApplication* app = EApplication::Instance();
    plat::FrameWindow* frame = app ? app->Frame() : nullptr;
    if (!frame) return;
    QMenu* popup = frame->Popup(Cmd::RestoreReport);
    if (!popup) return;
    // This call takes the list's mutex, which is not recursive, so the menu must not be rebuilt by
    // code that already holds it.
    const std::vector<ReportMenuItem> items = ReportWindowsMenuItems();
    popup->menuAction()->setText("Report Windows");
    for (std::size_t p = 0; p < items.size(); ++p) {
        const QList<QAction*> actions = popup->actions();
        QAction* a = nullptr;
        // Actions already in the submenu are reused by position and connected only once, when
        // made. The handler reads the command from the action when it is chosen, so a reused
        // action restores whichever entry was assigned to it last.
        if (p < static_cast<std::size_t>(actions.size())) {
            a = actions[static_cast<qsizetype>(p)];
        } else {
            a = popup->addAction(QString());
            QObject::connect(a, &QAction::triggered, frame, [frame, a] {
                if (frame->onCommand) frame->onCommand(a->data().toInt());
            });
        }
        a->setText(plat::ToQt(items[p].label));
        a->setData(items[p].command);
    }
    popup->menuAction()->setEnabled(!items.empty());
}

void RememberHook(const SPREADREPORT& report) { RememberReportCopy(report); }

void ShowInWindowHook(const SPREADREPORT& report, const char* title) { ShowReportInWindow(report, title); }

}  // namespace

// The copy is made before the lock is taken and the dropped report is freed after it, which keeps
// the locked part short.
void RememberReportCopy(const SPREADREPORT& report) {
    SPREADREPORT* copy = NewLockedReportCopy(&report);
    if (!copy) return;
    SPREADREPORT* evicted = nullptr;
    {
        RememberedReports& list = Remembered();
        std::lock_guard lock(list.mutex);
        if (list.entries.size() >= static_cast<std::size_t>(kRememberedReports)) {
            evicted = list.entries.front();
            list.entries.erase(list.entries.begin());
        }
        list.entries.push_back(copy);
    }
    DeleteReportCopy(evicted);
    // Must come after the lock is released: the rebuild runs on the GUI thread and takes the same
    // mutex, so holding it here would leave both waiting.
    plat::GuiCall(RebuildReportWindowsMenu);
}

std::vector<ReportMenuItem> ReportWindowsMenuItems() {
    RememberedReports& list = Remembered();
    std::lock_guard lock(list.mutex);
    std::vector<ReportMenuItem> items;
    const int newest = static_cast<int>(list.entries.size()) - 1;
    // Labels count from the newest entry, commands from the oldest. With three entries, the first
    // item is "&1" with command 27002 and the third is "&3" with command 27000.
    for (int p = 0; newest - p >= 0; ++p) {
        const int i = newest - p;
        char label[300];
        std::snprintf(label, sizeof label, "&%d %s", p + 1, ReportTitleOf(*list.entries[static_cast<std::size_t>(i)]).c_str());
        items.push_back({label, kRestoreReportCommand + i});
    }
    return items;
}

int RememberedReportCount() {
    RememberedReports& list = Remembered();
    std::lock_guard lock(list.mutex);
    return static_cast<int>(list.entries.size());
}

// The title is returned as a string of its own, made under the lock, so it stays valid if the
// entry is dropped later.
std::string RememberedReportTitle(int index) {
    RememberedReports& list = Remembered();
    std::lock_guard lock(list.mutex);
    if (index < 0 || index >= static_cast<int>(list.entries.size())) return {};
    return ReportTitleOf(*list.entries[static_cast<std::size_t>(index)]);
}

// The entries are moved out under the lock and freed outside it, so other threads at once see an
// empty list.
void ForgetRememberedReports() {
    std::vector<SPREADREPORT*> gone;
    {
        RememberedReports& list = Remembered();
        std::lock_guard lock(list.mutex);
        gone.swap(list.entries);
    }
    for (SPREADREPORT* r : gone) DeleteReportCopy(r);
}

// Index 0 is the oldest entry, matching the command minus kRestoreReportCommand. The lock ends
// with the block, before the window is brought to the front and the menus are updated.
VoskReport* RestoreReport(int index) {
    assert(plat::IsGuiThread());
    VoskReport* window = nullptr;
    {
        RememberedReports& list = Remembered();
        std::lock_guard lock(list.mutex);
        if (index < 0 || index >= static_cast<int>(list.entries.size())) return nullptr;
        // The window copies the entry while the list cannot change.
        window = new VoskReport(*list.entries[static_cast<std::size_t>(index)]);
    }
    window->BringToFront();
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    return window;
}

// The lambda refers to the caller's report and to the local window pointer, so this relies on
// GuiCall returning only after it has run. With a null title the window keeps the report's own.
VoskReport* ShowReportInWindow(const SPREADREPORT& report, const char* title) {
    VoskReport* window = nullptr;
    plat::GuiCall([&] {
        window = new VoskReport(report);
        if (title) window->SetTitle(title);
        window->BringToFront();
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    });
    return window;
}

void InstallReportWindows() {
    for (int i = 0; i < 7; ++i) RegisterToolbarTip(static_cast<std::uint16_t>(kFirstReportBitmap + i), kButtonTips[i]);
    // From here on, reports handed to the hooks go into the remembered list or into a window.
    SetReportWindowHooks(RememberHook, ShowInWindowHook);
}

// ---- Change Layout ----

std::string StepLayoutField(const std::string& text, int step, long minimum, bool& ok) {
    // Steps the text of a field up or down, where an empty field counts as the place just below
    // the minimum. With minimum 4, up from empty gives "4", up from "7" gives "8", and down from
    // "4" gives empty again. Text that is not a number comes back unchanged with ok false.
    ok = true;
    double value = 0;
    const int parsed = ParseNumberText(text.substr(0, 60).c_str(), &value, kNoBound, kNoBound, 0);
    if (parsed == -1) {
        ok = false;
        return text;
    }
    const bool empty = parsed == 1;
    if (empty && step > 0) return std::to_string(minimum);
    // The fraction is dropped, so 2.9 steps up to 3. The clamp comes before the conversion because
    // a double outside the range of long has no defined result, and it leaves room to add 1 even
    // to a 32-bit long.
    const long v = empty ? 0 : static_cast<long>(std::trunc(std::clamp(value, -1.0e9, 1.0e9)));
    if (step < 0 && v <= minimum) return {};
    return std::to_string(step < 0 ? v - 1 : v + 1);
}

namespace {

enum ReportFormatItem { kNumberWidth = 4, kNumberWidthSpin = 5, kDecimalWidth = 7, kDecimalWidthSpin = 8 };

// Holds references to the caller's two variables, which must outlive the dialog: OnInit shows them
// and OnClose writes the answers back.
class ReportFormatDialogClass : public EDialog {
public:
    ReportFormatDialogClass(int& width, int& decimals) : EDialog(Table()), width_(width), decimals_(decimals) {}

    // The table is passed to the base constructor before the dialog's own members exist, so it is
    // a static made on first use.
    static const dlg::DialogTable& Table() {
        using dlg::Kind;
        using dlg::Place;
        const dlg::LabelWidth label(60);
        static const dlg::DialogTable t(
            "Report Formatting",
            {{kNumberWidth, Kind::Edit, "Number Width", "numberWidth", Place::LabelBeside, label, dlg::Width(40)},
             {kNumberWidthSpin, Kind::Spin, "", "numberWidthSpin"},
             {kDecimalWidth, Kind::Edit, "Decimal Width", "decimalWidth", Place::LabelBeside, label, dlg::Width(40)},
             {kDecimalWidthSpin, Kind::Spin, "", "decimalWidthSpin"}});
        return t;
    }

    void OnInit() override {
        // A width of 0 counts as not given, but 0 decimals is a real choice, so only a negative
        // number leaves that field empty.
        SetItemText(kNumberWidth, width_ > 0 ? std::to_string(width_) : std::string());
        SetItemText(kDecimalWidth, decimals_ >= 0 ? std::to_string(decimals_) : std::string());
        FocusItem(kNumberWidth);
    }

    int OnItemEvent(int item, int, int step) override {
        if (item != kNumberWidthSpin && item != kDecimalWidthSpin) return 1;
        const int field = item == kNumberWidthSpin ? kNumberWidth : kDecimalWidth;
        bool ok = true;
        // The minimum is 4 for the width and 0 for the decimals, the same bounds that Validate
        // applies to typed numbers.
        const std::string stepped = StepLayoutField(ItemText(field, 60), step, item == kNumberWidthSpin ? 4 : 0, ok);
        if (!ok) {
            UICallbacks().Alert("Ill-Formatted Number");
            FocusItem(field);
            return 1;
        }
        SetItemText(field, stepped);
        return 1;
    }

    // Returns 1 to accept the fields and 0 to refuse them. One of the two may be blank, which
    // GetRealField reports as 1, but not both, since there would be nothing to apply.
    int Validate() override {
        double width = 0, decimals = 0;
        const int w = GetRealField(kNumberWidth, &width, 4, kNoBound, 0);
        if (w < 0) return 0;
        const int d = GetRealField(kDecimalWidth, &decimals, 0, kNoBound, 0);
        if (d < 0) return 0;
        if (w == 1 && d == 1) {
            plat::MessageBox("Either Number Width or Decimal Width is Needed", "Alert", plat::kBoxOk);
            FocusItem(kNumberWidth);
            return 0;
        }
        return 1;
    }

    // A width or precision above the longest text a cell holds is taken as that length.
    void OnClose() override {
        width_ = FieldValue(kNumberWidth);
        decimals_ = FieldValue(kDecimalWidth);
    }

    // Gives -1 for a blank or unreadable field, the same mark ChangeLayout starts with. Otherwise
    // the number is held between 0 and 255 and loses its fraction: 300 gives 255 and 6.7 gives 6.
    int FieldValue(int item) const {
        double value = 0;
        if (ParseNumberText(ItemText(item, 60).c_str(), &value, kNoBound, kNoBound, 0) != 0) return -1;
        return static_cast<int>(std::clamp(value, 0.0, 255.0));
    }

private:
    int& width_;
    int& decimals_;
};

}  // namespace

// True only when the dialog ends with 1; on false the caller should not use the two values, as
// ChangeLayout does not.
bool RunReportFormatDialog(int& width, int& decimals) {
    ReportFormatDialogClass dialog(width, decimals);
    return dialog.RunModal() == 1;
}

