// The pen devices: HP-GL plotter files and PIC picture files. Both write the first graph of
// a picture only, draw with numbered pens, and draw symbols as pen strokes of the symbol
// outline.
//
// The line, fill and symbol selections choose the pen of their style (style n takes pen n,
// wrapping at the device's pen count), so series keep apart on the plotter; the symbol
// shape is chosen from the symbol style table as on the other devices.
#pragma once
#include <cstdio>
#include <string>

#include "graphics/player.h"

class PenDevice : public GraphPlayer {
public:
    explicit PenDevice(std::FILE* out) : out_(out) {}

    void SelectLineStyle(int style, int colour, int kind) override;
    void SelectFillStyle(int style, int colour) override;
    void SelectAreaStyle(int style, int colour, int shade, int shades) override;
    void SelectSymbol(int style, int colour, int fillTable) override;
    void SetTextDirection(int code) override;
    void DrawSymbol(GPoint p) override;

protected:
    // Answers false from the second graph on, after the alert "Exporting First Graph Only".
    bool FirstGraph();
    // The device point of a frame point, clamped to what the file can hold.
    DevicePoint Device(GPoint p, int maxCoordinate);
    virtual void PenUp(DevicePoint d) = 0;
    virtual void PenDown(DevicePoint d) = 0;
    virtual int MaxCoordinate() const = 0;
    // The text without the bytes that would end or break a label.
    static std::string Printable(const char* text);

    std::FILE* out_;
    int direction_ = 0;
};

class HPGL : public PenDevice {
public:
    // labelOrigins: the plotter places labels itself (label origin commands); otherwise
    // labels are placed by character moves.
    HPGL(std::FILE* out, bool labelOrigins) : PenDevice(out), labelOrigins_(labelOrigins) {}
    int BeginPage() override;
    int EndPage() override;
    void MoveTo(GPoint p) override;
    void LineTo(GPoint p) override;
    void DrawDot(GPoint p) override;
    void DrawRectangle(GPoint a, GPoint b, int outline) override;
    void FillPolygon(const GPoint* four) override;
    void DrawText(const char* text, int h, int v, int background, GPoint p) override;
    void SelectPen(int pen) override;
    void SetFontStyle(int bold, int italic) override;
    // The character size of the labels (SI), from the font size in points on this page.
    void SetFontSize(int points) override;
    // Fills: solid for the styles of series (bars, key boxes); style 0, the shading behind
    // the series, is hatched, so that the series drawn over it in the same pens stay
    // visible.
    void SelectFillStyle(int style, int colour) override;

private:
    void Writef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Point(const char* prefix, GPoint p);
    void PenUp(DevicePoint d) override;
    void PenDown(DevicePoint d) override;
    int MaxCoordinate() const override { return 65535; }
    bool labelOrigins_;
};

class PicFile : public PenDevice {
public:
    explicit PicFile(std::FILE* out) : PenDevice(out) {}
    int BeginPage() override;
    int EndPage() override;
    void MoveTo(GPoint p) override;
    void LineTo(GPoint p) override;
    void DrawDot(GPoint p) override;
    void DrawRectangle(GPoint a, GPoint b, int outline) override;
    void FillPolygon(const GPoint* four) override;
    void DrawText(const char* text, int h, int v, int background, GPoint p) override;
    void SelectPen(int pen) override;
    void SetFontStyle(int bold, int italic) override;

private:
    void Byte(int b);
    void Record(int code, DevicePoint d);
    void Polygon(int code, const DevicePoint* four);
    void PenUp(DevicePoint d) override { Record(0xA0, d); }
    void PenDown(DevicePoint d) override { Record(0xA2, d); }
    int MaxCoordinate() const override { return 65535; }
};

// Plays the first graph of the picture onto the open file.
void PlayToPlotter(VKGPicture& picture, std::FILE* out, bool labelOrigins);
void PlayToPicFile(VKGPicture& picture, std::FILE* out);
