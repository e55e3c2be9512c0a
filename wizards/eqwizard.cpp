/*
 * Runs the modal dialog that defines an equation or formula and turns its fields into instruction
 * lines. The kind chosen in the first combo box steers what follows: labels, visible rows, checks
 * and the lines composed. Validate fills regressors_ from the explanatory-variables field and
 * OnClose writes the card from that list, so a successful Validate has to come first. The lines
 * are built in the shared WizardParameters array, which is replaced before each further line. The
 * kind and the identity box are remembered from one run to the next.
 */
#include "wizards/eqwizard.h"

#include <algorithm>
#include <string>

#include "wizards/regwizard.h"
#include "core/typeinfo.h"
#include "core/uicallbacks.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"

namespace {

// The captions kFieldLabel (12) and kParametersLabel (15) have numbers of their own, one below
// their fields, because LabelFields rewrites their text.
enum EquationItem {
    kKind = 4, kName = 6, kDependent = 8, kIdentity = 9, kVarianceLabel = 10, kVariance = 11, kFieldLabel = 12,
    kField = 13, kPick = 14, kParametersLabel = 15, kParameters = 16
};

// The values are combo box positions counted from 0, so their order must match the lines given to
// FillComboBox. The table's ShowWhen conditions on kKind use them too.
enum Kind { kLinear, kGeneral, kFromLinear };

struct EquationChoices {
    int kind = kLinear;
    int identity = 0;
};

class EquationDialogClass : public WizardDialogClass {
    EquationChoices& remembered = RememberedChoices<EquationChoices>();  // as the last OK left them
public:
    EquationDialogClass() : WizardDialogClass(EquationDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kDependent);
        FillComboBox(kKind, "Linear Equation\nFRML (General)\nFRML (from Regressors)");
        SetComboIndex(kKind, remembered.kind);
        SetCheck(kIdentity, remembered.identity);
        FocusItem(kKind);
        // Comes after the remembered kind is set, because LabelFields reads it back from the combo
        // box.
        LabelFields();
    }

    // The field and parameter labels say what the kind of definition reads there.
    void LabelFields() {
        const int kind = ComboIndex(kKind);
        SetItemText(kFieldLabel, kind == kGeneral ? "Formula" : "Explanatory Variables");
        SetItemText(kParametersLabel,
                    kind == kGeneral ? "Free Parameters (separated by blanks)" : "VECTOR for Free Parameters");
    }

    int OnItemEvent(int item, int, int) override {
        if (item == kPick) EditRegressorField(*this, kField, regressors_);
        // Relabelling on whatever event arrives means a change of kind needs no case of its own.
        LabelFields();
        return 1;
    }

    int Validate() override {
        const int kind = ComboIndex(kKind);
        if (kind == kLinear && !RequireSeries(kDependent)) return 0;
        if (!CheckNewNameOfType(kName, kind == kLinear ? kTypeEquation : kTypeFrml, 1)) return 0;
        // Besides checking the field, this leaves the list in regressors_ that OnClose writes out
        // as the card.
        if (kind != kGeneral && !ReadRegressorField(*this, kField, regressors_)) return 0;
        if (kind == kFromLinear && !CheckNewNameOfType(kParameters, kTypeVectorReal, 1)) return 0;
        if (kind == kGeneral) {
            if (!CheckFreeParameters()) return 0;
            if (!CheckFormula()) return 0;
        }
        double variance = 0;
        // A negative result means the entry was refused. A blank variance is not required, so it
        // passes here and OnClose then leaves the option out.
        if (!IsChecked(kIdentity) && GetRealField(kVariance, &variance, 0, kNoBound, 0) < 0) return 0;
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        WizardInsertion insertion(*this);
        // remembered is a reference to the stored choices, so this assignment is what makes the
        // next dialog open on the same kind.
        const int kind = remembered.kind = ComboIndex(kKind);
        InstructionText options(kind == kLinear ? "EQUATION" : "FRML");
        const std::string parameters = ItemText(kParameters, 255);
        if (kind == kGeneral && !BlankText(parameters)) {
            WizardParameters->Add(parameters.c_str());
            // NONLIN has to precede the FRML line, whose formula may name parameters that NONLIN
            // creates.
            ComposeInstruction("NONLIN", nullptr, WizardParameters.get());
            // Without a fresh array the parameter text would be repeated at the head of the FRML
            // line.
            WizardParameters = std::make_unique<StringArray>();
        }
        remembered.identity = IsChecked(kIdentity);
        if (remembered.identity) options.Switch("IDENTITY");
        std::string name;
        GetNameField(kName, name, 1);
        // Parameters go out in the order they are added: the name, the dependent variable, then
        // for a general formula the equals sign and the formula text.
        WizardParameters->Add(name.c_str());
        AddSeriesParameter(kDependent, false);
        double variance = 0;
        // Zero means a number was actually read, so a blank field writes no VARIANCE.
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
            // The card is a line of its own, so it starts from an empty array holding just the
            // regressor texts.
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
    // Each pass takes one word. For "b0 b1" the first spans positions 0 to 2 and the second 3 to
    // 5; the search from 5 then finds nothing and ends the loop. A blank field never enters it and
    // passes.
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        // The last word has no blank after it, so the search gives npos and the minimum brings
        // that back to the text's length.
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

// The table is a static local, so the returned reference stays valid after the call and for later
// dialogs.
const dlg::DialogTable& EquationDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    using dlg::ShowWhen;
    // The variance of an equation that is not an identity; the pick list for the kinds with
    // regressors; the parameters for the formulas.
    static const dlg::DialogTable t(
        "Equation/FRML Creation",
        {{kKind, Kind::Drop, "Create", "kind", dlg::Width(150)},
         {kName, Kind::Edit, "Equation/FRML Name", "name", Place::LabelBeside, dlg::Width(80)},
         {kDependent, Kind::SeriesDrop, "Dependent Variable", "dependent", Place::Beside, Place::LabelBeside,
          dlg::Width(115)},
         {kIdentity, Kind::Check, "Identity?", "identity"},
         {kVariance, Kind::Edit, "Residual Variance", "variance", Place::Beside, Place::LabelBeside, dlg::Width(60),
          ShowWhen(kIdentity, {0})},
         {kField, Kind::Edit, "Explanatory Variables", "field", dlg::Width(255)},
         {kPick, Kind::Button, "...", "pick", Place::Beside, ShowWhen(kKind, {kLinear, kFromLinear})},
         {kParameters, Kind::Edit, "Parameters", "parameters", dlg::Width(275), ShowWhen(kKind, {kGeneral, kFromLinear})}});
    return t;
}

void RunEquationDialog() {
    EquationDialogClass dialog;
    dialog.RunModal();
}
