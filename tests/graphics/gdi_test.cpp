// The drawing-context device, on a context that writes one line per call it gets: the
// pens, brushes and fonts it makes, what it selects and deletes, and what it draws with
// which pen and brush.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/dev_gdi.h"
#include "graphics/picture.h"
#include "graphics/transform.h"
#include "tests/graphics/sample_picture.h"

namespace {

class TraceContext : public GdiContext {
public:
    bool monochrome = false;
    int dpiX = 96, dpiY = 96;
    std::vector<std::string> log;

    int DeviceCaps(int index) const override {
        switch (index) {
            case kCapsPlanes: return 1;
            case kCapsBitsPixel: return monochrome ? 1 : 24;
            case kCapsNumColors: return monochrome ? 2 : -1;
            case kCapsLogPixelsX: return dpiX;
            case kCapsLogPixelsY: return dpiY;
            default: return 0;
        }
    }
    void SetViewportOrg(int x, int y) override {
        GdiContext::SetViewportOrg(x, y);
        Line("origin %d %d", x, y);
    }
    void BeginPath() override {
        GdiContext::BeginPath();
        Line("begin path");
    }
    void EndPath() override {
        GdiContext::EndPath();
        Line("end path");
    }
    void StrokePath() override { Line("stroke with %s", Pen().c_str()); }
    void MoveTo(int x, int y) override {
        GdiContext::MoveTo(x, y);
        Line("move %d %d", x, y);
    }
    void LineTo(int x, int y) override {
        GdiContext::LineTo(x, y);
        Line("line %d %d", x, y);
    }
    void Rectangle(int l, int t, int r, int b) override {
        Line("rectangle %d %d %d %d with %s and %s", l, t, r, b, Pen().c_str(), Brush().c_str());
    }
    void Ellipse(int l, int t, int r, int b) override {
        Line("ellipse %d %d %d %d with %s and %s", l, t, r, b, Pen().c_str(), Brush().c_str());
    }
    void SetPixel(int x, int y, std::uint32_t c) override { Line("pixel %d %d %06X", x, y, c); }
    void PaintPolygon(const GdiPoint* p, int n, int mode) override {
        Line("polygon %d points %s with %s", n, mode == kFillWinding ? "winding" : "alternate", Brush().c_str());
        (void)p;
    }
    void FillRect(int l, int t, int r, int b, GdiHandle) override { Line("fill %d %d %d %d", l, t, r, b); }
    void TextOut(int x, int y, const char* text, int length) override {
        Line("text '%.*s' at %d %d align %d %s", length, text, x, y, TextAlign(),
             BkMode() == kBackgroundTransparent ? "transparent" : "opaque");
    }
    // Every character is 10 units wide and 20 high.
    void TextExtent(const char*, int length, int& cx, int& cy) override {
        cx = 10 * length;
        cy = 20;
    }

    std::string Pen() const {
        const GdiPen* p = PenOf(SelectedPen());
        if (!p) return "no pen";
        if ((p->style & kPenStyleMask) == kPenNull) return "null pen";
        std::string s = (p->style & kPenGeometric ? "pen " : "thin pen ") + std::to_string(p->width) + " " + Colour(p->brush.colour);
        if (!p->dashes.empty()) {
            s += " dashed";
            for (std::uint32_t d : p->dashes) s += " " + std::to_string(d);
        }
        return s;
    }
    std::string Brush() const {
        const GdiBrush* b = BrushOf(SelectedBrush());
        if (!b) return "no brush";
        return (b->style == kBrushHatched ? "hatch " + std::to_string(b->hatch) + " " : std::string("brush ")) + Colour(b->colour);
    }

private:
    static std::string Colour(std::uint32_t c) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%06X", c);
        return buffer;
    }
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        log.emplace_back(buffer);
    }
};

// What a drawing asks of a context of 1200 by 900 pixels (line scale 1.75, so that a
// width of 1 is a pen of 3 and the dash unit is 4), after a page has begun.
std::vector<std::string> Drawn(const std::function<void(GdiPlayer&)>& draw, bool monochrome = false) {
    auto hold = LockGraphState();
    TraceContext dc;
    dc.monochrome = monochrome;
    GdiPlayer device;
    device.Prepare(dc, {0, 0, 1200, 900}, kGdiModePixels);
    GraphXf.fit = kGraphIdentity;
    device.BeginPage();
    device.UpdateLineScale();
    dc.log.clear();
    draw(device);
    std::vector<std::string> log = dc.log;
    device.Finish();
    return log;
}

std::string LineAfter(const std::function<void(GdiPlayer&)>& select, bool monochrome = false) {
    const std::vector<std::string> log = Drawn(
        [&](GdiPlayer& d) {
            select(d);
            d.MoveTo({0, 0});
            d.LineTo({1, 1});
            d.StrokePath();
        },
        monochrome);
    return log.empty() ? "" : log.back();
}

