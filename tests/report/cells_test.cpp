// The report table's cell store: records, replacement in place, growth, blocks, sorting,
// shifting and copying.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/missing.h"
#include "regression/report.h"
#include "sources/himemory/himemory.h"

namespace {

// Writes cells into a SPREADREPORT with the Put calls and reads them back by row and column, by
// byte offset in the cell store and by picture, to pin down how records are laid out, reused,
// moved and copied. The fixture gives each test its own permanent-pool table, made after the hooks
// and temporary memory are reset. Text and Real fold a missing cell and a cell of another kind
// into one marker value, so tests that must tell these apart call GetCell or CellKind. Tables a
// test makes itself must be deleted there, since TearDown deletes only t.
class Cells : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
        MemResetTemp();
        t = NewSpreadReport(kPoolPermanent);
    }
    void TearDown() override {
        DeleteSpreadReport(t);
        MemResetTemp();
    }
    std::string Text(std::int64_t r, std::int64_t c) const {
        ReportCell cell;
        if (!t->GetCell(r, c, cell) || cell.kind != kCellText) return "<none>";
        return cell.text;
    }
    // Returns -12345.0 when there is no real cell, so a test must not store that number as a value
    // it checks through here.
    double Real(std::int64_t r, std::int64_t c) const {
        ReportCell cell;
        if (!t->GetCell(r, c, cell) || cell.kind != kCellReal) return -12345.0;
        return cell.real;
    }
    SPREADREPORT* t = nullptr;
};

TEST_F(Cells, KindsSizesAndRecordLengths) {
    EXPECT_EQ(t->Rows(), 0);
    EXPECT_EQ(t->CellKind(0, 0), kCellEmpty);
    t->PutInteger(0, 0, kCellRight, -42);
    t->PutReal(1, 2, 0, 2.5);
    t->PutText(3, 1, kCellLeft, "abc");
    t->PutBlank(2, 0, 0, kCellBlankField);
    EXPECT_EQ(t->Rows(), 4);
    EXPECT_EQ(t->Columns(), 3);
    EXPECT_EQ(t->RowsUsed(), 4);
    EXPECT_EQ(t->ColumnsUsed(), 3);

    // A blank record is 48 long, a number adds 8, and a text adds its characters plus one: "abc"
    // gives 48 + 3 + 1 = 52. A text or blank put without a span ends in its own column, while
    // numbers and absent cells report kReportNoSpan.
    struct Case {
        std::int64_t r, c;
        int kind;
        int length;
        std::int64_t spanEnd;
    } cases[] = {{0, 0, kCellInteger, 56, kReportNoSpan},
                 {1, 2, kCellReal, 56, kReportNoSpan},
                 {3, 1, kCellText, 52, 1},
                 {2, 0, kCellBlankField, 48, 0},
                 {1, 1, kCellEmpty, 0, kReportNoSpan},
                 {9, 9, kCellEmpty, 0, kReportNoSpan},
                 {-1, 0, kCellEmpty, 0, kReportNoSpan}};
    for (const Case& k : cases) {
        ReportCell cell;
        // The result is ignored on purpose: the last three cases name places without a cell, and
        // there the fields must still read as empty, with length 0 and no span.
        t->GetCell(k.r, k.c, cell);
        EXPECT_EQ(cell.kind, k.kind) << k.r << "," << k.c;
        EXPECT_EQ(cell.length, k.length) << k.r << "," << k.c;
        EXPECT_EQ(cell.spanEnd, k.spanEnd) << k.r << "," << k.c;
    }
    ReportCell cell;
    ASSERT_TRUE(t->GetCell(0, 0, cell));
    EXPECT_EQ(cell.integer, -42);
    EXPECT_EQ(cell.flags, kCellRight);
    EXPECT_EQ(Real(1, 2), 2.5);
    EXPECT_EQ(Text(3, 1), "abc");
    EXPECT_EQ(t->CellOffset(9, 0), -1);
}

