// The pictures of the toolbar buttons: one table from button picture to the name of the
// freedesktop icon that shows it (when one fits) and the program's own drawing.
//
// A button shows the icon theme's picture when the theme has it; otherwise, or without
// any theme, the program's drawing. The drawings are small SVG documents on a 24 by 24
// grid whose colours are words the painter fills in from the palette at the time the
// button is painted: "FG" the text colour, "BG" the colour of a page, "AC" an accent that
// reads on both light and dark palettes, "RD" a warning red. A disabled button draws
// everything in the palette's disabled text colour.
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <iterator>
#include <vector>

#include "framework/toolbar.h"

namespace {

// One drawing may serve several buttons. The array has three places and the search stops at its
// end, so a full row such as 174, 214, 4106 needs no closing 0; shorter rows get their zeros from
// the initializer.
struct PictureRecord {
    std::uint16_t bitmaps[3];  // the pictures of the buttons shown so (0 ends them)
    const char* theme;         // the icon's name, or null
    const char* drawing;       // the inside of the SVG element
};

// A page with a folded corner, for the drawings of files.
#define VOSK_PAGE "<path d='M5 2.5h9l5 5v14H5z' fill='BG' stroke='FG' stroke-width='1.5' stroke-linejoin='round'/>"

// Rules for a new row: its first bitmap names the drawing in the pixmap cache, so no two rows may
// begin with the same number. Colour words must be whole attribute values in single quotes, as in
// fill='FG', because Document looks for the word together with its quotes. Coordinates run from 0
// to 24 both ways. The text is read as Latin-1, so it should keep to ASCII. A literal colour such
// as '#ffffff' is left as written in every palette.
const PictureRecord kPictures[] = {
    {{101}, "edit-undo", "<path d='M9 5L4 10l5 5' fill='none' stroke='FG' stroke-width='2' stroke-linecap='round' "
                         "stroke-linejoin='round'/><path d='M4 10h10a6 6 0 0 1 0 12h-4' fill='none' stroke='AC' "
                         "stroke-width='2' stroke-linecap='round'/>"},
    {{106}, "edit-redo", "<path d='M15 5l5 5-5 5' fill='none' stroke='FG' stroke-width='2' stroke-linecap='round' "
                         "stroke-linejoin='round'/><path d='M20 10H10a6 6 0 0 0 0 12h4' fill='none' stroke='AC' "
                         "stroke-width='2' stroke-linecap='round'/>"},
    {{102}, "edit-find", "<circle cx='10' cy='10' r='6.5' fill='BG' stroke='FG' stroke-width='2'/>"
                         "<path d='M15 15l6.5 6.5' stroke='FG' stroke-width='3' stroke-linecap='round'/>"},
    {{103}, "edit-cut", "<circle cx='6.5' cy='18' r='3' fill='none' stroke='FG' stroke-width='2'/>"
                        "<circle cx='17.5' cy='18' r='3' fill='none' stroke='FG' stroke-width='2'/>"
                        "<path d='M8.5 15.5L18 2.5M15.5 15.5L6 2.5' stroke='AC' stroke-width='2' stroke-linecap='round'/>"},
    {{104, 4104}, "edit-copy", "<rect x='3' y='3' width='11' height='13' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                               "<rect x='9' y='8' width='11' height='13' rx='1' fill='BG' stroke='AC' stroke-width='1.5'/>"},
    {{105}, "edit-paste", "<rect x='4' y='4' width='14' height='17' rx='1.5' fill='none' stroke='FG' stroke-width='1.5'/>"
                          "<rect x='8' y='2.5' width='6' height='3.5' rx='1' fill='FG'/>"
                          "<rect x='10' y='10' width='10' height='12' rx='1' fill='BG' stroke='AC' stroke-width='1.5'/>"},
    {{111}, "document-open", "<path d='M2.5 6.5h7l2 2h9v12h-18z' fill='BG' stroke='FG' stroke-width='1.5' "
                             "stroke-linejoin='round'/><path d='M2.5 20.5l3-8h17l-3 8z' fill='AC'/>"},
    {{121, 4101}, "document-save", "<path d='M3.5 3.5h14l3 3v14h-17z' fill='BG' stroke='FG' stroke-width='1.5' "
                                   "stroke-linejoin='round'/><rect x='7' y='4' width='9' height='6' fill='AC'/>"
                                   "<rect x='7' y='14' width='10' height='6.5' fill='none' stroke='FG' stroke-width='1.5'/>"},
    {{131, 4102}, "document-print", "<rect x='6.5' y='2.5' width='11' height='7' fill='BG' stroke='FG' stroke-width='1.5'/>"
                                    "<rect x='2.5' y='9.5' width='19' height='8' rx='1.5' fill='FG'/>"
                                    "<rect x='6.5' y='14.5' width='11' height='7' fill='BG' stroke='FG' stroke-width='1.5'/>"
                                    "<circle cx='18.5' cy='12' r='1' fill='AC'/>"},
    {{151, 4103}, "edit-select-all", "<rect x='3' y='3' width='18' height='18' fill='none' stroke='FG' stroke-width='1.5' "
                                     "stroke-dasharray='2.5 1.5'/><rect x='6.5' y='6.5' width='11' height='11' fill='AC'/>"},
    {{161}, "process-stop", "<path d='M8 2.5h8l5.5 5.5v8L16 21.5H8L2.5 16V8z' fill='RD'/>"
                            "<path d='M8.5 8.5l7 7M15.5 8.5l-7 7' stroke='#ffffff' stroke-width='2.2' stroke-linecap='round'/>"},
    {{3003}, "media-playback-start", "<path d='M6 3.5v17l14-8.5z' fill='AC' stroke='FG' stroke-width='1.2' "
                                     "stroke-linejoin='round'/>"},
    {{3006}, "edit-clear", "<path d='M9 4h12v16H9l-7-8z' fill='BG' stroke='FG' stroke-width='1.5' stroke-linejoin='round'/>"
                           "<path d='M11.5 8.5l7 7M18.5 8.5l-7 7' stroke='RD' stroke-width='2' stroke-linecap='round'/>"},
    {{1001}, "list-add", "<path d='M12 4v16M4 12h16' stroke='AC' stroke-width='3' stroke-linecap='round'/>"},
    {{1002}, "list-remove", "<path d='M4 12h16' stroke='AC' stroke-width='3' stroke-linecap='round'/>"},
    {{1004}, "go-top", "<path d='M4 3.5h16' stroke='FG' stroke-width='2' stroke-linecap='round'/>"
                       "<path d='M12 21V8M6.5 13.5L12 8l5.5 5.5' fill='none' stroke='AC' stroke-width='2.5' "
                       "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{1005}, "go-bottom", "<path d='M4 20.5h16' stroke='FG' stroke-width='2' stroke-linecap='round'/>"
                          "<path d='M12 3v13M6.5 10.5L12 16l5.5-5.5' fill='none' stroke='AC' stroke-width='2.5' "
                          "stroke-linecap='round' stroke-linejoin='round'/>"},
    // From here on the program's own pictures only.
    {{1003}, nullptr, "<rect x='2.5' y='5.5' width='19' height='13' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                      "<text x='12' y='16' font-family='sans-serif' font-size='9' font-weight='bold' fill='AC' "
                      "text-anchor='middle'>NA</text>"},
    {{175, 211}, nullptr, VOSK_PAGE "<path d='M7.5 17l3-4 2.5 2 4-6' fill='none' stroke='AC' stroke-width='1.8' "
                          "stroke-linecap='round' stroke-linejoin='round'/><circle cx='18' cy='18' r='5' fill='AC'/>"
                          "<path d='M18 15v6M15 18h6' stroke='BG' stroke-width='1.8' stroke-linecap='round'/>"},
    {{173, 213}, nullptr, "<path d='M3.5 13.5v7h17v-7' fill='none' stroke='FG' stroke-width='1.8' stroke-linejoin='round'/>"
                          "<path d='M12 2.5v12M7.5 10L12 14.5 16.5 10' fill='none' stroke='AC' stroke-width='2.2' "
                          "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{174, 214, 4106}, nullptr, "<path d='M3.5 13.5v7h17v-7' fill='none' stroke='FG' stroke-width='1.8' "
                                "stroke-linejoin='round'/><path d='M12 15V3M7.5 7.5L12 3l4.5 4.5' fill='none' "
                                "stroke='AC' stroke-width='2.2' stroke-linecap='round' stroke-linejoin='round'/>"},
    {{176}, nullptr, "<rect x='2.5' y='7.5' width='19' height='9' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                     "<path d='M6 10v4M8.5 10v4' stroke='FG' stroke-width='1.5'/>"
                     "<path d='M14 5.5h4M16 5.5v13M14 18.5h4' fill='none' stroke='AC' stroke-width='1.8' "
                     "stroke-linecap='round'/>"},
    {{171, 172, 4107}, nullptr, "<rect x='2.5' y='3.5' width='19' height='17' rx='1' fill='BG' stroke='FG' "
                                "stroke-width='1.5'/><path d='M2.5 8h19' stroke='FG' stroke-width='1.5'/>"
                                "<path d='M9 8v12.5M15 8v12.5' stroke='AC' stroke-width='1.8'/>"},
    {{201}, nullptr, "<path d='M3 3v18h18' fill='none' stroke='FG' stroke-width='1.8' stroke-linecap='round'/>"
                     "<path d='M5.5 16l4-6 3.5 3 3-7 3.5 4' fill='none' stroke='AC' stroke-width='2' "
                     "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{202}, nullptr, "<path d='M2.5 21h19' stroke='FG' stroke-width='1.8' stroke-linecap='round'/>"
                     "<path d='M4 21v-6h3.5v6M7.5 21V8H11v13M11 21V4h3.5v17M14.5 21v-10H18v10' fill='AC' "
                     "stroke='FG' stroke-width='1.2' stroke-linejoin='round'/>"},
    {{203}, nullptr, "<path d='M8 3v4M8 17v4M16 6v4M16 16v3M6 3h4M6 21h4M14 6h4M14 19h4' stroke='FG' stroke-width='1.5'/>"
                     "<rect x='5' y='7' width='6' height='10' fill='AC' stroke='FG' stroke-width='1.2'/>"
                     "<rect x='13' y='10' width='6' height='6' fill='AC' stroke='FG' stroke-width='1.2'/>"
                     "<path d='M5 12h6M13 13h6' stroke='BG' stroke-width='1.5'/>"},
    {{204}, nullptr, "<path d='M18 4.5H6.5l6 7.5-6 7.5H18' fill='none' stroke='AC' stroke-width='2.5' "
                     "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{205}, nullptr, "<path d='M2.5 12h19M3 3v18' stroke='FG' stroke-width='1.5' stroke-linecap='round'/>"
                     "<path d='M6 12V4M9.5 12V7M13 12v3M16.5 12V9.5M20 12v2' stroke='AC' stroke-width='2.2'/>"},
    {{206}, nullptr, "<rect x='2.5' y='3.5' width='19' height='17' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                     "<path d='M2.5 9h19M2.5 14.5h19M9 3.5v17M15 3.5v17' stroke='FG' stroke-width='1'/>"
                     "<rect x='9.5' y='9.5' width='5' height='4.5' fill='AC'/>"},
    {{207}, nullptr, "<path d='M6 3H3v18h3M18 3h3v18h-3' fill='none' stroke='FG' stroke-width='1.8'/>"
                     "<circle cx='8' cy='8' r='1.8' fill='AC'/><circle cx='16' cy='16' r='1.8' fill='AC'/>"
                     "<circle cx='16' cy='8' r='1.3' fill='FG'/><circle cx='8' cy='16' r='1.3' fill='FG'/>"},
    {{215, 4105}, nullptr, "<rect x='3' y='3' width='11' height='13' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                           "<rect x='8' y='8' width='13' height='13' rx='1' fill='BG' stroke='AC' stroke-width='1.5'/>"
                           "<path d='M10.5 11.5h8M14.5 11.5v7' stroke='AC' stroke-width='2' stroke-linecap='round'/>"},
    {{3001}, nullptr, "<path d='M4 20l1-5L16 4l4 4L9 19z' fill='BG' stroke='FG' stroke-width='1.5' stroke-linejoin='round'/>"
                      "<path d='M14 6l4 4' stroke='FG' stroke-width='1.5'/><path d='M4 20l1-5 4 4z' fill='AC'/>"},
    {{3002}, nullptr, "<path d='M19.5 4v8a3 3 0 0 1-3 3H5' fill='none' stroke='FG' stroke-width='2' stroke-linecap='round'/>"
                      "<path d='M9.5 10.5L5 15l4.5 4.5' fill='none' stroke='AC' stroke-width='2.2' "
                      "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{3004}, nullptr, "<rect x='8.5' y='3.5' width='13' height='17' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                      "<path d='M2 12h10M8.5 8.5L12 12l-3.5 3.5' fill='none' stroke='AC' stroke-width='2.2' "
                      "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{3005}, nullptr, "<rect x='2.5' y='3.5' width='13' height='17' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                      "<path d='M11 12h10M17.5 8.5L21 12l-3.5 3.5' fill='none' stroke='AC' stroke-width='2.2' "
                      "stroke-linecap='round' stroke-linejoin='round'/>"},
    {{3007}, nullptr, "<text x='12' y='17' font-family='serif' font-size='14' font-style='italic' fill='FG' "
                      "text-anchor='middle'>f(x)</text><path d='M3 20.5h18' stroke='AC' stroke-width='2'/>"},
    {{3008}, nullptr, "<rect x='2.5' y='3.5' width='19' height='17' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                      "<path d='M2.5 12h19' stroke='AC' stroke-width='2'/>"},
    {{3009}, nullptr, "<rect x='2.5' y='3.5' width='19' height='17' rx='1' fill='BG' stroke='FG' stroke-width='1.5'/>"
                      "<path d='M12 3.5v17' stroke='AC' stroke-width='2'/>"},
    {{4001}, nullptr, "<rect x='2.5' y='6.5' width='13' height='9' fill='none' stroke='FG' stroke-width='1.5'/>"
                      "<rect x='12' y='14' width='9' height='7' rx='1' fill='AC'/>"
                      "<path d='M14 14v-2a2.5 2.5 0 0 1 5 0v2' fill='none' stroke='AC' stroke-width='1.8'/>"},
    {{4002}, nullptr, "<rect x='2.5' y='6.5' width='13' height='9' fill='none' stroke='FG' stroke-width='1.5'/>"
                      "<rect x='12' y='14' width='9' height='7' rx='1' fill='AC'/>"
                      "<path d='M14 14v-2a2.5 2.5 0 0 1 5 0' fill='none' stroke='AC' stroke-width='1.8' "
                      "transform='translate(3 -1)'/>"},
    {{4003}, nullptr, "<rect x='3.5' y='3.5' width='17' height='17' fill='BG' stroke='FG' stroke-width='1.5'/>"
                      "<path d='M3.5 10l6.5-6.5M3.5 16.5l13-13M3.5 20.5l17-17M10 20.5l10.5-10.5M16.5 20.5l4-4' "
                      "stroke='FG' stroke-width='1.2'/>"},
    {{4004}, nullptr, "<circle cx='9' cy='9' r='5.5' fill='#e01b24' fill-opacity='0.85'/>"
                      "<circle cx='15' cy='9' r='5.5' fill='#33d17a' fill-opacity='0.85'/>"
                      "<circle cx='12' cy='14.5' r='5.5' fill='#3584e4' fill-opacity='0.85'/>"},
};

#undef VOSK_PAGE

// Walks the table from the top and gives the first row that lists the bitmap, or null when none
// does. The pointer leads into a constant table that lives as long as the program, which is what
// lets an icon engine hold on to the row without copying it.
const PictureRecord* Record(std::uint16_t bitmap) {
    // The test for a nonzero bitmap matters: unused places in the rows are 0, so a search for 0
    // would otherwise match the very first row and give a separator the undo picture.
    for (const PictureRecord& r : kPictures)
        if (bitmap && std::find(std::begin(r.bitmaps), std::end(r.bitmaps), bitmap) != std::end(r.bitmaps)) return &r;
    return nullptr;
}

// Judges the palette by its window background on the 0 to 255 lightness scale: a grey of #303030
// has lightness 48 and counts as dark, white has 255 and counts as light. Only the choice of the
// accent and of the red hangs on this; text and page colours come straight from the palette.
bool Dark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// The drawing as an SVG document in the palette's colours.
QByteArray Document(const PictureRecord& r, const QPalette& palette, bool disabled) {
    // A working copy, since the words are replaced in place and the row itself is constant.
    QString body = QString::fromLatin1(r.drawing);
    // The disabled flag picks the palette's colour group here, so the caller doesn't have to pass
    // a palette already switched to its disabled colours.
    const QColor text = palette.color(disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
    const QColor page = palette.color(QPalette::Base);
    // Accent and red fall back to the text colour when disabled, so the parts of a drawing that
    // carry colour turn as grey as its outlines. Otherwise a lighter tone is taken on a dark
    // palette and a deeper one on a light palette, to stand out from the background.
    const QColor accent = disabled ? text : QColor(Dark(palette) ? 0x78aeed : 0x1c71d8);
    const QColor red = disabled ? text : QColor(Dark(palette) ? 0xff7b63 : 0xc01c28);
    // The quotes are part of the search, so only complete attribute values change and the same
    // letters inside a label or a path are left alone. With black text, stroke='FG' becomes
    // stroke='#000000'. The order of the four replacements doesn't matter, because a colour name
    // put in by one can't match the word sought by the next.
    body.replace("'FG'", "'" + text.name() + "'");
    body.replace("'BG'", "'" + page.name() + "'");
    body.replace("'AC'", "'" + accent.name() + "'");
    body.replace("'RD'", "'" + red.name() + "'");
    // The view box fixes the 24 by 24 grid whatever size is painted later. A disabled drawing is
    // also faded as a whole to 0.6, which dims the page fill and the literal colours that the
    // replacements above don't touch.
    const QString svg = "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'" +
                        QString(disabled ? " opacity='0.6'" : "") + ">" + body + "</svg>";
    return svg.toUtf8();
}

// Draws the picture anew in the palette of the moment it is painted, so a change of the
// palette reaches the buttons without rebuilding them.
class DrawingEngine : public QIconEngine {
public:
    // Keeps a reference, not a copy, so the record must be a row of kPictures and never a
    // temporary.
    explicit DrawingEngine(const PictureRecord& record) : record_(record) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The document is built and parsed again at each call, which is what picks up the current
        // palette; pixmap() spares most of that work through its cache. Only the disabled mode
        // looks different: active and selected icons are drawn like normal ones, and the on or off
        // state is ignored.
        QSvgRenderer renderer(Document(record_, QApplication::palette(), mode == QIcon::Disabled));
        renderer.render(painter, QRectF(rect));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPalette palette = QApplication::palette();
        // Row 104 at 24 by 24, enabled, gives a key starting "vosk-toolbar-104-24x24-0-", followed
        // by the text and page colours as numbers. Button 4104 shares that row and so shares the
        // pixmap. A new text or page colour makes a new key, so the drawing is made afresh and the
        // old pixmap is simply no longer asked for.
        const QString key = QString("vosk-toolbar-%1-%2x%3-%4-%5-%6")
                                .arg(record_.bitmaps[0])
                                .arg(size.width())
                                .arg(size.height())
                                .arg(mode == QIcon::Disabled ? 1 : 0)
                                .arg(palette.color(QPalette::WindowText).rgba())
                                .arg(palette.color(QPalette::Base).rgba());
        QPixmap cached;
        // The cache is limited in size and may drop entries at any time, so a miss is normal and
        // just leads to drawing again.
        if (QPixmapCache::find(key, &cached)) return cached;
        QPixmap p(size);
        // A new pixmap has undefined contents, and the drawings leave most of their background
        // unpainted, so it has to be cleared to transparent first.
        p.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is put in the cache and returned;
            // a pixmap should not be copied while a painter is still active on it.
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            // Goes through paint() so that a cached picture and one painted directly come from the
            // same drawing code.
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        QPixmapCache::insert(key, p);
        return p;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The drawings are square, so the largest square that fits is reported: a request for 32
        // by 20 gives 20 by 20. Without this a picture could be stretched to an oblong button.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    // QIcon asks for a clone when a shared icon has to be detached. The new engine belongs to the
    // caller and refers to the same table row, so nothing but the reference is copied.
    QIconEngine* clone() const override { return new DrawingEngine(record_); }
    QString key() const override { return QStringLiteral("vosk-drawing"); }

private:
    // Valid for as long as any icon lives, since the rows have static storage.
    const PictureRecord& record_;
};

}  // namespace

// Looks only at the table and not at the theme, so it is true also for rows that have no theme
// name, and false for 0.
bool ToolbarPictureDeclared(std::uint16_t bitmap) { return Record(bitmap) != nullptr; }

// Passes over the theme altogether. The QIcon takes ownership of the engine; a bitmap with no row
// gives a null icon.
QIcon OwnToolbarPicture(std::uint16_t bitmap) {
    const PictureRecord* r = Record(bitmap);
    return r ? QIcon(new DrawingEngine(*r)) : QIcon();
}

// Takes the palette as an argument where the engine reads the application's, so a drawing can be
// had in colours other than those in use. A bitmap with no row gives an empty array.
QByteArray OwnToolbarDrawing(std::uint16_t bitmap, const QPalette& palette, bool disabled) {
    const PictureRecord* r = Record(bitmap);
    return r ? Document(*r, palette, disabled) : QByteArray();
}

// Null has two meanings here: the bitmap has no row, or its row has only the program's own
// drawing. ToolbarPictureDeclared tells them apart.
const char* ToolbarThemeName(std::uint16_t bitmap) {
    const PictureRecord* r = Record(bitmap);
    return r ? r->theme : nullptr;
}

QIcon ToolbarPicture(std::uint16_t bitmap) {
    // Without a theme of the desktop's the freedesktop theme installed with the program's
    // packages is looked in before the drawings.
    static const bool fallback = [] {
        // Runs once, at the first picture asked for. A fallback theme that is already set to
        // something other than "hicolor" is kept, and one set after that first call is not
        // overwritten.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
            QIcon::setFallbackThemeName("Adwaita");
        return true;
    }();
    (void)fallback;
    const char* theme = ToolbarThemeName(bitmap);
    // The theme is asked first whether it has the icon, because fromTheme gives a null icon for an
    // unknown name and the button would then be blank instead of showing the drawing. Bitmap 1003
    // has no theme name and goes straight to its drawing.
    if (theme && QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    return OwnToolbarPicture(bitmap);
}
