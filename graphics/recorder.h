// The graph recorder: appends picture code (graphics/picture_code.h) to a growable buffer
// while an instruction composes a graph, and the process-wide graph font table.
//
// The buffer starts at 10000 bytes and grows by the memory handles' growth rule with a
// step of 10000, so the code is always one contiguous block. Multi-pane pages nest up to
// three levels; each level keeps its layout and the pane to fill next.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "sources/himemory/memhandle.h"

// The layout of one level of a multi-pane page.
struct GraphPaneLayout {
    std::int64_t columns = 1;
    std::int64_t rows = 1;
    std::int64_t column = 1;  // pane to fill next, from 1
    std::int64_t row = 1;
    std::int32_t sameScale = 0;
    std::int32_t fillOrder = 0;  // 1: down each column first; otherwise across each row
};

inline constexpr int kGraphPaneLevels = 3;
inline constexpr int kGraphRecorderStep = 10000;

class GraphRecorder {
public:
    GraphRecorder();
    GraphRecorder(const GraphRecorder&) = delete;
    GraphRecorder& operator=(const GraphRecorder&) = delete;

    void EmitByte(int value);
    void EmitShort(int value);
    void EmitInt(std::int32_t value);
    // A coordinate or scaled value: value times 65535, truncated.
    void EmitCoord(double value);
    void EmitScaled(double value);
    void EmitPoint(double x, double y);
    // The style word and the name of its font-table entry, without blanks around it.
    void EmitFont(int style);
    // A text with its terminating zero, cut to 255 bytes.
    void EmitText(const char* text);
    // Opcode 4 with the six values; without values the identity frame.
    void EmitFrame(double a, double b, double c, double d, double e, double f);
    void EmitFrame() { EmitFrame(1, 0, 0, 0, 1, 0); }
    void EmitLine(double x1, double y1, double x2, double y2);
    void EmitFilledBox(double x1, double y1, double x2, double y2);
    void EmitSegment(double x1, double y1, double x2, double y2);
    void EmitOutline(double top, double left, double bottom, double right);
    // Opens the next pane of the open multi-pane page: a push and the pane's frame. A row
    // or column above 0 replaces the pane to fill.
    void EmitNextPane(std::int64_t row, std::int64_t column);
    // Appends the file's bytes from its current position to its end.
    void AppendFile(std::FILE* file);
    // The end codes 25 and 1.
    void EmitGraphEnd();

    // Opens a multi-pane level (false when three are open already) and closes the latest.
    bool OpenPaneLevel(std::int64_t columns, std::int64_t rows, int fillOrder, int sameScale);
    void ClosePaneLevel();
    std::int64_t PaneLevel() const { return paneLevel_; }
    GraphPaneLayout& Pane(int level) { return panes_[level]; }

    const std::uint8_t* Code() const { return code_.As<std::uint8_t>(); }
    std::int64_t Size() const { return code_.Count(); }
    std::int64_t Capacity() const { return code_.Capacity(); }

    double width = 0;
    double height = 0;

private:
    void Append(const void* bytes, std::int64_t n);

    EPermHandle code_;
    GraphPaneLayout panes_[kGraphPaneLevels];
    std::int64_t paneLevel_ = -1;
};

// A new recorder holding the header of a graph of the given size (0 and 0: free size).
std::unique_ptr<GraphRecorder> CreateGraphRecorder(double width, double height);

// The graph font table: entry 0 is "Helvetica"; names are compared case-sensitively and
// never removed. The style word has room for indexes 0 to 15: a new name when sixteen are
// held gives 0, and a name is cut to 31 characters. With no name only the table is made.
inline constexpr int kGraphFontNameMax = 31;
inline constexpr int kGraphFontsIndexable = 16;
int GraphFontIndex(const char* name);
// Copies the name at index into the buffer (at least 32 bytes; empty when none).
void GraphFontName(int index, char* buffer);
