// DEBUG(EXECUTE) traces compiled code: a line of its code position and the seconds since
// the trace began before each word, from the switch on to DEBUG(EXECUTE=0); immediate
// instructions are not traced.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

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

}  // namespace
