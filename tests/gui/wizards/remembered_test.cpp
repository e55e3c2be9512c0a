// The wizards' remembered choices, held in the application's window state: a Cancel, or an
// OK the wizard refuses, leaves them; an OK that writes the text changes them; a workspace
// reset keeps them; a new window state starts again from the defaults.
#include <gtest/gtest.h>

#include "app/windowstate.h"
#include "language/workspace.h"
#include "tests/gui/wizard_harness.h"
#include "wizards/filterwizard.h"
#include "wizards/regwizard.h"
#include "wizards/vcvwizard.h"

using namespace wizardtest;

namespace {

using Script = std::function<void(DialogDriver&)>;

struct RememberCase {
    const char* what;
    std::function<void()> launch;
    const char* data;
    Script ready;                                 // fills what an OK needs
    Script unready;                               // undoes it, so that the OK is refused
    Script change;                                // changes one remembered choice
    std::function<bool(DialogDriver&)> changed;  // whether the wizard opens on the change
};

class RememberedChoices : public WizardTest {};

TEST_F(RememberedChoices, ChangeOnlyOnOkAndOutliveTheWorkspaceReset) {
    const std::vector<RememberCase> cases = {
        {"covariance matrix: the centring box", RunVCVDialog,
         "allocate 40\nset gdp = 100 + t\nset m1 = sin(t)\n",
         [](DialogDriver& d) { d.SetText(4, "gdp m1"); }, [](DialogDriver& d) { d.SetText(4, ""); },
         [](DialogDriver& d) { d.Click(17); }, [](DialogDriver& d) { return d.Checked(17); }},
        {"linear regression: the VCV box", RunRegressionDialog,
         "allocate 40\nset x = sin(t)\nset y = 1 + x + cos(3*t)\n",
         [](DialogDriver& d) {
             d.Pick(5, "Y");
             d.SetText(19, "constant x");
         },
         [](DialogDriver& d) { d.SetText(10, "abc"); },  // a start that is no date
         [](DialogDriver& d) { d.Click(46); }, [](DialogDriver& d) { return d.Checked(46); }},
        {"filter: the type", RunFilterDialog,
         "calendar(m) 1990:1\nallocate 2001:12\nset sales = 100 + sin(t)\nset other = t\n",
         [](DialogDriver& d) {
             d.Pick(4, "SALES");
             d.TypeCombo(6, "F");
         },
         [](DialogDriver& d) { d.TypeCombo(6, "1bad"); },
         [](DialogDriver& d) { d.Pick(14, "Hodrick-Prescott"); },
         [](DialogDriver& d) { return d.Text(14) == "Hodrick-Prescott"; }},
    };
    for (const RememberCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Opens the wizard on the case's data (each opening runs it from a reset workspace)
        // and tells whether it showed the change.
        const auto opensChanged = [&] {
            bool shown = false;
            Open(c.launch, c.data, [&](DialogDriver& d) {
                shown = c.changed(d);
                d.Cancel();
            });
            return shown;
        };
        // Opens the wizard, fills it, makes the change, then closes it as the script says;
        // what it wrote.
        const auto changeAndClose = [&](const Script& close) {
            return Open(c.launch, c.data, [&](DialogDriver& d) {
                c.ready(d);
                c.change(d);
                close(d);
            });
        };
        {
            WindowState state;
            EXPECT_FALSE(opensChanged());

            // Changed, then cancelled.
            EXPECT_EQ(changeAndClose([](DialogDriver& d) { d.Cancel(); }), "");
            EXPECT_FALSE(opensChanged());

            // Changed, an OK refused, then cancelled.
            Alerts().clear();
            EXPECT_EQ(changeAndClose([&](DialogDriver& d) {
                          c.unready(d);
                          d.OK();
                          EXPECT_TRUE(d.IsOpen());
                          d.Cancel();
                      }),
                      "");
            EXPECT_FALSE(Alerts().empty());
            EXPECT_FALSE(opensChanged());

            // Changed and accepted: the wizard opens on it again, past the workspace resets
            // of the openings and one more.
            EXPECT_NE(changeAndClose([](DialogDriver& d) { d.OK(); }), "");
            ResetWorkspace(1);
            EXPECT_TRUE(opensChanged());
            EXPECT_TRUE(opensChanged());
        }
        // The choices were the state's: a new one opens on the defaults.
        WindowState fresh;
        EXPECT_FALSE(opensChanged());
    }
}

}  // namespace
