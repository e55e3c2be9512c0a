#include "fixture.h"
#include "formats/textinput.h"

namespace formatstest {
namespace {

using TextInput = Workspace;

// The separations of labelled text and of the comma- and tab-delimited formats' records.
constexpr FieldSeparation kLoose{};
constexpr FieldSeparation kStrictComma{',', '"'};
constexpr FieldSeparation kStrictTab{'\t', '"'};

// The fields of each line of a text, lines separated by "|".
std::string Fields(const std::string& text, FieldSeparation sep = kLoose) {
    MEMORYUNIT unit("TEXTIN", 0);
    unit.SetContents(text.data(), text.size());
    char cell[kCellTextSize];
    TextDataUnit source(cell);
    source.SetUnit(&unit);
    std::string out;
    while (!source.AtEnd()) {
        std::string line;
        while (ReadDelimitedField(source, sep)) line.append("[").append(source.Cell()).append("]");
        SkipRestOfLine(source);
        if (!source.AtEnd() || !line.empty()) out += line + "|";
    }
    return out;
}

TEST_F(TextInput, FieldsOfLabelledText) {
    EXPECT_EQ(Fields("1990, 2.5 ,\"a b\" 'c'\n"), "[1990][2.5][\"a b\"]['c']|");
    EXPECT_EQ(Fields("1,,3\n"), "[1][][3]|");
    // Labelled text: runs of blanks or tabs are one separator.
    EXPECT_EQ(Fields("1\t\t3\n"), "[1][3]|");
    EXPECT_EQ(Fields("\"open quote\nnext\n"), "[\"open quote]|[next]|");
    EXPECT_EQ(Fields("a\r\nb\rc"), "[a]|[b]|[c]|");
}

TEST_F(TextInput, StrictDelimitersKeepEmptyCellsAndBlanks) {
    EXPECT_EQ(Fields("1\t\t3\n\tB\n", kStrictTab), "[1][][3]|[][B]|");
    EXPECT_EQ(Fields("New York, 2 ,,\"say \"\"hi\"\"\",x\n", kStrictComma),
              "[New York][2][][\"say \"hi\"\"][x]|");
    EXPECT_EQ(Fields("a b\tc\n", kStrictTab), "[a b][c]|");
    // The delimiter and quote are the separation's: a comma is no separator of a
    // semicolon-delimited text, and without a quote a quote character is text.
    EXPECT_EQ(Fields("1,5;'a;b';\"c\"\n", FieldSeparation{';', '\''}), "[1,5]['a;b'][\"c\"]|");
    EXPECT_EQ(Fields("\"a;b\";c\n", FieldSeparation{';', 0}), "[\"a][b\"][c]|");
}

// Sources are read in blocks of 64 KiB: a line end, a field or a CR LF pair that
// straddles two blocks reads as one.
TEST_F(TextInput, BlockBoundariesSplitNothing) {
    constexpr std::size_t kBlock = 64 * 1024;
    const struct {
        std::string tail;   // follows a filler line
        std::size_t split;  // bytes of the tail in the first block
        FieldSeparation sep;
        std::string fields;
    } cases[] = {
        {"\r\n1,2\r\n", 1, kStrictComma, "[1][2]|"},
        {"\r1,2", 1, kStrictComma, "[1][2]|"},
        {"\n123456,\"a,b\",7\n", 4, kStrictComma, "[123456][\"a,b\"][7]|"},
        {"\n1,\"a,b\",7\n", 5, kStrictComma, "[1][\"a,b\"][7]|"},
        {"\n12345 678\r\n", 3, kLoose, "[12345][678]|"},
    };
    for (const auto& c : cases) {
        // Lines "x", then a line of y up to where the tail begins.
        const std::size_t before = kBlock - c.split;
        const std::size_t lines = (before - 10) / 2;
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) text += "x\n";
        const std::string ys(before - text.size(), 'y');
        text += ys + c.tail;
        std::string expected;
        for (std::size_t i = 0; i < lines; ++i) expected += "[x]|";
        expected += "[" + ys + "]|" + c.fields;
        EXPECT_EQ(Fields(text, c.sep), expected) << c.tail;
    }
}

// A source hands back to its unit exactly what it took: the unit goes on from there, with
// the lines counted.
TEST_F(TextInput, UnitContinuesAfterTheSource) {
    MEMORYUNIT unit("TEXTIN", 0);
    const std::string text = "a,b\r\nc,d\r\ne\n";
    unit.SetContents(text.data(), text.size());
    {
        char cell[kCellTextSize];
        TextDataUnit source(cell);
        source.SetUnit(&unit);
        ASSERT_EQ(ReadDelimitedField(source, kStrictComma), 1);
        EXPECT_STREQ(source.Cell(), "a");
        SkipRestOfLine(source);
        ASSERT_EQ(ReadDelimitedField(source, kStrictComma), 1);
        EXPECT_STREQ(source.Cell(), "c");
    }
    EXPECT_EQ(unit.linesRead, 1);
    std::string rest;
    for (int c; (c = UnitSourceNextChar(unit)) >= 0;) rest += static_cast<char>(c);
    EXPECT_EQ(rest, "d\ne\n");
    EXPECT_EQ(unit.linesRead, 3);
}

// Plain numbers of delimited text are read in place; every other field is left whole
// for the field reader.
TEST_F(TextInput, NumberFieldsReadInPlace) {
    const struct {
        std::string text;
        FieldSeparation sep;
        int kind;
        double value;
        std::string rest;  // what the source holds afterwards, up to its end
    } cases[] = {
        {"12,x\n", kStrictComma, kCellInteger, 12, "x\n"},
        {"-1.5e3\tb\n", kStrictTab, kCellReal, -1500, "b\n"},
        {"2.25\r\n3\n", kStrictComma, kCellReal, 2.25, "\n3\n"},
        {"1.5 ,2\n", kStrictComma, 0, 0, "1.5 ,2\n"},
        {"\"1\",2\n", kStrictComma, 0, 0, "\"1\",2\n"},
        {",2\n", kStrictComma, 0, 0, ",2\n"},
        {"1D3,2\n", kStrictComma, 0, 0, "1D3,2\n"},
        {std::string(300, '1') + "\n", kStrictComma, 0, 0, std::string(300, '1') + "\n"},
        {"12,x\n", kLoose, 0, 0, "12,x\n"},
    };
    for (const auto& c : cases) {
        MEMORYUNIT unit("TEXTIN", 0);
        unit.SetContents(c.text.data(), c.text.size());
        char cell[kCellTextSize];
        TextDataUnit source(cell);
        source.SetUnit(&unit);
        double v = -7;
        const int kind = ReadNumberField(source, c.sep, v);
        EXPECT_EQ(kind, c.kind) << c.text;
        if (kind) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        std::string rest;
        for (int ch; (ch = source.GetChar()) >= 0;) rest += static_cast<char>(ch);
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    // A character pushed back comes first: the field is left to the field reader.
    MEMORYUNIT unit("TEXTIN", 0);
    unit.SetContents("12,3\n", 5);
    char cell[kCellTextSize];
    TextDataUnit source(cell);
    source.SetUnit(&unit);
    source.PeekChar();
    double v = 0;
    EXPECT_EQ(ReadNumberField(source, kStrictComma, v), 0);
    EXPECT_EQ(ReadDelimitedField(source, kStrictComma), 1);
    EXPECT_STREQ(source.Cell(), "12");
}

// Two sources read side by side: each field stays in the cell of its own source.
TEST_F(TextInput, EachSourceFillsItsOwnCell) {
    MEMORYUNIT left("TEXTL", 0), right("TEXTR", 0);
    left.SetContents("alpha,1\n", 8);
    right.SetContents("beta,2\n", 7);
    char leftCell[kCellTextSize], rightCell[kCellTextSize];
    TextDataUnit a(leftCell), b(rightCell);
    a.SetUnit(&left);
    b.SetUnit(&right);
    ASSERT_EQ(ReadDelimitedField(a, kStrictComma), 1);
    ASSERT_EQ(ReadDelimitedField(b, kStrictComma), 1);
    EXPECT_STREQ(leftCell, "alpha");
    EXPECT_STREQ(rightCell, "beta");
    ASSERT_EQ(ReadTextLine(a), 1);
    EXPECT_STREQ(leftCell, "1");
    EXPECT_STREQ(rightCell, "beta");
}

TEST_F(TextInput, OverLongFieldIsCutNotSplit) {
    const std::string longField(300, '7');
    captured.clear();
    const std::string f = Fields("1," + longField + ",3\n");
    EXPECT_EQ(f, "[1][" + std::string(255, '7') + "][3]|");
    EXPECT_NE(captured.find("1852"), std::string::npos) << captured;
    // Strict delimiters too.
    EXPECT_EQ(Fields("1," + longField + ",3\n", kStrictComma), "[1][" + std::string(255, '7') + "][3]|");
}

TEST_F(TextInput, BinaryDataDoesNotLookLikeText) {
    auto looks = [](const std::string& bytes) {
        MEMORYUNIT unit("TEXTIN", 0);
        unit.SetContents(bytes.data(), bytes.size());
        char cell[kCellTextSize];
        TextDataUnit source(cell);
        source.SetUnit(&unit);
        return LooksLikeText(source);
    };
    std::string binary;
    for (int i = 0; i < 200; ++i) binary += static_cast<char>(i % 32);
    EXPECT_EQ(looks(binary), 0);
    EXPECT_EQ(looks("a\tb\r\nc,d\r\n"), 1);
    EXPECT_EQ(looks(std::string("ab\0\1\2\3\4cd", 9)), 1);  // five control bytes pass
    EXPECT_EQ(looks(std::string("ab\0\1\2\3\4\5cd", 10)), 0);
}

}  // namespace
}  // namespace formatstest
