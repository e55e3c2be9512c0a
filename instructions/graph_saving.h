// The automatic saving of finished graphs is kept by the graphics, which lie above this
// folder: ENVIRONMENT's GSA and GFO settings reach it through these calls, filled when the
// graph instructions are registered. Without graphics the settings change nothing.
#pragma once
#include <atomic>
#include <string>

struct GraphSavingHooks {
    // The file-name pattern of the saved graphs; the format becomes the graph file (201)
    // when none is set.
    void (*setPattern)(const std::string& pattern) = nullptr;
    // The format by the settings' code: 0 off, 201 graph file, 202 and 203 PostScript
    // landscape and portrait, 205 HP-GL, 206 enhanced metafile, 209 placeable Windows
    // metafile, 208 PIC.
    void (*setFormat)(int code) = nullptr;
};
GraphSavingHooks& GraphSavingActions();

// ENVIRONMENT's SHO (GSH) and PRI (GPR): whether a finished graph keeps its window, and
// whether it is printed. The windows read them on their own thread.
struct GraphWindowSettings {
    std::atomic<bool> keep{true};
    std::atomic<bool> print{false};
};
GraphWindowSettings& GraphWindowChoices();
