// The program's application object for the tests of its windows.
#pragma once
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "app/batch.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "app/shell_appl.h"
#include "app/textwin.h"
#include "graphics/registration.h"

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
        ReadyLocal.store(1);
        ThePreferences().bufferOut = 1;
    }
    std::unique_ptr<VoskAppl> appl;
};
