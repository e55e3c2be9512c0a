// File opening with its error texts, and the path functions on Linux and drive paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files.h"
#include "tests/common/filefaults.h"

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vosk_files_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        SetCurrentDataDirectory("");
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(Files, FailedOpensLeaveTheirReason) {
    EXPECT_EQ(OpenFileMode(Path("no/such/folder/x.dat").c_str(), 0), nullptr);
    EXPECT_STREQ(LastFileErrorText(), "Directory/Folder doesn't exist");
    EXPECT_EQ(OpenFileMode(Path("absent.dat").c_str(), 0), nullptr);
    EXPECT_STREQ(LastFileErrorText(), "File can't be opened--No such file or directory");
    EXPECT_STREQ(FileErrorText(), LastFileErrorText());

    const std::string locked = Path("locked.dat");
    // The writer replaces a file that is there: it keeps that file locked while it writes.
    std::ofstream(locked) << "old";
    std::FILE* writer = OpenFileMode(locked.c_str(), kFileWrite);
    ASSERT_NE(writer, nullptr);
    std::fputs("kept", writer);
    std::fflush(writer);
    EXPECT_EQ(OpenFileMode(locked.c_str(), kFileWrite), nullptr);
    EXPECT_STREQ(LastFileErrorText(), "File is already in use by this or another process");
    EXPECT_EQ(OpenFileMode(locked.c_str(), 0), nullptr);  // readers wait for the writer too
    EXPECT_STREQ(LastFileErrorText(), "File is already in use by this or another process");
    CloseFile(writer);
    // The refused writer did not empty the file.
    std::FILE* reader = OpenFileMode(locked.c_str(), 0);
    ASSERT_NE(reader, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 7, reader), 4u);
    EXPECT_STREQ(text, "kept");
    std::FILE* second = OpenFileMode(locked.c_str(), 0);  // readers share
    EXPECT_NE(second, nullptr);
    CloseFile(second);
    CloseFile(reader);
}

// A write that starts a file anew goes to a temporary beside it, which takes the file's
// name only when it was written whole: the old file stays, byte for byte, until then and
// after any failure, and no temporary is left behind.
TEST_F(Files, AReplacingWriteTakesTheNameOnlyWhenComplete) {
    using testsupport::TemporariesBeside;
    const std::string path = Path("data.csv");
    const std::string old = "1,2\n3,4\n";
    std::ofstream(path) << old;
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    std::FILE* f = OpenFileMode(path.c_str(), kFileWrite);
    ASSERT_NE(f, nullptr);
    std::fputs("5,6\n", f);
    std::fflush(f);
    EXPECT_EQ(FileText(path), old);  // written, not yet complete
    EXPECT_EQ(TemporariesBeside(path).size(), 1u);
    EXPECT_TRUE(CloseFile(f));
    EXPECT_EQ(FileText(path), "5,6\n");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);  // the old file's permissions

    // A dropped write, and one that fails half-way (the disk full), leave the file.
    f = OpenFileMode(path.c_str(), kFileWrite | kFileBinary);
    ASSERT_NE(f, nullptr);
    std::fputs("dropped", f);
    DiscardFile(f);
    EXPECT_EQ(FileText(path), "5,6\n");
    {
        const testsupport::FileSizeLimit full(4096);
        f = OpenFileMode(path.c_str(), kFileWrite);
        ASSERT_NE(f, nullptr);
        const std::string block(1000, 'x');
        for (int i = 0; i < 10; ++i) std::fputs(block.c_str(), f);
        EXPECT_FALSE(CloseFile(f));
    }
    EXPECT_EQ(FileText(path), "5,6\n");
    EXPECT_TRUE(TemporariesBeside(path).empty());
    EXPECT_FALSE(ReplaceFileContents(Path("no/such/folder/x.dat").c_str(), "x", 1));
    EXPECT_STREQ(LastFileErrorText(), "Directory/Folder doesn't exist");

    // A new file gets the permissions the file-creation mask allows; ReplaceFileContents
    // can give others.
    const mode_t mask = ::umask(027);
    const std::string fresh = Path("fresh.txt");
    f = OpenFileMode(fresh.c_str(), kFileWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(CloseFile(f));
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(ReplaceFileContents(fresh.c_str(), "key=1\n", 6, 0600));
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FileText(fresh), "key=1\n");
}