bool Has(const std::vector<std::string>& log, const std::string& line) {
    for (const std::string& l : log)
        if (l == line) return true;
    return false;
}

}  // namespace

TEST(DrawingContextDevice, LineStylesGivePensByTheirColumns) {
    struct Case {
        int style, colour, kind;
        bool monochrome;
        const char* stroke;
    };
    // Colours are red in the low byte: style 2 is blue (FF0000 here).
    const Case cases[] = {
        // The grid line: dotted, thin, black, in colour and in monochrome.
        {-1, 1, 0, false, "stroke with pen 1 000000 dashed 5 37"},
        {-1, 0, 0, false, "stroke with pen 1 000000 dashed 5 37"},
        {2, 1, 0, false, "stroke with pen 3 FF0000"},
        // Colour mode 0 on a colour screen, and a monochrome printer asked for colour: the
        // monochrome columns (dashes 1 1, black).
        {2, 0, 0, false, "stroke with pen 3 000000 dashed 5 5"},
        {2, 1, 0, true, "stroke with pen 3 000000 dashed 5 5"},
        // Kind 2 always dots; kind 1 is never thinner than 1.5 (a pen of 4, unit 4).
        {2, 1, 2, false, "stroke with pen 3 FF0000 dashed 5 37"},
        {1, 1, 1, false, "stroke with pen 4 000000"},
        // Monochrome width 2.5 at grey 0.5: a pen of 6, the unit as wide as the pen.
        {18, 0, 0, false, "stroke with pen 6 7F7F7F dashed 7 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineAfter([&](GdiPlayer& d) { d.SelectLineStyle(c.style, c.colour, c.kind); }, c.monochrome), c.stroke)
            << c.style << " " << c.colour << " " << c.kind;
}

TEST(DrawingContextDevice, FillsAndSymbolsLendTheirColourToLines) {
    // Fill style 11 is a black diagonal cross hatch; area styles lighten towards white.
    EXPECT_TRUE(Has(Drawn([](GdiPlayer& d) {
                        d.SelectFillStyle(11, 1);
                        d.DrawRectangle({0, 0}, {0.5, 0.5}, 1);
                    }),
                    "rectangle 0 450 600 899 with thin pen 1 000000 and hatch 5 000000"));
    EXPECT_TRUE(Has(Drawn([](GdiPlayer& d) {
                        d.SelectAreaStyle(2, 1, 0, 1);
                        d.FillPolygon(std::vector<GPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}.data());
                    }),
                    "polygon 4 points alternate with brush FF7F7F"));
    // After a symbol the lines take its colour (style 4, red) until a line style is chosen.
    EXPECT_EQ(LineAfter([](GdiPlayer& d) {
                  d.SelectLineStyle(2, 1, 0);
                  d.SelectSymbol(4, 1, 0);
              }),
              "stroke with thin pen 1 0000FF");
    EXPECT_EQ(LineAfter([](GdiPlayer& d) {
                  d.SelectSymbol(4, 1, 0);
                  d.SelectLineStyle(2, 1, 0);
              }),
              "stroke with pen 3 FF0000");
    // A symbol drawn after a line style goes back to that style's pen: its colour is the
    // symbol's, its width the line's.
    EXPECT_EQ(LineAfter([](GdiPlayer& d) {
                  d.SelectLineStyle(2, 1, 0);
                  d.SelectSymbol(4, 1, 0);
                  d.SetSymbolSize(0.01);
                  d.DrawSymbol({0.5, 0.5});
              }),
              "stroke with pen 3 0000FF");
}

TEST(DrawingContextDevice, SymbolShapes) {
    const auto symbol = [](int style, int fillTable) {
        return Drawn([=](GdiPlayer& d) {
            d.SetSymbolSize(0.02);
            d.SelectSymbol(style, 1, fillTable);
            d.DrawSymbol({0.5, 0.5});
        });
    };
    // From the fill table: always a filled circle, whatever the symbol table holds.
    const std::vector<std::string> circle = symbol(3, 1);
    ASSERT_GE(circle.size(), 1u);
    bool ellipse = false;
    for (const std::string& l : circle) ellipse = ellipse || l.rfind("ellipse ", 0) == 0;
    EXPECT_TRUE(ellipse);
    // Style 10: a filled square (its outline's area, no border); style 1 an outlined one.
    const std::vector<std::string> filled = symbol(10, 0);
    EXPECT_TRUE(Has(filled, "polygon 5 points winding with brush 000000"));
    const std::vector<std::string> outlined = symbol(1, 0);
    int lines = 0;
    for (const std::string& l : outlined) lines += l.rfind("line ", 0) == 0;
    EXPECT_EQ(lines, 4);
    for (const std::string& l : outlined) EXPECT_EQ(l.rfind("polygon", 0), std::string::npos) << l;
}

TEST(DrawingContextDevice, RectanglesWithoutOutlineMoveOneUnit) {
    const std::vector<std::string> log = Drawn([](GdiPlayer& d) {
        d.SelectLineStyle(2, 1, 0);
        d.SelectFillStyle(3, 1);
        d.DrawRectangle({0.5, 0.5}, {0, 0}, 0);
        d.MoveTo({0, 0});
        d.LineTo({1, 0});
        d.StrokePath();
    });
    // The null pen for the area, moved one unit right and down; the thin fill pen after.
    EXPECT_TRUE(Has(log, "rectangle 1 451 601 900 with null pen and brush 00FF00"));
    EXPECT_EQ(log.back(), "stroke with thin pen 1 00FF00");
    // A box whites out its area with the stock pen and brush and leaves the fill brush.
    const std::vector<std::string> box = Drawn([](GdiPlayer& d) {
        d.SelectFillStyle(3, 1);
        d.DrawBox({0, 0}, {0.5, 0.5}, 1);
        d.DrawRectangle({0, 0}, {0.5, 0.5}, 1);
    });
    EXPECT_TRUE(Has(box, "rectangle 0 450 600 899 with thin pen 1 000000 and brush FFFFFF"));
    EXPECT_EQ(box.back(), "rectangle 0 450 600 899 with thin pen 1 00FF00 and brush 00FF00");
}

TEST(DrawingContextDevice, TextAlignment) {
    struct Case {
        int h, v, background, direction;
        const char* text;
    };
    // The point is (600, 450); a character is 20 high: centred (v 1), top (2) or bottom
    // (3) on the point, the shift along x for upright text.
    const Case cases[] = {
        {3, 2, 2, 0, "text 'Ab' at 600 450 align 0 transparent"},
        {2, 3, 2, 0, "text 'Ab' at 600 430 align 2 transparent"},
        {1, 1, 1, 0, "text 'Ab' at 600 440 align 6 opaque"},
        {3, 3, 2, 12, "text 'Ab' at 580 450 align 0 transparent"},
        {3, 3, 2, 13, "text 'Ab' at 620 450 align 0 transparent"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> log = Drawn([&](GdiPlayer& d) {
            d.SetTextDirection(c.direction);
            d.DrawText("Ab", c.h, c.v, c.background, {0.5, 0.5});
        });
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.text);
    }
}

TEST(DrawingContextDevice, LongPathsAreStrokedEvery1500Points) {
    const std::vector<std::string> log = Drawn([](GdiPlayer& d) {
        d.MoveTo({0, 0});
        for (int i = 1; i <= 1600; ++i) d.LineTo({i / 1600.0, 0.5});
        d.StrokePath();
    });
    std::vector<std::size_t> strokes;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("stroke", 0) == 0) strokes.push_back(i);
    ASSERT_EQ(strokes.size(), 2u);
    // The 1501st line ends the first path; the next one starts where it ended.
    EXPECT_EQ(strokes[0], 1u + 1 + 1501 + 1);
    EXPECT_EQ(log[strokes[0] + 1], "begin path");
    EXPECT_EQ(log[strokes[0] + 2].substr(0, 5), "move ");
    EXPECT_EQ(log[strokes[0] + 2].substr(4), log[strokes[0] - 2].substr(4));
}

