// The preferences file: defaults, reading every value, the search list, recent lists.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/preferences.h"

namespace {

// Exercises the preferences file on disk through SettingsStore, which holds the NAME=value lines,
// and the functions that move them into Preferences and the recent lists. Each test gets its own
// temporary folder, removed afterwards. Tests either write the file as raw text and load it, or
// set values, call Save and read the file back through a second store, so that what is checked has
// passed through the disk and not just through memory.
class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place; the folder string
        // then keeps its own copy of the name.
        char pattern[] = "/tmp/vosk_prefs_XXXXXX";
        folder = mkdtemp(pattern);
        // The config/vosk folders do not exist yet: opening the store has to cope with that, and
        // the first test checks the modes they get.
        file = folder + "/config/vosk/preferences";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    // Replaces the whole file. The folders are made first because ofstream creates none, and the
    // temporary stream closes at the end of its statement, so the text is on disk before a store
    // opens it.
    void Write(const std::string& text) {
        std::system(("mkdir -p '" + folder + "/config/vosk'").c_str());
        std::ofstream(file) << text;
    }
    std::string Read() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Uses a new store on each call, so nothing set in another store and left unsaved can show up
    // in the result.
    Preferences Load() {
        SettingsStore store;
        EXPECT_TRUE(store.Open(file));
        Preferences prefs;
        LoadPreferences(store, prefs);
        return prefs;
    }
    std::string folder, file;
};

TEST_F(PreferencesTest, AFreshUserGetsTheDefaultsAndAnOwnerOnlyFile) {
    const Preferences p = Load();
    EXPECT_EQ(p.batch, "OUT");
    EXPECT_EQ(p.bufferOut, 1);
    EXPECT_EQ(p.commentWidth, 80);
    EXPECT_EQ(p.editFace, "Courier New");
    EXPECT_EQ(p.editSize, 10);
    EXPECT_EQ(p.indent, 3);
    EXPECT_EQ(p.newWind, 1);
    EXPECT_EQ(p.newOutput, 0);
    EXPECT_EQ(p.dataFormat, 2);
    EXPECT_EQ(p.graphFormat, 201);
    EXPECT_TRUE(p.searchList.empty());
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0) << "the file is created";
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((folder + "/config/vosk").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PreferencesTest, ValuesReadByName) {
    const std::string longPath(300, 'p');
    Write("BATCH=LST\n"
          "PATH=" + longPath + "\n"  // longer than a setting holds: cut, and the reading goes on
          "EDITSIZE=twelve\n"      // not a number: the default stays
          "PROC2=/other.src\n"     // another name, not PROC
          "EDITFACE=" + std::string(40, 'F') + "\n"
          "INDENT=5\n"
          "FRED=0123456789abcdef0123456789abcdef\n"
          "FAMESERVER=fame.example\n");
    const Preferences p = Load();
    EXPECT_EQ(p.batch, "LST");
    // 300 characters come back as 255, and the 40 of EDITFACE below as 31; the settings after the
    // cut ones must still be read.
    EXPECT_EQ(p.path, std::string(255, 'p'));
    EXPECT_EQ(p.editSize, 10);
    EXPECT_EQ(p.proc, "");
    EXPECT_EQ(p.editFace, std::string(31, 'F'));
    EXPECT_EQ(p.indent, 5);
    EXPECT_EQ(p.fred, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(p.fameServer, "fame.example");
}

TEST_F(PreferencesTest, TheSearchListRoundTrips) {
    SettingsStore store;
    ASSERT_TRUE(store.Open(file));
    Preferences p;
    p.searchList = {"/procs/a", "/procs/b b", "/procs/c"};
    WriteMainSettings(store, p);
    ASSERT_TRUE(store.Save());
    // The list is stored as a count and entries numbered from 0, with the first entry repeated
    // under plain SEARCH.
    const std::string text = Read();
    for (const char* line : {"n_SEARCH=3\n", "0_SEARCH=/procs/a\n", "1_SEARCH=/procs/b b\n", "2_SEARCH=/procs/c\n",
                             "SEARCH=/procs/a\n", "BATCH=OUT\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    const Preferences back = Load();
    EXPECT_EQ(back.searchList, p.searchList);
    EXPECT_EQ(back.search, "/procs/a");
    // A file with SEARCH but no numbered entries gives a list of that one folder.
    Write("SEARCH=/only/one\n");
    EXPECT_EQ(Load().searchList, (std::vector<std::string>{"/only/one"}));
}

TEST_F(PreferencesTest, RecentListsKeepKindAndPath) {
    SettingsStore store;
    ASSERT_TRUE(store.Open(file));
    WriteRecentLists(store, {{"/w/a.vkp", 2}, {"/w/b, c.vkd", 101}}, {{"/w", 0}});
    // Takes the place after the two files written above. Having no kind and comma in front, it
    // must be skipped on reading, which leaves two files.
    store.Set("MRU3", "not a record");
    ASSERT_TRUE(store.Save());
    // The kind ends at the first comma and the rest is the path, so a path may hold commas itself.
    EXPECT_NE(Read().find("MRU2=101,/w/b, c.vkd\n"), std::string::npos);
    SettingsStore again;
    ASSERT_TRUE(again.Open(file));
    std::vector<RecentSetting> files, dirs;
    ReadRecentLists(again, files, dirs);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, "/w/b, c.vkd");
    EXPECT_EQ(files[1].kind, 101);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].path, "/w");
}

TEST_F(PreferencesTest, AValueStaysOnOneLine) {
    SettingsStore store;
    ASSERT_TRUE(store.Open(file));
    store.Set("PATH", "/a\nBATCH=VKP");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Load().batch, "OUT") << "a line break in a value cannot make another setting";
}

TEST_F(PreferencesTest, ManyNamesAreFoundAndARepeatedNameKeepsItsPlace) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "NAME" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "NAME7=again\nBATCH=LOG\n";
    Write(text);
    SettingsStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_FALSE(store.TooLarge());
    ASSERT_EQ(store.Values().size(), 40001u);
    // The second NAME7 replaces the value at index 7 and adds no entry: 40000 names and BATCH make
    // 40001.
    EXPECT_EQ(store.Values()[7], (std::pair<std::string, std::string>{"NAME7", "again"}));
    ASSERT_NE(store.Find("NAME39999"), nullptr);
    EXPECT_EQ(*store.Find("NAME39999"), "39999");
    EXPECT_EQ(store.Find("NAME40000"), nullptr);
    Preferences prefs;
    LoadPreferences(store, prefs);
    EXPECT_EQ(prefs.batch, "LOG");
}

TEST_F(PreferencesTest, AnOversizedFileIsReadToTheBoundAndNotWrittenBack) {
    std::string text = "BATCH=LOG\n";
    // Stops once the text is longer than the bound, so the PATH line added next begins beyond it
    // while BATCH at the top lies within.
    for (int i = 0; text.size() <= static_cast<size_t>(SettingsStore::kMaxFileSize); ++i)
        text += "NAME" + std::to_string(i) + "=x\n";
    text += "PATH=/beyond\n";
    Write(text);
    SettingsStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_TRUE(store.TooLarge());
    ASSERT_NE(store.Find("BATCH"), nullptr);
    EXPECT_EQ(store.Find("PATH"), nullptr) << "nothing past the bound is read";
    // Saving now would put the part that was read in place of the longer file, so Save must refuse
    // and leave the file as it was.
    store.Set("INDENT", "5");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(Read(), text) << "the user's file is kept whole";
}

}  // namespace
