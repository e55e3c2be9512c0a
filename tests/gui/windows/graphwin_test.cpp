// Graph windows in the frame: what they paint, in colour and in black and white, at two
// sizes; the printed page; the clipboard's two forms; exports; graph files; the aspect;
// and painting while the interpreter thread plays pictures of its own.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/uicallbacks.h"
#include "framework/application.h"
#include "graphics/dev_emf.h"
#include "graphics/graph_page.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "framework/toolbar.h"
#include "instructions/graph_saving.h"
#include "tests/gui/fake_printer.h"
#include "tests/gui/modal.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "tests/graphics/sample_picture.h"
#include "windows/graphwin.h"
#include "windows/quickviews.h"

namespace {

std::vector<std::string> gAlerts;
void CollectAlert(const char* text) { gAlerts.emplace_back(text); }

std::unique_ptr<PictureMem> SamplePicture(const char* header = "GDP and Prices") {
    auto r = CreateGraphRecorder(0, 0);
    ComposeSampleGraph(*r, header);
    return std::make_unique<PictureMem>(*r);
}

std::string Scratch(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "vosk_graphwin/";
    std::system(("mkdir -p " + dir).c_str());
    return dir + name;
}

// The non-white pixels of an image: their bounding box, and how many are coloured.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int coloured = 0;
};
Ink InkOf(const QImage& image) {
    Ink ink;
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] > 240) continue;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = line[x];
            if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            ink.coloured += spread > 60;
        }
    }
    return ink;
}

const std::vector<plat::MenuLine>& GraphMenu() {
    static const std::vector<plat::MenuLine> menu = {{0, 0, "&File"},      {1, Cmd::Save, "&Save"}, {1, Cmd::SaveAs, "Save &As..."},
                                                     {1, Cmd::Export, "&Export..."}, {1, Cmd::Print, "&Print..."},
                                                     {0, 0, "&Edit"},      {1, Cmd::Copy, "&Copy"},
                                                     {0, 0, "&View"},      {1, Cmd::ChangeLayout, "&Change Layout..."},
                                                     {0, 0, "&Window"},    {1, Cmd::CloseAllGraphs, "Close All &Graphs"}};
    return menu;
}

class GraphWindowTest : public testing::Test {
protected:
    void SetUp() override {
        static char name[] = "vosk";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        app = std::make_unique<EApplication>(argc, argv, GraphMenu());
        app->SetUpFrame();
        app->Frame()->resize(1000, 800);
        app->Frame()->show();
        UICallbacks().Alert = CollectAlert;
        gAlerts.clear();
    }
    void TearDown() override {
        app->CloseDocuments(nullptr, false);
        app.reset();
        ResetUICallbacks();
    }
    // A graph window of a client area of width by height pixels showing the sample.
    EGraphDoc* NewWindow(int width, int height, std::unique_ptr<VKGPicture> picture = SamplePicture()) {
        auto* w = new EGraphDoc;
        w->SetTitle("Sample");
        w->AttachPicture(std::move(picture));
        w->BringToFront();
        Resize(*w, width, height);
        return w;
    }
    void Resize(EGraphDoc& w, int width, int height) {
        w.Window()->SetClientSize(width, height);
        QTest::qWait(50);
        ASSERT_EQ(w.DrawingRect().right, width);
        ASSERT_EQ(w.DrawingRect().bottom, height);
    }
    QImage Shown(EGraphDoc& w) { return w.Window()->View()->grab().toImage(); }
    std::unique_ptr<EApplication> app;
};

}  // namespace

TEST(GraphPage, TheGraphTakesTheLargestFiveByFourRectangleAtTheTop) {
    struct Case {
        int width, height;
        GdiBounds rect;
    };
    const Case cases[] = {
        {4800, 6600, {0, 0, 4800, 3840}},  // portrait: the whole width
        {6600, 4800, {300, 0, 6300, 4800}},  // landscape: the whole height, centred
        {4800, 5000, {0, 0, 4800, 3840}},  // nearly square: still within the width
        {720, 576, {0, 0, 720, 576}},
    };
    for (const Case& c : cases) {
        const GdiBounds r = GraphPageRectangle(c.width, c.height);
        EXPECT_EQ(r.left, c.rect.left) << c.width << "x" << c.height;
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.width << "x" << c.height;
    }
}

