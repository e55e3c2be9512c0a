/*
 * Keeps the open documents and runs their activation, menu and toolbar state, layout, painting,
 * input, saving and closing. The master holds one list in the order the documents were added and
 * another with the latest activated first, both under one mutex, which is let go before activation
 * and message handlers run. Window messages enter through WindowMessage, which the constructor
 * hooks up and the destructor unhooks. Closing takes owned documents before their owner, and a
 * refusal stops it.
 */
#include "framework/document.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/uicallbacks.h"
#include "framework/application.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

EDocumentMaster* TheDocumentMaster() {
    return EApplication::Instance();
}

// ---- the master ----

void EDocumentMaster::AddDocument(EDocument* document) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = documents_.empty();
        documents_.push_back(document);
        // With a document active, a new one joins the end of the activation order; otherwise it
        // enters the order when it is activated.
        if (active_) activation_.push_back(document);
        listChanged = 1;
    }
    if (first) DocumentsExist(1);
}

void EDocumentMaster::RemoveDocument(EDocument* document) {
    EDocument* next = nullptr;
    bool wasActive = false;
    {
        std::lock_guard lock(mutex_);
        documents_.erase(std::remove(documents_.begin(), documents_.end(), document), documents_.end());
        activation_.erase(std::remove(activation_.begin(), activation_.end(), document), activation_.end());
        wasActive = active_ == document;
        if (wasActive) {
            // Cleared before Activate(next), which then finds no previous document and does not
            // call HandleDeactivation on the one being removed.
            active_ = nullptr;
            if (!activation_.empty()) next = activation_.front();
        }
        listChanged = 1;
    }
    if (!wasActive) return;
    if (next) Activate(next);
    else DocumentsExist(0);
}

// The handlers run without the lock because they call back into the master. The old document still
// counts as active while it is deactivated. The new one is made active before HandleActivation,
// whose own call of Activate therefore ends at the equality test. Null leaves no document active.
// When GuiCall gives false, the work goes on here on the calling thread.
void EDocumentMaster::Activate(EDocument* document) {
    // Activation, closing and broadcasts run on the GUI thread, whichever thread asks:
    // the documents' windows and menus are changed there only.
    if (!plat::IsGuiThread() && plat::GuiCall([&] { Activate(document); })) return;
    EDocument* previous = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (document == active_) return;
        previous = active_;
    }
    if (previous) previous->HandleDeactivation(document);
    {
        std::lock_guard lock(mutex_);
        active_ = document;
        activation_.erase(std::remove(activation_.begin(), activation_.end(), document), activation_.end());
        if (document) activation_.insert(activation_.begin(), document);
    }
    if (document) document->HandleActivation();
}

EDocument* EDocumentMaster::FindByWindow(const plat::DocumentWindow* window) const {
    std::lock_guard lock(mutex_);
    for (EDocument* d : documents_)
        if (d->Window() == window) return d;
    return nullptr;
}

EDocument* EDocumentMaster::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

// Gives a copy, so that callers can walk it while documents come and go. Its pointers can outlive
// their documents, hence the test with Registered before one is used.
std::vector<EDocument*> EDocumentMaster::Documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

std::vector<EDocument*> EDocumentMaster::ActivationOrder() const {
    std::lock_guard lock(mutex_);
    return activation_;
}

namespace {

// Compares addresses only, so it can be asked about a document that has been deleted.
bool Registered(const EDocumentMaster& master, const EDocument* d) {
    const auto all = master.Documents();
    return std::find(all.begin(), all.end(), d) != all.end();
}

// Closes, one at a time and starting again from the head of the list after each, the
// documents a test picks; a document tried once is not tried again (one that stays after
// its close answered yes would otherwise be closed forever).
template <class Pick>
bool CloseEach(EDocumentMaster& master, Pick pick, bool skipKeepOpen) {
    std::set<const EDocument*> tried;
    for (;;) {
        EDocument* next = nullptr;
        // The list is fetched anew on each round because closing one document can delete others,
        // such as those it owns.
        for (EDocument* d : master.Documents())
            if (!tried.count(d) && pick(d)) {
                next = d;
                break;
            }
        if (!next) return true;
        tried.insert(next);
        if (!master.CloseDocuments(next, skipKeepOpen)) return false;
    }
}

}  // namespace

