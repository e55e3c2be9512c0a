// Exports of table documents: the cells written by each format writer and read back by
// the program's own readers, the rows a selection includes, the export command with its
// question, and the clipboard copies (one format, all six at once, a busy clipboard).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "core/missing.h"
#include "core/msgfile.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/dataexchange.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/tableread.h"
#include "tests/gui/fake_printer.h"
#include "tests/gui/frame_fixture.h"
#include "framework/clipboard.h"
#include "framework/exportdoc.h"
#include "framework/linedoc.h"
#include "framework/printer.h"
#include "platform/gui/docwindow.h"
#include "sources/himemory/himemory.h"

namespace {

// The process number keeps test programs running at the same time from writing over each other's
// files.
std::string TempFile(const char* name) {
    return testing::TempDir() + "vosk_export_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened reads as an empty string, so a missing export fails the comparison
// that follows. Binary mode keeps line ends and worksheet bytes as written.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Between them the rows hold a text with a blank, a zero, a negative fraction and a missing value.
// 2.5 and -0.125 are exact in binary, so a difference after reading back comes from the format and
// not from rounding.
ExportTable Sample() {
    ExportTable t;
    t.columns = {{"Name", {}}, {"Obs", {}}, {"Rate", {}}};
    t.rows = {{{"GDP", 0, kExportText}, {"", 120, kExportInteger}, {"", 2.5, kExportNumber}},
              {{"CPI", 0, kExportText}, {"", 7, kExportInteger}, {"", MissingValue, kExportMissing}},
              {{"M 2", 0, kExportText}, {"", 0, kExportInteger}, {"", -0.125, kExportNumber}}};
    return t;
}

// A cell as a table reader of the program gives it back.
struct ReadCell {
    // Either number or text is filled, according to kind; the other keeps its default.
    int kind = kCellNone;
    double number = 0;
    std::string text;
};

// The rows are counted as they stand in the file, so a header row is row 0 and has to be included
// in the count.
std::vector<std::vector<ReadCell>> ReadBack(const std::string& path, int code, std::int64_t rows, std::int64_t columns) {
    UNIT unit("READBACK");
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    auto* table = dynamic_cast<ETableRead*>(reader.get());
    EXPECT_NE(table, nullptr);
    // The mode is set before Open, because a worksheet must be read as bytes and the text formats
    // as text.
    unit.SetMode(FormatIsBinary(code) ? kUnitBinary : 0);
    unit.SetFileName(path.c_str());
    EXPECT_TRUE(unit.Open());
    reader->SetUnit(&unit);
    // The reader gets its open unit first and is then put at the start of the table.
    table->Restart();
    std::vector<std::vector<ReadCell>> cells(static_cast<size_t>(rows), std::vector<ReadCell>(static_cast<size_t>(columns)));
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) {
            ReadCell& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            cell.kind = table->GetCell(r, c);
            // The reader offers the value through one number field and one text buffer, so it is
            // copied out directly after GetCell, before the next cell is asked for.
            if (IsNumberCell(cell.kind)) cell.number = table->currentNumber;
            else cell.text = table->CellTextBuffer();
        }
    unit.CloseQuietly();
    return cells;
}

// The table written to a file in a format and read back from it.
std::vector<std::vector<ReadCell>> WrittenAndReadBack(const ExportTable& table, int code, std::int64_t rows,
                                                      std::int64_t columns) {
    const std::string path = TempFile(("table" + std::to_string(code)).c_str());
    {
        // The inner block ends the writing unit before the same file is opened for reading, so the
        // reader finds everything that was written.
        UNIT unit("EXPORT");
        unit.SetMode(kUnitWrite | kUnitTruncate | (FormatIsBinary(code) ? kUnitBinary : 0));
        unit.SetFileName(path.c_str());
        EXPECT_TRUE(unit.Open());
        WriteExportTable(table, code, unit);
        unit.CloseQuietly();
    }
    auto cells = ReadBack(path, code, rows, columns);
    std::remove(path.c_str());
    return cells;
}

class ExportWriters : public testing::Test {
protected:
    void SetUp() override {
        // The readers are looked up by format code, so the formats must be registered before a
        // test asks for one.
        RegisterDataFormats();
        // Each push of temporary memory is matched by the pop in TearDown, which keeps one test's
        // allocations from piling up under the next.
        level_ = MemPushTemp();
    }
    void TearDown() override { MemPopTemp(); }
    int level_ = 0;
};

TEST_F(ExportWriters, EveryTableFormatWritesTheCellsItsReaderReadsBack) {
    const ExportTable table = Sample();
    for (const int code : {kExportCsv, kExportTabText, kExportDif, kExportXls, kExportWks}) {
        SCOPED_TRACE(code);
        // Four rows are read: the column names and the three rows of the sample.
        const auto cells = WrittenAndReadBack(table, code, 4, 3);
        EXPECT_EQ(cells[0][0].text, "Name") << "the header row of column names";
        EXPECT_EQ(cells[0][2].text, "Rate");
        EXPECT_EQ(cells[1][0].text, "GDP");
        EXPECT_EQ(cells[3][0].text, "M 2");
        EXPECT_TRUE(IsNumberCell(cells[1][1].kind));
        // Integers are compared exactly, and the zero in the last row makes sure that it comes
        // back as a number and not as an empty cell.
        EXPECT_EQ(cells[1][1].number, 120);
        EXPECT_EQ(cells[3][1].number, 0);
        EXPECT_DOUBLE_EQ(cells[1][2].number, 2.5);
        EXPECT_DOUBLE_EQ(cells[3][2].number, -0.125);
        // This is the CPI row's rate, the sample's missing value. What it reads back as may differ
        // by format, but it must not turn into a number.
        EXPECT_FALSE(IsNumberCell(cells[2][2].kind)) << "a missing value is no number";
    }
}

TEST_F(ExportWriters, TextFormatsAndTheirBytes) {
    ExportTable table = Sample();
    // The header line takes 20 characters with its line end, and "GDP" in quotes, a comma and 120
    // take 9 more, which makes 29. Texts are quoted and numbers are not.
    EXPECT_EQ(ExportTableBytes(table, kExportCsv).substr(0, 29), "\"Name\",\"Obs\",\"Rate\"\n\"GDP\",120");
    const std::string tabs = ExportTableBytes(table, kExportTabText);
    EXPECT_EQ(tabs.substr(0, 14), "Name\tObs\tRate\n");
    EXPECT_NE(ExportTableBytes(table, kExportXml).find("Workbook"), std::string::npos);
    EXPECT_NE(ExportTableBytes(table, kExportTex).find("\\begin{tabular}"), std::string::npos);
    table.headerRow = false;
    EXPECT_EQ(ExportTableBytes(table, kExportCsv).substr(0, 6), "\"GDP\",") << "no header row when the document has none";
}

// Numbers a table shows rounded (0.000000015 shows as 0.000000 with six decimals) are
// copied and exported whole where the format holds numbers, whatever the picture; the
// text formats print them with the picture, or whole when there is none.
TEST_F(ExportWriters, NumbersAreWrittenWholeWhereTheFormatHoldsNumbers) {
    // Each value loses digits when printed with six decimals: the first becomes 0.000000 and 1/3
    // becomes 0.333333.
    const double values[] = {0.000000015, 1.0 / 3, 123456.789012345, -2.5e-12};
    ExportTable table;
    table.headerRow = false;
    table.columns = {{"X", {}}};
    for (const double v : values) table.rows.push_back({{"", v, kExportNumber}});
    for (const char* picture : {"", "%lf"}) {
        table.picture = picture;
        for (const int code : {kExportCsv, kExportTabText, kExportDif, kExportXls, kExportWks}) {
            // Tab text follows the picture, so with "%lf" the digits are already gone from the
            // file and cannot be read back. That case is checked by its bytes further down.
            if (code == kExportTabText && *picture) continue;
            SCOPED_TRACE(std::string(picture) + " " + std::to_string(code));
            const auto cells = WrittenAndReadBack(table, code, 4, 1);
            // The comparison is exact on purpose; a tolerance would hide a value that was written
            // rounded.
            for (size_t r = 0; r < 4; ++r) EXPECT_EQ(cells[r][0].number, values[r]) << "row " << r;
        }
        const std::string xml = ExportTableBytes(table, kExportXml);
        // The angle brackets pin the whole content of the cell, so neither extra digits nor a
        // rounded value can match.
        EXPECT_NE(xml.find(">1.5e-08<"), std::string::npos) << xml;
        EXPECT_NE(xml.find(">0.3333333333333333<"), std::string::npos) << xml;
    }
    // The text formats keep at least the digits shown: whole by default, by the picture
    // when the document gives one.
    table.picture = "";
    // Without a picture, each number is printed with just the digits it needs to read back as the
    // same value.
    EXPECT_EQ(ExportTableBytes(table, kExportTabText), "1.5e-08\n0.3333333333333333\n123456.789012345\n-2.5e-12\n");
    EXPECT_NE(ExportTableBytes(table, kExportTex).find("1.5e-08"), std::string::npos);
    table.picture = "%.3lf";
    // With three decimals the last value rounds to zero but keeps its sign, as C formatting does.
    EXPECT_EQ(ExportTableBytes(table, kExportTabText), "0.000\n0.333\n123456.789\n-0.000\n");
    // Comma-separated text counts as a format that holds numbers, so the same picture leaves it
    // unchanged.
    EXPECT_EQ(ExportTableBytes(table, kExportCsv), "1.5e-08\n0.3333333333333333\n123456.789012345\n-2.5e-12\n");
}

// A list of series of which the user may select some.
class SeriesList : public EExportDocument {
public:
    SeriesList() { SetTitle("Series"); }
    // The count has to agree with IsRowIncluded: with rows 1 and 3 selected it is 2, and exactly
    // two of the four rows are let through.
    std::int64_t RowCount(int selectionOnly) override { return selectionOnly ? static_cast<std::int64_t>(selected.size()) : 4; }
    std::int64_t ColumnCount(int) override { return 2; }
    // The row is numbered in the whole list, not among the selected ones, so GetCell gets the same
    // number whether or not a selection is used.
    int IsRowIncluded(int selectionOnly, std::int64_t row) override {
        return !selectionOnly || std::find(selected.begin(), selected.end(), row) != selected.end();
    }
    int IsColumnIncluded(int, std::int64_t) override { return 1; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat&) override { name = column ? "Obs" : "Name"; }
    // Text and value are both filled and kind tells the writer which one counts. Row 2 gives "S2"
    // in the first column and 20 in the second.
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind, CellFormat&) override {
        text = "S" + std::to_string(row);
        value = static_cast<double>(10 * row);
        kind = column ? kExportInteger : kExportText;
    }
    int HasExportSelection() override { return selected.empty() ? 0 : 1; }
    // This takes the place of the file dialog. An empty path plays the user who cancels, and the
    // false result must stop the export.
    bool AskExportFile(std::string& path, int& format) override {
        path = exportPath;
        format = exportFormat;
        return !path.empty();
    }
    std::vector<std::int64_t> selected;
    std::string exportPath;
    int exportFormat = kExportCsv;
};

