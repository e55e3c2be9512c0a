// A device that draws nothing and writes one line per device call, for tests and for
// looking at what a picture asks of a device. Points are frame points with four decimals.
#pragma once
#include <string>

#include "graphics/player.h"

class TraceDevice : public GraphPlayer {
public:
    // The device extent and y direction the pages get; measures are logged when asked.
    TraceDevice(int deviceWidth = 640, int deviceHeight = 480, bool downwardY = true, bool logMeasures = false);

    const std::string& Log() const { return log_; }
    // Answer of EndPage (0 stops after the first graph of a stream).
    int endPageAnswer = 1;

    int BeginDocument(int flags) override;
    int EndDocument() override;
    int BeginPage() override;
    int EndPage() override;
    void NopHook() override;
    void GraphEndHook() override;
    void MoveTo(GPoint p) override;
    void LineTo(GPoint p) override;
    void DrawDot(GPoint p) override;
    void DrawRectangle(GPoint a, GPoint b, int outline) override;
    void FillPolygon(const GPoint* four) override;
    void SetTextDirection(int code) override;
    void DrawText(const char* text, int h, int v, int background, GPoint p) override;
    void SetPageRotation(int flag) override;
    void SetLineWidth(int thick) override;
    void DrawSymbol(GPoint p) override;
    void SetSymbolSize(double size) override;
    void SelectSymbolScale(int points) override;
    void SelectLineStyle(int style, int colour, int kind) override;
    void SelectFillStyle(int style, int colour) override;
    void SelectAreaStyle(int style, int colour, int shade, int shades) override;
    void SelectSymbol(int style, int colour, int fillTable) override;
    void SelectPen(int pen) override;
    GSize MeasureText(const char* text) override;
    void StrokePath() override;
    void SetFontSize(int points) override;
    void SetFontStyle(int bold, int italic) override;
    void SetFontName(const char* name) override;
    void DrawBox(GPoint a, GPoint b, int outline) override;

private:
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string log_;
    int deviceWidth_, deviceHeight_;
    bool downwardY_;
    bool logMeasures_;
};