TEST_F(Cells, ShorterReplacementReusesTheRecordLongerOneLeavesADeadRecord) {
    t->PutText(0, 0, 0, "abcdef");
    // Offsets are compared rather than pointers, so the check holds even if the store's memory
    // moves as it grows.
    const std::int64_t first = t->CellOffset(0, 0);
    t->PutText(1, 0, 0, "x");  // something after it in the store
    t->PutText(0, 0, 0, "abc");
    EXPECT_EQ(t->CellOffset(0, 0), first);
    EXPECT_EQ(Text(0, 0), "abc");
    ReportCell cell;
    t->GetCell(0, 0, cell);
    EXPECT_EQ(cell.length, 49 + 6) << "the record keeps its length for later replacements";
    t->PutText(0, 0, 0, "abcdef");  // fits the kept length again
    EXPECT_EQ(t->CellOffset(0, 0), first);

    const std::int64_t end = t->CellStore().Count();
    // The 18 characters need 49 + 18 = 67, more than the 55 kept from "abcdef", so this record
    // can't go back into its old place.
    t->PutText(0, 0, 0, "a much longer text");
    EXPECT_EQ(t->CellOffset(0, 0), end) << "the longer record goes to the end of the store";
    // The base address is fetched after the write, and the old offset then leads to the abandoned
    // record, which stays in the store marked dead.
    const auto* old = reinterpret_cast<const ReportCellHeader*>(static_cast<const char*>(t->CellStore().Data()) + first);
    EXPECT_EQ(old->kind, kCellDead);
    EXPECT_EQ(Text(0, 0), "a much longer text");
    EXPECT_EQ(Text(1, 0), "x");

    // A real over a text of the same store place: 56 > 55, so it moves; an integer over
    // the real reuses the place.
    t->PutReal(1, 0, 0, 1.0);
    // Taken after the real is in place, so the next check covers only the integer reusing it; both
    // kinds need 56.
    const std::int64_t realAt = t->CellOffset(1, 0);
    t->PutInteger(1, 0, 0, 7);
    EXPECT_EQ(t->CellOffset(1, 0), realAt);
    EXPECT_EQ(t->CellKind(1, 0), kCellInteger);
}

TEST_F(Cells, TextsAreCutAt255Characters) {
    const std::string longText(400, 'q');
    t->PutText(0, 0, 0, longText.c_str());
    EXPECT_EQ(Text(0, 0), std::string(255, 'q'));
    t->PutText(0, 1, 0, nullptr);
    EXPECT_EQ(Text(0, 1), "");
}

// Each value r * 100 + c names its own place, as 502 does for row 5, column 2, so a cell carried
// to the wrong place by the wider stride shows up as a wrong number.
TEST_F(Cells, GrowthKeepsCellsWhenTheStrideWidens) {
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 3; ++c) t->PutInteger(r, c, 0, r * 100 + c);
    t->PutInteger(5, 40, 0, -1);  // widens every row
    t->PutInteger(200, 1, 0, -2);
    EXPECT_EQ(t->Columns(), 41);
    EXPECT_EQ(t->Rows(), 201);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 41; ++c) {
            ReportCell cell;
            const bool has = t->GetCell(r, c, cell);
            if (c < 3) {
                ASSERT_TRUE(has);
                EXPECT_EQ(cell.integer, r * 100 + c);
            } else {
                // Of the columns added by the widening only (5, 40) was written; the other new
                // places in these rows must report no cell.
                EXPECT_EQ(has, r == 5 && c == 40) << r << "," << c;
            }
        }
    // Every new column got its attribute record.
    for (int c = 0; c < 41; ++c) {
        const ReportAttributeRecord* a = t->Attributes(c);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width, -1);
        EXPECT_EQ(a->content, 'N');
        EXPECT_EQ(a->headerFlags, kCellCentre);
    }
    EXPECT_TRUE(t->Modified());
}

TEST_F(Cells, CurrentRowCodeAndLabels) {
    t->SetCurrentRow(4);
    // kReportCurrentRow is resolved when the call is made: this text lands in row 4, and the same
    // code after AdvanceRow means row 5.
    t->PutText(kReportCurrentRow, 0, 0, "Mean");
    t->AdvanceRow();
    t->PutText(kReportCurrentRow, 0, 0, "Std Error");
    EXPECT_EQ(t->FindRowByLabel("Mean"), 4);
    EXPECT_EQ(t->FindRowByLabel("Std Error"), 5);
    EXPECT_EQ(t->FindRowByLabel("mean"), -1);
    EXPECT_EQ(t->CellTextEquals(4, "Mean"), 1);
    EXPECT_EQ(t->SetCellValue(5, 0, kCellRight), 0);
    // Row 6 was never written, so the call reports -1 instead of making a cell there.
    EXPECT_EQ(t->SetCellValue(6, 0, kCellRight), -1);
}

