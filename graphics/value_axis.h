// Value axes whose ticks are given either as a largest interval count or as the tick
// values themselves, with label pictures; and the axis of given label texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/compose.h"
#include "language/instable.h"

class InstructionView;

// The end labels (record 26) of an axis with the given tick values: the range widens to
// include every value that is not missing (it is not rounded). The label format is the
// picture format, else one that shows the values in ten places.
void EmitValueEndLabels(GraphRecorder& r, double& low, double& high, const double* values, std::int64_t count,
                        bool noRecord, int side, int tickStyle, int wide, const char* format);
// The axis with labels at the given values: 53 (placement 0) or 54; no zero line.
void EmitValueTickAxis(GraphRecorder& r, const double* values, std::int64_t count, int side, int placement,
                       int tickStyle, const AxisMap& map, const char* format);
// Record 42: the axis of the given labels (each stripped of blanks at both ends).
void EmitLabelAxis(GraphRecorder& r, const std::vector<std::string>& labels, int placement, int side, int tickStyle,
                   int centred, int intervals);

// The texts of a vector-of-strings option (empty when not given); 601 without dimensions.
std::vector<std::string> GraphTextVector(const InstructionView& p, ObjectOption k);
// The values of a real array option, element after element (empty when not given); 601
// without dimensions.
std::vector<double> GraphRealVector(const InstructionView& p, ObjectOption k);

// One value axis of a graph instruction: its ticks (an integer or vector option), its
// scale and its label picture. Usage: EndLabels (which rounds the range), the map over the
// rounded range, then Axis with that map.
class GraphValueAxis {
public:
    // ticksOption: the option of the ticks (integer: most intervals, at least 3; vector: the
    // tick values, none of them counting as the default); pictureOption: a label picture
    // (an invalid one is no picture); logBase above 1 makes the axis logarithmic.
    GraphValueAxis(const InstructionView& p, CodeOption ticksOption, TextOption pictureOption, std::int64_t defaultTicks,
                   double logBase);
    void EndLabels(GraphRecorder& r, double& low, double& high, bool noRecord, int side, int tickStyle, int wide);
    void Axis(GraphRecorder& r, int side, int placement, int tickStyle, int zeroLine, const AxisMap& map) const;
    const char* Format() const { return hasFormat_ ? format_ : nullptr; }
    bool Logarithmic() const { return scale_.logBase > 1; }

private:
    bool givenValues_ = false;
    std::vector<double> values_;
    std::int64_t most_ = 9;
    AxisScale scale_;
    char format_[20] = {};
    bool hasFormat_ = false;
};
