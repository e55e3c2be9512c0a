/*
 * Shows recorded graph pictures in windows and plays the same picture to the screen, the printer,
 * the clipboard and export files. A finished graph reaches ShowFinishedGraph through the
 * GraphFinished hook set by InstallGraphWindows, which puts it in a new or reused window; changes
 * to the picture then only invalidate the window, and the next paint plays it again. Plays share
 * one graph state under a lock: painting tries the lock once and comes back later, while printing,
 * copying and exporting wait for it in GuiGraphLock. Each window owns its picture, and the devices
 * borrow it for the length of one play.
 */
#include "windows/graphwin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "core/files.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "framework/filedialogs.h"
#include "framework/gdisurface.h"
#include "graphics/dev_emf.h"
#include "graphics/graph_page.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "graphics/transform.h"
#include "instructions/graph_saving.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

namespace {

// The pictures of buttons 4 and 5, each with its alternate.
constexpr std::uint16_t kFreezeBitmap = 4001, kFreeBitmap = 4002, kBlackWhiteBitmap = 4003, kColourBitmap = 4004;

// The position in faces sets the command, 1 to 5, and these numbers are used again in SyncToolbar
// and DoDocumentCommand, so a button moved here must be moved there too. A second bitmap of 0
// means no alternate face, and command -1 ends the table.
ToolbarTable GraphButtons() {
    ToolbarTable t;
    const std::pair<std::uint16_t, std::uint16_t> faces[] = {
        {121, 0}, {131, 0}, {104, 0}, {kFreezeBitmap, kFreeBitmap}, {kBlackWhiteBitmap, kColourBitmap}};
    for (int i = 0; i < 5; ++i) {
        ToolbarButton b;
        b.bitmap = faces[i].first;
        b.altBitmap = faces[i].second;
        b.command = i + 1;
        t.push_back(b);
    }
    ToolbarButton end;
    end.command = -1;
    t.push_back(end);
    return t;
}

void Alert(const char* text) { UICallbacks().Alert(text); }

}  // namespace

