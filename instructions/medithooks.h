// The matrix windows in which MEDIT shows arrays, filled by the windows when they run. Null
// (a run without windows): MEDIT shows nothing.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One array as its window shows it: a copy of its values, and the way back.
struct MatrixWindowData {
    std::string title;
    int shape = 2;  // 1 vector, 2 rectangular, 3 packed symmetric, 4 packed lower triangle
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

    // A selection window (MEDIT(SELECT=...)): how the user picks (1 whole rows, 2 one
    // cell, 3 one cell a row, 4 one cell a column; 0 no selection window), the cells
    // picked at the start (from 0), and the way the picks reach the target vector at
    // close: the rows, or row, column pairs row by row, from 0 (interpreter thread).
    int pickStyle = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> initialPicks;
    std::function<void(const std::vector<std::int64_t>&)> storePicks;
};

// Opens a window on each array; with wait, returns (on the interpreter thread) only when
// every one of them has been closed and its edits stored.
using MatrixWindowHook = void (*)(std::vector<MatrixWindowData>& windows, bool wait);
MatrixWindowHook& MatrixWindows();

// The window data of the global real array of the name, with the way back into it
// (interpreter thread); false, filling nothing, when the name holds no dimensioned real
// array.
bool GlobalArrayWindow(const char* name, MatrixWindowData& data);
