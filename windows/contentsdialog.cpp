// The contents dialog of the data lists ("List Which Series"): which series a list shows
// and in which order.
#include <cmath>

#include "framework/dialog.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datalist.h"

namespace {

constexpr int kNameTest = 4, kPattern = 5, kCommentTest = 6, kWords = 7;
constexpr int kFrequency = 9, kStartTest = 10, kStartYear = 11, kEndTest = 12, kEndYear = 13, kSort = 15;
const char* const kFrequencies[] = {"All", "Monthly", "Quarterly", "Annual", "Daily", "Weekly"};
const char* const kSorts[] = {"None", "Name", "Frequency", "Comments"};

constexpr auto& Item = NumberedDialogItem;

const plat::DialogTemplate& ContentsTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "List Which Series", 250, 150,
        {Item(kItemDefaultButton, kClassButton, 50, 130, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 150, 130, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 8, 6, 120, 8, 3, "Filters to Show Only"),
         Item(kItemCheckBox, kClassButton, 8, 20, 100, 10, kNameTest, "Names which match"),
         Item(kItemEdit, kClassEdit, 112, 18, 80, 12, kPattern, ""),
         Item(kItemCheckBox, kClassButton, 8, 36, 100, 10, kCommentTest, "Comments which include"),
         Item(kItemEdit, kClassEdit, 112, 34, 130, 12, kWords, ""),
         Item(kItemStatic, kClassStatic, 8, 54, 60, 8, 8, "Frequency"),
         Item(kItemCombo, kClassComboBox, 112, 52, 80, 80, kFrequency, ""),
         Item(kItemCheckBox, kClassButton, 8, 72, 100, 10, kStartTest, "Start Year <= "),
         Item(kItemEdit, kClassEdit, 112, 70, 40, 12, kStartYear, ""),
         Item(kItemCheckBox, kClassButton, 8, 88, 100, 10, kEndTest, "End Year >= "),
         Item(kItemEdit, kClassEdit, 112, 86, 40, 12, kEndYear, ""),
         Item(kItemStatic, kClassStatic, 8, 108, 60, 8, 14, "Sort Order"),
         Item(kItemCombo, kClassComboBox, 112, 106, 80, 80, kSort, "")});
    return t;
}

template <std::size_t N>
int ChoiceOf(const std::string& text, const char* const (&choices)[N], int fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == choices[i]) return static_cast<int>(i);
    return fallback;
}

class ContentsDialogClass : public EDialog {
public:
    explicit ContentsDialogClass(ListFilter& filter) : EDialog(15, nullptr, &ContentsTemplate()), filter_(filter) {}

    void OnInit() override {
        const ContentsDialogMemory& m = RememberedContents();
        SetCheck(kNameTest, filter_.nameTest);
        SetItemText(kPattern, filter_.pattern);
        SetCheck(kCommentTest, filter_.commentTest);
        SetItemText(kWords, filter_.words);
        for (const char* f : kFrequencies) AddComboEntry(kFrequency, f);
        SetItemText(kFrequency, kFrequencies[m.frequencyChoice]);
        SetCheck(kStartTest, m.startTest);
        if (m.startTest) SetItemTextf(kStartYear, "%ld", static_cast<long>(m.startYear));
        SetCheck(kEndTest, m.endTest);
        if (m.endTest) SetItemTextf(kEndYear, "%ld", static_cast<long>(m.endYear));
        for (const char* s : kSorts) AddComboEntry(kSort, s);
        SetItemText(kSort, kSorts[m.sortOrder]);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message != plat::kMsgCommand) return 1;
        if (code == plat::kNotifyClicked && (item == kNameTest || item == kCommentTest || item == kStartTest || item == kEndTest))
            ToggleCheck(item);
        if (code == plat::kNotifyEditChange) {
            // Typing in a field ticks the test in front of it; emptying it clears the test.
            const int box = item == kPattern ? kNameTest : item == kWords ? kCommentTest
                          : item == kStartYear ? kStartTest : item == kEndYear ? kEndTest : 0;
            if (box) SetCheck(box, ItemText(item).empty() ? 0 : 1);
        }
        return 1;
    }

    int Validate() override {
        double start = 0, end = 0;
        if (IsChecked(kStartTest) && GetRealField(kStartYear, &start, 1, 32767, 1) != 0) return 0;
        if (IsChecked(kEndTest) && GetRealField(kEndYear, &end, 1, 32767, 1) != 0) return 0;
        ListFilter copy = filter_;
        ContentsDialogMemory& m = RememberedContents();
        copy.words = ItemText(kWords, 255);
        copy.pattern = ItemText(kPattern, 16);
        copy.nameTest = IsChecked(kNameTest) != 0;
        copy.commentTest = IsChecked(kCommentTest) != 0;
        copy.startTest = m.startTest = IsChecked(kStartTest) != 0;
        if (copy.startTest) copy.startYear = m.startYear = static_cast<int>(std::trunc(start));
        copy.endTest = m.endTest = IsChecked(kEndTest) != 0;
        if (copy.endTest) copy.endYear = m.endYear = static_cast<int>(std::trunc(end));
        copy.sortOrder = m.sortOrder = ChoiceOf(ItemText(kSort), kSorts, m.sortOrder);
        m.frequencyChoice = ChoiceOf(ItemText(kFrequency), kFrequencies, 0);
        copy.frequencyTest = m.frequencyChoice != 0;
        if (copy.frequencyTest) copy.frequency = FilterFrequency(m.frequencyChoice);
        filter_ = copy;
        return 1;
    }

private:
    ListFilter& filter_;
};

}  // namespace

ContentsDialogMemory& RememberedContents() {
    static ContentsDialogMemory memory;
    return memory;
}

int RunContentsDialog(ListFilter& filter) {
    ContentsDialogClass dialog(filter);
    return dialog.RunModal();
}
