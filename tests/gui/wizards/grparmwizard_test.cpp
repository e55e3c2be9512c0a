// Graphics > Graph Settings: the label fonts changed in its list, the GRPARM text written
// for the changes, and that text run back giving every label the font chosen for it, as
// the same GRPARM typed by hand does.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <array>

#include "wizards/grparmwizard.h"
#include "eval/fn_objects.h"
#include "graphics/recorder.h"
#include "graphics/registration.h"
#include "tests/gui/modelwizard_fixture.h"

using namespace wizardtest;

namespace {

// The label styles before any change, in the order of the current-style table.
constexpr std::array<int, kGraphLabelKinds> kDefaults = {0x118, 0x212, 0x114, 0x114, 0x12, 0xE, 0xE, 0x112, 0x12};

// Entries follow the order of the style table, not the rows of the wizard's list; a row has to go
// through its styleIndex first.
void SetStyles(const std::array<int, kGraphLabelKinds>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) GraphSettings()[i] = words[i];
}
std::array<int, kGraphLabelKinds> Styles() {
    std::array<int, kGraphLabelKinds> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int>(GraphSettings()[i]);
    return words;
}

// Null when the dialog has no such list or it is of another type, so callers assert the result
// before they use it.
GraphFontSelectList* FontList(DialogDriver& d) { return dynamic_cast<GraphFontSelectList*>(d.Dialog()->AttachedList(d.Item("labels"))); }

// Row numbers of the list.
enum { kHeader = 0, kFooter = 2, kAxisValues = 5, kMonthLabels = 6, kKeyLabels = 7 };

// One scripted run of the wizard. The golden text is compared character for character, while the
// hand-typed text may differ in case, abbreviation and line order and has to agree only in the
// styles it leaves.
struct FontCase {
    const char* what;
    std::array<int, kGraphLabelKinds> before;     // the current styles the wizard opens on
    // A word holds the point size in its low eight bits, 0x100 for bold, 0x200 for italic and the
    // face index from bit 12 up. So 0x100 | 28 is bold 28 in face 0.
    std::vector<std::pair<int, int>> changes;     // row, new word
    const char* golden;
    const char* byHand;
};

class GraphSettingsWizard : public ModelWizardTest {
protected:
    // The current styles are global and outlive a test, so the defaults go back before the base
    // class tears down.
    void TearDown() override {
        SetStyles(kDefaults);
        ModelWizardTest::TearDown();
    }
    // The styles a program leaves, run from the given current styles.
    std::array<int, kGraphLabelKinds> StylesAfter(const std::array<int, kGraphLabelKinds>& before, const std::string& text) {
        ReadyEngine();
        // The static initialiser runs its lambda on the first call alone, so the graph
        // instructions are registered once however many programs are run.
        static const bool graphs = [] {
            RegisterGraphInstructions();
            return true;
        }();
        (void)graphs;
        // Whatever the dialog or an earlier program left is overwritten here, so a difference from
        // the given styles in the result comes from the text just run.
        SetStyles(before);
        const RunResult run = ParseAndRun(text);
        EXPECT_EQ(run.error, 0) << run.output;
        // A zero error code is not enough: the output is searched too, and npos means that no
        // complaint was found in it.
        EXPECT_EQ(FirstComplaint(run.output), std::string::npos) << run.output;
        return Styles();
    }
};