// The whole list as comma-separated text: texts quoted, integers as they are.
constexpr const char* kAllRows = "\"Name\",\"Obs\"\n\"S0\",0\n\"S1\",10\n\"S2\",20\n\"S3\",30\n";

class ExportDocuments : public FrameTest {
protected:
    void SetUp() override {
        // The frame is set up first, so that the replacements below are installed over whatever it
        // sets.
        FrameTest::SetUp();
        RegisterDataFormats();
        // The messages are loaded from the source tree, because one test expects an error with its
        // number in the alert.
        LoadMessageCatalogue(Bytes(VOSK_SOURCE_DIR "/data/voskerrs.msg"));
        level_ = MemPushTemp();
        // The question is recorded and answered at once, so no dialog opens. The function captures
        // nothing and reaches the test through the two static functions instead.
        UICallbacks().AskYesNo = [](const char* text, int) {
            Questions().emplace_back(text);
            return Answer();
        };
        // The list is static and would carry the questions of the previous test along. The answer
        // is not reset, so a test that expects a question sets it first.
        Questions().clear();
    }
    void TearDown() override {
        // The teardown runs in the reverse order: the temporary memory goes before the frame.
        MemPopTemp();
        FrameTest::TearDown();
    }
    static std::vector<std::string>& Questions() {
        static std::vector<std::string> q;
        return q;
    }
    static int& Answer() {
        static int a = 1;
        return a;
    }
    static std::string ClipboardText() {
        std::string text;
        GetClipboardText(text);
        return text;
    }
    int level_ = 0;
};

