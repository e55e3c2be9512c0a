// The framework's part of the window state: the printers of text and of graphs, the job
// the PRINTER unit's documents print under, and the frame's toolbar of document buttons.
#pragma once
#include <memory>

#include "framework/printer.h"
#include "framework/toolbar.h"
#include "platform/gui/statepart.h"

struct FrameworkState {
    // Declared before the printers, which let go of it as they go.
    std::unique_ptr<EPrinterJob> unitJob;
    ApplPrinter printer;       // ThePrinter()
    ApplPrinter graphPrinter;  // GraphPrinter()
    EToolBar toolbar;          // TheToolBar()
};

inline FrameworkState& TheFrameworkState() { return StatePart<FrameworkState>::Get(); }
