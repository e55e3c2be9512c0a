// The file dialogs: the type lists made from the file-type table, the file dialog that
// opens what the user chose, and the search that lists the files of a folder tree.
#include <QFileDialog>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"
#include "formats/registry.h"
#include "framework/filedialogs.h"
#include "graphics/output.h"
#include "tests/gui/modal.h"
#include "platform/gui/guicall.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Descriptions(const FileTypeList& list) {
    std::vector<std::string> out;
    for (const plat::FileFilter& f : list.filters) out.push_back(f.description);
    return out;
}

TEST(FileTypeListTest, CodesGiveTheirRowsInOrder) {
    struct Case {
        const char* what;
        std::vector<int> codes;  // empty: no list
        int preselected;
        std::vector<std::string> descriptions;
        const char* extension;
        int start;
    };
    const Case cases[] = {
        {"the text windows' types", {3, 4, 5, 2}, 0,
         {"Vosk Program Files(*.VKP,*.PRG)", "Source Files(*.SRC)", "Program Files(*.PRG)", "Text Files (*.*)"}, "VKP", 1},
        {"a code without a row shows nothing; the start counts the types shown", {999, 2, 4}, 4,
         {"Text Files (*.*)", "Source Files(*.SRC)"}, "TXT", 2},
        {"no list: the preselected code alone", {}, 103, {"FAME Database(*.DB)"}, "DB", 1},
        {"a preselected code not in the list starts at the first", {125, 126}, 201,
         {"Excel 3.0-2003 Files(*.XLS)", "Excel 2007 Files (*.XLSX)"}, "XLS", 1},
        {"a first row without extension gives none", {1, 3}, 3, {"Any Files(*.*)", "Vosk Program Files(*.VKP,*.PRG)"}, "", 2},
    };
    for (const Case& c : cases) {
        std::vector<int> codes = c.codes;
        codes.push_back(0);
        const FileTypeList list = BuildFileTypeList(c.codes.empty() ? nullptr : codes.data(), c.preselected);
        EXPECT_EQ(Descriptions(list), c.descriptions) << c.what;
        EXPECT_EQ(list.defaultExtension, c.extension) << c.what;
        EXPECT_EQ(list.start, c.start) << c.what;
    }
}

// The file-type table as it was when it was kept by hand, in its order. The data formats'
// rows now come from their records: every row is the same, and the rows of the data
// formats (the order File > Import lists them in) and the others keep their order.
TEST(FileTypeListTest, TheTableKeepsItsRows) {
    const FileTypeRow kToday[] = {
        {1, "Any Files(*.*)", nullptr, nullptr},
        {2, "Text Files (*.*)", nullptr, "TXT"},
        {3, "Vosk Program Files(*.VKP,*.PRG)", "*.VKP;*.PRG", "VKP"},
        {4, "Source Files(*.SRC)", "*.SRC", "SRC"},
        {5, "Program Files(*.PRG)", "*.PRG", "PRG"},
        {142, "Binary Files(*.*)", nullptr, nullptr},
        {101, "Vosk Data Files(*.VKD)", "*.VKD", "VKD"},
        {102, "Vosk Portable Text(*.*)", "*.*", nullptr},
        {127, "Lotus Files(*.W*)", "*.W*", "WKS"},
        {122, "Comma Delimited(*.*)", nullptr, "TXT"},
        {123, "Tab Delimited(*.*)", nullptr, "TXT"},
        {125, "Excel 3.0-2003 Files(*.XLS)", "*.XLS", "XLS"},
        {126, "Excel 2007 Files (*.XLSX)", "*.XLSX", "XLSX"},
        {128, "dBase Files(*.DBF)", "*.DBF", "DBF"},
        {124, "DIF Files(*.DIF)", "*.DIF", "DIF"},
        {129, "HTML Files(*.HTML)", "*.HTM*", "HTML"},
        {121, "PRN Files(*.PRN)", "*.PRN", "PRN"},
        {133, "EViews Workfile(*.WF1)", "*.WF1", "WF1"},
        {134, "Stata Files(*.DTA)", "*.DTA", "DTA"},
        {130, "TEX Files(*.TEX)", "*.TEX", "TEX"},
        {131, "XML Spreadsheet Files (*.XML)", "*.XML", "XML"},
        {132, "XML Data Files (*.XML)", "*.XML", "XML"},
        {201, "Vosk Graphics(*.VKG)", "*.VKG", "VKG"},
        {202, "PostScript(Landscape)(*.EPS)", "*.EPS", "EPS"},
        {203, "PostScript(Portrait)(*.EPS)", "*.EPS", "EPS"},
        {204, "HP-GL I(*.PLT)", "*.PLT", "PLT"},
        {205, "HP-GL II(*.PLT)", "*.PLT", "PLT"},
        {206, "Windows Metafile(*.WMF)", "*.WMF", "WMF"},
        {207, "Lotus PIC(*.PIC)", "*.PIC", "PIC"},
        {401, "X11 Batch(*.X11)", "*.X11", "X11"},
        {107, "Haver DLX Index(*.IDX)", "*.IDX", "IDX"},
        {103, "FAME Database(*.DB)", "*.DB", "DB"},
        {144, "Matlab native (*.MAT)", "*.MAT", "MAT"},
    };
    auto text = [](const char* t) { return t ? std::string(t) : std::string("(none)"); };
    auto isFormat = [](int code) { return code > 100 && code < 200; };
    const std::vector<FileTypeRow>& table = FileTypeTable();
    ASSERT_EQ(table.size(), std::size(kToday));
    for (const FileTypeRow& row : kToday) {
        const FileTypeRow* now = FindFileType(row.code);
        ASSERT_NE(now, nullptr) << row.code;
        EXPECT_EQ(text(now->description), text(row.description)) << row.code;
        EXPECT_EQ(text(now->pattern), text(row.pattern)) << row.code;
        EXPECT_EQ(text(now->extension), text(row.extension)) << row.code;
    }
    for (const bool formats : {true, false}) {
        std::vector<int> before, after;
        for (const FileTypeRow& row : kToday)
            if (isFormat(row.code) == formats) before.push_back(row.code);
        for (const FileTypeRow& row : table)
            if (isFormat(row.code) == formats) after.push_back(row.code);
        EXPECT_EQ(after, before) << (formats ? "the data formats' rows" : "the other rows");
    }
    // Every code a list of the dialogs offers has a row to show.
    for (const FormatList list :
         {FormatList::kImport, FormatList::kExportTo, FormatList::kDataWizard, FormatList::kReportImport})
        for (const int code : FormatsOffered(list))
            if (code) EXPECT_NE(FindFileType(code), nullptr) << code;
}

