#include "graphics/fontmetrics.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/lexical.h"

namespace {

// The widths of the characters 32 to 255 in thousandths of the em, 0 without a glyph:
// sans serif, serif, fixed pitch, each regular, bold, italic, bold italic.
constexpr std::uint16_t kWidths[12][224] = {
#include "graphics/fontwidths.inc"
};

constexpr int kSans = 0, kSerif = 1, kFixed = 2;

int Family(const char* face) {
    std::string name;
    for (const char* p = face; *p; ++p) name += lexical::LowerChar(*p);
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("courier") || has("mono") || has("fixed") || has("typewriter")) return kFixed;
    if (has("sans")) return kSans;
    if (has("times") || has("roman") || has("serif")) return kSerif;
    return kSans;
}

}  // namespace

void FontTextExtent(const GraphFontDesc& font, const char* text, int length, double& cx, double& cy) {
    const double h = std::fabs(static_cast<double>(font.height));
    const std::uint16_t* widths = kWidths[Family(font.face) * 4 + (font.weight >= 600 ? 1 : 0) + (font.italic ? 2 : 0)];
    double units = 0;
    for (int i = 0; i < length && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::uint16_t w = c >= 32 ? widths[c - 32] : 0;
        units += w ? w : 500;
    }
    cx = units * h / 1000.0;
    cy = h;
}