TEST_F(ExportDocuments, ExportAsksAboutTheSelectionOnlyWhenThereIsOne) {
    auto* d = new SeriesList;
    d->exportPath = TempFile("list.csv");
    EXPECT_EQ(d->Export(), 1);
    EXPECT_TRUE(Questions().empty()) << "without a selection every row goes, unasked";
    // The expected text also fixes the order of the rows and the line end after the last one.
    EXPECT_EQ(Bytes(d->exportPath), kAllRows);
    d->selected = {1, 3};
    Answer() = 1;
    EXPECT_EQ(d->Export(), 1);
    EXPECT_EQ(Questions(), std::vector<std::string>{"Selection Only?"});
    EXPECT_EQ(Bytes(d->exportPath), "\"Name\",\"Obs\"\n\"S1\",10\n\"S3\",30\n");
    // 0 is No: the selection of rows 1 and 3 still exists, but every row is written over the
    // shorter file.
    Answer() = 0;
    d->Export();
    EXPECT_EQ(Bytes(d->exportPath), kAllRows);
    d->exportPath.clear();
    EXPECT_EQ(d->Export(), 0) << "a cancelled dialog writes nothing";
    // A file that cannot be made is the numbered error, told in an alert.
    d->exportPath = "/nonexistent-folder/list.csv";
    d->Export();
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    // Searching backwards from position 0 finds the number only at the very start, so this asks
    // whether the alert begins with "1803.".
    EXPECT_EQ(RecordedAlerts()[0].rfind("1803.", 0), 0u) << RecordedAlerts()[0];
    std::remove(TempFile("list.csv").c_str());
}

