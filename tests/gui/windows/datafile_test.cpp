// The window on a native data file: it lists the file's series and makes the file the unit
// DATA, so that DATA without a file, typed into the input window, reads it; a file that is
// not one, or is damaged, is told and leaves no window; the window closes only the file it
// opened. The interpreter thread reads the file (also under ThreadSanitizer).
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <gtest/gtest.h>

#include "windows/datafiledoc.h"
#include "windows/dataedit.h"
#include "wizards/datawizard.h"
#include "app/deditedit.h"
#include "textwindows/keyboard.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "formats/reader.h"
#include "formats/vkdfile.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "tests/gui/fake_printer.h"
#include "framework/clipboard.h"
#include "framework/printer.h"
#include "tests/gui/modal.h"
#include "platform/gui/editor.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/wizard_harness.h"

namespace {

namespace fs = std::filesystem;

std::mutex alertsMutex;
std::vector<std::string> alerts;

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
        io = TheTextWindowsState().inputWindow.load();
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
        for (EDocument* d : appl->Documents()) d->SetModified(0);
        appl.reset();
        fs::remove_all(dir);
    }
    void Run(const char* line) {
        QTest::keyClicks(io->Control()->Widget(), line);
        QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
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
    EXPECT_EQ(w->GetCellText(0, 4, text, format), kCellOrdinary);
    EXPECT_EQ(text, "Gross product");

    // Typed lines read the window's file through the unit DATA.
    Run("data(format=vkd) / u m");
    Run("display u(1)+u(2)+u(3)+m(31)");
    EXPECT_NE(io->Text().find("29\n"), std::string::npos) << io->Text() << Alerts().size();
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
    const std::vector<std::string> expected = {"Name", "Obs", "F", "Dates", "Comments", "GDP", "33", "Q",
                                               "1990:03  1998:03", "Gross product", "U", "3", "U", "1  3", ""};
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
    // Name/Obs/F/Dates/Comments; GDP/33/Q/1990:03  1998:03/Gross product; U/3/U/1  3/"";
    // M/31/M/1995:11  1998:05/Monthly.
    EXPECT_EQ(ExportTableBytes(w->TakeExportTable(0), kExportCsv),
              "\"Name\",\"Obs\",\"F\",\"Dates\",\"Comments\"\n\"GDP\",33,\"Q\",\"1990:03  1998:03\",\"Gross product\"\n"
              "\"U\",3,\"U\",\"1  3\",\"\"\n\"M\",31,\"M\",\"1995:11  1998:05\",\"Monthly\"\n");
}

TEST_F(DataFileTest, TheListCopiesOnTheInterpreterThread) {
    const std::string path = Copy("v4.vkd", "copied.vkd");
    ASSERT_TRUE(appl->OpenFileByType(path, 101, true));
    VoskDataFileDocument* w = DataWindows()[0];
    ASSERT_TRUE(Until([w] { return w->Loaded(); }));
    SetClipboardText("before");
    // While typed lines run, the writers wait for the statement to end; then the six
    // formats reach the clipboard together.
    QTest::keyClicks(io->Control()->Widget(), "do i=1,20000; compute x = i; end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    w->CopyAllFormats();
    const std::string text =
        "Name\tObs\tF\tDates\tComments\nGDP\t33\tQ\t1990:03  1998:03\tGross product\nU\t3\tU\t1  3\t\n"
        "M\t31\tM\t1995:11  1998:05\tMonthly\n";
    ASSERT_TRUE(Until([&] {
        std::string now;
        GetClipboardText(now);
        return now == text;
    }));
    std::string csv;
    EXPECT_TRUE(GetClipboardFormat(10, csv));
    EXPECT_EQ(csv.substr(0, 7), "\"Name\",");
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
    Run("open data first.vkd");
    for (const Case& c : cases) {
        {
            std::lock_guard lock(alertsMutex);
            alerts.clear();
        }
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
        const int fd = fileno(file);
        auto* w = new VoskDataFileDocument;
        w->OpenOn(file, path, owns);
        w->BringToFront();
        ASSERT_TRUE(Until([w] { return w->Loaded(); })) << owns;
        w->Destroy();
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
    DataWindows()[0]->Destroy();
    ASSERT_TRUE(Until([] { return !TheLineFeeder().Running(); }));
    Run("data(format=vkd) / u");
    Run("display u(3)");
    EXPECT_NE(io->Text().find("30\n"), std::string::npos) << io->Text();
}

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
        for (VoskDataFileDocument* w : DataWindows()) {
            ASSERT_TRUE(Until([w] { return w->Loaded(); }));
            w->Destroy();
        }
    }
}

