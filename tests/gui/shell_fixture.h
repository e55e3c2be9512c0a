// The program's application object for the tests of its windows.
#pragma once
#include <QApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "app/batch.h"
#include "textwindows/keyboard.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "app/shell_appl.h"
#include "textwindows/textwin.h"
#include "graphics/registration.h"
#include "modal.h"
#include "platform/gui/editor.h"

// The application with its frame set up (not shown); its interpreter knows the graph
// instructions, as the program's does.
inline std::unique_ptr<VoskAppl> NewApplication() {
    BatchExtraRegistrations = RegisterGraphInstructions;
    static char name[] = "vosk";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    auto appl = std::make_unique<VoskAppl>(argc, argv);
    appl->SetUpFrame();
    return appl;
}

// The frame on the screen in ready mode, Enter running lines, output buffered.
class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        // An earlier test that quit the application leaves every event loop (a modal
        // dialog's too) ending at once; an application loop run once clears that.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        appl = NewApplication();
        appl->Frame()->resize(1000, 800);
        appl->Frame()->show();
        // The frame's shortcuts (Ctrl+Z...) act in the active window.
        QApplication::setActiveWindow(appl->Frame());
        ReadyMode.store(1);
        TheTextWindowsState().readyLocal.store(1);
        ThePreferences().bufferOut = 1;
    }
    std::unique_ptr<VoskAppl> appl;
};

inline bool Idle() {
    return !TheLineFeeder().Running();
}

// The frame with its input and output window, the interpreter thread running the lines
// typed there.
class InterpreterShellTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Preferences& prefs = ThePreferences();
        prefs.newWind = 1;
        prefs.newOutput = 0;
        appl->OpenStartupWindows();
        appl->StartInterpreterThread();
        io = TheTextWindowsState().inputWindow.load();
        ASSERT_NE(io, nullptr);
        ASSERT_EQ(TheTextWindowsState().outputWindow.load(), io);
    }
    void TearDown() override {
        // What was typed is thrown away with the windows.
        for (EDocument* d : appl->Documents()) d->SetModified(0);
        appl.reset();
    }
    // Types a line and Enter, and waits for its run to end.
    void Run(VoskTextDocument* w, const char* line) {
        QTest::keyClicks(w->Control()->Widget(), line);
        QTest::keyClick(w->Control()->Widget(), Qt::Key_Return);
        ASSERT_TRUE(Until(Idle)) << line;
    }
    // Runs lines as a selection, and waits for the run to end.
    void RunLines(const std::string& lines) {
        io->CaretToEnd();
        const std::int64_t from = io->TextLength();
        io->ReplaceSelection(lines.c_str());
        io->SelectRange(from, io->TextLength());
        ASSERT_TRUE(RunSelectedLines(io));
        ASSERT_TRUE(Until(Idle));
    }
    VoskTextDocument* io = nullptr;
};
