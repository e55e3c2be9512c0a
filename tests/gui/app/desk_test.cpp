// What a user at the desk meets while programs run in the windows: a unit without a file
// asks for one, File > Directory chooses the default directory, the break dialog stops a
// program file run in batch mode, a failed write to the printer leaves nothing behind for
// the next output, and a line typed in a scratch window while a program runs leaves that
// program's output where it goes.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "app/interpreter.h"
#include "framework/printer.h"
#include "framework/toolbar.h"
#include "language/interp.h"
#include "platform/gui/qtext.h"
#include "tests/gui/modal.h"
#include "tests/gui/shell_fixture.h"
#include "textwindows/keyboard.h"

namespace {

class DeskTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        InterpreterShellTest::SetUp();
        // One folder for each test process: the tests of this file run side by side.
        folder = testing::TempDir() + "desk_" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        InterpreterShellTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    std::string Write(const char* name, const char* text) const {
        std::ofstream(folder + name) << text;
        return folder + name;
    }
    std::string Read(const char* name) const {
        std::ifstream in(folder + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs a program file in batch mode, as File > Open does there.
    void RunInBatch(const std::string& program) {
        ReadyMode.store(0);
        ASSERT_TRUE(appl->OpenFileByType(program, 2, false));
    }
    std::int32_t StopButtonState(VoskTextDocument* w) const {
        for (const ToolbarButton& b : *w->GetToolbarButtons())
            if (b.command == 9) return b.state;
        return -1;
    }
    std::string folder;
};

TEST_F(DeskTest, AUnitWithoutAFileAsksForOneAndAskedAgainAfterACancelReadsNothing) {
    const std::string file = Write("alpha.csv", "alpha\n1\n2\n3\n");
    Run(io, "all 3");
    Run(io, "open data");
    QString title;
    ChooseWhenModal(QString::fromStdString(file), -1, [&](QFileDialog* d) { title = d->windowTitle(); });
    Run(io, "data(format=cdf,org=columns) / alpha");
    EXPECT_EQ(title.toStdString(), "File for DATA");
    Run(io, "display alpha(3)");
    std::string text = io->Text();
    EXPECT_NE(text.find("display alpha(3)\n            3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("1857"), std::string::npos) << text;
    // Cancelled: the instruction ends without a message and reads nothing.
    Run(io, "open data");
    int asked = 0;
    ChooseWhenModal("", -1, [&](QFileDialog*) { ++asked; });
    Run(io, "data(format=cdf,org=columns) / beta");
    EXPECT_EQ(asked, 1);
    text = io->Text();
    EXPECT_EQ(text.find("##", text.find("/ beta")), std::string::npos) << "no message: " << text;
}

TEST_F(DeskTest, FileDirectoryMakesTheChosenFolderTheDefaultAndARecentDirectory) {
    const std::string chosen = folder + "work";
    std::filesystem::create_directories(chosen);
    appl->UpdateMenus();
    ASSERT_TRUE(appl->Frame()->Action(Cmd::Directory)->isEnabled());
    ChooseWhenModal(QString::fromStdString(chosen));
    EXPECT_TRUE(appl->DoCommand(Cmd::Directory));
    EXPECT_EQ(appl->CurrentDirectory(), chosen);
    EXPECT_EQ(ThePreferences().path, chosen);
    ASSERT_FALSE(appl->RecentDirectories().empty());
    EXPECT_EQ(appl->RecentDirectories().front().path, chosen);
    QAction* recent = appl->Frame()->Action(26001);
    ASSERT_NE(recent, nullptr) << "Recent Directories lists it";
    EXPECT_NE(recent->text().toStdString().find(chosen), std::string::npos) << recent->text().toStdString();
    // Cancelled, nothing changes.
    ChooseWhenModal("");
    EXPECT_TRUE(appl->DoCommand(Cmd::Directory));
    EXPECT_EQ(appl->CurrentDirectory(), chosen);
    EXPECT_EQ(appl->RecentDirectories().size(), 1u);
}

TEST_F(DeskTest, TheBreakDialogStopsAProgramFileRunInBatchMode) {
    const std::string program = Write("long.vkp", "compute q = 1\ndo i=1,2000000000;compute q=i;end do\ndisplay 77\n");
    RunInBatch(program);
    ASSERT_TRUE(Until([&] { return Read("long.OUT").find("do i=") != std::string::npos; }));
    ASSERT_TRUE(Until([&] { return StopButtonState(io) == (kButtonEnabled | kButtonAlternate); }))
        << "the Stop button serves the run: " << StopButtonState(io);
    // "Ignore Me" lets the run go on; "Skip Instruction" ends it with 1506, in its output.
    for (const bool skip : {false, true}) {
        std::string caption;
        bool asked = false;
        WhenModal([&](QWidget* box) {
            caption = plat::FromQt(box->windowTitle());
            QTest::mouseClick(box->findChild<QPushButton*>(skip ? "item1" : "item2"), Qt::LeftButton);
            asked = true;
        });
        io->DoWindowCommand(9);
        ASSERT_TRUE(Until([&] { return asked; }));
        EXPECT_EQ(caption, "Break Processing");
        if (!skip) EXPECT_TRUE(ProgramRunGoingOn()) << "Ignore Me";
    }
    ASSERT_TRUE(Until([&] { return !ProgramRunGoingOn(); }));
    const std::string out = Read("long.OUT");
    EXPECT_NE(out.find("## 1506"), std::string::npos) << out;
    EXPECT_EQ(out.find("77"), std::string::npos) << out;
    EXPECT_EQ(ReadyMode.load(), 0) << "batch mode goes on";
    ASSERT_TRUE(Until([&] { return (StopButtonState(io) & kButtonEnabled) == 0; })) << "no run to stop";
    ReadyMode.store(1);
}

TEST_F(DeskTest, AWriteToAMissingPrinterLeavesNothingForTheNextOutput) {
    ThePrinter().deviceFactory = [](int) { return std::unique_ptr<plat::PrinterDevice>(); };
    Run(io, "display(unit=printer) \"leak test\"");
    ThePrinter().deviceFactory = nullptr;
    EXPECT_NE(io->Text().find("## 1808"), std::string::npos) << io->Text();
    Run(io, "display \"typed next\"");
    EXPECT_NE(io->Text().find("\ntyped next\n"), std::string::npos) << io->Text();
    const std::string program = Write("prog1.vkp", "display \"first file\"\n");
    RunInBatch(program);
    ASSERT_TRUE(Until([&] { return Read("prog1.OUT").find("first file\n") != std::string::npos; })) << Read("prog1.OUT");
    ASSERT_TRUE(Until([] { return !ProgramRunGoingOn(); }));
    ReadyMode.store(1);
    const std::string out = Read("prog1.OUT");
    EXPECT_EQ(out.find("leak test"), std::string::npos) << out;
    EXPECT_NE(out.find("\nfirst file\n"), std::string::npos) << out;
}

TEST_F(DeskTest, ALineTypedInAScratchWindowLeavesARunningProgramsOutputInItsWindow) {
    // The program waits for a value from a pipe, so that it still runs while the line is
    // typed.
    const std::string pipe = folder + "value.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string program =
        Write("loop2.vkp", ("declare real v\ndisplay \"waiting\"\nopen data " + pipe +
                            "\nread(unit=data) v\ndisplay \"from the program\" v\n").c_str());
    QTest::keyClicks(io->Control()->Widget(), ("source " + program).c_str());
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return (io->Text() + io->BufferedOutput()).find("\nwaiting\n") != std::string::npos; }))
        << io->Text();
    EXPECT_TRUE(appl->DoCommand(Cmd::ScratchWindow));
    auto* scratch = dynamic_cast<VoskScratchDocument*>(appl->Active());
    ASSERT_NE(scratch, nullptr);
    QTest::keyClicks(scratch->Control()->Widget(), "display \"typed\"");
    QTest::keyClick(scratch->Control()->Widget(), Qt::Key_Return);
    // The value is written once the program has the pipe open for reading.
    int fd = -1;
    ASSERT_TRUE(Until([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ASSERT_EQ(::write(fd, "5\n", 2), 2);
    ::close(fd);
    ASSERT_TRUE(Until([&] { return Idle() && scratch->Text().find("\ntyped\n") != std::string::npos; }))
        << scratch->Text();
    EXPECT_EQ(scratch->Text(), "display \"typed\"\ntyped\n");
    EXPECT_NE(io->Text().find("from the program"), std::string::npos) << io->Text();
}

}  // namespace
