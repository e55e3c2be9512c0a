#include "wizards/vcvwizard.h"

#include <cstdint>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"

namespace {

enum VcvItem {
    kVariables = 4, kPick = 5, kStart = 8, kStartSpin = 9, kEnd = 10, kEndSpin = 11, kSmpl = 13, kSpread = 15,
    kPrint = 16, kCenter = 17
};

struct VcvChoices {
    int print = 1, center = 0;
};

constexpr auto& Item = NumberedDialogItem;

void Alert(const char* text) { UICallbacks().Alert(text); }

class VCVDialogClass : public WizardDialogClass {
    VcvChoices& remembered = RememberedChoices<VcvChoices>();  // as the last OK left them
public:
    VCVDialogClass() : WizardDialogClass(17, nullptr, &VCVDialogTemplate()) {}

    void OnInit() override {
        if (variables_.LoadSelection()) WriteSeriesListField(*this, kVariables, variables_);
        FillOptionalSeries(kSmpl);
        FillOptionalSeries(kSpread);
        SetCheck(kPrint, remembered.print);
        SetCheck(kCenter, remembered.center);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = 0;
        FocusItem(kVariables);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, kSpinDefaultRange);
            return 1;
        }
        if (item == kPick) EditSeriesListField(*this, kVariables, variables_);
        else if (item == kPrint || item == kCenter) ToggleCheck(item);
        return 1;
    }

    int Validate() override {
        if (!ReadSeriesListField(*this, kVariables, variables_)) return 0;
        if (variables_.count == 0) {
            Alert("You need at least one variable");
            FocusItem(kVariables);
            return 0;
        }
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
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
        if (!remembered.print) options.SwitchOff("PRINT");
        if (remembered.center) options.Switch("CENTER");
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        StringArray card;
        SeriesLabelTexts(variables_, card);
        ComposeInstruction("#", nullptr, &card);
    }

private:
    DepvarList variables_;
};

}  // namespace

const plat::DialogTemplate& VCVDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "VCV Wizard", 270, 196,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 150, 174, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 210, 174, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Variables"),
             Item(kItemMultilineEdit, kClassEdit, 10, 18, 230, 36, kVariables, ""),
             Item(kItemButton, kClassButton, 244, 18, 16, 14, kPick, "...")},
            RangeTemplateItems(10, 62, 6),
            {Item(kItemStatic, kClassStatic, 10, 104, 120, 8, 12, "SMPL Series"),
             Item(kItemCombo, kClassComboBox, 10, 114, 120, 100, kSmpl, ""),
             Item(kItemStatic, kClassStatic, 140, 104, 120, 8, 14, "Spread Series"),
             Item(kItemCombo, kClassComboBox, 140, 114, 120, 100, kSpread, ""),
             Item(kItemCheckBox, kClassButton, 10, 138, 150, 10, kPrint, "Show Matrix (PRINT)"),
             Item(kItemCheckBox, kClassButton, 10, 152, 150, 10, kCenter, "Center Data (De-mean)")}}));
    return t;
}

void RunVCVDialog() {
    VCVDialogClass dialog;
    dialog.RunModal();
}