TEST_F(ExportDocuments, CopiesTakeTheSelectedRows) {
    auto* d = new SeriesList;
    d->selected = {2};
    // The header row is copied along with the one selected row, so the result can be pasted as a
    // complete table.
    d->CopyToClipboardAs(kExportTabText);
    EXPECT_EQ(ClipboardText(), "Name\tObs\nS2\t20\n");
    d->CopySpecial();
    EXPECT_NE(ClipboardText().find("\\begin{tabular}"), std::string::npos) << "Copy Special gives a TeX table";
    EXPECT_NE(ClipboardText().find("S2"), std::string::npos);
    // S1 is in the list but not selected, so finding it would mean the copy had ignored the
    // selection.
    EXPECT_EQ(ClipboardText().find("S1"), std::string::npos);
}

TEST_F(ExportDocuments, CopyAllPutsEveryFormatAtOnce) {
    auto* d = new SeriesList;
    d->selected = {0, 1};
    d->CopyAllFormats();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The plain text on the clipboard is the tab-separated version of the table; the loop below
    // goes through the other five kinds.
    EXPECT_EQ(ClipboardText(), "Name\tObs\nS0\t0\nS1\t10\n");
    for (const int kind : {5, 10, 4, 8, 11}) {
        std::string bytes;
        EXPECT_TRUE(GetClipboardFormat(kind, bytes)) << ClipboardFormat(kind);
        EXPECT_FALSE(bytes.empty()) << ClipboardFormat(kind);
    }
    std::string csv;
    GetClipboardFormat(10, csv);
    EXPECT_EQ(csv, "\"Name\",\"Obs\"\n\"S0\",0\n\"S1\",10\n");
    std::string biff;
    GetClipboardFormat(8, biff);
    EXPECT_EQ(biff.substr(0, 2), std::string("\x09\x02", 2)) << "a BIFF3 worksheet begins with its BOF record";
}

