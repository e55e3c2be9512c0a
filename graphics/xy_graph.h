// The parts of an x-y graph that the scatter and contour instructions share: the bands,
// grid lines and straight lines of their options, and the horizontal axis, numeric or of
// given label texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/value_axis.h"

class InstructionView;

// Bands between the two x (or y) values of each row of two-column arrays, grid lines at
// x (or y) values, and lines y = a + b x of the rows (a, b); 603 for an array of another
// shape (a 2 x 1 array of lines is one line).
struct XYGraphLines {
    XYGraphLines(const InstructionView& p, ObjectOption hgridOption, ObjectOption vgridOption, ObjectOption hshadeOption,
                 ObjectOption vshadeOption, ObjectOption linesOption);
    // Records them in that order: bands, grid lines, straight lines.
    void Emit(GraphRecorder& r, const AxisMap& x, const AxisMap& y) const;

    std::vector<double> hgrid, vgrid, hshade, vshade, lines;  // arrays column after column
    std::int64_t hshadeRows = 0, vshadeRows = 0, lineRows = 0;
};

// The horizontal axis: the labels of a text-vector option when given, else a value axis.
class XYHorizontalAxis {
public:
    XYHorizontalAxis(const InstructionView& p, CodeOption ticksOption, TextOption pictureOption, ObjectOption labelsOption,
                     double logBase);
    bool Labelled() const { return !labels_.empty(); }
    // Chooses the scale and rounds the range without recording; nothing with labels.
    void Scale(GraphRecorder& r, double& low, double& high, int side, int tickStyle);
    // Record 42 with the labels, else the value axis (28 or 54).
    void Axis(GraphRecorder& r, int side, int placement, int tickStyle, int zeroLine, const AxisMap& map) const;
    bool Logarithmic() const { return values_.Logarithmic(); }

private:
    std::vector<std::string> labels_;
    GraphValueAxis values_;
};
