// The matrix windows in which MEDIT shows arrays, filled by the windows when they run. Null
// (a run without windows): MEDIT shows nothing.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One array as its window shows it: a copy of its values, and the way back.
struct MatrixWindowData {
    std::string title;
    int shape = 2;  // 1 vector, 2 rectangular, 3 packed symmetric
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    std::vector<double> values;  // in the array's storage order
    std::vector<std::string> columnLabels;  // empty: the column numbers
    std::vector<std::string> rowLabels;     // empty: the row numbers
    std::string picture = "%14.7lf";
    std::vector<std::string> prompt;  // lines shown above the grid
    bool editable = true;
    // Writes the edited values into the array (interpreter thread); false, writing
    // nothing, when the array has gone or changed its size meanwhile.
    std::function<bool(const std::vector<double>&)> store;
    // Set while the instruction waits for its windows (its arrays cannot go meanwhile);
    // the wait clears it when it ends, also when a Stop ends it early.
    std::shared_ptr<std::atomic<bool>> waiting;
};

// Opens a window on each array; with wait, returns (on the interpreter thread) only when
// every one of them has been closed and its edits stored.
using MatrixWindowHook = void (*)(std::vector<MatrixWindowData>& windows, bool wait);
MatrixWindowHook& MatrixWindows();