// What a replacing write replaces when the name is not a plain file.
TEST_F(Files, ReplacingThroughLinksDevicesAndFolders) {
    // The user's own link: the file it names is replaced, the link stays.
    const std::string real = Path("real.csv");
    const std::string link = Path("link.csv");
    std::ofstream(real) << "old";
    std::filesystem::create_symlink(real, link);
    std::FILE* f = OpenFileMode(link.c_str(), kFileWrite);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    EXPECT_TRUE(CloseFile(f));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FileText(real), "new");
    EXPECT_TRUE(testsupport::TemporariesBeside(real).empty());

    // A device is written into (it cannot be replaced), a folder is refused.
    f = OpenFileMode("/dev/null", kFileWrite);
    ASSERT_NE(f, nullptr);
    std::fputs("gone", f);
    EXPECT_TRUE(CloseFile(f));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(OpenFileMode(dir_.string().c_str(), kFileWrite), nullptr);
    EXPECT_STREQ(LastFileErrorText(), "It is a folder, not a file");

    // kFileInPlace writes into the file itself, as listings are written.
    const std::string listing = Path("run.out");
    std::ofstream(listing) << "earlier run";
    f = OpenFileMode(listing.c_str(), kFileWrite | kFileInPlace);
    ASSERT_NE(f, nullptr);
    std::fputs("line 1\n", f);
    std::fflush(f);
    EXPECT_EQ(FileText(listing), "line 1\n");
    EXPECT_TRUE(CloseFile(f));
}

TEST_F(Files, ModeStrings) {
    EXPECT_STREQ(FileModeString(0), "r");
    EXPECT_STREQ(FileModeString(kFileUpdate), "r+");
    EXPECT_STREQ(FileModeString(kFileWrite), "w+");
    EXPECT_STREQ(FileModeString(kFileWrite | kFileBinary), "w+b");
    EXPECT_STREQ(FileModeString(kFileAppend), "a+");
    EXPECT_STREQ(FileModeString(kFileAppend | kFileBinary), "a+b");
}

TEST_F(Files, AppendUpdateAndOtherCase) {
    const std::string path = Path("Mixed.TXT");
    std::FILE* f = OpenFileMode(path.c_str(), kFileWrite);
    std::fputs("a", f);
    CloseFile(f);
    f = OpenFileMode(path.c_str(), kFileAppend);
    std::fputs("b", f);
    CloseFile(f);
    // A name in another case finds the file, as users of case-blind systems expect.
    f = OpenFileMode(Path("mixed.txt").c_str(), 0);
    ASSERT_NE(f, nullptr);
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, f), 2u);
    EXPECT_STREQ(text, "ab");
    CloseFile(f);
    // Relative names are taken in the data folder.
    SetCurrentDataDirectory(dir_.string().c_str());
    f = OpenFileMode("Mixed.TXT", kFileUpdate);
    EXPECT_NE(f, nullptr);
    CloseFile(f);
}

TEST(Paths, SplitPath) {
    struct {
        const char* in;
        const char* dir;
        const char* name;
    } cases[] = {
        {"C:\\a\\b.txt", "C:\\a\\", "b.txt"}, {"C:b.txt", "C:", "b.txt"},  {"/x/y", "/x/", "y"},
        {"noext", "", "noext"},             {"/data/a:b.txt", "/data/", "a:b.txt"},
        {"rel/dir\\f.prg", "rel/dir\\", "f.prg"}, {"/", "/", ""},          {"", "", ""},
    };
    for (const auto& c : cases) {
        char path[256], dir[256];
        std::snprintf(path, sizeof path, "%s", c.in);
        SplitPath(path, dir);
        EXPECT_STREQ(dir, c.dir) << c.in;
        EXPECT_STREQ(path, c.name) << c.in;
    }
    char path[256] = "/only/name.txt";
    SplitPath(path, nullptr);
    EXPECT_STREQ(path, "name.txt");
}