TEST_F(GraphWindowTest, PaintsInColourOrBlackAndWhiteAndFollowsItsSize) {
    EGraphDoc* w = NewWindow(480, 320);
    const Ink colour = InkOf(Shown(*w));
    EXPECT_GT(colour.coloured, 100);
    // The picture fills the window: from near its left edge to near its right one.
    EXPECT_LT(colour.left, 40);
    EXPECT_GT(colour.right, 440);
    // Show As B+W: the menu item says so, and no colour is left.
    app->UpdateMenuBar();
    EXPECT_EQ(app->Frame()->Action(Cmd::ChangeLayout)->text().toStdString(), "Show As B+W");
    ASSERT_TRUE(w->RunCommand(Cmd::ChangeLayout));
    const Ink mono = InkOf(Shown(*w));
    EXPECT_EQ(mono.coloured, 0);
    EXPECT_GT(mono.right, 440);
    app->UpdateMenuBar();
    EXPECT_EQ(app->Frame()->Action(Cmd::ChangeLayout)->text().toStdString(), "Show As Color");
    // A larger window draws the picture larger.
    Resize(*w, 720, 480);
    const Ink larger = InkOf(Shown(*w));
    EXPECT_GT(larger.right, 660);
    EXPECT_GT(larger.bottom, 440);
}

TEST_F(GraphWindowTest, PrintsTheGraphAtTheTopOfThePage) {
    ASSERT_EQ(setenv("VOSK_PRINT_TO_PDF", Scratch("unused*.pdf").c_str(), 1), 0);
    QImage page(4800, 6600, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    // 8 by 11 inches at 600 dots per inch, nothing unprintable.
    auto log = std::make_shared<FakePrintLog>();
    GraphPrinter().deviceFactory = [&](int) {
        return std::make_unique<FakePrinterDevice>(log, FakePaper{4800, 6600, 600, 0}, std::set<std::string>{}, &page);
    };
    EGraphDoc* w = NewWindow(480, 320);
    ASSERT_TRUE(w->RunCommand(Cmd::Print));
    GraphPrinter().deviceFactory = nullptr;
    unsetenv("VOSK_PRINT_TO_PDF");
    // One page, the graph in its top 4800 by 3840 and as good as filling it (the footer
    // is the device's text, not on the image).
    ASSERT_EQ(log->pages.size(), 1u);
    ASSERT_FALSE(log->Texts(0).empty());
    EXPECT_NE(log->Texts(0).back().find("Page 1 of document"), std::string::npos);
    const Ink ink = InkOf(page);
    EXPECT_GE(ink.left, 0);
    EXPECT_LT(ink.left, 400);
    EXPECT_LE(ink.right, 4800);
    EXPECT_GT(ink.right, 4400);
    EXPECT_GE(ink.top, 0);
    EXPECT_LT(ink.top, 400);
    EXPECT_LE(ink.bottom, 3840);
    EXPECT_GT(ink.bottom, 3400);
    EXPECT_TRUE(GraphPrinter().Device() == nullptr) << "the device goes with the document";
}

TEST_F(GraphWindowTest, CopyOffersAnImageAndAMetafileOfTheWindowsSize) {
    EGraphDoc* w = NewWindow(480, 320);
    ASSERT_TRUE(w->RunCommand(Cmd::Copy));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat("image/png"));
    ASSERT_TRUE(data->hasFormat(kEmfMimeType));
    const QImage image = QImage::fromData(data->data("image/png"), "PNG");
    EXPECT_EQ(image.width(), 478);  // the client area less a pixel on each side
    EXPECT_EQ(image.height(), 318);
    const QByteArray emf = data->data(kEmfMimeType);
    ASSERT_GE(emf.size(), 108);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    // The frame in 0.01 mm: 480 by 320 pixels at the window's pixels per inch.
    std::int32_t frame[4];
    std::memcpy(frame, emf.constData() + 24, sizeof frame);
    EXPECT_EQ(frame[2], 480 * 2540 / w->PixelsPerInchX());
    EXPECT_EQ(frame[3], 320 * 2540 / w->PixelsPerInchY());
}