// Closes the owned documents first, each through this same method, then the document itself. With
// skipKeepOpen, owned documents marked keepOpen stay, and their owner's destructor clears their
// owner pointer. Null goes through all documents without an owner, including those marked
// keepOpen. False means that one refused and the rest were left.
bool EDocumentMaster::CloseDocuments(EDocument* document, bool skipKeepOpen) {
    if (!plat::IsGuiThread()) {
        bool closed = false;
        if (plat::GuiCall([&] { closed = CloseDocuments(document, skipKeepOpen); })) return closed;
    }
    if (!document) return CloseEach(*this, [](EDocument* d) { return d->owner == nullptr; }, false);
    if (!CloseEach(*this, [&](EDocument* d) { return d->owner == document && !(skipKeepOpen && d->keepOpen); },
                   skipKeepOpen))
        return false;
    // Closing the owned documents may have deleted this one as well. The pointer must not be used
    // then, and the document counts as closed.
    if (!Registered(*this, document)) return true;
    Activate(document);
    document->EWindow::Activate();
    return document->Destroy() != 0;
}

// Documents marked keepOpen stay, and so do those they own, since only documents without an owner
// are picked here.
bool EDocumentMaster::CloseAll() {
    return CloseEach(*this, [](EDocument* d) { return !d->keepOpen && d->owner == nullptr; }, true);
}

void EDocumentMaster::Broadcast(int message, std::int64_t argument) {
    if (!plat::IsGuiThread() && plat::GuiCall([&] { Broadcast(message, argument); })) return;
    // A handler may close documents, so each is looked up again before its call. One opened
    // meanwhile is not in this copy and does not get the message.
    for (EDocument* d : Documents())
        if (Registered(*this, d)) d->OnMessage(message, argument);
    AfterBroadcast();
}

namespace {

// Puts an entry at the top: an entry of the same path moves up, else the list grows to
// its limit and the oldest goes.
void PutOnTop(std::vector<RecentEntry>& list, RecentEntry entry) {
    // Cut before the search, so that a long path is compared in the form it is stored in. Paths
    // alike in their first 255 bytes are thus one entry, which takes the newer kind.
    if (entry.path.size() > 255) entry.path.resize(255);
    const auto same = std::find_if(list.begin(), list.end(), [&](const RecentEntry& e) { return e.path == entry.path; });
    if (same != list.end()) list.erase(same);
    else if (list.size() >= static_cast<size_t>(kRecentLimit)) list.pop_back();
    list.insert(list.begin(), std::move(entry));
}

// Writes to a fixed position without looking for duplicates. Skipped positions become empty
// entries: index 3 in a list of one makes four entries, with 1 and 2 empty. An index outside the
// limit is ignored.
void StoreAt(std::vector<RecentEntry>& list, RecentEntry entry, int index) {
    if (index < 0 || index >= kRecentLimit) return;
    if (entry.path.size() > 255) entry.path.resize(255);
    if (list.size() <= static_cast<size_t>(index)) list.resize(static_cast<size_t>(index) + 1);
    list[static_cast<size_t>(index)] = std::move(entry);
}

}  // namespace

void EDocumentMaster::AddRecentFile(const std::string& path, std::int64_t kind) {
    {
        std::lock_guard lock(mutex_);
        PutOnTop(recentFiles_, {path, kind});
    }
    RecentFilesChanged();
}

void EDocumentMaster::SetRecentFile(const std::string& path, std::int64_t kind, int index) {
    std::lock_guard lock(mutex_);
    StoreAt(recentFiles_, {path, kind}, index);
}

void EDocumentMaster::AddRecentDirectory(const std::string& directory, int index) {
    std::string d = directory;
    // A trailing separator goes, except that of the root.
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    {
        std::lock_guard lock(mutex_);
        // An index of 0 or more sets that position without notice of the change; a negative one
        // puts the directory on top and leads to RecentDirectoriesChanged.
        if (index >= 0) {
            StoreAt(recentDirectories_, {d, 0}, index);
            return;
        }
        PutOnTop(recentDirectories_, {d, 0});
    }
    RecentDirectoriesChanged();
}

std::string EDocumentMaster::UseRecentDirectory(int index) {
    std::string d;
    {
        std::lock_guard lock(mutex_);
        if (index >= 0 && index < static_cast<int>(recentDirectories_.size())) d = recentDirectories_[index].path;
        currentDirectory_ = d;
    }
    // The choice moves to the top, so the indexes shift: using 2 in A, B, C leaves C, A, B. The
    // lock is released first because AddRecentDirectory takes it too.
    AddRecentDirectory(d, -1);
    return d;
}

std::string EDocumentMaster::CurrentDirectory() const {
    std::lock_guard lock(mutex_);
    return currentDirectory_;
}

