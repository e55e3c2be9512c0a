// Printers through the toolkit: the chosen printer and page kept for the whole run (and
// handed to the preferences between runs), the print and page set-up dialogs, one
// document's device context with the calls the framework's printer makes, and the box
// that lets the user cancel a document while it prints.
//
// For tests the environment variable VOSK_PRINT_TO_PDF names a PDF file that every
// document is written to instead of a printer ("*" in the name becomes the number of the
// document: print*.pdf gives print1.pdf, print2.pdf ...), at 600 dots per inch with a
// quarter of an inch of the paper unprintable all round. The dialogs are then not shown:
// the print dialog answers with the pages of VOSK_PRINT_PAGES ("3-5"; all pages when not
// set) and the selection when VOSK_PRINT_SELECTION is 1.
//
// All of it runs on the GUI thread.
#pragma once
#include <memory>
#include <string>

class QPainter;
class QWidget;

namespace plat {

// Capability indices of a printer device context.
inline constexpr int kPrinterHorzRes = 8;
inline constexpr int kPrinterVertRes = 10;
inline constexpr int kPrinterLogPixelsX = 88;
inline constexpr int kPrinterLogPixelsY = 90;
inline constexpr int kPrinterPhysicalWidth = 110;
inline constexpr int kPrinterPhysicalHeight = 111;
inline constexpr int kPrinterPhysicalOffsetX = 112;
inline constexpr int kPrinterPhysicalOffsetY = 113;

// The printer and page chosen last, in the form the preferences keep: the printer's name
// (empty: the system's default printer), the paper ("A4", "Letter", ... or "WxHmm" /
// "WxHin" for a size of its own) and the orientation (1 portrait, 2 landscape).
struct PrintSetup {
    std::string printer;
    std::string paper;
    int orientation = 1;
};
PrintSetup CurrentPrintSetup();
void UsePrintSetup(const PrintSetup& setup);
// The chosen printer's name and where it prints, as the abort box shows them.
void DescribePrinter(std::string& name, std::string& port);
// True once a printer has been chosen or looked up (the system's default).
bool PrinterChosen();
// Forgets the choice (tests).
void ResetPrintSetup();

// The print dialog's answers.
struct PrintChoice {
    bool accepted = false;
    bool selection = false;
    int fromPage = 0, toPage = 0;  // 0 and 0: every page
    int copies = 1;
};
// allowSelection offers printing the selection; allowPages a page range (1 to 9999).
PrintChoice RunPrintDialog(QWidget* owner, bool allowSelection, bool allowPages);
// The page set-up dialog; without show, the default printer is looked up when none is
// chosen, and nothing is shown. False when the user cancelled.
bool RunPageSetupDialog(QWidget* owner, bool show);

// One document on the chosen printer: its device context.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    virtual int Caps(int index) const = 0;
    // The document starts with its first page; a document no page of which was drawn
    // leaves no output.
    virtual bool StartDocument(const std::string& name) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDocument() = 0;
    // Drops the document: what was drawn of it goes.
    virtual void AbortDocument() = 0;
    // The font of the calls that follow: a face and a size in points.
    virtual void SelectFont(const std::string& face, double points) = 0;
    // The face the device really uses for the selected font.
    virtual std::string FaceInUse() const = 0;
    // Width of a text and height of a line in the selected font, in device units.
    virtual int TextWidth(const std::string& text) const = 0;
    virtual int TextHeight(const std::string& text) const = 0;
    // Text with its top left corner at the point, in black.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    // A solid black line.
    virtual void Line(int x1, int y1, int x2, int y2, int width) = 0;
    // The painter of the page being drawn (null outside a page).
    virtual QPainter* Painter() = 0;
    // True when the printer prints in black and white.
    virtual bool Monochrome() const = 0;
    // The printer's name and where it prints (its port or output file).
    virtual std::string DeviceName() const = 0;
    virtual std::string PortName() const = 0;
};
// A device context for the chosen printer; orientation 1 portrait or 2 landscape overrides
// the chosen one for this document. Null when there is no printer.
std::unique_ptr<PrinterDevice> CreatePrinterDevice(int orientation);

// The modeless box "Print" that shows what prints where and offers Cancel. While it is
// up the owner is disabled.
class AbortBox {
public:
    AbortBox();
    ~AbortBox();
    bool Show(QWidget* owner, const std::string& document, const std::string& printer, const std::string& port);
    void SetDocument(const std::string& document);
    // Handles the events waiting (the box's Cancel among them).
    void Pump();
    bool Cancelled() const;
    void Close();
    bool Shown() const;

private:
    struct Box;
    std::unique_ptr<Box> box_;
};

}  // namespace plat
