/*
 * Prints from two sources, a text window laid out page by page by the editing component and the
 * PRINTER unit fed line by line by the interpreter. A window's job walks a character range, each
 * page telling where the next begins. The unit's writer hands its work to the GUI thread and opens
 * a document on demand; one atomic flag tells whether it is open. Printing a window first ends
 * that document. The print set-up passes between the settings store and the platform as plain
 * strings.
 */
#include "textwindows/printing.h"

#include <QImage>
#include <QPainter>
#include <Qsci/qsciscintillabase.h>
#include <atomic>
#include <mutex>
#include <string>

#include "app/preferences.h"
#include "textwindows/textdoc.h"
#include "core/units.h"
#include "framework/printer.h"
#include "platform/gui/guicall.h"

namespace {

// ---- text windows ----

// The record the editing component formats a range of text for a page with: the surface
// to draw on and the one to measure with (both the painter of the page), the text's
// rectangle on the page, the page's, and the range of characters.
struct FormatRangeRecord {
    void* surface;
    void* measure;
    struct {
        int left, top, right, bottom;
    } text, page;
    struct {
        long from, to;
    } range;
};

class TextPrintController : public EPrinterJob {
public:
    explicit TextPrintController(ETextDocument& document) : document_(document) {}
    int Print(int, int, int) override;

private:
    ETextDocument& document_;
};

// Returns 0 when the document cannot be started, otherwise what EndDocument gives. The numbering
// and header state is reset first, so nothing of a previous job carries over.
int TextPrintController::Print(int, int, int) {
    using S = QsciScintillaBase;
    ApplPrinter& p = *printer;
    std::int64_t from = printSelection ? document_.SelectionStart() : document_.TextStart();
    const std::int64_t to = printSelection ? document_.SelectionEnd() : document_.TextLength();
    pageNumber = 0;
    p.pagesStarted = 0;
    p.linesKeptFree = 0;
    p.blankLinesAfterHeader = 0;
    if (!p.StartDocument(document_.BuildTitle().c_str(), 0)) return 0;
    const Preferences& prefs = ThePreferences();
    p.SetPrinterFont(prefs.editFace.c_str(), prefs.editSize);
    footer = StandardFooterLine;
    document_.Sci(S::SCI_SETPRINTWRAPMODE, S::SC_WRAP_WORD);
    plat::PrinterDevice& d = *p.Device();
    const int dpiX = d.Caps(plat::kPrinterLogPixelsX), dpiY = d.Caps(plat::kPrinterLogPixelsY);
    // Pages that are laid out but not drawn are measured on an image of the printer's
    // resolution.
    QImage measureImage(1, 1, QImage::Format_RGB32);
    // Dots per inch become dots per metre, rounded: 600 dpi gives 600 / 0.0254 + 0.5, cut to
    // 23622.
    measureImage.setDotsPerMeterX(static_cast<int>(dpiX / 0.0254 + 0.5));
    measureImage.setDotsPerMeterY(static_cast<int>(dpiY / 0.0254 + 0.5));
    QPainter measure(&measureImage);
    bool open = false;
    while (from < to) {
        ++pageNumber;
        p.pageSelected = IsPageSelected(pageNumber);
        p.StartPrinterPage();
        open = true;
        FormatRangeRecord r{};
        QPainter* painter = p.PagePainter();
        // Without a painter the page is still formatted, on the measuring image, because only
        // formatting tells where the next page starts.
        r.surface = r.measure = painter ? painter : &measure;
        // Half an inch from the paper's edge, less the offset of the printable area: at 600 dpi
        // with an offset of 100 the text starts at 300 - 100 = 200.
        r.text.left = dpiX / 2 - d.Caps(plat::kPrinterPhysicalOffsetX);
        r.text.top = dpiY / 2 - d.Caps(plat::kPrinterPhysicalOffsetY);
        r.text.right = r.text.left + static_cast<int>(p.PrintableWidth());
        r.text.bottom = r.text.top + static_cast<int>(p.PrintableHeight());
        r.page = {0, 0, d.Caps(plat::kPrinterHorzRes), d.Caps(plat::kPrinterVertRes)};
        r.range = {static_cast<long>(from), static_cast<long>(to)};
        const std::int64_t next = document_.SciPointer(S::SCI_FORMATRANGE, painter ? 1 : 0, &r);
        p.PrintFooter();
        p.FinishPage();
        open = false;
        // A page that took no text would be formatted again without end, so no progress ends the
        // job too.
        if (p.Aborted() || next <= from) break;
        from = next;
    }
    if (open) {
        p.PrintFooter();
        p.FinishPage();
    }
    measure.end();
    document_.Sci(S::SCI_FORMATRANGE, 0, 0);  // the component lets go of the surfaces
    return p.EndDocument();
}

// ---- the PRINTER unit ----

UNIT* gPrinterUnit = nullptr;
// Atomic because PrinterRunEnded reads it on the interpreter thread while the writer sets it
// inside GuiCall.
std::atomic<bool> gDocumentOpen{false};

// The block uses text and result by reference, so this relies on GuiCall finishing before it
// returns. Any operation opens the document, a page break included.
int PrinterUnitWriter(int operation, void*, const char* text, std::int64_t length) {
    int result = 1;
    plat::GuiCall([&] {
        if (!gDocumentOpen.load()) {
            if (!PrinterUnitHandler(1, "PRINTER", 7)) {
                // No printer: the document is given up, the write fails.
                PrinterUnitHandler(2, "", 0);
                result = 0;
                return;
            }
            gDocumentOpen.store(true);
        }
        if (operation == kWriteLine) {
            std::string line(text, static_cast<std::size_t>(length));
            line += '\n';
            PrinterUnitHandler(5, line.c_str(), line.size());
        } else if (operation == kWriteNewPage) {
            PrinterUnitHandler(4, "", 0);
        }
    });
    return result;
}

}  // namespace