// A list window of series names whose export gives each entry's name and its length.
class NameListWindow : public EListDocument {
public:
    explicit NameListWindow(std::vector<std::string> names) : EListDocument(kListSelection), names_(std::move(names)) {
        SetTitle("Names");
        // The entries hold numbers from 1 on, not indexes, so "GDP" at index 0 has the value 1.
        // FormatItem takes the one off again.
        for (size_t i = 0; i < names_.size(); ++i) list.AddUnique(i + 1);
    }
    // A value outside 1 to the number of names gives an empty text instead of reading beyond the
    // vector.
    std::string FormatItem(std::uint64_t value) override { return value >= 1 && value <= names_.size() ? names_[value - 1] : ""; }
    std::int64_t ColumnCount(int) override { return 2; }
    int IsColumnIncluded(int, std::int64_t) override { return 1; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat&) override {
        name = column ? "Length" : "Name";
    }
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind, CellFormat&) override {
        // The row is a position in the list, and the entry found there holds the number of the
        // name. The length in the second column comes from that text, 3 for "CPI".
        text = FormatItem(list.entries[static_cast<size_t>(row)].value);
        value = static_cast<double>(text.size());
        kind = column ? kExportInteger : kExportText;
    }
    bool AskExportFile(std::string& path, int& format) override {
        path = exportPath;
        format = exportFormat;
        return !path.empty();
    }
    void Click(std::int64_t line, Qt::KeyboardModifiers modifiers) {
        const VViewScroll& v = Vertical();
        const QPoint at(20, v.viewRect.top + static_cast<int>(line * v.pixelsPerUnit) + v.pixelsPerUnit / 2);
        QTest::mouseClick(Window()->View(), Qt::LeftButton, modifiers, at);
    }
    std::string exportPath;
    int exportFormat = kExportCsv;

private:
    std::vector<std::string> names_;
};