TEST(FileTypeListTest, PatternsMatchNamesInEitherCase) {
    EXPECT_EQ(plat::FilterText({"Vosk Program Files(*.VKP,*.PRG)", "*.VKP;*.PRG"}),
              "Vosk Program Files(*.VKP,*.PRG) (*.[Vv][Kk][Pp] *.[Pp][Rr][Gg])");
    EXPECT_EQ(plat::FilterText({"Text Files (*.*)", "*.*"}), "Text Files (*.*) (*)") << "every file, also without a point";
    EXPECT_EQ(plat::FilterText({"Lotus Files(*.W*)", "*.W*"}), "Lotus Files(*.W*) (*.[Ww]*)");
}

class FileDialogTest : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        dir = fs::temp_directory_path() / ("vosk_filedialog_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir;
};

TEST_F(FileDialogTest, TheChosenFileIsOpenedAndItsKindKept) {
    static constexpr int kinds[] = {3, 2, 0};
    const std::string program = Write("prog.VKP", "display 1\n");
    std::FILE* file = nullptr;
    ChooseWhenModal(QString::fromStdString(program), 1);
    EXPECT_EQ(GetFileName(file, nullptr, "Open Text File", kinds, 0, kFileUpdate), 2) << "opened for update";
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ChosenFilePath, program);
    EXPECT_EQ(ChosenFileKind, 2) << "the type picked in the list";
    CloseFile(file);
    file = nullptr;

    // A file another program holds open for reading cannot be changed: it opens for
    // reading only.
    const int holder = ::open(program.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    ChooseWhenModal(QString::fromStdString(program));
    EXPECT_EQ(GetFileName(file, nullptr, "Open Text File", kinds, 0, kFileUpdate), 1);
    EXPECT_EQ(ChosenFileKind, 3);
    CloseFile(file);
    file = nullptr;
    ::close(holder);

    // A new file to write; a cancelled dialog changes nothing.
    const std::string saved = (dir / "new.vkp").string();
    ChooseWhenModal(QString::fromStdString(saved));
    EXPECT_EQ(GetFileName(file, "", "Save As", kinds, 0, kFileUpdate | kFileWrite), 3);
    CloseFile(file);
    file = nullptr;
    EXPECT_TRUE(fs::exists(saved));
    ChooseWhenModal("");
    EXPECT_EQ(GetFileName(file, nullptr, "Open Text File", kinds, 0, kFileUpdate), -1);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(ChosenFilePath, saved);
}

