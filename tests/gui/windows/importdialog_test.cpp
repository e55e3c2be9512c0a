// The import dialog over real scans of text files and workbooks: the date-form guess, the
// area fields and the bounds left in the reader, the target-dates question, the
// compaction offer, the preview's two styles, sheets; and a list import through it ending
// in the series that DATA reads from the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/reader.h"
#include "formats/tableread.h"
#include "tests/common/calendars.h"
#include "tests/common/tempfile.h"
#include "wizards/datawizard.h"
#include "windows/datatransfer.h"
#include "windows/importdialog.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The dialog's fields by their names in its table.
constexpr const char* kOrgDown = "orgDown";
constexpr const char* kOrgAcross = "orgAcross";
constexpr const char* kHeaderRows = "headerRows";
// The spin buttons are fields apart from the text they change: spinning kHeaderSpin moves what
// Text(kHeaderRows) returns, and kBottomSpin does the same for kBottomRow.
constexpr const char* kHeaderSpin = "headerRowsSpin";
constexpr const char* kSkipColumns = "skipColumns";
constexpr const char* kBottomRow = "bottomRow";
constexpr const char* kBottomSpin = "bottomRowSpin";
constexpr const char* kRightColumn = "rightColumn";
constexpr const char* kSheet = "sheet";
constexpr const char* kDateForm = "dateForm";
constexpr const char* kFileDates = "fileDates";
constexpr const char* kScan = "scan";
constexpr const char* kTargetDates = "targetDates";
constexpr const char* kSetTarget = "setTarget";
constexpr const char* kResetWorkspace = "resetWorkspace";
constexpr const char* kCompact = "compact";
constexpr const char* kPreviewButton = "previewButton";
constexpr const char* kPreview = "preview";

// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete before any reader opens the path. The caller removes the file.
std::string TextFile(const char* name, const std::string& text) {
    const std::string path = testsupport::TempFilePath(name);
    std::ofstream(path) << text;
    return path;
}

// A reader over a file, scanned as the import scans it before the dialog.
struct ScannedFile {
    // The reader keeps a pointer to this unit. Members are destroyed in reverse order, so
    // declaring the unit first lets it outlive the reader.
    UNIT unit{"IMPORT"};
    std::unique_ptr<EBaseRead> reader;
    // A second view of the object that reader owns, valid only while reader holds it.
    ETableRead* table = nullptr;
    ScannedFile(const std::string& path, DataFormatCode code) {
        // The mode follows from the format and is set before Open: a workbook is opened as binary,
        // a text file with mode 0.
        unit.SetMode(FormatIsBinary(code) ? kUnitBinary : 0);
        unit.SetFileName(path.c_str());
        unit.SetQuiet(true);
        EXPECT_TRUE(unit.Open());
        reader = CreateReaderForFormat(code);
        reader->SetUnit(&unit);
        // The cast gives null for a reader that is not a table reader, and the next step
        // dereferences the result, so the formats passed in must be ones read through ETableRead.
        table = dynamic_cast<ETableRead*>(reader.get());
        // The scan runs in the constructor because the dialog's fields start from what it found. A
        // result of 1 is needed for the tests to mean anything; errors raised on the way come out
        // as alerts.
        EXPECT_TRUE(RunReportingByAlert([&] { EXPECT_EQ(PrepareImportScan(*table), 1); }));
    }
    ~ScannedFile() { unit.CloseQuietly(); }
};

// The receiving side with a calendar of its own, fixed or not.
class TestTarget final : public EDataTarget {
public:
    // Left at its default, the target counts as undated, which AsksAboutAnUndatedTarget relies on.
    // The other tests assign a dated calendar, and that keeps the question about missing dates
    // away.
    CalendarInfo calendar = DefaultCalendar();
    int fixed = 0;
    int reset = 0;
    void TargetCalendar(CalendarInfo& out) override { out = calendar; }
    int TargetDatesFixed() override { return fixed; }
    int OffersCalendarReset() override { return reset; }
};

// Joins the two sides before the dialog opens: the target gets the reader and the reader gets the
// target, both as plain pointers, so f and t must live through the call. The result is the
// dialog's own, 1 after an accepted OK and 0 after Cancel.
int RunOver(ScannedFile& f, TestTarget& t, const std::function<void(DialogDriver&)>& script) {
    t.reader = f.reader.get();
    f.reader->target = &t;
    return RunScripted([&] { return RunImportDialog(t); }, script);
}

