/*
 * Prints text documents page by page. An EPrinterJob holds the page choice, the page number and
 * the header and footer callbacks; an ApplPrinter holds the device and the position on the page,
 * and the two point at each other through Attach. Pages and lines are opened late: newPagePending
 * and newLinePending record what is due, and StartLine carries it out when something is to be
 * printed. Pages outside the chosen ranges are still counted and measured, but not drawn, so page
 * numbers and breaks stay the same. PrinterUnitHandler runs a whole document through the shared
 * printer with a job of its own.
 */
#include "framework/printer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/application.h"
#include "framework/frameworkstate.h"
#include "framework/uicallbacks.h"

#ifndef VOSK_VERSION
#define VOSK_VERSION "0"
#endif

namespace {

QWidget* FrameWidget() {
    EApplication* app = EApplication::Instance();
    return app ? app->Frame() : nullptr;
}

// The header callback is asked for lines until it has none; a runaway one is stopped.
constexpr int kMostHeaderLines = 200;

}  // namespace

// ---- the print job ----

EPrinterJob::EPrinterJob() { FormatDateTimeStamp(date, sizeof date, time, sizeof time); }

// Attach(nullptr) clears both pointers, so the printer is not left with a job that is gone.
EPrinterJob::~EPrinterJob() {
    if (printer && printer->Job() == this) printer->Attach(nullptr);
}

void EPrinterJob::AddPageRange(int from, int to) {
    pageList.insert(pageList.end(), {from, kPageRangeTo, to, kPageListEnd});
    rangeChosen = true;
}

// Reads the list as numbers, range marks and an end mark. The range 3 to 5 is stored as 3,
// kPageRangeTo, 5, kPageListEnd: page 4 is passed over at 3, which becomes start, and accepted at
// 5, while page 7 reaches the end and is refused. Without a chosen range each page is printed.
int EPrinterJob::IsPageSelected(int page) const {
    if (!pageRangesAllowed || !rangeChosen) return 1;
    std::int64_t start = 0;
    bool inRange = false;
    for (std::size_t i = 0; i < pageList.size(); ++i) {
        const std::int64_t v = pageList[i];
        // A range mark directly before the end leaves the range open: 3, kPageRangeTo,
        // kPageListEnd takes page 3 and the pages after it.
        if (v == kPageListEnd) return inRange && page >= start ? 1 : 0;
        if (v == kPageRangeTo) {
            inRange = true;
            continue;
        }
        if (inRange) {
            inRange = false;
            if (page >= start && page <= v) return 1;
            continue;
        }
        if (v == page) return 1;
        // A number that matches no page by itself may still be the start of a range.
        start = v;
    }
    return 0;
}

void EPrinterJob::PrintFooterLines() {
    if (!printer) return;
    printer->BeginFooter();
    char line[kPrintLineBytes];
    for (int call = 0; footer && call < kMostHeaderLines; ++call) {
        // Emptied before each call, so a callback that writes nothing does not repeat the line
        // before.
        line[0] = '\0';
        if (!footer(pageNumber, line, footerData, date, time, call)) break;
        line[kPrintLineBytes - 1] = '\0';
        printer->PrintSmallText(line);
    }
    printer->EndFooter();
}

int StandardFooterLine(int page, char* line, void*, const char* date, const char* time, int call) {
    // Supplies a single line: the answer 0 to the second call ends the loop in PrintFooterLines.
    if (call != 0) return 0;
    BufPrintf(line, kPrintLineBytes, "%s Version %s, econometrics and time-series statistics. Printed: %s at %s. Page %d of document",
              "Vosk for Linux", VOSK_VERSION, date, time, page);
    return 1;
}

// ---- the printer ----

ApplPrinter::ApplPrinter() = default;

ApplPrinter::~ApplPrinter() {
    if (job_ && job_->printer == this) job_->printer = nullptr;
}

// The job attached before loses its pointer only if it still points here; null just detaches.
void ApplPrinter::Attach(EPrinterJob* job) {
    if (job_ && job_ != job && job_->printer == this) job_->printer = nullptr;
    job_ = job;
    if (job) job->printer = this;
}