TEST_F(ExportDocuments, AListWindowExportsItsSelectedEntriesOrAllOfThem) {
    auto* d = new NameListWindow({"GDP", "CPI", "M1", "RATE"});
    d->BringToFront();
    // The window must be laid out before Click, which computes its point from the view's rectangle
    // and line height.
    Settle();
    const auto enabled = [&](int command) {
        // The menu state is refreshed on each question, since the action would otherwise still
        // show the state from before the last click.
        app->UpdateMenus();
        return app->Frame()->Action(command)->isEnabled();
    };
    EXPECT_FALSE(enabled(Cmd::Copy)) << "Copy needs a selection";
    EXPECT_TRUE(enabled(Cmd::SelectAll));
    EXPECT_FALSE(enabled(Cmd::CopySpecial)) << "Copy Special is grey in a list";
    d->Click(1, Qt::NoModifier);
    d->Click(3, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(enabled(Cmd::Copy));

    // The selected entries, in list order, in comma-separated text and in a worksheet.
    d->exportPath = TempFile("names.csv");
    Answer() = 1;
    EXPECT_EQ(d->Export(), 1);
    // The questions are checked here, after the first export, because each later export with a
    // selection may add another one.
    EXPECT_EQ(Questions(), std::vector<std::string>{"Selection Only?"});
    EXPECT_EQ(Bytes(d->exportPath), "\"Name\",\"Length\"\n\"CPI\",3\n\"RATE\",4\n");
    d->exportPath = TempFile("names.xls");
    d->exportFormat = kExportXls;
    EXPECT_EQ(d->Export(), 1);
    // Three rows are read, the header and the two selected entries, which are numbered without
    // gaps in the worksheet.
    const auto cells = ReadBack(d->exportPath, kExportXls, 3, 2);
    EXPECT_EQ(cells[0][1].text, "Length");
    EXPECT_EQ(cells[1][0].text, "CPI");
    EXPECT_EQ(cells[2][0].text, "RATE");
    EXPECT_EQ(cells[2][1].number, 4);

    // Select All through the Edit menu: every entry goes.
    EXPECT_TRUE(app->DoCommand(Cmd::SelectAll));
    d->exportPath = TempFile("names.csv");
    d->exportFormat = kExportCsv;
    // The answer is still Yes, so this exports the selection, which now happens to be all four
    // entries.
    EXPECT_EQ(d->Export(), 1);
    EXPECT_EQ(Bytes(d->exportPath), "\"Name\",\"Length\"\n\"GDP\",3\n\"CPI\",3\n\"M1\",2\n\"RATE\",4\n");
    // Answering No exports every entry as well; Copy takes the selection.
    Answer() = 0;
    d->list.SetSelected(0, 3, 0);
    d->list.SetSelected(2, 2, 1);
    d->CopyToClipboardAs(kExportTabText);
    EXPECT_EQ(ClipboardText(), "Name\tLength\nM1\t2\n");
    std::remove(TempFile("names.csv").c_str());
    std::remove(TempFile("names.xls").c_str());
}

TEST_F(ExportDocuments, ABusyClipboardIsToldAndLeftAlone) {
    auto* d = new SeriesList;
    d->selected = {1};
    // Known text goes on the clipboard first, to show afterwards that the failed copy did not
    // empty it.
    SetClipboardText("before");
    // The two flags put the threads in order: the copy starts only after the other thread holds
    // the clipboard, and the clipboard is released only after the copy has returned.
    std::atomic<bool> holding{false}, release{false};
    std::thread other([&] {
        EClipboard clipboard;
        holding = clipboard.Open();
        while (!release) std::this_thread::yield();
        clipboard.Close();
    });
    while (!holding) std::this_thread::yield();
    // This runs while the clipboard is held elsewhere, so it has to come back with an alert
    // instead of waiting for a release that happens only on the next line.
    d->CopyAllFormats();
    release = true;
    other.join();
    ASSERT_EQ(RecordedAlerts(), std::vector<std::string>{kClipboardBusyText});
    EXPECT_EQ(ClipboardText(), "before");
}

TEST(ClipboardTest, ATransferCollectsItsFormatsAndHandsThemOverTogether) {
    EClipboard clipboard;
    ASSERT_TRUE(clipboard.Open());
    // A second object in the same thread is turned away as well, so the limit applies to the
    // program and not to each object.
    EClipboard second;
    EXPECT_FALSE(second.Open()) << "one transfer at a time";
    clipboard.Empty();
    EXPECT_TRUE(clipboard.SetText("caf\xE9"));
    EXPECT_TRUE(clipboard.SetFormatData(5, "TABLE\n0,1\n"));
    EXPECT_FALSE(clipboard.SetFormatData(3, "x")) << "kind 3 has no format";
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(clipboard.SetBitmap(image));
    // The length is given because the bytes contain zeros; without it the string would end after
    // the first byte.
    EXPECT_TRUE(clipboard.SetMetafile(std::string("\x01\x00\x00\x00", 4)));
    // The transfer is complete only now, so the formats are read back after this call.
    clipboard.Close();
    std::string text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, "caf\xE9");
    for (const char* format : {kClipboardBitmapFormat, kClipboardMetafileFormat})
        EXPECT_TRUE(ClipboardHasFormat(format)) << format;
    EXPECT_TRUE(ClipboardHasFormat(ClipboardFormat(5)));
    EXPECT_TRUE(second.Open()) << "free again once closed";
    second.Close();
}

}  // namespace