// Tries for the graph state for about ten seconds and may return without it, so callers must test
// owns_lock. Events are processed between tries so that GUI calls from the thread holding the
// state can still be served; blocking here could leave the two threads waiting for each other.
// Other handlers may therefore run before this returns.
std::unique_lock<std::recursive_mutex> GuiGraphLock() {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        auto hold = TryLockGraphState();
        if (hold.owns_lock() || waited.elapsed() > 10000) return hold;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// ---- the window ----

EGraphDoc::EGraphDoc() : buttons_(GraphButtons()) {
    if (plat::DocumentWindow* w = Window()) plat::GuiCall([w] { w->HideScrollBars(); });
}

EGraphDoc::~EGraphDoc() {
    EGraphDoc* self = this;
    // Clears the current window only if it is this one, so closing an older window does not drop a
    // newer one. The exchange writes to its first argument when it fails, hence the local copy of
    // this.
    TheWindowsState().currentGraphWindow.compare_exchange_strong(self, nullptr);
}

void EGraphDoc::SetButton(int command, bool enabled, bool alternate) {
    for (ToolbarButton& b : buttons_) {
        if (b.command != command) continue;
        const std::int32_t state = (enabled ? kButtonEnabled : 0) | (alternate ? kButtonAlternate : 0);
        // Only a real change marks the button and the toolbar for redrawing. The max raises
        // toolbarDirty to 2 without lowering a higher value.
        if (state != b.state) {
            b.state = state;
            b.synced = 0;
            toolbarDirty = std::max(toolbarDirty, 2);
        }
    }
}

// Buttons 4 and 5 show what a press would do: with the size frozen, button 4 offers to free it,
// and with colour other than 1, button 5 offers colour. Call this after each change to the
// picture, hasSize or colour.
void EGraphDoc::SyncToolbar() {
    const VKGPicture* p = picture_.get();
    SetButton(1, p != nullptr, false);
    SetButton(2, p != nullptr, false);
    SetButton(3, p != nullptr, false);
    SetButton(4, p != nullptr, p && p->hasSize != 0);
    SetButton(5, p != nullptr, p && p->colour != 1);
}

void EGraphDoc::OnActivate() { SyncToolbar(); }

// The numbers are those given out in GraphButtons; 0 tells the caller that the command was not
// handled here.
int EGraphDoc::DoDocumentCommand(int command) {
    switch (command) {
        case 1: return Save();
        case 2: Print(); return 1;
        case 3: Copy(); return 1;
        case 4: FixGraphAspect(*this); return 1;
        case 5: return ChangeLayout();
        default: return 0;
    }
}

// At least 1, because GraphFrameOf divides by it; 96 stands in while there is no window.
int EGraphDoc::PixelsPerInchX() const {
    const plat::DocumentWindow* w = Window();
    return w ? std::max(1, w->View()->logicalDpiX()) : 96;
}

int EGraphDoc::PixelsPerInchY() const {
    const plat::DocumentWindow* w = Window();
    return w ? std::max(1, w->View()->logicalDpiY()) : 96;
}

void EGraphDoc::AttachPicture(std::unique_ptr<VKGPicture> picture) {
    // The window takes ownership and the picture it held is destroyed, so a pointer got earlier
    // from Picture() must not be used after this.
    picture_ = std::move(picture);
    if (picture_) picture_->ReadHeader();
    Refresh();
}

void EGraphDoc::FitWindowToPicture() {
    const VKGPicture* p = picture_.get();
    // The size asked for, not the whole inches of the header: 6.5 by 4 is 6.5 by 4.
    const auto* recorded = dynamic_cast<const PictureMem*>(p);
    // A size counts only if both sides lie between 0 and 40 inches, both ends excluded. A request
    // of 45 by 4 is passed over for the header's size, and if that fails too the window becomes 6
    // by 4.
    if (recorded && recorded->requestedWidth > 0 && recorded->requestedHeight > 0 && recorded->requestedWidth < 40 &&
        recorded->requestedHeight < 40)
        SetClientSizeInches(recorded->requestedWidth, recorded->requestedHeight);
    else if (p && p->hasSize && p->width > 0 && p->height > 0 && p->width < 40 && p->height < 40)
        SetClientSizeInches(p->width, p->height);
    else
        SetClientSizeInches(6, 4);
}

void EGraphDoc::Refresh() {
    // Nothing is drawn here: the window is marked on the GUI thread and painted when its paint
    // event comes.
    if (plat::DocumentWindow* w = Window()) plat::GuiCall([w] { w->Invalidate(nullptr); });
}

void EGraphDoc::Resize(const ZoneRect& rect) {
    // Moved to the origin, with negative sides made 0: a rect from 10 to 410 across gives a
    // drawing area from 0 to 400.
    drawing_ = {0, 0, std::max(rect.right - rect.left, 0), std::max(rect.bottom - rect.top, 0)};
    InvalidateWindow(nullptr);
}

void EGraphDoc::Draw() { PaintGraphWindow(*this); }

void EGraphDoc::Print() {
    GraphPrintController job(*this);
    // The printer holds a pointer to this local job, so it must be detached before the function
    // returns.
    GraphPrinter().Attach(&job);
    job.pageNumber = 0;
    PrintGraph(*this, job);
    GraphPrinter().Attach(nullptr);
}

void EGraphDoc::Copy() { CopyGraphToClipboard(*this); }

int EGraphDoc::Save() { return SaveGraphAs(*this); }

int EGraphDoc::ChangeLayout() {
    if (!picture_) return 0;
    // Any value other than 1 becomes 1, so the first press on such a picture turns to colour.
    picture_->colour = picture_->colour == 1 ? 0 : 1;
    SyncToolbar();
    menusDirty = 1;
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    Refresh();
    return 1;
}

namespace {
// Names the look the command switches to, not the present one.
const char* ColourItemText(const VKGPicture* picture) {
    return picture && picture->colour != 1 ? "Show As Color" : "Show As B+W";
}
}  // namespace

int EGraphDoc::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* w = Window();
    if (!w) return 0;
    // Stays 0 when the menu is dismissed, and then no command runs.
    int chosen = 0;
    plat::GuiCall([&] {
        QMenu menu;
        const struct {
            int command;
            const char* text;
            bool enabled;
        } items[] = {{Cmd::Copy, "Copy", true}, {Cmd::Print, "Print", true}, {Cmd::Export, "Export", true},
                     {Cmd::ChangeLayout, ColourItemText(picture_.get()), picture_ != nullptr}};
        for (const auto& item : items) {
            QAction* a = menu.addAction(item.text);
            a->setData(item.command);
            a->setEnabled(item.enabled && (item.command == Cmd::ChangeLayout || picture_ != nullptr));
        }
        if (const QAction* a = menu.exec(w->View()->mapToGlobal(QPoint(plat::PointX(point), plat::PointY(point)))))
            chosen = a->data().toInt();
    });
    // Run only after the menu and its GUI call have ended, since a command may open dialogs or
    // replace the picture.
    if (chosen) RunCommand(chosen);
    return 1;
}