// A window whose file questions the test answers.
class AnsweredDataWindow : public VoskDataFileDocument {
public:
    std::FILE* AskSaveFile(std::string& path) override {
        ++saveAsked;
        if (answerPath.empty()) return nullptr;
        path = answerPath;
        return std::fopen(path.c_str(), "w+b");
    }
    bool AskDropHiddenChanges() override {
        ++hiddenAsked;
        return dropHidden;
    }
    std::string answerPath;
    bool dropHidden = true;
    int saveAsked = 0, hiddenAsked = 0;
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The series a native data file holds: name, count, first value.
std::vector<std::tuple<std::string, std::int64_t, double>> FileSeries(const std::string& path) {
    std::vector<std::tuple<std::string, std::int64_t, double>> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    bool ok = RunReportingByAlert([&] {
        VkdFile file;
        if (!file.OpenExisting(f)) return;
        std::int64_t steps = 0;
        for (std::int32_t r = file.NextSeriesRecord(0, steps); r != 0; r = file.NextSeriesRecord(r, steps)) {
            file.SelectSeries(r);
            char name[17];
            file.SeriesName(name);
            double first = MissingValue;
            const std::int64_t n = file.Series().valueCount;
            if (n > 0) {
                std::vector<double> v(static_cast<std::size_t>(n));
                file.ReadValues(n, v.data());
                first = v[0];
            }
            out.emplace_back(name, n, first);
        }
        EXPECT_EQ(file.Header().seriesCount, static_cast<std::int32_t>(out.size()));
        file.Close();
    });
    EXPECT_TRUE(ok);
    std::fclose(f);
    return out;
}

class DataFileEditTest : public DataFileTest {
protected:
    AnsweredDataWindow* OpenAnswered(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr);
        auto* w = new AnsweredDataWindow;
        w->OpenOn(file, path, true);
        w->BringToFront();
        EXPECT_TRUE(Until([w] { return w->Loaded(); }));
        return w;
    }
    static std::vector<std::string> Names(VoskDataFileDocument* w) {
        std::vector<std::string> names;
        for (const DataFileSeries& s : w->Series()) names.push_back(s.name);
        return names;
    }
    static std::int64_t RowOf(VoskDataFileDocument* w, const std::string& name) {
        const auto names = Names(w);
        return std::find(names.begin(), names.end(), name) - names.begin();
    }
};

// Save writes what changed: a deleted series leaves the directory and the count, its records
// go to the free chain (the file does not grow when a series as long is added), and a
// second Save without changes leaves every byte as it was. Undo before the Save restores
// the row at its place.
TEST_F(DataFileEditTest, SaveRemovesADeletedSeriesAndASecondSaveWritesNothing) {
    const std::string path = Copy("v4.vkd", "deleted.vkd");
    const std::string original = FileBytes(path);
    AnsweredDataWindow* w = OpenAnswered(path);
    ASSERT_EQ(Names(w), (std::vector<std::string>{"GDP", "U", "M"}));
    w->SelectRows({1});
    w->Delete();
    EXPECT_EQ(Names(w), (std::vector<std::string>{"GDP", "M"}));
    EXPECT_TRUE(w->IsModified());
    std::string undo;
    w->GetUndoText(undo);
    EXPECT_EQ(undo, "Deletion");
    w->Undo();
    EXPECT_EQ(Names(w), (std::vector<std::string>{"GDP", "U", "M"}));
    w->Redo();
    ASSERT_EQ(w->Save(), 1);
    EXPECT_FALSE(w->IsModified());
    EXPECT_FALSE(w->CanUndo());
    EXPECT_EQ(Names(w), (std::vector<std::string>{"GDP", "M"}));
    EXPECT_EQ(FileSeries(path), (decltype(FileSeries(path)){{"GDP", 33, 1.5}, {"M", 31, -1}}));
    const std::string saved = FileBytes(path);
    EXPECT_EQ(saved.size(), original.size());
    ASSERT_EQ(w->Save(), 1);
    EXPECT_EQ(FileBytes(path), saved);

    // A new series of three values takes the freed records: the file keeps its length.
    DataEntry u;
    u.name = "V";
    u.calendar.type = kCalUndated;
    u.count = 3;
    u.pending = {7, 8, 9};
    w->AddSeries({u}, "Drop");
    ASSERT_EQ(w->Save(), 1);
    EXPECT_EQ(FileBytes(path).size(), original.size());
    EXPECT_EQ(FileSeries(path), (decltype(FileSeries(path)){{"GDP", 33, 1.5}, {"M", 31, -1}, {"V", 3, 7}}));
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    w->Destroy();
}