namespace {

// A table of `columns` columns of `width` characters and `rows` rows ("r3c1"...), whose
// row `keepRow` must stay on one page with the `keep` lines after it.
class PrintedTable : public EExportDocument {
public:
    // The three numbers decide the layout: columns and width fix how wide the table is, rows how
    // many pages it needs.
    PrintedTable(int columns, int width, int rows) : columns_(columns), width_(width), rows_(rows) { SetTitle("Wide list"); }
    std::int64_t RowCount(int) override { return rows_; }
    std::int64_t ColumnCount(int) override { return columns_; }
    // The selection is fixed as the odd rows, so a test can tell from a row's number whether it
    // should be printed.
    int IsRowIncluded(int selectionOnly, std::int64_t row) override { return !selectionOnly || row % 2 == 1; }
    int IsColumnIncluded(int, std::int64_t) override { return 1; }
    int HasExportSelection() override { return 1; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) override {
        name = "C" + std::to_string(column);
        format.width = width_;
        // Column 1 is the one with numbers and has its own alignment. The two decimals matter
        // there alone, as the other columns hold text.
        format.alignment = column == 1 ? 1 : 0;
        format.decimals = 2;
    }
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind, CellFormat&) override {
        text.clear();
        kind = kExportText;
        if (column == 1) {
            // Row 0 has no value in the number column and prints as NA, while row 1 has 1.5 and
            // prints as 1.50.
            kind = row == 0 ? kExportMissing : kExportNumber;
            value = static_cast<double>(row) + 0.5;
        } else {
            text = "r" + std::to_string(row) + "c" + std::to_string(column);
        }
    }
    // The default keepRow of -1 matches no row, so rows are kept together only when a test asks
    // for it.
    int KeepLines(std::int64_t row) override { return row == keepRow ? keep : 0; }
    std::int64_t keepRow = -1;
    int keep = 0;

private:
    int columns_, width_, rows_;
};

class ExportPrinting : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_EQ(setenv("VOSK_PRINT_TO_PDF", (testing::TempDir() + "unused*.pdf").c_str(), 1), 0);
        log = std::make_shared<FakePrintLog>();
        // Each request for a device is noted with its orientation and gets a fake one that writes
        // into the shared log. The function uses this fixture, so it must not stay installed after
        // the test.
        ThePrinter().deviceFactory = [this](int orientation) {
            orientations.push_back(orientation);
            FakePaper paper;
            // Orientation 2 is landscape and swaps the sides of the sheet.
            paper.width = orientation == 2 ? 1400 : 1000;
            paper.height = orientation == 2 ? 1000 : 1400;
            return std::make_unique<FakePrinterDevice>(log, paper, std::set<std::string>{"Helvetica"});
        };
    }
    void TearDown() override {
        // The printer outlives the fixture. The factory is removed because it points into the
        // fixture, and the device is detached with it.
        ThePrinter().deviceFactory = nullptr;
        ThePrinter().Attach(nullptr);
        // One test sets this variable; clearing it here keeps later prints from being limited to
        // the selection, even if that test stops early.
        unsetenv("VOSK_PRINT_SELECTION");
        unsetenv("VOSK_PRINT_TO_PDF");
        FrameTest::TearDown();
    }
    // The page on which a text is printed first; -1 when nowhere.
    int PageOf(const std::string& text) const {
        // Texts are compared whole, so "r1c0" is not found in "r11c0". The pages are searched in
        // order, which makes the result the first page.
        for (size_t p = 0; p < log->pages.size(); ++p)
            for (const std::string& t : log->Texts(p))
                if (t == text) return static_cast<int>(p);
        return -1;
    }
    std::shared_ptr<FakePrintLog> log;
    std::vector<int> orientations;
};

}  // namespace

