// Contour lines of a function given on a rectangular grid. Each grid cell is split into
// four triangles around its centre (the mean of the corners); a triangle gives at most one
// straight segment per level, found from the signs of its corners relative to the level.
#pragma once
#include <cstdint>

#include "graphics/transform.h"

class GraphRecorder;

// f holds nx x ny values column after column: f[c * nx + r] is the value at (x[r], y[c]).
// Cells with a missing corner are skipped; levels ascending. Each segment is a move, a
// line and a stroke in the current line style, through the two maps.
void DrawContourLines(GraphRecorder& r, const double* x, const double* y, std::int64_t nx, std::int64_t ny,
                      const double* f, const double* levels, std::int64_t levelCount, const AxisMap& xMap,
                      const AxisMap& yMap);
