// The graph frame and transform state shared by every recording and play.
//
// Frame points (0..1 each way, y up) go to device fractions through W = V T: T places the
// current frame on the page, V = B (or B R on a rotated page, R turning (x, y) to
// (1 - y, x)), B = F P with the flip F when the device's y axis points down, and P the page
// fit that keeps the graph's aspect ratio. A matrix (m0..m5) maps (x, y) to
// (m0 x + m1 y + m2, m3 x + m4 y + m5); A * B applies B first.
//
// One play at a time: every play and every composition that measures text holds the lock
// of LockGraphState, so the window painting and an export on the interpreter thread never
// overlap on this state or on the shared drawing state (graphics/styles.h).
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

using GraphAffine = std::array<double, 6>;
inline constexpr GraphAffine kGraphIdentity = {1, 0, 0, 0, 1, 0};
GraphAffine GraphMultiply(const GraphAffine& a, const GraphAffine& b);

struct GraphTransformState {
    GraphAffine placement = kGraphIdentity;  // T
    GraphAffine fit = kGraphIdentity;        // P
    GraphAffine base = kGraphIdentity;       // B
    GraphAffine view = kGraphIdentity;       // V
    GraphAffine composed = kGraphIdentity;   // W
    std::vector<GraphAffine> stack;
    std::int32_t changed = 0;
    std::int32_t deviceWidth = 640, deviceHeight = 480;
    std::int32_t nominalWidth = 720, nominalHeight = 576;
    double ratioX = 640.0 / 720.0, ratioY = 480.0 / 576.0;  // taken at each reset
    std::int16_t downwardY = 1;
    std::int16_t rotated = 0;
    std::int32_t penCount = 15;
};
extern GraphTransformState GraphXf;

std::unique_lock<std::recursive_mutex> LockGraphState();
// The lock when it is free now (owns_lock() tells): the GUI thread paints later rather
// than wait for a play on the interpreter thread, which may be waiting for the GUI.
std::unique_lock<std::recursive_mutex> TryLockGraphState();

void GraphTransformReset();
void GraphSetView(int rotate);
void GraphComposeTransform();
void GraphPushTransform();
// Restores the latest pushed placement. A pop with nothing pushed (a damaged stream) keeps
// the placement and answers false.
bool GraphPopTransform();
// T = T * m.
void GraphApplyPlacement(const GraphAffine& m);
void GraphSetWindow(double top, double left, double bottom, double right);
// The page fit for a picture of the given size on the current device extent.
void GraphFitAspect(bool hasSize, double width, double height, double ppiX, double ppiY);
// A frame-unit size turned into a device extent with equal length along both axes.
GraphAffine GraphTransformExtent(double sx, double sy, bool nominal);

// Value to frame coordinate along one axis, linear or logarithmic (kind 1).
struct AxisMap {
    double deviceMin = 0, deviceMax = 1;
    double valueMin = 0, valueMax = 1;
    double origin = 0, slope = 1;
    bool logarithmic = false;
};
void AxisMapInit(AxisMap& map, double deviceMin, double deviceMax, double valueMin, double valueMax, int kind);
double AxisMapValue(double value, const AxisMap& map);
int AxisMapValid(double value, const AxisMap& map);

class GraphRecorder;
// The placement that insets a graph in its pane: 95% of the width and 90% of the height, centred.
void EmitInsetFrame(GraphRecorder& recorder);
