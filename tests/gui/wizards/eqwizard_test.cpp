// Statistics > Equation/FRML Definition worked through its controls: each text against its
// golden text, then run beside the same definition typed by hand, the equation or formula
// they leave giving the same values.
#include <gtest/gtest.h>

#include "wizards/eqwizard.h"
#include "tests/gui/modelwizard_fixture.h"

using namespace wizardtest;

namespace {

// Drives the equation and formula dialog on a small undated workspace and judges the text it
// writes by what that text defines when run. Scripts fill the controls and press OK; CheckCases
// takes them with a probe, a few program lines that display properties or values of the object
// just defined. The probe has to name that object, so cases are grouped by the name and by what is
// worth displaying. The second test runs its texts itself to compare them with known numbers, and
// the last one feeds the dialog entries it must refuse. The identity box carries over between
// runs, so the scripts set it explicitly.
constexpr const char* kData =
    "allocate 40\n"
    "set x = sin(0.7*t)\n"
    "set y = 1 + 0.5*x + 0.2*cos(1.9*t)\n";

// The identity box is remembered from run to run: a case sets it.
void Identity(DialogDriver& d, bool on) {
    // Click flips the box, so it is pressed only when its state differs from the one wanted; a
    // second call with the same value changes nothing.
    if (d.Checked("identity") != on) d.Click("identity");
}

class EquationWizard : public ModelWizardTest {};

TEST_F(EquationWizard, WritesEquationsAndFormulasThatDefineWhatTheTypedOnesDo) {
    // The probe shows the size, the identity flag, the dependent variable and the regressor
    // labels, so a wrong lag or a lost constant would show up even where the size agrees.
    CheckCases(RunEquationDialog, kData,
               "display %eqnsize(eq1) %eqngetidentity(eq1) %eqndepvar(eq1)==%s(\"y\") %eqnreglabels(eq1)\n",
               {
                   {"a linear equation with a lag",
                    [](DialogDriver& d) {
                        // The kind is picked before the fields are filled, because it decides
                        // which of them are shown and how they are labelled.
                        d.Pick("kind", "Linear Equation");
                        Identity(d, false);
                        d.SetText("name", "eq1");
                        d.Pick("dependent", "Y");
                        d.SetText("field", "constant x{1}");
                        d.OK();
                    },
                    "EQUATION EQ1 Y\n# CONSTANT X{1}\n", "equation eq1 y\n# constant x{1}\n"},
               });
    // This probe adds the variance. The two texts spell the same equation differently: 2.5 against
    // 2.50, and X{0 to 2} against x x{1} x{2}, both giving four regressors with the constant.
    CheckCases(RunEquationDialog, kData, "display %eqnsize(eq1) %eqnvariance(eq1) %eqngetidentity(eq1)\n",
               {
                   {"a residual variance",
                    [](DialogDriver& d) {
                        d.Pick("kind", "Linear Equation");
                        Identity(d, false);
                        d.SetText("name", "EQ1");
                        d.Pick("dependent", "Y");
                        d.SetText("variance", "2.5");
                        d.SetText("field", "constant x{0 to 2}");
                        d.OK();
                    },
                    "EQUATION(VARIANCE=2.5) EQ1 Y\n# CONSTANT X{0 to 2}\n",
                    "equation(variance=2.50) eq1 y\n# constant x x{1} x{2}\n"},
               });
    CheckCases(RunEquationDialog, kData, "display %eqnsize(id1) %eqnvariance(id1) %eqngetidentity(id1)\n",
               {
                   {"an identity hides the variance and writes only IDENTITY",
                    [](DialogDriver& d) {
                        d.Pick("kind", "Linear Equation");
                        Identity(d, true);
                        // An identity has no residual variance to enter, so checking the box must
                        // take the field away.
                        EXPECT_FALSE(d.Shown("variance"));
                        d.SetText("name", "ID1");
                        d.Pick("dependent", "X");
                        d.SetText("field", "y{1}");
                        d.OK();
                    },
                    "EQUATION(IDENTITY) ID1 X\n# Y{1}\n", "equation(identity) id1 x\n# y{1}\n"},
               });
    // The formula leaves A and B free, so the probe gives them values before evaluating it. At
    // entry 5 the result is 0.5 + 2 sin(3.5), about -0.20.
    CheckCases(RunEquationDialog, kData, "compute a = 0.5, b = 2.0\ndisplay *.###### f1(5) f1(9)\n",
               {
                   {"a general formula with its free parameters",
                    [](DialogDriver& d) {
                        d.Pick("kind", "FRML (General)");
                        Identity(d, false);
                        // The same two fields serve several kinds under different labels. Here
                        // "field" takes an expression and "parameters" a list of names; for a
                        // regressor formula "parameters" is a single vector, as the next test
                        // checks.
                        EXPECT_EQ(d.Text("fieldLabel"), "Formula");
                        EXPECT_EQ(d.Text("parametersLabel"), "Free Parameters (separated by blanks)");
                        EXPECT_FALSE(d.Shown("pick"));
                        d.SetText("name", "F1");
                        d.Pick("dependent", "Y");
                        d.SetText("parameters", "A B");
                        d.SetText("field", "a+b*x");
                        d.OK();
                    },
                    "NONLIN A B\nFRML F1 Y = a+b*x\n", "nonlin a b\nfrml f1 y = a + b*x\n"},
               });
}

TEST_F(EquationWizard, WritesTheOtherFormulaTexts) {
    // No NONLIN line without parameters; the regressor formula's options and card.
    const std::string general = Open(RunEquationDialog, kData, [](DialogDriver& d) {
        d.Pick("kind", "FRML (General)");
        Identity(d, false);
        d.SetText("name", "F2");
        d.Pick("dependent", "Y");
        d.SetText("field", "0.5*x");
        d.OK();
    });
    // The parameters field is not touched in this script, and the text must then start directly
    // with FRML.
    EXPECT_EQ(general, "FRML F2 Y = 0.5*x\n");
    const RunResult run = ParseAndRun(std::string(kData) + general + "display *.#### f2(3)\n");
    EXPECT_EQ(run.error, 0) << run.output;
    // At entry 3 x is sin(2.1), about 0.8632, and half of that is 0.4316.
    EXPECT_EQ(LastLine(run.output), "0.4316") << run.output;
    const std::string linear = Open(RunEquationDialog, kData, [](DialogDriver& d) {
        d.Pick("kind", "FRML (from Regressors)");
        Identity(d, false);
        EXPECT_EQ(d.Text("parametersLabel"), "VECTOR for Free Parameters");
        // The regressor list can be picked here, unlike in the general formula, where the same
        // control is hidden.
        EXPECT_TRUE(d.Reachable("pick"));
        d.SetText("name", "F3");
        d.Pick("dependent", "Y");
        d.SetText("parameters", "B");
        d.SetText("field", "constant x");
        d.OK();
    });
    EXPECT_EQ(linear, "FRML(REGRESSORS,VECTOR=B) F3 Y\n# CONSTANT X\n");
    // The wizard's formula and the one typed by hand give the vector's combination, before
    // and after the vector changes.
    const std::string probe = "display *.#### f3(3)\ncompute b(1) = 1.0, b(2) = 0.5\ndisplay *.#### f3(3)\n";
    // Both programs share the data and the probe and differ just in the definition, so any
    // difference in the displayed value comes from the definition.
    const RunResult wizardRun = ParseAndRun(std::string(kData) + linear + probe);
    const RunResult typedRun = ParseAndRun(std::string(kData) + "frml(regressors,vector=b) f3 y\n# constant x\n" + probe);
    EXPECT_EQ(wizardRun.error, 0) << wizardRun.output;
    EXPECT_EQ(typedRun.error, 0) << typedRun.output;
    EXPECT_EQ(LastLine(wizardRun.output), "1.4316") << wizardRun.output;  // 1 + 0.5 sin(2.1)
    // LastLine reads the second display, made after COMPUTE has set the vector, so agreement shows
    // that both formulas look up B when evaluated.
    EXPECT_EQ(LastLine(wizardRun.output), LastLine(typedRun.output));
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
}

TEST_F(EquationWizard, RefusesANameInUseForEveryKindAndWhatCannotCompile) {
    // The identity box is set off because it is remembered and would otherwise hide the variance
    // that the last row types into.
    const Form linear = {{"kind", "Linear Equation"}, {"identity", kOff}, {"dependent", "Y"}, {"name", "EQ1"}, {"field", "constant"}};
    ExpectAlerts(RunEquationDialog, kData, linear,
                 {
                     {"name", "X", "X is already in use as a SERIES"},
                     {"name", "", "Name must be provided"},
                     {"variance", "-1", "Value is too Small"},
                 });
    // A general formula without free parameters.
    const Form general = {{"kind", "FRML (General)"}, {"dependent", "Y"}, {"name", "F1"}, {"parameters", ""}, {"field", "x"}};
    // The "A 2B" row has a good first name and a bad second one, so it passes only if the check
    // goes beyond the start of the list.
    ExpectAlerts(RunEquationDialog, kData, general,
                 {
                     {"name", "X", "X is already in use as a SERIES"},
                     {"field", "x+", "110."},
                     {"parameters", "A 2B", "Start Name with Letter"},
                     {"field", "", "This field must not be empty"},
                 });
    const Form regressors = {
        {"kind", "FRML (from Regressors)"}, {"dependent", "Y"}, {"name", "F1"}, {"field", "constant x"}, {"parameters", "B"}};
    // For this kind the parameters field must name a vector. Y is already a series and is refused
    // there just as X is as the formula's name.
    ExpectAlerts(RunEquationDialog, kData, regressors,
                 {
                     {"name", "X", "X is already in use as a SERIES"},
                     {"parameters", "Y", "Y is already in use as a SERIES"},
                 });
}

}  // namespace