TEST_F(GraphWindowTest, ExportsAndGraphFiles) {
    EGraphDoc* w = NewWindow(480, 320);
    // The metafile takes the window's size; the graph file is the picture.
    const std::string emf = Scratch("export.emf"), vkg = Scratch("export.vkg");
    ASSERT_TRUE(ExportGraphWindow(*w, emf, kExportEnhancedMetafile));
    ASSERT_TRUE(ExportGraphWindow(*w, vkg, kExportVKG));
    std::ifstream in(emf, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 108u);
    std::int32_t frameWidth = 0;
    std::memcpy(&frameWidth, bytes.data() + 32, 4);
    EXPECT_EQ(frameWidth, 480 * 2540 / w->PixelsPerInchX());
    // A text file is refused and the window keeps its picture; the graph file becomes it.
    const std::string text = Scratch("not_a_graph.txt");
    std::ofstream(text) << "display 1\n";
    VKGPicture* before = w->Picture();
    EXPECT_EQ(OpenGraphFile(*w, std::fopen(text.c_str(), "rb"), text), 0);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"File is not VKG format"});
    EXPECT_EQ(w->Picture(), before);
    ASSERT_EQ(OpenGraphFile(*w, std::fopen(vkg.c_str(), "rb"), vkg), 1);
    EXPECT_NE(w->Picture(), before);
    EXPECT_EQ(w->fromFile, 1);
    EXPECT_GT(InkOf(Shown(*w)).coloured, 100);
}

TEST_F(GraphWindowTest, FixingTheAspectTwiceFreesItAgain) {
    EGraphDoc* w = NewWindow(480, 320);
    ASSERT_EQ(w->Picture()->hasSize, 0);
    FixGraphAspect(*w);
    EXPECT_EQ(w->Picture()->hasSize, 1);
    EXPECT_EQ(w->Picture()->width, 480.0 * w->PixelsPerInchY());
    EXPECT_EQ(w->Picture()->height, 320.0 * w->PixelsPerInchX());
    // Kept proportions: a wider window leaves room at the sides.
    Resize(*w, 960, 320);
    const Ink fixed = InkOf(Shown(*w));
    EXPECT_GT(fixed.left, 200);
    FixGraphAspect(*w);
    EXPECT_EQ(w->Picture()->hasSize, 0);
    EXPECT_LT(InkOf(Shown(*w)).left, 80);
}

TEST_F(GraphWindowTest, CloseAllGraphsClosesThem) {
    NewWindow(300, 200);
    NewWindow(300, 200);
    EXPECT_EQ(app->Documents().size(), 2u);
    app->Broadcast(1024, 0);
    EXPECT_TRUE(app->Documents().empty());
}

// The interpreter thread exports pictures (automatic saving) while the window paints:
// neither waits for the other for good, and what the window shows is its own graph.
TEST_F(GraphWindowTest, PaintingAndExportingOnTwoThreadsDoNotMeet) {
    EGraphDoc* w = NewWindow(400, 300);
    plat::WorkerThread interpreter;
    interpreter.Start();
    std::atomic<bool> done{false};
    interpreter.Post([&] {
        auto picture = SamplePicture("Saved on the other thread");
        for (int i = 0; i < 20; ++i) {
            std::FILE* f = std::tmpfile();
            PlayToEnhancedMetafile(*picture, f, 0);
            std::fclose(f);
        }
        done = true;
    });
    int paints = 0;
    while (!done.load() && paints < 2000) {
        w->Window()->View()->repaint();
        QCoreApplication::processEvents();
        ++paints;
    }
    ServeUntil(done);
    interpreter.Stop();
    QTest::qWait(100);
    EXPECT_GT(InkOf(Shown(*w)).coloured, 100);
}

