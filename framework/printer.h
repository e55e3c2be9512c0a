// The framework's printer and its print jobs.
//
// ApplPrinter is a line-oriented page writer over a printer's device context
// (platform/gui/printer.h): half-inch margins from the paper's edges, lines of the height
// of the font, text runs with tabs, aligned table cells and rules, a header at the top and
// a footer line at the bottom of every page written by the print job. Pages outside the
// job's page range are laid out (lines counted, headers and footers called) but not drawn.
// ThePrinter prints text (text windows, the PRINTER unit), GraphPrinter graphs.
//
// EPrinterJob is one printing of one document: its date and time stamp, its page range,
// the page being printed, and its header and footer callbacks. A document's print
// controller derives from it and prints in Print.
//
// Printers are used on the GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/itemlist.h"
#include "platform/gui/printer.h"
#include "sources/formatio/printf.h"

class ApplPrinter;
class QPainter;

// A header or footer callback: (page, a line buffer of kPrintLineBytes, its data, the
// job's date and time, the call count from 0); non-zero while it produced a line. A header
// prints its own lines on the printer; a footer writes its line into the buffer.
inline constexpr int kPrintLineBytes = 512;
using PrintLineCallback = int (*)(int page, char* line, void* data, const char* date, const char* time, int call);

// Page list values: a value alone is a page, a value, kPageRangeTo and another value a
// range, kPageListEnd ends the list (directly after kPageRangeTo: the range is open).
inline constexpr std::int64_t kPageRangeTo = -32000;
inline constexpr std::int64_t kPageListEnd = -32001;

class EPrinterJob {
public:
    EPrinterJob();
    virtual ~EPrinterJob();
    // Prints the document; the arguments are the controller's own. The base prints nothing.
    virtual int Print(int, int, int) { return 0; }

    // 1 when the page is to be drawn: no ranges allowed, no range chosen, or in the list.
    int IsPageSelected(int page) const;
    // The footer lines, each in 8-point type at the left of the page's bottom.
    void PrintFooterLines();
    // The range the print dialog chose.
    void AddPageRange(int from, int to);

    char date[20] = {};
    char time[20] = {};
    ApplPrinter* printer = nullptr;
    int selectionAllowed = 0;
    int pageRangesAllowed = 0;
    int printSelection = 0;
    int pageNumber = 0;
    std::vector<std::int64_t> pageList;
    bool rangeChosen = false;
    PrintLineCallback header = nullptr;
    void* headerData = nullptr;
    PrintLineCallback footer = nullptr;
    void* footerData = nullptr;
};

// The footer every controller installs: the product, its version, a notice and
// "Printed: date at time. Page n of document".
int StandardFooterLine(int page, char* line, void* data, const char* date, const char* time, int call);

// One cell of a table row: its width in fill characters (0: the text's own width), the
// fill character, the alignment (0 left, 1 right, 2 centred, 3 at the right margin,
// 4 left with dot leaders, 5 on the decimal point) and the number of decimals.
struct PrintCellFormat {
    int width = 0;
    char fill = ' ';
    int alignment = 0;
    int decimals = 0;
};

class ApplPrinter : public ETabStops {
public:
    ApplPrinter();
    ~ApplPrinter() override;

    // Makes the device context of a document (tests give their own).
    std::function<std::unique_ptr<plat::PrinterDevice>(int orientation)> deviceFactory;

    // The job and the printer point at each other.
    void Attach(EPrinterJob* job);
    EPrinterJob* Job() const { return job_; }

