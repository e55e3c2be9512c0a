/*
 * One dialog creates a series by writing either SET with a formula or SEASONAL with just a name
 * and a range. The position in the "As" list is used directly as a CreateKind, and that kind
 * decides what Validate checks and what OnClose writes. OnClose turns the dates of the 1.0 values
 * into labels, and CreateFormula builds the formula from the kind and those labels without
 * touching the dialog.
 */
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
    kName = 4, kKind = 6, kStartSpin = 10, kEndSpin = 12,
    kOnesFirst = 15, kOnesFirstSpin = 16, kOnesLast = 17, kOnesLastSpin = 18
};

// The kind offered first: the one chosen last.
struct CreateChoices {
    int kind = kCreateTrend;
};

const dlg::DialogTable& CreateDialogTable() {
    using dlg::Kind;
    // The arguments of RangeGroup fix the item numbers: 7 puts the spins of the main range at 10
    // and 12, and 13 gives the items 15 to 18 of the 1.0 range.
    static const dlg::DialogTable t(
        "Data Creation",
        {{kName, Kind::Combo, "Create", "name", dlg::Width(120)},
         {kKind, Kind::Drop, "As", "kind", dlg::Width(120)},
         {RangeGroup(7)},
         // The range of the 1.0 values only for a dummy.
         {RangeGroup(13, "Start and End for 1.0 Value", "(Can Leave Blank for Open-ended Range)", "onesFirst",
                     "onesLast"),
          dlg::ShowWhen(kKind, {kCreateDummy})}});
    return t;
}

class CreateDialogClass : public WizardDialogClass {
    // A reference into the remembered choices, so the assignment in OnClose is what the next
    // dialog starts with.
    int& rememberedKind = RememberedChoices<CreateChoices>().kind;
public:
    CreateDialogClass() : WizardDialogClass(CreateDialogTable()) {}

    void OnInit() override {
        FillSeriesNames(kName);
        // The order must be that of CreateKind, because OnClose casts the position to it.
        FillComboBox(kKind, "Trend\nSeasonal\nTime-based Dummy\nRandom N(0,1)");
        SetComboIndex(kKind, rememberedKind);
        seriesItem = 0;
        FocusItem(kName);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            // The two ranges spin by different rules, so both are handled here and no event is
            // passed on to the base class.
            SpinRangeField(item, code, kSpinOpenEnded);
            return 1;
        }
        if (message == plat::kMsgNotify && (item == kOnesFirstSpin || item == kOnesLastSpin)) {
            SpinRangeField(item, code, kSpinDefaultRange);
            return 1;
        }
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!CheckNewName(kName, 1)) return 0;
        const int kind = ComboIndex(kKind);
        if (kind == kCreateDummy) {
            // kNoDate stays in place when a field is blank, which is how an open side is told from
            // a given date below.
            std::int64_t first = kNoDate, last = kNoDate;
            const CalendarInfo& c = context.calendar;
            if (GetDateField(kOnesFirst, c, 1, kNoDate, &first, 0) < 0) return 0;
            // A given first date becomes the lower bound of the last one: with first at entry 20,
            // a last date at entry 12 is refused. With first left open the bound is 1.
            if (GetDateField(kOnesLast, c, first == kNoDate ? 1 : first, kNoDate, &last, 0) < 0) return 0;
            // Both open would make a constant, not a dummy.
            if (first == kNoDate && last == kNoDate) {
                UICallbacks().Alert("Give the start or the end of the 1.0 values");
                FocusItem(kOnesFirst);
                return 0;
            }
        }
        // Seasonal dummies need a number of periods per year, which only this calendar type
        // supplies.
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
        // A blank or unreadable field gives an empty label, which CreateFormula takes as an open
        // side.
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
        // SEASONAL gets the name and range alone. For SET the "=" and the formula follow as
        // further parameters, so they must be added after the range.
        if (kind != kCreateSeasonal) {
            WizardParameters->Add("=");
            WizardParameters->Add(CreateFormula(kind, DateLabel(kOnesFirst), DateLabel(kOnesLast)).c_str());
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(kind == kCreateSeasonal ? "SEASONAL" : "SET", nullptr, WizardParameters.get());
    }
};

}  // namespace

// For a dummy with the labels A and B the result is T>=A.AND.T<=B; with B alone it is T<=B. Two
// empty labels would give an empty formula, which Validate prevents. The labels are ignored for a
// trend and for random draws, and the seasonal kind has no formula.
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
