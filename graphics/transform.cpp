/*
 * Keeps the process-wide matrices that carry frame points to device fractions, and the axis maps
 * that carry data values to frame coordinates. The page fit feeds base at a reset, base feeds
 * view, and view times placement gives composed, so a change at one stage shows only once the
 * later ones are recomputed. Placement changes recompose at once, while a new fit waits for
 * GraphTransformReset. The state functions take no lock themselves; the caller holds
 * LockGraphState around them.
 */
#include "graphics/transform.h"

#include <cmath>

#include "core/missing.h"
#include "graphics/recorder.h"
#include "graphics/styles.h"

GraphTransformState GraphXf;

namespace {
// The mutex is recursive so that a thread already holding the state can lock it again, as when a
// composition measures text inside a locked section.
std::recursive_mutex& GraphStateMutex() {
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

std::unique_lock<std::recursive_mutex> LockGraphState() { return std::unique_lock<std::recursive_mutex>(GraphStateMutex()); }

std::unique_lock<std::recursive_mutex> TryLockGraphState() {
    return std::unique_lock<std::recursive_mutex>(GraphStateMutex(), std::try_to_lock);
}

GraphAffine GraphMultiply(const GraphAffine& v, const GraphAffine& t) {
    return {v[0] * t[0] + v[1] * t[3], v[0] * t[1] + v[1] * t[4], v[0] * t[2] + v[1] * t[5] + v[2],
            v[3] * t[0] + v[4] * t[3], v[3] * t[1] + v[4] * t[4], v[3] * t[2] + v[4] * t[5] + v[5]};
}

static constexpr GraphAffine kFlip = {1, 0, 0, 0, -1, 1};
static constexpr GraphAffine kTurn = {0, -1, 1, 1, 0, 0};

void GraphComposeTransform() {
    GraphXf.composed = GraphMultiply(GraphXf.view, GraphXf.placement);
    GraphXf.changed = 1;
}

// Rebuilds the chain in dependency order: fit is kept from before, then base, view and composed
// follow. Pushed placements are dropped, and the symbol outline and font are marked stale so that
// they are set up anew. A nominal extent of zero gives a ratio of 1 instead of a division by zero.
void GraphTransformReset() {
    GraphTransformState& s = GraphXf;
    s.placement = kGraphIdentity;
    s.base = s.downwardY ? GraphMultiply(kFlip, s.fit) : s.fit;
    s.view = s.base;
    GraphComposeTransform();
    s.stack.clear();
    SymbolOutline.shape = -1;
    SymbolOutline.built = 0;
    GraphFont.escapement = 0;
    GraphFont.orientation = 0;
    GraphFontValid = 0;
    s.ratioX = s.nominalWidth ? static_cast<double>(s.deviceWidth) / s.nominalWidth : 1;
    s.ratioY = s.nominalHeight ? static_cast<double>(s.deviceHeight) / s.nominalHeight : 1;
}

// Starts from base rather than from the current view, so repeated calls do not add up quarter
// turns. The placement is left alone.
void GraphSetView(int rotate) {
    GraphXf.view = rotate ? GraphMultiply(GraphXf.base, kTurn) : GraphXf.base;
    GraphXf.rotated = static_cast<std::int16_t>(rotate != 0);
    GraphComposeTransform();
}

// Saves the placement only: a view set between push and pop stays in force after the pop.
void GraphPushTransform() { GraphXf.stack.push_back(GraphXf.placement); }

bool GraphPopTransform() {
    if (GraphXf.stack.empty()) return false;
    GraphXf.placement = GraphXf.stack.back();
    GraphXf.stack.pop_back();
    GraphComposeTransform();
    return true;
}

void GraphApplyPlacement(const GraphAffine& m) {
    GraphXf.placement = GraphMultiply(GraphXf.placement, m);
    GraphComposeTransform();
}

// Maps the unit square onto the window: x becomes left + (right - left) x and y becomes bottom +
// (top - bottom) y, relative to the current placement.
void GraphSetWindow(double top, double left, double bottom, double right) {
    GraphApplyPlacement({right - left, 0, left, 0, top - bottom, bottom});
}

void GraphFitAspect(bool hasSize, double width, double height, double ppiX, double ppiY) {
    if (!hasSize) return;
    // For a square picture with equal ppi on a 640 x 480 device, e is 640 / 480 = 1.33, so x
    // shrinks to 0.75 with a margin of 0.125 on each side. A zero size makes e infinite or NaN,
    // and the old fit stays.
    const double e = static_cast<double>(GraphXf.deviceWidth) * height * ppiY /
                     (static_cast<double>(GraphXf.deviceHeight) * width * ppiX);
    if (!std::isfinite(e) || e <= 0) return;
    if (e > 1)
        GraphXf.fit = {1 / e, 0, (1 - 1 / e) / 2, 0, 1, 0};
    else
        GraphXf.fit = {1, 0, 0, 0, e, (1 - e) / 2};
}

static double WithSign(double magnitude, double v) { return v > 0 ? magnitude : v < 0 ? -magnitude : 0; }

GraphAffine GraphTransformExtent(double sx, double sy, bool nominal) {
    const GraphTransformState& s = GraphXf;
    double c = s.composed[0] * sx, d = s.composed[1] * sy, f = s.composed[3] * sx, e = s.composed[4] * sy;
    if (!nominal) {
        c *= s.nominalWidth;
        d *= s.nominalWidth;
        f *= s.nominalHeight;
        e *= s.nominalHeight;
    }
    // On an upright page d and f are 0, on a turned one c and e are, so g averages the two lengths
    // that count. WithSign then keeps zeros and directions. With the default extents, an unscaled
    // flipped page and sizes of 0.1, c = 72 and e = -57.6 give g = 64.8, hence 57.6 and -54 device
    // units.
    const double g = (std::fabs(e + d) + std::fabs(f + c)) / 2;
    c = WithSign(g, c);
    d = WithSign(g, d);
    f = WithSign(g, f);
    e = WithSign(g, e);
    return {c * s.ratioX, d * s.ratioX, 0, f * s.ratioY, e * s.ratioY, 0};
}

void AxisMapInit(AxisMap& m, double deviceMin, double deviceMax, double valueMin, double valueMax, int kind) {
    m.deviceMin = deviceMin;
    m.deviceMax = deviceMax;
    m.valueMin = valueMin;
    m.valueMax = valueMax;
    m.logarithmic = kind == 1;
    // Both ends of a logarithmic range must be above zero. Over 1 to 100 on 0 to 1, the value 10
    // lands at 0.5.
    if (m.logarithmic) {
        m.origin = std::log(valueMin);
        m.slope = (deviceMax - deviceMin) / (std::log(valueMax) - std::log(valueMin));
    } else {
        m.origin = valueMin;
        m.slope = (deviceMax - deviceMin) / (valueMax - valueMin);
    }
}

// Out-of-range values are clamped to the ends, so AxisMapValid must be asked first where they
// should be left out. The clamps need deviceMin <= deviceMax; reversed ends would send every value
// to deviceMax.
double AxisMapValue(double value, const AxisMap& m) {
    const double a = ((m.logarithmic ? std::log(value) : value) - m.origin) * m.slope;
    double r = m.deviceMin + a;
    if (!(r >= m.deviceMin)) r = m.deviceMin;  // also catches NaN
    if (r > m.deviceMax) r = m.deviceMax;
    return r;
}

int AxisMapValid(double value, const AxisMap& m) {
    return IsValidValue(value) && value >= m.valueMin && value <= m.valueMax ? 1 : 0;
}

void EmitInsetFrame(GraphRecorder& recorder) { recorder.EmitFrame(0.95, 0, 0.025, 0, 0.9, 0.05); }