void EGraphDoc::UpdateEditMenu() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    const bool have = picture_ != nullptr;
    for (const int c : {Cmd::NewTextWindow, Cmd::Close}) app->SetMenuItem(c, 1, nullptr, -1);
    for (const int c : {Cmd::Save, Cmd::SaveAs, Cmd::Export, Cmd::Print, Cmd::Copy})
        app->SetMenuItem(c, have ? 1 : 0, nullptr, -1);
    // These stay grey even with a picture in the window.
    for (const int c : {Cmd::Merge, Cmd::Cut, Cmd::CopySpecial, Cmd::Paste, Cmd::Delete, Cmd::SelectAll, Cmd::Find,
                        Cmd::FindNext, Cmd::Replace})
        app->SetMenuItem(c, 0, nullptr, -1);
    for (const int c : kQuickViewCommands) app->SetMenuItem(c, 0, nullptr, -1);
    const std::string text = ColourItemText(picture_.get());
    app->SetMenuItem(Cmd::ChangeLayout, have ? 1 : 0, &text, -1);
}

void EGraphDoc::OnMessage(int message, std::int64_t argument) {
    EDocument::OnMessage(message, argument);
    if (message == 1024) Close();
}

// ---- the devices ----

void WMFScreen::PageHook(int begin) {
    // The fill starts at 0,0 and covers the width and height of the bounds, so the context is
    // taken as having its origin at the drawing area's corner.
    if (begin && dc_) dc_->FillRect(0, 0, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, GdiContext::Stock(kStockWhiteBrush));
}

void WMFPrinter::PageHook(int begin) {
    // For three graphs the first call only sets pageDrawn_, and the second and third each finish a
    // page and start the next. PrintGraph starts the first page and finishes the last, so three
    // pages come out.
    if (!begin) return;
    // The first page is open already; each later graph ends the page before it.
    if (pageDrawn_) {
        ApplPrinter& p = GraphPrinter();
        p.PrintFooter();
        p.FinishPage();
        p.StartNewPage();
    }
    pageDrawn_ = true;
}

int GraphPrintController::Print(int, int, int) { return PrintGraph(window_, *this); }

// ---- the entry points ----

GdiBounds GraphPageRectangle(int width, int height) {
    // 720 by 576: as wide as the page when it is relatively taller than that, else as high.
    std::int64_t w = width, h = height;
    // Comparing products avoids rounding, and 64 bits keep them from overflowing. A page of 2000
    // by 800 is relatively wider, so the width becomes 800 * 720 / 576 = 1000; a page of 1000 by
    // 1000 keeps its width and gets the height 800.
    if (w * 576 > h * 720)
        w = h * 720 / 576;
    else
        h = w * 576 / 720;
    // Centred across the page but set at its top: the 1000 wide graph on the 2000 wide page runs
    // from 500 to 1500.
    const int left = static_cast<int>((width - w) / 2);
    return {left, 0, left + static_cast<int>(w), static_cast<int>(h)};
}

