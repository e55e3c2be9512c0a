// The DISPLAY line builder on its code form: placement, pictures, HOLD, STORE, arrays.
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/missing.h"
#include "eval/display.h"
#include "eval_fixture.h"

namespace {

using namespace op;

// Tests queue display items in a code form, execute it and compare the text that reaches a line
// sink. The helpers append small compiled expressions, positions and pictures; a run closes the
// form, executes it and leaves an empty one for the next run. The collected lines and the options
// outlive a run, so a test with several runs clears or changes them in between. A held line also
// passes from one run to the next, which is why set-up resets the display state as well as the
// sink.
std::vector<std::string> lines;
void Collect(const char* line) {
    lines.push_back(line);
}

class Display : public EvalTest {
protected:
    // The base set-up comes first because it prepares memory and the evaluator. The line list is a
    // global, not a fixture member, so it would otherwise carry over from the previous test.
    void SetUp() override {
        EvalTest::SetUp();
        lines.clear();
        ResetDisplayState();
    }
    // Keeps the builders alive while the code form refers to nothing of theirs (the code
    // is copied in).
    DisplayCode code;
    DisplayOptions options;

    void Text(const char* s) {
        CodeBuilder b;
        b.String(s).Op(kEnd);
        code.Value(b.Finish());
    }
    void Real(double x) {
        CodeBuilder b;
        b.Real(x).Op(kEnd);
        code.Value(b.Finish());
    }
    void Integer(Word v) {
        CodeBuilder b;
        b.Integer(v).Op(kEnd);
        code.Value(b.Finish());
    }
    void Array(MATRIX* m) {
        CodeBuilder b;
        b.Address(m, m->TypeCode()).Op(kEnd);
        code.Value(b.Finish());
    }
    // The column is compiled as an expression, like a displayed value. Sticky comes last here but
    // first in Position, so keep the order in mind when changing either call.
    void At(Word column, Word alignment = kAlignNone, bool relative = false, bool sticky = false) {
        CodeBuilder b;
        b.Integer(column).Op(kEnd);
        code.Position(sticky, relative, alignment, b.Finish());
    }
    // The picture is parsed while the form is being built, so a bad one throws here and not during
    // the run.
    void Picture(const char* picture) {
        Word w = 0, d = 0;
        DisplayPictureFormat(picture, &w, &d);
        code.Picture(w, d);
    }
    // Returns everything collected since the last clear, not just the lines of this run.
    std::vector<std::string> Run() {
        code.End();
        options.writeLine = Collect;
        RunDisplayCode(code.Words(), options);
        code = DisplayCode();
        return lines;
    }
    // Runs code that must fail: the number of its error (0 when it ran).
    int RunToError() {
        code.End();
        options.writeLine = Collect;
        int error = 0;
        try {
            RunDisplayCode(code.Words(), options);
        } catch (const VoskInterrupt& e) {
            error = e.code;
        }
        // Reached after a throw too, so the failed items cannot run again with the next form.
        code = DisplayCode();
        return error;
    }
    using Lines = std::vector<std::string>;
};

TEST_F(Display, ItemsFollowOneAnotherWithTheDelimiter) {
    Text("a");
    Text("b");
    EXPECT_EQ(Run(), Lines{"a b"});
    lines.clear();
    options.delimiter = ',';
    Text("a");
    Text("b");
    Integer(3);
    EXPECT_EQ(Run(), Lines{"a,b,3"});
}

TEST_F(Display, PositionCodes) {
    At(10);
    Text("x");
    // Columns count from 1: nine blanks put x in column 10.
    EXPECT_EQ(Run(), Lines{"         x"});
    lines.clear();
    At(10, kAlignRight);
    Text("abc");
    EXPECT_EQ(Run(), Lines{"      abc"});  // columns 7 to 9
    lines.clear();
    At(20, kAlignPoint);
    Real(1.5);
    const std::string line = Run().at(0);
    EXPECT_EQ(line.find('.'), 19u) << line;  // the point in column 20
    lines.clear();
    Text("ab");
    At(3, kAlignNone, true);
    Text("c");
    // The text ab fills columns 1 and 2 and the delimiter's column is 3, so c lands in column 3 +
    // 3 = 6.
    EXPECT_EQ(Run(), Lines{"ab   c"});  // three columns on from the delimiter's column
    lines.clear();
    At(0, kAlignCentre);
    At(9, kAlignCentre);
    Text("abc");
    EXPECT_EQ(Run(), Lines{"      abc"});  // centred on column 9
}

TEST_F(Display, StickyPositionsMakeColumns) {
    // One sticky relative position serves three items: the numbers end in columns 6, 12 and 18.
    At(6, kAlignRight, true, true);
    Integer(1);
    Integer(22);
    Integer(333);
    EXPECT_EQ(Run(), Lines{"     1    22   333"});
}

TEST_F(Display, Pictures) {
    Picture("###.##");
    Real(3.14159);
    EXPECT_EQ(Run(), Lines{"  3.14"});
    lines.clear();
    Picture("*.###");
    Real(2.0);
    // The picture stays in force for this item, but its three decimals do not apply to an integer,
    // which prints as a plain 2.
    Integer(2);
    Picture("*");
    Real(2.0);
    EXPECT_EQ(Run(), Lines{"2.000 2             2"});  // the free format is 13 wide
    lines.clear();
    Real(1.5);
    EXPECT_EQ(Run(), Lines{"          1.5"});  // %13.5lg with its trailing blanks removed
    lines.clear();
    Picture("####");
    Integer(12);
    EXPECT_EQ(Run(), Lines{"  12"});
    Word w, d;
    for (const char* bad : {"#x#", "", "*#*"}) {
        try {
            DisplayPictureFormat(bad, &w, &d);
            // Reached when a malformed picture is accepted without a throw.
            ADD_FAILURE() << bad;
        } catch (const VoskInterrupt& e) {
            EXPECT_EQ(e.code, 1204);
        }
    }
}

TEST_F(Display, MissingAndUndefinedValues) {
    Real(MissingValue);
    CodeBuilder none;
    // Type code 0 gives an entry with no defined value, which must print as a marker instead of
    // failing.
    none.Typed(0, 0).Op(kEnd);
    code.Value(none.Finish());
    const std::string line = Run().at(0);
    EXPECT_NE(line.find("NA"), std::string::npos);
    EXPECT_NE(line.find("##undefined##"), std::string::npos);
}

TEST_F(Display, HoldJoinsLinesAndStoreKeepsTheLine) {
    options.hold = true;
    Text("a");
    // The held text stays pending and the sink gets nothing; the next run without hold appends to
    // it after a delimiter.
    EXPECT_TRUE(Run().empty());
    options.hold = false;
    Text("b");
    EXPECT_EQ(Run(), Lines{"a b"});
    lines.clear();
    StringStorage s{};
    options.store = &s;
    Text("x");
    Integer(1);
    // With a store target the finished line goes into the string and not to the sink.
    EXPECT_TRUE(Run().empty());
    EXPECT_STREQ(s.text, "x 1");
}

TEST_F(Display, ArraysByShape) {
    MATRIX* m = NewTempArray(kTypeRectReal);
    double* d = static_cast<double*>(DimensionArray(m, 2, 3));
    for (int k = 0; k < 6; ++k) d[k] = k + 1;
    Picture("*.#");
    Text("m:");
    Array(m);
    // Elements are stored by columns, so 1 to 6 print as rows 1 3 5 and 2 4 6. The matrix starts
    // on a line of its own after the text and ends with an empty line.
    EXPECT_EQ(Run(), (Lines{"m:", "1.0 3.0 5.0", "2.0 4.0 6.0", ""}));
    lines.clear();
    MATRIX* s = NewTempArray(kTypeSymmetricReal);
    double* p = static_cast<double*>(DimensionArray(s, 2, 2));
    p[0] = 1, p[1] = 2, p[2] = 3;
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    std::int64_t* n = static_cast<std::int64_t*>(DimensionArray(v, 3, 1));
    n[0] = 7, n[1] = 8, n[2] = 9;
    Array(v);
    Picture("*");
    Array(s);
    Text("end");
    // The vector takes one line, the symmetric matrix prints just its lower triangle, and no empty
    // line follows either of them.
    EXPECT_EQ(Run(), (Lines{"7 8 9", "            1", "            2             3", "end"}));
    lines.clear();
    // The array is never given dimensions, so displaying it must fail with a message that names
    // it.
    MATRIX* empty = NewTempArray(kTypeVectorReal);
    empty->SetName("NOTYET");
    Array(empty);
    EXPECT_EQ(RunToError(), 601);
    EXPECT_NE(CapturedOutput().find("NOTYET"), std::string::npos);
}

TEST_F(Display, AnErrorDropsTheLineItInterrupted) {
    MATRIX* empty = NewTempArray(kTypeVectorReal);
    empty->SetName("NOTYET");
    // A line of its own, and one held from a DISPLAY(HOLD) before it: both go.
    for (const bool held : {false, true}) {
        lines.clear();
        if (held) {
            options.hold = true;
            Text("held");
            EXPECT_TRUE(Run().empty());
            options.hold = false;
        }
        Text("partial");
        Integer(1);
        Integer(5);
        Array(empty);
        EXPECT_EQ(RunToError(), 601);
        Text("next");
        // Exactly one line proves that neither the held text nor the partial items survived the
        // error.
        EXPECT_EQ(Run(), Lines{"next"}) << (held ? "after a held line" : "");
    }
}

TEST_F(Display, LongLinesContinueOnANewLine) {
    const std::string long200(200, 'a'), long100(100, 'b');
    Text(long200.c_str());
    Text(long100.c_str());
    // The second item moves whole to the next line, and no delimiter is left at the end of the
    // first.
    EXPECT_EQ(Run(), (Lines{long200, long100}));
}

}  // namespace
