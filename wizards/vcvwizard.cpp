/*
 * Writes a VCV instruction with its options and range, followed by a # line that lists the
 * variables. OnInit fills the fields from the current selection and the last accepted settings,
 * Validate reads the variable list into variables_, and OnClose takes the second line from that
 * list, so it depends on Validate having run.
 */
#include "wizards/vcvwizard.h"

#include <cstdint>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"

namespace {

// The range items and kSmpl and kSpread follow from RangeGroup(6) and SmplSpreadGroup(12) in the
// table, so change them together.
enum VcvItem {
    kVariables = 4, kPick = 5, kStart = 8, kStartSpin = 9, kEnd = 10, kEndSpin = 11, kSmpl = 13, kSpread = 15,
    kPrint = 16, kCenter = 17
};

struct VcvChoices {
    int print = 1, center = 0;
};

void Alert(const char* text) { UICallbacks().Alert(text); }

const dlg::DialogTable& VCVDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "VCV Wizard",
        {{kVariables, Kind::MultiLineEdit, "Variables", "variables", dlg::Width(230)},
         {kPick, Kind::Button, "...", "variablesPick", dlg::Place::Beside},
         {RangeGroup(6)},
         {SmplSpreadGroup(12)},
         {kPrint, Kind::Check, "Show Matrix (PRINT)", "print"},
         {kCenter, Kind::Check, "Center Data (De-mean)", "center"}});
    return t;
}

class VCVDialogClass : public WizardDialogClass {
    VcvChoices& remembered = RememberedChoices<VcvChoices>();  // as the last OK left them
public:
    VCVDialogClass() : WizardDialogClass(VCVDialogTable()) { rangeSpinKind = kSpinDefaultRange; }

    void OnInit() override {
        if (variables_.LoadSelection()) WriteSeriesListField(*this, kVariables, variables_);
        FillOptionalSeries(kSmpl);
        FillOptionalSeries(kSpread);
        SetCheck(kPrint, remembered.print);
        SetCheck(kCenter, remembered.center);
        seriesItem = 0;
        FocusItem(kVariables);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgCommand && item == kPick) EditSeriesListField(*this, kVariables, variables_);
        return WizardDialogClass::OnItemEvent(item, message, code);
    }

    int Validate() override {
        // Reading the field refreshes variables_, so that names typed by hand count as well as
        // picked ones.
        if (!ReadSeriesListField(*this, kVariables, variables_)) return 0;
        if (variables_.count == 0) {
            Alert("You need at least one variable");
            FocusItem(kVariables);
            return 0;
        }
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        // The SPREAD field is checked only if the SMPL field passes, so the first bad one ends the
        // check.
        return CheckExpressionField(kSmpl) && CheckExpressionField(kSpread);
    }

    void OnClose() override {
        NewWizardArrays();
        ReadRangeParameters();
        InstructionText options("VCV");
        const std::string smpl = ItemText(kSmpl, 255), spread = ItemText(kSpread, 255);
        if (!BlankText(smpl)) options.Value("SMPL", smpl);
        if (!BlankText(spread)) options.Value("SPREAD", spread);
        remembered.print = IsChecked(kPrint);
        remembered.center = IsChecked(kCenter);
        // Departures from the initial choices are what gets written: PRINT when switched off,
        // CENTER when switched on. With print 1 and center 0 neither appears.
        if (!remembered.print) options.SwitchOff("PRINT");
        if (remembered.center) options.Switch("CENTER");
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        // A separate array, because WizardParameters already holds the range for the VCV line and
        // the variables must not mix with it.
        StringArray card;
        SeriesLabelTexts(variables_, card);
        ComposeInstruction("#", nullptr, &card);
    }

private:
    DepvarList variables_;
};

}  // namespace

void RunVCVDialog() {
    VCVDialogClass dialog;
    dialog.RunModal();
}
