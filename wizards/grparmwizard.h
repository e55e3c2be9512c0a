// Graphics > Graph Settings: the fonts of the nine kinds of graph labels shown in a list,
// changed through the font chooser, and the changes written as GRPARM instructions.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "framework/itemlist.h"
#include "framework/scrolllist.h"

inline constexpr int kGraphLabelKinds = 9;

// A label kind in list order: its text, its GRPARM keyword and the index of its word in
// the current label styles.
struct GraphLabelKind {
    const char* text;
    const char* keyword;
    int styleIndex;
};
const std::array<GraphLabelKind, kGraphLabelKinds>& GraphLabelKinds();

// The font of a style word as the list shows it: the face, ",size", then ",Bold" and
// ",Italic" as set.
std::string FormatFontDescription(int styleWord);

// The nine label kinds (values 1 to 9) with their working style words, loaded from the
// current label styles.
class GraphFontList : public EList {
public:
    GraphFontList();
    std::array<int, kGraphLabelKinds> working{};
    std::array<int, kGraphLabelKinds> current{};
};

// The dialog list over a GraphFontList: "kind<tab>font" a line.
class GraphFontSelectList : public DialogSelectList {
public:
    GraphFontSelectList();
    std::string FormatItem(std::uint64_t value) override;
    // Runs the font chooser on the first selected line's word; a confirmed choice goes
    // into that row and the line is repainted. 1 when a font was chosen.
    int ChooseSelectedFont();
    GraphFontList fonts;
};

void RunGrparmDialog();
