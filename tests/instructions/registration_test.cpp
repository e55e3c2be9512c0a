// The instruction table after start-up: every folder's records reach the dispatcher with
// their options and usage texts, no two records claim one instruction, and a recognised
// word that no folder handles still gives 302.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/cards.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/textsource.h"
#include "language/view.h"
#include "language/workspace.h"
#include "nonlinear/registration.h"
#include "regression/registration.h"
#include "sources/himemory/himemory.h"
#include "tsmodels/registration.h"
#include "tsstats/registration.h"
#include "engine.h"
#include "../common/interpreter.h"

namespace {

using instructionstest::output;

class Registration : public instructionstest::Engine {
protected:
    // Every record of every folder, with the folder it came from.
    static std::vector<std::pair<std::string, InstructionRecord>> AllRecords() {
        std::vector<std::pair<std::string, InstructionRecord>> out;
        auto add = [&](const char* folder, auto records) {
            for (const InstructionRecord& r : records) out.emplace_back(folder, r);
        };
        add("language", LanguageInstructionRecords());
        add("language/blocks", ControlInstructionRecords());
        add("instructions", GeneralInstructionRecords());
        add("tsstats", TimeSeriesInstructionRecords());
        add("regression", RegressionInstructionRecords());
        add("nonlinear", NonlinearInstructionRecords());
        add("tsmodels", TimeSeriesModelInstructionRecords());
        return out;
    }
};

TEST_F(Registration, EveryRecordIsRegisteredWithItsOptions) {
    std::map<int, std::string> claimed;
    for (const auto& [folder, r] : AllRecords()) {
        SCOPED_TRACE(folder + ": " + r.name);
        EXPECT_TRUE(claimed.emplace(r.code, folder).second) << "also registered by " << claimed[r.code];
        const InstructionEntry* e = FindInstructionByCode(r.code);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, r.name);
        ASSERT_NE(r.handler, nullptr);
        EXPECT_EQ(FindInstructionHandler(r.code), r.handler);
        EXPECT_EQ(e->options, r.options.data());
        EXPECT_EQ(e->optionCount, static_cast<int>(r.options.size()));
        EXPECT_EQ(e->usage, r.usage);
    }
    // The language's own words are all handled.
    for (int code = kInstrProcedure; code <= kInstrChoice; ++code) EXPECT_TRUE(claimed.count(code)) << code;
}

TEST_F(Registration, OptionsHaveUsageTextsAndDistinctKeys) {
    for (const auto& [folder, r] : AllRecords()) {
        SCOPED_TRACE(folder + ": " + r.name);
        if (r.options.empty()) continue;
        // The usage text that syntax errors show starts with the instruction's name.
        ASSERT_NE(r.usage, nullptr);
        EXPECT_EQ(std::string(r.usage).rfind(r.name, 0), 0u) << r.usage;
        std::set<std::string> keys;
        for (const OptionDescriptor& d : r.options) {
            ASSERT_NE(d.name, nullptr);
            const std::string name = d.name;
            ASSERT_FALSE(name.empty());
            for (char c : name) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << name;
            // Options are matched on three letters: a second option with the same three
            // could never be written.
            EXPECT_TRUE(keys.insert(name.substr(0, 3)).second) << name << " shadows another option";
            if (d.kind == OptionKind::Choice) {
                EXPECT_TRUE(d.choices && *d.choices) << name;
            }
        }
    }
}

TEST_F(Registration, RecognisedWordsWithoutAHandlerGive302) {
    std::set<int> handled;
    for (const auto& [folder, r] : AllRecords()) handled.insert(r.code);
    int unhandled = 0;
    std::string unbuilt;
    for (int i = 0; i < InstructionCount(); ++i) {
        const InstructionEntry& e = InstructionTable()[i];
        if (e.flags & kInstrAlias) continue;
        EXPECT_EQ(FindInstructionHandler(e.code) != nullptr, handled.count(e.code) == 1) << e.name;
        if (!handled.count(e.code)) {
            ++unhandled;
            if (unbuilt.empty() && e.parse == ParseMode::Parameters) unbuilt = e.name;
        }
    }
    // Once every instruction runs there is nothing left to report 302.
    if (unbuilt.empty()) return;
    EXPECT_GT(unhandled, 0);
    EXPECT_EQ(Run(unbuilt + " X\nHALT\n"), 302) << unbuilt;
    EXPECT_NE(output.find(unbuilt), std::string::npos) << output;
}

// Handlers read their parameters through one view: a parameter of the wrong kind is 303
// with the instruction's usage text, whichever instruction it is.
TEST_F(Registration, ParametersOfTheWrongKindAreSyntaxErrors) {
    struct Case {
        const char* program;
        const char* usage;
    };
    const Case cases[] = {
        {"SMPL 1 'ten'\n", "SMPL(options) start end"},
        {"SET X 1 2.5 = 1\n", "SET series start end = expression(T)"},
        {"GSET X 1 'a' = 1\n", "GSET series start end = expression(T)"},
        {"PRINT 1 'end' X\n", "PRINT(options) start end series ..."},
        {"LINREG X 1.5 10\n# CONSTANT\n", "LINREG(options) depvar start end residuals coeffs"},
        {"DATA(UNIT=INPUT) 1 4 'X'\n", "DATA(options) start end list of series"},
        {"CALENDAR(Q) 1990 'one'\n", "CALENDAR(options) year period periods-per-year"},
        {"ALLOCATE 'many'\n", "ALLOCATE"},
    };
    for (const Case& c : cases) {
        output.clear();
        EXPECT_EQ(Run(c.program), 303) << c.program << output;
        EXPECT_NE(output.find(c.usage), std::string::npos) << c.program << output;
    }
    // Parameters not given read as not given.
    output.clear();
    EXPECT_EQ(Run("ALLOCATE 20\nSET X / = T\nSMPL * 5\nPRINT / X\nHALT\n"), 0) << output;
    EXPECT_NE(output.find("Normal Completion"), std::string::npos) << output;
}

