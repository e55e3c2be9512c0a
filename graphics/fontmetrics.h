// The text metrics of the graph devices: the advance widths of the URW base fonts (the
// metric twins of Helvetica, Times and Courier), compiled in from their AFM files, so that
// a text measures the same on every machine and every thread.
#pragma once
#include "graphics/styles.h"

// The extent (cx, cy) of the first length characters of the text in the font, in the
// font's units: the characters' advance widths at the font's height, and one font height.
// The face picks the family (a face naming Courier or a monospaced font: fixed pitch;
// Times, a roman or a serif face: serif; any other: sans serif), weight 600 and more the
// bold, and the italic flag the italic. A character the font has no glyph for measures
// half the height.
void FontTextExtent(const GraphFontDesc& font, const char* text, int length, double& cx, double& cy);
