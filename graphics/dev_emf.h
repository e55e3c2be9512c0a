// Enhanced metafiles: a device context (graphics/gdi.h) that records what is drawn on it
// as the records of the enhanced metafile format, and the export of a picture through the
// drawing-context device into one (the graph export with format code 206, the clipboard's
// metafile).
//
// The metafile's logical units are 0.01 mm on its frame; it is drawn for a reference
// screen of 1920 by 1080 pixels at 96 pixels per inch, whose scale maps the frame to the
// viewport. Text is measured by the metrics of the graph devices (graphics/fontmetrics.h)
// and written in UTF-16 with the advance of every character.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "graphics/gdi.h"

class VKGPicture;

// The frame of a metafile that no window gives a size: 6 by 4 inches.
inline constexpr int kEmfFrameWidth = 15240;
inline constexpr int kEmfFrameHeight = 10160;

class EmfSurface : public GdiContext {
public:
    // The frame in 0.01 mm (each at least 1).
    EmfSurface(int frameWidth, int frameHeight);

    int DeviceCaps(int index) const override;
    void SetMapMode(int mode) override;
    void SetWindowExt(int width, int height) override;
    void SetViewportExt(int width, int height) override;
    void SetViewportOrg(int x, int y) override;
    void RemoveClip() override;
    void SetTextAlign(int align) override;
    void SetBkMode(int mode) override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void SetPixel(int x, int y, std::uint32_t colour) override;
    void PaintPolygon(const GdiPoint* points, int count, int fillMode) override;
    void FillRect(int left, int top, int right, int bottom, GdiHandle brush) override;
    void TextOut(int x, int y, const char* text, int length) override;
    void TextExtent(const char* text, int length, int& cx, int& cy) override;

    // The whole metafile: the header, the records, the end record. The objects still
    // made are deleted first.
    std::vector<std::uint8_t> Bytes();

protected:
    void ObjectMade(GdiHandle h) override;
    void ObjectSelected(GdiHandle h) override;
    void ObjectDeleted(GdiHandle h) override;

private:
    // A record: its type, then 32-bit values.
    void Record(std::uint32_t type, std::initializer_list<std::uint32_t> values);
    void Record(std::uint32_t type, const std::vector<std::uint32_t>& values);

    int frameWidth_, frameHeight_;
    std::vector<std::uint8_t> records_;
    std::uint32_t count_ = 0;
    std::uint32_t handles_ = 1;  // the highest object index used, plus one
    // The modes the records have set so far (-1: none yet), so that a mode is written
    // only when it changes.
    int alignRecorded_ = -1, bkModeRecorded_ = -1, fillModeRecorded_ = -1;
};

// Plays a picture into an enhanced metafile of the given frame (0.01 mm; a width or
// height of 0: 6 by 4 inches) and answers its bytes, empty when the picture would not play.
std::vector<std::uint8_t> EnhancedMetafileOf(VKGPicture& picture, int frameWidth, int frameHeight, int flags);
// The same onto an open binary file at 6 by 4 inches; false when writing failed.
bool PlayToEnhancedMetafile(VKGPicture& picture, std::FILE* out, int flags);
