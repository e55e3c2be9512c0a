// Dialogs from templates driven with the keyboard and the mouse.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/dialogbuilder.h"
#include "framework/fields.h"
#include "framework/uicallbacks.h"
#include "tests/gui/modal.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/guicall.h"

namespace {

// OK, Cancel, a name field, a number field with its up-down control, a check box, an
// automatic check box and a combo box, in a built template.
plat::DialogTemplate Fields() {
    // Every character counts as 6 pixels, so the sizes that Layout() derives from texts do not
    // change with the fonts installed.
    class Fixed : public DialogTextMeasure {
        int AverageCharWidth() override { return 6; }
        int PixelExtent(std::string_view t) override { return 6 * static_cast<int>(t.size()); }
    } measure;
    DialogBuilder b(&measure);
    // The order of these calls gives the item numbers in the trailing comments. The dialog and the
    // tests address items by them, so inserting an item shifts every number after it.
    b.AddItem(kDlgButton, kPlaceFixed, 0, "OK");                       // 1
    b.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");                   // 2
    b.AddItemWithData(kDlgEdit, 0, 16, 1);                             // 3
    b.AddItemWithData(kDlgEdit, 0, 8, 1);                              // 4
    b.AddItemWithData(kDlgUpDown, kPlaceAdjoin, 2, 1);                 // 5
    b.AddItem(kDlgCheckBox, 0, 0, "Plain");                            // 6
    b.AddItem(kDlgCombo, 0, 10, "");                                   // 7
    b.Layout();
    DialogBox rect;
    plat::DialogTemplate t = b.BuildTemplate(rect, "Fields");
    // Index 5 is item 6, "Plain". The copy is made after Layout(), so it carries the finished
    // position and width along and lies on the same rectangle as the original.
    plat::DialogItemTemplate automatic = t.items[5];
    // The low four bits select the button type. They are cleared first, because OR-ing onto the
    // old type would mix two types.
    automatic.style = (automatic.style & ~0xFu) | plat::kStyleAutoCheckBox;
    // Items after the two buttons have the control id 1000 plus their number, so the eighth item
    // must be 1008.
    automatic.id = 1008;
    automatic.text = "Automatic";
    t.items.push_back(automatic);  // 8
    return t;
}

class FieldsDialog : public EDialog {
public:
    // The count matches the items in the template, the one appended after BuildTemplate()
    // included.
    explicit FieldsDialog(const plat::DialogTemplate& t) : EDialog(8, nullptr, &t) {}
    void OnInit() override {
        FillComboBox(7, "one\ntwo\n");
        // Runs once the combo box is filled. A test that wants its own start values has to set it
        // before RunModal().
        if (init) init(*this);
    }
    int OnItemEvent(int item, int message, int code) override {
        // The up-down control steps field 4 by code between 0 and 10. The last argument, 3, is the
        // value an empty field receives.
        if (item == 5 && message == plat::kMsgNotify) StepIntegerField(5, 4, code, 0, 10, 3);
        // "Plain" does not toggle by itself, so the dialog does it on each event. Item 8 has the
        // automatic style and needs no branch here.
        if (item == 6) ToggleCheck(6);
        return 1;
    }
    // Counts each attempt, then reads the name before the number. A bad name returns at once, so
    // one attempt raises at most one complaint. A result of 0 keeps the dialog open.
    int Validate() override {
        ++validations;
        if (GetNameField(3, name, 1) != 0) return 0;
        return GetRealField(4, &number, 0, 100, 1) == 0;
    }
    std::function<void(FieldsDialog&)> init;
    std::string name;
    double number = 0;
    int validations = 0;
};

class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        InstallFrameworkCallbacks();
    }
    // Drops the Alert that CollectAlerts() may have put in, so that it does not reach the next
    // test.
    void TearDown() override { ResetUICallbacks(); }
    // Answers every alert with Enter and keeps its text.
    void CollectAlerts() {
        // Has to come after SetUp(), whose InstallFrameworkCallbacks() would otherwise replace it.
        // The handler returns at once, so no message box interrupts the keys being sent.
        UICallbacks().Alert = [](const char* text) { Alerts().push_back(text); };
        Alerts().clear();
    }
    // A static list lets the Alert handler work without captures. It outlives the single test,
    // which is why CollectAlerts() empties it.
    static std::vector<std::string>& Alerts() {
        static std::vector<std::string> alerts;
        return alerts;
    }
    template <class T>
    static T* Child(QWidget* dialog, int id) {
        // Looks up by control id, not by item number: the name field, item 3, is "item1003". The
        // result is null if no child has both that name and the type T.
        return dialog->findChild<T*>(QString("item%1").arg(id));
    }
};