void GraphFrameOf(const EGraphDoc& window, int& frameWidth, int& frameHeight) {
    const GdiBounds r = window.DrawingRect();
    // From pixels to hundredths of a millimetre, 2540 to the inch: 576 pixels at 96 to the inch
    // are 15240. A window without area gets the default frame instead.
    frameWidth = (r.right - r.left) * 2540 / window.PixelsPerInchX();
    frameHeight = (r.bottom - r.top) * 2540 / window.PixelsPerInchY();
    if (frameWidth <= 0 || frameHeight <= 0) {
        frameWidth = kEmfFrameWidth;
        frameHeight = kEmfFrameHeight;
    }
}

void PaintGraphWindow(EGraphDoc& window) {
    // Without a lent painter there is nothing to draw on, so this has to be reached through a
    // paint of the window.
    QPainter* painter = window.lentDC;
    plat::DocumentWindow* w = window.Window();
    if (!painter || !w) return;
    const WinRect client = w->ClientRect();
    // Filled before the picture is looked for, so an empty window, or one whose play must wait,
    // shows white.
    painter->fillRect(QRect(client.left, client.top, client.Width(), client.Height()), Qt::white);
    VKGPicture* picture = window.Picture();
    if (!picture) return;
    // One try only: GuiGraphLock processes events, which would run other handlers in the middle of
    // this paint.
    auto hold = TryLockGraphState();
    // The window is the timer's context object, so Qt drops the repaint if the window is destroyed
    // within the 30 milliseconds.
    if (!hold.owns_lock()) {
        // A play goes on elsewhere: paint again in a moment.
        QTimer::singleShot(30, w, [w] { w->Invalidate(nullptr); });
        return;
    }
    const GdiBounds r = window.DrawingRect();
    // Paired with the restore below, so the clip does not outlast this play. The inner block ends
    // the device and its context before the painter is restored.
    painter->save();
    painter->setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    {
        PainterContext dc(painter);
        WMFScreen device;
        device.Attach(picture);
        device.Prepare(dc, r, kGdiModePixels);
        device.Play(0);
        device.Finish();
    }
    painter->restore();
}

// Answers 0 without a picture, after a cancelled dialog or when the document cannot be started,
// else what EndDocument gives.
int PrintGraph(EGraphDoc& window, GraphPrintController& job) {
    VKGPicture* picture = window.Picture();
    ApplPrinter& p = GraphPrinter();
    if (!picture) return 0;
    p.PageSetupOnce(0);
    if (!p.PrintDialog()) return 0;
    job.footer = StandardFooterLine;
    // The counters belong to the shared printer, so each job sets them back before its document
    // starts.
    p.pagesStarted = 0;
    p.linesKeptFree = 0;
    p.blankLinesAfterHeader = 0;
    int printed = 0;
    if (p.StartDocument(window.Title(), 0)) {
        p.StartNewPage();
        const GdiBounds rect =
            GraphPageRectangle(p.Device()->Caps(plat::kPrinterHorzRes), p.Device()->Caps(plat::kPrinterVertRes));
        if (QPainter* painter = p.PagePainter()) {
            // If the lock does not come in time nothing is played, but the page and the document
            // are still ended in order.
            auto hold = GuiGraphLock();
            if (hold.owns_lock()) {
                PainterContext dc(painter, p.Device()->Monochrome());
                WMFPrinter device;
                device.Attach(picture);
                device.Prepare(dc, rect, kGdiModePixels);
                device.Play(0);
                device.Finish();
            }
        }
        p.PrintFooter();
        p.FinishPage();
        printed = p.EndDocument();
    }
    // Reached whether or not the document started.
    p.CloseAbortBox();
    return printed;
}

