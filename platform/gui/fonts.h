// Fonts of the toolkit made from system font descriptions, the screen's resolution, and
// the text measuring the layout code needs.
#pragma once
#include <QFont>
#include <QString>

#include "platform/gui/logfont.h"

namespace plat {

// Vertical pixels per inch of the screen; 96 when no screen is there (no GUI runs).
int ScreenDpiY();

// The installed face that stands in for a face name the programs ask for ("Verdana",
// "Tahoma", "Arial", "Helvetica", "Courier New"); other names are kept.
QString SubstituteFace(const QString& face);

// The toolkit font of a description: the pixel height from the height (its absolute
// value; a cell height is taken as the character height), weight and italic.
QFont FontFromLogFont(const LogFont& font);

// Pixel width of a text in a font, and the average character width of the toolkit's
// system font (the base of dialog units).
int TextExtent(const QFont& font, const QString& text);
int SystemAverageCharWidth();

}  // namespace plat