TEST_F(Cells, BlocksTouchOnlyExistingCellsAndPicturesOnlyRealOnes) {
    t->PutReal(0, 0, kCellRight | kCellParens, 1.0);
    t->PutText(0, 1, kCellLeft | kCellStar1, "t");
    t->PutInteger(1, 0, kCellCentre, 3);
    t->PutReal(1, 1, 0, 2.0);
    // Alignment and decoration are separate groups of flags, and setting one replaces the old
    // choice within its group. Cell (0, 0) goes from right and parentheses to decimal and
    // brackets, and the second call leaves the new alignment alone. Row 1 lies outside the second
    // block and gets the alignment only.
    t->SetAlignment(kReportFirst, kReportLast, kReportFirst, kReportLast, kCellDecimal);
    t->SetDecorations(0, 0, kReportFirst, kReportLast, kCellBrackets);
    ReportCell cell;
    t->GetCell(0, 0, cell);
    EXPECT_EQ(cell.flags, kCellDecimal | kCellBrackets);
    t->GetCell(0, 1, cell);
    EXPECT_EQ(cell.flags, kCellDecimal | kCellBrackets);
    t->GetCell(1, 0, cell);
    EXPECT_EQ(cell.flags, kCellDecimal);
    EXPECT_EQ(t->CellKind(2, 2), kCellEmpty);

    const std::int64_t pool = t->TextPool().Count();
    t->SetPicture(kReportFirst, kReportLast, kReportFirst, kReportLast, "%6.2lf");
    // The picture is stored once for the whole block, though two real cells use it: 6 characters
    // and the terminator make 7.
    EXPECT_EQ(t->TextPool().Count(), pool + 7);
    EXPECT_STREQ(t->GetPicture(0, 0), "%6.2lf");
    EXPECT_STREQ(t->GetPicture(1, 1), "%6.2lf");
    EXPECT_STREQ(t->GetPicture(0, 1), "%lf") << "a text cell keeps no picture";
    EXPECT_STREQ(t->GetPicture(1, 0), "%lf");
    // A null pointer means there is no cell, whereas an existing cell without its own picture
    // answers "%lf".
    EXPECT_EQ(t->GetPicture(5, 5), nullptr);
    EXPECT_EQ(t->Rows(), 2) << "a picture on a block makes no cells";
    // A later value without a picture keeps the cell's picture.
    t->PutReal(1, 1, 0, 9.0);
    EXPECT_STREQ(t->GetPicture(1, 1), "%6.2lf");
}

TEST_F(Cells, CommonFormat) {
    // The first value has 14 digits and does not fit the width of 12, so the general format is
    // chosen. For 1.25 and -3.5 two decimals are needed and "-3.50" takes 5 characters. Whole
    // numbers get no decimals.
    struct Case {
        std::vector<double> values;
        int width;
        const char* picture;
        std::int64_t minWidth;
    } cases[] = {
        {{12345678901234.0, 1.5}, 12, "%12lg", 12},
        {{1.25, -3.5}, 12, "%5.2lf", 5},
        {{100.0, 2.0}, 12, "%4.0lf", 4},
    };
    for (const Case& k : cases) {
        // A new table for each case keeps pictures and column widths of the previous case from
        // satisfying the checks.
        SPREADREPORT* r = NewSpreadReport(kPoolPermanent);
        for (std::size_t i = 0; i < k.values.size(); ++i) r->PutReal(static_cast<std::int64_t>(i), 0, 0, k.values[i]);
        r->PutText(0, 1, 0, "label");
        r->SetCommonFormat(kReportFirst, kReportLast, kReportFirst, kReportLast, k.width);
        EXPECT_STREQ(r->GetPicture(0, 0), k.picture);
        EXPECT_GE(r->Attributes(0)->width, k.minWidth);
        DeleteSpreadReport(r);
    }
}

