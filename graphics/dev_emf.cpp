/*
 * Turns drawing calls into an enhanced metafile held in memory. The player draws on the surface as
 * on any device, and each call that draws or changes state is appended as a record to one byte
 * buffer while a running count is kept. State that later calls need, such as the viewport and the
 * selected font, is also passed to the base context. Once playing is over, the buffer is put
 * between a header, which carries the totals, and an end record. The two functions at the end run
 * this whole path for a picture, one giving the bytes and the other writing them to a file.
 */
#include "graphics/dev_emf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/codepage.h"
#include "graphics/dev_gdi.h"
#include "graphics/fontmetrics.h"
#include "graphics/little_endian.h"
#include "graphics/picture.h"
#include "graphics/transform.h"

namespace {

// Record types of the enhanced metafile format.
constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrPolygon = 3;
constexpr std::uint32_t kEmrSetWindowExt = 9;
constexpr std::uint32_t kEmrSetViewportExt = 11;
constexpr std::uint32_t kEmrSetViewportOrg = 12;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrSetPixel = 15;
constexpr std::uint32_t kEmrSetMapMode = 17;
constexpr std::uint32_t kEmrSetBkMode = 18;
constexpr std::uint32_t kEmrSetPolyFillMode = 19;
constexpr std::uint32_t kEmrSetTextAlign = 22;
constexpr std::uint32_t kEmrSetTextColor = 24;
constexpr std::uint32_t kEmrSetBkColor = 25;
constexpr std::uint32_t kEmrMoveTo = 27;
constexpr std::uint32_t kEmrSelectObject = 37;
constexpr std::uint32_t kEmrCreateBrush = 39;
constexpr std::uint32_t kEmrDeleteObject = 40;
constexpr std::uint32_t kEmrEllipse = 42;
constexpr std::uint32_t kEmrRectangle = 43;
constexpr std::uint32_t kEmrLineTo = 54;
constexpr std::uint32_t kEmrBeginPath = 59;
constexpr std::uint32_t kEmrEndPath = 60;
constexpr std::uint32_t kEmrStrokePath = 64;
constexpr std::uint32_t kEmrExtSelectClipRgn = 75;
constexpr std::uint32_t kEmrCreateFont = 82;
constexpr std::uint32_t kEmrTextOut = 84;
constexpr std::uint32_t kEmrCreatePen = 95;

// Put out low byte first, so the file holds 20 45 4D 46, a blank followed by EMF.
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kRegionCopy = 5;
constexpr std::uint32_t kCompatibleGraphics = 1;

// The reference screen.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// These agree with 96 dots per inch: 1920 / 96 * 25.4 = 508, and 1080 / 96 * 25.4 = 285.75,
// rounded to 286. Change the pixels, millimetres and dpi together.
constexpr int kScreenMillimetresX = 508, kScreenMillimetresY = 286;
constexpr int kScreenDpi = 96;

// Negative coordinates keep their bit pattern, so -1 is stored as 0xFFFFFFFF and reads back as -1
// when taken as signed.
std::uint32_t U(int v) { return static_cast<std::uint32_t>(v); }

// The size counts the 8 bytes of type and size as well as the body. Metafile records must be a
// multiple of four bytes long, so a caller that puts in 16-bit or 8-bit items has to fill up the
// body itself.
void PutRecord(std::vector<std::uint8_t>& out, std::uint32_t type, const std::vector<std::uint8_t>& body) {
    Put32(out, type);
    Put32(out, static_cast<std::uint32_t>(8 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Gives exactly one 16-bit unit for each byte, which TextOut relies on when it writes one advance
// per byte of the text. The unsigned cast keeps bytes above 127 from turning into negative codes.
std::u16string Utf16Of(const char* text, int length) {
    std::u16string wide;
    for (int i = 0; i < length; ++i) wide.push_back(static_cast<char16_t>(CodePointOfCp1252(static_cast<unsigned char>(text[i]))));
    return wide;
}

}  // namespace

EmfSurface::EmfSurface(int frameWidth, int frameHeight)
    : frameWidth_(std::max(frameWidth, 1)), frameHeight_(std::max(frameHeight, 1)) {
    // The device context's colours: black text on a white background.
    Record(kEmrSetTextColor, {kColourBlack});
    Record(kEmrSetBkColor, {kColourWhite});
}

// The header in Bytes states the same screen size, so a player that scales by these answers agrees
// with the reader of the file. -1 colours is the GDI answer for more than 8 bits per pixel; an
// index not listed gives 0.
int EmfSurface::DeviceCaps(int index) const {
    switch (index) {
        case kCapsHorzSize: return kScreenMillimetresX;
        case kCapsVertSize: return kScreenMillimetresY;
        case kCapsHorzRes: return kScreenWidth;
        case kCapsVertRes: return kScreenHeight;
        case kCapsBitsPixel: return 32;
        case kCapsPlanes: return 1;
        case kCapsNumColors: return -1;
        case kCapsLogPixelsX:
        case kCapsLogPixelsY: return kScreenDpi;
        default: return 0;
    }
}

// Every value takes 32 bits, so these records keep the multiple of four without filling. The count
// ends up in the header and must grow with each record; code that calls PutRecord directly has to
// raise it itself.
void EmfSurface::Record(std::uint32_t type, const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> body;
    for (std::uint32_t v : values) Put32(body, v);
    PutRecord(records_, type, body);
    ++count_;
}

// The vector is built explicitly because passing the list on as it is would choose this same
// overload again and never end.
void EmfSurface::Record(std::uint32_t type, std::initializer_list<std::uint32_t> values) {
    Record(type, std::vector<std::uint32_t>(values));
}

// The base context keeps the state and the record repeats it for the reader. Leaving out the base
// call in the viewport setters would give StrokePath and Bytes a stale extent.
void EmfSurface::SetMapMode(int mode) {
    GdiContext::SetMapMode(mode);
    Record(kEmrSetMapMode, {U(mode)});
}

void EmfSurface::SetWindowExt(int width, int height) {
    GdiContext::SetWindowExt(width, height);
    Record(kEmrSetWindowExt, {U(width), U(height)});
}

void EmfSurface::SetViewportExt(int width, int height) {
    GdiContext::SetViewportExt(width, height);
    Record(kEmrSetViewportExt, {U(width), U(height)});
}

void EmfSurface::SetViewportOrg(int x, int y) {
    GdiContext::SetViewportOrg(x, y);
    Record(kEmrSetViewportOrg, {U(x), U(y)});
}

// A copy with no region data (0 bytes) sets the clipping back to none.
void EmfSurface::RemoveClip() { Record(kEmrExtSelectClipRgn, {0, kRegionCopy}); }

// Written only when it differs from the last alignment put into the file, so repeated settings add
// no records.
void EmfSurface::SetTextAlign(int align) {
    GdiContext::SetTextAlign(align);
    if (align != alignRecorded_) Record(kEmrSetTextAlign, {U(align)});
    alignRecorded_ = align;
}

void EmfSurface::SetBkMode(int mode) {
    GdiContext::SetBkMode(mode);
    if (mode != bkModeRecorded_) Record(kEmrSetBkMode, {U(mode)});
    bkModeRecorded_ = mode;
}

void EmfSurface::BeginPath() {
    GdiContext::BeginPath();
    Record(kEmrBeginPath, {});
}

void EmfSurface::EndPath() {
    GdiContext::EndPath();
    Record(kEmrEndPath, {});
}

void EmfSurface::StrokePath() {
    // The bounds of the path (device units) are the reader's to find: the whole viewport.
    const GdiPoint v = ViewportExt();
    // The bounds include their last pixel: a viewport of 800 by 600 gives 0, 0, 799, 599. An
    // extent below 1 counts as 1, giving 0 rather than a negative edge.
    Record(kEmrStrokePath, {0, 0, U(std::max(v.x, 1) - 1), U(std::max(v.y, 1) - 1)});
}

void EmfSurface::MoveTo(int x, int y) {
    GdiContext::MoveTo(x, y);
    Record(kEmrMoveTo, {U(x), U(y)});
}

void EmfSurface::LineTo(int x, int y) {
    GdiContext::LineTo(x, y);
    Record(kEmrLineTo, {U(x), U(y)});
}

// The reader draws this with the pen and brush selected at that point, which FillRect depends on.
void EmfSurface::Rectangle(int left, int top, int right, int bottom) {
    Record(kEmrRectangle, {U(left), U(top), U(right), U(bottom)});
}

void EmfSurface::Ellipse(int left, int top, int right, int bottom) {
    Record(kEmrEllipse, {U(left), U(top), U(right), U(bottom)});
}

void EmfSurface::SetPixel(int x, int y, std::uint32_t colour) { Record(kEmrSetPixel, {U(x), U(y), colour}); }

// The fill mode has to come before the polygon it applies to, and is written only on a change.
// Fewer than two points record nothing.
void EmfSurface::PaintPolygon(const GdiPoint* points, int count, int fillMode) {
    if (count < 2) return;
    if (fillMode != fillModeRecorded_) Record(kEmrSetPolyFillMode, {U(fillMode)});
    fillModeRecorded_ = fillMode;
    // The inside alone: drawn with the null pen.
    const GdiHandle pen = Select(Stock(kStockNullPen));
    // The record starts with the box around the points: (3,7), (9,2), (5,4) give left 3, top 2,
    // right 9, bottom 7.
    int left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x), right = std::max(right, points[i].x);
        top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    }
    std::vector<std::uint32_t> v{U(left), U(top), U(right), U(bottom), U(count)};
    for (int i = 0; i < count; ++i) {
        v.push_back(U(points[i].x));
        v.push_back(U(points[i].y));
    }
    Record(kEmrPolygon, v);
    // Puts back the caller's pen, or later outlines would be drawn with the null pen.
    Select(pen);
}

void EmfSurface::FillRect(int left, int top, int right, int bottom, GdiHandle brush) {
    const GdiHandle pen = Select(Stock(kStockNullPen));
    const GdiHandle previous = Select(brush);
    // A rectangle leaves out its right and bottom edge, and with the null pen it loses one more
    // pixel. For a fill from 0 to 10 the record says 11, and pixels 0 to 9 are painted.
    Rectangle(left, top, right + 1, bottom + 1);
    Select(previous);
    Select(pen);
}

// The size is 0 by 0 when the selected object is no font. Fractions are cut off, not rounded.
void EmfSurface::TextExtent(const char* text, int length, int& cx, int& cy) {
    double x = 0, y = 0;
    if (const GraphFontDesc* font = FontOf(SelectedFont())) FontTextExtent(*font, text, length, x, y);
    cx = static_cast<int>(x);
    cy = static_cast<int>(y);
}

void EmfSurface::TextOut(int x, int y, const char* text, int length) {
    if (length <= 0) return;
    const std::u16string wide = Utf16Of(text, length);
    // Rounded up to a multiple of four: 5 characters take 10 bytes and occupy 12.
    const std::uint32_t stringBytes = static_cast<std::uint32_t>((wide.size() * 2 + 3) / 4 * 4);
    // Counted from the start of the record: 8 bytes of type and size, then 17 words of 4 bytes.
    // Adding a field before the string moves this offset.
    constexpr std::uint32_t kStringOffset = 76;
    std::vector<std::uint8_t> body;
    for (int v : {0, 0, 0, 0}) Put32(body, U(v));  // bounds: the reader's to find
    Put32(body, kCompatibleGraphics);
    Put32(body, 0);  // the scales, unused in the compatible mode
    Put32(body, 0);
    Put32(body, U(x));
    Put32(body, U(y));
    Put32(body, static_cast<std::uint32_t>(wide.size()));
    Put32(body, kStringOffset);
    Put32(body, 0);  // options
    for (int v : {0, 0, 0, 0}) Put32(body, U(v));
    // Where the advances begin, right after the filled-up string: 76 + 12 = 88 for 5 characters.
    Put32(body, kStringOffset + stringBytes);
    for (char16_t c : wide) Put16(body, c);
    while (body.size() + 8 < kStringOffset + stringBytes) body.push_back(0);
    // The advance of each character, as the extent of the text up to it grows.
    int before = 0;
    // Extents of 7, 13 and 20 give advances of 7, 6 and 7. Taking differences of whole extents
    // keeps the cut-off fractions from adding up along the text.
    for (int i = 1; i <= length; ++i) {
        int cx = 0, cy = 0;
        TextExtent(text, i, cx, cy);
        Put32(body, U(cx - before));
        before = cx;
    }
    PutRecord(records_, kEmrTextOut, body);
    ++count_;
}

// The handle doubles as the object's index in the file's table. Index 0 belongs to the metafile
// itself, so the table size is the highest handle plus one: handle 5 makes it 6. An object that is
// neither pen, brush nor font writes no record.
void EmfSurface::ObjectMade(GdiHandle h) {
    handles_ = std::max(handles_, h + 1);
    if (const GdiPen* pen = PenOf(h)) {
        // The four zeros after the handle are the offsets and sizes of a pattern bitmap, which
        // these pens do not have.
        std::vector<std::uint32_t> v{h, 0, 0, 0, 0, pen->style, pen->width, pen->brush.style, pen->brush.colour,
                                     pen->brush.hatch, static_cast<std::uint32_t>(pen->dashes.size())};
        v.insert(v.end(), pen->dashes.begin(), pen->dashes.end());
        // Readers take the description with room for one dash at least.
        if (pen->dashes.empty()) v.push_back(0);
        Record(kEmrCreatePen, v);
    } else if (const GdiBrush* brush = BrushOf(h)) {
        Record(kEmrCreateBrush, {h, brush->style, brush->colour, brush->hatch});
    } else if (const GraphFontDesc* font = FontOf(h)) {
        // Built by hand because it mixes words, bytes and 16-bit units: 4 + 20 + 8 + 64 = 96
        // bytes, still a multiple of four.
        std::vector<std::uint8_t> body;
        Put32(body, h);
        for (std::int32_t v : {font->height, font->width, font->escapement, font->orientation, font->weight}) Put32(body, U(v));
        // Italic, underline, strike-out, character set (ANSI), output precision (TrueType
        // only), clip precision, quality (draft), pitch and family.
        for (std::uint8_t b : {font->italic, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{7},
                               std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0}})
            body.push_back(b);
        const std::u16string face = Utf16Of(font->face, static_cast<int>(strnlen(font->face, sizeof font->face - 1)));
        // The name field has a fixed width of 32 units; a five-letter name is followed by 27
        // zeros.
        for (std::size_t i = 0; i < 32; ++i) Put16(body, i < face.size() ? face[i] : 0);
        PutRecord(records_, kEmrCreateFont, body);
        ++count_;
    }
}

