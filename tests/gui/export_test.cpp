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
#include "frame_fixture.h"
#include "framework/clipboard.h"
#include "framework/exportdoc.h"
#include "sources/himemory/himemory.h"

namespace {

// Exports small tables and checks the outcome against the program's own readers, fixed byte
// strings or the clipboard. Sample and ReadBack serve the writer tests, which run without the
// frame fixture. SeriesList is a document whose selection and dialog answers a test sets through
// public fields, and it serves the tests that run inside the frame. Those tests reach their
// questions and answers through static functions, because the question callback captures nothing.
// The last test opens, fills and closes clipboard transfers directly.
std::string TempFile(const char* name) {
    return testing::TempDir() + "vosk_export_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps line ends as they were written, so comparisons are byte for byte. A file that
// cannot be opened gives an empty string, which then fails the comparison.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A cell holds a text, a number and a kind, and the kind tells which of the two counts. The rows
// bring in the edge cases: a zero, a negative fraction, a missing value and a text with a space
// inside.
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
    int kind = kCellNone;
    double number = 0;
    std::string text;
};

// The caller gives the size, header row included: Sample has three rows and three columns, so it
// is read back as 4 by 3. The unit is opened and handed to the reader before Restart, and the
// cells are then asked for row by row.
std::vector<std::vector<ReadCell>> ReadBack(const std::string& path, int code, std::int64_t rows, std::int64_t columns) {
    UNIT unit("READBACK");
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    auto* table = dynamic_cast<ETableRead*>(reader.get());
    EXPECT_NE(table, nullptr);
    unit.SetMode(FormatIsBinary(code) ? kUnitBinary : 0);
    unit.SetFileName(path.c_str());
    EXPECT_TRUE(unit.Open());
    reader->SetUnit(&unit);
    table->Restart();
    std::vector<std::vector<ReadCell>> cells(static_cast<size_t>(rows), std::vector<ReadCell>(static_cast<size_t>(columns)));
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) {
            ReadCell& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            // GetCell returns only the kind. The value is fetched right after it, since neither
            // currentNumber nor CellTextBuffer is told which row or column is meant.
            cell.kind = table->GetCell(r, c);
            if (IsNumberCell(cell.kind)) cell.number = table->currentNumber;
            else cell.text = CellTextBuffer();
        }
    unit.CloseQuietly();
    return cells;
}

class ExportWriters : public testing::Test {
protected:
    void SetUp() override {
        RegisterDataFormats();
        // TearDown pops this level again, so pushes and pops stay paired for each test.
        level_ = MemPushTemp();
    }
    void TearDown() override { MemPopTemp(); }
    int level_ = 0;
};

TEST_F(ExportWriters, EveryTableFormatWritesTheCellsItsReaderReadsBack) {
    const ExportTable table = Sample();
    for (const int code : {kExportCsv, kExportTabText, kExportDif, kExportXls, kExportWks}) {
        // Adds the format code to any failure message from this round of the loop.
        SCOPED_TRACE(code);
        const std::string path = TempFile(("table" + std::to_string(code)).c_str());
        {
            // The block ends the writing unit before ReadBack opens the same path with a unit of
            // its own.
            UNIT unit("EXPORT");
            // The binary flag comes from FormatIsBinary here and in ReadBack, so a file is written
            // and read in the same mode.
            unit.SetMode(kUnitWrite | kUnitTruncate | (FormatIsBinary(code) ? kUnitBinary : 0));
            unit.SetFileName(path.c_str());
            ASSERT_TRUE(unit.Open());
            WriteExportTable(table, code, unit);
            unit.CloseQuietly();
        }
        // The header takes row 0, so row r of Sample is found at r + 1: the "M 2" row, number 2
        // there, is cells[3] here.
        const auto cells = ReadBack(path, code, 4, 3);
        EXPECT_EQ(cells[0][0].text, "Name") << "the header row of column names";
        EXPECT_EQ(cells[0][2].text, "Rate");
        EXPECT_EQ(cells[1][0].text, "GDP");
        EXPECT_EQ(cells[3][0].text, "M 2");
        EXPECT_TRUE(IsNumberCell(cells[1][1].kind));
        EXPECT_EQ(cells[1][1].number, 120);
        EXPECT_EQ(cells[3][1].number, 0);
        EXPECT_DOUBLE_EQ(cells[1][2].number, 2.5);
        EXPECT_DOUBLE_EQ(cells[3][2].number, -0.125);
        // This is the rate of CPI. Only its not being a number is checked; what a format writes in
        // its place is left open.
        EXPECT_FALSE(IsNumberCell(cells[2][2].kind)) << "a missing value is no number";
        std::remove(path.c_str());
    }
}

