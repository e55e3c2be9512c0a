// The key record (40): a box of samples and labels, laid out in the number of columns
// that fits the room best, with the font shrunk when nothing fits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/player.h"

namespace {
// Draws the key of a graph as a box of samples and labels arranged in columns, then narrows the
// frame if the key lies along an edge. RecordKey reads the entries into keyEntries_, chooses one
// sample width for the whole key and tries column counts through LayoutKey at a trial font size.
// MeasureKeyFont sets the lengths that LayoutKey and the drawing loop work with, so it has to run
// again after a change of font size and before either of them.
enum SampleKind { kSampleBlock = 1, kSampleLine = 2, kSampleSymbol = 3, kSampleNone = 4 };
enum KeyPosition { kKeyNone = 1, kKeyUpperLeft, kKeyUpperRight, kKeyLowerLeft, kKeyLowerRight, kKeyAbove, kKeyBelow, kKeyLeft, kKeyRight };
constexpr double kKeyGap = 0.01625;
constexpr int kMaxKeyEntries = 20;

}  // namespace

// Needs keyKind_ and keySample_ to be set beforehand, and leaves the given font size selected.
void GraphPlayer::MeasureKeyFont(int size) {
    SetFontSize(size);
    const GSize sample = MeasureText(keySample_.c_str());
    const GSize mm = MeasureText("MM");
    keyLineHeight_ = sample.height;
    keySampleWidth_ = keyKind_ == kSampleNone ? 0 : sample.width;
    keySampleGap_ = keyKind_ == kSampleNone ? 0 : mm.width;
    keyMargin_ = mm.width;
}

GSize GraphPlayer::LayoutKey(int entries, int columnChoice) {
    const int columns = columnChoice + 1;
    // Rounded up, so the last column takes the shortfall: 7 entries in 3 columns are split 3, 3
    // and 1.
    const int perColumn = (entries + columns - 1) / columns;
    GSize size;
    size.width = keyMargin_;
    for (int col = 0; col < columns; ++col) {
        // Two single-line entries take 0.75 + 2 * 1.25 = 3.25 line heights.
        double height = 0.75 * keyLineHeight_, textWidth = 0;
        for (int e = col * perColumn; e < std::min(entries, (col + 1) * perColumn); ++e) {
            ForEachTextLine(keyEntries_[e].label, [&](const std::string& line) {
                height += keyLineHeight_;
                textWidth = std::max(textWidth, MeasureText(line.c_str()).width);
            });
            height += 0.25 * keyLineHeight_;
        }
        size.width += keySampleWidth_ + keySampleGap_ + keyMargin_ + textWidth;
        size.height = std::max(size.height, height);
    }
    return size;
}

