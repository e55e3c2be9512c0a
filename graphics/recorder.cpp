/*
 * Builds a graph's picture code in memory. Every emitter ends in Append, so the player meets the
 * bytes in the order of the calls; CreateGraphRecorder writes the 12-byte header before handing
 * the recorder out. Open pane levels form a stack in panes_, and EmitNextPane works on the top
 * one. The font table is shared by all recorders and guarded by a mutex.
 */
#include "graphics/recorder.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/picture_code.h"

GraphRecorder::GraphRecorder() : code_(1, kGraphRecorderStep) { code_.Reserve(kGraphRecorderStep); }

void GraphRecorder::Append(const void* bytes, std::int64_t n) { code_.AppendBytes(bytes, n); }

void GraphRecorder::EmitByte(int value) {
    const std::uint8_t b = static_cast<std::uint8_t>(value);
    Append(&b, 1);
}

void GraphRecorder::EmitShort(int value) {
    const std::uint16_t v = static_cast<std::uint16_t>(value);
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    Append(b, 2);
}

void GraphRecorder::EmitInt(std::int32_t value) {
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    Append(b, 4);
}

// Coordinates outside the frame are clamped to the 16 bits a coordinate has, so a value a
// little beyond an edge stays at the edge instead of wrapping to the other side.
void GraphRecorder::EmitCoord(double value) {
    // The fraction is cut off, so 0.5 becomes 32767, not 32768. NaN fails the test below and
    // becomes 0.
    double v = value * kGraphUnit;
    if (!(v >= 0)) v = 0;
    if (v > kGraphUnit) v = kGraphUnit;
    EmitShort(static_cast<int>(v));
}

// 1.0 is stored as 65535, which leaves room for values up to about 32768 either way; larger ones
// are held at the limit.
void GraphRecorder::EmitScaled(double value) {
    double v = value * kGraphUnit;
    if (!(v > -2147483647.0)) v = -2147483647.0;
    if (v > 2147483647.0) v = 2147483647.0;
    EmitInt(static_cast<std::int32_t>(v));
}

void GraphRecorder::EmitPoint(double x, double y) {
    EmitCoord(x);
    EmitCoord(y);
}

void GraphRecorder::EmitFont(int style) {
    // GraphFontName copies a name with its zero byte, so kGraphFontNameMax must stay at 63 or less
    // for this buffer.
    char name[64];
    GraphFontName(FontTableIndex(style), name);
    EmitShort(style);
    const char* p = name;
    while (*p == ' ') ++p;
    std::size_t n = std::strlen(p);
    while (n > 0 && p[n - 1] == ' ') --n;
    Append(p, static_cast<std::int64_t>(n));
    EmitByte(0);
}

void GraphRecorder::EmitText(const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    // ReadText keeps 255 bytes at most, so longer text is cut here. Null text still writes the
    // zero byte, without which the player would take the following bytes as text.
    if (n > 255) n = 255;
    if (n) Append(text, static_cast<std::int64_t>(n));
    EmitByte(0);
}

void GraphRecorder::EmitFrame(double a, double b, double c, double d, double e, double f) {
    EmitByte(kOpPlacement);
    for (double v : {a, b, c, d, e, f}) EmitScaled(v);
}

void GraphRecorder::EmitLine(double x1, double y1, double x2, double y2) {
    EmitByte(kOpLine);
    EmitPoint(x1, y1);
    EmitPoint(x2, y2);
}

void GraphRecorder::EmitFilledBox(double x1, double y1, double x2, double y2) {
    EmitByte(kOpBox);
    EmitPoint(x1, y1);
    EmitPoint(x2, y2);
}

// Strokes in the line style current at replay, whereas kOpLine makes the player select the default
// style first.
void GraphRecorder::EmitSegment(double x1, double y1, double x2, double y2) {
    EmitByte(kOpMoveTo);
    EmitPoint(x1, y1);
    EmitByte(kOpLineTo);
    EmitPoint(x2, y2);
    EmitByte(kOpStroke);
}

void GraphRecorder::EmitOutline(double top, double left, double bottom, double right) {
    EmitByte(kOpMoveTo);
    EmitPoint(left, top);
    const double corners[4][2] = {{right, top}, {right, bottom}, {left, bottom}, {left, top}};
    for (const auto& c : corners) {
        EmitByte(kOpLineTo);
        EmitPoint(c[0], c[1]);
    }
    EmitByte(kOpStroke);
}

