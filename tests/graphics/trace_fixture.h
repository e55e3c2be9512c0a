// Helpers of the graphics tests: pictures composed with the recorder, and a tracing device
// whose text measures are fixed (0.01 of the frame per character, 0.05 high), so expected
// positions can be worked out by hand.
#pragma once
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "graphics/picture_code.h"
#include "graphics/recorder.h"
#include "trace_device.h"

struct FixedTrace : TraceDevice {
    explicit FixedTrace(double charWidth = 0.01, double textHeight = 0.05)
        : TraceDevice(640, 480, false), charWidth(charWidth), textHeight(textHeight) {}
    GSize MeasureText(const char* text) override {
        return {charWidth * static_cast<double>(std::string(text).size()), textHeight};
    }
    double charWidth, textHeight;
};

inline std::unique_ptr<GraphRecorder> NewPicture(double w = 0, double h = 0) { return CreateGraphRecorder(w, h); }

// Plays the recorded picture on the device and answers its log.
inline std::string PlayOn(TraceDevice& device, const GraphRecorder& r, int flags = 0) {
    PictureMem picture(r);
    device.Attach(&picture);
    device.Play(flags);
    return device.Log();
}

// The log lines that start with the given word.
inline std::vector<std::string> LinesOf(const std::string& log, const std::string& word) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, word.size() + 1, word + " ") == 0 || line == word) out.push_back(line);
    return out;
}

inline void EmitAxisFont(GraphRecorder& r, int points = 10) { r.EmitFont(MakeFontStyle(points, false, false, 0)); }
