// SPGRAPH: multi-pane pages. A page divides one graph into rows and columns, each pane
// filled by a following graph instruction or by a stored graph file; pages nest up to three
// deep, and closing the outermost one (DONE) finishes the graph.
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/matrix.h"
#include "core/messages_15xx.h"
#include "eval/evaluator.h"
#include "graphics/compose.h"
#include "graphics/graph_instruction.h"
#include "graphics/graph_page.h"
#include "graphics/output.h"
#include "graphics/picture_code.h"
#include "graphics/registration.h"
#include "language/view.h"
#include "sources/formatio/printf.h"

namespace {

// Handles three jobs with one instruction: closing a page level (DONE), placing a stored graph
// file in a pane (VKG), or opening a new level of rows and columns. The state between calls lives
// in the current graph page, whose pane level tells how deep the nesting is. The graph
// instructions that follow fill the panes, and each level opened needs its own DONE. The graph is
// finished when the level drops below 0.
constexpr OptionDescriptor kSpgraphOptions[] = {
    {"TWO", OptionKind::Switch, 0, nullptr, 0},
    {"VFIELDS", OptionKind::Integer, 0, nullptr, 1, AtLeast(1)},
    {"HFIELDS", OptionKind::Integer, 0, nullptr, 1, AtLeast(1)},
    {"HEADER", OptionKind::Text, 0, nullptr, 0},
    {"SUBHEADER", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Text, 0, nullptr, 0},
    {"VLABEL", OptionKind::Text, 0, nullptr, 0},
    {"HLABEL", OptionKind::Text, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"XLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"YLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"XPOSITION", OptionKind::Choice, 0, "LOWER UPPER BOTH NONE", 2},
    {"YPOSITION", OptionKind::Choice, 0, "LEFT RIGHT BOTH NONE", 1},
    {"DONE", OptionKind::Switch, 0, nullptr, 0},
    {"SAMESCALE", OptionKind::Switch, 0, nullptr, 0},
    {"ROW", OptionKind::Integer, 0, nullptr, 0},
    {"COLUMN", OptionKind::Integer, 0, nullptr, 0},
    {"VKG", OptionKind::Text, 0, nullptr, 0},
    {"FILL", OptionKind::Choice, 0, "COLUMNS ROWS", 1},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kOptTwo = OptionIndex(kSpgraphOptions, "TWO");
constexpr auto kOptVfields = OptionIndex(kSpgraphOptions, "VFIELDS");
constexpr auto kOptHfields = OptionIndex(kSpgraphOptions, "HFIELDS");
constexpr auto kOptHeader = OptionIndex(kSpgraphOptions, "HEADER");
constexpr auto kOptSubheader = OptionIndex(kSpgraphOptions, "SUBHEADER");
constexpr auto kOptFooter = OptionIndex(kSpgraphOptions, "FOOTER");
constexpr auto kOptVlabel = OptionIndex(kSpgraphOptions, "VLABEL");
constexpr auto kOptHlabel = OptionIndex(kSpgraphOptions, "HLABEL");
constexpr auto kOptWindow = OptionIndex(kSpgraphOptions, "WINDOW");
constexpr auto kOptXlabels = OptionIndex(kSpgraphOptions, "XLABELS");
constexpr auto kOptYlabels = OptionIndex(kSpgraphOptions, "YLABELS");
constexpr auto kOptXposition = OptionIndex(kSpgraphOptions, "XPOSITION");
constexpr auto kOptYposition = OptionIndex(kSpgraphOptions, "YPOSITION");
constexpr auto kOptDone = OptionIndex(kSpgraphOptions, "DONE");
constexpr auto kOptSamescale = OptionIndex(kSpgraphOptions, "SAMESCALE");
constexpr auto kOptRow = OptionIndex(kSpgraphOptions, "ROW");
constexpr auto kOptColumn = OptionIndex(kSpgraphOptions, "COLUMN");
constexpr auto kOptVkg = OptionIndex(kSpgraphOptions, "VKG");
constexpr auto kOptFill = OptionIndex(kSpgraphOptions, "FILL");
constexpr auto kOptHeight = OptionIndex(kSpgraphOptions, "HEIGHT");
constexpr auto kOptWidth = OptionIndex(kSpgraphOptions, "WIDTH");

// The texts of a label vector option (601 for an array without dimensions).
std::vector<std::string> Labels(const InstructionView& p, ObjectOption k) {
    std::vector<std::string> out;
    if (!p.OptionGiven(k)) return out;
    MATRIX* array = p.OptionObject<MATRIX>(k);
    // A columns value of 0 counts as one column, so a vector of 4 gives 4 labels and a 3 by 2
    // array gives 6.
    std::int64_t rows = 0, columns = 0;
    MATRIX::DataAndSize(array, &rows, &columns);
    const std::int64_t n = rows * (columns > 0 ? columns : 1);
    for (std::int64_t i = 0; i < n; ++i) {
        // VectorElement counts from 1. An unset element becomes an empty text instead of being
        // skipped, so the later labels keep their rows or columns.
        const auto* element = static_cast<const StringStorage*>(MATRIX::VectorElement(array, i + 1));
        out.push_back(StripGraphText(element ? element->text : ""));
    }
    return out;
}

void InstrSpgraph() {
    const InstructionView p;
    // Comes first, so DONE ignores the other options. Without an open page level it does nothing.
    if (p.Switch(kOptDone)) {
        GraphRecorder* page = CurrentGraphPage();
        if (!page || page->PaneLevel() < 0) return;
        page->ClosePaneLevel();
        page->EmitByte(kOpPop);
        // Levels count from 0. With two pages nested, the first DONE goes from level 1 to 0 and
        // the graph stays open; the second goes to -1 and finishes it.
        if (page->PaneLevel() < 0) FinishGraph();
        return;
    }
    if (p.Switch(kOptTwo)) OutputPrintf("*****USE GRAPH(OVERLAY=... TO MAKE TWO SCALE *****\n");
    // A position given as a parameter wins over COLUMN and ROW. Both options default to 0.
    const std::int64_t column = p.ParameterGiven(1) ? p.ParameterInteger(1) : p.OptionInteger(kOptColumn);
    const std::int64_t row = p.ParameterGiven(2) ? p.ParameterInteger(2) : p.OptionInteger(kOptRow);
    const bool enclosed = CurrentGraphPage() != nullptr;
    // StartGraphPage runs only when no page is open. Otherwise the new level or stored file goes
    // into the open page, in the pane that EmitNextPane is given.
    GraphRecorder& r = *(enclosed ? CurrentGraphPage() : &StartGraphPage(p, kOptWidth, kOptHeight, kOptWindow, kOptHeader,
                                                                         kOptFooter, row, column));
    if (enclosed) {
        r.EmitByte(kOpPop);
        r.EmitNextPane(row, column);
    }
    if (const char* name = GraphOptionText(p, kOptVkg)) {
        std::FILE* file = nullptr;
        // The name is looked up in the data directory unless it has a path of its own. A failed
        // open has already been alerted when this returns, because no failure text is passed.
        if (OpenOutputFile(file, name, CurrentDataDirectory().c_str(), kFileBinary) < 1) return;
        // Takes over the handle and closes it on leaving this branch. ReadHeader also moves the
        // file just past the header, and a file that is not a stored graph adds nothing to the
        // page.
        PictureFile picture(file);
        if (picture.ReadHeader()) {
            r.AppendFile(file);
            r.EmitByte(kOpPop);
            r.EmitByte(kOpPop);
            r.EmitByte(kOpPush);
        }
        // Below level 0 there are no panes to wait for, so the stored file is the whole graph and
        // is finished at once.
        if (r.PaneLevel() < 0) FinishGraph();
        return;
    }
    const int fill = p.OptionInteger(kOptFill) == 2 ? 2 : 1;
    // Opening fails when the nesting limit is reached. The message counts levels from 1 and means
    // the one asked for, hence the 2: with levels 0 to 2 open it reports 4.
    if (!r.OpenPaneLevel(p.OptionInteger(kOptHfields), p.OptionInteger(kOptVfields), fill, p.Switch(kOptSamescale) ? 1 : 0))
        RaiseError(Msg::OutsideBounds, "page level", r.PaneLevel() + 2, 1, kGraphPaneLevels);
    const std::vector<std::string> columns = Labels(p, kOptXlabels);
    const std::vector<std::string> rows = Labels(p, kOptYlabels);
    EmitHeaderTexts(r, GraphOptionText(p, kOptHeader), GraphOptionText(p, kOptSubheader), GraphOptionText(p, kOptFooter));
    EmitAxisTitles(r, GraphOptionText(p, kOptHlabel), GraphOptionText(p, kOptVlabel), nullptr, 1);
    // The label block is left out when neither vector has any texts.
    if (!columns.empty() || !rows.empty()) {
        const GraphPaneLayout& layout = r.Pane(static_cast<int>(r.PaneLevel()));
        r.EmitByte(kOpPaneLabels);
        r.EmitFont(GraphSettingFont(kFontMatrixLabels));
        // The counts go before the texts, so a reader knows how many to take. Two row and three
        // column labels on a page of 2 rows and 3 columns, with default positions, write 2, 2, 1,
        // 3, 3, 2, then the row texts and the column texts.
        for (std::int64_t v : {static_cast<std::int64_t>(rows.size()), layout.rows, p.OptionInteger(kOptYposition),
                               static_cast<std::int64_t>(columns.size()), layout.columns, p.OptionInteger(kOptXposition)})
            r.EmitShort(static_cast<int>(v));
        for (const std::string& t : rows) r.EmitText(t.c_str());
        for (const std::string& t : columns) r.EmitText(t.c_str());
    }
    r.EmitByte(kOpPush);
}

}  // namespace

// The span points to a static table and so stays valid for the caller.
std::span<const InstructionRecord> SpgraphInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SPGRAPH", kSpgraphOptions, "SPGRAPH(options) column row", InstrSpgraph),
    };
    return kRecords;
}