// A row or column above 0 picks that pane, counted from 1 at the top left; otherwise the stored
// position is used. In 3 rows by 2 columns, row 1 column 2 gives a = 1/2, c = 1/2, e = 1/3 and f =
// 2/3. With no open level, or a single pane, the whole frame is used. The push is written here,
// but its kOpPop is left to the caller.
void GraphRecorder::EmitNextPane(std::int64_t row, std::int64_t column) {
    double a = 1, c = 0, e = 1, f = 0;
    if (paneLevel_ >= 0) {
        GraphPaneLayout& p = panes_[paneLevel_];
        if (p.rows > 1 || p.columns > 1) {
            if (row > 0) p.row = row;
            if (column > 0) p.column = column;
            if (p.column > p.columns) p.column = p.columns;
            if (p.row > p.rows) p.row = p.rows;
            a = 1.0 / static_cast<double>(p.columns);
            c = static_cast<double>(p.column - 1) / static_cast<double>(p.columns);
            e = 1.0 / static_cast<double>(p.rows);
            f = static_cast<double>(p.rows - p.row) / static_cast<double>(p.rows);
            if (p.fillOrder == 1) {
                if (++p.row > p.rows) {
                    p.row = 1;
                    ++p.column;
                }
            } else if (++p.column > p.columns) {
                p.column = 1;
                ++p.row;
            }
        }
    }
    EmitByte(kOpPush);
    EmitFrame(a, 0, c, 0, e, f);
}

void GraphRecorder::AppendFile(std::FILE* file) {
    std::uint8_t block[1024];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file);
        if (n == 0) break;
        Append(block, static_cast<std::int64_t>(n));
    }
}

// The player does not stop at kOpGraphEnd: it calls GraphEndHook and reads on, so another graph
// may follow in the same stream.
void GraphRecorder::EmitGraphEnd() {
    EmitByte(kOpGraphEndMark);
    EmitByte(kOpGraphEnd);
}

bool GraphRecorder::OpenPaneLevel(std::int64_t columns, std::int64_t rows, int fillOrder, int sameScale) {
    // On false nothing was opened, so a ClosePaneLevel call made for it would close the enclosing
    // level.
    if (paneLevel_ + 1 >= kGraphPaneLevels) return false;
    GraphPaneLayout& p = panes_[++paneLevel_];
    p.columns = columns < 1 ? 1 : columns;
    p.rows = rows < 1 ? 1 : rows;
    p.column = p.row = 1;
    p.fillOrder = fillOrder;
    p.sameScale = sameScale;
    return true;
}

void GraphRecorder::ClosePaneLevel() {
    if (paneLevel_ >= 0) --paneLevel_;
}

std::unique_ptr<GraphRecorder> CreateGraphRecorder(double width, double height) {
    auto r = std::make_unique<GraphRecorder>();
    r->width = width;
    r->height = height;
    r->EmitInt(static_cast<std::int32_t>(kGraphMagic));
    // The header holds whole inches, 8.5 being stored as 8; the members set above keep the
    // fraction.
    r->EmitInt(static_cast<std::int32_t>(width));
    r->EmitInt(static_cast<std::int32_t>(height));
    return r;
}

namespace {
struct FontTable {
    std::mutex lock;
    std::vector<std::string> names;
};
FontTable& Fonts() {
    static FontTable table;
    // This lock is released on return because the callers take it again themselves, and a
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> hold(table.lock);
    if (table.names.empty()) table.names.emplace_back("Helvetica");
    return table;
}
}  // namespace

// Finds the name by exact comparison or adds it at the end; entries are not removed or reordered,
// so an index stays valid. Null, or a new name when the table is full, gives 0, the Helvetica
// entry.
int GraphFontIndex(const char* name) {
    FontTable& t = Fonts();
    if (!name) return 0;
    std::string key(name, std::min<std::size_t>(std::strlen(name), kGraphFontNameMax));
    std::lock_guard<std::mutex> hold(t.lock);
    for (std::size_t i = 0; i < t.names.size(); ++i)
        if (t.names[i] == key) return static_cast<int>(i);
    if (t.names.size() >= static_cast<std::size_t>(kGraphFontsIndexable)) return 0;
    t.names.push_back(key);
    return static_cast<int>(t.names.size() - 1);
}

void GraphFontName(int index, char* buffer) {
    FontTable& t = Fonts();
    std::lock_guard<std::mutex> hold(t.lock);
    buffer[0] = 0;
    if (index >= 0 && static_cast<std::size_t>(index) < t.names.size()) {
        std::memcpy(buffer, t.names[index].c_str(), t.names[index].size() + 1);
    }
}