void GraphPlayer::RecordKey() {
    ReadFont(0);
    const int count = ReadShort();
    const int position = ReadShort();
    const int colour = PictureTag(ReadShort());
    const int boxFlag = ReadShort();
    double H = ReadScaled(), W = ReadScaled();
    // H and W are the room for the key as fractions of the frame, and a single 0 leaves that
    // direction unlimited. If both are 0, edge keys get the full length of their edge and corner
    // keys a third each way.
    if (H == 0 && W == 0) {
        if (position == kKeyAbove || position == kKeyBelow)
            W = 1, H = 0;
        else if (position == kKeyLeft || position == kKeyRight)
            W = 0, H = 1;
        else
            W = H = 1.0 / 3;
    }
    keyCount_ = 0;
    for (int i = 0; i < count && !AtEnd(); ++i) {
        KeyEntry e;
        e.style = ReadShort();
        e.kind = ReadShort();
        e.label = ReadText();
        // Entries past the limit are still read, so the next record starts in the right place.
        if (keyCount_ < kMaxKeyEntries) keyEntries_[keyCount_++] = e;
    }
    // Positions outside 2-9 (none, and the attached and margin keys this record has no
    // placement for) draw nothing.
    if (AtEnd() || position < kKeyUpperLeft || position > kKeyRight || keyCount_ == 0) return;
    const int n = keyCount_;

    keyKind_ = kSampleNone;
    for (int i = 0; i < n; ++i)
        if (keyEntries_[i].kind == kSampleLine) keyKind_ = kSampleLine;
    // A single line entry makes all samples line-wide. Without one, the last entry that has a
    // sample decides.
    if (keyKind_ != kSampleLine)
        for (int i = n - 1; i >= 0; --i)
            if (keyEntries_[i].kind != kSampleNone) {
                keyKind_ = keyEntries_[i].kind == kSampleSymbol ? kSampleSymbol : kSampleBlock;
                break;
            }
    keySample_ = keyKind_ == kSampleLine ? "MMMMM" : keyKind_ == kSampleSymbol ? "MMM" : "MM";

    // The low byte of the style word is the requested size. Layouts are measured at size 60 and
    // scaled by t, so size 30 halves them.
    const int f = lastFontStyle_ & 0xFF;
    MeasureKeyFont(60);
    const double t = f / 60.0;
    int best = 0;
    double bestFit = 0, bestOverflow = 1;
    for (int j = 0; j < std::min(9, n); ++j) {
        const GSize s = LayoutKey(n, j);
        const double g = H != 0 ? s.height / H * t : 0;
        const double l = W != 0 ? s.width / W * t : 0;
        // A layout inside the room is rated by its smaller share, which favours an even fill:
        // shares 0.5 and 0.55 beat 0.9 and 0.3. Otherwise the larger share counts, as the factor
        // by which the key is too big.
        double fit, overflow;
        if (H == 0)
            fit = overflow = l;
        else if (W == 0)
            fit = overflow = g;
        else if (g < 1 && l < 1)
            fit = std::min(g, l), overflow = std::max(g, l);
        else
            fit = overflow = std::max(g, l);
        bool better;
        // A layout that fits beats one that does not; among fitting ones the larger rating wins,
        // among the others the smaller.
        if (j == 0)
            better = true;
        else if ((fit <= 1) != (bestFit <= 1))
            better = fit <= 1;
        else if (fit <= 1)
            better = fit > bestFit;
        else
            better = fit < bestFit;
        if (better) best = j, bestFit = fit, bestOverflow = overflow;
    }
    // Shrinks but does not enlarge: size 30 with an overflow of 1.5 becomes 20. The final layout
    // is then measured afresh at that size.
    MeasureKeyFont(static_cast<int>(f / std::max(1.0, bestOverflow)));
    const GSize key = LayoutKey(n, best);
    const double kw = key.width, kh = key.height;

    double left = 0, bottom = 0;
    switch (position) {
        case kKeyUpperRight:
        case kKeyLowerRight:
        case kKeyRight: left = 1 - kw; break;
        case kKeyAbove:
        case kKeyBelow: left = 0.5 - kw / 2; break;
        default: left = 0; break;
    }
    switch (position) {
        case kKeyUpperLeft:
        case kKeyUpperRight:
        case kKeyAbove: bottom = 1 - kh; break;
        case kKeyLeft:
        case kKeyRight: bottom = 0.5 - kh / 2; break;
        default: bottom = 0; break;
    }
    DrawBox({left, bottom}, {left + kw, bottom + kh}, boxFlag);

    // This split has to stay the same as in LayoutKey, which computed the size of the box.
    const int columns = best + 1;
    const int perColumn = (n + columns - 1) / columns;
    double sampleX = left + keyMargin_;
    for (int col = 0; col < columns; ++col) {
        const double textX = sampleX + keySampleWidth_ + keySampleGap_;
        // y is the middle of a text line. Starting one line height below the top leaves half a
        // line free above the text, the same as remains at the bottom of the fullest column.
        double y = bottom + kh - keyLineHeight_;
        double widest = 0;
        for (int e = col * perColumn; e < std::min(n, (col + 1) * perColumn); ++e) {
            const KeyEntry& entry = keyEntries_[e];
            switch (entry.kind) {
                case kSampleLine:
                    SelectLineStyle(entry.style, colour, 0);
                    Segment({sampleX, y}, {sampleX + keySampleWidth_, y});
                    break;
                case kSampleBlock:
                    SelectFillStyle(entry.style, colour);
                    DrawRectangle({sampleX, y + keyLineHeight_ / 2}, {sampleX + keySampleWidth_, y - keyLineHeight_ / 2}, 1);
                    break;
                case kSampleSymbol:
                    SelectSymbol(entry.style, colour, 0);
                    SetSymbolSize(keySampleWidth_ / 3);
                    DrawSymbol({sampleX + keySampleWidth_ / 2, y});
                    break;
                default: break;
            }
            // The sample is already drawn at this point, so it stands beside the first line of a
            // label with several.
            ForEachTextLine(entry.label, [&](const std::string& line) {
                widest = std::max(widest, MeasureText(line.c_str()).width);
                DrawText(line.c_str(), 3, 1, 2, {textX, y});
                y -= keyLineHeight_;
            });
            y -= 0.25 * keyLineHeight_;
        }
        sampleX = textX + widest + keyMargin_;
    }

    // Maps the unit square to the part beside the key. With kh 0.2 below the graph, the height
    // factor is 1 - 0.2 - 0.01625 = 0.78375 and the offset 0.21625, so the top stays at 1. Corner
    // keys return without a change and share the space with the graph.
    GraphAffine narrow = kGraphIdentity;
    switch (position) {
        case kKeyAbove: narrow = {1, 0, 0, 0, 1 - kh - kKeyGap, 0}; break;
        case kKeyBelow: narrow = {1, 0, 0, 0, 1 - kh - kKeyGap, kh + kKeyGap}; break;
        case kKeyLeft: narrow = {1 - kw - kKeyGap, 0, kw + kKeyGap, 0, 1, 0}; break;
        case kKeyRight: narrow = {1 - kw - kKeyGap, 0, 0, 0, 1, 0}; break;
        default: return;
    }
    GraphApplyPlacement(narrow);
}