// Null between documents, on a page that is not selected and after a cancel, so callers have to
// test it.
QPainter* ApplPrinter::PagePainter() const {
    return device_ && pageSelected && !aborted_ ? device_->Painter() : nullptr;
}

int ApplPrinter::RunJob(int a, int b, int c) { return job_ ? job_->Print(a, b, c) : 0; }

int ApplPrinter::PrintDialog() {
    const bool selection = job_ && job_->selectionAllowed;
    const bool pages = job_ && job_->pageRangesAllowed;
    const plat::PrintChoice choice = plat::RunPrintDialog(FrameWidget(), selection, pages);
    if (!choice.accepted) return 0;
    copies = choice.copies;
    if (job_ && choice.selection) job_->printSelection = 1;
    // A first page of 0 means no range was given. A last page below the first is raised to it: 5
    // to 2 prints page 5.
    if (job_ && pages && choice.fromPage > 0) job_->AddPageRange(choice.fromPage, std::max(choice.toPage, choice.fromPage));
    std::string name, port;
    plat::DescribePrinter(name, port);
    return abortBox_.Show(FrameWidget(), documentName_, name, port) ? 1 : 0;
}

void ApplPrinter::PrintWithDialog(EPrinterJob& job) {
    // Attached before the dialog, which reads from the job whether a selection or page ranges may
    // be offered, and detached at the end because the job belongs to the caller.
    Attach(&job);
    PageSetupOnce(0);
    if (PrintDialog()) {
        RunJob(0, 0, 0);
        CloseAbortBox();
    }
    Attach(nullptr);
}

int ApplPrinter::CloseAbortBox() {
    abortBox_.Close();
    return 1;
}

// With show 0 no dialog appears; the setup is just marked as done and the answer is 1.
int ApplPrinter::PageSetupOnce(int show) {
    pageSetupDone = 1;
    return show ? (plat::RunPageSetupDialog(FrameWidget(), true) ? 1 : 0) : 1;
}

int ApplPrinter::OpenPrinterDC(int orientation) {
    // A factory, when set, supplies the device in place of the platform's printer.
    device_ = deviceFactory ? deviceFactory(orientation) : plat::CreatePrinterDevice(orientation);
    if (!device_) return 0;
    // Half an inch from the edge of the paper, less the strip the printer cannot reach, since
    // device coordinates start at the printable area. At 600 dpi with an offset of 100 this is 300
    // - 100 = 200.
    leftMargin = device_->Caps(plat::kPrinterLogPixelsX) / 2 - device_->Caps(plat::kPrinterPhysicalOffsetX);
    topMargin = device_->Caps(plat::kPrinterLogPixelsY) / 2 - device_->Caps(plat::kPrinterPhysicalOffsetY);
    return 1;
}

void ApplPrinter::ClosePrinterDC() { device_.reset(); }

int ApplPrinter::StartDocument(const char* name, int orientation) {
    documentName_ = std::string(name ? name : "").substr(0, 100);
    aborted_ = false;
    if (!OpenPrinterDC(orientation)) return 0;
    face = "Courier New";
    points = 9;
    // Forgets font selections that an earlier document did not release; otherwise the first
    // SelectPrinterFont would count as nested and set no font.
    fontDepth_ = 0;
    abortBox_.SetDocument(documentName_);
    return device_->StartDocument(documentName_) ? 1 : 0;
}

// The device is released on either path, and a cancelled document answers 0.
int ApplPrinter::EndDocument() {
    if (!device_) return 0;
    bool ok = false;
    if (aborted_) device_->AbortDocument();
    else ok = device_->EndDocument();
    device_.reset();
    return ok ? 1 : 0;
}

bool ApplPrinter::KeepPrinting() {
    abortBox_.Pump();
    return !abortBox_.Cancelled();
}

// The far unprintable strip is the paper width less the printable width and the left offset. At
// 600 dpi, with paper 5100, printable width 4900 and offset 100, the strip is 100 and the inset
// 300 - 100 = 200. PrintableWidth is then 4900 - 200 - 200 = 4500, or 7.5 inches.
double ApplPrinter::RightInset() const {
    if (!device_) return 0;
    return device_->Caps(plat::kPrinterLogPixelsX) / 2 -
           (device_->Caps(plat::kPrinterPhysicalWidth) - device_->Caps(plat::kPrinterHorzRes) -
            device_->Caps(plat::kPrinterPhysicalOffsetX));
}