TEST(DrawingContextDevice, APlayLeavesNoObjectsAndPutsTheStateBack) {
    auto r = CreateGraphRecorder(6, 4);
    ComposeSampleGraph(*r);
    PictureMem picture(*r);
    const GraphFontDesc fontBefore = GraphFont;
    GraphXf.deviceWidth = 3600;
    auto hold = LockGraphState();
    TraceContext dc;
    {
        GdiPlayer device;
        device.Attach(&picture);
        // A printed graph centred on its page: the picture's origin is the bounds' corner.
        device.Prepare(dc, {100, 0, 740, 480}, kGdiModePixels);
        EXPECT_EQ(device.Play(0), 1);
        device.Finish();
        EXPECT_EQ(dc.LiveObjects(), 0);
        EXPECT_EQ(GraphXf.deviceWidth, 3600);
        EXPECT_STREQ(GraphFont.face, fontBefore.face);
    }
    ASSERT_FALSE(dc.log.empty());
    EXPECT_EQ(dc.log.front(), "origin 100 0");
    EXPECT_EQ(picture.position, 0);  // back where Attach found it
    bool header = false;
    for (const std::string& l : dc.log) header = header || l.rfind("text 'GDP and Prices'", 0) == 0;
    EXPECT_TRUE(header);
    GraphXf = GraphTransformState();
}
