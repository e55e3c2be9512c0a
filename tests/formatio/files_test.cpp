// File opening with its error texts, and the path functions on Linux and drive paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files.h"

namespace {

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
