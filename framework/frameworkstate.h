// The framework's part of the window state: the printers of text and of graphs, and the
// job the PRINTER unit's documents print under.
#pragma once
#include <memory>

#include "framework/printer.h"
#include "platform/gui/statepart.h"

struct FrameworkState {
    // Declared before the printers, which let go of it as they go.
    std::unique_ptr<EPrinterJob> unitJob;
    ApplPrinter printer;       // ThePrinter()
    ApplPrinter graphPrinter;  // GraphPrinter()
};

inline FrameworkState& TheFrameworkState() { return StatePart<FrameworkState>::Get(); }