namespace {

// The window policy the program installs: one window for all graphs or not.
bool gOneWindow = false;
bool OneWindow() { return gOneWindow; }

std::unique_ptr<PictureMem> SizedPicture(double width, double height, const char* header) {
    auto r = CreateGraphRecorder(width, height);
    ComposeSampleGraph(*r, header);
    return std::make_unique<PictureMem>(*r);
}

std::vector<std::string> TitlesOf(EApplication& app) {
    std::vector<std::string> titles;
    for (EDocument* d : app.Documents()) titles.emplace_back(d->Title());
    return titles;
}

int UntitledNumber(const std::string& title) {
    int n = -1;
    return std::sscanf(title.c_str(), "Graph.%d", &n) == 1 ? n : -1;
}

class FinishedGraphTest : public GraphWindowTest {
protected:
    void SetUp() override {
        GraphWindowTest::SetUp();
        InstallGraphWindows(OneWindow);
        GraphWindowChoices().keep = true;
        GraphWindowChoices().print = false;
    }
    void TearDown() override {
        GraphWindowChoices().keep = true;
        GraphWindowChoices().print = false;
        gOneWindow = false;
        GraphWindowTest::TearDown();
    }
    void Finish(const char* title, const char* header = "GDP and Prices") {
        GraphFinished(SizedPicture(0, 0, header), title);
        QTest::qWait(20);
    }
    // The tool tips of the frame's toolbar, as shown.
    std::vector<std::string> Tips() {
        std::vector<std::string> tips;
        for (QAction* a : TheToolBar().Actions()) tips.push_back(a->toolTip().toStdString());
        return tips;
    }
};

}  // namespace

// Untitled graphs are numbered; with one window for all graphs (batch mode, "One Graph
// Window Only") the window of the graph before is retitled and shows the new picture.
TEST_F(FinishedGraphTest, GraphsGoToWindowsOfTheirOwnOrToOneRetitledWindow) {
    struct Case {
        bool oneWindow;
        std::size_t windows;
    };
    for (const Case c : {Case{false, 3}, Case{true, 1}}) {
        gOneWindow = c.oneWindow;
        Finish("");
        Finish("");
        Finish("Named graph", "Last");
        const std::vector<std::string> titles = TitlesOf(*app);
        ASSERT_EQ(titles.size(), c.windows) << c.oneWindow;
        EXPECT_NE(std::find(titles.begin(), titles.end(), "Named graph"), titles.end());
        EXPECT_STREQ(CurrentGraphWindow()->Title(), "Named graph");
        EXPECT_EQ(CurrentGraphWindow(), app->Active());
        if (!c.oneWindow) {
            // Graph.NN and Graph.NN+1, in either order of the list.
            std::vector<int> numbers;
            for (const std::string& t : titles)
                if (UntitledNumber(t) > 0) numbers.push_back(UntitledNumber(t));
            ASSERT_EQ(numbers.size(), 2u);
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(numbers[1], numbers[0] + 1);
            char first[16];
            std::snprintf(first, sizeof first, "Graph.%02d", numbers[0]);
            EXPECT_EQ(std::string(first).size(), numbers[0] < 100 ? 8u : 9u);
        } else {
            // The reused window draws the last picture only.
            const Ink ink = InkOf(Shown(*CurrentGraphWindow()));
            EXPECT_GT(ink.coloured, 100);
        }
        app->CloseDocuments(nullptr, false);
        EXPECT_EQ(CurrentGraphWindow(), nullptr) << "a closed window is no longer the current one";
    }
}

// ENVIRONMENT NOSHOW: the graph is finished (printed when PRINT says so) and its window
// closed at once; PRINT prints every graph.
TEST_F(FinishedGraphTest, EnvironmentSettingsPrintGraphsAndCloseTheirWindows) {
    ASSERT_EQ(setenv("VOSK_PRINT_TO_PDF", Scratch("unused*.pdf").c_str(), 1), 0);
    auto log = std::make_shared<FakePrintLog>();
    GraphPrinter().deviceFactory = [&](int) {
        return std::make_unique<FakePrinterDevice>(log, FakePaper{4800, 6600, 600, 0}, std::set<std::string>{}, nullptr);
    };
    struct Case {
        bool keep, print;
        std::size_t windows, pages;
    };
    const Case cases[] = {{true, false, 2, 0}, {true, true, 2, 2}, {false, true, 0, 2}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        log->pages.clear();
        GraphWindowChoices().keep = c.keep;
        GraphWindowChoices().print = c.print;
        Finish("");
        Finish("Second");
        EXPECT_EQ(app->Documents().size(), c.windows) << c.keep << c.print;
        EXPECT_EQ(log->pages.size(), c.pages) << c.keep << c.print;
        if (!c.keep) {
            EXPECT_EQ(CurrentGraphWindow(), nullptr);
        }
        app->CloseDocuments(nullptr, false);
    }
    GraphPrinter().deviceFactory = nullptr;
    unsetenv("VOSK_PRINT_TO_PDF");
}