TEST_F(ExportWriters, TextFormatsAndTheirBytes) {
    ExportTable table = Sample();
    // The length given to substr has to match the literal: 20 characters for the header line with
    // its newline, then 9 for "GDP" in quotes, the comma and 120, which makes 29.
    EXPECT_EQ(ExportTableBytes(table, kExportCsv).substr(0, 29), "\"Name\",\"Obs\",\"Rate\"\n\"GDP\",120");
    const std::string tabs = ExportTableBytes(table, kExportTabText);
    EXPECT_EQ(tabs.substr(0, 14), "Name\tObs\tRate\n");
    EXPECT_NE(ExportTableBytes(table, kExportXml).find("Workbook"), std::string::npos);
    EXPECT_NE(ExportTableBytes(table, kExportTex).find("\\begin{tabular}"), std::string::npos);
    // The table is not const in this test because the header is switched off here; the output must
    // then start with the first data row.
    table.headerRow = false;
    EXPECT_EQ(ExportTableBytes(table, kExportCsv).substr(0, 6), "\"GDP\",") << "no header row when the document has none";
}

// A list of series of which the user may select some.
class SeriesList : public EExportDocument {
public:
    SeriesList() { SetTitle("Series"); }
    // Has to agree with IsRowIncluded for the same flag: with rows 1 and 3 selected the count is
    // 2, and exactly those two rows pass.
    std::int64_t RowCount(int selectionOnly) override { return selectionOnly ? static_cast<std::int64_t>(selected.size()) : 4; }
    std::int64_t ColumnCount(int) override { return 2; }
    // Rows keep their numbers in the whole list even when only a selection is exported, so GetCell
    // is given 3 for the second selected row of {1, 3}, not 1.
    int IsRowIncluded(int selectionOnly, std::int64_t row) override {
        return !selectionOnly || std::find(selected.begin(), selected.end(), row) != selected.end();
    }
    int IsColumnIncluded(int, std::int64_t) override { return 1; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat&) override { name = column ? "Obs" : "Name"; }
    // Text and value are both filled for either column, and the kind decides which is written: row
    // 3 gives "S3" in column 0 and 30 in column 1.
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind, CellFormat&) override {
        text = "S" + std::to_string(row);
        value = static_cast<double>(10 * row);
        kind = column ? kExportInteger : kExportText;
    }
    int HasExportSelection() override { return selected.empty() ? 0 : 1; }
    // Stands in for the file dialog. An empty exportPath plays the user who cancels.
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
        // Comes first because it creates the application and sets the alert callback; the question
        // callback is added afterwards, and the base TearDown resets both.
        FrameTest::SetUp();
        RegisterDataFormats();
        // Supplies the message texts, which the test of the numbered error relies on.
        // VOSK_SOURCE_DIR must be a string literal, since it is joined to the path at compile
        // time.
        LoadMessageCatalogue(Bytes(VOSK_SOURCE_DIR "/data/voskerrs.msg"));
        level_ = MemPushTemp();
        UICallbacks().AskYesNo = [](const char* text, int) {
            Questions().emplace_back(text);
            return Answer();
        };
        // Only the questions are cleared. Answer keeps its last value between tests of one run, so
        // a test that depends on it sets it first.
        Questions().clear();
    }
    void TearDown() override {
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
    EXPECT_EQ(Bytes(d->exportPath), kAllRows);
    d->selected = {1, 3};
    Answer() = 1;
    EXPECT_EQ(d->Export(), 1);
    // Comparing the whole vector shows that the two exports so far asked exactly one question.
    EXPECT_EQ(Questions(), std::vector<std::string>{"Selection Only?"});
    // This file is shorter than the one the first export left at the same path, so equality also
    // shows that no old rows remain at its end.
    EXPECT_EQ(Bytes(d->exportPath), "\"Name\",\"Obs\"\n\"S1\",10\n\"S3\",30\n");
    // Rows 1 and 3 stay selected; the answer 0 alone brings back the full list.
    Answer() = 0;
    d->Export();
    EXPECT_EQ(Bytes(d->exportPath), kAllRows);
    d->exportPath.clear();
    EXPECT_EQ(d->Export(), 0) << "a cancelled dialog writes nothing";
    // A file that cannot be made is the numbered error, told in an alert.
    d->exportPath = "/nonexistent-folder/list.csv";
    d->Export();
    // A count of one also shows that the earlier exports, the cancelled one included, raised no
    // alert. It is an ASSERT because the next line indexes the vector.
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(RecordedAlerts()[0].rfind("1803.", 0), 0u) << RecordedAlerts()[0];
    // exportPath has changed by now, so the path is built again; the same name in the same process
    // gives the same file.
    std::remove(TempFile("list.csv").c_str());
}

