// The windows' part of the window state: the graph windows' numbering of untitled graphs,
// the window a graph goes to when every graph goes to one, the rule that says so, and the
// kind Save Graph As offers first.
#pragma once
#include <atomic>

#include "graphics/graph_page.h"
#include "platform/gui/statepart.h"

class EGraphDoc;

struct WindowsState {
    // Numbers the titles of graphs that have none: Graph.01, Graph.02, ...
    std::atomic<int> untitledGraphs{0};
    // Whether a graph goes to the window of the graph before; that window.
    bool (*oneGraphWindow)() = nullptr;
    std::atomic<EGraphDoc*> currentGraphWindow{nullptr};
    // The kind Save Graph As offers first: the one chosen last (the graph file to begin with).
    std::atomic<int> graphSaveKind{kExportVKG};
};

inline WindowsState& TheWindowsState() { return StatePart<WindowsState>::Get(); }
