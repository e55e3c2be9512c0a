// The contents dialog of the data lists ("List Which Series"): which series a list shows
// and in which order.
#include <cmath>

#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datalist.h"

namespace {

constexpr int kNameTest = 4, kPattern = 5, kCommentTest = 6, kWords = 7;
constexpr int kFrequency = 9, kStartTest = 10, kStartYear = 11, kEndTest = 12, kEndYear = 13, kSort = 15;
// The position of an entry is its stored value: frequencyChoice indexes this array and goes to
// FilterFrequency, and 0 (All) means no frequency test. Reordering changes what a remembered
// choice means.
const char* const kFrequencies[] = {"All", "Monthly", "Quarterly", "Annual", "Daily", "Weekly"};
// Indexed by sortOrder, in the remembered settings and in the filter alike.
const char* const kSorts[] = {"None", "Name", "Frequency", "Comments"};

const dlg::DialogTable& ContentsTable() {
    using dlg::Kind;
    using dlg::Place;
    static const dlg::DialogTable t(
        "List Which Series",
        {{3, Kind::Label, "Filters to Show Only", "heading"},
         {kNameTest, Kind::Check, "Names which match", "nameTest", dlg::Width(100)},
         {kPattern, Kind::Edit, "", "pattern", Place::Beside, dlg::Width(80)},
         {kCommentTest, Kind::Check, "Comments which include", "commentTest", dlg::Width(100)},
         {kWords, Kind::Edit, "", "words", Place::Beside, dlg::Width(130)},
         {kFrequency, Kind::Combo, "Frequency", "frequency", Place::LabelBeside, dlg::LabelWidth(100), dlg::Width(80)},
         {kStartTest, Kind::Check, "Start Year <= ", "startTest", dlg::Width(100)},
         {kStartYear, Kind::Edit, "", "startYear", Place::Beside, dlg::Width(40)},
         {kEndTest, Kind::Check, "End Year >= ", "endTest", dlg::Width(100)},
         {kEndYear, Kind::Edit, "", "endYear", Place::Beside, dlg::Width(40)},
         {kSort, Kind::Combo, "Sort Order", "sort", Place::LabelBeside, dlg::LabelWidth(100), dlg::Width(80)}});
    return t;
}

// Turns a combo's text back into its index by exact comparison; text that matches no entry gives
// the fallback.
template <std::size_t N>
int ChoiceOf(const std::string& text, const char* const (&choices)[N], int fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == choices[i]) return static_cast<int>(i);
    return fallback;
}

// Works on the caller's filter by reference but writes it in Validate alone, once the ticked year
// fields have been accepted.
class ContentsDialogClass : public EDialog {
public:
    explicit ContentsDialogClass(ListFilter& filter) : EDialog(ContentsTable()), filter_(filter) {}

    void OnInit() override {
        // The name and comment tests come from the filter passed in, while years, frequency and
        // sort order come from the settings last accepted, whichever filter they were for.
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
        if (code == plat::kNotifyEditChange) {
            // Typing in a field ticks the test in front of it; emptying it clears the test.
            const int box = item == kPattern ? kNameTest : item == kWords ? kCommentTest
                          : item == kStartYear ? kStartTest : item == kEndYear ? kEndTest : 0;
            // Other controls map to 0, which stands for no box, so their edit notices change
            // nothing.
            if (box) SetCheck(box, ItemText(item).empty() ? 0 : 1);
        }
        return 1;
    }

    int Validate() override {
        double start = 0, end = 0;
        // Both years are read before anything is stored, so a refused year leaves the filter and
        // the remembered settings as they were. An unticked test skips its field, whatever that
        // holds.
        if (IsChecked(kStartTest) && GetRealField(kStartYear, &start, 1, 32767, 1) != 0) return 0;
        if (IsChecked(kEndTest) && GetRealField(kEndYear, &end, 1, 32767, 1) != 0) return 0;
        ListFilter copy = filter_;
        ContentsDialogMemory& m = RememberedContents();
        copy.words = ItemText(kWords, 255);
        copy.pattern = ItemText(kPattern, 16);
        copy.nameTest = IsChecked(kNameTest) != 0;
        copy.commentTest = IsChecked(kCommentTest) != 0;
        copy.startTest = m.startTest = IsChecked(kStartTest) != 0;
        // A year typed as 1990.7 becomes 1990. With the test off, the earlier year stays stored in
        // both places.
        if (copy.startTest) copy.startYear = m.startYear = static_cast<int>(std::trunc(start));
        copy.endTest = m.endTest = IsChecked(kEndTest) != 0;
        if (copy.endTest) copy.endYear = m.endYear = static_cast<int>(std::trunc(end));
        // Unmatched text keeps the last sort order, whereas an unmatched frequency below falls
        // back to All.
        copy.sortOrder = m.sortOrder = ChoiceOf(ItemText(kSort), kSorts, m.sortOrder);
        m.frequencyChoice = ChoiceOf(ItemText(kFrequency), kFrequencies, 0);
        copy.frequencyTest = m.frequencyChoice != 0;
        // With All chosen the filter keeps its old frequency and just has the test turned off.
        if (copy.frequencyTest) copy.frequency = FilterFrequency(m.frequencyChoice);
        filter_ = copy;
        return 1;
    }

private:
    ListFilter& filter_;
};

}  // namespace

ContentsDialogMemory& RememberedContents() {
    // One memory for the whole run, shared by all uses of the dialog and created on the first
    // call.
    static ContentsDialogMemory memory;
    return memory;
}

int RunContentsDialog(ListFilter& filter) {
    ContentsDialogClass dialog(filter);
    return dialog.RunModal();
}
