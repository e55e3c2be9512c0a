// The framework's printer on a device that writes down what it is asked to print: pages,
// lines, footers, page ranges, cells, fonts and the fitting of columns.
//
// The device (tests/gui/fake_printer.h): 200 dots per inch, paper 1100 by 1500 with 50
// unprintable all round, so the half-inch margins lie 50 inside the printable area; a
// character is as wide as the font's points and a line twice as high (9 points: 9 by 18,
// 72 lines a page).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/gui/fake_printer.h"
#include "framework/printer.h"
#include "platform/gui/printer.h"
#include "tests/gui/modal.h"

namespace {

class PrinterTest : public testing::Test {
protected:
    void SetUp() override {
        log = std::make_shared<FakePrintLog>();
        ThePrinter().deviceFactory = [this](int orientation) {
            FakePaper paper;
            paper.width = orientation == 2 ? 1400 : 1000;
            return std::make_unique<FakePrinterDevice>(log, paper, faces);
        };
    }
    void TearDown() override {
        ThePrinter().deviceFactory = nullptr;
        ThePrinter().Attach(nullptr);
    }
    // What the PRINTER unit prints of the writes, in one document.
    void PrintThroughUnit(const std::vector<std::string>& writes) {
        ASSERT_EQ(PrinterUnitHandler(1, "PRINTER", 7), 1);
        for (const std::string& w : writes) PrinterUnitHandler(5, w.c_str(), w.size());
        PrinterUnitHandler(2, "", 0);
    }
    // The texts of a page without their positions; the footer is the last one.
    std::vector<std::string> Texts(std::size_t page) const { return log->Texts(page); }
    std::shared_ptr<FakePrintLog> log;
    std::set<std::string> faces{"Courier New", "Arial"};
};

bool IsFooter(const std::string& text, int page) {
    return text.find("Printed: ") != std::string::npos &&
           text.find(". Page " + std::to_string(page) + " of document") != std::string::npos;
}

}  // namespace

TEST_F(PrinterTest, UnitTextBecomesLinesAndPages) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::vector<std::vector<std::string>> pages;  // the lines of each page, footer aside
    };
    const Case cases[] = {
        {"CR LF counts once", {"a\r\nb"}, {{"a", "b"}}},
        {"a form feed ends the page", {"a\fb\n"}, {{"a"}, {"b"}}},
        {"closing after a form feed opens no page", {"a\n\f"}, {{"a"}}},
        {"each write a line", {"one\n", "two\n"}, {{"one", "two"}}},
        {"a tab moves to the next stop", {"x\ty\n"}, {{"x", "y"}}},
    };
    for (const Case& c : cases) {
        SetUp();
        PrintThroughUnit(c.writes);
        ASSERT_EQ(log->pages.size(), c.pages.size()) << c.name;
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            std::vector<std::string> texts = Texts(p);
            ASSERT_FALSE(texts.empty()) << c.name;
            EXPECT_TRUE(IsFooter(texts.back(), static_cast<int>(p + 1))) << c.name << ": " << texts.back();
            texts.pop_back();
            EXPECT_EQ(texts, c.pages[p]) << c.name;
        }
        EXPECT_TRUE(log->ended) << c.name;
    }
    // Lines go down from the top margin by the line height; the tab stop lies 150 on.
    SetUp();
    PrintThroughUnit({"a\nb\tc\n"});
    EXPECT_EQ(log->pages[0].lines[0], "50 50 a");
    EXPECT_EQ(log->pages[0].lines[1], "50 68 b");
    EXPECT_EQ(log->pages[0].lines[2], "200 68 c");
    // The footer: 8 points at the printable area's left edge, a line above its bottom.
    EXPECT_EQ(log->pages[0].lines.back().substr(0, 8), "0 1384 V");
}