TEST_F(Cells, ExtremeCellSkipsMissingAndKeepsTheFirstTie) {
    t->PutReal(0, 0, 0, 3.0);
    t->PutReal(0, 1, 0, MissingValue);
    t->PutReal(1, 0, 0, -1.0);
    t->PutReal(1, 1, 0, 3.0);
    // Larger than the reals but an integer, so the search for the maximum must pass over it.
    t->PutInteger(2, 0, 0, 100);
    // No search can return -7 as a position, so a value still at -7 proves that the output was not
    // written.
    std::int64_t r = -7, c = -7;
    t->FindExtremeCell(kReportFirst, kReportLast, kReportFirst, kReportLast, true, r, c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
    t->FindExtremeCell(kReportFirst, kReportLast, kReportFirst, kReportLast, false, r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 0);
    r = c = -7;
    t->FindExtremeCell(2, 2, kReportFirst, kReportLast, false, r, c);
    EXPECT_EQ(r, -7) << "no real cell: outputs untouched";
}

TEST_F(Cells, SortRowsPutsMissingAndTextKeysFirst) {
    const char* labels[] = {"a", "b", "c", "d", "e", "f"};
    t->PutText(0, 0, 0, "header");
    for (int i = 0; i < 6; ++i) t->PutText(i + 1, 0, 0, labels[i]);
    t->PutReal(1, 1, 0, 5.0);
    t->PutText(2, 1, 0, "text key");
    t->PutReal(3, 1, 0, -2.0);
    t->PutReal(4, 1, 0, MissingValue);
    t->PutReal(5, 1, 0, 1.0);
    // row 6 has no key cell
    t->SortRows(1, 1, kReportLast);
    std::string order;
    for (int r = 0; r < 7; ++r) order += Text(r, 0) + " ";
    EXPECT_EQ(order, "header b d f c e a ");
    EXPECT_EQ(Real(4, 1), -2.0);
    EXPECT_EQ(Real(6, 1), 5.0);
    // Cells written after sorting land in the sorted rows.
    t->PutReal(6, 2, 0, 11.0);
    EXPECT_EQ(Real(6, 2), 11.0);
    ReportCell cell;
    // Row "a" was first written to row 1 and now shows at row 6, so a write that used the old
    // place would appear here.
    EXPECT_FALSE(t->GetCell(1, 2, cell));
    // A sorted cell reads back at its new place, so that changing it (a picture, flags)
    // rewrites it there and not at the row it was first written to.
    ASSERT_TRUE(t->GetCell(4, 1, cell));
    EXPECT_EQ(cell.row, 4);
    t->SetPicture(4, 4, 1, 1, "%6.2lf");
    EXPECT_EQ(Real(4, 1), -2.0);
    // The key -2 was first written to row 3, which now shows "f" without a key; a rewrite at the
    // old place would bring a cell back here.
    EXPECT_FALSE(t->GetCell(3, 1, cell));
    EXPECT_STREQ(t->GetPicture(4, 1), "%6.2lf");
}

TEST_F(Cells, ShiftRowsDownAndUp) {
    for (int r = 0; r < 4; ++r) t->PutInteger(r, 0, 0, r);
    t->PutInteger(3, 1, 0, 33);
    // Rows 1 to 3 move to 3 to 5, and rows 1 and 2, which they leave, go on showing their old
    // values, hence 0, 1, 2, 1, 2, 3.
    t->ShiftRows(1, 2);
    EXPECT_EQ(t->Rows(), 6);
    const int down[] = {0, 1, 2, 1, 2, 3};
    for (int r = 0; r < 6; ++r) {
        ReportCell cell;
        ASSERT_TRUE(t->GetCell(r, 0, cell)) << r;
        EXPECT_EQ(cell.integer, down[r]) << r;
    }
    ReportCell cell;
    EXPECT_TRUE(t->GetCell(5, 1, cell));
    EXPECT_EQ(cell.integer, 33);
    EXPECT_FALSE(t->GetCell(3, 1, cell)) << "row 3 now shows old row 1, which had no cell there";

    // Up by 2 from row 4: rows 2 and 3 are dropped, the last two keep what they showed.
    t->ShiftRows(4, -2);
    EXPECT_EQ(t->Rows(), 6);
    const int up[] = {0, 1, 2, 3, 2, 3};
    for (int r = 0; r < 6; ++r) {
        ASSERT_TRUE(t->GetCell(r, 0, cell)) << r;
        EXPECT_EQ(cell.integer, up[r]) << r;
    }
    // No two rows share storage: writing one leaves the other alone.
    t->PutInteger(5, 0, 0, 99);
    t->GetCell(3, 0, cell);
    EXPECT_EQ(cell.integer, 3);
    // More than the rows above: limited to them.
    t->ShiftRows(1, -5);
    t->GetCell(0, 0, cell);
    EXPECT_EQ(cell.integer, 1);
}

TEST_F(Cells, ShiftRowRightLeavesAnEmptyCellBehind) {
    t->PutText(0, 0, 0, "a");
    t->PutText(0, 2, 0, "c");
    // Columns 0 to 2 each move one to the right. Column 1 had no cell, so its new place, column 2,
    // gets an empty record; otherwise "c" would show there as well as in column 3.
    t->ShiftRowRight(0, 0, 2);
    EXPECT_EQ(Text(0, 1), "a");
    EXPECT_EQ(Text(0, 3), "c");
    EXPECT_EQ(t->CellKind(0, 2), kCellEmpty);
    ReportCell cell;
    ASSERT_TRUE(t->GetCell(0, 2, cell)) << "an empty cell record, not a missing one";
    EXPECT_EQ(cell.spanEnd, kReportNoSpan);
    EXPECT_EQ(Text(0, 0), "a") << "the first cell stays until overwritten";
}

TEST_F(Cells, CopyCellsShiftsSpansButKeepsTheLastColumnCode) {
    SPREADREPORT* s = NewSpreadReport(kPoolPermanent);
    s->PutText(0, 0, kCellSpan, "through the end");
    s->PutTextSpan(1, 0, 2, kCellSpan, "first three");
    s->PutReal(2, 1, 0, 4.5);
    s->SetPicture(2, 2, 1, 1, "%8.3lf");
    // The target already holds a real with its own picture, to show which of the two pictures wins
    // when 4.5 arrives from (2, 1).
    t->PutReal(3, 3, 0, 0.0);
    t->SetPicture(3, 3, 3, 3, "%5.1lf");
    // Moves by 1 row and 2 columns: the span over columns 0 to 2 now ends at 2 + 2 = 4, while
    // kReportLast is a code and must not have the offset added.
    t->CopyCellsFrom(*s, 1, 2);
    ReportCell cell;
    ASSERT_TRUE(t->GetCell(1, 2, cell));
    EXPECT_EQ(cell.spanEnd, kReportLast);
    ASSERT_TRUE(t->GetCell(2, 2, cell));
    EXPECT_EQ(cell.spanEnd, 4);
    EXPECT_EQ(Real(3, 3), 4.5);
    EXPECT_STREQ(t->GetPicture(3, 3), "%5.1lf") << "takes the picture of the cell it replaces";
    // Copying a table into itself works on held copies of the texts.
    t->CopyCellsFrom(*t, 10, 0);
    EXPECT_EQ(Text(11, 2), "through the end");
    DeleteSpreadReport(s);
}

TEST_F(Cells, CopyFromClonesEverythingIntoAnotherPool) {
    t->SetTitle("Results");
    t->PutText(0, 0, 0, "x");
    t->PutReal(1, 1, 0, 2.0);
    t->SetPicture(1, 1, 1, 1, "%4.1lf");
    t->DefineColumn(1, 9, '0', "Value", kCellCentre);
    t->SetCurrentRow(2);
    SPREADREPORT* temp = NewSpreadReport(kPoolCurrentTemp);
    EXPECT_GT(temp->Pool(), 0);
    temp->CopyFrom(*t);
    // Changed between the two copies: both must still show "x", so neither may share cell storage
    // with t.
    t->PutText(0, 0, 0, "changed");
    SPREADREPORT* locked = NewSpreadReport(kPoolLocked);
    // Copied from the first copy rather than from t, so anything the first copy lost would be
    // missing here too.
    locked->CopyFrom(*temp);
    for (SPREADREPORT* r : {temp, locked}) {
        ReportCell cell;
        ASSERT_TRUE(r->GetCell(0, 0, cell));
        EXPECT_STREQ(cell.text, "x");
        EXPECT_STREQ(r->GetPicture(1, 1), "%4.1lf");
        EXPECT_STREQ(r->Title(), "Results");
        EXPECT_EQ(r->CurrentRow(), 2);
        EXPECT_STREQ(r->Attributes(1)->header, "Value");
    }
    EXPECT_TRUE(MemIsLocked(locked));
    DeleteSpreadReport(locked);
    DeleteSpreadReport(temp);
}

TEST_F(Cells, ColumnsDefinitionsAndWidths) {
    t->DefineColumn(2, 10, '0', "Coeff", kCellCentre);
    EXPECT_EQ(t->Columns(), 3);
    EXPECT_EQ(t->ColumnsUsed(), 3);
    EXPECT_EQ(t->ColumnWidth(2), 10);
    // A minimum only raises widths: column 2 goes from 10 to 12, and the undefined column 0 is
    // given 12 as well.
    t->SetMinColumnWidth(0, kReportLast, 12);
    EXPECT_EQ(t->Attributes(2)->width, 12);
    EXPECT_EQ(t->Attributes(0)->width, 12);
    EXPECT_EQ(t->ColumnWidth(2), 12);
    t->SetDisplayWidth(2, 20);
    EXPECT_EQ(t->ColumnWidth(2), 20);
    EXPECT_EQ(t->ColumnWidth(7), 0);
    t->SetColumnBorderFlags(0, kBorderWideFirst);
    EXPECT_EQ(t->Attributes(0)->borderFlags, kBorderWideFirst);
    EXPECT_EQ(t->FindAttributes(-1, 0), -1);
    EXPECT_EQ(t->RowSize(0), 0);
    EXPECT_EQ(t->FindAttributes(9, -1), -1);
}

}  // namespace