TEST_F(FileDialogTest, TheDialogOffersTheTypesAndAddsTheDefaultExtension) {
    static constexpr int kinds[] = {3, 4, 5, 2, 0};
    QStringList filters;
    QString suffix, title;
    ChooseWhenModal(QString::fromStdString((dir / "named").string()), -1, [&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        title = dialog->windowTitle();
    });
    std::FILE* file = nullptr;
    EXPECT_EQ(GetFileName(file, "", "Save As", kinds, 0, kFileUpdate | kFileWrite), 3);
    CloseFile(file);
    EXPECT_EQ(filters.size(), 4);
    EXPECT_EQ(title, "Save As");
    EXPECT_EQ(suffix, "vkp");
    EXPECT_EQ(ChosenFilePath, (dir / "named.vkp").string());
    // A preselected kind is the type shown first, and the kind of the choice.
    int shown = -1;
    WhenModal([&](QWidget* modal) {
        shown = modal->findChild<QComboBox*>("fileTypeCombo")->currentIndex();
        static_cast<QDialog*>(modal)->reject();
    });
    ChosenFileKind = 0;
    EXPECT_EQ(GetFileName(file, "", "Save As", kinds, 2, kFileUpdate | kFileWrite), -1);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(ChosenFileKind, 0) << "a cancelled dialog leaves it";
}

// A name typed without an extension takes that of the type chosen, not of the first type.
TEST_F(FileDialogTest, ANameWithoutExtensionTakesThatOfTheTypeChosen) {
    static constexpr int graphKinds[] = {201, 202, 203, 0};
    static constexpr int tableKinds[] = {122, 123, 125, 129, 0};
    const struct {
        const int* kinds;
        int pick;
        const char* name;
        const char* written;
        int code;
    } cases[] = {
        {graphKinds, 2, "scatter2", "scatter2.eps", 203},
        {graphKinds, 0, "scatter2", "scatter2.vkg", 201},
        {tableKinds, 3, "consreg", "consreg.html", 129},
        {tableKinds, 2, "consreg.dat", "consreg.dat", 125},
    };
    for (const auto& c : cases) {
        ChooseWhenModal(QString::fromStdString((dir / c.name).string()), c.pick);
        std::string path;
        int code = 0;
        ASSERT_TRUE(AskFileToWrite("Export To", c.kinds, 0, path, code)) << c.name;
        EXPECT_EQ(path, (dir / c.written).string());
        EXPECT_EQ(code, c.code);
    }
}

// What a file holds tells its kind: the extension first, then the first bytes.
TEST_F(FileDialogTest, TheKindOfAFileComesFromItsExtensionThenItsBytes) {
    const std::string graph = std::string("\x56\x56\x12\x12", 4) + std::string(60, '\0');
    const struct {
        const char* name;
        std::string bytes;
        int kind;
    } cases[] = {
        {"data.csv", "a,b\n1,2\n", 122},   {"book.XLSX", "PK", 126},         {"prog.vkp", "display 1\n", 3},
        {"p.vkg", "", 201},                 {"picture.bin", graph, 201},      {"native.dat", "VKD4....", 101},
        {"sheet", "PK\x03\x04rest", 126},  {"notes.txt", "just words\n", 0}, {"short", "ab", 0},
        {"old.dat", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), 125},
    };
    for (const auto& c : cases) EXPECT_EQ(FileKindOfFile(Write(c.name, c.bytes)), c.kind) << c.name;
    EXPECT_EQ(FileKindOfContents((dir / "missing").string()), 0);
    EXPECT_EQ(FileKindOfContents(Write("drawn.txt", graph)), 201) << "a graph by its bytes";
}

TEST_F(FileDialogTest, TheFolderSearchSkipsHiddenFoldersAndEndsOnLinkLoops) {
    fs::create_directories(dir / "sub" / "deeper");
    fs::create_directories(dir / ".hidden");
    Write("a.vkp", "");
    Write(".dotfile.vkp", "");
    Write("sub/b.vkp", "");
    Write("sub/deeper/c.vkp", "");
    Write(".hidden/d.vkp", "");
    fs::create_directory_symlink(dir, dir / "sub" / "loop");  // back to the top
    ASSERT_EQ(::mkfifo((dir / "pipe.vkp").c_str(), 0600), 0);
    const auto names = [this](const FileListGenerator& g) {
        std::vector<std::string> out;
        for (const std::string& p : g.Paths()) out.push_back(p.substr(dir.string().size() + 1));
        return out;
    };
    FileListGenerator all;
    all.Search(dir.string(), true);
    EXPECT_EQ(names(all), (std::vector<std::string>{".dotfile.vkp", "a.vkp", "sub/b.vkp", "sub/deeper/c.vkp"}))
        << "hidden files are listed, hidden folders, pipes and folders met again are not";
    FileListGenerator top;
    top.Search(dir.string() + "/", false);
    EXPECT_EQ(names(top), (std::vector<std::string>{".dotfile.vkp", "a.vkp"}));
    FileListGenerator none;
    none.Search((dir / "missing").string(), true);
    EXPECT_TRUE(none.Paths().empty());
}

}  // namespace