TEST_F(GraphSettingsWizard, WritesTheChangesAndTheyGiveEveryLabelItsChosenFont) {
    ReadyEngine();
    // Shifted into place so it can be or-ed with a size: a face index of 1 would give 0x1000, and
    // 0x100E with size 14.
    const int times = GraphFontIndex("Times") << 12;
    std::array<int, kGraphLabelKinds> plainHeader = kDefaults;
    // The default header is 0x118, bold 24. Plain 24 keeps the size and drops the bold bit, so
    // this case expects GRPARM without BOLD.
    plainHeader[0] = 24;
    const std::vector<FontCase> cases = {
        {"a larger header in the same face", plainHeader, {{kHeader, 28}}, "GRPARM HEADER 28\n", "grparm hea 28\n"},
        {"a bold header stays bold", kDefaults, {{kHeader, 0x100 | 28}}, "GRPARM(BOLD) HEADER 28\n",
         "grparm(bold) header 28\n"},
        {"only the slant changes: the size is written as it was", kDefaults, {{kFooter, 0x200 | 18}},
         "GRPARM(ITALIC) FOOTER 18\n", "grparm(italic) footer 18\n"},
        {"another face for the key labels", kDefaults, {{kKeyLabels, times | 14}},
         "GRPARM(FONT=\"Times\") KEYLABELS 14\n", "grparm(font='Times') keylabels 14\n"},
        {"two sizes share a line, the new face has its own", kDefaults,
         {{kAxisValues, 16}, {kMonthLabels, 12}, {kKeyLabels, times | 14}},
         "GRPARM AXISLABELS 16 MONTHLABELS 12\nGRPARM(FONT=\"Times\") KEYLABELS 14\n",
         "grparm(font=\"Times\") keylabels 14\ngrparm axislabels 16 monthlabels 12\n"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetStyles(c.before);
        // The input window is shared by the cases; without clearing it the golden text would be
        // compared with earlier output as well.
        scope.window.text.clear();
        scope.window.Select(0, 0);
        std::array<int, kGraphLabelKinds> chosen = c.before;
        RunScripted(
            [] {
                RunGrparmDialog();
                return 1;
            },
            [&](DialogDriver& d) {
                GraphFontSelectList* list = FontList(d);
                ASSERT_NE(list, nullptr);
                // The new words go straight into the list's working fonts, past the font chooser.
                // The same word is noted in chosen under the label's style index, because the two
                // arrays are ordered differently: the key labels are row 7 of the list but entry 6
                // of the styles.
                for (const auto& [row, word] : c.changes) {
                    list->fonts.working[static_cast<std::size_t>(row)] = word;
                    chosen[static_cast<std::size_t>(GraphLabelKinds()[static_cast<std::size_t>(row)].styleIndex)] = word;
                }
                d.OK();
            });
        EXPECT_EQ(scope.window.text, c.golden);
        // Run from the styles before the dialog, so the written text alone has to carry the
        // changes. The result must match both the chosen words and what the hand-typed text
        // leaves.
        const auto wizard = StylesAfter(c.before, scope.window.text);
        EXPECT_EQ(wizard, chosen);
        EXPECT_EQ(wizard, StylesAfter(c.before, c.byHand));
    }
}

TEST_F(GraphSettingsWizard, OKWithoutAChangeWritesNothingAtAll) {
    SetStyles(kDefaults);
    RunScripted(
        [] {
            RunGrparmDialog();
            return 1;
        },
        [](DialogDriver& d) { d.OK(); });
    EXPECT_EQ(scope.window.text, "");
    // Empty text could also come from inserting an empty string; the empty log rules that out.
    EXPECT_TRUE(scope.window.log.empty()) << "no insertion was begun";
}

TEST_F(GraphSettingsWizard, ChangeRunsTheFontChooserOnTheSelectedLabel) {
    SetStyles(kDefaults);
    std::string line;
    int word = 0;
    RunScripted(
        [] {
            RunGrparmDialog();
            return 1;
        },
        [&](DialogDriver& d) {
            GraphFontSelectList* list = FontList(d);
            ASSERT_NE(list, nullptr);
            bool selected = false;
            std::string text;
            // A line is the label, a tab, then face and size; the footer's upright 18 shows no
            // style after the size.
            list->GetLineText(kFooter, text, selected);
            EXPECT_EQ(text, "Footer\tHelvetica,18");
            d.ListSelect("labels", {kHeader});
            // Set up ahead of the click, because the chooser is modal and has to be answered while
            // the click is still being handled.
            WhenModal([](QWidget* modal) {
                auto* fonts = qobject_cast<QFontDialog*>(modal);
                if (!fonts) return;
                // Starting from the chooser's current font leaves face and weight as they were, so
                // the point size is the one thing changed.
                QFont font = fonts->currentFont();
                font.setPointSize(30);
                fonts->setCurrentFont(font);
                static_cast<QDialog*>(fonts)->accept();
            });
            d.Click("change");
            // Read while the dialog is still open, since the list belongs to it; the checks after
            // the run use these copies.
            list->GetLineText(kHeader, line, selected);
            word = list->fonts.working[kHeader];
            d.Cancel();
        });
    // The mask keeps the size and the two style bits: 0x118 has to become 0x11E, with the italic
    // bit still clear.
    EXPECT_EQ(word & 0x3FF, 0x100 | 30) << "the new size, bold kept";
    EXPECT_EQ(word >> 12, 0) << "the face left alone is still the first";
    EXPECT_EQ(line, "Header\tHelvetica,30,Bold");
    EXPECT_EQ(scope.window.text, "") << "cancelled";
    EXPECT_EQ(Styles(), kDefaults) << "the working fonts are not the current ones";
}

// Only the size changed in the chooser: the face stays the label's own, by its own name,
// whatever face the screen shows in its place; the text written runs back to the word.
TEST_F(GraphSettingsWizard, ASizeChosenInTheChooserKeepsTheFaceByItsOwnName) {
    ReadyEngine();
    const int times = GraphFontIndex("Times") << 12;
    std::array<int, kGraphLabelKinds> timesKeys = kDefaults;
    // Entry 6 is the key labels' style, so the wizard opens on them with a face other than the
    // first.
    timesKeys[6] = times | 14;
    struct Case {
        const char* what;
        std::array<int, kGraphLabelKinds> before;
        int row, points;
        const char* golden;
    };
    const Case cases[] = {
        {"the bold header in the first face", kDefaults, kHeader, 28, "GRPARM(BOLD) HEADER 28\n"},
        {"key labels in another face", timesKeys, kKeyLabels, 20, "GRPARM(FONT=\"Times\") KEYLABELS 20\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStyles(c.before);
        scope.window.text.clear();
        scope.window.Select(0, 0);
        RunScripted(
            [] {
                RunGrparmDialog();
                return 1;
            },
            [&](DialogDriver& d) {
                d.ListSelect("labels", {c.row});
                // A copy for the modal handler to capture by value, so that it holds no reference
                // to the case.
                const int points = c.points;
                WhenModal([points](QWidget* modal) {
                    auto* fonts = qobject_cast<QFontDialog*>(modal);
                    if (!fonts) return;
                    QFont font = fonts->currentFont();
                    font.setPointSize(points);
                    fonts->setCurrentFont(font);
                    static_cast<QDialog*>(fonts)->accept();
                });
                d.Click("change");
                d.OK();
            });
        EXPECT_EQ(scope.window.text, c.golden);
        std::array<int, kGraphLabelKinds> chosen = c.before;
        const auto index = static_cast<std::size_t>(GraphLabelKinds()[static_cast<std::size_t>(c.row)].styleIndex);
        // Replaces the size byte and keeps style and face: the header's 0x118 with 28 points
        // becomes 0x11C, and Times 14 becomes Times 20.
        chosen[index] = (c.before[index] & ~0xFF) | c.points;
        EXPECT_EQ(StylesAfter(c.before, scope.window.text), chosen);
    }
}

}  // namespace