// Series added twice under one name (any case) are one series; a name of 20 characters
// is kept as its first 16, in capitals; a pasted series whose name the window holds
// replaces it, rewritten in place on Save.
TEST_F(DataFileEditTest, AddedAndPastedSeriesReplaceTheirNamesakes) {
    const std::string path = Copy("v4.vkd", "added.vkd");
    const std::string other = Copy("v4.vkd", "other.vkd");
    AnsweredDataWindow* w = OpenAnswered(path);
    DataEntry e;
    e.name = "averyveryverylongname";
    e.calendar.type = kCalUndated;
    e.count = 2;
    e.pending = {1, 2};
    w->AddSeries({e}, "Drop");
    e.pending = {5, 6};
    w->AddSeries({e}, "Drop");
    ASSERT_EQ(Names(w), (std::vector<std::string>{"GDP", "U", "M", "AVERYVERYVERYLON"}));

    // Copy GDP and the new series from this window, paste them into the other one.
    w->SelectRows({0, 3});
    w->Copy();
    const std::string copyFile = DataCopyFilePath();
    ASSERT_FALSE(copyFile.empty());
    EXPECT_TRUE(fs::exists(copyFile));
    EXPECT_NE(fs::path(copyFile).filename().string().find("Vosk for Windows"), std::string::npos);
    AnsweredDataWindow* to = OpenAnswered(other);
    ASSERT_EQ(to->CanPaste(), 1);
    to->Paste();
    EXPECT_EQ(Names(to), (std::vector<std::string>{"GDP", "U", "M", "AVERYVERYVERYLON"}));
    EXPECT_EQ(to->List().Entry(1).state, kEntryHeaderChanged | kEntryValuesChanged);
    std::string undo;
    to->GetUndoText(undo);
    EXPECT_EQ(undo, "Paste");
    ASSERT_EQ(to->Save(), 1);
    ASSERT_EQ(w->Save(), 1);
    const auto written = FileSeries(other);
    EXPECT_EQ(written, (decltype(written){{"GDP", 33, 1.5}, {"U", 3, 10}, {"M", 31, -1}, {"AVERYVERYVERYLON", 2, 5}}));
    EXPECT_EQ(FileSeries(path), written);
    // Replaced in place: the directory keeps GDP's record first.
    EXPECT_EQ(to->List().Entry(1).sourceRecord, w->List().Entry(1).sourceRecord);
    RemoveDataCopyFile();
    EXPECT_FALSE(fs::exists(copyFile));
    EXPECT_EQ(to->CanPaste(), 0);
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    to->Destroy();
    w->Destroy();
}

// Series dragged from one data window into another go over with their values as one undo
// action "Drop"; a window takes no drop of its own rows, nor one while it is read-only.
TEST_F(DataFileEditTest, DraggedSeriesGoOverWithTheirValues) {
    AnsweredDataWindow* from = OpenAnswered(Copy("v4.vkd", "from.vkd"));
    AnsweredDataWindow* to = OpenAnswered(Copy("v4.vkd", "to.vkd"));
    to->SelectRows({1});
    to->Delete();
    ASSERT_EQ(Names(to), (std::vector<std::string>{"GDP", "M"}));
    from->SelectRows({1});
    ASSERT_EQ(from->StartItems(), 1030);
    EXPECT_EQ(to->CanAcceptDrop(1030, from->dragData), 1);
    EXPECT_EQ(from->CanAcceptDrop(1030, from->dragData), 0);
    // The drag has reached the other window: the release drops the rows there.
    from->dragging = 1;
    appl->dragTarget = to;
    ASSERT_TRUE(from->FinishDrag());
    EXPECT_EQ(from->dragging, 0);
    EXPECT_EQ(Names(to), (std::vector<std::string>{"GDP", "U", "M"}));
    std::string undo;
    to->GetUndoText(undo);
    EXPECT_EQ(undo, "Drop");
    // The entry deleted before takes the dropped series and is rewritten at its place.
    ASSERT_EQ(to->Save(), 1);
    EXPECT_EQ(FileSeries(to->Path()), (decltype(FileSeries(to->Path())){{"GDP", 33, 1.5}, {"U", 3, 10}, {"M", 31, -1}}));
    to->SetReadOnly(1);
    EXPECT_EQ(to->CanAcceptDrop(1030, from->dragData), 0);
    to->SetReadOnly(0);
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    to->Destroy();
    from->Destroy();
}