void EDocumentMaster::SetCurrentDirectory(const std::string& directory) {
    std::lock_guard lock(mutex_);
    currentDirectory_ = directory;
}

// ---- documents ----

EDocument::EDocument() {
    EDocumentMaster* master = TheDocumentMaster();
    plat::DocumentWindow* w = Window();
    // The list is walked on the GUI thread: a document made on another thread joins it there.
    plat::GuiCall([this, master, w] {
        if (master) master->AddDocument(this);
        if (w) w->SetProcedure([this](int m, std::uint64_t wp, std::int64_t lp) { return WindowMessage(m, wp, lp); });
    });
}

EDocument::~EDocument() {
    EDocumentMaster* master = TheDocumentMaster();
    plat::DocumentWindow* w = Window();
    plat::GuiCall([this, master, w] {
        // Unhooked first: the procedure holds this pointer and must not run once the document is
        // gone.
        if (w) w->SetProcedure(nullptr);
        if (!master) return;
        // Documents that outlive their owner become unowned, so their pointer does not dangle and
        // CloseDocuments(nullptr) picks them.
        for (EDocument* d : master->Documents())
            if (d->owner == this) d->owner = nullptr;
        master->RemoveDocument(this);
    });
}

void EDocument::OnMessage(int message, std::int64_t) {
    // After a menu refresh the active document's buttons show their states.
    if (toolbarDirty && message == 1027 && TheDocumentMaster() && TheDocumentMaster()->Active() == this) {
        if (TheToolBar().Shown() == toolbarTable) TheToolBar().UpdateButtonStates(toolbarDirty);
        toolbarDirty = 0;
    }
}

void EDocument::UpdateApplicationMenus() {
    if (EApplication* app = EApplication::Instance()) app->UpdateApplicationMenus();
}

// Closes the owned documents first, keepOpen or not, and gives up with 0 when one refuses. The
// tried set ends the loop when a document answers yes but stays registered. Once Destroy has run
// the object may be gone, so callers must not use it.
int EDocument::Close() {
    EDocumentMaster* master = TheDocumentMaster();
    if (master) {
        std::set<const EDocument*> tried;
        for (;;) {
            EDocument* owned = nullptr;
            for (EDocument* d : master->Documents())
                if (d->owner == this && !tried.count(d)) {
                    owned = d;
                    break;
                }
            if (!owned) break;
            tried.insert(owned);
            if (!master->CloseDocuments(owned, false)) return 0;
        }
        master->Activate(this);
    }
    EWindow::Activate();
    return Destroy();
}

// OnClose runs while the object is still whole; DeleteSelf comes last, and no member is touched
// after it.
int EDocument::Destroy() {
    if (toolbarTable && TheToolBar().Shown() == toolbarTable) TheToolBar().RemoveDocumentButtons();
    OnClose();
    DeleteSelf();
    return 1;
}

// A result of 0 keeps the document open: after a negative answer, or after a yes whose Save fails.
// An answer of 0 closes without saving, as does an ask other than 1.
int EDocument::QuerySave(int ask) {
    if (ask == 1) {
        const std::string question = std::string(Title()) + "\nSave Changes Before Close?";
        const int answer = UICallbacks().AskYesNoCancel(question.c_str());
        if (answer < 0) return 0;
        if (answer == 1 && !Save()) return 0;
    }
    // The framework's deletion, not the document's Destroy (which is what asks here).
    return EDocument::Destroy();
}

// While modal is set the document does not count as busy, so UpdateCursor shows the arrow and the
// window's close message is obeyed.
int EDocument::IsBusy() {
    const EApplication* app = EApplication::Instance();
    return app && app->busy.load() == 1 && app->modal.load() == 0;
}

int EDocument::UpdateCursor() {
    return IsBusy() ? ShowWaitCursor() : ShowArrowCursor();
}

int EDocument::ShowArrowCursor() {
    if (EApplication* app = EApplication::Instance()) app->cursorState = 0;
    if (plat::DocumentWindow* w = Window()) plat::GuiCall([w] { w->SetWaitCursor(false); });
    return 1;
}

int EDocument::ShowWaitCursor() {
    if (EApplication* app = EApplication::Instance()) app->cursorState = 1;
    if (plat::DocumentWindow* w = Window()) plat::GuiCall([w] { w->SetWaitCursor(true); });
    return 1;
}

void EDocument::BringToFront() {
    if (EDocumentMaster* master = TheDocumentMaster()) master->Activate(this);
    EWindow::Activate();
}