// The toolbar's five buttons; its two toggles follow the picture, and so do the View
// item's text and the picture's colour flag. A graph of 6.5 by 4 inches gets a client
// area of that size (the header keeps 6 and 4) and shows "Free Proportions".
TEST_F(FinishedGraphTest, ToolbarTogglesFollowThePicture) {
    GraphFinished(SizedPicture(6.5, 4, "Sized"), "");
    QTest::qWait(50);
    EGraphDoc* w = CurrentGraphWindow();
    ASSERT_NE(w, nullptr);
    const std::vector<std::uint8_t>& code = static_cast<PictureMem*>(w->Picture())->Code();
    std::int32_t header[3];
    std::memcpy(header, code.data(), sizeof header);
    EXPECT_EQ(static_cast<std::uint32_t>(header[0]), 0x12125656u);
    EXPECT_EQ(header[1], 6);
    EXPECT_EQ(header[2], 4);
    const WinRect client = w->Window()->ClientRect();
    EXPECT_NEAR(client.Width(), 6.5 * w->PixelsPerInchX(), 1);
    EXPECT_NEAR(client.Height(), 4.0 * w->PixelsPerInchY(), 1);
    EXPECT_EQ(Tips(), (std::vector<std::string>{"Save", "Print", "Copy", "Free Proportions", "Use Black+White(Patterns)"}));
    ASSERT_EQ(TheToolBar().Actions().size(), 5u);
    for (QAction* a : TheToolBar().Actions()) EXPECT_TRUE(a->isEnabled()) << a->toolTip().toStdString();

    struct Step {
        int command;  // toolbar button
        std::vector<std::string> tips;
        const char* viewItem;
        int colour, hasSize;
    };
    const Step steps[] = {
        {5, {"Save", "Print", "Copy", "Free Proportions", "Use Color"}, "Show As Color", 0, 1},
        {4, {"Save", "Print", "Copy", "Freeze Proportions", "Use Color"}, "Show As Color", 0, 0},
        {5, {"Save", "Print", "Copy", "Freeze Proportions", "Use Black+White(Patterns)"}, "Show As B+W", 1, 0},
        {4, {"Save", "Print", "Copy", "Free Proportions", "Use Black+White(Patterns)"}, "Show As B+W", 1, 1},
    };
    for (const Step& s : steps) {
        TheToolBar().Actions()[static_cast<std::size_t>(s.command - 1)]->trigger();
        QTest::qWait(20);
        EXPECT_EQ(Tips(), s.tips) << s.command;
        EXPECT_EQ(app->Frame()->Action(Cmd::ChangeLayout)->text().toStdString(), s.viewItem);
        EXPECT_EQ(w->Picture()->colour, s.colour);
        EXPECT_EQ(w->Picture()->hasSize, s.hasSize);
    }
}

