#include "wizards/eqwizard.h"

#include <algorithm>
#include <string>

#include "wizards/regwizard.h"
#include "core/typeinfo.h"
#include "core/uicallbacks.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"

namespace {

enum EquationItem {
    kKind = 4, kName = 6, kDependent = 8, kIdentity = 9, kVarianceLabel = 10, kVariance = 11, kFieldLabel = 12,
    kField = 13, kPick = 14, kParametersLabel = 15, kParameters = 16
};

enum Kind { kLinear, kGeneral, kFromLinear };

struct EquationChoices {
    int kind = kLinear;
    int identity = 0;
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr auto& Item = NumberedDialogItem;

class EquationDialogClass : public WizardDialogClass {
    EquationChoices& remembered = RememberedChoices<EquationChoices>();  // as the last OK left them
public:
    EquationDialogClass() : WizardDialogClass(16, nullptr, &EquationDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kDependent);
        FillComboBox(kKind, "Linear Equation\nFRML (General)\nFRML (from Regressors)");
        SetComboIndex(kKind, remembered.kind);
        SetCheck(kIdentity, remembered.identity);
        FocusItem(kKind);
        Layout();
    }

    void Layout() {
        const int kind = ComboIndex(kKind);
        const bool identity = IsChecked(kIdentity) != 0;
        ShowItem(kVarianceLabel, !identity);
        ShowItem(kVariance, !identity);
        SetItemText(kFieldLabel, kind == kGeneral ? "Formula" : "Explanatory Variables");
        ShowItem(kPick, kind != kGeneral);
        SetItemText(kParametersLabel,
                    kind == kGeneral ? "Free Parameters (separated by blanks)" : "VECTOR for Free Parameters");
        ShowItem(kParametersLabel, kind != kLinear);
        ShowItem(kParameters, kind != kLinear);
    }

    int OnItemEvent(int item, int, int) override {
        if (item == kPick) EditRegressorField(*this, kField, regressors_);
        if (item == kIdentity) ToggleCheck(kIdentity);
        Layout();
        return 1;
    }

    int Validate() override {
        const int kind = ComboIndex(kKind);
        if (kind == kLinear && !RequireSeries(kDependent)) return 0;
        if (!CheckNewNameOfType(kName, kind == kLinear ? kTypeEquation : kTypeFrml, 1)) return 0;
        if (kind != kGeneral && !ReadRegressorField(*this, kField, regressors_)) return 0;
        if (kind == kFromLinear && !CheckNewNameOfType(kParameters, kTypeVectorReal, 1)) return 0;
        if (kind == kGeneral) {
            if (!CheckFreeParameters()) return 0;
            if (!CheckFormula()) return 0;
        }
        double variance = 0;
        if (!IsChecked(kIdentity) && GetRealField(kVariance, &variance, 0, kNoBound, 0) < 0) return 0;
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        WizardInsertion insertion(*this);
        const int kind = remembered.kind = ComboIndex(kKind);
        InstructionText options(kind == kLinear ? "EQUATION" : "FRML");
        const std::string parameters = ItemText(kParameters, 255);
        if (kind == kGeneral && !BlankText(parameters)) {
            WizardParameters->Add(parameters.c_str());
            ComposeInstruction("NONLIN", nullptr, WizardParameters.get());
            WizardParameters = std::make_unique<StringArray>();
        }
        remembered.identity = IsChecked(kIdentity);
        if (remembered.identity) options.Switch("IDENTITY");
        std::string name;
        GetNameField(kName, name, 1);
        WizardParameters->Add(name.c_str());
        AddSeriesParameter(kDependent, false);
        double variance = 0;
        if (!remembered.identity && GetRealField(kVariance, &variance, 0, kNoBound, 0) == 0)
            options.Real("VARIANCE", variance);
        if (kind == kGeneral) {
            WizardParameters->Add("=");
            WizardParameters->Add(ItemText(kField, 255).c_str());
        } else if (kind == kFromLinear) {
            options.Switch("REGRESSORS");
            std::string vector;
            if (GetNameField(kParameters, vector, 0) == 0 && !vector.empty())
                options.Value("VECTOR", vector);
        }
        ComposeInstruction(options, WizardParameters.get());
        if (kind != kGeneral) {
            WizardParameters = std::make_unique<StringArray>();
            regressors_.RowTexts(*WizardParameters);
            ComposeInstruction("#", nullptr, WizardParameters.get());
        }
    }

private:
    // Every blank-separated word of the parameter field must be a name (of a free
    // parameter, made by NONLIN when new).
    int CheckFreeParameters();
    // The formula: not blank, and compiled when it has no free parameters to wait for.
    int CheckFormula();

    RegressItemList regressors_;
};

int EquationDialogClass::CheckFreeParameters() {
    const std::string text = ItemText(kParameters, 255);
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        std::string name;
        const int checked = CheckNameText(text.substr(at, end - at).c_str(), name, static_cast<int>(end - at));
        if (checked != 0) {
            UICallbacks().Alert(NameComplaint(checked));
            FocusItem(kParameters);
            return 0;
        }
        at = end;
    }
    return 1;
}

int EquationDialogClass::CheckFormula() {
    if (BlankText(ItemText(kField, 255))) {
        UICallbacks().Alert("This field must not be empty");
        FocusItem(kField);
        return 0;
    }
    // The free parameters are made by the NONLIN line before it: a formula that names them
    // can only be compiled once that has run. Without any it must compile now.
    return !BlankText(ItemText(kParameters, 255)) || CheckExpressionField(kField);
}

}  // namespace

const plat::DialogTemplate& EquationDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Equation/FRML Creation", 300, 200,
        {Item(kItemDefaultButton, kClassButton, 170, 178, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 235, 178, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Create"),
         Item(kDropList, kClassComboBox, 10, 18, 150, 100, kKind, ""),
         Item(kItemStatic, kClassStatic, 10, 36, 120, 8, 5, "Equation/FRML Name"),
         Item(kItemEdit, kClassEdit, 10, 46, 80, 12, kName, ""),
         Item(kItemStatic, kClassStatic, 170, 36, 120, 8, 7, "Dependent Variable"),
         Item(kDropList, kClassComboBox, 170, 46, 115, 100, kDependent, ""),
         Item(kItemCheckBox, kClassButton, 10, 66, 80, 10, kIdentity, "Identity?"),
         Item(kItemStatic, kClassStatic, 100, 67, 70, 8, kVarianceLabel, "Residual Variance"),
         Item(kItemEdit, kClassEdit, 170, 64, 60, 12, kVariance, ""),
         Item(kItemStatic, kClassStatic, 10, 84, 200, 8, kFieldLabel, "Explanatory Variables"),
         Item(kItemEdit, kClassEdit, 10, 94, 255, 14, kField, ""),
         Item(kItemButton, kClassButton, 270, 94, 16, 14, kPick, "..."),
         Item(kItemStatic, kClassStatic, 10, 142, 200, 8, kParametersLabel, "Parameters"),
         Item(kItemEdit, kClassEdit, 10, 152, 275, 12, kParameters, "")});
    return t;
}

void RunEquationDialog() {
    EquationDialogClass dialog;
    dialog.RunModal();
}