// Save As with rows selected writes those rows and stays on the old file; without a
// selection it writes the rows the filter shows, after asking when the filter hides
// pending changes, and then the window is on the new file.
TEST_F(DataFileEditTest, SaveAsWritesTheSelectionOrTheListedRows) {
    const std::string path = Copy("v4.vkd", "saveas.vkd");
    AnsweredDataWindow* w = OpenAnswered(path);
    w->answerPath = (dir / "two.vkd").string();
    w->SelectRows({0, 2});
    ASSERT_EQ(w->SaveAs(), 1);
    EXPECT_EQ(FileSeries(w->answerPath), (decltype(FileSeries(path)){{"GDP", 33, 1.5}, {"M", 31, -1}}));
    EXPECT_EQ(w->Path(), path);
    EXPECT_EQ(w->hiddenAsked, 0);

    // A pending change that the filter hides: No keeps everything as it was.
    DataEntry e;
    e.name = "HIDDEN";
    e.calendar.type = kCalUndated;
    e.count = 1;
    e.pending = {4};
    w->AddSeries({e}, "Drop");
    w->List().Filter().pattern = "?";
    w->List().Filter().nameTest = true;
    w->List().changed = true;
    w->Refilter();
    ASSERT_EQ(Names(w), (std::vector<std::string>{"U", "M"}));
    w->SelectRows({});
    w->answerPath = (dir / "listed.vkd").string();
    w->dropHidden = false;
    EXPECT_EQ(w->SaveAs(), 0);
    EXPECT_EQ(w->hiddenAsked, 1);
    EXPECT_FALSE(fs::exists(w->answerPath));
    EXPECT_EQ(w->Path(), path);
    w->dropHidden = true;
    ASSERT_EQ(w->SaveAs(), 1);
    EXPECT_EQ(FileSeries(w->answerPath), (decltype(FileSeries(path)){{"U", 3, 10}, {"M", 31, -1}}));
    EXPECT_EQ(w->Path(), w->answerPath);
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(Names(w), (std::vector<std::string>{"U", "M"}));
    // The old file is as it was.
    EXPECT_EQ(FileSeries(path).size(), 3u);
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    w->Destroy();
}

