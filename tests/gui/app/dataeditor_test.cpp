// The series editor in the program: Data/Graphics > Create Series (Data Editor) opens it,
// and its Save writes into the workspace on the interpreter thread, also while typed lines
// are running (after their instruction), so that the lines typed next see the series.
#include <QTest>
#include <gtest/gtest.h>
#include <string>

#include "tests/gui/modal.h"
#include "tests/gui/shell_fixture.h"
#include "windows/tsedit.h"

namespace {

class DataEditorTest : public InterpreterShellTest {
protected:
    // The editors open, the newest last.
    std::vector<VoskTSEditDocument*> Editors() {
        std::vector<VoskTSEditDocument*> out;
        for (EDocument* d : appl->Documents())
            if (auto* e = dynamic_cast<VoskTSEditDocument*>(d)) out.push_back(e);
        return out;
    }
};

TEST_F(DataEditorTest, CreateSeriesOpensNamedEditorsAndSaveReachesTheWorkspace) {
    appl->UpdateMenus();
    ASSERT_TRUE(appl->Frame()->Action(Cmd::CreateSeriesInEditor)->isEnabled());
    EXPECT_TRUE(appl->Frame()->Action(Cmd::Directory)->isEnabled()) << "the folder chooser needs no document";
    ASSERT_TRUE(appl->DoCommand(Cmd::CreateSeriesInEditor));
    ASSERT_TRUE(appl->DoCommand(Cmd::CreateSeriesInEditor));
    ASSERT_TRUE(Until([&] { return Editors().size() == 2; }));
    const std::string first = Editors()[0]->BuildTitle(), second = Editors()[1]->BuildTitle();
    ASSERT_EQ(first.substr(0, 22), "Series Edit: NewSeries");
    EXPECT_EQ(std::stoi(second.substr(22)), std::stoi(first.substr(22)) + 1);

    // Values typed in, saved as W while a long run goes on; the lines run after it see W.
    VoskTSEditDocument* e = Editors()[1];
    e->PasteCells({{4.5, 5.5, 6.5}});
    io->CaretToEnd();
    const std::int64_t from = io->TextLength();
    io->ReplaceSelection("do i=1,20000;compute a=i;end do\n");
    io->SelectRange(from, io->TextLength());
    ASSERT_TRUE(RunSelectedLines(io));
    WhenModal([](QWidget* w) {
        EDialog* dialog = DialogOfWindow(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SetItemText(4, "w");
        dialog->Close();
    });
    ASSERT_EQ(e->Save(), 1);
    EXPECT_EQ(e->BuildTitle(), "Series Edit: W");
    ASSERT_TRUE(Until(Idle));
    RunLines("display w(3)*2+a\n");
    EXPECT_NE(io->Text().find("20013\n"), std::string::npos) << io->Text();
}

}  // namespace
