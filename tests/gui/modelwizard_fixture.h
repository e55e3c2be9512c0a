// What the tests of the model wizards share: a wizard opened on a workspace made by a
// short program, worked by a script, its text compared with a golden text, then run
// through the command language beside the same instructions typed by hand (spelled
// differently), the two runs compared by a line of values they both display at the end.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "wizard_harness.h"

namespace wizardtest {

struct WizardCase {
    const char* what;
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* byHand;  // the same as a user would type it
};

// Where a run printed its first error or warning line ("## " and its number at the start of
// a line), npos for none.
inline std::size_t FirstComplaint(const std::string& out) {
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) == std::string::npos ? out.size() : out.find('\n', at) + 1)
        if (out.compare(at, 3, "## ") == 0 && at + 3 < out.size() && std::isdigit(static_cast<unsigned char>(out[at + 3])))
            return at;
    return std::string::npos;
}

// The last line a run printed.
inline std::string LastLine(std::string out) {
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const auto nl = out.rfind('\n');
    return nl == std::string::npos ? out : out.substr(nl + 1);
}

class ModelWizardTest : public WizardTest {
protected:
    // Every case: the golden text without an alert, then the wizard's text and the typed
    // one run after data, each followed by probe; both must run cleanly and display the
    // same values.
    void CheckCases(const std::function<void()>& launch, const std::string& data, const std::string& probe,
                    const std::vector<WizardCase>& cases) {
        for (const WizardCase& c : cases) {
            SCOPED_TRACE(c.what);
            Alerts().clear();
            const std::string text = Open(launch, data, c.script);
            EXPECT_EQ(text, c.golden);
            EXPECT_TRUE(Alerts().empty()) << Alerts().front();
            const RunResult wizard = ParseAndRun(data + text + probe);
            const RunResult hand = ParseAndRun(data + c.byHand + probe);
            EXPECT_EQ(wizard.error, 0) << wizard.output;
            EXPECT_EQ(hand.error, 0) << hand.output;
            const auto complaint = FirstComplaint(wizard.output);
            EXPECT_EQ(complaint, std::string::npos) << wizard.output.substr(complaint == std::string::npos ? 0 : complaint);
            EXPECT_EQ(LastLine(wizard.output), LastLine(hand.output));
            EXPECT_EQ(LastLine(wizard.output).find("NA"), std::string::npos) << wizard.output;
        }
    }

    using Refusal = RefusalCase;
    // Every refusal: OK gives the alert, the dialog stays open with the focus on the field,
    // and nothing is written.
    void CheckRefusals(const std::function<void()>& launch, const std::string& data, const std::vector<Refusal>& cases,
                       const std::string& before = "") {
        ExpectRefusals(launch, data, cases, before);
    }
};

}  // namespace wizardtest