// Export To offers the formats that take whole series, Excel first, and the one chosen
// last first the next time; the native and portable formats write files their readers
// read back.
TEST_F(DataFileEditTest, ExportToOffersTheSeriesFormatsAndWritesTheNativeAndPortableOnes) {
    const std::string path = Copy("v4.vkd", "export.vkd");
    AnsweredDataWindow* w = OpenAnswered(path);
    w->SelectRows({0, 2});
    QStringList filters;
    int shown = -1;
    const auto look = [&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        shown = dialog->findChild<QComboBox*>("fileTypeCombo")->currentIndex();
    };
    ChooseWhenModal("", -1, look);
    EXPECT_EQ(w->Export(), 0);
    const QStringList expected = {"Excel 3.0-2003 Files(*.XLS) (*.XLS)", "Vosk Data Files(*.VKD) (*.VKD)",
                                  "Lotus Files(*.W*) (*.W*)",           "Comma Delimited(*.*) (*.*)",
                                  "Tab Delimited(*.*) (*.*)",           "PRN Files(*.PRN) (*.PRN)",
                                  "TEX Files(*.TEX) (*.TEX)",           "Vosk Portable Text(*.*) (*.*)",
                                  "HTML Files(*.HTML) (*.HTM*)",        "dBase Files(*.DBF) (*.DBF)",
                                  "DIF Files(*.DIF) (*.DIF)"};
    ASSERT_EQ(filters.size(), expected.size()) << filters.join(" | ").toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(filters[i].startsWith(expected[i].section(" (", 0, 0))) << i << ": " << filters[i].toStdString();
    EXPECT_EQ(shown, 0);

    // Native: a data file with the two selected series.
    const std::string native = (dir / "exported.vkd").string();
    ChooseWhenModal(QString::fromStdString(native), 1, look);
    ASSERT_EQ(w->Export(), 1);
    EXPECT_EQ(FileSeries(native), (decltype(FileSeries(path)){{"GDP", 33, 1.5}, {"M", 31, -1}}));
    // Portable, picked after native was offered first.
    const std::string portable = (dir / "exported.por").string();
    ChooseWhenModal(QString::fromStdString(portable), 7, look);
    ASSERT_EQ(w->Export(), 1);
    EXPECT_EQ(shown, 1) << "the type chosen last is offered first";
    std::vector<DataEntry> read;
    ASSERT_TRUE(ImportSeriesFromPath(portable, 102, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "GDP");
    EXPECT_EQ(read[1].name, "M");
    EXPECT_EQ(read[0].count, 33);
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    w->Destroy();
}

// A new window is unnamed until its first Save names it; a cancelled Save leaves it
// unnamed and modified; a window on a file opened for reading only is read-only.
TEST_F(DataFileEditTest, NewWindowsAskANameAndReadOnlyFilesRefuseChanges) {
    auto* w = new AnsweredDataWindow;
    w->untitled = 1;
    w->SetTitle("noname01.vkd");
    w->SetEntries({});
    w->BringToFront();
    DataEntry e;
    e.name = "X";
    e.calendar.type = kCalUndated;
    e.count = 2;
    e.pending = {1, 2};
    w->AddSeries({e}, "Drop");
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(w->saveAsked, 1);
    EXPECT_TRUE(w->Unnamed());
    EXPECT_TRUE(w->IsModified());
    w->answerPath = (dir / "fresh.vkd").string();
    ASSERT_EQ(w->Save(), 1);
    EXPECT_FALSE(w->Unnamed());
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(FileSeries(w->answerPath), (decltype(FileSeries(w->answerPath)){{"X", 2, 1}}));
    w->Destroy();

    VoskDataFileDocument* made = VoskDataFileDocument::MakeNew();
    EXPECT_EQ(std::string(made->Title()).rfind("noname", 0), 0u);
    EXPECT_TRUE(made->Unnamed());
    made->Destroy();

    const std::string path = Copy("v4.vkd", "readonly.vkd");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    auto* r = new VoskDataFileDocument;
    // As a file without write permission opens (the tests may run as root, whom no
    // permission stops).
    r->OpenOn(file, path, true, 1);
    r->BringToFront();
    ASSERT_TRUE(Until([r] { return r->Loaded(); }));
    EXPECT_TRUE(r->IsReadOnly());
    ASSERT_EQ(Alerts(), std::vector<std::string>{"File is Read-Only"});
    r->SelectRows({0});
    EXPECT_EQ(r->CanDelete(), 0);
    EXPECT_EQ(r->CanCopy(), 1);
    r->Delete();
    EXPECT_EQ(Names(r).size(), 3u);
    EXPECT_EQ(r->CanAcceptDrop(1030, &w), 0);
    r->Destroy();
}

// Picks the item of this text from the context menu the window opens, once it shows;
// the texts of the greyed items are kept in greyed.
void ChooseFromContextMenu(VoskDataFileDocument* w, const QString& text, QStringList* greyed = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text, greyed] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer->stop();
        timer->deleteLater();
        for (QAction* a : menu->actions()) {
            if (greyed && !a->isSeparator() && !a->isEnabled()) *greyed << a->text();
            if (a->text() == text) menu->setActiveAction(a);
        }
        if (menu->activeAction() && menu->activeAction()->isEnabled()) QTest::keyClick(menu, Qt::Key_Return);
        else menu->close();
    });
    timer->start();
    w->ContextMenu(plat::PackPoint(10, 10));
}