void EDocument::HandleActivation() {
    if (!toolbarSet) {
        toolbarSet = true;
        toolbarTable = GetToolbarButtons();
        if (toolbarTable) OnToolbarButtons();
    }
    EDocumentMaster* master = TheDocumentMaster();
    if (master) master->Activate(this);
    EnsureDrawn();
    SetFocus();
    TheToolBar().InstallDocumentButtons(toolbarTable);
    OnActivate();
    toolbarDirty = 1;
    EApplication* app = EApplication::Instance();
    if (app) app->SetStatusText(statusText);
    if (layoutPending) OnSize();
    if (plat::DocumentWindow* w = Window()) plat::GuiCall([w] { w->Activate(); });
    menusDirty = 1;
    if (app) app->UpdateMenus();
}

void EDocument::HandleDeactivation(EDocument* other) {
    OnDeactivate(other);
    // The next document's own table replaces these buttons; the same table stays.
    if (!other || other->GetToolbarButtons() != toolbarTable) TheToolBar().RemoveDocumentButtons();
    if (EApplication* app = EApplication::Instance()) app->SetStatusText("");
}

// holdCount makes nested layouts finish only once. If Resize narrows the client area from 400 to
// 384, the inner call lays out for 384, lowers the count from 2 to 1 and returns; the outer call
// brings it to 0 and does the finishing work. The nesting ends when Resize leaves the client size
// unchanged. With a hold taken elsewhere, layoutPending stays as it was.
void EDocument::OnSize() {
    plat::DocumentWindow* w = Window();
    const auto client = [w] {
        WinRect r;
        if (w) plat::GuiCall([&] { r = w->ClientRect(); });
        return r;
    };
    ++holdCount;
    const WinRect before = client();
    Resize(WindowToZoneRect(before));
    const WinRect after = client();
    // The scroll bars came or went: lay out again for the new client area.
    if (after.Width() != before.Width() || after.Height() != before.Height()) OnSize();
    --holdCount;
    if (holdCount != 0) return;
    layoutPending = 0;
    readiness |= kReadyLaidOut;
    if (readiness == kReadyAll && holdCount <= 0) {
        InvalidateWindow(nullptr);
        RefreshFocusBox(1);
    }
}

void EDocument::PaintStep() {
    if (readiness == kReadyAll) Draw();
}

void EDocument::UpdateMenus() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    if (!menusDirty && !app->WantsMenuRefresh()) return;
    UpdateApplicationMenus();
    UpdateEditMenu();
    std::string name;
    const bool undo = GetUndoText(name) != 0;
    // An undo named Paste gives "Undo Paste" with the key after the \b. With nothing to undo the
    // item is disabled and reads just "Undo ".
    std::string text = "Undo " + (undo ? name + "\bCtrl+Z" : std::string());
    app->SetMenuItem(Cmd::Undo, undo, &text, -1);
    name.clear();
    const bool redo = GetRedoText(name) != 0;
    text = "Redo " + (redo ? name + "\bShift+Ctrl+Z" : std::string());
    app->SetMenuItem(Cmd::Redo, redo, &text, -1);
    app->SetMenuItem(Cmd::KeepOpen, 1, nullptr, keepOpen ? 1 : 0);
    menusDirty = 0;
}

// True means that the command was taken, not that it succeeded: a Close the user cancels also
// gives true. The tests run in order, so a command below 50 goes to DoDocumentCommand whatever the
// later ones would say. After Close the document may be deleted.
bool EDocument::RunCommand(int command) {
    if (command < 50) {
        DoDocumentCommand(command);
        return true;
    }
    if (IsQuickViewCommand(command)) {
        DoViewCommand(command);
        return true;
    }
    if (command >= 11001 && command <= 11003) {
        ValueCommand(command);
        return true;
    }
    switch (command) {
        case Cmd::Close: Close(); return true;
        case Cmd::Save: Save(); return true;
        case Cmd::SaveAs: SaveAs(); return true;
        case Cmd::Print: Print(); return true;
        case Cmd::Merge: Merge(); return true;
        case Cmd::Export: Export(); return true;
        case Cmd::Undo: Undo(); return true;
        case Cmd::Redo: Redo(); return true;
        case Cmd::Cut: Cut(); return true;
        case Cmd::Copy: Copy(); return true;
        case Cmd::CopySpecial: CopySpecial(); return true;
        case Cmd::Paste: Paste(); return true;
        case Cmd::Delete: Delete(); return true;
        case Cmd::SelectAll: SelectAll(); return true;
        case Cmd::Find: Find(); return true;
        case Cmd::FindNext: FindNext(); return true;
        case Cmd::Replace: Replace(); return true;
        case Cmd::EditItem: EditCommand(); return true;
        case Cmd::UnusedItem: UnusedCommand(); return true;
        case Cmd::ChangeLayout: ChangeLayout(); return true;
        default: return false;
    }
}

