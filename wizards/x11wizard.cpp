#include "wizards/x11wizard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "wizards/wizardbase.h"
#include "core/missing.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"
#include "tsstats/x11.h"

namespace {

enum X11Item {
    kSeries = 4, kAdjusted = 6, kFactors = 8, kPrefactor = 10, kStart = 13, kStartSpin = 14, kEnd = 15, kEndSpin = 16,
    kMode = 18, kLevel = 20, kGraduate = 21, kLower = 23, kUpper = 25, kTradingDay = 26, kEaster = 27, kLaborDay = 28,
    kThanksgiving = 29, kCritical = 31
};

// What the wizard keeps from run to run (the boxes and limits come from the last X11 run).
struct X11Choices {
    int mode = 0, level = 0;
    double critical = MissingValue;
};

// The X11 limits when none is given: written only when the fields say otherwise.
constexpr double kDefaultLower = 1.5, kDefaultUpper = 2.5;

constexpr std::uint32_t kDropList = 0x50210003;
constexpr auto& Item = NumberedDialogItem;

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

class X11DialogClass : public WizardDialogClass {
    X11Choices& remembered = RememberedChoices<X11Choices>();  // as the last OK left them
public:
    X11DialogClass() : WizardDialogClass(31, nullptr, &X11DialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kSeries);
        FillSeriesNames(kAdjusted);
        FillSeriesNames(kFactors);
        FillOptionalSeries(kPrefactor);
        FillComboBox(kMode, "Multiplicative\nAdditive\nLog Additive\nPseudo-Additive");
        SetComboIndex(kMode, remembered.mode);
        FillComboBox(kLevel, "None\nShort\nStandard\nLong\nFull");
        SetComboIndex(kLevel, remembered.level);
        const x11::LastSettings& last = context.lastX11;
        SetCheck(kGraduate, last.graduate);
        SetCheck(kTradingDay, last.tradingDayApplied);
        SetCheck(kEaster, last.easter != 0);
        SetCheck(kLaborDay, last.laborDay != 0);
        SetCheck(kThanksgiving, last.thanksgiving != 0);
        SetItemText(kLower, FormattedNumber("%4.1lf", last.lower));
        SetItemText(kUpper, FormattedNumber("%4.1lf", last.upper));
        SetItemText(kCritical, IsValidValue(remembered.critical) ? FormattedNumber("%4.1lf", remembered.critical) : "");
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kSeries;
        FocusItem(kSeries);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        if (item == kGraduate || (item >= kTradingDay && item <= kThanksgiving)) ToggleCheck(item);
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kSeries)) return 0;
        // The preliminary factors are a series the X11 instruction reads by name.
        std::string prefactor = Trimmed(ItemText(kPrefactor, 255));
        for (char& c : prefactor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!prefactor.empty() && !LookupSeriesName(prefactor.c_str())) {
            if (window) window->SelectAllText(ItemToControlId(kPrefactor));
            FocusItem(kPrefactor);
            return 0;
        }
        if (!CheckNewName(kAdjusted, 0) || !CheckNewName(kFactors, 0)) return 0;
        if (IsChecked(kGraduate)) {
            double lower = 0, upper = 0;
            if (GetRealField(kLower, &lower, 0, kNoBound, 1) < 0) return 0;
            if (GetRealField(kUpper, &upper, lower, kNoBound, 1) < 0) return 0;
        }
        double critical = 0;
        return GetRealField(kCritical, &critical, 0, kNoBound, 0) >= 0;
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        InstructionText options("X11");
        static const char* const kModes[] = {"MULT", "ADDITIVE", "LOGADD", "PSEUDOADD"};
        static const char* const kLevels[] = {"NONE", "SHORT", "STANDARD", "LONG", "FULL"};
        remembered.mode = std::clamp(ComboIndex(kMode), 0, 3);
        remembered.level = std::clamp(ComboIndex(kLevel), 0, 4);
        options.Choice("MODE", kModes[remembered.mode]);
        options.Choice("PRINT", kLevels[remembered.level]);
        const std::string prefactor = Trimmed(ItemText(kPrefactor, 255));
        if (!prefactor.empty()) options.Value("PREFACTOR", prefactor);
        AddNameOption(options, kFactors, "FACTORS");
        AddNameOption(options, kAdjusted, "ADJUSTED");
        if (!IsChecked(kGraduate)) {
            options.SwitchOff("GRADUATE");
        } else {
            // The limits shown are those of the last run; they are written when they are
            // not the instruction's own.
            double lower = kDefaultLower, upper = kDefaultUpper;
            if (GetRealField(kLower, &lower, 0, kNoBound, 1) == 0 && lower != kDefaultLower)
                options.Real("LOWER", lower);
            if (GetRealField(kUpper, &upper, 0, kNoBound, 1) == 0 && upper != kDefaultUpper)
                options.Real("UPPER", upper);
        }
        if (IsChecked(kTradingDay)) options.Choice("TRADEDAY", "APPLY");
        if (IsChecked(kEaster)) options.Integer("EASTER", 21);
        if (IsChecked(kLaborDay)) options.Integer("LABORDAY", 8);
        if (IsChecked(kThanksgiving)) options.Integer("THANKSGIVING", -1);
        double critical = 0;
        if (GetRealField(kCritical, &critical, 0, kNoBound, 0) == 0) {
            remembered.critical = critical;
            options.Real("CRITICAL", critical);
        } else {
            remembered.critical = MissingValue;
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

}  // namespace

