// READ in the table formats: a block of a labelled text file by TOP and LEFT, a workbook's
// sheet row by row, arrays of a MATLAB file found and dimensioned by their names, doubles
// written by Python, and STATUS at the end of the data. The fixtures are made by
// fixtures/make_read_fixtures.py (openpyxl, scipy, struct).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine.h"

namespace {

using instructionstest::Fixture;
using instructionstest::output;

class Read : public instructionstest::Engine {};

TEST_F(Read, TableFormatsFillVariablesAndArrays) {
    struct Case {
        const char* name;
        std::string program;
        const char* shown;
    } cases[] = {
        // The block from row 2, column 2: the numbers without the labels, on across rows.
        {"prn block", "open data " + Fixture("read_block.prn") +
                          "\ndeclare rect m(2,3)\nread(format=prn,top=2,left=2) a m\ndisplay a\ndisplay m\n",
         "1\n2 3 4\n5 6 7\n"},
        // A sheet: each array row starts a row of the sheet; BOTTOM and RIGHT end the block.
        {"xlsx rows", "open data " + Fixture("read_sheet.xlsx") +
                          "\ndeclare rect m(2,2)\ndeclare vect v\nread(format=xlsx,sheet=Data,top=2) m\ndisplay m\n"
                          "read(format=xlsx,sheet=Data,top=2,left=2,bottom=3,right=3,varying) v\ndisplay v\n",
         "1 2\n4 5\n2 3 5 6\n"},
        {"xlsx text", "open data " + Fixture("read_sheet.xlsx") +
                          "\ndeclare string s\nread(format=xlsx,sheet=Other) s n\ndisplay s n\n",
         "only 100\n"},
        // Arrays of a MATLAB file by their names, dimensioned from the file.
        {"matlab", "open data " + Fixture("read_arrays.mat") +
                       "\ndeclare rect m\ndeclare vect v\nread(format=matlab) m v\ndisplay m\ndisplay v\n",
         "1.5 2.5 3.5\n4.5 5.5 6.5\n10 20 30 40\n"},
        {"binary", "open data " + Fixture("read_doubles.bin") +
                       "\ndeclare vect v(4)\nread(format=binary) v\ndisplay v\n",
         "0.1 -2.5 1e+300 3\n"},
        // More values asked for than the block holds: STATUS 0, and no error.
        {"status at end", "open data " + Fixture("read_block.prn") +
                              "\ndeclare vect v(20)\nread(format=prn,top=2,left=2,status=ok) v\ndisplay ok\n",
         "0\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        output.clear();
        ASSERT_EQ(Run(k.program), 0) << output;
        // The values DISPLAY shows (one blank between them), after the echoed program lines.
        std::string shown;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (k.program.find(line + "\n") != std::string::npos) continue;
            std::istringstream words(line);
            std::string word, joined;
            while (words >> word) joined += (joined.empty() ? "" : " ") + word;
            shown += joined + "\n";
        }
        EXPECT_EQ(shown, k.shown) << output;
    }
}

TEST_F(Read, RefusedFormatsAndMissingArrays) {
    struct Case {
        const char* name;
        std::string program;
        int error;
    } cases[] = {
        {"no reader for values", "open data " + Fixture("read_block.prn") + "\nread(format=vkd) a\n", 1843},
        {"unknown format", "open data " + Fixture("read_block.prn") + "\nread(format=nosuch) a\n", 1843},
        {"array without data", "open data " + Fixture("read_block.prn") + "\ndeclare rect m\nread(format=prn) m\n", 601},
        {"matlab array not in the file", "open data " + Fixture("read_arrays.mat") + "\ndeclare rect w\nread(format=matlab) w\n", 1851},
        {"too few values", "open data " + Fixture("read_block.prn") + "\ndeclare vect v(20)\nread(format=prn) v\n", 1839},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        output.clear();
        EXPECT_EQ(Run(k.program), k.error) << output;
    }
}

}  // namespace
