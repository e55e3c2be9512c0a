// Graph windows: a document that holds the picture of one finished graph and shows it,
// and the entry points through which a graph reaches the user: painting, printing,
// copying to the clipboard, exporting to a file, opening a graph file, fixing the aspect.
//
// Every one plays the window's picture through the drawing-context device
// (graphics/dev_gdi.h): on the window's painter, on the graph printer's page, into an
// enhanced metafile. Plays hold the graph state lock; a repaint that finds a play going
// on (an export on the interpreter thread) is tried again a moment later instead of
// waiting for it.
//
// A graph is composed in memory on the interpreter thread; once finished, its picture goes
// to a window on the GUI thread (InstallGraphWindows): a new one, titled Graph.01,
// Graph.02, ... when the graph has no title, or, with one window for all graphs, the
// window of the graph before, retitled. Then ENVIRONMENT's settings print it and close
// its window at once. Save, Save As and Export ask for a file and a graph file type with
// the Save Graph As dialog.
#pragma once
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "framework/clipboard.h"
#include "framework/document.h"
#include "framework/printer.h"
#include "graphics/dev_gdi.h"
#include "windows/windowsstate.h"

class VKGPicture;

class EGraphDoc : public EDocument {
public:
    // Makes the window (on the GUI thread, from any thread).
    EGraphDoc();
    ~EGraphDoc() override;

    // The picture the window shows from now on, and its title.
    void AttachPicture(std::unique_ptr<VKGPicture> picture);
    VKGPicture* Picture() const { return picture_.get(); }
    // The rectangle the picture is drawn in: the client area, kept on every resize.
    GdiBounds DrawingRect() const { return drawing_; }
    // A window of the picture's size in inches, or of 6 by 4 inches for a free-size one.
    void FitWindowToPicture();
    // The window's pixels per inch.
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;
    // The picture comes from a graph file.
    int fromFile = 0;

    // Toolbar buttons 1 to 5: Save, Print, Copy, Freeze (Free) Proportions, Use
    // Black+White(Patterns) (Use Color).
    int DoDocumentCommand(int command) override;
    ToolbarTable* GetToolbarButtons() override { return &buttons_; }
    void OnActivate() override;
    // Shows the picture's proportions and colour on buttons 4 and 5.
    void SyncToolbar();
    const ToolbarTable& Buttons() const { return buttons_; }

    int Save() override;
    int SaveAs() override { return Save(); }
    int Export() override { return Save(); }

    void Draw() override;
    void Resize(const ZoneRect& rect) override;
    void Print() override;
    void Copy() override;
    // Show As B+W and Show As Color: the picture's colour flag.
    int ChangeLayout() override;
    int ContextMenu(std::int64_t point) override;
    void UpdateEditMenu() override;
    // 1024: Close All Graphs.
    void OnMessage(int message, std::int64_t argument) override;
    int IsBusy() override { return 0; }
    int CanCopy() override { return picture_ != nullptr; }
    int HandleMouse(int, int, std::int64_t) override { return 1; }

    // Repaints the window (any thread).
    void Refresh();

private:
    void SetButton(int command, bool enabled, bool alternate);

    ToolbarTable buttons_;
    std::unique_ptr<VKGPicture> picture_;
    GdiBounds drawing_;
    bool repaintPending_ = false;
};

// The device that draws on a window: fills its bounds white at each page.
class WMFScreen : public GdiPlayer {
public:
    void PageHook(int begin) override;
};

// The device that draws on the graph printer: every graph of the picture on a page of
// its own, each page with its footer.
class WMFPrinter : public GdiPlayer {
public:
    void PageHook(int begin) override;

private:
    bool pageDrawn_ = false;
};

// The print job of a graph window.
class GraphPrintController : public EPrinterJob {
public:
    explicit GraphPrintController(EGraphDoc& window) : window_(window) {}
    int Print(int, int, int) override;

private:
    EGraphDoc& window_;
};

// The largest rectangle of 720 by 576 (5 to 4) on a printable area of width by height,
// centred across and at the top.
GdiBounds GraphPageRectangle(int width, int height);
// The window's drawing rectangle in 0.01 mm (15240 by 10160 when it has no width).
void GraphFrameOf(const EGraphDoc& window, int& frameWidth, int& frameHeight);

// Paints the window's client area (GUI thread, during its paint).
void PaintGraphWindow(EGraphDoc& window);
// The Print command: dialog, document, the graph on one page (or one page a graph).
int PrintGraph(EGraphDoc& window, GraphPrintController& job);
// The Copy command: the window's pixels as PNG and the picture as an enhanced metafile.
int CopyGraphToClipboard(EGraphDoc& window);
// Writes the picture in the format of the code to the path (206: an enhanced metafile of
// the window's size); false when it could not be written.
bool ExportGraphWindow(EGraphDoc& window, const std::string& path, int code, int playFlags = 0);
// Makes a graph file the window's picture, titled with its path: 1, or 0 after "File is
// not VKG format" (the window keeps the picture it had). The file is the picture's from
// then on.
int OpenGraphFile(EGraphDoc& window, std::FILE* file, const std::string& path);
// Switches the picture between free size and the window's present proportions.
void FixGraphAspect(EGraphDoc& window);

// The graph state for a play or a composition on the GUI thread. A play on the interpreter
// thread holds it for a moment only; meanwhile the calls it makes into the windows are
// served. Unlocked after some seconds: the caller gives up.
std::unique_lock<std::recursive_mutex> GuiGraphLock();

// The clipboard's type of enhanced metafiles.
inline constexpr const char* kEmfMimeType = kClipboardMetafileFormat;

// Asks for a file with the Save Graph As dialog and writes the picture there in the type
// chosen; 1 when written, 0 when cancelled or not written (after an alert).
int SaveGraphAs(EGraphDoc& window);
// (The type it offers first is the one chosen last: WindowsState::graphSaveKind.)

// The tool tips of the graph windows' buttons.
void RegisterGraphWindowTips();
// Finished graphs go to graph windows from now on. oneWindow answers whether a graph goes
// to the window of the graph before (batch mode, "One Graph Window Only"); null: never.
void InstallGraphWindows(bool (*oneWindow)() = nullptr);
// The window the latest graph went to, while it is open (GUI thread).
EGraphDoc* CurrentGraphWindow();
