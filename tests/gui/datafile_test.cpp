// The window on a native data file: it lists the file's series and makes the file the unit
// DATA, so that DATA without a file, typed into the input window, reads it; a file that is
// not one, or is damaged, is told and leaves no window; the window closes only the file it
// opened. The interpreter thread reads the file (also under ThreadSanitizer).
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <gtest/gtest.h>

#include "app/datafiledoc.h"
#include "app/keyboard.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "fake_printer.h"
#include "framework/clipboard.h"
#include "framework/printer.h"
#include "modal.h"
#include "platform/gui/editor.h"
#include "shell_fixture.h"

namespace {

namespace fs = std::filesystem;

// Opens copies of native data files in windows and types DATA instructions that read the same
// files, then compares the window's list, its printed, exported and copied forms and the file
// handle behind it. Opening only starts the work: the interpreter thread reads the file after the
// lines it is running, so tests wait for Loaded, or for the window to vanish, before they look.
// Alerts are collected in a shared vector under a mutex, and the fixture gives each of its tests a
// fresh application, input window and temporary directory.
std::mutex alertsMutex;
std::vector<std::string> alerts;

// Hands out a copy made under the lock, so a test can examine it while another thread may still be
// reporting.
std::vector<std::string> Alerts() {
    std::lock_guard lock(alertsMutex);
    return alerts;
}

class DataFileTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ThePreferences().newWind = 1;
        ThePreferences().newOutput = 0;
        appl->OpenStartupWindows();
        appl->StartInterpreterThread();
        io = InputWindow.load();
        ASSERT_NE(io, nullptr);
        {
            std::lock_guard lock(alertsMutex);
            alerts.clear();
        }
        UICallbacks().Alert = [](const char* text) {
            std::lock_guard lock(alertsMutex);
            alerts.emplace_back(text ? text : "");
        };
        dir = fs::temp_directory_path() / ("vosk-datafile-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The modified marks are cleared so that closing has nothing to ask; then the application
        // goes, and its windows with it, before their files are deleted.
        for (EDocument* d : appl->Documents()) d->SetModified(0);
        appl.reset();
        fs::remove_all(dir);
    }
    void Run(const char* line) {
        QTest::keyClicks(io->Control()->Widget(), line);
        QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
        // Waits until the feeder is idle, so the line's output can be checked next. A timeout ends
        // only Run, not the test that called it.
        ASSERT_TRUE(Until([] { return !TheLineFeeder().Running(); })) << line;
    }
    std::vector<VoskDataFileDocument*> DataWindows() {
        std::vector<VoskDataFileDocument*> windows;
        for (EDocument* d : appl->Documents())
            if (auto* w = dynamic_cast<VoskDataFileDocument*>(d)) windows.push_back(w);
        return windows;
    }
    // A copy of a fixture (its first bytes only when keep is given).
    std::string Copy(const char* fixture, const char* name, std::size_t keep = 0) {
        std::ifstream in(std::string(VOSK_SOURCE_DIR "/tests/formats/data/vkd/") + fixture, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (keep) bytes.resize(keep);
        const std::string path = (dir / name).string();
        // The unnamed stream is closed at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    VoskTextDocument* io = nullptr;
    fs::path dir;
};

TEST_F(DataFileTest, TheWindowListsTheSeriesAndDataReadsItsFile) {
    const std::string path = Copy("v4.vkd", "quarters.vkd");
    ASSERT_TRUE(appl->OpenFileByType(path, 101, true));
    ASSERT_EQ(DataWindows().size(), 1u);
    VoskDataFileDocument* w = DataWindows()[0];
    ASSERT_TRUE(Until([w] { return w->Loaded(); }));
    std::vector<std::tuple<std::string, std::string, std::int64_t, std::string>> rows;
    for (const DataFileSeries& s : w->Series()) rows.emplace_back(s.name, s.from, s.count, s.comment);
    EXPECT_EQ(rows, (decltype(rows){{"GDP", "1990:03", 33, "Gross product"}, {"U", "1", 3, ""}, {"M", "1995:11", 31, "Monthly"}}));
    std::string text;
    CellFormat format;
    // Row 0 is GDP and column 3 its comment, with Series, From and Obs as columns 0 to 2.
    EXPECT_EQ(w->GetCellText(0, 3, text, format), kCellOrdinary);
    EXPECT_EQ(text, "Gross product");

    // Typed lines read the window's file through the unit DATA.
    Run("data(format=vkd) / u m");
    Run("display u(1)+u(2)+u(3)+m(31)");
    EXPECT_NE(io->Text().find("29\n"), std::string::npos) << io->Text();
    // The unit reads the file by its own stream: closing it leaves the window's file alone,
    // and the next DATA opens it again.
    Run("close data");
    Run("data(format=vkd) / gdp");
    Run("display gdp(1)");
    EXPECT_NE(io->Text().find("1.5\n"), std::string::npos) << io->Text();
    EXPECT_EQ(io->Text().find("##"), std::string::npos) << io->Text();
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(DataFileTest, TheListPrintsUnderItsColumnHeads) {
    ASSERT_EQ(setenv("VOSK_PRINT_TO_PDF", (testing::TempDir() + "unused*.pdf").c_str(), 1), 0);
    auto log = std::make_shared<FakePrintLog>();
    // The factory holds its own share of the log, and the fake device records the page instead of
    // printing it. It is removed straight after Print, before the checks on the log, which can
    // leave the test early.
    ThePrinter().deviceFactory = [log](int) { return std::make_unique<FakePrinterDevice>(log, FakePaper{}); };
    const std::string path = Copy("v4.vkd", "printed.vkd");
    ASSERT_TRUE(appl->OpenFileByType(path, 101, true));
    VoskDataFileDocument* w = DataWindows()[0];
    ASSERT_TRUE(Until([w] { return w->Loaded(); }));
    w->Print();
    ThePrinter().deviceFactory = nullptr;
    unsetenv("VOSK_PRINT_TO_PDF");
    ASSERT_EQ(log->pages.size(), 1u);
    const std::vector<std::string> texts = log->Texts(0);
    const std::vector<std::string> expected = {"Series", "From", "Obs", "Comment", "GDP", "1990:03", "33", "Gross product",
                                               "U", "1", "3", ""};
    // The path comes first and the cells start at index 2. Four heads and two rows of four make
    // 12, so 14 texts must be there before the range below may be formed.
    ASSERT_GE(texts.size(), 2 + expected.size());
    EXPECT_EQ(texts[0], path);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.begin() + 2 + static_cast<long>(expected.size())), expected);
}

TEST_F(DataFileTest, TheListExportsAsATable) {
    const std::string path = Copy("v4.vkd", "exported.vkd");
    ASSERT_TRUE(appl->OpenFileByType(path, 101, true));
    VoskDataFileDocument* w = DataWindows()[0];
    ASSERT_TRUE(Until([w] { return w->Loaded(); }));
    // The cells pandas reads from these bytes (read_csv with keep_default_na=False):
    // Series/From/Obs/Comment; GDP/1990:03/33/Gross product; U/1/3/""; M/1995:11/31/Monthly.
    EXPECT_EQ(ExportTableBytes(w->TakeExportTable(0), kExportCsv),
              "\"Series\",\"From\",\"Obs\",\"Comment\"\n\"GDP\",\"1990:03\",33,\"Gross product\"\n"
              "\"U\",\"1\",3,\"\"\n\"M\",\"1995:11\",31,\"Monthly\"\n");
}

TEST_F(DataFileTest, TheListCopiesOnTheInterpreterThread) {
    const std::string path = Copy("v4.vkd", "copied.vkd");
    ASSERT_TRUE(appl->OpenFileByType(path, 101, true));
    VoskDataFileDocument* w = DataWindows()[0];
    ASSERT_TRUE(Until([w] { return w->Loaded(); }));
    // A known other text, so the wait below can end only when the list's own copy has arrived.
    SetClipboardText("before");
    // While typed lines run, the writers wait for the statement to end; then the six
    // formats reach the clipboard together.
    QTest::keyClicks(io->Control()->Widget(), "do i=1,20000; compute x = i; end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    w->CopyAllFormats();
    const std::string text = "Series\tFrom\tObs\tComment\nGDP\t1990:03\t33\tGross product\nU\t1\t3\t\nM\t1995:11\t31\tMonthly\n";
    ASSERT_TRUE(Until([&] {
        std::string now;
        GetClipboardText(now);
        return now == text;
    }));
    std::string csv;
    EXPECT_TRUE(GetClipboardFormat(10, csv));
    EXPECT_EQ(csv.substr(0, 9), "\"Series\",");
    ASSERT_TRUE(Until([] { return !TheLineFeeder().Running(); }));
    EXPECT_EQ(io->Text().find("##"), std::string::npos) << io->Text();

    // The engine's part of such work is the interpreter thread's.
    std::atomic<int> where{0};
    appl->RunEngineJob([&] { where = appl->Interpreter().IsCurrent() ? 1 : 2; });
    ASSERT_TRUE(Until([&] { return where.load() != 0; }));
    EXPECT_EQ(where.load(), 1);
}

TEST_F(DataFileTest, AFileThatIsNoDataFileIsToldAndLeavesNoWindow) {
    struct Case {
        const char* name;
        std::string path;
        const char* told;
    } cases[] = {
        {"text", "", "is not a native data file"},
        {"cut short", Copy("v4.vkd", "short.vkd", 600), "bad record"},
    };
    cases[0].path = (dir / "notes.vkd").string();
    std::ofstream(cases[0].path) << "these are notes, not series\n";
    // Gives the unit DATA a file name of its own, so that a failed opening which took the unit
    // over would show.
    Run("open data first.vkd");
    for (const Case& c : cases) {
        {
            std::lock_guard lock(alertsMutex);
            alerts.clear();
        }
        // True even for a bad file: the window is made first, and only the later reading finds the
        // trouble, tells it once and takes the window away.
        ASSERT_TRUE(appl->OpenFileByType(c.path, 101, true)) << c.name;
        ASSERT_TRUE(Until([&] { return DataWindows().empty(); })) << c.name;
        ASSERT_EQ(Alerts().size(), 1u) << c.name;
        EXPECT_NE(Alerts()[0].find(c.told), std::string::npos) << c.name << ": " << Alerts()[0];
        // The unit DATA keeps what it had.
        EXPECT_NE(std::string(FindUnit("DATA", kFindOrRaise)->FileName()).find("first.vkd"), std::string::npos) << c.name;
    }
}

TEST_F(DataFileTest, TheWindowClosesOnlyTheFileItOpened) {
    const std::string path = Copy("v4.vkd", "owned.vkd");
    for (const bool owns : {true, false}) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // The number is noted now, because the FILE may not be used once the window has closed it,
        // while the number can still be asked about.
        const int fd = fileno(file);
        auto* w = new VoskDataFileDocument;
        w->OpenOn(file, path, owns);
        w->BringToFront();
        ASSERT_TRUE(Until([w] { return w->Loaded(); })) << owns;
        w->Destroy();
        // fcntl gives -1 for a closed descriptor, so the left side is false when the window owned
        // the file and true when it did not.
        EXPECT_EQ(fcntl(fd, F_GETFD) != -1, !owns) << owns;
        if (!owns) {
            EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);
            EXPECT_EQ(std::fgetc(file), 'V');
            std::fclose(file);
        }
    }
}

