/*
 * Converts between the font forms in use: the LogFont record, the packed style word of graph
 * texts, and the Qt font of the chooser. ChooseFontDialog runs the full circle: GraphFontToLogFont
 * unpacks the word, the dialog edits the font, and StyleWordFromChoice packs the result for the
 * callback. The packing and unpacking must agree on the bit layout, so a change to one needs the
 * same change in the other.
 */
#include "framework/fonts.h"

#include <QFontDialog>
#include <cstring>
#include <string>

#include "graphics/recorder.h"
#include "platform/gui/fonts.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"

namespace {

void CopyFace(LogFont& font, const char* face) {
    // Clearing the whole field and copying at most one byte less than its size keeps the name
    // terminated; a longer face is cut, a null one leaves it empty.
    std::memset(font.faceName, 0, sizeof font.faceName);
    if (face) std::memcpy(font.faceName, face, strnlen(face, sizeof font.faceName - 1));
}

}  // namespace

int DisplayDpiY() {
    return plat::ScreenDpiY();
}

LogFont DisplayLogFont(int dpiY) {
    LogFont font;
    font.height = (-9 * dpiY) / 72;
    font.weight = 500;
    font.charSet = plat::kDefaultCharset;
    font.pitchAndFamily = plat::kVariablePitchSwiss;
    CopyFace(font, "Verdana");
    return font;
}

void MakeLogFont(LogFont& font, const char* face, int points, int dpiY) {
    font = LogFont{};
    // The negative divisor makes the height negative, which in a LogFont means character height,
    // not cell height: 12 points at 96 dpi give -16.
    font.height = (points * dpiY) / -72;
    font.weight = 400;
    font.charSet = plat::kDefaultCharset;
    font.pitchAndFamily = plat::kFixedPitchModern;
    CopyFace(font, face);
}

void GraphFontToLogFont(LogFont& font, int styleWord, int dpiY) {
    font = LogFont{};
    font.height = (dpiY * (styleWord & 0xFF)) / 72;
    font.weight = (styleWord & 0x100) ? 700 : 400;
    font.italic = (styleWord & 0x200) ? 1 : 0;
    font.charSet = plat::kDefaultCharset;
    // An index beyond the table's entries gives the first face.
    char face[kGraphFontNameMax + 1];
    GraphFontName((styleWord >> 12) & 0xF, face);
    if (!face[0]) GraphFontName(0, face);
    CopyFace(font, face);
}

// For example, 120 tenths, weight 700, italic, old bits 0x400 and face index 2 give 0x270C. Tenths
// are dropped: 105 becomes 10 points.
int StyleWordFromChoice(int oldStyle, int pointSizeTenths, int weight, bool italic, const char* face) {
    // A face beyond the sixteen a style word can name gives the first face.
    const int index = GraphFontIndex(face) & 0xF;
    return ((pointSizeTenths / 10) & 0xFF) | (weight > 500 ? 0x100 : 0) | (italic ? 0x200 : 0) | (oldStyle & 0xC00) |
           (index << 12);
}

int ChooseFontDialog(int (*callback)(void* user, int styleWord), void* user, int styleWord) {
    LogFont start;
    GraphFontToLogFont(start, styleWord);
    bool chosen = false;
    int pointTenths = 0, weight = 400;
    bool italic = false;
    std::string face;
    // The lambda writes its results into the locals above by reference, and they are read right
    // after the call, so it must have finished by then.
    plat::GuiCall([&] {
        QFont initial = plat::FontFromLogFont(start);
        // Qt takes only point sizes above zero, so a word with size 0 starts at 1.
        initial.setPointSize(std::max(1, styleWord & 0xFF));
        QFontDialog dialog(initial, plat::OwnerWindow());
        // A face the screen lacks is shown as the one standing in for it: left so, it is
        // still the word's own face, by its own name.
        const QString shown = dialog.currentFont().family();
        chosen = dialog.exec() == QDialog::Accepted;
        plat::ReactivateOwner(plat::OwnerWindow());
        if (!chosen) return;
        const QFont font = dialog.selectedFont();
        pointTenths = qRound(font.pointSizeF() * 10);
        weight = font.weight();
        italic = font.italic();
        const QString family = font.family();
        const bool kept = family.compare(shown, Qt::CaseInsensitive) == 0 ||
                          family.compare(initial.family(), Qt::CaseInsensitive) == 0;
        face = kept ? std::string(start.faceName) : plat::FromQt(family);
    });
    if (!chosen) return 0;
    // The callback runs after the dialog is gone and outside the GuiCall; its answer may also be
    // 0, which then looks the same as a cancel.
    return callback(user, StyleWordFromChoice(styleWord, pointTenths, weight, italic, face.c_str()));
}
