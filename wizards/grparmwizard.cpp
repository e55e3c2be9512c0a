/*
 * Shows the font of each graph label kind, lets the user change it, and writes the differences as
 * GRPARM instructions. GraphFontList loads the style words twice: one copy stays as loaded, the
 * other is edited through the font chooser. When the dialog closes, the rows whose two copies
 * differ become instructions, and without a difference nothing is inserted. A style word holds the
 * size in its low byte, bold and italic in bits 8 and 9, and the face index in bits 12 to 15.
 */
#include "wizards/grparmwizard.h"

#include <cstdio>
#include <vector>

#include "wizards/regwizard.h"
#include "eval/fn_objects.h"
#include "framework/fonts.h"
#include "graphics/recorder.h"
#include "platform/gui/dialogwindow.h"

// Rows stand in screen order, not in the order of the style words: Footer is the third row but
// reads word 8, and Horizontal Axis, the fourth, reads word 2. A row that is moved has to take its
// index along.
const std::array<GraphLabelKind, kGraphLabelKinds>& GraphLabelKinds() {
    static const std::array<GraphLabelKind, kGraphLabelKinds> kinds = {{
        {"Header", "HEADER", 0},
        {"Subheader", "SUBHEADER", 1},
        {"Footer", "FOOTER", 8},
        {"Horizontal Axis", "HLABEL", 2},
        {"Vertical Axis", "VLABEL", 3},
        {"Axis Values", "AXISLABELS", 4},
        {"Month/Day Labels", "MONTHLABELS", 5},
        {"Key Labels", "KEYLABELS", 6},
        {"SPGRAPH X/Y Labels", "MATRIXLABELS", 7},
    }};
    return kinds;
}

namespace {

// An index without a name falls back to face 0. The buffer starts zeroed, so a lookup that writes
// nothing counts as no name.
std::string FaceOf(int styleWord) {
    char face[kGraphFontNameMax + 2] = {};
    GraphFontName((styleWord >> 12) & 0xF, face);
    if (!face[0]) GraphFontName(0, face);
    return face;
}

constexpr int kFontIndexBits = 0xF000;
constexpr int kBold = 0x100, kItalic = 0x200;

}  // namespace

// For word 0x130C the text is the name of face 1 and then ",12,Bold,Italic": 0x0C is the size,
// 0x100 and 0x200 are both set.
std::string FormatFontDescription(int styleWord) {
    char size[10];
    std::snprintf(size, sizeof size, ",%d", styleWord & 0xFF);
    std::string text = FaceOf(styleWord) + size;
    if (styleWord & kBold) text += ",Bold";
    if (styleWord & kItalic) text += ",Italic";
    return text;
}

GraphFontList::GraphFontList() {
    // The graph font table exists before any name of it is looked up.
    GraphFontIndex(nullptr);
    for (int row = 0; row < kGraphLabelKinds; ++row) {
        // Row r is stored as r + 1, which keeps 0 free for "no item"; FormatItem and
        // ChooseSelectedFont subtract the 1 again.
        AddUnique(static_cast<std::uint64_t>(row + 1));
        const auto r = static_cast<std::size_t>(row);
        current[r] = working[r] = static_cast<int>(GraphSettings()[static_cast<std::size_t>(GraphLabelKinds()[r].styleIndex)]);
    }
}

GraphFontSelectList::GraphFontSelectList() : DialogSelectList(kListSelection | kListDoubleClicks, &fonts) {
    AddStop('m', 19, 0);
    AddStop('m', 32, 0);
}

std::string GraphFontSelectList::FormatItem(std::uint64_t value) {
    if (value < 1 || value > kGraphLabelKinds) return {};
    return std::string(GraphLabelKinds()[value - 1].text) + "\t" + FormatFontDescription(fonts.working[value - 1]);
}

