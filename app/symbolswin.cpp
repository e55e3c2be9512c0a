/*
 * Shows the interpreter's global names in a read-only grid of name, type and value, from which
 * names can be deleted and real arrays opened for editing. The symbol table is read inside jobs
 * given to the interpreter thread, and the window works on a copied snapshot that SetRows
 * installs. A shared generation counter rises when names change; a window compares it with the
 * number it stored and refreshes when they differ. Refresh queues its job and returns, while
 * Delete and EditSelected wait for theirs.
 */
#include "app/symbolswin.h"

#include <algorithm>
#include <cstdio>

#include "app/interpreter.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/typeinfo.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "instructions/medithooks.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "windows/matrixwin.h"

namespace {

constexpr int kColumns = 3;
const char* const kHeaders[kColumns] = {"Name", "Type", "Value"};
const int kWidths[kColumns] = {16, 20, 15};

// Only compared for inequality with a window's stored number. Atomic because jobs on the
// interpreter thread raise it while windows read it.
std::atomic<int> namesGeneration{0};

// The range test relies on the kinds from kSymbolVariable to kSymbolFormal being consecutive and
// all holding data.
bool IsDataVariable(int kind) {
    return kind == kSymbolWorkspaceSeries || (kind >= kSymbolVariable && kind <= kSymbolFormal);
}

// A variable's value as the Value column shows it: an array's dimensions, an integer, a
// real; empty for anything else.
std::string ValueText(const SymbolEntry& e) {
    if (!IsDataVariable(e.kind) || !e.value) return {};
    // Zero-filled, so a value whose cast fails below comes out as empty text.
    char text[64] = {};
    const int kind = KindOf(e.type);
    // An array of 3 rows and 2 columns gives "3 x 2"; its elements are not shown.
    if (kind >= kKindVector && kind <= kKindMatrix) {
        if (const auto* array = dynamic_cast<const MATRIX*>(e.value))
            std::snprintf(text, sizeof text, "%lld x %lld", static_cast<long long>(array->rows),
                          static_cast<long long>(array->columns));
    } else if (e.type == kTypeInteger) {
        if (const auto* v = dynamic_cast<const ScalarValue*>(e.value)) {
            // The missing integer is an ordinary bit pattern and would otherwise print as a
            // number.
            if (v->integer == kIntegerMissing) std::snprintf(text, sizeof text, "NA");
            else std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v->integer));
        }
    } else if (e.type == kTypeReal) {
        if (const auto* v = dynamic_cast<const ScalarValue*>(e.value)) {
            // %g keeps six significant digits: 1234567 shows as 1.23457e+06.
            if (IsValidValue(v->real)) std::snprintf(text, sizeof text, "%g", v->real);
            else std::snprintf(text, sizeof text, "NA");
        }
    }
    return text;
}

}  // namespace

// Walks the chain of each hash slot and copies what it needs, so the rows stay valid after entries
// are deleted. Call it where the table cannot change meanwhile, as the jobs here do.
std::vector<SymbolRow> GlobalSymbolRows() {
    std::vector<SymbolRow> rows;
    const EHashTable& table = GlobalSymbols();
    for (int i = 0; i < table.SlotCount(); ++i)
        for (const SymbolEntry* e = table.Slot(i); e; e = e->next) {
            if (e->system || e->kind == kSymbolReserved || e->name[0] == ' ' || e->name[0] == 0) continue;
            SymbolRow row;
            // Room for 16 characters and the terminating zero.
            char name[17];
            NameToText16(name, e->name);
            row.name = name;
            row.kind = e->kind;
            row.type = SymbolKindText(*e);
            row.value = ValueText(*e);
            // Decided here so that CanEdit can answer from the snapshot without touching the
            // symbol table.
            row.realArray = IsDataVariable(e->kind) && IsArrayKind(KindOf(e->type)) && ElementOf(e->type) == kTypeReal;
            rows.push_back(std::move(row));
        }
    // Slot order follows the hash, so the rows are sorted to give a stable list.
    std::sort(rows.begin(), rows.end(), [](const SymbolRow& a, const SymbolRow& b) { return a.name < b.name; });
    return rows;
}