void ETextDocument::Print() {
    EndPrinterUnitDocument();
    TextPrintController job(*this);
    job.pageRangesAllowed = 1;
    job.selectionAllowed = HasSelection() ? 1 : 0;
    ThePrinter().PrintWithDialog(job);
}

void InstallPrinterUnit() {
    UNIT* printer = FindUnit("PRINTER", kFindOrCreate);
    // A second call finds the writer in place and leaves the unit as it is.
    if (!printer || printer->write == PrinterUnitWriter) return;
    // Its own writer instead of the screen's; a unit that cannot be redirected elsewhere.
    ChangeUnit(printer, printer);
    printer->SetFileName("");
    printer->write = PrinterUnitWriter;
    printer->handle = nullptr;
    printer->SetMode(kUnitWrite | kUnitTruncate | kUnitBuiltIn | kUnitFixed);
    ResolveUnits(false);
    gPrinterUnit = printer;
}

void PrinterRunEnded() {
    if (!gDocumentOpen.load() || !gPrinterUnit) return;
    const UNIT* output = OutputUnit();
    // The final target is compared, so OUTPUT reaching the unit through other units also keeps the
    // document open.
    if (output && const_cast<UNIT*>(output)->FinalTarget() == gPrinterUnit) return;
    plat::GuiCall(EndPrinterUnitDocument);
}

void EndPrinterUnitDocument() {
    // The exchange lets just one caller end the document; a second call does nothing.
    if (!gDocumentOpen.exchange(false)) return;
    PrinterUnitHandler(2, "", 0);
}

void ReadPrintSetup(const SettingsStore& store) {
    plat::PrintSetup s;
    if (const std::string* v = store.Find("PRINTNAME")) s.printer = *v;
    if (const std::string* v = store.Find("PRINTPAPER")) s.paper = *v;
    // A stored "2" gives 2, any other stored text 1; a missing key leaves the default.
    if (const std::string* v = store.Find("PRINTORIENT")) s.orientation = *v == "2" ? 2 : 1;
    plat::UsePrintSetup(s);
}

void WritePrintSetup(SettingsStore& store) {
    const plat::PrintSetup s = plat::CurrentPrintSetup();
    // With nothing chosen and no paper stored, no keys are written. A stored paper must still be
    // overwritten, even with an empty one.
    if (s.printer.empty() && s.paper.empty() && !store.Find("PRINTPAPER")) return;
    store.Set("PRINTNAME", s.printer);
    store.Set("PRINTPAPER", s.paper);
    store.Set("PRINTORIENT", s.orientation == 2 ? "2" : "1");
}
