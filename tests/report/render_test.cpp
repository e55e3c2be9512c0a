// Display texts, width fitting and the text rendering of the report table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/hooks.h"
#include "core/units.h"
#include "fixture.h"
#include "sources/himemory/himemory.h"

namespace {

// Binary mode keeps the line ends as stored, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string, which shows up as a mismatch in the caller.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Render : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
        MemResetTemp();
        t = NewSpreadReport(kPoolPermanent);
        unit = new MEMORYUNIT("REPORTOUT", kUnitWrite);
        unit->Open();
    }
    void TearDown() override {
        DeleteSpreadReport(t);
        unit->CloseQuietly();
        delete unit;
    }
    // Clears the unit before rendering, so a test can render more than once and judge each result
    // alone, as EmptyAndHeaderOnlyTables does.
    std::string Rendered() {
        unit->Clear();
        t->RenderText(unit);
        unit->FlushLine();
        return unit->Data();
    }
    // Shows one cell through FormatCell. Alignment and kind are handed back only to callers that
    // pass a pointer; the local buffer is copied into the returned string.
    std::string Shown(std::int64_t r, std::int64_t c, int* alignment = nullptr, int* kind = nullptr) {
        char text[256];
        double v;
        CellDisplayInfo info;
        int k;
        t->FormatCell(r, c, text, v, info, k);
        if (alignment) *alignment = info.alignment;
        if (kind) *kind = k;
        return text;
    }
    SPREADREPORT* t = nullptr;
    MEMORYUNIT* unit = nullptr;
};

TEST_F(Render, GoldenTextOfTheFeatureTable) {
    reporttest::BuildFeatureTable(*t);
    const std::string got = Rendered();
    const std::string expected = ReadFile(std::string(VOSK_REPORT_FIXTURES) + "/features.txt");
    EXPECT_EQ(got, expected) << "got:\n" << got;
}

TEST_F(Render, DisplayTextsKindsAndAlignments) {
    t->PutText(0, 0, kCellDecimal, "txt");
    // The sign stays inside the parentheses and the stars follow them, giving (-5)**.
    t->PutInteger(0, 1, kCellParens | kCellStar2, -5);
    // Star flags add up: Star1 with Star3 shows 1 + 3 = 4 stars.
    t->PutReal(0, 2, kCellBrackets | kCellStar1 | kCellStar3, 2.0);
    t->PutReal(0, 3, kCellParens | kCellBrackets, MissingValue);
    // An empty text shows neither parentheses nor stars, unlike the missing value before it, which
    // shows as (NA).
    t->PutText(0, 4, kCellParens | kCellStar3, "");
    t->PutBlank(0, 5, kCellParens, kCellBlankField);
    t->PutReal(0, 6, kCellNoDisplay | kCellLeft, 1.0);
    t->SetPicture(0, 0, 6, 6, "%d bad");  // unusable: shows with %lf
    struct Case {
        int c;
        const char* text;
        int alignment;
        int kind;
    } cases[] = {
        {0, "txt", kAlignLeft, kDisplayText},     {1, "(-5)**", kAlignCentre, kDisplayInteger},
        {2, "[2.000000]****", kAlignCentre, kDisplayReal}, {3, "(NA)", kAlignCentre, kDisplayReal},
        {4, "", kAlignCentre, kDisplayText},      {5, "", kAlignCentre, kDisplayEmpty},
        {6, "1.000000", kAlignLeft, kDisplayReal}, {9, "", kAlignCentre, kDisplayEmpty},
    };
    // Column 9 was never filled, and reads as an empty centred cell.
    for (const Case& k : cases) {
        int a, kind;
        EXPECT_EQ(Shown(0, k.c, &a, &kind), k.text) << k.c;
        EXPECT_EQ(a, k.alignment) << k.c;
        EXPECT_EQ(kind, k.kind) << k.c;
    }
    char text[256];
    double v;
    CellDisplayInfo info;
    int kind;
    // The return value tells whether the cell is displayed: 0 for the kCellNoDisplay cell,
    // although its text is still formatted, and 1 for an ordinary one.
    EXPECT_EQ(t->FormatCell(0, 6, text, v, info, kind), 0);
    EXPECT_EQ(t->FormatCell(0, 2, text, v, info, kind), 1);
    EXPECT_EQ(v, 2.0);
}

TEST_F(Render, FittingWidths) {
    t->DefineColumn(0, 10, '0', "", kCellCentre);
    t->PutText(0, 0, 0, "short");
    t->PutReal(0, 1, kCellDecimal, 1.25);
    t->PutReal(1, 1, kCellDecimal, -100.5);
    t->PutReal(2, 1, kCellDecimal, MissingValue);
    t->PutInteger(0, 2, 0, -12345);
    t->PutInteger(1, 2, 0, 0);
    t->PutText(3, 0, kCellSpan, "a spanning text much wider than the column");
    t->SetPicture(0, 1, 1, 1, "%.2lf");
    t->FitColumnWidths(kReportAllColumns);
    const ReportAttributeRecord* a0 = t->Attributes(0);
    EXPECT_EQ(a0->width, 10) << "a defined width is a minimum";
    // The spanning text has 42 characters. It is recorded as the widest text but does not widen
    // the column, which stays at 10.
    EXPECT_EQ(a0->widestText, 42);
    const ReportAttributeRecord* a1 = t->Attributes(1);
    // With the picture %.2lf the widest value is -100.50: four characters before the point, three
    // from the point on, so the width is 4 + 3 = 7.
    EXPECT_EQ(a1->integerPart, 4);
    EXPECT_EQ(a1->decimalPart, 3);
    EXPECT_EQ(a1->width, 7);
    EXPECT_EQ(a1->content, '0');
    EXPECT_EQ(t->Attributes(2)->width, 6);
}

TEST_F(Render, EmptyAndHeaderOnlyTables) {
    EXPECT_EQ(Rendered(), "\n");
    t->DefineColumn(0, 3, 'N', "", kCellCentre);
    t->DefineColumn(1, 2, 'N', "", kCellCentre);
    // Each column takes its width and one more character: 3 + 1 + 2 + 1 = 7 blanks.
    EXPECT_EQ(Rendered(), "       \n");
}

TEST_F(Render, RuleLinesStopBefore1024Characters) {
    for (int c = 0; c < 30; ++c) {
        t->DefineColumn(c, 40, 'N', "", kCellCentre | kHeaderUnderline);
        t->PutText(0, c, kCellRuleBelow, "x");
    }
    const std::string out = Rendered();
    std::istringstream in(out);
    std::string header, underline, row, below;
    std::getline(in, header);
    std::getline(in, underline);
    std::getline(in, row);
    std::getline(in, below);
    EXPECT_EQ(header.size(), 30u * 41u) << "rows keep their full width";
    // A column takes 40 + 1 characters. 24 columns make 984; a 25th would make 1025 and pass 1024,
    // so the rule stops after 24 while the header row runs to 1230.
    EXPECT_EQ(underline, std::string(24 * 41, '*'));
    EXPECT_EQ(below, std::string(24 * 41, '*'));
}

TEST_F(Render, ShowReportPrintsOnTheCurrentOutput) {
    // Static, because a lambda without captures can reach it only that way. It outlives the test
    // body, hence the clear before use.
    static std::string printed;
    printed.clear();
    Hooks().outputText = [](const char* text) { printed += text; };
    reporttest::BuildFeatureTable(*t);
    ShowReport(*t);
    EXPECT_EQ(printed, ReadFile(std::string(VOSK_REPORT_FIXTURES) + "/features.txt"));
    ResetCoreHooks();
}

}  // namespace