int CopyGraphToClipboard(EGraphDoc& window) {
    plat::DocumentWindow* w = window.Window();
    VKGPicture* picture = window.Picture();
    EClipboard clipboard;
    if (!clipboard.Open()) {
        Alert("ClipBoard is opened by another application!");
        return 0;
    }
    if (!w || !picture) return 0;
    clipboard.Empty();
    // The window's pixels, less one pixel on each side.
    const WinRect client = w->ClientRect();
    // A client area of 642 by 482 gives a picture of 640 by 480 taken from 1,1; the max keeps a
    // tiny window from asking for an empty one.
    clipboard.SetBitmap(
        w->View()->grab(QRect(1, 1, std::max(client.Width() - 2, 1), std::max(client.Height() - 2, 1))).toImage());
    // The picture as an enhanced metafile of the window's size.
    int frameWidth = 0, frameHeight = 0;
    GraphFrameOf(window, frameWidth, frameHeight);
    std::vector<std::uint8_t> emf;
    {
        // The lock is held just for the play and let go before the clipboard gets the result.
        // Without it emf stays empty and only the bitmap is offered.
        auto hold = GuiGraphLock();
        if (hold.owns_lock()) emf = EnhancedMetafileOf(*picture, frameWidth, frameHeight, 0);
    }
    if (!emf.empty()) clipboard.SetMetafile(std::string(reinterpret_cast<const char*>(emf.data()), emf.size()));
    clipboard.Close();
    return 1;
}

bool ExportGraphWindow(EGraphDoc& window, const std::string& path, int code, int playFlags) {
    VKGPicture* picture = window.Picture();
    if (!picture) return false;
    auto hold = GuiGraphLock();
    if (!hold.owns_lock()) return false;
    // The other formats are written by ExportGraph under the same lock; only the enhanced metafile
    // needs the window's size and is written here.
    if (code != kExportEnhancedMetafile) return ExportGraph(*picture, code, path, playFlags);
    // An enhanced metafile takes the window's size as its frame.
    int frameWidth = 0, frameHeight = 0;
    GraphFrameOf(window, frameWidth, frameHeight);
    const std::vector<std::uint8_t> bytes = EnhancedMetafileOf(*picture, frameWidth, frameHeight, playFlags);
    std::FILE* file = nullptr;
    if (OpenOutputFile(file, path.c_str(), CurrentDataDirectory().c_str(), kFileWrite | kFileBinary) < 1) return false;
    // An empty play or a short write discards the file, so no partial metafile is left under the
    // chosen name.
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        DiscardFile(file);
        return false;
    }
    // The result of closing counts as well, since buffered bytes may fail to reach the disk only
    // then.
    return CloseFile(file);
}

int SaveGraphAs(EGraphDoc& window) {
    if (!window.Picture()) return 0;
    // A list of file types ended by 0.
    static constexpr int kKinds[] = {201, 202, 203, 204, 205, 206, 207, 0};
    std::FILE* file = nullptr;
    std::atomic<int>& kept = TheWindowsState().graphSaveKind;
    if (GetFileName(file, "", "Save Graph As", kKinds, kept.load(), kFileWrite | kFileBinary) < 1) return 0;
    // The export writes the file itself: the dialog's opening only checked that it can.
    DiscardFile(file);
    const int kind = ChosenFileKind;
    // Remembered before the export, so the next dialog offers this type even if the export fails.
    kept.store(kind);
    // The type list's Windows Metafile (*.WMF) is the placeable metafile.
    const int code = kind == 206 ? kExportWindowsMetafile : kind;
    if (!ExportGraphWindow(window, ChosenFilePath, code)) {
        Alert("Cannot Save");
        return 0;
    }
    return 1;
}

int OpenGraphFile(EGraphDoc& window, std::FILE* file, const std::string& path) {
    if (!file) return 0;
    auto picture = std::make_unique<PictureFile>(file);
    // Checked before the window is touched: a file of another format leaves its title and picture
    // as they were.
    if (!picture->ReadHeader()) {
        Alert("File is not VKG format");
        return 0;
    }
    window.SetTitle(path.c_str());
    window.fromFile = 1;
    window.AttachPicture(std::move(picture));
    return 1;
}

