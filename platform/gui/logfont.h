// A font description in the system's terms: height in pixels (negative for the character
// height, positive for the cell height), weight 100-900, italic, character set, pitch and
// family, face name. No toolkit type here: the engine side may fill one.
#pragma once

namespace plat {

struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0;
    unsigned char italic = 0;
    unsigned char underline = 0;
    unsigned char strikeOut = 0;
    unsigned char charSet = 0;
    unsigned char outPrecision = 0;
    unsigned char clipPrecision = 0;
    unsigned char quality = 0;
    unsigned char pitchAndFamily = 0;
    char faceName[32] = {};
};

inline constexpr unsigned char kDefaultCharset = 1;
inline constexpr unsigned char kVariablePitchSwiss = 34;   // variable pitch, swiss family
inline constexpr unsigned char kFixedPitchModern = 49;     // fixed pitch, modern family

}  // namespace plat