TEST_F(DataFileTest, AWindowClosedBeforeItsFileIsReadIsLeftAlone) {
    const std::string path = Copy("v4.vkd", "closed.vkd");
    // The interpreter is busy: the reading waits behind the running lines.
    QTest::keyClicks(io->Control()->Widget(), "do i=1,300000; compute x = i; end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(appl->OpenFileByType(path, 101, true));
    // The window goes while its reading is still queued, so the job must cope with its absence.
    // The lines typed afterwards show that the thread and the unit DATA still work, u(3) being 30.
    DataWindows()[0]->Destroy();
    ASSERT_TRUE(Until([] { return !TheLineFeeder().Running(); }));
    Run("data(format=vkd) / u");
    Run("display u(3)");
    EXPECT_NE(io->Text().find("30\n"), std::string::npos) << io->Text();
}

// newWindow must stay true when only a data file is named and turn false once a text file is among
// the names. The extension is in capitals here and still counts.
TEST_F(DataFileTest, ADataFileOnTheCommandLineKeepsTheEmptyInputWindow) {
    const std::string data = Copy("v4.vkd", "named.VKD");
    const std::string text = (dir / "prog.vkp").string();
    std::ofstream(text) << "display 1\n";
    struct Case {
        std::vector<std::string> files;
        bool emptyInputWindow;
    } cases[] = {{{data}, true}, {{text, data}, false}};
    for (const Case& c : cases) {
        appl->newWindow = true;
        ASSERT_TRUE(appl->OpenCommandLineFiles(c.files));
        EXPECT_EQ(appl->newWindow, c.emptyInputWindow) << c.files.size();
        ASSERT_FALSE(DataWindows().empty());
        // DataWindows returns a separate vector, so destroying windows does not disturb the loop,
        // and the second case starts with none left over.
        for (VoskDataFileDocument* w : DataWindows()) {
            ASSERT_TRUE(Until([w] { return w->Loaded(); }));
            w->Destroy();
        }
    }
}

TEST(DataFileNames, TheExtensionTellsADataFile) {
    struct Case {
        const char* name;
        bool data;
    } cases[] = {{"a.vkd", true}, {"/x/B.VKD", true}, {"c.Vkd", true}, {"vkd", false}, {"d.vkp", false}, {"e.vkd.txt", false}};
    // Only the last extension counts, in any mix of case, and it needs its dot: vkd alone and
    // e.vkd.txt are refused.
    for (const Case& c : cases) EXPECT_EQ(HasDataFileExtension(c.name), c.data) << c.name;
}

}  // namespace