int GraphFontSelectList::ChooseSelectedFont() {
    std::int64_t line = -1;
    for (std::int64_t i = 0; i < fonts.count && line < 0; ++i)
        if (fonts.entries[static_cast<std::size_t>(i)].flags & kItemSelected) line = i;
    if (line < 0) return 0;
    SetCurrent(line, 0);
    const auto row = static_cast<std::size_t>(fonts.entries[static_cast<std::size_t>(line)].value - 1);
    struct Choice {
        int word = 0;
    } choice;
    // The chosen word goes to a local first, so a cancelled chooser leaves the row's working word
    // as it was.
    const auto store = [](void* user, int word) {
        static_cast<Choice*>(user)->word = word;
        return 1;
    };
    if (!ChooseFontDialog(store, &choice, fonts.working[row])) return 0;
    fonts.working[row] = choice.word;
    InvalidateLine(line);
    return 1;
}

namespace {

enum GrparmItem { kList = 4, kChange = 5 };

const dlg::DialogTable& GrparmTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Graph Parameters (GRPARM)",
        {{kList, Kind::List, "Label Type", "labels", dlg::Width(240), dlg::Height(125)},
         {kChange, Kind::Button, "Change", "change", dlg::Place::ButtonRow}});
    return t;
}

class GRPARMDialogClass : public WizardDialogClass {
public:
    GRPARMDialogClass() : WizardDialogClass(GrparmTable()) {}

    void OnInit() override {
        AttachSelectList(kList, &list_);
        list_.ResetContents();
        FocusItem(kList);
    }

    int OnItemEvent(int item, int, int) override {
        // Change, or a double click on a line.
        if (item == kChange || (item == kList && list_.activation == 2)) list_.ChooseSelectedFont();
        return 1;
    }

    void OnClose() override {
        const GraphFontList& f = list_.fonts;
        std::vector<std::size_t> changed;
        for (std::size_t r = 0; r < kGraphLabelKinds; ++r)
            if (f.working[r] != f.current[r]) changed.push_back(r);
        if (changed.empty()) return;
        WizardInsertion insertion(*this);
        // GRPARM sets a label's whole word: its face (the first when no FONT is given), its
        // size and its boldness and slant (plain without BOLD and ITALIC). Changes in the
        // same face share a line per set of those; a new face gets a line of its own.
        std::vector<bool> written(kGraphLabelKinds, false);
        // First pass, for rows whose face index is unchanged. If Header becomes 14 bold and Footer
        // 10 bold, both still in face 0, one GRPARM with BOLD carries HEADER 14 and FOOTER 10.
        for (const std::size_t r : changed) {
            if (written[r] || (f.working[r] & kFontIndexBits) != (f.current[r] & kFontIndexBits)) continue;
            NewWizardArrays();
            const int attributes = f.working[r] & (kFontIndexBits | kBold | kItalic);
            InstructionText options("GRPARM");
            AddFontOptions(options, f.working[r], (f.working[r] & kFontIndexBits) != 0);
            // Rows before r were written already or have a new face, so r itself is the first row
            // added here.
            for (const std::size_t s : changed) {
                if (written[s] || (f.working[s] & kFontIndexBits) != (f.current[s] & kFontIndexBits)) continue;
                if ((f.working[s] & (kFontIndexBits | kBold | kItalic)) != attributes) continue;
                AddLabelParameters(s, f.working[s]);
                written[s] = true;
            }
            ComposeInstruction(options, WizardParameters.get());
        }
        // Second pass, for the rows left over, which have a new face index. FONT is given even
        // when that index is 0, unlike in the first pass.
        for (const std::size_t r : changed) {
            if (written[r]) continue;
            NewWizardArrays();
            InstructionText options("GRPARM");
            AddFontOptions(options, f.working[r], true);
            AddLabelParameters(r, f.working[r]);
            ComposeInstruction(options, WizardParameters.get());
        }
    }

private:
    static void AddFontOptions(InstructionText& options, int word, bool withFace) {
        if (withFace) options.Value("FONT", "\"" + FaceOf(word) + "\"");
        if (word & kBold) options.Switch("BOLD");
        if (word & kItalic) options.Switch("ITALIC");
    }
    static void AddLabelParameters(std::size_t row, int word) {
        WizardParameters->Add(GraphLabelKinds()[row].keyword);
        WizardParameters->AddFormatted("%d", word & 0xFF);
    }

    GraphFontSelectList list_;
};

}  // namespace

void RunGrparmDialog() {
    GRPARMDialogClass dialog;
    dialog.RunModal();
}