double ApplPrinter::BottomInset() const {
    if (!device_) return 0;
    return device_->Caps(plat::kPrinterLogPixelsY) / 2 -
           (device_->Caps(plat::kPrinterPhysicalHeight) - device_->Caps(plat::kPrinterVertRes) -
            device_->Caps(plat::kPrinterPhysicalOffsetY));
}

double ApplPrinter::PrintableHeight() {
    return device_ ? device_->Caps(plat::kPrinterVertRes) - topMargin - BottomInset() : 0;
}

double ApplPrinter::PrintableWidth() {
    return device_ ? device_->Caps(plat::kPrinterHorzRes) - leftMargin - RightInset() : 0;
}

int ApplPrinter::StartPrinterPage() {
    if (!device_) return 0;
    leftMargin = device_->Caps(plat::kPrinterLogPixelsX) / 2 - device_->Caps(plat::kPrinterPhysicalOffsetX);
    topMargin = device_->Caps(plat::kPrinterLogPixelsY) / 2 - device_->Caps(plat::kPrinterPhysicalOffsetY);
    y = 0;
    // The font must be on the device before LineHeight measures it.
    SelectPrinterFont();
    rightEdge = PrintableWidth() + leftMargin;
    lineHeight = LineHeight();
    // A line that fits only in part does not count: a height of 6000 with lines of 110 gives 54.
    linesPerPage = lineHeight > 0 ? static_cast<std::int64_t>(PrintableHeight() / lineHeight) : 0;
    ReleasePrinterFont();
    // A page that is not selected is never started on the device, yet counts as a success so that
    // its layout goes on.
    if (pageSelected && !aborted_) return device_->StartPage() ? 1 : 0;
    return 1;
}

int ApplPrinter::EndPrinterPage() {
    if (!device_) return 0;
    int ok = 1;
    if (pageSelected && !aborted_) ok = device_->EndPage() ? 1 : 0;
    // Asked on skipped pages too, so a cancel is noticed while the job passes over them. aborted_
    // then stops later drawing and page calls.
    if (!aborted_ && !KeepPrinting()) {
        // Cancel in the abort box: the document is given up.
        aborted_ = true;
        device_->AbortDocument();
    }
    return ok;
}

void ApplPrinter::StartNewPage() {
    // Asks about the coming page, before pageNumber is raised. The number itself is then taken
    // from pagesStarted, so that counter must be back at 0 when a new job begins.
    pageSelected = job_ ? job_->IsPageSelected(job_->pageNumber + 1) : 1;
    ++pagesStarted;
    if (job_) job_->pageNumber = static_cast<int>(pagesStarted);
    StartPrinterPage();
    // The page opens without a line; the first StartLine prints the header and places the text.
    newLinePending = 1;
    currentLine = 0;
    column = 0;
    newPagePending = 0;
    headerPrinted = 0;
}

void ApplPrinter::NextLine() {
    if (currentLine + linesKeptFree >= linesPerPage) {
        PrintFooter();
        FinishPage();
        newPagePending = 1;
        StartNewPage();
    }
    if (!headerPrinted) PrintHeader();
    headerPrinted = 1;
}

void ApplPrinter::BeginLine() {
    SelectPrinterFont();
    x = leftMargin;
    // Uses the index of the line being opened, which StartLine raises afterwards. Index 3 with
    // line height 110 and top margin 200 gives y = 530.
    y = static_cast<double>(currentLine) * lineHeight + topMargin;
}

// Pairs with the font selection in BeginLine.
void ApplPrinter::EndLine() { ReleasePrinterFont(); }

// May be called for each piece of a line, since it acts only when something is due. StartNewPage
// sets newLinePending, so a new page goes straight on to its first line.
void ApplPrinter::StartLine() {
    if (newPagePending) StartNewPage();
    if (newLinePending) {
        NextLine();
        BeginLine();
        ++currentLine;
        column = 0;
        newLinePending = 0;
    }
}

void ApplPrinter::BeginHeader() {
    insideHeader = 1;
    savedSecondX_ = secondX;
    savedX_ = x;
    currentLine = 0;
    x = 0;
    y = 0;
}