// The context menu renames, redates and repairs two-digit years of the selected series,
// each an undoable action of the list; without a selection the three are grey.
TEST_F(DataFileEditTest, TheContextMenuRenamesRedatesAndRepairsYears) {
    AnsweredDataWindow* w = OpenAnswered(Copy("v4.vkd", "menu.vkd"));
    DataEntry two;
    two.name = "TWO";
    two.calendar.type = kCalPeriodsPerYear;
    two.calendar.frequency = 1;
    two.calendar.startYear = 95;
    two.calendar.startPeriod = 1;
    two.count = 2;
    two.pending = {1, 2};
    two.hasPending = true;
    w->AddSeries({two}, "Drop");
    ASSERT_EQ(Names(w), (std::vector<std::string>{"GDP", "U", "M", "TWO"}));
    auto firstDates = [&] {
        std::vector<std::string> dates;
        for (const DataFileSeries& s : w->Series()) dates.push_back(s.from);
        return dates;
    };
    const std::vector<std::string> before = firstDates();

    w->SelectRows({});
    QStringList greyed;
    ChooseFromContextMenu(w, "Rename...", &greyed);
    for (const char* item : {"Rename...", "Redate...", "Y2K Update"}) EXPECT_TRUE(greyed.contains(item)) << item;

    struct Case {
        const char* item;
        std::vector<std::int64_t> rows;
        std::function<void(wizardtest::DialogDriver&)> answer;  // none: the item asks nothing
        const char* action;
        std::vector<std::string> names, dates;       // afterwards
    };
    const Case cases[] = {
        {"Rename...", {1},
         [](wizardtest::DialogDriver& d) {
             EXPECT_EQ(d.Text(4), "U");
             d.SetText(4, "unemp");
             d.OK();
         },
         "Series Rename", {"GDP", "UNEMP", "M", "TWO"}, before},
        {"Redate...", {1, 2},
         [](wizardtest::DialogDriver& d) {
             d.Click(7);  // Quarterly
             d.SetText(13, "2001");
             d.SetText(16, "2");
             d.OK();
         },
         "Series Redate", {"GDP", "U", "M", "TWO"}, {before[0], "2001:02", "2001:02", before[3]}},
        {"Y2K Update", {0, 3}, nullptr, "Y2K Update", {"GDP", "U", "M", "TWO"}, {before[0], before[1], before[2], "1995:01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        w->SelectRows(c.rows);
        if (c.answer)
            wizardtest::RunScripted(
                [&] {
                    ChooseFromContextMenu(w, c.item);
                    return 1;
                },
                c.answer);
        else
            ChooseFromContextMenu(w, c.item);
        EXPECT_EQ(Names(w), c.names);
        EXPECT_EQ(firstDates(), c.dates);
        EXPECT_TRUE(w->IsModified());
        std::string undo;
        w->GetUndoText(undo);
        EXPECT_EQ(undo, c.action);
        ASSERT_EQ(w->Undo(), 1);
        EXPECT_EQ(Names(w), (std::vector<std::string>{"GDP", "U", "M", "TWO"}));
        EXPECT_EQ(firstDates(), before);
    }
    // A read-only window offers none of them.
    w->SetReadOnly(1);
    w->SelectRows({1});
    greyed.clear();
    ChooseFromContextMenu(w, "Y2K Update", &greyed);
    for (const char* item : {"Rename...", "Redate...", "Y2K Update"}) EXPECT_TRUE(greyed.contains(item)) << item;
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    w->SetReadOnly(0);
    w->SetModified(0);
    w->Destroy();
}

// The View menu's quick views take the selected series with their values from the file.
TEST_F(DataFileEditTest, StatisticsOfTheSelectedSeries) {
    const std::string path = Copy("v4.vkd", "stats.vkd");
    AnsweredDataWindow* w = OpenAnswered(path);
    w->SelectRows({1});
    w->UpdateEditMenu();
    ASSERT_EQ(w->DoViewCommand(Cmd::Statistics), 1);
    EXPECT_TRUE(Until([this] {
        for (EDocument* d : appl->Documents())
            if (std::string(d->Title()).find("Descriptive Statistics") != std::string::npos) return true;
        return false;
    }));
    EXPECT_EQ(w->List().EntryValues(2), (std::vector<double>{10, 20, 30}));
    // The value search reads every series from the file: -5 is M's fifth value.
    std::int64_t row = -1, observation = 0;
    ASSERT_TRUE(w->FindValueInList(-5, row, observation));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(observation, 5);
    EXPECT_FALSE(w->FindValueInList(1234, row, observation));
    // The toolbar's list changes are grey on a read-only file, its quick views without a
    // selection.
    const auto state = [w](int command) {
        for (const ToolbarButton& b : *w->GetToolbarButtons())
            if (b.command == command) return b.state;
        return -1;
    };
    EXPECT_EQ(state(10), kButtonEnabled);
    w->SetReadOnly(1);
    for (const int command : {7, 9, 10}) EXPECT_EQ(state(command), 0) << command;
    w->SelectRows({});
    EXPECT_EQ(state(11), 0);
    w->SetReadOnly(0);
    w->Destroy();
}

std::vector<DeditEditDocument*> SeriesEditors(VoskAppl& app) {
    std::vector<DeditEditDocument*> editors;
    for (EDocument* d : app.Documents())
        if (auto* e = dynamic_cast<DeditEditDocument*>(d)) editors.push_back(e);
    return editors;
}

std::mutex questionsMutex;
std::vector<std::string> questions;
int questionAnswer = 0;

// EDIT opens series of the file DEDIT edits in series editors: 1829 without one; a name
// that is also a workspace series is still the file's; a name that is no name is told and passed over; a name not on the file is created only on Yes
// and its dates; a Save puts the edited values into the file, which SAVE writes; a new
// series closed without a Save never reaches the file.
TEST_F(DataFileTest, EditOpensSeriesOfTheEditedFile) {
    const auto savedAsk = Hooks().askYesNo;
    Hooks().askYesNo = [](const char* text, int) {
        std::lock_guard lock(questionsMutex);
        questions.emplace_back(text);
        return questionAnswer;
    };
    Run("edit gdp");
    EXPECT_NE(io->Text().find("1829"), std::string::npos) << io->Text();
    EXPECT_TRUE(SeriesEditors(*appl).empty());

    const std::string path = Copy("v4.vkd", "edited.vkd");
    Run(("dedit \"" + path + "\"").c_str());
    // GDP is also a workspace series: EDIT still takes it as the file's GDP.
    Run("allocate 40");
    Run("set gdp = t");
    Run("edit gdp \"1x\"");
    ASSERT_EQ(SeriesEditors(*appl).size(), 1u) << io->Text();
    DeditEditDocument* gdp = SeriesEditors(*appl)[0];
    EXPECT_EQ(std::string(gdp->Title()), "Series Edit: GDP from " + path);
    EXPECT_EQ(gdp->ValueAt(gdp->first), 1.5);
    EXPECT_EQ(gdp->last - gdp->first + 1, 33);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"1x is not a valid name"});

    // Two values dropped at the start: the series starts two quarters later.
    gdp->RemoveValue(gdp->first, true);
    gdp->RemoveValue(gdp->first, true);
    ASSERT_EQ(gdp->Save(), 1);
    gdp->Destroy();
    Run("save");
    Run("quit");
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<DataEntry> entries;
        ASSERT_TRUE(RunReportingByAlert([&] { entries = ReadDataFileEntries(f, path.c_str()); }));
        std::fclose(f);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "GDP");
        EXPECT_EQ(entries[0].count, 31);
        EXPECT_EQ(EntryDatesText(entries[0]), "1991:01  1998:03");
    }

    // Not on the file: No opens nothing; Yes asks the dates, and a series closed unsaved
    // leaves the file as it was.
    Run(("dedit \"" + path + "\"").c_str());
    questionAnswer = 0;
    Run("edit newone");
    EXPECT_TRUE(SeriesEditors(*appl).empty());
    {
        std::lock_guard lock(questionsMutex);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], "Series NEWONE\nis not on File. Create?");
    }
    questionAnswer = 1;
    WhenModalTitled("New Series Date", [](QWidget* dialog) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    Run("edit newone");
    ASSERT_EQ(SeriesEditors(*appl).size(), 1u);
    SeriesEditors(*appl)[0]->Destroy();
    Run("catalog");
    EXPECT_EQ(io->Text().find("NEWONE"), std::string::npos) << io->Text();
    Run("quit");
    Hooks().askYesNo = savedAsk;
}

