// The window side's mutable state in one object, which the application owns: the part of
// each window layer, installed for that layer's accessor while the object lives (the
// framework's printers, the graph windows' choices, the text windows' roles, the wizards'
// remembered choices and lists).
#pragma once
#include "framework/frameworkstate.h"
#include "textwindows/textwindowsstate.h"
#include "windows/windowsstate.h"
#include "wizards/wizardstate.h"

class WindowState {
public:
    WindowState();
    ~WindowState();
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;

    FrameworkState framework;
    WindowsState windows;
    TextWindowsState textWindows;
    WizardState wizards;
};
