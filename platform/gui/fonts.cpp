/*
 * Turns system font descriptions into toolkit fonts and supplies the screen resolution and text
 * widths for layout. Face names pass through SubstituteFace, which compares them without regard to
 * case or outer spaces.
 */
#include "platform/gui/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "platform/gui/qtext.h"

namespace plat {

int ScreenDpiY() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    const int dpi = qRound(screen->logicalDotsPerInchY());
    return dpi > 0 ? dpi : 96;
}

QString SubstituteFace(const QString& face) {
    const QString key = face.trimmed().toLower();
    if (key == "verdana" || key == "tahoma" || key == "ms sans serif") return "DejaVu Sans";
    if (key == "arial" || key == "helvetica") return "Liberation Sans";
    if (key == "courier new" || key == "courier") return "Liberation Mono";
    if (key == "times new roman" || key == "times") return "Liberation Serif";
    return face;
}

QFont FontFromLogFont(const LogFont& font) {
    QFont f(SubstituteFace(ToQt(font.faceName)));
    // Replaces the whole font, so it must come before the size, weight and style are set.
    if (font.faceName[0] == '\0') f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A height of -13 gives 13 pixels; 0 becomes 1, since Qt refuses a pixel size below 1.
    f.setPixelSize(std::max(1, std::abs(font.height)));
    // Weight 0 counts as normal, 400; other values are held within 100 to 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight ? font.weight : 400, 100, 900)));
    f.setItalic(font.italic != 0);
    f.setUnderline(font.underline != 0);
    f.setStrikeOut(font.strikeOut != 0);
    if (font.pitchAndFamily & 1) f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch((font.pitchAndFamily & 3) == 1);
    return f;
}

int TextExtent(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

int SystemAverageCharWidth() {
    const int width = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).averageCharWidth();
    return width > 0 ? width : 8;
}

}  // namespace plat