// Gives 0 except for keys, where HandleKey's answer is returned. The application is fetched at the
// start because Close may delete the document, after which only the local pointer may be used.
// HandleMouse gets 1 for a press, 2 for a double click, 3 for a release and 0 for a move.
std::int64_t EDocument::WindowMessage(int message, std::uint64_t wParam, std::int64_t lParam) {
    EApplication* app = EApplication::Instance();
    switch (message) {
        case plat::kMsgSize: OnSize(); break;
        case plat::kMsgSetFocus: SetFocusState(1); break;
        case plat::kMsgKillFocus: SetFocusState(0); break;
        case plat::kMsgPaint: {
            plat::DocumentWindow* w = Window();
            // The painter is lent for this one paint and must be set before PaintStep, which may
            // draw.
            lentDC = w->PaintPainter();
            paintRect = WindowToZoneRect(w->PaintRect());
            paintMode = 2;
            PaintStep();
            lentDC = nullptr;
            break;
        }
        case plat::kMsgClose:
            if (!IsBusy()) {
                Close();
                if (app) app->UpdateMenus();
            }
            break;
        case plat::kMsgContextMenu:
            ContextMenu(lParam);
            if (app) app->UpdateMenus();
            break;
        case plat::kMsgKeyDown:
        case plat::kMsgChar: {
            const int handled = HandleKey(message, static_cast<int>(wParam), message == plat::kMsgKeyDown ? 1 : 0);
            RefreshFocusBox(0);
            return handled;
        }
        case plat::kMsgLButtonDown:
            captured_ = true;
            lastMouse_ = lParam;
            SetFocus();
            HandleMouse(1, static_cast<int>(wParam), lParam);
            RefreshFocusBox(0);
            break;
        case plat::kMsgLButtonDblClk:
            HandleMouse(2, static_cast<int>(wParam), lParam);
            RefreshFocusBox(0);
            break;
        case plat::kMsgLButtonUp:
            // A release counts only after a press seen here. A double click sets no capture, so
            // the release that follows it is dropped.
            if (!captured_) break;
            captured_ = false;
            HandleMouse(3, static_cast<int>(wParam), lParam);
            RefreshFocusBox(0);
            break;
        case plat::kMsgMouseMove:
            if (!captured_) break;
            // Moves of up to 2 pixels from the last reported point are not reported.
            if (std::abs(plat::PointX(lParam) - plat::PointX(lastMouse_)) <= 2 &&
                std::abs(plat::PointY(lParam) - plat::PointY(lastMouse_)) <= 2)
                break;
            // Updated only for reported moves, so a slow drag adds up: from x 100, a move to 102
            // is skipped and one to 103 is reported.
            lastMouse_ = lParam;
            HandleMouse(0, static_cast<int>(wParam), lParam);
            RefreshFocusBox(0);
            break;
        case plat::kMsgTimer:
            // While the button is held the last point is reported again, so a drag at rest goes on
            // being handled.
            if (captured_) HandleMouse(0, plat::kMouseLeft, lastMouse_);
            break;
        case plat::kMsgHScroll:
            HandleHScroll(static_cast<int>(wParam), lParam);
            RefreshFocusBox(0);
            break;
        case plat::kMsgVScroll:
            HandleVScroll(static_cast<int>(wParam), lParam);
            RefreshFocusBox(0);
            break;
        case plat::kMsgMouseWheel:
            HandleVScroll(static_cast<std::int64_t>(wParam) >= 1 ? plat::kScrollLineUp : plat::kScrollLineDown, 0);
            RefreshFocusBox(0);
            break;
        case plat::kMsgMdiActivate:
            // HandleActivation activates the window itself; the test keeps a message caused by
            // that from starting another round.
            if (wParam == 1 && TheDocumentMaster() && TheDocumentMaster()->Active() != this)
                TheDocumentMaster()->Activate(this);
            break;
        case plat::kMsgInitMenu:
            if (app) app->UpdateMenuBar();
            break;
        case plat::kMsgUser + 1: CreateControls(0); break;
        default: break;
    }
    return 0;
}
