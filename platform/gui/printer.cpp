/*
 * Prints through Qt to a system printer or a PDF file, and remembers the user's choices between
 * documents. One settings record is shared by the whole module: the dialogs and UsePrintSetup
 * write it, and Configure applies it to each new QPrinter. CreatePrinterDevice then gives a device
 * that draws pages in printer dots. An environment variable can send the output to PDF files and
 * skip the dialogs. While a document prints, AbortBox shows a modeless box whose Cancel button is
 * noticed when events are pumped.
 */
#include "platform/gui/printer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gui/fonts.h"
#include "platform/gui/qtext.h"

namespace plat {

namespace {

// Documents written to PDF files are printed as a laser printer prints: at 600 dots per
// inch. Every page keeps at least a quarter of an inch around it unprinted, as such a
// printer does (a printer that needs more keeps its own), so that nothing is printed on
// the paper's edge.
constexpr int kPdfResolution = 600;
constexpr double kUnprintableMillimetres = 6.35;

// The choices kept for the life of the process. The number in documents is the last one put into a
// PDF name.
struct Settings {
    PrintSetup setup;
    bool chosen = false;
    int documents = 0;
    int copies = 1;  // of the next documents, from the print dialog
    std::string pdfFile;  // the print dialog's choice of printing to a PDF file
};
Settings& TheSettings() {
    static Settings s;
    return s;
}

// An unset and an empty variable both count as not set, and give null.
const char* PdfSwitch() {
    const char* path = std::getenv("VOSK_PRINT_TO_PDF");
    return path && *path ? path : nullptr;
}

// Reads a paper name as PaperOf writes it. An empty or unreadable name gives an invalid size,
// which Configure skips, so the printer keeps its own paper.
QPageSize PageSizeOf(const std::string& paper) {
    if (paper.empty()) return QPageSize();
    const QString key = QString::fromStdString(paper).trimmed();
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto size = static_cast<QPageSize::PageSizeId>(id);
        if (QPageSize::key(size).compare(key, Qt::CaseInsensitive) == 0) return QPageSize(size);
    }
    // A size of its own: "WxHmm" or "WxHin".
    const QString lower = key.toLower();
    const bool inches = lower.endsWith("in");
    if (!inches && !lower.endsWith("mm")) return QPageSize();
    // "100x150mm" loses its unit and splits into 100 and 150; the key is in lower case by now, so
    // a capital X separates as well.
    const QStringList parts = lower.left(lower.size() - 2).split('x');
    bool okW = false, okH = false;
    const double w = parts.size() == 2 ? parts[0].toDouble(&okW) : 0, h = parts.size() == 2 ? parts[1].toDouble(&okH) : 0;
    // The limit of 5000 applies to the number as written, in either unit.
    if (!okW || !okH || w <= 0 || h <= 0 || w > 5000 || h > 5000) return QPageSize();
    // An exact match keeps a size close to a standard one from being replaced by it.
    return QPageSize(QSizeF(w, h), inches ? QPageSize::Inch : QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// A standard size is written by its Qt key, another one in millimetres whatever its unit was: 5 by
// 5 inches becomes "127x127mm".
std::string PaperOf(const QPageSize& size) {
    if (!size.isValid()) return {};
    if (size.id() != QPageSize::Custom) return QPageSize::key(size.id()).toStdString();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QString("%1x%2mm").arg(mm.width()).arg(mm.height()).toStdString();
}

// The printer of the kept choice; orientation 1 or 2 overrides the kept one.
void Configure(QPrinter& p, int orientation) {
    const PrintSetup& s = TheSettings().setup;
    // The order decides which choice wins: the environment variable, then a PDF file from the
    // print dialog, then the named printer. With none of them QPrinter keeps its default.
    if (PdfSwitch()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(kPdfResolution);
    } else if (!TheSettings().pdfFile.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(TheSettings().pdfFile));
        p.setResolution(kPdfResolution);
    } else if (!s.printer.empty()) {
        p.setPrinterName(QString::fromStdString(s.printer));
    }
    // The paper and the orientation are set before the layout is read below, because the smallest
    // margins depend on them.
    const QPageSize size = PageSizeOf(s.paper);
    if (size.isValid()) p.setPageSize(size);
    const int o = orientation == 1 || orientation == 2 ? orientation : s.orientation;
    p.setPageOrientation(o == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Puts the origin of drawing at the corner of the printable area, not of the paper.
    p.setFullPage(false);
    QPageLayout layout = p.pageLayout();
    // The smallest margins must be in millimetres to be compared with the constant; this changes
    // only the local copy of the layout.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF least = PdfSwitch() ? QMarginsF() : layout.minimumMargins();
    const double m = kUnprintableMillimetres;
    // Each side takes the larger value: a printer that needs 4 mm on the left and 10 mm at the top
    // gets 6.35 and 10.
    p.setPageMargins(QMarginsF(std::max(least.left(), m), std::max(least.top(), m), std::max(least.right(), m),
                               std::max(least.bottom(), m)),
                     QPageLayout::Millimeter);
    p.setCopyCount(std::max(TheSettings().copies, 1));
}

// Takes over what the user set in a dialog, so that the next Configure starts from it.
void KeepChoice(const QPrinter& p) {
    PrintSetup& s = TheSettings().setup;
    // Printing to a PDF file leaves the kept printer name alone, so it is still there when the
    // user goes back to paper.
    if (p.outputFormat() == QPrinter::NativeFormat) s.printer = p.printerName().toStdString();
    // Emptied for a real printer; otherwise the old file would still win over the printer in
    // Configure.
    TheSettings().pdfFile =
        p.outputFormat() == QPrinter::PdfFormat ? p.outputFileName().toStdString() : std::string();
    s.paper = PaperOf(p.pageLayout().pageSize());
    s.orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    TheSettings().chosen = true;
}

// Needs PdfSwitch to be set, since a string cannot be made from null. Only the first star is
// replaced: "out*.pdf" gives out1.pdf, then out2.pdf. Without a star the name is the same for each
// document.
std::string NextPdfName() {
    std::string name = PdfSwitch();
    const auto star = name.find('*');
    if (star != std::string::npos) name.replace(star, 1, std::to_string(++TheSettings().documents));
    return name;
}

// The painter is opened by the first StartPage and stays open until the document ends or is
// aborted. Measuring text works without it; drawing before the first page does nothing.
class QtPrinterDevice : public PrinterDevice {
public:
    explicit QtPrinterDevice(int orientation) : printer_(QPrinter::HighResolution) {
        Configure(printer_, orientation);
        // Done here and not in Configure, so that opening a dialog does not use up a document
        // number.
        if (PdfSwitch()) printer_.setOutputFileName(QString::fromStdString(NextPdfName()));
    }
    ~QtPrinterDevice() override {
        if (painter_.isActive()) painter_.end();
    }

    int Caps(int index) const override {
        const QRectF page = printer_.pageRect(QPrinter::DevicePixel);
        const QRectF paper = printer_.paperRect(QPrinter::DevicePixel);
        switch (index) {
            case kPrinterHorzRes: return static_cast<int>(page.width());
            case kPrinterVertRes: return static_cast<int>(page.height());
            case kPrinterLogPixelsX:
            case kPrinterLogPixelsY: return printer_.resolution();
            case kPrinterPhysicalWidth: return static_cast<int>(paper.width());
            case kPrinterPhysicalHeight: return static_cast<int>(paper.height());
            // The offsets are the unprintable border in dots: 6.35 mm at 600 dots per inch is
            // about 150.
            case kPrinterPhysicalOffsetX: return static_cast<int>(page.left() - paper.left());
            case kPrinterPhysicalOffsetY: return static_cast<int>(page.top() - paper.top());
            default: return 0;
        }
    }
    bool StartDocument(const std::string& name) override {
        printer_.setDocName(ToQt(name));
        return true;
    }
    bool StartPage() override {
        // The first page comes with opening the painter; only later pages need a page break.
        if (painter_.isActive()) return printer_.newPage();
        return painter_.begin(&printer_);
    }
    // The page break waits for the next StartPage, so no blank page follows the last one.
    bool EndPage() override { return painter_.isActive(); }
    // A document without any page has no open painter and counts as ended well.
    bool EndDocument() override { return !painter_.isActive() || painter_.end(); }
    void AbortDocument() override {
        if (!painter_.isActive()) return;
        printer_.abort();
        painter_.end();
        // A half-written PDF would otherwise stay on the disk.
        if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
            QFile::remove(printer_.outputFileName());
    }
    void SelectFont(const std::string& face, double points) override {
        // The name asked for is kept beside the font, because FaceInUse compares against it.
        requested_ = face;
        font_ = QFont(SubstituteFace(ToQt(face)));
        font_.setPointSizeF(points > 0 ? points : 9);
        if (painter_.isActive()) painter_.setFont(font_);
    }
    std::string FaceInUse() const override {
        const QString family = QFontInfo(font_).family();
        // When the font in use is the planned substitute, the caller sees the name it asked for;
        // any other family is reported by its real name.
        if (family.compare(SubstituteFace(ToQt(requested_)), Qt::CaseInsensitive) == 0) return requested_;
        return FromQt(family);
    }
    int TextWidth(const std::string& text) const override {
        // Measured against the printer, so the width is in printer dots and not in screen pixels.
        return QFontMetrics(font_, &printer_).horizontalAdvance(ToQt(text));
    }
    int TextHeight(const std::string&) const override { return QFontMetrics(font_, &printer_).height(); }
    void TextOut(int x, int y, const std::string& text) override {
        if (!painter_.isActive()) return;
        // Opening the painter resets its font, so one selected before the first page must be set
        // again here.
        painter_.setFont(font_);
        painter_.setPen(Qt::black);
        // The caller gives the top of the text but Qt draws from the baseline: y 100 with an
        // ascent of 80 draws at 180.
        painter_.drawText(QPoint(x, y + QFontMetrics(font_, &printer_).ascent()), ToQt(text));
    }
    void Line(int x1, int y1, int x2, int y2, int width) override {
        if (!painter_.isActive()) return;
        QPen pen(Qt::black);
        pen.setWidth(width);
        // Qt's default cap would lengthen the line by half its width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        painter_.setPen(pen);
        painter_.drawLine(x1, y1, x2, y2);
    }
    QPainter* Painter() override { return painter_.isActive() ? &painter_ : nullptr; }
    bool Monochrome() const override { return printer_.colorMode() == QPrinter::GrayScale; }
    std::string DeviceName() const override {
        return printer_.outputFormat() == QPrinter::PdfFormat ? "PDF" : FromQt(printer_.printerName());
    }
    std::string PortName() const override {
        return printer_.outputFormat() == QPrinter::PdfFormat ? FromQt(printer_.outputFileName()) : "CUPS";
    }

private:
    // Declared before the painter and so destroyed after it, since the painter draws on it.
    QPrinter printer_;
    QPainter painter_;
    QFont font_;
    std::string requested_;
};

}  // namespace

PrintSetup CurrentPrintSetup() { return TheSettings().setup; }

void UsePrintSetup(const PrintSetup& setup) {
    TheSettings().setup = setup;
    // Any orientation other than 2 is stored as 1, portrait.
    if (TheSettings().setup.orientation != 2) TheSettings().setup.orientation = 1;
    TheSettings().chosen = !setup.printer.empty() || !setup.paper.empty();
}

bool PrinterChosen() { return TheSettings().chosen; }

// Checks the choices in the same order as Configure, so the description fits the device. With the
// environment variable the port is the pattern itself, with its star still in it.
void DescribePrinter(std::string& name, std::string& port) {
    if (PdfSwitch()) {
        name = "PDF";
        port = PdfSwitch();
        return;
    }
    if (!TheSettings().pdfFile.empty()) {
        name = "PDF";
        port = TheSettings().pdfFile;
        return;
    }
    const std::string& chosen = TheSettings().setup.printer;
    name = chosen.empty() ? QPrinterInfo::defaultPrinterName().toStdString() : chosen;
    port = "CUPS";
}

// The document counter starts again too, so the next starred PDF name gets number 1.
void ResetPrintSetup() { TheSettings() = Settings(); }

PrintChoice RunPrintDialog(QWidget* owner, bool allowSelection, bool allowPages) {
    PrintChoice choice;
    if (PdfSwitch()) {
        choice.accepted = true;
        const char* pages = std::getenv("VOSK_PRINT_PAGES");
        // "2-5" gives pages 2 to 5. A lone "3" has already filled fromPage when the scan stops, so
        // both are set back to 0.
        if (allowPages && pages && std::sscanf(pages, "%d-%d", &choice.fromPage, &choice.toPage) != 2)
            choice.fromPage = choice.toPage = 0;
        const char* selection = std::getenv("VOSK_PRINT_SELECTION");
        choice.selection = allowSelection && selection && std::strcmp(selection, "1") == 0;
        TheSettings().chosen = true;
        return choice;
    }
    QPrinter p(QPrinter::HighResolution);
    // Orientation 0 overrides nothing, so the dialog opens with the kept choice.
    Configure(p, 0);
    QPrintDialog dialog(&p, owner);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies;
    if (allowSelection) options |= QAbstractPrintDialog::PrintSelection;
    if (allowPages) options |= QAbstractPrintDialog::PrintPageRange;
    dialog.setOptions(options);
    if (allowPages) dialog.setMinMax(1, 9999);
    // Cancelling leaves the settings untouched and returns a choice that was not filled in.
    if (dialog.exec() != QDialog::Accepted) return choice;
    KeepChoice(p);
    choice.accepted = true;
    // Kept as well as returned, because Configure gives the number to the next printer.
    choice.copies = TheSettings().copies = p.copyCount();
    choice.selection = dialog.printRange() == QAbstractPrintDialog::Selection;
    if (allowPages && dialog.printRange() == QAbstractPrintDialog::PageRange) {
        choice.fromPage = dialog.fromPage();
        choice.toPage = dialog.toPage();
    }
    return choice;
}

bool RunPageSetupDialog(QWidget* owner, bool show) {
    if (!show || PdfSwitch()) {
        // Without a dialog the system's default printer is taken, but an earlier choice is not
        // overwritten.
        if (!TheSettings().chosen) TheSettings().setup.printer = QPrinterInfo::defaultPrinterName().toStdString();
        TheSettings().chosen = true;
        return true;
    }
    QPrinter p(QPrinter::HighResolution);
    Configure(p, 0);
    QPageSetupDialog dialog(&p, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    KeepChoice(p);
    return true;
}

std::unique_ptr<PrinterDevice> CreatePrinterDevice(int orientation) {
    if (!PrinterChosen()) RunPageSetupDialog(nullptr, false);
    // Null when there is nothing to print on: no PDF output, no installed printer and none named.
    // A named printer is still tried when the list is empty.
    if (!PdfSwitch() && TheSettings().pdfFile.empty() && QPrinterInfo::availablePrinters().isEmpty() &&
        TheSettings().setup.printer.empty())
        return nullptr;
    return std::make_unique<QtPrinterDevice>(orientation);
}

struct AbortBox::Box {
    QDialog dialog;
    QLabel* document = nullptr;
    // Not owned; the window must live until Close, which enables it again.
    QWidget* owner = nullptr;
    bool cancelled = false;
};

AbortBox::AbortBox() = default;

AbortBox::~AbortBox() { Close(); }

bool AbortBox::Show(QWidget* owner, const std::string& document, const std::string& printer, const std::string& port) {
    Close();
    box_ = std::make_unique<Box>();
    Box& b = *box_;
    b.owner = owner;
    b.dialog.setWindowTitle("Print");
    b.dialog.setFont(QFont(SubstituteFace("Tahoma"), 9));
    auto* grid = new QGridLayout(&b.dialog);
    grid->addWidget(new QLabel("Printing"), 0, 0);
    b.document = new QLabel(ToQt(document));
    grid->addWidget(b.document, 0, 1);
    grid->addWidget(new QLabel("on the"), 1, 0);
    grid->addWidget(new QLabel(ToQt(printer)), 1, 1);
    grid->addWidget(new QLabel("on"), 2, 0);
    grid->addWidget(new QLabel(ToQt(port)), 2, 1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setDefault(true);
    grid->addWidget(cancel, 3, 0, 1, 2, Qt::AlignCenter);
    QObject::connect(cancel, &QPushButton::clicked, &b.dialog, [this] {
        if (!box_) return;
        // The box is only hidden, not destroyed, so that Cancelled can still answer afterwards.
        box_->cancelled = true;
        box_->dialog.hide();
        if (box_->owner) box_->owner->setEnabled(true);
    });
    // The dialog is modeless because printing goes on while it shows; disabling the owner keeps
    // the user from working in it meanwhile.
    if (owner) owner->setEnabled(false);
    b.dialog.setModal(false);
    b.dialog.show();
    // Lets the box paint itself before the printing keeps this thread busy.
    Pump();
    return true;
}

void AbortBox::SetDocument(const std::string& document) {
    if (box_ && box_->document) box_->document->setText(ToQt(document));
}

// The printing code must call this regularly: a click on Cancel takes effect only when events are
// handled. It spends about 20 ms at most on waiting events.
void AbortBox::Pump() {
    if (box_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Must be asked before Close, which discards the answer with the box.
bool AbortBox::Cancelled() const { return box_ && box_->cancelled; }

bool AbortBox::Shown() const { return box_ && box_->dialog.isVisible(); }

void AbortBox::Close() {
    if (!box_) return;
    // The owner is enabled before the dialog goes away, so that it can become the active window
    // again.
    if (box_->owner) box_->owner->setEnabled(true);
    box_.reset();
}

}  // namespace plat