TEST_F(ExportPrinting, TheColumnsFitThePageInTheLargestFontAndTurnLandscapeWhenNeeded) {
    // The fake printer's characters are as wide as the points and a column takes one
    // more than its width; portrait has 900 between the margins, landscape 1300.
    struct Case {
        int columns, width;
        // Orientation 1 is portrait and 2 is landscape. For the last case 40 columns of 41 need
        // 1640 at one point, more than the 1300 of landscape, so the smallest size is used
        // although it does not fit.
        int size, orientation;
    } cases[] = {
        {2, 10, 12, 1},   // 2 x 11 x 12 = 264: fits at the largest size
        {6, 12, 11, 1},   // 78 a point: 11 in portrait, one step less, kept
        {10, 10, 11, 2},  // 110 a point: 8 in portrait, 11 in landscape
        {40, 40, 1, 2},   // fits no size: the smallest
    };
    for (const Case& c : cases) {
        // The log and the orientations are shared by all cases, so they are emptied before each
        // one.
        log->pages.clear();
        orientations.clear();
        auto* d = new PrintedTable(c.columns, c.width, 3);
        d->Print();
        EXPECT_EQ(d->printFontSize, c.size) << c.columns;
        EXPECT_EQ(d->printOrientation, c.orientation) << c.columns;
        ASSERT_FALSE(orientations.empty());
        // The last request is the one that counts, as a device may be asked for more than once
        // before the orientation is settled.
        EXPECT_EQ(orientations.back(), c.orientation) << "the document prints in the orientation chosen";
        ASSERT_EQ(log->pages.size(), 1u) << c.columns;
        const std::vector<std::string> texts = log->Texts(0);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], "Wide list");
        EXPECT_EQ(texts[1], "Page 1");
        EXPECT_EQ(texts[2], "C0");
        EXPECT_EQ(log->name, "Wide list");
        d->Destroy();
    }
}

TEST_F(ExportPrinting, RowsPrintUnderTheHeadsOfEveryPageAndKeepTheirLinesTogether) {
    auto* d = new PrintedTable(3, 8, 120);
    d->Print();
    ASSERT_GE(log->pages.size(), 2u);
    const std::vector<std::string> first = log->Texts(0);
    // The title, the page number and the three heads come first, then row 0 with NA in its number
    // column.
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 8),
              (std::vector<std::string>{"Wide list", "Page 1", "C0", "C1", "C2", "r0c0", "NA", "r0c2"}));
    // Two heading texts, three heads and the three cells of row 0 fill places 0 to 7, so place 8
    // is r1c0 and place 9 is the number of row 1.
    EXPECT_EQ(first[9], "1.50") << "numbers with the column's decimals";
    const int second = PageOf("Page 2");
    ASSERT_EQ(second, 1);
    const std::vector<std::string> next = log->Texts(1);
    EXPECT_EQ(next[2], "C0") << "the heads again";
    // Every row once, in order, the last page ending with the footer.
    int previous = -1;
    for (int r = 0; r < 120; ++r) {
        const int page = PageOf("r" + std::to_string(r) + "c0");
        // The page may stay the same or grow. A row that was not printed gives -1, which is less
        // than the page of the row before it and fails.
        EXPECT_GE(page, previous) << r;
        previous = page;
    }
    EXPECT_NE(log->Texts(log->pages.size() - 1).back().find("Printed: "), std::string::npos);

    // A row that must keep 20 lines with it starts the next page when they do not fit.
    const int lastOnFirst = [&] {
        int r = 0;
        while (PageOf("r" + std::to_string(r + 1) + "c0") == 0) ++r;
        return r;
    }();
    // The pages of the first print must go, or PageOf would find the rows where they stood before.
    log->pages.clear();
    // Six rows fit from this one to the end of the page, far fewer than the 20 lines to keep. If
    // row 60 was the last, row 55 now opens page 2 and row 54 ends page 1.
    d->keepRow = lastOnFirst - 5;
    d->keep = 20;
    d->Print();
    EXPECT_EQ(PageOf("r" + std::to_string(lastOnFirst - 6) + "c0"), 0);
    EXPECT_EQ(PageOf("r" + std::to_string(lastOnFirst - 5) + "c0"), 1);
    d->Destroy();
}

TEST_F(ExportPrinting, TheSelectionPrintsAloneWhenChosen) {
    // The variable chooses the selection in place of the user, and TearDown removes it again.
    ASSERT_EQ(setenv("VOSK_PRINT_SELECTION", "1", 1), 0);
    auto* d = new PrintedTable(2, 8, 6);
    d->Print();
    ASSERT_EQ(log->pages.size(), 1u);
    // Comparing the two conditions checks both directions: odd rows must be on the page, and even
    // rows, for which PageOf gives -1, must not be.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(PageOf("r" + std::to_string(r) + "c0") == 0, r % 2 == 1) << r;
    d->Destroy();
}