TEST_F(PrinterTest, APageHoldsAsManyLinesAsFitBetweenTheMargins) {
    // 1300 units between the margins, 18 a line: 72 lines a page.
    std::string text;
    for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + "\n";
    PrintThroughUnit({text});
    ASSERT_EQ(log->pages.size(), 3u);
    EXPECT_EQ(Texts(0).front(), "line 1");
    EXPECT_EQ(Texts(0).size(), 72u + 1);
    EXPECT_EQ(Texts(1).front(), "line 73");
    EXPECT_EQ(Texts(2).front(), "line 145");
    EXPECT_TRUE(IsFooter(Texts(2).back(), 3));
}

TEST_F(PrinterTest, OnlyThePagesOfTheRangeAreDrawn) {
    EPrinterJob job;
    job.pageRangesAllowed = 1;
    job.footer = StandardFooterLine;
    job.AddPageRange(3, 5);
    ApplPrinter& p = ThePrinter();
    p.Attach(&job);
    p.pagesStarted = 0;
    ASSERT_EQ(p.StartDocument("ten pages", 0), 1);
    p.newPagePending = 1;
    for (int page = 1; page <= 7; ++page) {
        const std::string text = "page " + std::to_string(page) + "\f";
        PrinterWriteText(text.c_str(), text.size());
    }
    p.EndDocument();
    ASSERT_EQ(log->pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Texts(i).front(), "page " + std::to_string(i + 3));
        EXPECT_TRUE(IsFooter(Texts(i).back(), i + 3));
    }
}

TEST(PrintJob, PageListsSelectPages) {
    struct Case {
        std::vector<std::int64_t> list;
        std::vector<int> selected;  // of pages 1 to 8
    };
    const Case cases[] = {
        {{3, kPageRangeTo, 5, kPageListEnd}, {3, 4, 5}},
        {{2, kPageRangeTo, 4, 7, kPageRangeTo, kPageListEnd}, {2, 3, 4, 7, 8}},
        {{6, kPageListEnd}, {6}},
        {{1, 5, kPageListEnd}, {1, 5}},
    };
    for (const Case& c : cases) {
        EPrinterJob job;
        job.pageRangesAllowed = 1;
        job.pageList = c.list;
        job.rangeChosen = true;
        std::vector<int> selected;
        for (int page = 1; page <= 8; ++page)
            if (job.IsPageSelected(page)) selected.push_back(page);
        EXPECT_EQ(selected, c.selected);
    }
    // Without ranges allowed, or none chosen, every page.
    EPrinterJob all;
    all.pageList = {3, kPageListEnd};
    all.rangeChosen = true;
    EXPECT_EQ(all.IsPageSelected(9), 1);
}

TEST_F(PrinterTest, CellsAlign) {
    ApplPrinter& p = ThePrinter();
    EPrinterJob job;
    p.Attach(&job);
    ASSERT_EQ(p.StartDocument("cells", 0), 1);
    p.newPagePending = 1;
    // Decimal points under each other in cells of 8 characters with 2 decimals (9 wide
    // each); a text without a point is right-aligned; a cell of width 0 is its text.
    p.PrintCellText("1.5", 8, ' ', 5, 2);
    p.PrintCellText("10.25", 8, ' ', 5, 2);
    p.PrintCellText("7", 8, ' ', 5, 2);
    const double before = p.x;
    p.PrintCellText("abc", 0, ' ', 0, 0);
    EXPECT_EQ(p.x - before, 3 * 9 + 9);
    // A cell formatted by the program's formatter, right-aligned in 4 characters.
    p.x = 50;
    PrintFormattedCell(p, 4, ' ', 1, "%d%%", 42);
    p.EndDocument();
    const std::vector<std::string>& lines = log->pages.at(0).lines;
    ASSERT_GE(lines.size(), 4u);
    const auto xOf = [&](std::size_t i) { return std::stoi(lines[i]); };
    // Each cell is 72 + 9 wide; the point 2 zeros from the cell's right end.
    EXPECT_EQ(xOf(0) + 9, 50 + 72 - 18 - 9);   // "1." ends where ".5" starts
    EXPECT_EQ(xOf(1) + 18, 131 + 72 - 18 - 9);  // "10." likewise, one cell on
    EXPECT_EQ(xOf(2), 212 + 72 - 9);             // "7" right-aligned
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "59 50 42%");
}