// A series of the file opened in the editor: Ctrl+Z takes back a typed value and
// Shift+Ctrl+Z puts it back, as the Edit menu's Undo and Redo do.
TEST_F(DataFileEditTest, TheSeriesEditorUndoesWithItsKeys) {
    AnsweredDataWindow* w = OpenAnswered(Copy("v4.vkd", "undo.vkd"));
    w->Rows().current = RowOf(w, "GDP");
    w->EditCommand();
    DataEditDocument* e = nullptr;
    ASSERT_TRUE(Until([&] {
        for (EDocument* d : appl->Documents())
            if (auto* t = dynamic_cast<DataEditDocument*>(d)) e = t;
        return e != nullptr;
    }));
    const double before = e->ValueAt(e->first + 1);
    e->MoveCurrentTo(e->first + 1);
    ASSERT_NE(e->Editor(), nullptr);
    e->Editor()->selectAll();
    QTest::keyClicks(e->Editor(), "42");
    QTest::keyClick(e->Editor(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return e->ValueAt(e->first + 1) == 42.0; }));
    QTest::keyClick(e->Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return e->ValueAt(e->first + 1) == before; })) << "Ctrl+Z";
    QTest::keyClick(e->Editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Until([&] { return e->ValueAt(e->first + 1) == 42.0; })) << "Shift+Ctrl+Z";
    e->SetModified(0);
    e->Destroy();
    w->Destroy();
}

