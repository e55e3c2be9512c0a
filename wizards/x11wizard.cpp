/*
 * Shows the X11 dialog and turns its fields into one X11 instruction in the input window. OnInit
 * fills the fields from two places: mode, level and critical value from the remembered choices,
 * limits and check boxes from the last run's settings in the context. Validate refuses bad fields
 * by returning 0, and OnClose reads the fields again, updates the remembered choices and composes
 * the text.
 */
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

// These numbers tie the table's rows to the handlers. The range fields have no rows of their own,
// as RangeGroup(11) stands for them in the table, so their numbers must agree with it.
enum X11Item {
    kSeries = 4, kAdjusted = 6, kFactors = 8, kPrefactor = 10, kStart = 13, kStartSpin = 14, kEnd = 15, kEndSpin = 16,
    kMode = 18, kLevel = 20, kGraduate = 21, kLower = 23, kUpper = 25, kTradingDay = 26, kEaster = 27, kLaborDay = 28,
    kThanksgiving = 29, kCritical = 31
};

// What the wizard keeps from run to run (the boxes and limits come from the last X11 run).
struct X11Choices {
    // Both are positions in the drop lists and in OnClose's keyword arrays, so 0 and 0 mean MULT
    // and NONE.
    int mode = 0, level = 0;
    // MissingValue stands for no critical value and is shown as an empty field.
    double critical = MissingValue;
};

// The X11 limits when none is given: written only when the fields say otherwise.
constexpr double kDefaultLower = 1.5, kDefaultUpper = 2.5;

// Blank text gives an empty string. Otherwise both searches succeed: for "  ab " they find 2 and
// 3, and the length is 3 - 2 + 1 = 2.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

class X11DialogClass : public WizardDialogClass {
    // A reference into the wizard state, not a copy, so what OnClose assigns outlives the dialog.
    X11Choices& remembered = RememberedChoices<X11Choices>();  // as the last OK left them
public:
    X11DialogClass() : WizardDialogClass(X11DialogTable()) {}

