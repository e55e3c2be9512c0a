#include "wizards/createwizard.h"

#include "wizards/wizardbase.h"
#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datedialog.h"
#include "wizards/wizardtext.h"

namespace {

enum CreateItem {
    kName = 4, kKind = 6, kStart = 9, kStartSpin = 10, kEnd = 11, kEndSpin = 12,
    kOnesFirst = 15, kOnesFirstSpin = 16, kOnesLast = 17, kOnesLastSpin = 18
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

// The kind offered first: the one chosen last.
struct CreateChoices {
    int kind = kCreateTrend;
};

const plat::DialogTemplate& CreateDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Data Creation", 250, 170,
        {Item(kItemDefaultButton, kClassButton, 190, 10, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 190, 30, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 80, 8, 3, "Create"),
         Item(kItemCombo, kClassComboBox, 10, 18, 120, 100, kName, ""),
         Item(kItemStatic, kClassStatic, 10, 36, 80, 8, 5, "As"),
         Item(kDropList, kClassComboBox, 10, 46, 120, 100, kKind, ""),
         Item(kItemStatic, kClassStatic, 10, 64, 145, 8, 7, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 10, 73, 145, 8, 8, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 10, 84, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 84, 9, 12, ItemControlId(kStartSpin)),
         Item(kItemEdit, kClassEdit, 85, 84, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 84, 9, 12, ItemControlId(kEndSpin)),
         Item(kItemStatic, kClassStatic, 10, 104, 160, 8, 13, "Start and End for 1.0 Value"),
         Item(kItemStatic, kClassStatic, 10, 113, 200, 8, 14, "(Can Leave Blank for Open-ended Range)"),
         Item(kItemEdit, kClassEdit, 10, 124, 60, 12, kOnesFirst, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 124, 9, 12, ItemControlId(kOnesFirstSpin)),
         Item(kItemEdit, kClassEdit, 85, 124, 60, 12, kOnesLast, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 124, 9, 12, ItemControlId(kOnesLastSpin))});
    return t;
}

class CreateDialogClass : public WizardDialogClass {
    int& rememberedKind = RememberedChoices<CreateChoices>().kind;
public:
    CreateDialogClass() : WizardDialogClass(18, nullptr, &CreateDialogTemplate()) {}

    void OnInit() override {
        FillSeriesNames(kName);
        FillComboBox(kKind, "Trend\nSeasonal\nTime-based Dummy\nRandom N(0,1)");
        SetComboIndex(kKind, rememberedKind);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = 0;
        ShowDummyItems();
        FocusItem(kName);
    }

    void ShowDummyItems() {
        const bool dummy = ComboIndex(kKind) == kCreateDummy;
        for (int item = 13; item <= 18; ++item) {
            EnableItem(item, dummy);
            ShowItem(item, dummy);
        }
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, kSpinOpenEnded);
            return 1;
        }
        if (message == plat::kMsgNotify && (item == kOnesFirstSpin || item == kOnesLastSpin)) {
            SpinRangeField(item, code, kSpinDefaultRange);
            return 1;
        }
        if (item == kKind) ShowDummyItems();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!CheckNewName(kName, 1)) return 0;
        const int kind = ComboIndex(kKind);
        if (kind == kCreateDummy) {
            std::int64_t first = kNoDate, last = kNoDate;
            const CalendarInfo& c = context.calendar;
            if (GetDateField(kOnesFirst, c, 1, kNoDate, &first, 0) < 0) return 0;
            if (GetDateField(kOnesLast, c, first == kNoDate ? 1 : first, kNoDate, &last, 0) < 0) return 0;
            // Both open would make a constant, not a dummy.
            if (first == kNoDate && last == kNoDate) {
                UICallbacks().Alert("Give the start or the end of the 1.0 values");
                FocusItem(kOnesFirst);
                return 0;
            }
        }
        if (kind == kCreateSeasonal && context.calendar.type != kCalPeriodsPerYear) {
            UICallbacks().Alert("Wizard can't create a seasonal dummy unless the work space\nis set for a 'years per period' seasonal. "
                  "If you haven't done so yet,\nrun the Calendar wizard to set this");
            FocusItem(kKind);
            return 0;
        }
        return 1;
    }

    std::string DateLabel(int item) {
        std::int64_t entry = kNoDate;
        if (GetDateField(item, context.calendar, 1, kNoDate, &entry, 0) != 0 || entry == kNoDate) return {};
        return TrimmedDateLabel(entry, context.calendar);
    }

    void OnClose() override {
        NewWizardArrays();
        const auto kind = static_cast<CreateKind>(ComboIndex(kKind));
        rememberedKind = kind;
        std::string name;
        GetNameField(kName, name, 1);
        WizardParameters->Add(name.c_str());
        ReadRangeParameters();
        if (kind != kCreateSeasonal) {
            WizardParameters->Add("=");
            WizardParameters->Add(CreateFormula(kind, DateLabel(kOnesFirst), DateLabel(kOnesLast)).c_str());
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(kind == kCreateSeasonal ? "SEASONAL" : "SET", nullptr, WizardParameters.get());
    }
};

}  // namespace

std::string CreateFormula(CreateKind kind, const std::string& first, const std::string& last) {
    switch (kind) {
        case kCreateTrend: return "T";
        case kCreateRandom: return "%RAN(1.0)";
        case kCreateDummy: {
            std::string formula;
            if (!first.empty()) formula = "T>=" + first;
            if (!first.empty() && !last.empty()) formula += ".AND.";
            if (!last.empty()) formula += "T<=" + last;
            return formula;
        }
        default: return {};
    }
}

void RunCreateDialog() {
    CreateDialogClass dialog;
    dialog.RunModal();
}
