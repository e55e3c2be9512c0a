// Dialogs written as tables: the items a table makes (labels, numbers, names, kinds), and a
// dialog made from one, worked as a user works it: its show and enable rules after each
// change, its check boxes, and its layout (no overlaps, labels over or beside their
// fields, panes of one place in one room, the buttons in a row under the rest).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/guicall.h"
#include "tests/gui/modal.h"

namespace {

using dlg::Kind;
using dlg::Place;

enum { kReset = 3, kShape = 5, kRadius = 7, kWidth = 9, kHeight = 11, kFill = 12, kColour = 14, kNotes = 16, kPick = 17 };

dlg::DialogFragment NotesField(int item) {
    return {{{item, Kind::MultiLineEdit, "Notes", "notes", dlg::Width(100), dlg::Height(30)},
             {item + 1, Kind::Button, "...", "pick", Place::Beside}}};
}

const dlg::DialogTable& Shapes() {
    static const dlg::DialogTable t(
        "Shapes", {{kShape, Kind::Drop, "Shape", "shape"},
                   dlg::Pane(1, dlg::ShowWhen(kShape, {0})),
                   {kRadius, Kind::Edit, "Radius", "radius"},
                   dlg::Pane(1, dlg::ShowWhen(kShape, {1})),
                   {kWidth, Kind::Edit, "Width", "width"},
                   {kHeight, Kind::Edit, "Height", "height", Place::LabelBeside},
                   dlg::EndPane(),
                   {kFill, Kind::Check, "Fill", "fill"},
                   {kColour, Kind::Drop, "Colour", "colour", Place::LabelBeside, dlg::EnableWhen(kFill, {1})},
                   dlg::NextColumn(),
                   {NotesField(kNotes), dlg::ShowWhen(kFill, {1})},
                   {kReset, Kind::Button, "Reset", "reset", Place::ButtonRow}});
    return t;
}

TEST(DialogTable, MakesLabelsFieldsAndButtonsWithTheirNumbersAndNames) {
    const dlg::DialogTable& t = Shapes();
    EXPECT_EQ(t.ItemCount(), kPick);
    struct Expected {
        int item;
        const char* name;
        std::uint16_t atom;  // 0 for a class of our own
        const char* text;
    };
    const std::vector<Expected> expected = {
        {1, "ok", plat::kClassButton, "OK"},
        {2, "cancel", plat::kClassButton, "Cancel"},
        {kReset, "reset", plat::kClassButton, "Reset"},
        {4, "shapeLabel", plat::kClassStatic, "Shape"},
        {kShape, "shape", plat::kClassComboBox, ""},
        {6, "radiusLabel", plat::kClassStatic, "Radius"},
        {kRadius, "radius", plat::kClassEdit, ""},
        {10, "heightLabel", plat::kClassStatic, "Height"},
        {kFill, "fill", plat::kClassButton, "Fill"},
        {15, "notesLabel", plat::kClassStatic, "Notes"},
        {kNotes, "notes", plat::kClassEdit, ""},
        {kPick, "pick", plat::kClassButton, "..."},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(t.ItemOf(e.name), e.item);
        const auto& items = t.Template().items;
        const auto at = std::find_if(items.begin(), items.end(),
                                     [&](const plat::DialogItemTemplate& i) { return i.id == ItemControlId(e.item); });
        ASSERT_NE(at, items.end());
        EXPECT_EQ(at->classAtom, e.atom);
        EXPECT_EQ(at->text, e.text);
    }
    EXPECT_EQ(t.ItemOf("none"), 0);
    // The controls come in the order of their numbers (the Tab key's order).
    const auto& items = t.Template().items;
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                               [](const plat::DialogItemTemplate& a, const plat::DialogItemTemplate& b) { return a.id < b.id; }));
    // Rows of a pane and of a fragment take its rules, a label its field's.
    EXPECT_EQ(t.FieldOf(kHeight)->rules.size(), 1u);
    EXPECT_EQ(t.FieldOf(kPick)->rules.size(), 1u);
    EXPECT_EQ(t.FieldOf(kColour)->rules.size(), 1u);
    EXPECT_EQ(t.FieldOf(13)->rules.size(), 1u);
    EXPECT_TRUE(t.FieldOf(kFill)->rules.empty());
}

// The owner centres a dialog by its size before it shows: the layout has given it by then.
TEST(DialogTable, HasItsSizeBeforeItShows) {
    const plat::TemplateDialog dialog(Shapes().Template(), nullptr);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_GT(dialog.minimumWidth(), 0);
    EXPECT_EQ(dialog.size(), dialog.minimumSize());
    EXPECT_EQ(dialog.size(), dialog.maximumSize());
}

class ShapesDialog : public EDialog {
public:
    ShapesDialog() : EDialog(Shapes()) {}
    void OnInit() override {
        FillComboBox(kShape, "Circle\nRectangle");
        FillComboBox(kColour, "Red\nBlue");
        if (auto* shape = qobject_cast<QComboBox*>(window->Control(ItemControlId(kShape)))) shape->setCurrentIndex(0);
    }
    int OnItemEvent(int item, int, int) override {
        if (item == kFill) fillSeen = IsChecked(kFill);
        return 1;
    }
    int fillSeen = -1;
};