void ApplPrinter::PrintHeader() {
    // Set before the callback runs, so that a callback which starts lines itself does not bring
    // the header up again through NextLine.
    headerPrinted = 1;
    BeginHeader();
    if (job_ && job_->header) {
        char line[kPrintLineBytes];
        for (int call = 0; call < kMostHeaderLines; ++call) {
            line[0] = '\0';
            if (!job_->header(job_->pageNumber, line, job_->headerData, job_->date, job_->time, call)) break;
        }
    }
    EndHeader();
}

void ApplPrinter::EndHeader() {
    insideHeader = 0;
    x = savedX_;
    secondX = savedSecondX_;
    // The body continues below whatever lines the header used, plus the blank ones, with a
    // fraction dropped.
    currentLine += static_cast<std::int64_t>(blankLinesAfterHeader);
}

void ApplPrinter::UseFont() {
    if (device_) device_->SelectFont(face, points);
}

void ApplPrinter::BeginFooter() {
    savedPoints_ = points;
    points = 8;
    // The small font is set before LineHeight is read, so the footer sits exactly one of its own
    // lines above the bottom of the printable area.
    UseFont();
    x = 0;
    y = device_ ? device_->Caps(plat::kPrinterVertRes) - LineHeight() : 0;
}

void ApplPrinter::PrintFooter() {
    if (job_) job_->PrintFooterLines();
}

void ApplPrinter::EndFooter() {
    points = savedPoints_;
    UseFont();
}

void ApplPrinter::PrintSmallText(const char* text) {
    const double saved = points;
    points = 8;
    UseFont();
    TextAt(x, y, text);
    points = saved;
    UseFont();
}

// The common gate for text: on a page that is not selected or after a cancel nothing reaches the
// device, while the callers go on computing positions.
void ApplPrinter::TextAt(double atX, double atY, const char* text) {
    if (device_ && pageSelected && !aborted_ && text)
        device_->TextOut(static_cast<int>(atX), static_cast<int>(atY), text);
}

double ApplPrinter::TextWidth(const char* text) { return device_ && text ? device_->TextWidth(text) : 0; }

double ApplPrinter::LineHeight() { return device_ ? device_->TextHeight("Y") : 0; }

double ApplPrinter::RepeatWidth(int count, char character) {
    if (count < 1) return 0;
    // At most 255 characters are measured, and the width is cut to whole units.
    return std::trunc(TextWidth(std::string(static_cast<std::size_t>(std::min(count, 255)), character).c_str()));
}

double ApplPrinter::CharCentre(char character) {
    if (character == 0) return x;
    const char text[2] = {character, 0};
    return x + TextWidth(text) / 2;
}

// Selections nest: only the outermost sets the font, and ReleasePrinterFont just counts down.
// Helvetica is first tried as Arial.
void ApplPrinter::SelectPrinterFont() {
    if (++fontDepth_ > 1) return;
    if (face == "Helvetica") face = "Arial";
    UseFont();
    // Arial that the device does not have prints in Helvetica.
    if (face == "Arial" && device_ && device_->FaceInUse() != "Arial") {
        face = "Helvetica";
        UseFont();
    }
}

void ApplPrinter::ReleasePrinterFont() {
    if (fontDepth_ > 0) --fontDepth_;
}

// An empty or null face keeps the current one. While no selection is open the change waits for the
// next SelectPrinterFont.
void ApplPrinter::SetPrinterFont(const char* newFace, double newPoints) {
    if (newFace && *newFace) face = std::string(newFace).substr(0, 43);
    points = newPoints;
    if (fontDepth_ > 0) UseFont();
}

// Stops are measured from where the text began. From 0, text ending at 200 goes on at 300, and
// text ending at 320 at 450; text that ends exactly on a stop moves to the next one. x is left at
// the end of the last piece.
void ApplPrinter::PrintTabbedText(const char* text) {
    if (!device_ || !text) return;
    constexpr double kFirstStop = 150, kSecondStop = 300;
    const double origin = x;
    double at = x;
    const char* segment = text;
    for (const char* c = text;; ++c) {
        if (*c != '\t' && *c != '\0') continue;
        const std::string part(segment, static_cast<std::size_t>(c - segment));
        if (!part.empty()) {
            TextAt(at, y, part.c_str());
            at += TextWidth(part.c_str());
        }
        if (*c == '\0') break;
        // The next stop after the text; beyond the second every 150 units.
        double stop = origin + kFirstStop;
        if (stop <= at) stop = origin + kSecondStop;
        while (stop <= at) stop += kSecondStop - kFirstStop;
        at = stop;
        segment = c + 1;
    }
    x = at;
}

