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