// Data (Vosk Format) on the series selected in the data window: a monthly and a quarterly
// series meet on the quarters both cover, compaction is offered, and the lines it writes
// (run at once) read the same values as the same lines typed by hand.
TEST_F(DataFileTest, TheNativeDataWizardReadsTheSelectedSeries) {
    VoskDataFileDocument::LastActive();
    const std::string path = Copy("v4.vkd", "wizard.vkd");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    auto* w = new VoskDataFileDocument;
    w->OpenOn(file, path, true);
    w->BringToFront();
    ASSERT_TRUE(Until([w] { return w->Loaded(); }));
    w->SelectRows({0, 2});
    const MergedSeries merged = MergeSeriesCalendars({w->List().Entry(1), w->List().Entry(3)});
    EXPECT_TRUE(merged.mixed);
    EXPECT_EQ(merged.count, 11);
    EXPECT_EQ(merged.calendar.frequency, 4);
    EXPECT_EQ(merged.names, (std::vector<std::string>{"GDP", "M"}));

    io->BringToFront();
    PasteAndExecute.store(1);
    wizardtest::RunScripted(
        [] {
            RunVoskDataWizard();
            return 1;
        },
        [](wizardtest::DialogDriver& d) {
            EXPECT_EQ(d.Text("target"), "Quarterly Data From 1995:04");
            EXPECT_EQ(d.Text("first"), "1995:04");
            EXPECT_EQ(d.Text("last"), "1998:02");
            EXPECT_TRUE(d.Reachable("compact"));
            d.OK();
        });
    ASSERT_TRUE(Until([] { return !TheLineFeeder().Running(); }));
    const std::string golden = "OPEN DATA \"" + path + "\"\nCALENDAR(Q) 1995:4\nDATA(FORMAT=VKD,COMPACT=AVERAGE) 1995:04 1998:02 GDP M\n";
    EXPECT_NE(io->Text().find(golden), std::string::npos) << io->Text();
    Run("display gdp(1995:4) gdp(1998:2) m(1995:4) m(1998:2)");
    const auto lastLine = [this] {
        const std::string text = io->Text();
        const std::size_t end = text.find_last_not_of('\n');
        return text.substr(text.rfind('\n', end) + 1, end - text.rfind('\n', end));
    };
    const std::string byWizard = lastLine();
    Run("clear gdp m");
    Run(("open data \"" + path + "\"").c_str());
    Run("data(format=vkd,compact=average) 1995:4 1998:2 m gdp");
    Run("display gdp(1995:4) gdp(1998:2) m(1995:4) m(1998:2)");
    EXPECT_EQ(lastLine(), byWizard);
    EXPECT_EQ(io->Text().find("##"), std::string::npos) << io->Text();
    w->Destroy();
}

TEST(DataFileNames, TheExtensionTellsADataFile) {
    struct Case {
        const char* name;
        bool data;
    } cases[] = {{"a.vkd", true}, {"/x/B.VKD", true}, {"c.Vkd", true}, {"vkd", false}, {"d.vkp", false}, {"e.vkd.txt", false}};
    for (const Case& c : cases) EXPECT_EQ(HasDataFileExtension(c.name), c.data) << c.name;
}

}  // namespace