void ApplPrinter::PrintCellText(const char* text, int width, char fill, int alignment, int decimals) {
    PrintCellFormat cell;
    cell.width = width;
    cell.fill = fill;
    cell.alignment = alignment;
    cell.decimals = decimals;
    PrintCell(text, cell);
}

void ApplPrinter::PrintCell(const char* text, const PrintCellFormat& cell) {
    StartLine();
    // The line has been started by now, so lines and pages are counted even where nothing is
    // drawn.
    if (!pageSelected || !text) return;
    const char fill[2] = {cell.fill ? cell.fill : ' ', 0};
    const double u = TextWidth(fill);
    double w = RepeatWidth(cell.width, fill[0]);
    const double t = TextWidth(text);
    // Width 0 makes the cell as wide as its text.
    if (w == 0) w = t;
    // The free space, negative when the text is wider than its cell. With x 100, a cell of 80 and
    // text of 30 it is 50, so right alignment starts at 150 and centring at 125.
    const double f = w - t;
    double at = x;
    switch (cell.alignment) {
        case 1: at = x + f; break;
        case 2: at = x + f / 2; break;
        case 3: at = rightEdge - t; break;
        case 5:
            // Lines up the decimal points by leaving room for missing digits. With 3 decimals and
            // digits 10 wide, "1.5" starts 30 - 10 = 20 units left of plain right alignment.
            if (const char* point = std::strchr(text, '.'))
                at = x + f - RepeatWidth(cell.decimals, '0') + TextWidth(point + 1);
            else
                at = x + f;
            break;
        default: break;
    }
    TextAt(at, y, text);
    if (cell.alignment == 4) {
        const double dot = std::trunc(TextWidth("."));
        // One dot fewer than would fit keeps the leader off the text: a space of 50 with dots 6
        // wide gives 8 - 1 = 7. The dots end at the right edge of the cell.
        const int n = dot > 0 ? std::max(0, static_cast<int>(f / dot) - 1) : 0;
        if (n > 0) {
            const std::string dots(static_cast<std::size_t>(std::min(n, 255)), '.');
            TextAt(x + w - TextWidth(dots.c_str()), y, dots.c_str());
        }
    }
    // The next cell starts one fill character after this one, wherever the text was placed.
    x += w + u;
}

// For '|' a vertical line is drawn through the middle of the character. Flag 1 extends it half a
// line up and flag 2 half a line down, where it meets the rules PrintHorizontalRule draws at
// mid-line. Other codes just move x on.
void ApplPrinter::PrintRuleChar(char character, int flags, int code) {
    StartLine();
    if (!pageSelected) return;
    const char text[2] = {character, 0};
    const double c = TextWidth(text);
    if (code == '|' && device_ && !aborted_) {
        const int top = static_cast<int>(y - ((flags & 1) ? lineHeight / 2 : 0));
        const int bottom = static_cast<int>(y + lineHeight + ((flags & 2) ? (lineHeight + 1) / 2 : 0));
        const int at = static_cast<int>(x + c / 2);
        device_->Line(at, top, at, bottom, 4);
    }
    x += c;
}

void ApplPrinter::PrintHorizontalRule(double x1, double x2) {
    StartLine();
    if (pageSelected && device_ && !aborted_) {
        const int at = static_cast<int>(y + lineHeight / 2);
        device_->Line(static_cast<int>(x1), at, static_cast<int>(x2), at, 4);
    }
    x = x2;
}