    void OnInit() override {
        FillSeriesList(kSeries);
        FillSeriesNames(kAdjusted);
        FillSeriesNames(kFactors);
        FillOptionalSeries(kPrefactor);
        // The order of these lines, and of the levels below, must match kModes and kLevels in
        // OnClose, which pick the keyword by position.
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
        seriesItem = kSeries;
        FocusItem(kSeries);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) SpinRangeField(item, code);
        return 1;
    }

    int Validate() override {
        // The checks stop at the first failure, so a later field is looked at only once the
        // earlier ones pass.
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kSeries)) return 0;
        // The preliminary factors are a series the X11 instruction reads by name.
        std::string prefactor = Trimmed(ItemText(kPrefactor, 255));
        // Only this copy is put in upper case for the lookup; OnClose writes the name as typed.
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : prefactor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // An empty field passes, since the factors are optional. An unknown name is selected and
        // focused, ready to be retyped.
        if (!prefactor.empty() && !LookupSeriesName(prefactor.c_str())) {
            if (window) window->SelectAllText(ItemToControlId(kPrefactor));
            FocusItem(kPrefactor);
            return 0;
        }
        if (!CheckNewName(kAdjusted, 0) || !CheckNewName(kFactors, 0)) return 0;
        // The limits matter only with graduation on. The lower limit just read becomes the minimum
        // for the upper one, so a lower of 2 passes 2 as the bound.
        if (IsChecked(kGraduate)) {
            double lower = 0, upper = 0;
            if (GetRealField(kLower, &lower, 0, kNoBound, 1) < 0) return 0;
            if (GetRealField(kUpper, &upper, lower, kNoBound, 1) < 0) return 0;
        }
        double critical = 0;
        // Only a negative result refuses the field. OnClose then separates 0, a number was read,
        // from the other results, which leave the option out.
        return GetRealField(kCritical, &critical, 0, kNoBound, 0) >= 0;
    }

    void OnClose() override {
        // The array must be new before the next two calls add to it, or the last wizard's
        // parameters would stay in front. The series goes in before the range because parameters
        // are written in array order.
        NewWizardArrays();
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        InstructionText options("X11");
        static const char* const kModes[] = {"MULT", "ADDITIVE", "LOGADD", "PSEUDOADD"};
        static const char* const kLevels[] = {"NONE", "SHORT", "STANDARD", "LONG", "FULL"};
        // Clamping keeps the index inside the keyword array whatever the list returns: a -1 would
        // become 0, MULT.
        remembered.mode = std::clamp(ComboIndex(kMode), 0, 3);
        remembered.level = std::clamp(ComboIndex(kLevel), 0, 4);
        options.Choice("MODE", kModes[remembered.mode]);
        options.Choice("PRINT", kLevels[remembered.level]);
        const std::string prefactor = Trimmed(ItemText(kPrefactor, 255));
        if (!prefactor.empty()) options.Value("PREFACTOR", prefactor);
        AddNameOption(options, kFactors, "FACTORS");
        AddNameOption(options, kAdjusted, "ADJUSTED");
        // With graduation off the instruction says so and the limits are not written, even if
        // their fields hold numbers.
        if (!IsChecked(kGraduate)) {
            options.SwitchOff("GRADUATE");
        } else {
            // The limits shown are those of the last run; they are written when they are
            // not the instruction's own.
            double lower = kDefaultLower, upper = kDefaultUpper;
            // A field of 1.5 writes nothing and 2.0 writes LOWER. The exact comparison works
            // because 1.5 and 2.5 have exact binary forms.
            if (GetRealField(kLower, &lower, 0, kNoBound, 1) == 0 && lower != kDefaultLower)
                options.Real("LOWER", lower);
            if (GetRealField(kUpper, &upper, 0, kNoBound, 1) == 0 && upper != kDefaultUpper)
                options.Real("UPPER", upper);
        }
        if (IsChecked(kTradingDay)) options.Choice("TRADEDAY", "APPLY");
        // A ticked holiday box writes a fixed number. OnInit takes only zero or nonzero from the
        // last run, so its own number is not carried over.
        if (IsChecked(kEaster)) options.Integer("EASTER", 21);
        if (IsChecked(kLaborDay)) options.Integer("LABORDAY", 8);
        if (IsChecked(kThanksgiving)) options.Integer("THANKSGIVING", -1);
        double critical = 0;
        if (GetRealField(kCritical, &critical, 0, kNoBound, 0) == 0) {
            remembered.critical = critical;
            options.Real("CRITICAL", critical);
        } else {
            // Forgetting the old value makes the field open empty next time.
            remembered.critical = MissingValue;
        }
        // Opened after all the fields are read, and named so that it lives past
        // ComposeInstruction: its destructor selects the finished text and may run it.
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

}  // namespace

const dlg::DialogTable& X11DialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // Built on the first call and shared by later dialogs. The rows before NextColumn form the
    // first column, those after it the second.
    static const dlg::DialogTable t(
        "X11 Adjustment",
        {{kSeries, Kind::SeriesDrop, "Series to Adjust", "series", dlg::Width(140)},
         {kAdjusted, Kind::Combo, "Adjusted Series (Output)", "adjusted", dlg::Width(140)},
         {kFactors, Kind::Combo, "Seasonal Factors (Output)", "factors", dlg::Width(140)},
         {kPrefactor, Kind::Combo, "Preliminary Factors (Input)", "prefactor", dlg::Width(140)},
         {RangeGroup(11)},
         dlg::NextColumn(),
         {kMode, Kind::Drop, "Adjustment Mode", "mode", dlg::Width(135)},
         {kLevel, Kind::Drop, "Output Level", "level", dlg::Width(135)},
         {kGraduate, Kind::Check, "Graduate Extremes?", "graduate"},
         {kLower, Kind::Edit, "Lower", "lower", Place::Indent, Place::LabelBeside, dlg::Width(30)},
         {kUpper, Kind::Edit, "Upper", "upper", Place::Beside, Place::LabelBeside, dlg::Width(30)},
         {kTradingDay, Kind::Check, "Trading Day Adjustment?", "tradingDay"},
         {kEaster, Kind::Check, "Easter Adjustment?", "easter"},
         {kLaborDay, Kind::Check, "Labor Day Adjustment?", "laborDay"},
         {kThanksgiving, Kind::Check, "Thanksgiving Adjustment?", "thanksgiving"},
         {kCritical, Kind::Edit, "CV for Outliers", "critical", Place::LabelBeside, dlg::LabelWidth(70),
          dlg::Width(50)}});
    return t;
}

void RunX11Dialog() {
    X11DialogClass dialog;
    dialog.RunModal();
}
