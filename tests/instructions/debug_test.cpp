// DEBUG(EXECUTE) traces compiled code: a line of its code position and the seconds since
// the trace began before each word, from the switch on to DEBUG(EXECUTE=0); immediate
// instructions are not traced. DEBUG(TABLE) lists the global names: the program's own,
// then the reserved variables and the built-in functions.
#include <gtest/gtest.h>

#include <regex>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"

namespace {

using instructionstest::output;

class Debug : public instructionstest::Engine {};

TEST_F(Debug, ExecutionTraceOfCompiledCode) {
    ASSERT_EQ(Run("compute k=0\n"
                  "debug(execute=1)\n"
                  "do i=1,3\n"
                  "  compute k=k+i\n"
                  "end do\n"
                  "compute j=k\n"
                  "debug(execute=0)\n"
                  "do i=1,3\n"
                  "  compute k=k+i\n"
                  "end do\n"),
              0)
        << output;
    const std::regex trace(" *[0-9]+: [0-9]+");
    int traced = 0, afterOff = 0;
    bool off = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("debug(execute=0)", 0) == 0) off = true;
        // The position takes eight places before the colon.
        if (!std::regex_match(line, trace) || line.find(':') != 8) continue;
        ++traced;
        if (off) ++afterOff;
    }
    // The first loop runs its body three times, so at least that many words are traced.
    EXPECT_GE(traced, 3) << output;
    EXPECT_EQ(afterOff, 0) << output;
}

// The lines of the output after the first line that equals `from` (from the start when
// `from` is empty), up to (not including) the first line that equals `to` (to the end
// when `to` is empty).
std::vector<std::string> Section(const std::string& text, const std::string& from, const std::string& to) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = from.empty();
    for (std::string line; std::getline(in, line);) {
        if (inside && !to.empty() && line == to) break;
        if (inside) lines.push_back(line);
        if (!inside && line == from) inside = true;
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(Debug, TableListsProgramNamesThenTheSystemsOwn) {
    ASSERT_EQ(Run("declare vect v(2)\n"
                  "declare string s\n"
                  "compute k=1, x=2.5\n"
                  "allocate 4\n"
                  "set y = t\n"
                  "procedure show\n"
                  "end\n"
                  "function double a\n"
                  "compute double=2*a\n"
                  "end\n"
                  "debug(table)\n"),
              0)
        << output;
    // The program's own names, sorted, each with what it is.
    const std::vector<std::string> own = Section(output, "", "Reserved variables");
    const std::vector<std::string> expected = {
        "DOUBLE           User Function", "K                INTEGER", "S                STRING",
        "SHOW             PROCEDURE",     "V                VECTOR[REAL]", "X                REAL",
        "Y                SERIES[REAL]",
    };
    EXPECT_EQ(own, expected) << output;
    // The reserved variables with their types, sorted; none of the program's names.
    const std::vector<std::string> reserved = Section(output, "Reserved variables", "Built-in functions");
    EXPECT_TRUE(Contains(reserved, "%BETA            VECTOR[REAL]")) << output;
    EXPECT_TRUE(Contains(reserved, "%CONVERGED       INTEGER")) << output;
    EXPECT_FALSE(Contains(reserved, "K                INTEGER")) << output;
    EXPECT_TRUE(std::is_sorted(reserved.begin(), reserved.end())) << output;
    // Each built-in function name once, however many forms it has, sorted.
    const std::vector<std::string> functions = Section(output, "Built-in functions", "");
    EXPECT_TRUE(Contains(functions, "%IF              FUNCTION")) << output;
    EXPECT_TRUE(Contains(functions, "%DEFINED         FUNCTION")) << output;
    EXPECT_TRUE(std::is_sorted(functions.begin(), functions.end())) << output;
    EXPECT_EQ(std::adjacent_find(functions.begin(), functions.end()), functions.end()) << output;
    EXPECT_GT(functions.size(), 100u) << output;
}

}  // namespace
