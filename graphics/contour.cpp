#include "graphics/contour.h"

#include <algorithm>

#include "core/missing.h"
#include "graphics/compose.h"
#include "graphics/recorder.h"

namespace {
// The segment of a triangle by the signs (+1 shifted to 0..2) of its first corner, its
// centre and its second corner: 0 none; 1 first corner to centre; 2 centre to second
// corner; 3 second corner to first; 4 first corner to the crossing on centre-second;
// 5 centre to the crossing on second-first; 6 second corner to the crossing on
// first-centre; 7 crossings on first-centre and centre-second; 8 crossings on
// centre-second and second-first; 9 crossings on second-first and first-centre.
constexpr int kCaseTable[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}},
};

struct Corner {
    double x, y, h;
};

int Sign(double h) { return h > 0 ? 1 : h < 0 ? -1 : 0; }

// Where the level crosses the side from p to q (their values of opposite signs).
Corner Crossing(const Corner& p, const Corner& q) {
    const double d = q.h - p.h;
    return {(q.h * p.x - p.h * q.x) / d, (q.h * p.y - p.h * q.y) / d, 0};
}

void Segment(GraphRecorder& r, const Corner& a, const Corner& b, const AxisMap& xMap, const AxisMap& yMap) {
    r.EmitSegment(MapPosition(a.x, xMap), MapPosition(a.y, yMap), MapPosition(b.x, xMap), MapPosition(b.y, yMap));
}

void Triangle(GraphRecorder& r, const Corner& first, const Corner& centre, const Corner& second, const AxisMap& xMap,
              const AxisMap& yMap) {
    switch (kCaseTable[Sign(first.h) + 1][Sign(centre.h) + 1][Sign(second.h) + 1]) {
        case 1: Segment(r, first, centre, xMap, yMap); break;
        case 2: Segment(r, centre, second, xMap, yMap); break;
        case 3: Segment(r, second, first, xMap, yMap); break;
        case 4: Segment(r, first, Crossing(centre, second), xMap, yMap); break;
        case 5: Segment(r, centre, Crossing(second, first), xMap, yMap); break;
        case 6: Segment(r, second, Crossing(first, centre), xMap, yMap); break;
        case 7: Segment(r, Crossing(first, centre), Crossing(centre, second), xMap, yMap); break;
        case 8: Segment(r, Crossing(centre, second), Crossing(second, first), xMap, yMap); break;
        case 9: Segment(r, Crossing(second, first), Crossing(first, centre), xMap, yMap); break;
        default: break;
    }
}
}  // namespace

void DrawContourLines(GraphRecorder& r, const double* x, const double* y, std::int64_t nx, std::int64_t ny,
                      const double* f, const double* levels, std::int64_t levelCount, const AxisMap& xMap,
                      const AxisMap& yMap) {
    if (nx < 2 || ny < 2 || levelCount < 1) return;
    auto at = [&](std::int64_t row, std::int64_t column) { return f[column * nx + row]; };
    for (std::int64_t i = ny - 2; i >= 0; --i) {
        for (std::int64_t j = 0; j <= nx - 2; ++j) {
            const double v[4] = {at(j, i), at(j + 1, i), at(j + 1, i + 1), at(j, i + 1)};
            if (!std::all_of(v, v + 4, [](double e) { return IsValidValue(e); })) continue;
            const double lo = *std::min_element(v, v + 4), hi = *std::max_element(v, v + 4);
            if (hi < levels[0] || lo > levels[levelCount - 1]) continue;
            const double cx[4] = {x[j], x[j + 1], x[j + 1], x[j]};
            const double cy[4] = {y[i], y[i], y[i + 1], y[i + 1]};
            for (std::int64_t k = 0; k < levelCount; ++k) {
                const double z = levels[k];
                if (z < lo || z > hi) continue;
                Corner c[4];
                for (int m = 0; m < 4; ++m) c[m] = {cx[m], cy[m], v[m] - z};
                const Corner centre{(x[j] + x[j + 1]) / 2, (y[i] + y[i + 1]) / 2,
                                    (c[0].h + c[1].h + c[2].h + c[3].h) / 4};
                for (int m = 0; m < 4; ++m) Triangle(r, c[m], centre, c[(m + 1) % 4], xMap, yMap);
            }
        }
    }
}
