// Text windows printed on a device that paints its pages on an image and keeps the texts
// it is asked to print (tests/gui/fake_printer.h): the pages of a long text, a range of
// them, the selection, the footer of each page; and the page set-up read from and written
// to the preferences.
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "textwindows/printing.h"
#include "tests/gui/fake_printer.h"
#include "framework/printer.h"
#include "tests/gui/shell_fixture.h"

namespace {

class TextPrintTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setenv("VOSK_PRINT_TO_PDF", (::testing::TempDir() + "unused*.pdf").c_str(), 1);
        // 8.5 by 11 inches at 100 dots per inch, a quarter inch unprintable all round.
        log = std::make_shared<FakePrintLog>();
        ThePrinter().deviceFactory = [this](int) {
            return std::make_unique<FakePrinterDevice>(log, FakePaper{800, 1050, 100, 25}, std::set<std::string>{}, &page);
        };
    }
    void TearDown() override {
        ThePrinter().deviceFactory = nullptr;
        unsetenv("VOSK_PRINT_TO_PDF");
        unsetenv("VOSK_PRINT_PAGES");
        unsetenv("VOSK_PRINT_SELECTION");
        appl.reset();
    }
    VoskTextDocument* WindowWithLines(int n) {
        auto* w = new VoskTextDocument;
        w->InitNew();
        std::string text;
        for (int i = 1; i <= n; ++i) text += "* line " + std::to_string(i) + " of the text\n";
        w->InsertText(text);
        return w;
    }
    // The footers of the pages printed.
    std::vector<std::string> Footers() const {
        std::vector<std::string> out;
        for (std::size_t p = 0; p < log->pages.size(); ++p)
            for (const std::string& t : log->Texts(p))
                if (t.find("Printed: ") != std::string::npos) out.push_back(t);
        return out;
    }
    std::shared_ptr<FakePrintLog> log;
    QImage page{800, 1050, QImage::Format_RGB32};
};

bool FooterOf(const std::string& footer, int page) {
    return footer.find(". Page " + std::to_string(page) + " of document") != std::string::npos;
}

}  // namespace

TEST_F(TextPrintTest, EveryPageOfTheTextWithItsFooter) {
    VoskTextDocument* w = WindowWithLines(500);
    w->Print();
    // About 60 lines of 10-point type between the half-inch margins: 9 pages.
    const int pages = static_cast<int>(log->pages.size());
    ASSERT_GE(pages, 8);
    ASSERT_LE(pages, 10);
    const std::vector<std::string> footers = Footers();
    ASSERT_EQ(footers.size(), static_cast<std::size_t>(pages));
    for (int p = 0; p < pages; ++p) EXPECT_TRUE(FooterOf(footers[p], p + 1)) << footers[p];
    // Full pages, and the last one shorter.
    EXPECT_GT(log->pages.front().inkedRows, 500);
    EXPECT_LT(log->pages.back().inkedRows, log->pages.front().inkedRows);
}

TEST_F(TextPrintTest, ARangeOfPagesAndTheSelection) {
    VoskTextDocument* w = WindowWithLines(700);
    setenv("VOSK_PRINT_PAGES", "3-5", 1);
    w->Print();
    ASSERT_EQ(log->pages.size(), 3u);
    const std::vector<std::string> footers = Footers();
    ASSERT_EQ(footers.size(), 3u);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(FooterOf(footers[p], p + 3)) << footers[p];
    unsetenv("VOSK_PRINT_PAGES");
    // The selection of ten lines: one page, not full.
    *log = FakePrintLog();
    w->SelectRange(0, w->NextLineStart(0) * 10);
    setenv("VOSK_PRINT_SELECTION", "1", 1);
    w->Print();
    ASSERT_EQ(log->pages.size(), 1u);
    EXPECT_LT(log->pages.front().inkedRows, 300);
}

TEST(PrintSetup, KeptInThePreferences) {
    SettingsStore store;
    store.Set("PRINTNAME", "Laser");
    store.Set("PRINTPAPER", "A4");
    store.Set("PRINTORIENT", "2");
    ReadPrintSetup(store);
    const plat::PrintSetup s = plat::CurrentPrintSetup();
    EXPECT_EQ(s.printer, "Laser");
    EXPECT_EQ(s.paper, "A4");
    EXPECT_EQ(s.orientation, 2);
    SettingsStore written;
    WritePrintSetup(written);
    ASSERT_NE(written.Find("PRINTPAPER"), nullptr);
    EXPECT_EQ(*written.Find("PRINTPAPER"), "A4");
    EXPECT_EQ(*written.Find("PRINTORIENT"), "2");
    plat::ResetPrintSetup();
}