    virtual double ColumnWidth(char character, int count) { return RepeatWidth(count + 1, character); }
    double StopWidth(char character, int count) override { return ColumnWidth(character, count); }
    virtual int RunJob(int a, int b, int c);
    // The job printed as the user asks in the print dialog (the page set-up made once
    // first), with the abort box while it prints; the job is detached again after.
    void PrintWithDialog(EPrinterJob& job);
    // The print dialog (offering the job's selection and page range) and the abort box;
    // 0 when the user cancelled.
    virtual int PrintDialog();
    virtual int CloseAbortBox();
    virtual int PageSetupOnce(int show);
    // orientation 0 keeps the chosen one, 1 portrait, 2 landscape.
    virtual int StartDocument(const char* name, int orientation);
    virtual int EndDocument();
    virtual int StartPrinterPage();
    virtual int EndPrinterPage();
    virtual void NextLine();
    virtual void BeginLine();
    virtual void EndLine();
    virtual int FinishPage() { return EndPrinterPage(); }
    virtual void BeginHeader();
    virtual void PrintHeader();
    virtual void EndHeader();
    virtual void BeginFooter();
    virtual void PrintFooter();
    virtual void EndFooter();
    virtual int OpenPrinterDC(int orientation);
    virtual void ClosePrinterDC();
    // Text with tabs at 150 and 300 device units from the current position, which moves
    // on by the text's width.
    virtual void PrintTabbedText(const char* text);
    virtual void PrintCellText(const char* text, int width, char fill, int alignment, int decimals);
    virtual void PrintCell(const char* text, const PrintCellFormat& cell);
    // Moves on by one character; the vertical bar draws a rule through the line (flag bit
    // 0 from half a line above, bit 1 to half a line below).
    virtual void PrintRuleChar(char character, int flags, int code);
    virtual void PrintHorizontalRule(double x1, double x2);
    virtual double CharCentre(char character);
    virtual void PrintSmallText(const char* text);
    virtual double RepeatWidth(int count, char character);
    virtual void TextAt(double x, double y, const char* text);
    virtual double PrintableHeight();
    virtual double PrintableWidth();
    virtual double LineHeight();
    virtual double TextWidth(const char* text);
    virtual void SelectPrinterFont();
    virtual void ReleasePrinterFont();
    virtual void SetPrinterFont(const char* face, double points);

    // Counts the next page of the job and opens it.
    void StartNewPage();
    // What every drawing does first: a pending page is opened, a pending line started.
    void StartLine();
    // The largest size from points down at which the tab stops fit the page width;
    // orientationMode 3 tries portrait, then landscape when it takes more than one size
    // less; on return it holds the orientation used. 0 when no size fits.
    int FitColumnsToPage(const char* face, int& orientationMode, int points);

    plat::PrinterDevice* Device() const { return device_.get(); }
    QPainter* PagePainter() const;
    const std::string& DocumentName() const { return documentName_; }
    bool Aborted() const { return aborted_; }

    std::int64_t currentLine = 0;
    std::int64_t linesPerPage = 0;
    int column = 0;
    double topMargin = 0, leftMargin = 0;
    double y = 0, x = 0;
    double secondX = 0;
    int newPagePending = 0;
    int newLinePending = 0;
    int pageSetupDone = 0;
    std::string face = "Courier New";
    double points = 9;
    int headerPrinted = 0;
    int copies = 1;
    std::int64_t pagesStarted = 0;
    int pageSelected = 1;
    int insideHeader = 0;
    double linesKeptFree = 0;
    double blankLinesAfterHeader = 0;
    double rightEdge = 0;
    double lineHeight = 0;

private:
    double RightInset() const;
    double BottomInset() const;
    void UseFont();
    // The abort procedure: handles the events waiting; false once the user cancelled.
    bool KeepPrinting();

    EPrinterJob* job_ = nullptr;
    std::unique_ptr<plat::PrinterDevice> device_;
    plat::AbortBox abortBox_;
    std::string documentName_;
    bool aborted_ = false;
    int fontDepth_ = 0;
    double savedX_ = 0, savedSecondX_ = 0;  // during the header
    double savedPoints_ = 9;               // during the footer
};

ApplPrinter& ThePrinter();
ApplPrinter& GraphPrinter();

// Formats with the program's formatter and prints the result as a cell.
template <class... A>
void PrintFormattedCell(ApplPrinter& printer, int width, char fill, int alignment, const char* format, const A&... args) {
    char text[256];
    BufPrintf(text, format, args...);
    printer.PrintCellText(text, width, fill, alignment, 0);
}

// The PRINTER unit: text written to it prints on ThePrinter. A form feed ends the page,
// carriage returns and line feeds (a pair counting once) end lines.
void PrinterWriteText(const char* text, std::size_t length);
// Operations: 1 opens the document (the text its name), 2 closes it, 3 starts a new page,
// 4 ends the page, 5 writes the text.
int PrinterUnitHandler(int operation, const char* text, std::size_t length);
