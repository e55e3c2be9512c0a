// The field readers of dialogs.
#include <gtest/gtest.h>

#include "core/missing.h"
#include "framework/fields.h"

namespace {

TEST(FieldsTest, NumberTexts) {
    struct Case {
        const char* text;
        double low, high;
        int required, result;
        double value;
    };
    const Case cases[] = {
        {"12.5", kNoBound, kNoBound, 0, 0, 12.5},
        {"  -3  ", kNoBound, kNoBound, 0, 0, -3},
        {"+.5", kNoBound, kNoBound, 0, 0, 0.5},
        {"1e5", kNoBound, kNoBound, 0, -1, 99},
        {"1.2.3", kNoBound, kNoBound, 0, -1, 99},
        {"- 3", kNoBound, kNoBound, 0, -1, 99},
        {"12 34", kNoBound, kNoBound, 0, -1, 99},
        {"3-", kNoBound, kNoBound, 0, -1, 99},
        {"", kNoBound, kNoBound, 0, 1, 0},
        {"", kNoBound, kNoBound, 1, 1, 99},  // required: out untouched
        {"-1", 0, kNoBound, 0, -2, -1},
        {"-1", kNoBound, kNoBound, 0, 0, -1},  // low -999: no lower check
        {"7", kNoBound, 5, 0, -3, 7},
        {"   ", kNoBound, kNoBound, 0, 0, 0},
        {"-", kNoBound, kNoBound, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double out = 99;
        EXPECT_EQ(ParseNumberText(c.text, &out, c.low, c.high, c.required), c.result) << '"' << c.text << '"';
        EXPECT_EQ(out, c.value) << '"' << c.text << '"';
    }
    EXPECT_STREQ(NumberComplaint(-1, false), "Ill-Formatted Number");
    EXPECT_STREQ(NumberComplaint(-2, false), "Value is too Small");
    EXPECT_STREQ(NumberComplaint(-3, false), "Value is too Large");
    EXPECT_STREQ(NumberComplaint(1, true), "Value must be provided");
}

TEST(FieldsTest, MissingValueTexts) {
    struct Case {
        const char* text;
        int result;
    };
    for (const Case c : {Case{"NA", 1}, Case{".", 1}, Case{"n/a", 1}, Case{"none", 1}, Case{"N1", 0}, Case{"abc", 0},
                         Case{"", 0}}) {
        double out = 5;
        EXPECT_EQ(ParseMissingText(c.text, &out), c.result) << c.text;
        if (c.result) {
            EXPECT_TRUE(IsMissingValue(out)) << c.text;
        } else {
            EXPECT_EQ(out, 5) << c.text;
        }
    }
}

TEST(FieldsTest, NameTexts) {
    struct Case {
        const char* text;
        int result;
        const char* name;
    };
    const Case cases[] = {
        {"  gdp ", 0, "GDP"},        {"x$1_b", 0, "X$1_B"},   {"two words", -21, ""},
        {"1abc", -22, ""},           {"_abc", -22, ""},       {"a-b", -1, ""},
        {"   ", 0, ""},
        // Letters are the ASCII ones whatever the locale: an accented Latin-1 byte is none.
        {"caf\xE9", -1, ""},        {"\xC9t", -1, ""},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        EXPECT_EQ(CheckNameText(c.text, out, static_cast<int>(std::string(c.text).size())), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(out, c.name) << c.text;
        }
    }
    EXPECT_STREQ(NameComplaint(-21), "Blank within Name");
    EXPECT_STREQ(NameComplaint(-22), "Start Name with Letter");
    EXPECT_STREQ(NameComplaint(-1), "Illegal Character in Name");
}

TEST(FieldsTest, IntegerSteps) {
    struct Case {
        const char* text;
        long step, low, high, empty;
        const char* after;
        bool ok;
    };
    const Case cases[] = {
        {"5", 1, 0, kNoStepBound, 0, "6", true},     {"", 1, 0, kNoStepBound, 7, "7", true},
        {"2.7", 0, 0, kNoStepBound, 0, "2", true},   {"3", 1, 0, 3, 0, "3", true},
        {"0", -1, 0, kNoStepBound, 0, "0", true},    {"-5", -1, kNoStepBound, kNoStepBound, 0, "-6", true},
        {"abc", 1, 0, 10, 0, "abc", false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(StepIntegerText(c.text, c.step, c.low, c.high, c.empty, ok), c.after) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(FieldsTest, ComboTexts) {
    EXPECT_EQ(SplitComboText("one\ntwo"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(SplitComboText("one\ntwo\n"), (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(SplitComboText(nullptr), (std::vector<std::string>{""}));
}

}  // namespace