bool DeleteGlobalNames(const std::vector<std::string>& names) {
    // Only at the top level: a block being compiled or running may hold the entries.
    if (!InterpreterIdle()) return false;
    for (const std::string& name : names) DeleteSymbol(name.c_str());
    // One step for the whole batch is enough, since windows only look for a difference.
    namesGeneration.fetch_add(1);
    return true;
}

void NoteGlobalNamesChanged(int) {
    namesGeneration.fetch_add(1);
}

int GlobalNamesGeneration() {
    return namesGeneration.load();
}

// self_ is a shared cell pointing back to the window. Queued jobs hold the cell, not the window,
// so it can outlive the window.
VoskHashList::VoskHashList() : self_(std::make_shared<VoskHashList*>(this)) {
    SetTitle("List of Global Variables");
    SetReadOnly(1);
}

// A refresh job that finishes later finds null in the cell and drops its rows.
VoskHashList::~VoskHashList() {
    *self_ = nullptr;
}

void VoskHashList::Refresh() {
    EApplication* app = EApplication::Instance();
    if (!app || pending_) return;
    // At most one refresh is under way; SetRows clears the flag.
    pending_ = true;
    // Taken before the rows are gathered: a name declared in between leaves this number behind,
    // and a later menu update refreshes again.
    generation_ = GlobalNamesGeneration();
    const std::shared_ptr<VoskHashList*> self = self_;
    app->RunEngineJob([self] {
        std::vector<SymbolRow> rows = GlobalSymbolRows();
        // rows is captured by reference, so this relies on GuiCall returning only after the call
        // has run. The cell is tested inside it, just before use.
        plat::GuiCall([&] {
            if (VoskHashList* window = *self) window->SetRows(std::move(rows));
        });
    });
}

void VoskHashList::SetRows(std::vector<SymbolRow> rows) {
    pending_ = false;
    rows_ = std::move(rows);
    const auto n = static_cast<std::int64_t>(rows_.size());
    list.Reserve(n, false);
    list.count = n;
    list.selectedCount = 0;
    // Entry values are row index plus one, because 0 ends the walk over the selection: row 0
    // carries 1.
    for (std::int64_t i = 0; i < n; ++i) list.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint64_t>(i + 1), 0};
    // Keeps the current row inside a shorter list: with current 4 and 3 rows left it becomes 2,
    // and 0 when the list is empty.
    if (Rows().current >= n) Rows().current = n > 0 ? n - 1 : 0;
    UpdateExtents();
    InvalidateAll();
    menusDirty = 1;
}

std::vector<std::string> VoskHashList::SelectedNames() {
    std::vector<std::string> names;
    // Values are one-based, hence v - 1; the bound skips a value beyond the snapshot.
    for (std::uint64_t v = list.FirstSelected(); v != 0; v = list.NextSelected())
        if (v <= rows_.size()) names.push_back(rows_[v - 1].name);
    return names;
}

void VoskHashList::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = static_cast<std::int64_t>(rows_.size());
    columns = kColumns;
}

int VoskHashList::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    text.clear();
    format.alignment = column == 2 ? 1 : 0;
    format.spanEnd = kSpanNone;
    if (row < 0 || row >= static_cast<std::int64_t>(rows_.size()) || column < 0 || column >= kColumns) return kCellEmpty;
    const SymbolRow& r = rows_[static_cast<std::size_t>(row)];
    text = column == 0 ? r.name : column == 1 ? r.type : r.value;
    return kCellOrdinary;
}

int VoskHashList::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    text = column >= 0 && column < kColumns ? kHeaders[column] : "";
    alignment = 2;
    return 1;
}

int VoskHashList::ColumnWidth(std::int64_t column) {
    const int chars = column >= 0 && column < kColumns ? kWidths[column] : 10;
    // Sixteen characters of width 8 give 16 * 8 + 8 = 136; 8 also stands in while charWidth is not
    // yet positive.
    return chars * (charWidth > 0 ? charWidth : 8) + 8;
}

