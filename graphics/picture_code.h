// Graph picture code: the device-independent byte stream every graph is kept in.
//
// A stream is a 12-byte header (the magic 0x12125656, then the width and height as
// little-endian ints; 0 and 0 for a free-size graph) followed by records: a one-byte
// opcode and the operands the opcode fixes. Shorts are 16 bits, ints 32 bits, both
// little-endian. A coordinate short c stands for c / 65535 of the current frame (y up);
// a scaled int v for v / 65535. Texts end with a zero byte, at most 255 bytes before it;
// two backslashes inside a text start a new line. A font is a 16-bit style word (bits
// 0-7 points, bit 8 bold, bit 9 italic, bits 12-15 the font-table index) and the name.
// The recorder writes this format and the player reads it; nothing else does.
#pragma once
#include <cstdint>

inline constexpr std::uint32_t kGraphMagic = 0x12125656u;
inline constexpr int kGraphHeaderBytes = 12;
inline constexpr double kGraphUnit = 65535.0;

// Opcodes, with their operands.
enum GraphOpcode : std::uint8_t {
    kOpNop = 0,               // none
    kOpGraphEnd = 1,          // none: end of a graph's code
    kOpPush = 2,              // none: save the placement on the frame stack
    kOpPop = 3,               // none: restore the latest saved placement
    kOpPlacement = 4,         // 6 ints: placement T = T * (a b c; d e f); window = whole frame
    kOpRotation = 5,          // short: page turned by 90 degrees when non-zero
    kOpMoveTo = 6,            // point
    kOpLineTo = 7,            // point
    kOpDot = 8,               // point
    kOpRectangle = 13,        // point, point: area in the current fill, no outline
    kOpPolygon = 14,          // 4 points
    kOpFontSize = 15,         // short
    kOpFontStyle = 16,        // short bold, short italic
    kOpTextDirection = 17,    // short
    kOpText = 19,             // short h, short v, point, text
    kOpSymbol = 20,           // point
    kOpLineWidth = 24,        // short
    kOpGraphEndMark = 25,     // none: written before kOpGraphEnd, ignored
    kOpEndLabels = 26,        // record: room for the value axis end labels
    kOpVerticalAxis = 27,     // record: vertical axis with n + 1 tick labels
    kOpHorizontalAxis = 28,   // record: horizontal axis with n + 1 tick labels
    kOpDateAxis = 29,         // record: date axis
    kOpApplyWindow = 30,      // none: narrow the placement to the window
    kOpApplyWindowScaled = 31,// none: as 30, then recompute the line scale
    kOpHeader = 32,           // font, text
    kOpSubheader = 33,        // font, text
    kOpHorizontalLabel = 34,  // font, text
    kOpVerticalLabels = 35,   // font, side, text left, text right
    kOpXYBlock = 36,          // record: x-y series
    kOpSeriesBlock = 37,      // record: series one after the other
    kOpEntryBlock = 38,       // record: series entry by entry
    kOpFrame = 39,            // short frame style
    kOpKey = 40,              // record: key
    kOpFreeText = 41,         // font, short code, point, text
    kOpCategoryAxis = 42,     // record: category axis with staggered labels
    kOpPaneLabels = 43,       // record: row and column labels of a multi-pane page
    kOpShading = 44,          // record: shading runs and grid lines of a date axis
    kOpFooter = 45,           // font, text
    kOpStroke = 48,           // none
    kOpSymbolScale = 49,      // short point count
    kOpBox = 50,              // point, point: default fill, outlined
    kOpLine = 51,             // point, point: default line, stroked
    kOpHeaderBlockEnd = 52,   // none: lifts the header and footer suppression
    kOpVerticalAxisAt = 53,   // record: vertical axis with labels at given positions
    kOpHorizontalAxisAt = 54, // record: horizontal axis with labels at given positions
    kOpNextGraph = 86,        // the other 11 bytes of a following graph's header
};
// A byte of this value or more ends the page, as the end of the data does.
inline constexpr int kOpEndOfData = 128;

// Style word fields.
inline int FontPoints(int style) { return style & 0xFF; }
inline bool FontBold(int style) { return (style & 0x100) != 0; }
inline bool FontItalic(int style) { return (style & 0x200) != 0; }
inline int FontTableIndex(int style) { return (static_cast<std::uint16_t>(style) >> 12) & 0xF; }
inline int MakeFontStyle(int points, bool bold, bool italic, int index) {
    return (points & 0xFF) | (bold ? 0x100 : 0) | (italic ? 0x200 : 0) | ((index & 0xF) << 12);
}
