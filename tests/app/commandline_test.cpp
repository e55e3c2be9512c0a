// The command line: which words are switches, and what a line asks the program to do.
#include <gtest/gtest.h>

#include "app/commandline.h"

namespace {

// Checks the reading of a command line in its two steps. SplitCommandLine drops the program name
// and turns the remaining arguments into words, marked as switches or plain text. ReadCommandLine
// reduces those words to one CommandRequest: an action, the programs and an optional procedure
// file. The first test looks at the words alone, the second sends whole lines through both steps.
TEST(CommandLineTest, SwitchesAreKnownWordsAndFilesStayAsWritten) {
    const char* argv[] = {"vosk", "/run", "/home/me/my dir/prog.vkp", "/PROC=\"/a b/p.src\"", "-Run", "/x",
                          "RUN", "--proc=lower/Case.src", "/PROC", "/Run=Dir/P.vkp", "--help", "/?"};
    const auto words = SplitCommandLine(12, argv);
    ASSERT_EQ(words.size(), 11u);
    struct Expect {
        const char* text;
        bool isSwitch;
    };
    // A known switch loses its slash or dashes and gets its name in capitals, while what follows
    // "=" keeps its case and quotes: /Run=Dir/P.vkp becomes RUN=Dir/P.vkp. The quotes go later, in
    // ReadCommandLine.
    const Expect expect[] = {{"RUN", true},
                             {"/home/me/my dir/prog.vkp", false},
                             {"PROC=\"/a b/p.src\"", true},
                             {"RUN", true},
                             {"/x", false},  // not a switch the program knows: a file name
                             {"RUN", false},  // without a slash it names a file
                             {"PROC=lower/Case.src", true},
                             {"/PROC", false},  // PROC needs its "="
                             {"RUN=Dir/P.vkp", true},
                             {"HELP", true},
                             {"HELP", true}};
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, expect[i].text) << i;
        EXPECT_EQ(words[i].isSwitch, expect[i].isSwitch) << i;
    }
    // An empty argument gives no word, so it cannot pass for a file without a name.
    const char* blanks[] = {"vosk", ""};
    EXPECT_TRUE(SplitCommandLine(2, blanks).empty());
}

TEST(CommandLineTest, EachLineAsksForOneAction) {
    using Action = CommandRequest::Action;
    struct Case {
        std::vector<const char*> words;
        Action action;
        std::vector<std::string> programs;
        // Null when the line names no procedure file; procedureGiven must then be false.
        const char* proc;
    };
    const Case cases[] = {
        {{}, Action::kWindows, {}, nullptr},
        {{"-platform", "offscreen"}, Action::kWindows, {"-platform", "offscreen"}, nullptr},
        {{"/RUN", "a.vkp"}, Action::kRun, {"a.vkp"}, nullptr},
        {{"/RUN=a.vkp"}, Action::kRun, {"a.vkp"}, nullptr},
        {{"--run=\"my dir/a.vkp\"", "/PROC=\"p.src\""}, Action::kRun, {"my dir/a.vkp"}, "p.src"},
        // Every program named runs, in the order given.
        {{"a.vkp", "/RUN", "b.vkp", "c.vkp"}, Action::kRun, {"a.vkp", "b.vkp", "c.vkp"}, nullptr},
        {{"/RUN"}, Action::kUsage, {}, nullptr},
        {{"/RUN="}, Action::kUsage, {}, nullptr},
        {{"--help"}, Action::kHelp, {}, nullptr},
        {{"/RUN", "a.vkp", "-h"}, Action::kHelp, {}, nullptr},
        {{"/RUN", "a.vkp", "/version"}, Action::kVersion, {"a.vkp"}, nullptr},
        // The first procedure file counts.
        {{"/PROC=one.src", "/PROC=two.src"}, Action::kWindows, {}, "one.src"},
    };
    for (const Case& c : cases) {
        // The first entry fills the place of the program name, which the split skips; without it
        // the first word of the case would be lost.
        std::vector<const char*> argv{"vosk"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const CommandRequest r = ReadCommandLine(SplitCommandLine(static_cast<int>(argv.size()), argv.data()));
        const std::string line = c.words.empty() ? "(none)" : c.words.front();
        EXPECT_EQ(r.action, c.action) << line;
        // For help and usage the programs and procedure file are not compared, so the empty list
        // beside "/RUN a.vkp -h" says nothing about what the request holds.
        if (c.action == Action::kUsage || c.action == Action::kHelp) continue;
        EXPECT_EQ(r.programs, c.programs) << line;
        EXPECT_EQ(r.procedureGiven, c.proc != nullptr) << line;
        if (c.proc) {
            EXPECT_EQ(r.procedureFile, c.proc) << line;
        }
    }
}

}  // namespace
