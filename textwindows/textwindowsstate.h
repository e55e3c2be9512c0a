// The text windows' part of the window state: the windows' roles and modes. The roles
// are read on the interpreter thread too (the output writer, under TextWindowsMutex()).
#pragma once
#include <array>
#include <atomic>

#include "platform/gui/statepart.h"

class VoskTextDocument;

struct TextWindowsState {
    std::atomic<VoskTextDocument*> inputWindow{nullptr};
    std::atomic<VoskTextDocument*> outputWindow{nullptr};
    std::atomic<VoskTextDocument*> runWindow{nullptr};
    std::atomic<VoskTextDocument*> screenWindow{nullptr};
    std::atomic<VoskTextDocument*> activeTextWindow{nullptr};
    std::atomic<VoskTextDocument*> windowToReactivate{nullptr};
    // Every role, for the walks that take a window out of its roles.
    std::array<std::atomic<VoskTextDocument*>*, 6> Roles() {
        return {&inputWindow, &outputWindow, &runWindow, &screenWindow, &activeTextWindow, &windowToReactivate};
    }
    std::atomic<int> readyLocal{1};
    std::atomic<int> stackedLayout{1};
};

inline TextWindowsState& TheTextWindowsState() { return StatePart<TextWindowsState>::Get(); }
