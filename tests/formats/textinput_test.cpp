#include "fixture.h"
#include "formats/textinput.h"

namespace formatstest {
namespace {

using TextInput = Workspace;

// The fields of each line of a text, lines separated by "|".
std::string Fields(const std::string& text, FieldSeparation sep = FieldSeparation::kLoose) {
    MEMORYUNIT unit("TEXTIN", 0);
    unit.SetContents(text.data(), text.size());
    TextDataUnit source;
    source.SetUnit(&unit);
    std::string out;
    while (!source.AtEnd()) {
        std::string line;
        while (ReadDelimitedField(source, sep)) line.append("[").append(CellTextBuffer()).append("]");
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
    EXPECT_EQ(Fields("1\t\t3\n\tB\n", FieldSeparation::kStrictTab), "[1][][3]|[][B]|");
    EXPECT_EQ(Fields("New York, 2 ,,\"say \"\"hi\"\"\",x\n", FieldSeparation::kStrictComma),
              "[New York][2][][\"say \"hi\"\"][x]|");
    EXPECT_EQ(Fields("a b\tc\n", FieldSeparation::kStrictTab), "[a b][c]|");
}

TEST_F(TextInput, OverLongFieldIsCutNotSplit) {
    const std::string longField(300, '7');
    captured.clear();
    const std::string f = Fields("1," + longField + ",3\n");
    EXPECT_EQ(f, "[1][" + std::string(255, '7') + "][3]|");
    EXPECT_NE(captured.find("1852"), std::string::npos) << captured;
    // Strict delimiters too.
    EXPECT_EQ(Fields("1," + longField + ",3\n", FieldSeparation::kStrictComma), "[1][" + std::string(255, '7') + "][3]|");
}

TEST_F(TextInput, BinaryDataDoesNotLookLikeText) {
    auto looks = [](const std::string& bytes) {
        MEMORYUNIT unit("TEXTIN", 0);
        unit.SetContents(bytes.data(), bytes.size());
        TextDataUnit source;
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