// An instruction of the test with options: notes what its handler sees, slot by slot.
std::string notes;
constexpr OptionDescriptor kNoteOptions[] = {
    {"NUMBER", OptionKind::Integer, 0, nullptr, 0},
    {"SWITCH", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"KIND", OptionKind::Choice, 0, "ONE TWO", 1},
};
constexpr auto kNoteNumber = OptionIndex(kNoteOptions, "NUMBER");
constexpr auto kNoteSwitch = OptionIndex(kNoteOptions, "SWITCH");
constexpr auto kNoteTitle = OptionIndex(kNoteOptions, "TITLE");
constexpr auto kNoteKind = OptionIndex(kNoteOptions, "KIND");
void NoteSlots() {
    const InstructionView p;
    notes += "NUMBER=" + std::to_string(p.OptionInteger(kNoteNumber)) +
             " SWITCH=" + std::to_string(p.OptionInteger(kNoteSwitch)) +
             " TITLE=" + (p.OptionText(kNoteTitle) ? p.OptionText(kNoteTitle) : "-") +
             " KIND=" + std::to_string(p.OptionInteger(kNoteKind));
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        const TypeCode type = p.ParameterType(i);
        notes += " [" + std::to_string(type);
        if (type == kTypeInteger) notes += ":" + std::to_string(p.ParameterInteger(i));
        if (type == kTypeLabel) notes += ":" + p.ParameterWord(i);
        notes += "]";
    }
    if (ParametersEndedAtEquals()) {
        char rest[64];
        CurrentSource()->ReadField(rest, 63);
        notes += std::string(" =") + rest;
    }
    int count = 0;
    const auto* card = static_cast<const std::int64_t*>(ReadSupplementaryCard(kTypeInteger, 0, &count, true));
    for (int k = 0; k < count; ++k) notes += " #" + std::to_string(card[k]);
    notes += "\n";
}

// A statement inside a block is parsed at its first run and kept: each later run sees
// what parsing its text again would give (loop variables, names that became series on
// the way, defaults set by DEF since, the rest of the statement and its card), as the
// same statements written out do.
TEST_F(Registration, KeptStatementsReadAsTheirTextAtEveryPass) {
    static constexpr InstructionRecord kNote[] = {MakeInstructionRecord("MAKE", kNoteOptions, "MAKE(options)", NoteSlots)};
    RegisterInstructionRecords(kNote);
    const std::string pass = "   MAKE(NUMBER=i*10, KIND=TWO, NOSWITCH) i 'x' * Z / = rest i\n"
                             "   # 7 8\n"
                             "   MAKE i\n"
                             "   # 9\n"
                             "   SET Z 1 2 = i\n"
                             "   DEF MAKE(TITLE='d')\n";
    std::string unrolled;
    for (int i = 1; i <= 3; ++i) unrolled += "COMPUTE i = " + std::to_string(i) + "\n" + pass;
    notes.clear();
    ASSERT_EQ(Run("DO i = 1, 3\n" + pass + "END DO\n"), 0) << output;
    const std::string looped = notes;
    ResetWorkspace(1);
    notes.clear();
    ASSERT_EQ(Run(unrolled), 0) << output;
    RegisterInstructionRecords(std::span<const InstructionRecord>{});
    RegisterInstructionHandler(kNote[0].code, nullptr);
    SetInstructionOptions(kNote[0].code, nullptr, 0, nullptr);
    EXPECT_EQ(looped, notes);
    // The first pass reads Z as a keyword, the later ones as the series SET made; TITLE
    // comes from DEF from the second pass on.
    const std::string label = " [" + std::to_string(kTypeLabel) + ":Z] ";
    const std::string series = " [" + std::to_string(kTypeSeriesReal) + "] ";
    EXPECT_EQ(notes, "NUMBER=10 SWITCH=0 TITLE=- KIND=2 [1:1] [5] [0]" + label + "[0] [0] =rest i #7 #8\n"
                     "NUMBER=0 SWITCH=1 TITLE=- KIND=1 [1:1] #9\n"
                     "NUMBER=20 SWITCH=0 TITLE=d KIND=2 [1:2] [5] [0]" + series + "[0] [0] =rest i #7 #8\n"
                     "NUMBER=0 SWITCH=1 TITLE=d KIND=1 [1:2] #9\n"
                     "NUMBER=30 SWITCH=0 TITLE=d KIND=2 [1:3] [5] [0]" + series + "[0] [0] =rest i #7 #8\n"
                     "NUMBER=0 SWITCH=1 TITLE=d KIND=1 [1:3] #9\n");
}

}  // namespace