void VoskHashList::OnMessage(int message, std::int64_t argument) {
    // Each menu update looks whether names were declared since the snapshot.
    if (message == 1027 && generation_ != GlobalNamesGeneration()) Refresh();
    EHybridDocument::OnMessage(message, argument);
}

int VoskHashList::CanDelete() {
    return list.selectedCount > 0 && InterpreterIdle() ? 1 : 0;
}

// The idle test here is only an early exit: DeleteGlobalNames tests again inside the job, as a run
// may have begun meanwhile. The new rows are gathered in the same job and installed even when
// deletion was refused.
void VoskHashList::Delete() {
    const std::vector<std::string> names = SelectedNames();
    if (names.empty() || !InterpreterIdle()) return;
    bool deleted = false;
    std::vector<SymbolRow> rows;
    RunOnInterpreterAndWait([&] {
        deleted = DeleteGlobalNames(names);
        rows = GlobalSymbolRows();
    });
    // The deletion raised the counter itself; without the new number the next menu update would
    // fetch the list again.
    generation_ = GlobalNamesGeneration();
    SetRows(std::move(rows));
    if (!deleted) UICallbacks().Alert("Names can be deleted only while no instructions run");
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
}

bool VoskHashList::CanEdit() {
    const std::uint64_t v = list.selectedCount == 1 ? list.FirstSelected() : 0;
    if (v == 0 || v > rows_.size()) return false;
    return rows_[v - 1].realArray;
}

// Looks the array up again by name on the interpreter thread, because the snapshot may be out of
// date; null when the lookup fails or the selection is not one real array.
MatrixDisplay* VoskHashList::EditSelected() {
    const std::vector<std::string> names = SelectedNames();
    if (names.size() != 1 || !CanEdit()) return nullptr;
    MatrixWindowData data;
    bool found = false;
    RunOnInterpreterAndWait([&] { found = GlobalArrayWindow(names[0].c_str(), data); });
    if (!found) return nullptr;
    auto* window = new MatrixDisplay(std::move(data));
    window->BringToFront();
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    return window;
}

// The base class sets the menu first, so the settings below override its choices.
void VoskHashList::UpdateEditMenu() {
    EHybridDocument::UpdateEditMenu();
    EApplication* app = EApplication::Instance();
    if (!app) return;
    for (const int command : {Cmd::Print, Cmd::SaveAs, Cmd::Save, Cmd::Merge, Cmd::Undo, Cmd::Copy, Cmd::Cut,
                              Cmd::Paste, Cmd::SelectAll, Cmd::Find, Cmd::FindNext, Cmd::Replace})
        app->SetMenuItem(command, 0, nullptr, -1);
    app->SetMenuItem(Cmd::Delete, CanDelete(), nullptr, -1);
    for (const int command : kQuickViewCommands) app->SetMenuItem(command, 0, nullptr, -1);
}

int VoskHashList::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* window = Window();
    EApplication* app = EApplication::Instance();
    if (!window || !app) return 0;
    const std::vector<plat::PopupItem> items = {{Cmd::Delete, "Delete", CanDelete() != 0}, {Cmd::EditItem, "Edit", CanEdit()}};
    int chosen = 0;
    plat::GuiCall([&] { chosen = window->PopupMenu(items, plat::PointX(point), plat::PointY(point)); });
    // The choice goes through the frame's command handler instead of calling Delete or
    // EditSelected here; chosen stays 0 when nothing was picked.
    if (chosen > 0 && app->Frame() && app->Frame()->onCommand) app->Frame()->onCommand(chosen);
    return 1;
}

// Each call makes another window, which appears empty until the refresh job delivers its rows.
VoskHashList* ShowAllSymbolsWindow() {
    auto* window = new VoskHashList;
    window->BringToFront();
    window->Refresh();
    return window;
}