// One list for the whole program, filled by the AskYesNo callback. It survives from test to test,
// so SetUp has to empty it.
std::vector<std::string>& Questions() {
    static std::vector<std::string> q;
    return q;
}
// Read at the moment a question is asked, so a script can change the answer while the dialog is
// still open.
int answerYes = 1;

class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        CollectAlerts();
        Questions().clear();
        // Stands in for the question box: it records the text and answers at once, so no second
        // window waits for a user in the middle of a script.
        UICallbacks().AskYesNo = [](const char* text, int) {
            Questions().push_back(text);
            return answerYes;
        };
        answerYes = 1;
        // The position outlives the dialog that set it. Without this reset, a compaction picked in
        // one test would be the starting choice in another, and results would depend on the order
        // of the tests.
        RememberedCompactionPosition() = 0;
    }
};

// The date strings of the first column give the form; where the components cannot be
// told apart there is no guess and no Scan.
TEST_F(ImportDialogTest, GuessesTheDateFormOfTheFirstColumn) {
    // The declarators are initialized from left to right, so the other three strings copy the
    // header line from quarters before any loop adds rows to it.
    std::string quarters = "\"\",\"A\"\n", monthsFirst = quarters, daysFirst = quarters, twoYears = quarters;
    for (int y = 1990; y <= 1999; ++y)
        for (int q = 1; q <= 4; ++q) quarters += "\"" + std::to_string(y) + ":" + std::to_string(q) + "\",1\n";
    // Running the day up to 31 is what settles the form: a component that reaches 31 cannot be a
    // month. In the first file it stands second, in the other it stands first.
    for (int d = 1; d <= 31; ++d) {
        monthsFirst += "\"1/" + std::to_string(d) + "/1990\",1\n";
        daysFirst += "\"" + std::to_string(d) + ".12.1990\",1\n";
    }
    // These rows carry on by one day, from 1/31/1990 to 2/1/1990 and from 31.12.1990 to 1.1.1991,
    // so the component beside the day changes too and the dates stay in order.
    monthsFirst += "\"2/1/1990\",1\n";
    daysFirst += "\"1.1.1991\",1\n";
    // The rows run from 1990:40 to 1994:44. A second component of 40 or more is no quarter, month
    // or day, so the expected form is blank and Scan stays out of reach.
    for (int k = 0; k < 5; ++k) twoYears += "\"" + std::to_string(1990 + k) + ":" + std::to_string(40 + k) + "\",1\n";
    const struct {
        const char* name;
        std::string text;
        const char* form;
        bool scan;
        // Null where the description of the file's dates is not checked.
        const char* fileDates;
    } cases[] = {
        {"quarters.csv", quarters, "y:q", true, "Quarterly Data From 1990:01"},
        {"mdy.csv", monthsFirst, "m/d/y", true, nullptr},
        {"dmy.csv", daysFirst, "d.m.y", true, nullptr},
        {"twoyears.csv", twoYears, "", false, nullptr},
        {"nodates.csv", "\"A\",\"B\"\n1,2\n3,4\n", "None Found", false, "Undated Data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TextFile(c.name, c.text);
        ScannedFile f(path, kFormatCdf);
        TestTarget t;
        t.calendar = PeriodsPerYear(1, 1900, 1);
        RunOver(f, t, [&](DialogDriver& d) {
            EXPECT_EQ(d.Text(kDateForm), c.form);
            EXPECT_EQ(d.Reachable(kScan), c.scan);
            if (c.fileDates) EXPECT_EQ(d.Text(kFileDates), c.fileDates);
            d.Cancel();
        });
        // The dialog was cancelled, yet the reader holds the guessed form: the guess is in the
        // reader without waiting for OK.
        if (c.scan) EXPECT_EQ(f.reader->dateForm, c.form);
        std::remove(path.c_str());
    }
}

// The fields start at the scanned size; a last row equal to the rows scanned leaves the
// reader unbounded, one less is kept from 0; header rows and skipped columns go in as
// they are.
TEST_F(ImportDialogTest, LeavesTheAreaInTheReader) {
    // Five rows by three columns: a heading in row 0, the labels in row 1 and data in rows 2 to 4.
    // The starting values 5 and 3 in the script are these sizes.
    const std::string path = TextFile("area.csv", "\"x\"\n\"\",\"A\",\"B\"\n\"1990:1\",1,2\n\"1990:2\",3,4\n\"1990:3\",5,6\n");
    const struct {
        const char* header;
        const char* bottom;
        const char* right;
        // What the reader should hold, counted from 0. In the second case one header row gives top
        // 1, the last row 4 becomes 3 and the last column 2 becomes 1. In the first case 5 and 3
        // equal the scanned size, so both bounds stay at -999, the unbounded state.
        std::int64_t top, bottomRow, rightColumn;
    } cases[] = {
        {"0", "5", "3", 0, -999, -999},
        {"1", "4", "2", 1, 3, 1},
    };
    for (const auto& c : cases) {
        // Each case scans afresh, since the dialog leaves its bounds in the reader and the next
        // case must start from the full size again.
        ScannedFile f(path, kFormatCdf);
        TestTarget t;
        t.calendar = PeriodsPerYear(4, 1990, 1);
        EXPECT_EQ(RunOver(f, t,
                          [&](DialogDriver& d) {
                              EXPECT_EQ(d.Text(kHeaderRows), "0");
                              EXPECT_EQ(d.Text(kSkipColumns), "0");
                              EXPECT_EQ(d.Text(kBottomRow), "5");
                              EXPECT_EQ(d.Text(kRightColumn), "3");
                              d.SetText(kHeaderRows, c.header);
                              d.SetText(kBottomRow, c.bottom);
                              d.SetText(kRightColumn, c.right);
                              d.OK();
                          }),
                  1);
        EXPECT_EQ(f.reader->topRow, c.top);
        EXPECT_EQ(f.reader->firstDataRow, c.top);
        EXPECT_EQ(f.reader->bottomRow, c.bottomRow);
        EXPECT_EQ(f.reader->rightColumn, c.rightColumn);
        // The target has a calendar, so OK must go through without asking about missing dates.
        EXPECT_TRUE(Questions().empty());
    }
    // Out of range or blank: the field's complaint, and the dialog stays.
    ScannedFile f(path, kFormatCdf);
    TestTarget t;
    t.calendar = PeriodsPerYear(4, 1990, 1);
    EXPECT_EQ(RunOver(f, t,
                      [&](DialogDriver& d) {
                          // This refusal is Alerts()[0], of which only the presence is checked,
                          // through the count at the end. The three refusals after it are compared
                          // by their text.
                          d.SetText(kBottomRow, "0");
                          d.OK();
                          EXPECT_TRUE(d.IsOpen());
                          d.SetText(kBottomRow, "");
                          d.OK();
                          EXPECT_TRUE(d.IsOpen());
                          // An area without a row or a column.
                          d.SetText(kHeaderRows, "3");
                          // With three header rows and a last row of 3, counted from 1, the area
                          // holds 3 - 3 = 0 rows. The bottom row must be greater than the header
                          // rows.
                          d.SetText(kBottomRow, "3");
                          d.OK();
                          EXPECT_TRUE(d.IsOpen());
                          d.SetText(kHeaderRows, "0");
                          // The header rows go back to 0 first, so that this refusal can come only
                          // from the columns: two skipped and a last column of 2 leave none.
                          d.SetText(kSkipColumns, "2");
                          d.SetText(kRightColumn, "2");
                          d.OK();
                          EXPECT_TRUE(d.IsOpen());
                          d.SetText(kSkipColumns, "0");
                          // Back to the full five rows before the spins are tried, because the
                          // limits they stop at depend on the current fields.
                          d.SetText(kBottomRow, "5");
                          d.Spin(kBottomSpin, 3);
                          EXPECT_EQ(d.Text(kBottomRow), "5");  // no further than the rows scanned
                          // Nine steps up from 0 stop at 4, one less than the bottom row of 5, so
                          // at least one row stays in the area.
                          d.Spin(kHeaderSpin, 9);
                          EXPECT_EQ(d.Text(kHeaderRows), "4");
                          d.Cancel();
                      }),
              0);
    // Exactly four, one for each refused OK: the spins stop at their limits without an alert. It
    // is an ASSERT because the lines below index the list.
    ASSERT_EQ(Alerts().size(), 4u);
    EXPECT_EQ(Alerts()[1], "Value must be provided");
    EXPECT_EQ(Alerts()[2], "Value is too Small") << "the bottom row at the header rows";
    EXPECT_EQ(Alerts()[3], "Value is too Small") << "the right column at the skipped columns";
    std::remove(path.c_str());
}

// An undated target asks whether that is meant: No keeps the dialog, Yes closes it with
// the target dates settled. A dated file gives an undated target its dates instead.
TEST_F(ImportDialogTest, AsksAboutAnUndatedTarget) {
    const std::string undated = TextFile("undated.csv", "\"A\",\"B\"\n1,2\n3,4\n");
    {
        ScannedFile f(undated, kFormatCdf);
        TestTarget t;
        // The first OK meets a No and the second a Yes, switched inside the script. Each OK asks
        // again, hence the same question twice in the list.
        answerYes = 0;
        EXPECT_EQ(RunOver(f, t,
                          [&](DialogDriver& d) {
                              d.OK();
                              EXPECT_TRUE(d.IsOpen());
                              answerYes = 1;
                              d.OK();
                          }),
                  1);
        EXPECT_EQ(Questions(), (std::vector<std::string>{"No dates are set for target. Is that correct?",
                                                          "No dates are set for target. Is that correct?"}));
        EXPECT_EQ(f.reader->targetSettled, 1);
        EXPECT_EQ(f.reader->compaction, kMapNoDates);
    }
    // Emptied so that the check after the second dialog sees only the questions asked by that
    // dialog.
    Questions().clear();
    // The part after the colon runs from 1 to 4 and starts again at 1 in the next year, which
    // marks the dates as quarterly.
    const std::string dated = TextFile("dated.csv", "\"\",\"A\"\n\"1990:1\",1\n\"1990:2\",2\n\"1990:3\",3\n\"1990:4\",4\n\"1991:1\",5\n");
    ScannedFile f(dated, kFormatCdf);
    TestTarget t;
    // The target answers the reset offer with 1 here. Its calendar stays at the default, so the
    // dates shown for the target can come only from the file.
    t.reset = 1;
    EXPECT_EQ(RunOver(f, t,
                      [&](DialogDriver& d) {
                          EXPECT_EQ(d.Text(kTargetDates), "Quarterly Data From 1990:01");
                          EXPECT_TRUE(d.Checked(kResetWorkspace));  // the target was undated
                          d.OK();
                      }),
              1);
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(f.reader->targetSettled, 1);
    EXPECT_EQ(f.reader->resetCalendar, 1);
    EXPECT_EQ(f.reader->targetCalendar.frequency, 4);
    // The target took over the file's own frequency, so there is nothing to compact.
    EXPECT_EQ(f.reader->compaction, 0);
    std::remove(undated.c_str());
    std::remove(dated.c_str());
}

// Compaction is offered after a Scan exactly when the file's frequency is higher than the
// target's; the method chosen goes to the reader and is offered first the next time.
TEST_F(ImportDialogTest, OffersCompactionOnlyForAHigherFileFrequency) {
    const struct {
        // The workbook is monthly, frequency 12. Targets of 4 and 1 are lower and get the offer;
        // 12 is equal and does not.
        int targetFrequency;
        bool offered;
    } cases[] = {{4, true}, {12, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targetFrequency);
        ScannedFile f(VOSK_DATALIST_FIXTURES "/headed.xlsx", kFormatXlsx);
        TestTarget t;
        t.calendar = PeriodsPerYear(c.targetFrequency, 1995, 1);
        // With the target's dates fixed, the button that sets them must be out of reach.
        t.fixed = 1;
        EXPECT_EQ(RunOver(f, t,
                          [&](DialogDriver& d) {
                              // Not offered yet: the file's frequency becomes known only after the
                              // Scan below, which needs the two heading rows skipped to find the
                              // dates.
                              EXPECT_FALSE(d.Reachable(kCompact));
                              EXPECT_FALSE(d.Reachable(kSetTarget));
                              d.SetText(kHeaderRows, "2");
                              d.Click(kScan);
                              EXPECT_EQ(d.Text(kFileDates), "Monthly Data From 1995:01");
                              EXPECT_EQ(d.Reachable(kCompact), c.offered);
                              if (c.offered) d.Pick(kCompact, "Sum");
                              d.OK();
                          }),
                  1);
        // Where nothing was offered the reader must keep 0, even though an earlier case picked
        // Sum.
        EXPECT_EQ(f.reader->compaction, c.offered ? kCompactSum : 0);
        EXPECT_EQ(f.reader->topRow, 2);
    }
    // The remembered value is a position in the list, counted from 0, and is one less than the
    // method's code. The last case is one with the offer, so Sum is the latest choice.
    EXPECT_EQ(RememberedCompactionPosition(), kCompactSum - 1);
}

// The preview shows the scanned cells; those outside the area are drawn in the label
// colours. Choosing the second sheet rescans and the fields take its size.
TEST_F(ImportDialogTest, PreviewMarksTheAreaAndSheetsRescan) {
    ScannedFile f(VOSK_DATALIST_FIXTURES "/headed.xlsx", kFormatXlsx);
    TestTarget t;
    t.calendar = PeriodsPerYear(12, 1995, 1);
    RunOver(f, t, [&](DialogDriver& d) {
        EXPECT_FALSE(d.Shown(kPreview));
        d.Click(kPreviewButton);
        EXPECT_EQ(d.Text(kPreviewButton), "Hide Preview");
        // The grid belongs to the dialog, so the pointer is good only while the dialog is open.
        // The cast checks that the table attached to the preview item is the preview's own class.
        auto* grid = dynamic_cast<DataPreviewTable*>(d.Dialog()->AttachedTable(d.Item(kPreview)));
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(d.Shown(kPreview));
        // No Scan follows these two changes: the styles checked below must follow the typed fields
        // directly.
        d.SetText(kHeaderRows, "2");
        d.SetText(kRightColumn, "2");
        std::string text;
        CellFormat format;
        const struct {
            // Rows and columns count from 0 here, while the fields hold counts. Two header rows
            // put rows 0 and 1 outside and make row 2 the first one inside; a right column of 2
            // keeps columns 0 and 1 and leaves column 2 out. Row 14 is the last month, twelve rows
            // from row 3.
            std::int64_t row, column;
            const char* text;
            int style;
        } cells[] = {
            {0, 0, "Prices survey", kCellLabelColours},
            {2, 1, "P", kCellOrdinary},
            {3, 0, "1995:01", kCellOrdinary},
            {3, 1, "10.5", kCellOrdinary},
            {3, 2, "199", kCellLabelColours},  // past the right column
            {14, 1, "16", kCellOrdinary},
        };
        for (const auto& c : cells) {
            EXPECT_EQ(grid->GetCellText(c.row, c.column, text, format), c.style) << c.row << "," << c.column;
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(d.Text(kSheet), "Monthly");
        // Positions in the combo count from 0, so 1 is the second sheet. It has four rows and two
        // columns, and the bounds must change from the first sheet's to these.
        d.SelectCombo(kSheet, 1);
        EXPECT_EQ(d.Text(kBottomRow), "4");
        EXPECT_EQ(d.Text(kRightColumn), "2");
        // The header rows typed stay: the second sheet's first data row is outside.
        EXPECT_EQ(grid->GetCellText(1, 1, text, format), kCellLabelColours);
        EXPECT_EQ(text, "7.25");
        EXPECT_EQ(grid->GetCellText(2, 1, text, format), kCellOrdinary);
        EXPECT_EQ(text, "8.5");
        d.Click(kPreviewButton);
        EXPECT_FALSE(d.Shown(kPreview));
        d.OK();
    });
    // The choice of sheet reaches the reader by name, with a flag that one was given.
    EXPECT_EQ(f.reader->sheetGiven, 1);
    EXPECT_EQ(f.reader->sheetName, "Quarters");
}

// The other side of the comparison is whatever SeriesValues finds under each name at this moment,
// so the matching DATA program must have been run just before the call. The order of names must be
// the order of the list.
void ExpectSameSeries(const std::vector<DataEntry>& listed, const std::vector<const char*>& names, char frequency) {
    ASSERT_EQ(listed.size(), names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(listed[k].name, names[k]);
        EXPECT_EQ(FrequencyLetter(listed[k].calendar), frequency);
        std::vector<double> data = SeriesValues(names[k]);
        std::vector<double> got = listed[k].pending;
        ASSERT_EQ(got.size(), data.size());
        // Values must be exactly equal, with no tolerance, as both sides come from the same file.
        // Two values that are both not valid also count as equal, which the NA in CPI needs.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == data[i] || (!IsValidValue(got[i]) && !IsValidValue(data[i]))) << i;
    }
}

// A list import laid out in the dialog gives the series that DATA gives for that file
// with the same choices.
TEST_F(ImportDialogTest, ListImportGivesTheSeriesDataReads) {
    // The cells include a negative number, an exponent and an NA, so the two ways of reading are
    // compared on more than plain decimals.
    const std::string csv = TextFile("same.csv", "\"\",\"GDP\",\"CPI\"\n\"1990:1\",1.5,100\n\"1990:2\",2.25,101.5\n"
                                                 "\"1990:3\",-3,NA\n\"1990:4\",4e6,103\n\"1991:1\",5.125,104.75\n");
    // Starts as true so that the check after the import shows that the import itself cleared it.
    bool cancelled = true;
    std::vector<DataEntry> listed;
    RunScripted(
        [&] {
            // The alert wrapper returns whether the import ran without an error. The outer
            // function returns a number because RunScripted asks for one; the number is not used
            // here.
            EXPECT_TRUE(RunReportingByAlert([&] { listed = ImportSeriesFromFile(csv, kFormatCdf, cancelled); }));
            return 1;
        },
        [](DialogDriver& d) {
            EXPECT_EQ(d.Text(kDateForm), "y:q");
            d.OK();
        });
    EXPECT_FALSE(cancelled);
    // The program states its own calendar, since the list import took its dates from the file. Its
    // series replace nothing in listed, which keeps its own values for the comparison.
    const RunResult byHand = ParseAndRun("CALENDAR(Q) 1990:1\nOPEN DATA \"" + csv + "\"\nDATA(FORMAT=CDF,ORG=COLUMNS)\n");
    ASSERT_EQ(byHand.error, 0) << byHand.output;
    ExpectSameSeries(listed, {"GDP", "CPI"}, 'Q');

    // The workbook from its third row, compacted to quarters by the target set in the dialog.
    const std::string book = VOSK_DATALIST_FIXTURES "/headed.xlsx";
    RunScripted(
        [&] {
            EXPECT_TRUE(RunReportingByAlert([&] { listed = ImportSeriesFromFile(book, kFormatXlsx, cancelled); }));
            return 1;
        },
        [](DialogDriver& d) {
            d.SetText(kHeaderRows, "2");
            d.Click(kScan);
            // The script for the inner dialog has to be in place before the click on kSetTarget
            // opens it. The click comes back once that dialog has closed, so the next line can
            // already read the new target dates.
            ScriptWhenOpens("New Series Date", [](DialogDriver& date) {
                date.Click(7);  // Quarterly
                date.SetText(13, "1995");
                date.SetText(16, "1");
                date.OK();
            });
            d.Click(kSetTarget);
            EXPECT_EQ(d.Text(kTargetDates), "Quarterly Data From 1995:01");
            // The choice is there because the target is now quarterly and the file, after the
            // Scan, monthly.
            d.Pick(kCompact, "Maximum");
            d.OK();
        });
    // TOP counts rows from 1 and names the first row read, while the dialog's field counts the
    // rows passed over: 2 in the field is TOP=3.
    ASSERT_EQ(ParseAndRun("CALENDAR(Q) 1995:1\nOPEN DATA \"" + book + "\"\nDATA(FORMAT=XLSX,ORG=COLUMNS,TOP=3,COMPACT=MAXIMUM)\n").error, 0);
    ExpectSameSeries(listed, {"P", "Q"}, 'Q');
    // Twelve months make four quarters. The last is the maximum of October to December, 16, which
    // is the December value in the workbook.
    ASSERT_EQ(listed[0].pending.size(), 4u);
    EXPECT_EQ(listed[0].pending[3], 16);

    // Cancel reads nothing.
    RunScripted(
        [&] {
            EXPECT_TRUE(RunReportingByAlert([&] { listed = ImportSeriesFromFile(csv, kFormatCdf, cancelled); }));
            return 0;
        },
        [](DialogDriver& d) { d.Cancel(); });
    EXPECT_TRUE(cancelled);
    // The list still held P and Q from the workbook, so an empty list shows that the cancelled
    // import returned nothing rather than leaving the old result.
    EXPECT_TRUE(listed.empty());
    std::remove(csv.c_str());
}

// Data > Data (Other Formats): the lines written for a file laid out in the dialog, each
// run, giving the series the DATA written by hand gives.
class DataWizardText : public ImportDialogTest {
protected:
    // Returns the text the wizard writes into the input window for one file. The setup program is
    // run first because the wizard's lines depend on what it leaves, such as a calendar or a
    // procedure name. The script plays the dialog's user.
    std::string Written(const std::string& setup, const std::string& path, int kind,
                        const std::function<void(DialogDriver&)>& script) {
        EXPECT_EQ(ParseAndRun(setup).error, 0);
        scope.window.text.clear();
        // The selection has to go back to 0 along with the text, as positions from an earlier,
        // longer text would lie beyond the end of the empty one.
        scope.window.selectionStart = scope.window.selectionEnd = 0;
        // Reset before each run, since the setting is global. The tests run the returned text
        // themselves with ParseAndRun.
        PasteAndExecute.store(0);
        RunScripted(
            [&] {
                RunDataWizardOn(path, kind);
                return 1;
            },
            script);
        return scope.window.text;
    }
    FakeInputScope scope;
};

TEST_F(DataWizardText, WritesTheLinesThatReadTheFile) {
    std::string mdy = "\"\",\"A\",\"B\"\n", dmy = mdy;
    // Month ends for 1990, which is not a leap year. Days of 28 to 31 cannot be months, so both
    // files show plainly which component is the day.
    const int ends[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        // A is the month number and B is 100 less it, so the first row holds 1 and 99 and the last
        // 12 and 88; columns or rows swapped in reading would show.
        const std::string v = std::to_string(m) + "," + std::to_string(100 - m) + "\n";
        mdy += "\"" + std::to_string(m) + "/" + std::to_string(ends[m - 1]) + "/1990\"," + v;
        dmy += "\"" + std::to_string(ends[m - 1]) + "." + std::to_string(m) + ".1990\"," + v;
    }
    const std::string mdyPath = TextFile("wizard_mdy.csv", mdy), dmyPath = TextFile("wizard_dmy.csv", dmy);
    const std::string ymdPath = TextFile("wizard_ymd.csv", "\"\",\"A\"\n\"1990:01:31\",1\n\"1990:02:28\",2\n\"1990:03:31\",3\n");
    const std::string bare = TextFile("wizard_bare.txt", "1 2\n3 4\n5 6\n");
    // The second label is the name of the procedure that the setup of the last case defines.
    const std::string procs = TextFile("wizard_proc.csv", "\"\",\"GDP\",\"SHOWIT\"\n\"1990:1\",1,2\n\"1990:2\",3,4\n");
    const std::string book = VOSK_DATALIST_FIXTURES "/headed.xlsx";
    auto ok = [](DialogDriver& d) { d.OK(); };
    const struct {
        const char* what;
        std::string setup, path;
        // The file type handed to the wizard: the cases pair 126 with the workbook, 2 with the
        // bare text file and 122 with the comma-separated files.
        int kind;
        std::function<void(DialogDriver&)> script;
        // golden is compared character by character with the wizard's text. byHand reads the same
        // file in its own words: for the comma-separated files it says FORMAT=CDF where the wizard
        // writes FORMAT=PRN, so equal series also show that both formats read these files alike.
        std::string golden, byHand;
        std::vector<const char*> series;
    } cases[] = {
        {"two header rows", "", book, 126,
         [](DialogDriver& d) {
             d.SetText(kHeaderRows, "2");
             // No setup gives a calendar in this case, so the Scan must find the file's dates;
             // they become the CALENDAR line that the other cases do without.
             d.Click(kScan);
             d.OK();
         },
         "OPEN DATA \"" + book + "\"\nCALENDAR(M) 1995:1\nDATA(FORMAT=XLSX,ORG=COLUMNS,TOP=3) 1995:01 1995:12 P Q\n",
         "CALENDAR(M) 1995:1\nOPEN DATA \"" + book + "\"\nDATA(FORMAT=XLSX,ORG=COLUMNS,TOP=3) / P Q\n", {"P", "Q"}},
        {"no labels, names typed", "", bare, 2,
         [](DialogDriver& d) {
             // Registered before OK because accepting a file without labels is what opens the
             // dialog for the names.
             ScriptWhenOpens("Series Name(s)", [](DialogDriver& n) {
                 n.SetText("names", "ALPHA BETA");
                 n.OK();
             });
             d.OK();
         },
         "OPEN DATA \"" + bare + "\"\nDATA(FORMAT=PRN,NOLABELS,ORG=COLUMNS) 1 3 ALPHA BETA\n",
         "OPEN DATA \"" + bare + "\"\nDATA(FORMAT=PRN,NOLABELS,ORG=COLUMNS) 1 3 ALPHA BETA\n", {"ALPHA", "BETA"}},
        {"m/d/y", "CALENDAR(M) 1990:1\n", mdyPath, 122, ok,
         "OPEN DATA \"" + mdyPath + "\"\nDATA(FORMAT=PRN,ORG=COLUMNS,DATEFORM=\"m/d/y\") 1990:01 1990:12 A B\n",
         "CALENDAR(M) 1990:1\nOPEN DATA \"" + mdyPath + "\"\nDATA(FORMAT=CDF,ORG=COLUMNS,DATEFORM=\"m/d/y\") / A B\n", {"A", "B"}},
        {"d.m.y", "CALENDAR(M) 1990:1\n", dmyPath, 122, ok,
         "OPEN DATA \"" + dmyPath + "\"\nDATA(FORMAT=PRN,ORG=COLUMNS,DATEFORM=\"d.m.y\") 1990:01 1990:12 A B\n",
         "CALENDAR(M) 1990:1\nOPEN DATA \"" + dmyPath + "\"\nDATA(FORMAT=CDF,ORG=COLUMNS,DATEFORM=\"d.m.y\") / A B\n", {"A", "B"}},
        {"y:m:d writes no form", "CALENDAR(M) 1990:1\n", ymdPath, 122, ok,
         "OPEN DATA \"" + ymdPath + "\"\nDATA(FORMAT=PRN,ORG=COLUMNS) 1990:01 1990:03 A\n",
         "CALENDAR(M) 1990:1\nOPEN DATA \"" + ymdPath + "\"\nDATA(FORMAT=CDF,ORG=COLUMNS) / A\n", {"A"}},
        {"a label naming a procedure", "CALENDAR(Q) 1990:1\nprocedure showit\ndisplay 1\nend showit\n", procs, 122, ok,
         "OPEN DATA \"" + procs + "\"\nDATA(FORMAT=PRN,ORG=COLUMNS) 1990:01 1990:02 GDP\n",
         "CALENDAR(Q) 1990:1\nOPEN DATA \"" + procs + "\"\nDATA(FORMAT=CDF,ORG=COLUMNS) / GDP\n", {"GDP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the alert checked after the loop belongs to the last case. The
        // procedure case therefore has to stay last in the table.
        Alerts().clear();
        const std::string text = Written(c.setup, c.path, c.kind, c.script);
        EXPECT_EQ(text, c.golden);
        // The text run gives what the hand-written DATA gives.
        const RunResult run = ParseAndRun(c.setup + text);
        ASSERT_EQ(run.error, 0) << run.output;
        std::vector<std::vector<double>> read;
        // The values are taken before the hand-written program runs, as that program defines
        // series of the same names.
        for (const char* name : c.series) read.push_back(SeriesValues(name));
        const RunResult byHand = ParseAndRun(c.setup + c.byHand);
        ASSERT_EQ(byHand.error, 0) << byHand.output;
        for (std::size_t k = 0; k < c.series.size(); ++k) {
            // Two empty series would compare equal, so a run that read nothing is caught here.
            EXPECT_FALSE(read[k].empty()) << c.series[k];
            EXPECT_EQ(read[k].size(), SeriesValues(c.series[k]).size()) << c.series[k];
            EXPECT_EQ(read[k], SeriesValues(c.series[k])) << c.series[k];
        }
    }
    // SHOWIT is left out of the written lines, and the alert tells the user why.
    ASSERT_FALSE(Alerts().empty());
    EXPECT_EQ(Alerts().back(), "SHOWIT is already in use as a PROCEDURE.\nName is being skipped.\n"
                               "If you need the series, you'll have to correct the file");
    for (const std::string& p : {mdyPath, dmyPath, ymdPath, bare, procs}) std::remove(p.c_str());
}

// A file that is not of the kind chosen is named in an alert; Cancel writes nothing.
TEST_F(DataWizardText, RefusesAFileOfAnotherKindAndCancelWritesNothing) {
    const std::string csv = TextFile("wizard_notxlsx.csv", "\"A\"\n1\n");
    EXPECT_EQ(ParseAndRun("").error, 0);
    scope.window.text.clear();
    // Called without a script because the file is refused before a dialog opens; a script would
    // have nothing to drive.
    RunDataWizardOn(csv, 126);
    ASSERT_FALSE(Alerts().empty());
    EXPECT_EQ(Alerts().back(), "File isn't Excel 2007 Spreadsheet\nDid you choose the correct file type?");
    // Written empties the window first, so the empty text is the result of Cancel and not of an
    // earlier run.
    EXPECT_EQ(Written("", csv, 122, [](DialogDriver& d) { d.Cancel(); }), "");
    std::remove(csv.c_str());
}

}  // namespace