const plat::DialogTemplate& X11DialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "X11 Adjustment", 310, 236,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 190, 214, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 250, 214, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 8, 140, 8, 3, "Series to Adjust"),
             Item(kDropList, kClassComboBox, 10, 18, 140, 100, kSeries, ""),
             Item(kItemStatic, kClassStatic, 10, 36, 140, 8, 5, "Adjusted Series (Output)"),
             Item(kItemCombo, kClassComboBox, 10, 46, 140, 100, kAdjusted, ""),
             Item(kItemStatic, kClassStatic, 10, 64, 140, 8, 7, "Seasonal Factors (Output)"),
             Item(kItemCombo, kClassComboBox, 10, 74, 140, 100, kFactors, ""),
             Item(kItemStatic, kClassStatic, 10, 92, 140, 8, 9, "Preliminary Factors (Input)"),
             Item(kItemCombo, kClassComboBox, 10, 102, 140, 100, kPrefactor, "")},
            RangeTemplateItems(10, 122, 11),
            {Item(kItemStatic, kClassStatic, 165, 8, 135, 8, 17, "Adjustment Mode"),
             Item(kDropList, kClassComboBox, 165, 18, 135, 100, kMode, ""),
             Item(kItemStatic, kClassStatic, 165, 36, 135, 8, 19, "Output Level"),
             Item(kDropList, kClassComboBox, 165, 46, 135, 100, kLevel, ""),
             Item(kItemCheckBox, kClassButton, 165, 66, 135, 10, kGraduate, "Graduate Extremes?"),
             Item(kItemStatic, kClassStatic, 175, 82, 25, 8, 22, "Lower"),
             Item(kItemEdit, kClassEdit, 200, 80, 30, 12, kLower, ""),
             Item(kItemStatic, kClassStatic, 238, 82, 25, 8, 24, "Upper"),
             Item(kItemEdit, kClassEdit, 264, 80, 30, 12, kUpper, ""),
             Item(kItemCheckBox, kClassButton, 165, 100, 135, 10, kTradingDay, "Trading Day Adjustment?"),
             Item(kItemCheckBox, kClassButton, 165, 114, 135, 10, kEaster, "Easter Adjustment?"),
             Item(kItemCheckBox, kClassButton, 165, 128, 135, 10, kLaborDay, "Labor Day Adjustment?"),
             Item(kItemCheckBox, kClassButton, 165, 142, 135, 10, kThanksgiving, "Thanksgiving Adjustment?"),
             Item(kItemStatic, kClassStatic, 165, 162, 70, 8, 30, "CV for Outliers"),
             Item(kItemEdit, kClassEdit, 240, 160, 50, 12, kCritical, "")}}));
    return t;
}

void RunX11Dialog() {
    X11DialogClass dialog;
    dialog.RunModal();
}
