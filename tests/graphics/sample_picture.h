// A picture that uses every kind of record, composed the way the graph instructions
// compose theirs: the header block, room for the axes, the axes, the plotting area with
// shading, frame, series, key and a boxed note. Quarterly data 1999-2004 (24 entries).
#pragma once
#include <cmath>

#include "core/calendar.h"
#include "graphics/picture_code.h"
#include "graphics/recorder.h"

inline void EmitSampleCalendar(GraphRecorder& r, int kind) {
    r.EmitByte(kOpDateAxis);
    r.EmitFont(MakeFontStyle(10, false, false, 0));
    r.EmitShort(kind);
    r.EmitInt(1);
    r.EmitInt(24);
    r.EmitInt(1);    // base
    r.EmitShort(0);  // panel kind
    r.EmitInt(0);
    r.EmitShort(kCalPeriodsPerYear);
    r.EmitInt(4);
    r.EmitShort(0);
    r.EmitShort(1999);
    r.EmitShort(1);
    r.EmitShort(1);
}

inline void ComposeSampleGraph(GraphRecorder& r, const char* header = "GDP and Prices") {
    const int axisFont = MakeFontStyle(10, false, false, 0);
    r.EmitByte(kOpRotation);
    r.EmitShort(0);
    r.EmitByte(kOpHeader);
    r.EmitFont(MakeFontStyle(16, true, false, 0));
    r.EmitText(header);
    r.EmitByte(kOpApplyWindowScaled);
    r.EmitByte(kOpSubheader);
    r.EmitFont(MakeFontStyle(12, false, true, 0));
    r.EmitText("Quarterly, 1999:1 to 2004:4");
    r.EmitByte(kOpApplyWindowScaled);
    r.EmitByte(kOpFooter);
    r.EmitFont(MakeFontStyle(8, false, false, 0));
    r.EmitText("Source: synthetic data");
    r.EmitByte(kOpApplyWindowScaled);
    r.EmitByte(kOpHeaderBlockEnd);
    r.EmitByte(kOpVerticalLabels);
    r.EmitFont(MakeFontStyle(10, false, false, 0));
    r.EmitShort(1);
    r.EmitText("Percent");
    r.EmitText("");
    r.EmitByte(kOpApplyWindowScaled);
    // Axes: end-label room, the date axis below, the value axis at the left.
    r.EmitByte(kOpEndLabels);
    r.EmitFont(axisFont);
    r.EmitShort(1);
    r.EmitShort(1);
    r.EmitShort(0);
    r.EmitText("-2.0");
    r.EmitText("8.0");
    EmitSampleCalendar(r, 1);
    r.EmitByte(kOpVerticalAxis);
    r.EmitFont(axisFont);
    r.EmitShort(5);
    r.EmitShort(1);
    r.EmitShort(3);
    r.EmitText("-2.0");
    r.EmitText("8.0");
    for (const char* t : {"-2.0", "0.0", "2.0", "4.0", "6.0", "8.0"}) r.EmitText(t);
    r.EmitShort(1);
    r.EmitCoord(0.2);
    r.EmitByte(kOpApplyWindowScaled);
    // The plotting area.
    EmitSampleCalendar(r, 0);
    r.EmitByte(kOpShading);
    r.EmitInt(8);
    r.EmitInt(12);
    r.EmitInt(-1);
    r.EmitInt(-1);
    r.EmitByte(kOpFrame);
    r.EmitShort(1);
    auto value = [](int series, int e) {
        const double v = series == 0 ? 3 + 2 * std::sin(e / 3.0) : series == 1 ? 1 + 0.15 * e : 5 - 0.2 * e;
        return (v + 2) / 10;
    };
    // Bars of the first series, a solid and a dashed line, symbols.
    r.EmitByte(kOpSeriesBlock);
    r.EmitShort(1);
    r.EmitInt(1);
    r.EmitInt(24);
    r.EmitShort(3);
    r.EmitShort(1);
    r.EmitShort(0);
    r.EmitScaled(0.2);
    r.EmitShort(5);
    for (int e = 1; e <= 24; ++e) {
        r.EmitInt(e);
        r.EmitCoord(value(0, e) * 0.6);
    }
    r.EmitInt(-1);
    r.EmitByte(kOpSeriesBlock);
    r.EmitShort(2);
    r.EmitInt(1);
    r.EmitInt(24);
    r.EmitShort(1);
    r.EmitShort(1);
    r.EmitShort(0);
    r.EmitScaled(-1);
    for (int s = 0; s < 2; ++s) {
        r.EmitShort(s == 0 ? 2 : 14);
        for (int e = 1; e <= 24; ++e) {
            if (s == 0 && (e == 10 || e == 11)) continue;  // a gap, bridged dotted
            r.EmitInt(e);
            r.EmitCoord(value(s, e));
        }
        r.EmitInt(-1);
    }
    r.EmitByte(kOpSeriesBlock);
    r.EmitShort(1);
    r.EmitInt(1);
    r.EmitInt(24);
    r.EmitShort(8);
    r.EmitShort(1);
    r.EmitShort(0);
    r.EmitScaled(-1);
    r.EmitShort(4);
    for (int e = 1; e <= 24; ++e) {
        r.EmitInt(e);
        r.EmitCoord(value(2, e));
    }
    r.EmitInt(-1);
    // A fan over the last six entries.
    r.EmitByte(kOpEntryBlock);
    r.EmitShort(3);
    r.EmitInt(1);
    r.EmitInt(24);
    r.EmitShort(10);
    r.EmitShort(1);
    r.EmitShort(0);
    r.EmitScaled(-1);
    for (int s = 0; s < 3; ++s) r.EmitShort(3);
    for (int e = 1; e <= 24; ++e) {
        if (e >= 19)
            for (int s = 0; s < 3; ++s) {
                r.EmitShort(s);
                r.EmitCoord(0.75 + (s - 1) * 0.01 * (e - 18));
            }
        r.EmitShort(-1);
    }
    // The key, upper right, boxed.
    r.EmitByte(kOpKey);
    r.EmitFont(MakeFontStyle(10, false, false, 0));
    r.EmitShort(4);
    r.EmitShort(3);
    r.EmitShort(1);
    r.EmitShort(1);
    r.EmitScaled(0);
    r.EmitScaled(0);
    const struct {
        int style, kind;
        const char* label;
    } keys[] = {{5, 1, "Output (bars)"}, {2, 2, "Prices"}, {14, 2, "Rates"}, {4, 3, "Index"}};
    for (const auto& k : keys) {
        r.EmitShort(k.style);
        r.EmitShort(k.kind);
        r.EmitText(k.label);
    }
    // A boxed note with characters that PostScript and plotters treat specially.
    r.EmitByte(kOpFreeText);
    r.EmitFont(MakeFontStyle(9, false, false, 0));
    r.EmitShort(111);
    r.EmitPoint(0.3, 0.9);
    r.EmitText("Note (a) \\ 50% ; end\x03 of label");
    r.EmitGraphEnd();
}
