/*
 * Checks zero-argument-free basics of FormatToString: width, precision, left alignment, long.
 */
#include <gtest/gtest.h>

#include "core/units.h"

TEST(FormatSmoke, Basic) {
    EXPECT_EQ(FormatToString("%5.2lf|%-4s|%ld", 3.14159, "ab", 7), " 3.14|ab  |7");
}