TEST_F(DialogTest, IdentifiersOfItems) {
    FieldsDialog d(Fields());
    // The buttons keep their own numbers as ids, while the other items get 1000 added.
    EXPECT_EQ(d.ItemToControlId(1), 1);
    EXPECT_EQ(d.ItemToControlId(3), 1003);
    EXPECT_EQ(d.ControlIdToItem(1003), 3);
    EXPECT_EQ(d.ControlIdToItem(1), 1);
}

TEST_F(DialogTest, OkStaysOpenUntilTheFieldsAreGood) {
    CollectAlerts();
    FieldsDialog d(Fields());
    // Registered before RunModal(), which does not return until the dialog ends. The keys are sent
    // from inside that call.
    WhenModal([](QWidget* modal) {
        QTest::keyClicks(Child<QLineEdit>(modal, 1003), "two words");
        QTest::keyClick(modal, Qt::Key_Return);  // refused: blank within the name
        // The blanks around the name are dropped and the letters raised to capitals, giving
        // "GDP_2". Only a blank inside the name is an error.
        Child<QLineEdit>(modal, 1003)->setText("  gdp_2 ");
        Child<QLineEdit>(modal, 1004)->setText("150");
        QTest::keyClick(modal, Qt::Key_Return);  // refused: too large
        Child<QLineEdit>(modal, 1004)->setText("12.5");
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_EQ(d.RunModal(), 1);
    // One call for each Return: refused for the name, refused for 150 above the limit of 100, then
    // accepted with 12.5.
    EXPECT_EQ(d.validations, 3);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Blank within Name", "Value is too Large"}));
    EXPECT_EQ(d.name, "GDP_2");
    EXPECT_EQ(d.number, 12.5);
    EXPECT_EQ(d.focusItem, 4) << "the last complaint put the focus on its field";
}

TEST_F(DialogTest, EscapeAndTheCloseBoxCancel) {
    for (const bool escape : {true, false}) {
        FieldsDialog d(Fields());
        WhenModal([escape](QWidget* modal) {
            if (escape) QTest::keyClick(modal, Qt::Key_Escape);
            else modal->close();
        });
        // Both ways out give 0 without asking Validate(), so unfinished fields cannot hold the
        // dialog open.
        EXPECT_EQ(d.RunModal(), 0) << escape;
        EXPECT_EQ(d.validations, 0);
    }
}

TEST_F(DialogTest, UpDownStepsTheFieldWithinItsBounds) {
    FieldsDialog d(Fields());
    std::vector<QString> seen;
    // Starting at 9, the first step up reaches 10 and the second is held there. The cleared field
    // then shows 3 itself, not 3 less one step.
    d.init = [](FieldsDialog& self) { self.SetItemText(4, "9"); };
    WhenModal([&seen](QWidget* modal) {
        auto* up = Child<QWidget>(modal, 1005)->findChild<QToolButton*>("up");
        auto* down = Child<QWidget>(modal, 1005)->findChild<QToolButton*>("down");
        auto* field = Child<QLineEdit>(modal, 1004);
        QTest::mouseClick(up, Qt::LeftButton);
        seen.push_back(field->text());
        QTest::mouseClick(up, Qt::LeftButton);  // high bound 10
        seen.push_back(field->text());
        field->clear();
        QTest::mouseClick(down, Qt::LeftButton);  // empty: the empty value
        seen.push_back(field->text());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    d.RunModal();
    EXPECT_EQ(seen, (std::vector<QString>{"10", "10", "3"}));
}

TEST_F(DialogTest, ComboEntriesCheckBoxesAndButtonWidths) {
    FieldsDialog d(Fields());
    int comboCount = 0;
    bool plainAfterClick = false;
    int plainWidth = 0, automaticWidth = 0, templateWidth = 0;
    // The values are copied out while the dialog is open, because the widgets are looked up
    // through the modal window. They are compared after RunModal().
    WhenModal([&](QWidget* modal) {
        auto* dialog = static_cast<plat::TemplateDialog*>(modal);
        comboCount = Child<QComboBox>(modal, 1007)->count();
        auto* plain = Child<QCheckBox>(modal, 1006);
        QTest::mouseClick(plain, Qt::LeftButton);  // the dialog toggles it itself
        plainAfterClick = plain->isChecked();
        plainWidth = plain->width();
        automaticWidth = Child<QCheckBox>(modal, 1008)->width();
        // The template stores widths in dialog units, so cx has to be converted before it can be
        // compared with a widget's pixels.
        templateWidth = dialog->UnitsToPixelsX(dialog->ItemTemplate(1008)->cx);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    d.RunModal();
    EXPECT_EQ(comboCount, 3) << "a final newline adds an empty entry";
    EXPECT_TRUE(plainAfterClick);
    EXPECT_EQ(automaticWidth, templateWidth) << "an automatic check box keeps its template width";
    EXPECT_GT(plainWidth, 0);
}

TEST_F(DialogTest, DateFields) {
    CollectAlerts();
    CalendarInfo quarterly;
    quarterly.type = kCalPeriodsPerYear;
    // Four periods a year from 1990:1 as entry 1 make 1991:2 entry 4 + 2 = 6, and 1989:4 entry 0.
    quarterly.frequency = 4;
    quarterly.startYear = 1990;
    quarterly.startPeriod = 1;
    quarterly.calendarSet = 1;
    FieldsDialog d(Fields());
    struct Read {
        int result;
        std::int64_t entry;
    };
    std::vector<Read> reads;
    std::string normalised, clamped;
    WhenModal([&](QWidget* modal) {
        auto* field = Child<QLineEdit>(modal, 1004);
        const auto read = [&](const char* text, std::int64_t lowest, int required) {
            field->setText(text);
            // 99 is a marker none of the dates read here produces, so an untouched entry can be
            // told from a stored one.
            std::int64_t e = 99;
            // The result is 0 for a good date, 1 for an empty field that may be empty, and -1 for
            // a refusal, which also raises an alert.
            const int r = d.GetDateField(4, quarterly, lowest, kNoDate, &e, required);
            reads.push_back({r, e});
        };
        read("  ", kNoDate, 0);
        read("", kNoDate, 1);
        read("1991:2", kNoDate, 1);
        // Entry 0 lies below the lowest allowed entry 1, so the complaint is about the size and
        // not the form.
        read("1989:4", 1, 1);
        read("12", kNoDate, 1);  // a plain number is the entry itself
        read("1991:x", kNoDate, 1);
        field->setText("1991:2");
        d.CheckDateField(4, 1, quarterly, kNoDate, kNoDate, 1);
        normalised = field->text().toStdString();
        // Entry 50 is above the upper bound 8, so the field shows entry 8, the fourth quarter of
        // 1991.
        d.SetDateField(4, quarterly, 50, kNoDate, 8, 1);
        clamped = field->text().toStdString();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    d.RunModal();
    // Stops the test here if a read is missing, since the lines below index the vector.
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[0].result, 1);
    EXPECT_EQ(reads[0].entry, kNoDate);
    EXPECT_EQ(reads[1].result, -1);
    EXPECT_EQ(reads[2].result, 0);
    EXPECT_EQ(reads[2].entry, 6);
    EXPECT_EQ(reads[3].result, -1);
    EXPECT_EQ(reads[3].entry, 99) << "a refused date stores nothing";
    EXPECT_EQ(reads[4].entry, 12);
    EXPECT_EQ(reads[5].result, -1);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Illegal Date", "Date Too Small", "Illegal Date"}));
    EXPECT_EQ(d.focusItem, 4);
    EXPECT_EQ(normalised, "1991:03");
    EXPECT_EQ(clamped, "1991:04");
}

TEST_F(DialogTest, ValueFindTakesNaAndRefusesText) {
    CollectAlerts();
    double value = 0;
    WhenModal([](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>("item1004");
        QTest::keyClicks(field, "abc");
        QTest::keyClick(modal, Qt::Key_Return);  // refused, stays open
        field->setText("na");
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_EQ(RunValueFindDialog(&value), 1);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Ill-Formatted Number"}));
    // "na" counts as a valid answer with result 1. The value is tested with IsMissingValue()
    // instead of being compared with a number.
    EXPECT_TRUE(IsMissingValue(value));
    WhenModal([](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>("item1004"), "-2.5");
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_EQ(RunValueFindDialog(&value), 1);
    EXPECT_EQ(value, -2.5);
}

}  // namespace
