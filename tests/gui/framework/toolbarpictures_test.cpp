// The toolbar's pictures: every picture the table declares is a drawing the SVG renderer
// reads, painted in the palette's colours (so a dark palette gets light strokes), greyed
// when disabled, and shown even where no icon theme is installed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/toolbar.h"

namespace {

std::vector<std::uint16_t> Declared() {
    std::vector<std::uint16_t> bitmaps;
    for (int b = 1; b <= 0xFFFF; ++b)
        if (ToolbarPictureDeclared(static_cast<std::uint16_t>(b))) bitmaps.push_back(static_cast<std::uint16_t>(b));
    return bitmaps;
}

QPalette Palette(bool dark) {
    QPalette p;
    const QColor window = dark ? QColor(0x30, 0x30, 0x30) : QColor(0xf0, 0xf0, 0xf0);
    const QColor text = dark ? QColor(0xc8, 0xe0, 0xff) : QColor(0x40, 0x20, 0x10);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return p;
}

// The share of the picture's pixels that are drawn, and their mean lightness.
struct Ink {
    double covered = 0;
    double lightness = 0;
};

Ink InkOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    double light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ++drawn;
            light += c.lightnessF();
        }
    const int all = std::max(1, image.width() * image.height());
    return {static_cast<double>(drawn) / all, drawn ? light / drawn : 0};
}

TEST(ToolbarPictures, EveryDrawingReadsAndPaintsInBothPalettes) {
    const std::vector<std::uint16_t> bitmaps = Declared();
    ASSERT_GT(bitmaps.size(), 40u);
    const QPalette saved = QApplication::palette();
    for (const std::uint16_t bitmap : bitmaps) {
        SCOPED_TRACE(bitmap);
        for (const bool dark : {false, true}) {
            for (const bool disabled : {false, true}) {
                QSvgRenderer renderer(OwnToolbarDrawing(bitmap, Palette(dark), disabled));
                EXPECT_TRUE(renderer.isValid()) << OwnToolbarDrawing(bitmap, Palette(dark), disabled).constData();
            }
            QApplication::setPalette(Palette(dark));
            for (const int side : {16, 24}) {
                const QPixmap p = OwnToolbarPicture(bitmap).pixmap(QSize(side, side));
                ASSERT_EQ(p.size(), QSize(side, side));
                EXPECT_GT(InkOf(p).covered, 0.04) << side << (dark ? " dark" : " light");
            }
        }
    }
    QApplication::setPalette(saved);
}

// How many of the picture's pixels have (nearly) the colour.
int PixelsOf(const QPixmap& pixmap, const QColor& colour) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                ++n;
        }
    return n;
}

// The strokes take the palette's text colour: dark on a light palette, light on a dark
// one; a disabled button is drawn otherwise.
TEST(ToolbarPictures, TheStrokesFollowThePalette) {
    const QPalette saved = QApplication::palette();
    for (const std::uint16_t bitmap : {std::uint16_t{3008}, std::uint16_t{201}, std::uint16_t{1003}}) {
        for (const bool dark : {false, true}) {
            const QPalette palette = Palette(dark);
            QApplication::setPalette(palette);
            const QPixmap p = OwnToolbarPicture(bitmap).pixmap(QSize(24, 24));
            const int own = PixelsOf(p, palette.color(QPalette::WindowText));
            const int other = PixelsOf(p, Palette(!dark).color(QPalette::WindowText));
            EXPECT_GT(own, 10) << bitmap << (dark ? " dark" : " light");
            EXPECT_GT(own, 4 * other) << bitmap << (dark ? " dark" : " light");
            const QPixmap grey = OwnToolbarPicture(bitmap).pixmap(QSize(24, 24), QIcon::Disabled);
            EXPECT_NE(grey.toImage(), p.toImage()) << bitmap;
        }
    }
    QApplication::setPalette(saved);
}

// Without any icon theme every button still has a picture: the program's own.
TEST(ToolbarPictures, WithoutAnIconThemeTheOwnDrawingsShow) {
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName("none-such");
    QIcon::setFallbackThemeName("none-such");
    for (const std::uint16_t bitmap : Declared()) {
        const QIcon icon = ToolbarPicture(bitmap);
        EXPECT_FALSE(icon.isNull()) << bitmap;
        EXPECT_GT(InkOf(icon.pixmap(QSize(16, 16))).covered, 0.04) << bitmap;
    }
    EXPECT_FALSE(ToolbarPictureDeclared(0));
    EXPECT_TRUE(ToolbarPicture(0).isNull());
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

// Where the theme has the icon named for a picture, the button shows the theme's icon; a
// picture the theme lacks, or one with no icon name, is the program's own.
TEST(ToolbarPictures, TheThemesIconIsTakenWhereItHasOne) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("plain/16x16/actions");
    QFile index(dir.path() + "/plain/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=plain\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.path() + "/plain/16x16/actions/edit-copy.png"));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName("plain");
    ASSERT_STREQ(ToolbarThemeName(104), "edit-copy");
    EXPECT_EQ(ToolbarPicture(104).name(), "edit-copy");
    EXPECT_EQ(ToolbarPicture(104).pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::red));
    // Undo has an icon name the theme lacks; the graph has none.
    for (const std::uint16_t own : {std::uint16_t{101}, std::uint16_t{201}}) {
        EXPECT_TRUE(ToolbarPicture(own).name().isEmpty()) << own;
        EXPECT_GT(InkOf(ToolbarPicture(own).pixmap(QSize(16, 16))).covered, 0.04) << own;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

}  // namespace