QWidget* ItemWidget(QWidget* dialog, int item) {
    return dialog->findChild<QWidget*>(QString("item%1").arg(ItemControlId(item)));
}
QRect Box(QWidget* dialog, int item) {
    QWidget* w = ItemWidget(dialog, item);
    return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size());
}

// No two shown items share a pixel, and the buttons lie under everything else.
void ExpectLaidOut(QWidget* dialog) {
    std::vector<std::pair<int, QRect>> shown;
    for (int item = 1; item <= kPick; ++item)
        if (QWidget* w = ItemWidget(dialog, item); w && w->isVisible()) shown.emplace_back(item, Box(dialog, item));
    for (std::size_t a = 0; a < shown.size(); ++a) {
        EXPECT_TRUE(dialog->rect().contains(shown[a].second)) << "item " << shown[a].first << " is clipped";
        for (std::size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(shown[a].second.intersects(shown[b].second)) << "items " << shown[a].first << " and " << shown[b].first;
    }
    for (const auto& [item, box] : shown)
        if (item > kReset) EXPECT_LT(box.bottom(), Box(dialog, 1).top()) << "item " << item;
}

// A row below the columns lies across the dialog over the buttons; hidden, it gives its room
// back and the dialog shrinks to the columns again.
TEST(DialogTable, ARowBelowTheColumnsTakesRoomOnlyWhileItShows) {
    static const dlg::DialogTable t("Below", {{4, Kind::Edit, "Left", "left"},
                                              dlg::NextColumn(),
                                              {6, Kind::Edit, "Right", "right"},
                                              {7, Kind::Edit, "", "wide", Place::Below, dlg::Width(300)}});
    plat::TemplateDialog dialog(t.Template(), nullptr);
    QWidget* wide = ItemWidget(&dialog, 7);
    ASSERT_NE(wide, nullptr);
    const QSize with = dialog.size();
    EXPECT_GT(Box(&dialog, 7).top(), Box(&dialog, 4).bottom());
    EXPECT_GT(Box(&dialog, 7).top(), Box(&dialog, 6).bottom());
    EXPECT_LT(Box(&dialog, 7).bottom(), Box(&dialog, 1).top());
    wide->hide();
    dialog.layout()->activate();
    EXPECT_LT(dialog.height(), with.height());
    EXPECT_LT(Box(&dialog, 4).bottom(), Box(&dialog, 1).top());
    wide->show();
    dialog.layout()->activate();
    EXPECT_EQ(dialog.size(), with);
}

TEST(DialogTable, AppliesItsRulesAfterEveryChangeAndLaysItsItemsOut) {
    plat::StartGuiCalls();
    ShapesDialog dialog;
    WhenModal([&](QWidget* modal) {
        QApplication::processEvents();
        const auto shown = [&](int item) { return ItemWidget(modal, item)->isVisible(); };
        const auto enabled = [&](int item) { return ItemWidget(modal, item)->isEnabled(); };
        // The circle: its radius, no width; no fill, so the colour is greyed with its label
        // and the notes are hidden.
        EXPECT_TRUE(shown(kRadius) && shown(6));
        EXPECT_FALSE(shown(kWidth) || shown(8) || shown(kHeight));
        EXPECT_TRUE(shown(kColour) && !enabled(kColour) && !enabled(13));
        EXPECT_FALSE(shown(kNotes) || shown(kPick) || shown(15));
        ExpectLaidOut(modal);
        // Labels over their fields, or beside them on their line.
        EXPECT_LE(Box(modal, 4).bottom(), Box(modal, kShape).top());
        EXPECT_LT(Box(modal, 13).right(), Box(modal, kColour).left());
        EXPECT_TRUE(Box(modal, 13).center().y() >= Box(modal, kColour).top() &&
                    Box(modal, 13).center().y() <= Box(modal, kColour).bottom());
        // The buttons: the dialog's own on the left, OK then Cancel on the right.
        EXPECT_LT(Box(modal, kReset).right(), Box(modal, 1).left());
        EXPECT_LT(Box(modal, 1).right(), Box(modal, 2).left());
        const QSize size = modal->size();

        // A click checks the box before the dialog hears of it; its rules follow.
        qobject_cast<QCheckBox*>(ItemWidget(modal, kFill))->click();
        EXPECT_EQ(dialog.fillSeen, 1);
        EXPECT_TRUE(enabled(kColour) && enabled(13));
        EXPECT_TRUE(shown(kNotes) && shown(kPick) && shown(15));
        // The rectangle's pane takes the circle's place; the dialog keeps its size.
        auto* shape = qobject_cast<QComboBox*>(ItemWidget(modal, kShape));
        shape->setCurrentIndex(1);
        emit shape->activated(1);
        QApplication::processEvents();
        EXPECT_FALSE(shown(kRadius) || shown(6));
        EXPECT_TRUE(shown(kWidth) && shown(kHeight) && enabled(kWidth));
        EXPECT_EQ(Box(modal, 8).topLeft(), Box(modal, 6).topLeft());
        EXPECT_EQ(modal->size(), size);
        ExpectLaidOut(modal);
        // The "..." button is narrow, at the top of the notes beside it.
        EXPECT_LT(Box(modal, kPick).width(), Box(modal, kNotes).width() / 2);
        EXPECT_EQ(Box(modal, kPick).top(), Box(modal, kNotes).top());
        qobject_cast<QPushButton*>(ItemWidget(modal, 2))->click();
    });
    EXPECT_EQ(dialog.RunModal(), 0);
}

}  // namespace
