// A frame for the window tests of grids and exports: the application with a small menu,
// its questions as message boxes, and the alerts recorded instead of shown.
#pragma once
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "framework/application.h"

inline std::vector<std::string>& RecordedAlerts() {
    static std::vector<std::string> alerts;
    return alerts;
}

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        static char name[] = "vosk";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        static const std::vector<plat::MenuLine> menu = {
            {0, 0, "&File"},  {1, Cmd::Close, "Close"},        {1, Cmd::Export, "&Export..."}, {1, Cmd::Print, "&Print..."},
            {0, 0, "&Edit"},  {1, Cmd::Copy, "&Copy"},        {1, Cmd::CopySpecial, "Copy Special..."}, {1, Cmd::SelectAll, "Select &All"},
            {1, Cmd::Find, "&Find..."}, {0, 0, "&Window"},    {1, Cmd::CloseAll, "Close &All"}};
        app = std::make_unique<EApplication>(argc, argv, menu);
        app->SetUpFrame();
        UICallbacks().Alert = [](const char* text) { RecordedAlerts().emplace_back(text ? text : ""); };
        RecordedAlerts().clear();
        app->Frame()->resize(900, 700);
        app->Frame()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        app->CloseFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        ResetUICallbacks();
        ResetCoreHooks();
    }
    QMdiArea* Mdi() { return app->Frame()->Mdi(); }
    // Lets the posted messages and paints happen.
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    std::unique_ptr<EApplication> app;
};