TEST_F(ExportDocuments, CopiesTakeTheSelectedRows) {
    auto* d = new SeriesList;
    d->selected = {2};
    d->CopyToClipboardAs(kExportTabText);
    EXPECT_EQ(ClipboardText(), "Name\tObs\nS2\t20\n");
    d->CopySpecial();
    EXPECT_NE(ClipboardText().find("\\begin{tabular}"), std::string::npos) << "Copy Special gives a TeX table";
    EXPECT_NE(ClipboardText().find("S2"), std::string::npos);
    EXPECT_EQ(ClipboardText().find("S1"), std::string::npos);
}

TEST_F(ExportDocuments, CopyAllPutsEveryFormatAtOnce) {
    auto* d = new SeriesList;
    d->selected = {0, 1};
    d->CopyAllFormats();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ClipboardText(), "Name\tObs\nS0\t0\nS1\t10\n");
    // These are the five kinds besides plain text, which ClipboardText has just checked.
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
    // The record number 0x0209 is stored low byte first, hence 09 before 02.
    EXPECT_EQ(biff.substr(0, 2), std::string("\x09\x02", 2)) << "a BIFF3 worksheet begins with its BOF record";
}

TEST_F(ExportDocuments, ABusyClipboardIsToldAndLeftAlone) {
    auto* d = new SeriesList;
    d->selected = {1};
    SetClipboardText("before");
    // A handshake between the threads: holding tells that the other one has the clipboard open,
    // and release lets it close.
    std::atomic<bool> holding{false}, release{false};
    std::thread other([&] {
        EClipboard clipboard;
        holding = clipboard.Open();
        while (!release) std::this_thread::yield();
        clipboard.Close();
    });
    while (!holding) std::this_thread::yield();
    d->CopyAllFormats();
    // Must precede the join, as the other thread spins until it is set. The join in turn precedes
    // the ASSERT, which may leave the function: destroying a thread that is still joinable ends
    // the program.
    release = true;
    other.join();
    ASSERT_EQ(RecordedAlerts(), std::vector<std::string>{kClipboardBusyText});
    EXPECT_EQ(ClipboardText(), "before");
}

TEST(ClipboardTest, ATransferCollectsItsFormatsAndHandsThemOverTogether) {
    EClipboard clipboard;
    ASSERT_TRUE(clipboard.Open());
    EClipboard second;
    EXPECT_FALSE(second.Open()) << "one transfer at a time";
    clipboard.Empty();
    EXPECT_TRUE(clipboard.SetText("caf\xE9"));
    EXPECT_TRUE(clipboard.SetFormatData(5, "TABLE\n0,1\n"));
    // The refused kind must not spoil the transfer: the formats set before and after it are still
    // found once it is closed.
    EXPECT_FALSE(clipboard.SetFormatData(3, "x")) << "kind 3 has no format";
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(clipboard.SetBitmap(image));
    // The explicit length is needed because the zero bytes would otherwise end the string after
    // its first byte.
    EXPECT_TRUE(clipboard.SetMetafile(std::string("\x01\x00\x00\x00", 4)));
    clipboard.Close();
    std::string text;
    ASSERT_TRUE(GetClipboardText(text));
    // The byte E9 has to come back as the same single byte, not as a longer encoding of the
    // character.
    EXPECT_EQ(text, "caf\xE9");
    for (const char* format : {kClipboardBitmapFormat, kClipboardMetafileFormat})
        EXPECT_TRUE(ClipboardHasFormat(format)) << format;
    EXPECT_TRUE(ClipboardHasFormat(ClipboardFormat(5)));
    // The object whose Open was refused earlier can be used again without being made anew.
    EXPECT_TRUE(second.Open()) << "free again once closed";
    second.Close();
}

}  // namespace