void EmfSurface::ObjectSelected(GdiHandle h) { Record(kEmrSelectObject, {h}); }

void EmfSurface::ObjectDeleted(GdiHandle h) { Record(kEmrDeleteObject, {h}); }

// Call it after the last drawing call, since the header needs the final size, record count and
// table size. It leaves the buffer as it was.
std::vector<std::uint8_t> EmfSurface::Bytes() {
    std::vector<std::uint8_t> eof;
    Put32(eof, kEmrEof);
    Put32(eof, 20);
    Put32(eof, 0);   // no palette
    Put32(eof, 16);  // where the palette would be
    Put32(eof, 20);  // the record's size again
    // Each name ends in a zero and the literal's own closing zero ends the list, 12 units in all.
    // That makes 24 bytes, and a header record of 108 + 24 = 132.
    static const char16_t kDescription[] = u"Vosk\0Graph\0";
    constexpr std::uint32_t kDescriptionChars = sizeof kDescription / sizeof kDescription[0];
    constexpr std::uint32_t kHeaderBytes = 108;
    const std::uint32_t descriptionBytes = (kDescriptionChars * 2 + 3) / 4 * 4;
    const std::uint32_t headerSize = kHeaderBytes + descriptionBytes;
    const std::uint32_t total = static_cast<std::uint32_t>(headerSize + records_.size() + eof.size());
    const GdiPoint viewport = ViewportExt();
    std::vector<std::uint8_t> out;
    Put32(out, kEmrHeader);
    Put32(out, headerSize);
    // The bounds in device pixels (inclusive), the frame in 0.01 mm.
    for (int v : {0, 0, std::max(viewport.x, 1) - 1, std::max(viewport.y, 1) - 1}) Put32(out, U(v));
    for (int v : {0, 0, frameWidth_, frameHeight_}) Put32(out, U(v));
    Put32(out, kSignature);
    Put32(out, 0x10000);
    Put32(out, total);
    // The header and the end record are not in the running count, hence the 2.
    Put32(out, count_ + 2);
    Put16(out, handles_);
    Put16(out, 0);
    Put32(out, kDescriptionChars);
    Put32(out, kHeaderBytes);
    Put32(out, 0);  // palette entries
    Put32(out, kScreenWidth);
    Put32(out, kScreenHeight);
    Put32(out, kScreenMillimetresX);
    Put32(out, kScreenMillimetresY);
    Put32(out, 0);  // no pixel format, no OpenGL
    Put32(out, 0);
    Put32(out, 0);
    // The screen size again, in micrometres: 508 mm is 508000.
    Put32(out, kScreenMillimetresX * 1000);
    Put32(out, kScreenMillimetresY * 1000);
    for (char16_t c : kDescription) Put16(out, c);
    while (out.size() < headerSize) out.push_back(0);
    out.insert(out.end(), records_.begin(), records_.end());
    out.insert(out.end(), eof.begin(), eof.end());
    return out;
}

