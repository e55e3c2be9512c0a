// The window state's parts, installed for the layers while the application lives.
#include "app/windowstate.h"

#include "app/shell_appl.h"

WindowState::WindowState() {
    StatePart<FrameworkState>::Install(&framework);
    StatePart<WindowsState>::Install(&windows);
    StatePart<TextWindowsState>::Install(&textWindows);
    StatePart<WizardState>::Install(&wizards);
}

// Runs before the members are destroyed, so no accessor is left pointing at a dead part. The parts
// are withdrawn in the reverse of the order in which they were installed.
WindowState::~WindowState() {
    StatePart<WizardState>::Install(nullptr);
    StatePart<TextWindowsState>::Install(nullptr);
    StatePart<WindowsState>::Install(nullptr);
    StatePart<FrameworkState>::Install(nullptr);
}

WindowStateHolder::WindowStateHolder() : windowState(std::make_unique<WindowState>()) {}

// Deleting through the unique_ptr needs the complete WindowState type.
WindowStateHolder::~WindowStateHolder() = default;