TEST_F(PrinterTest, HelveticaPrintsInArialWhereThePrinterHasIt) {
    ApplPrinter& p = ThePrinter();
    for (const bool hasArial : {true, false}) {
        faces = hasArial ? std::set<std::string>{"Arial"} : std::set<std::string>{};
        ASSERT_EQ(p.StartDocument("faces", 0), 1);
        p.SetPrinterFont("Helvetica", 10);
        p.SelectPrinterFont();
        EXPECT_EQ(p.face, hasArial ? "Arial" : "Helvetica");
        p.ReleasePrinterFont();
        p.EndDocument();
    }
}

TEST_F(PrinterTest, ColumnsTooWideForPortraitTryLandscape) {
    ApplPrinter& p = ThePrinter();
    p.stops.clear();
    for (int i = 0; i < 10; ++i) p.AddStop('X', 10, 0);
    // 10 columns of 11 characters: 110 a point. Portrait has 900 between the margins (8
    // points, three less than asked), landscape 1300 (11 points).
    int mode = 3;
    EXPECT_EQ(p.FitColumnsToPage("Courier New", mode, 11), 11);
    EXPECT_EQ(mode, 2);
    mode = 1;
    EXPECT_EQ(p.FitColumnsToPage("Courier New", mode, 11), 8);
    EXPECT_EQ(mode, 1);
    p.stops.clear();
}

TEST_F(PrinterTest, TheDocumentNameKeepsItsFirst100Characters) {
    const std::string name(150, 'n');
    ASSERT_EQ(ThePrinter().StartDocument(name.c_str(), 0), 1);
    EXPECT_EQ(ThePrinter().DocumentName(), std::string(100, 'n'));
    ThePrinter().EndDocument();
    EXPECT_EQ(log->name, std::string(100, 'n'));
}

TEST_F(PrinterTest, CancelInThePrintBoxGivesUpTheDocument) {
    ASSERT_EQ(setenv("VOSK_PRINT_TO_PDF", (::testing::TempDir() + "unused*.pdf").c_str(), 1), 0);
    EPrinterJob job;
    job.footer = StandardFooterLine;
    ApplPrinter& p = ThePrinter();
    p.Attach(&job);
    ASSERT_EQ(p.PrintDialog(), 1);
    ASSERT_EQ(p.StartDocument("five pages", 0), 1);
    // The box names the document; as the second page ends, the user presses Cancel.
    QDialog* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Print") box = qobject_cast<QDialog*>(w);
    ASSERT_NE(box, nullptr);
    bool named = false;
    for (const QLabel* label : box->findChildren<QLabel*>()) named = named || label->text() == "five pages";
    EXPECT_TRUE(named);
    log->onEndPage = [box](std::size_t page) {
        if (page == 2) QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
    };
    p.newPagePending = 1;
    for (int page = 1; page <= 5; ++page) {
        const std::string text = "page " + std::to_string(page) + "\f";
        PrinterWriteText(text.c_str(), text.size());
    }
    EXPECT_EQ(p.EndDocument(), 0);
    p.CloseAbortBox();
    unsetenv("VOSK_PRINT_TO_PDF");
    EXPECT_EQ(log->pages.size(), 2u);
    EXPECT_TRUE(log->aborted);
    EXPECT_FALSE(log->ended);
}

// Page Setup opens on margins a printer can print, a quarter of an inch at least on every
// side, so that nothing (the footer at the printable area's left edge included) lands on
// the paper's edge.
TEST(PageSetup, StartsWithMarginsAPrinterCanPrint) {
    QMarginsF margins;
    bool seen = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QPageSetupDialog*>(w);
        if (!dialog) return;
        seen = true;
        margins = dialog->printer()->pageLayout().margins(QPageLayout::Millimeter);
        dialog->reject();
    });
    EXPECT_FALSE(plat::RunPageSetupDialog(nullptr, true));
    ASSERT_TRUE(seen);
    for (const double m : {margins.left(), margins.top(), margins.right(), margins.bottom()}) EXPECT_GE(m, 6.3);
}