TEST(Paths, ExtensionsAndBaseNames) {
    char out[256];
    EXPECT_STREQ(PathExtension("a.b/c"), "");
    EXPECT_STREQ(PathExtension("/x/run.prg", out), "prg");
    EXPECT_STREQ(out, "prg");
    EXPECT_STREQ(PathExtension("C:\\x.y\\name"), "");
    EXPECT_STREQ(PathExtension("archive.tar.gz"), "gz");
    PathBaseName("/home/u/model.v2.prg", out);
    EXPECT_STREQ(out, "model.v2");
    PathBaseName("C:\\dir\\file.txt", out);
    EXPECT_STREQ(out, "file");
    PathReplaceExtension("/x/run.prg", out, "txt");
    EXPECT_STREQ(out, "/x/run.txt");
    PathReplaceExtension("/x/run", out, ".OUT");
    EXPECT_STREQ(out, "/x/run.OUT");
    PathReplaceExtension("/x.d/run.prg", out, "");
    EXPECT_STREQ(out, "/x.d/run");
    PathReplaceExtension("/x.d/run.prg", out, nullptr);
    EXPECT_STREQ(out, "/x.d/run");
    char same[256] = "a/b.c";
    PathReplaceExtension(same, same, "dd");
    EXPECT_STREQ(same, "a/b.dd");
}

TEST(Paths, AbbreviatePath) {
    char buffer[128];
    EXPECT_STREQ(AbbreviatePath("/short/path.txt", buffer), "/short/path.txt");
    const std::string longDir = std::string(1, '/').append(80, 'd').append(1, '/');
    EXPECT_STREQ(AbbreviatePath((longDir + "file.prg").c_str(), buffer), "/.../file.prg");
    EXPECT_STREQ(AbbreviatePath(("C:\\" + std::string(80, 'd') + "\\file.prg").c_str(), buffer), "C:\\...\\file.prg");
    const std::string name65 = std::string(65, 'n');
    EXPECT_STREQ(AbbreviatePath(("C:\\xxxxxxxxxx\\" + name65).c_str(), buffer), name65.c_str());  // the name alone
    const std::string name75 = std::string(40, 'a') + std::string(35, 'b');
    EXPECT_EQ(std::string(AbbreviatePath(("/x/" + name75).c_str(), buffer)),
              std::string(33, 'a') + "..." + std::string(34, 'b'));
    const std::string name90 = std::string(45, 'a') + std::string(45, 'z');
    const std::string shortened = AbbreviatePath(("/x/" + name90).c_str(), buffer);
    EXPECT_EQ(shortened, std::string(33, 'a') + "..." + std::string(34, 'z'));
    EXPECT_EQ(shortened.size(), 70u);
}

TEST_F(Files, SearchPathOrder) {
    char result[256];
    const std::string inCwd = "vosk_search_probe.txt";
    const std::string prog = (dir_ / "prog").string() + "/";
    const std::string bin = (dir_ / "bin").string();
    std::filesystem::create_directories(prog);
    std::filesystem::create_directories(bin);
    std::ofstream(prog + "tool.cfg") << "p";
    std::ofstream(bin + "/tool.cfg") << "b";
    std::ofstream(bin + "/other.cfg") << "b";
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", ("/nonexistent:" + bin).c_str(), 1);
    const std::string savedProgram = ProgramDirectory();
    SetProgramDirectory(prog.c_str());
    EXPECT_TRUE(FindOnSearchPath("tool.cfg", result));
    EXPECT_EQ(std::string(result), prog + "tool.cfg");  // the program folder before PATH
    EXPECT_TRUE(FindOnSearchPath("other.cfg", result));
    EXPECT_EQ(std::string(result), bin + "/other.cfg");
    EXPECT_FALSE(FindOnSearchPath("absent.cfg", result));
    {
        std::ofstream(inCwd) << "c";
        EXPECT_TRUE(FindOnSearchPath(inCwd.c_str(), result));  // the name itself first
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(std::string(result), std::string(cwd) + "/" + inCwd);
        std::filesystem::remove(inCwd);
    }
    ::setenv("PATH", saved.c_str(), 1);
    SetProgramDirectory(savedProgram.c_str());
}

}  // namespace