// If either side is zero or negative, both are replaced by the default frame, so 500 by 0 does not
// keep the 500. The graph state stays locked until the function returns. A picture that plays
// nothing gives an empty result instead of a metafile without a drawing.
std::vector<std::uint8_t> EnhancedMetafileOf(VKGPicture& picture, int frameWidth, int frameHeight, int flags) {
    if (frameWidth <= 0 || frameHeight <= 0) {
        frameWidth = kEmfFrameWidth;
        frameHeight = kEmfFrameHeight;
    }
    auto hold = LockGraphState();
    EmfSurface emf(frameWidth, frameHeight);
    int played = 0;
    {
        // The player lives in its own block so that it is finished and destroyed before the bytes
        // are put together, while the surface it draws on still exists.
        GdiPlayer device;
        device.Attach(&picture);
        device.Prepare(emf, {0, 0, frameWidth, frameHeight}, kGdiModeMetafile);
        played = device.Play(flags);
        device.Finish();
    }
    if (!played) return {};
    return emf.Bytes();
}

// The zero sizes ask for the default frame. False means that nothing was played or that the file
// took fewer bytes than given. The file stays open, and has to be in binary mode where the
// platform makes that distinction.
bool PlayToEnhancedMetafile(VKGPicture& picture, std::FILE* out, int flags) {
    const std::vector<std::uint8_t> bytes = EnhancedMetafileOf(picture, 0, 0, flags);
    return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}