// The quick graphs open windows titled by their kind and series; with nothing selected, or
// nothing to draw, none opens.
TEST_F(FinishedGraphTest, QuickGraphsOpenWindowsOfTheirOwn) {
    const std::vector<QuickSeries> none;
    const std::vector<QuickSeries> two = {{"GDP", {1, 4, 2, 8, 5, 7, 3}, {}}, {"CONS", {2, 3, 3, 6, 4, 5, 4}, {}}};
    std::vector<QuickSeries> ten(10, two[0]);
    struct Case {
        void (*show)(const std::vector<QuickSeries>&);
        const std::vector<QuickSeries>* series;
        const char* title;  // null: no window
        const char* alert;  // null: none
    };
    const Case cases[] = {
        {ShowSelectedAutocorrelations, &two, "Autocorrelations of GDP", nullptr},
        {ShowSelectedFrequencyPlots, &two, "Frequency Plot: GDP", nullptr},
        {ShowSelectedBoxPlots, &two, "Box Plot", nullptr},
        {GraphSelectedSeries, &two, "Time:CONS..", nullptr},
        {ShowSelectedAutocorrelations, &none, nullptr, nullptr},
        {ShowSelectedBoxPlots, &none, nullptr, nullptr},
        {GraphSelectedSeries, &ten, nullptr, "Sorry.  I Can Graph At Most 9"},
    };
    for (const Case& c : cases) {
        gAlerts.clear();
        c.show(*c.series);
        QTest::qWait(20);
        const std::vector<std::string> titles = TitlesOf(*app);
        if (c.title) {
            EXPECT_EQ(titles, std::vector<std::string>{c.title});
            EXPECT_GT(InkOf(Shown(*CurrentGraphWindow())).right, 0) << c.title;
        } else {
            EXPECT_TRUE(titles.empty());
        }
        EXPECT_EQ(gAlerts, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        app->CloseDocuments(nullptr, false);
    }
}

// As in the program: graphs are finished on the interpreter thread, and their windows made,
// titled and activated on the GUI thread meanwhile serving it.
TEST_F(FinishedGraphTest, GraphsFinishedOnTheInterpreterThreadReachTheirWindows) {
    for (const bool one : {false, true}) {
        gOneWindow = one;
        plat::WorkerThread interpreter;
        interpreter.Start();
        std::atomic<bool> done{false};
        interpreter.Post([&] {
            for (int i = 0; i < 3; ++i) GraphFinished(SizedPicture(0, 0, "Threads"), i == 2 ? "Last" : "");
            done = true;
        });
        ServeUntil(done);
        interpreter.Stop();
        EXPECT_EQ(app->Documents().size(), one ? 1u : 3u);
        ASSERT_NE(CurrentGraphWindow(), nullptr);
        EXPECT_STREQ(CurrentGraphWindow()->Title(), "Last");
        app->CloseDocuments(nullptr, false);
    }
}

// Save (menu, toolbar) asks with Save Graph As for a file and one of the graph file types,
// writes the picture in it and offers that type first the next time; Cancel writes nothing.
TEST_F(FinishedGraphTest, SaveGraphAsWritesTheTypeChosen) {
    GraphFinished(SizedPicture(0, 0, "Saved"), "");
    QTest::qWait(20);
    EGraphDoc* w = CurrentGraphWindow();
    ASSERT_NE(w, nullptr);
    app->UpdateMenuBar();
    for (const int c : {Cmd::Save, Cmd::SaveAs, Cmd::Export}) EXPECT_TRUE(app->Frame()->Action(c)->isEnabled()) << c;
    EXPECT_TRUE(TheToolBar().Actions()[0]->isEnabled());
    struct Case {
        int filter;  // index in the dialog's type list
        const char* file;
        std::size_t at;
        std::string mark;
        int kind;  // the type offered first afterwards
    };
    const Case cases[] = {
        {0, "saved.vkg", 0, "VV\x12\x12", 201},
        {2, "saved.eps", 0, "%!PS-Adobe-3.0 EPSF-3.0", 203},
        {5, "saved.wmf", 0, std::string("\xD7\xCD\xC6\x9A", 4), 206},  // the placeable metafile
        {6, "saved.pic", 0, std::string("\x01\x00\x00\x00", 4), 207},
    };
    int command = Cmd::Save;
    for (const Case& c : cases) {
        const std::string path = Scratch(c.file);
        std::remove(path.c_str());
        ChooseWhenModal(QString::fromStdString(path), c.filter);
        // Save, Save As and the toolbar's Save button by turns.
        if (command == 1)
            TheToolBar().Actions()[0]->trigger();
        else
            ASSERT_TRUE(w->RunCommand(command));
        command = command == Cmd::Save ? Cmd::SaveAs : command == Cmd::SaveAs ? 1 : Cmd::Save;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << c.file;
        std::string start(c.at + c.mark.size(), '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start.substr(c.at), c.mark) << c.file;
        EXPECT_EQ(TheWindowsState().graphSaveKind.load(), c.kind) << c.file;
    }
    const std::string cancelled = Scratch("cancelled.vkg");
    std::remove(cancelled.c_str());
    ChooseWhenModal("");
    EXPECT_EQ(SaveGraphAs(*w), 0);
    EXPECT_FALSE(std::ifstream(cancelled).is_open());
    TheWindowsState().graphSaveKind.store(201);
}
