// Style definitions of the graph settings: "LINE_COLOR=3,2,FF0000,1.5" and the like (kind
// LINE, FILL or SYMBOL; mode COLOR or BW; the style number; then two or three values:
// pattern or shape, colour (hexadecimal) or grey level, and width or fill flag). Answers 1
// when the definition was stored in the style tables, 0 when it was refused.
#pragma once
int ParseGraphStyle(const char* text);
