// The framework's font services: the display font of lists, tables and the dialog
// builder; a font for a face and a point size; the font of a graph style word; and the
// chooser that edits a style word.
//
// A style word holds a graph text's font: bits 0-7 the size in points, bit 8 bold, bit 9
// italic, bits 10-11 carried along, bits 12-15 the index of the face in the graph font
// table.
#pragma once
#include "platform/gui/logfont.h"

using plat::LogFont;

// Resolution used when no device is named: the screen's.
int DisplayDpiY();

// The display font: 9-point "Verdana", weight 500, variable pitch.
LogFont DisplayLogFont(int dpiY = DisplayDpiY());
// A fixed-pitch font of a face (empty when none) and a size in points.
void MakeLogFont(LogFont& font, const char* face, int points, int dpiY = DisplayDpiY());
// The font of a graph style word (a cell height, positive).
void GraphFontToLogFont(LogFont& font, int styleWord, int dpiY = DisplayDpiY());

// The style word after a choice in the font chooser: size from tenths of a point, bold
// when heavier than 500, italic, the old word's bits 10-11, the face's table index.
int StyleWordFromChoice(int oldStyle, int pointSizeTenths, int weight, bool italic, const char* face);

// Lets the user pick a font starting from a style word; hands the new word to the
// callback and returns its answer, 0 when the user cancels.
int ChooseFontDialog(int (*callback)(void* user, int styleWord), void* user, int styleWord);