// Finds the largest size, from largest down to 1, at which the columns fit the printable width,
// and 0 if none does or no device opens. Mode 3 tries orientation 1 and keeps it if the size is at
// most one below largest; otherwise the result for orientation 2 is final. With largest 10, a fit
// at 9 is kept and a fit at 7 leads to the second try. orientationMode returns the orientation
// used.
int ApplPrinter::FitColumnsToPage(const char* fontFace, int& orientationMode, int largest) {
    int orientation = orientationMode == 3 ? 1 : orientationMode;
    for (;;) {
        int result = 0;
        if (OpenPrinterDC(orientation)) {
            for (int s = largest; s >= 1 && result == 0; --s) {
                SetPrinterFont(fontFace, s);
                // The widths below depend on the font, so the stops are measured anew for each
                // size.
                SelectPrinterFont();
                double position = 0;
                for (TabStop& stop : stops) {
                    stop.position = position;
                    stop.width = ColumnWidth(stop.character, stop.count);
                    position += stop.width;
                }
                ReleasePrinterFont();
                if (position <= PrintableWidth()) result = s;
            }
            ClosePrinterDC();
        }
        if (result >= largest - 1 || orientationMode != 3 || orientation == 2) {
            orientationMode = orientation;
            return result;
        }
        orientation = 2;
    }
}

ApplPrinter& ThePrinter() { return TheFrameworkState().printer; }

ApplPrinter& GraphPrinter() { return TheFrameworkState().graphPrinter; }

// ---- the PRINTER unit ----

namespace {
// The job the unit's documents print under: the standard footer, no header.
std::unique_ptr<EPrinterJob>& UnitJob() { return TheFrameworkState().unitJob; }
}  // namespace

// Cuts the text at returns, line feeds and form feeds and prints each piece as a line; an empty
// piece still takes up its line. For "A\r\nB" the return prints A, the line feed only moves start,
// and B is printed after the loop.
void PrinterWriteText(const char* text, std::size_t length) {
    ApplPrinter& p = ThePrinter();
    if (!text || length == 0) return;
    auto printLine = [&](std::size_t from, std::size_t to) {
        p.StartLine();
        p.PrintTabbedText(std::string(text + from, to - from).c_str());
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n' && i > 0 && text[i - 1] == '\r') {
            start = i + 1;  // the pair counts once
            continue;
        }
        if (c != '\f' && c != '\r' && c != '\n') continue;
        printLine(start, i);
        p.EndLine();
        if (c == '\f') {
            p.PrintFooter();
            p.FinishPage();
            // The next page is opened by the next line, so a form feed at the end leaves no blank
            // page behind.
            p.newPagePending = 1;
        } else {
            p.newLinePending = 1;
        }
        start = i + 1;
    }
    // Text without a closing line end is a full line too; the next write starts below it.
    if (start < length) {
        printLine(start, length);
        p.EndLine();
        p.newLinePending = 1;
    }
}

int PrinterUnitHandler(int operation, const char* text, std::size_t length) {
    ApplPrinter& p = ThePrinter();
    switch (operation) {
        case 1: {
            // Keeps the count in step with the fresh job, so its first page is number 1.
            p.pagesStarted = 0;
            p.linesKeptFree = 0;
            p.blankLinesAfterHeader = 0;
            // Replacing the job destroys the one before, whose destructor detaches it from the
            // printer if it was still attached.
            UnitJob() = std::make_unique<EPrinterJob>();
            UnitJob()->footer = StandardFooterLine;
            p.Attach(UnitJob().get());
            const int started = p.StartDocument(text, 0);
            // The first line opens the first page.
            p.newPagePending = 1;
            p.newLinePending = 0;
            return started;
        }
        case 2:
            // A page is open while newPagePending is 0; it gets its footer before the document is
            // closed.
            if (!p.newPagePending) {
                p.PrintFooter();
                p.FinishPage();
                p.newPagePending = 1;
            }
            p.EndDocument();
            // Detached before the job is destroyed; a different job attached meanwhile is left in
            // place.
            if (p.Job() == UnitJob().get()) p.Attach(nullptr);
            UnitJob().reset();
            return 1;
        case 3: p.StartNewPage(); return 1;
        case 4:
            // With no page open this does nothing, so ending a page twice prints one footer.
            if (!p.newPagePending) {
                p.PrintFooter();
                p.FinishPage();
                p.newPagePending = 1;
            }
            return 1;
        case 5: PrinterWriteText(text, length); return 1;
        default: return 1;
    }
}