// Switches between frozen and free proportions; the toolbar, the menus and the drawing all depend
// on hasSize, so all three are brought up to date afterwards.
void FixGraphAspect(EGraphDoc& window) {
    VKGPicture* picture = window.Picture();
    if (!picture) return;
    picture->hasSize = picture->hasSize ? 0 : 1;
    if (picture->hasSize) {
        const GdiBounds r = window.DrawingRect();
        picture->width = static_cast<double>(r.right) * window.PixelsPerInchY();
        picture->height = static_cast<double>(r.bottom) * window.PixelsPerInchX();
        picture->headerRead = 1;
    }
    window.SyncToolbar();
    window.menusDirty = 1;
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    window.Refresh();
}

namespace {

void ShowFinishedGraph(std::unique_ptr<PictureMem> picture, const std::string& title) {
    // Held as the base type the window stores, outside the GUI call: if no window can be made, the
    // picture is freed here on return.
    std::unique_ptr<VKGPicture> held(picture.release());
    // The function may not be installed, so the pointer is tested before it is called.
    const bool reuse = TheWindowsState().oneGraphWindow && TheWindowsState().oneGraphWindow();
    const bool print = GraphWindowChoices().print.load();
    const bool keep = GraphWindowChoices().keep.load();
    plat::GuiCall([&] {
        EGraphDoc* window = reuse ? TheWindowsState().currentGraphWindow.load() : nullptr;
        const bool fresh = window == nullptr;
        if (fresh) {
            window = new EGraphDoc;
            // A document without a window is of no use, so it is deleted before it can be stored
            // as current.
            if (!window->Window()) {
                window->DeleteSelf();
                return;
            }
            TheWindowsState().currentGraphWindow.store(window);
        }
        if (title.empty()) {
            char untitled[32];
            // The counter is raised first and padded to two digits: after 6 the title is Graph.07.
            std::snprintf(untitled, sizeof untitled, "Graph.%02d", ++TheWindowsState().untitledGraphs);
            window->SetTitle(untitled);
        } else {
            window->SetTitle(title.c_str());
        }
        window->AttachPicture(std::move(held));
        window->BringToFront();
        // A window used again keeps its size unless the graph asks for one.
        if (fresh || window->Picture()->hasSize) window->FitWindowToPicture();
        window->SyncToolbar();
        window->menusDirty = 1;
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
        // Printing needs the window and its picture, so it comes before Destroy. With keep off the
        // window exists only for this call.
        if (print) window->Print();
        if (!keep) window->Destroy();
    });
}

}  // namespace

// Tips go by bitmap and not by command, so buttons 4 and 5 have a tip for each of their two faces.
void RegisterGraphWindowTips() {
    const std::pair<std::uint16_t, const char*> tips[] = {
        {121, "Save"},
        {131, "Print"},
        {104, "Copy"},
        {kFreezeBitmap, "Freeze Proportions"},
        {kFreeBitmap, "Free Proportions"},
        {kBlackWhiteBitmap, "Use Black+White(Patterns)"},
        {kColourBitmap, "Use Color"},
    };
    for (const auto& [bitmap, tip] : tips) RegisterToolbarTip(bitmap, tip);
}

// oneWindow is kept and asked anew for each finished graph, so a changed setting takes effect with
// the next graph. The hook is set last, when the rest is ready.
void InstallGraphWindows(bool (*oneWindow)()) {
    TheWindowsState().oneGraphWindow = oneWindow;
    RegisterGraphWindowTips();
    GraphFinished = ShowFinishedGraph;
}

// The window ShowFinishedGraph made last, not necessarily the active one; null once that window is
// destroyed. The caller does not own it.
EGraphDoc* CurrentGraphWindow() { return TheWindowsState().currentGraphWindow.load(); }
