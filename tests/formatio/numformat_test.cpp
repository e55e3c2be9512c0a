// Number formats, pictures and axis scales: tables of cases, and properties over many
// random inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/missing.h"
#include "sources/category/axisscale.h"
#include "sources/category/numformat.h"
#include "sources/formatio/formatcore.h"

namespace {

// The width of a picture counts its point as well as its digits, so "###.##" gives 3 + 1 + 2 = 6.
// Blanks around a picture are ignored, as " ##.# " shows with width 4. A star stands alone or
// before a point with decimals, and may not be mixed with # on the same side.
TEST(Pictures, PictureToNumberFormat) {
    struct {
        const char* picture;
        const char* format;  // null: not valid
        // For a star with a point the width is -1, as no width is fixed. A star alone gives width
        // 0 and decimals -1. The zeros in the rejected rows are not compared.
        int width, decimals;
    } cases[] = {
        {"###.##", "%6.2lf", 6, 2}, {"*.##", "%.2lf", -1, 2}, {"####", "%4.0lf", 4, 0},
        {"*", "%lf", 0, -1},        {".##", "%2.0lf", 2, 0},  {"###.", "%4.0lf", 4, 0},
        {"*.", "%.0lf", -1, 0},     {" ##.# ", "%4.1lf", 4, 1},
        {"#*", nullptr, 0, 0},      {"##.#.#", nullptr, 0, 0}, {"#a", nullptr, 0, 0},
        {"", nullptr, 0, 0},        {"*.*", nullptr, 0, 0},    {"**", nullptr, 0, 0},
        {"*#.##", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        // The conversion overwrites its argument, so each row works on a copy and the literal in
        // the table is left alone.
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.picture);
        // No row expects 99, so an output that the function forgot to set would show up as a
        // failure.
        int w = 99, d = 99;
        const bool ok = PictureToNumberFormat(text, &w, &d);
        EXPECT_EQ(ok, c.format != nullptr) << c.picture;
        if (c.format) {
            EXPECT_STREQ(text, c.format) << c.picture;
            EXPECT_EQ(w, c.width) << c.picture;
            EXPECT_EQ(d, c.decimals) << c.picture;
        } else {
            EXPECT_STREQ(text, c.picture) << "an invalid picture is left as it was";
        }
    }
    // By the pattern of the table one # would become "%1.0lf", six characters and a terminator,
    // which four bytes cannot hold. The refusal must come before anything is written.
    char tiny[4] = "#";
    EXPECT_FALSE(PictureToNumberFormat(tiny));  // the format would not fit the buffer
    EXPECT_STREQ(tiny, "#");
}

// The picture sets width and decimals while the conversion letters of the old format stay, so
// "%10.3lg" with "##.#" becomes "%4.1lg". The second argument may also be a number format already,
// which then replaces the first.
TEST(Pictures, PictureToFormatAndBack) {
    struct {
        const char* format;
        const char* picture;
        const char* want;
    } cases[] = {
        {"%14lf", "###.###", "%7.3lf"},
        {"%14lf", "*.##", "%10.2lf"},  // integer width 7 (six decimals) + 2 + 1
        {"%10.3lg", "##.#", "%4.1lg"},
        {"%12.2lf", "%8.4lf", "%8.4lf"},
        {"%12.2lf", "*", "%12.2lf"},  // a free picture leaves the format
    };
    for (const auto& c : cases) {
        char f[32];
        std::snprintf(f, sizeof f, "%s", c.format);
        EXPECT_TRUE(PictureToFormat(f, c.picture)) << c.format << " " << c.picture;
        EXPECT_STREQ(f, c.want) << c.format << " " << c.picture;
    }
    char f[32] = "%14lf";
    EXPECT_FALSE(PictureToFormat(f, "#x"));
    EXPECT_STREQ(f, "%14lf");

    struct {
        const char* format;
        const char* picture;
    } back[] = {{"%8.3lf", "####.###"}, {"%4.0lf", "###."}, {"%*.2lf", "*.##"},
                {"%.1lf", "*.#"},       {"%12lf", "#####.######"}};
    // Going back, the integer places are the width less the decimals and the point: "%8.3lf"
    // leaves 8 - 3 - 1 = 4. A format without decimals counts as having C's six, so "%12lf" leaves
    // five.
    for (const auto& c : back) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.format);
        EXPECT_TRUE(CheckPictureFormat(text)) << c.format;
        EXPECT_STREQ(text, c.picture) << c.format;
    }
    char general[32] = "%12lg";
    // A general format does not fix the number of decimals, so no picture can stand for it.
    EXPECT_FALSE(CheckPictureFormat(general));
    // Fixed formats survive the round trip format -> picture -> format.
    for (int w = 2; w <= 20; ++w)
        for (int e = 0; e <= w - 2; ++e) {
            // The limit e <= w - 2 keeps room for one integer digit and the point, as in "%2.0lf",
            // which passes through "#.". The longest picture has 20 characters and fits the
            // buffer.
            char text[32];
            std::snprintf(text, sizeof text, "%%%d.%dlf", w, e);
            // Kept as a copy because both conversions below rewrite the text in place.
            const std::string original = text;
            ASSERT_TRUE(CheckPictureFormat(text));
            ASSERT_TRUE(PictureToNumberFormat(text));
            EXPECT_EQ(std::string(text), original);
        }
    // The result is the number of decimals, or a negative code: -1 when a star leaves them to an
    // argument, -2 when none are written. Pictures are accepted as well as formats.
    EXPECT_EQ(CheckPictureFormatText("%12.4lf"), 4);
    EXPECT_EQ(CheckPictureFormatText("%*.*lf"), -1);
    EXPECT_EQ(CheckPictureFormatText("%12lf"), -2);
    EXPECT_EQ(CheckPictureFormatText("###.##"), 2);
}

// For -123.456 the sign, three digits and the point take five places, so width 8 keeps all three
// decimals and width 7 only two. Without a width limit, -5000 needs five places before the point
// and 1/3 asks for nine decimals, which makes 15 in all. An empty set still yields a usable
// format.
TEST(NumberFormats, StateAtTheWidthBoundary) {
    struct {
        int width;
        std::vector<double> values;
        const char* want;
        int resultWidth;
    } cases[] = {
        {5, {-1234}, "%5lg", 5},        // 4 digits + sign = width: no room for a point
        {5, {1234}, "%5.0lf", 5},       // 4 digits + 1 fits
        {5, {123}, "%4.0lf", 4},
        {8, {-123.456}, "%8.3lf", 8},
        {7, {-123.456}, "%7.2lf", 7},  // decimals cut to fit
        {12, {0.5, 0.25, MissingValue}, "%4.2lf", 4},
        {12, {1.0 / 3.0}, "%11.9lf", 11},  // decimals to about 9 significant digits
        {kNoWidthLimit, {1.0 / 3.0, -5000}, "%15.9lf", 15},
        {12, {0.1234567890123}, "%11.9lf", 11},
        {12, {9.96}, "%5.2lf", 5},  // room for 10.0 should the decimals be cut
        {12, {}, "%2.0lf", 2},
    };
    for (const auto& c : cases) {
        // A state gathers what its values need as they are added, so each row needs a new one.
        NumberFormatState s(c.width);
        for (double v : c.values) s.Add(v);
        // The format is both returned and left in the state's picture field, and resultWidth is
        // set along with it. Those two fields are therefore read after this call.
        EXPECT_STREQ(s.MakeFormat(), c.want) << c.width;
        EXPECT_STREQ(s.picture, c.want);
        EXPECT_EQ(s.resultWidth, c.resultWidth) << c.want;
    }
    NumberFormatState s;
    EXPECT_EQ(s.width, 12);
    // Add returns 1 when the value asks for more than was seen before. 12.5 needs two integer
    // digits and a decimal, 3.5 fits within that, and -1.0 brings the first sign.
    EXPECT_EQ(s.Add(MissingValue), 0);
    EXPECT_EQ(s.Add(12.5), 1);
    EXPECT_EQ(s.Add(3.5), 0);
    EXPECT_EQ(s.Add(-1.0), 1);
    // The bound is the power of ten above the largest size, 12.5, and the scale of 10 stands for
    // one decimal.
    EXPECT_DOUBLE_EQ(s.magnitudeBound, 100.0);
    EXPECT_DOUBLE_EQ(s.decimalScale, 10.0);
}

// CommonNumberFormat keeps the full width asked for and gives up decimals, then the fixed form, to
// stay within it. 1e12 has 13 digits and cannot be fixed in 8 places. 0.000001234 may lose
// decimals, since six of them still show 0.000001.
TEST(NumberFormats, CommonFormats) {
    const double na = MissingValue;
    struct {
        std::vector<double> values;
        int width;
        const char* want;
    } cases[] = {
        {{1.5, na, -22.25, 3}, 10, "%10.2lf"},
        {{1, 20, 300}, 8, "%8.0lf"},
        {{1e12}, 8, "%8.2lg"},
        {{0.000001234, 5}, 8, "%8.6lf"},
        {{0.0000000012, 5}, 8, "%8.2lg"},  // cutting the decimals would print it as 0
        {{na, na}, 6, "%6.0lf"},
        {{-1e300, 2.5}, 8, "%8.1lg"},
    };
    for (const auto& c : cases) {
        char out[32];
        EXPECT_EQ(CommonNumberFormat(c.values.data(), nullptr, 1, static_cast<std::int64_t>(c.values.size()), c.width,
                                     out),
                  c.width);
        EXPECT_STREQ(out, c.want);
    }
    const double a[] = {1.5, 2.0}, b[] = {-0.125, 10.0};
    char out[32];
    // With a second array both are searched for one shared format: -0.125 in b asks for the three
    // decimals, although a needs only one. A null second pointer, as above, leaves just the first
    // array.
    CommonNumberFormat(a, b, 1, 2, 12, out);
    EXPECT_STREQ(out, "%12.3lf");
    // Unlike the common format, this one returns the width really needed, up to the limit given:
    // 1.5 and 2.0 take three places, not twelve.
    EXPECT_EQ(NumberFormatForValues(a, 2, 12, out), 3);
    EXPECT_STREQ(out, "%3.1lf");
    const double wide[] = {123456.789};
    // Six digits and the point leave room for one decimal in 8 places, so the other two are
    // dropped.
    EXPECT_EQ(NumberFormatForValues(wide, 1, 8, out), 8);
    EXPECT_STREQ(out, "%8.1lf");
    // The values come as arguments after their count, and integers may stand among the reals.
    CommonNumberFormatOf(12, out, 3, 1.5, 2, -3.25);
    EXPECT_STREQ(out, "%12.2lf");
}

// Every valid value printed by the common format fits the width and reads back as itself
// to the format's precision; missing values change nothing. (Below 8 characters an
// exponent form with its sign may not fit.)
TEST(NumberFormats, CommonFormatPropertiesOverRandomSets) {
    // A fixed seed repeats the same sequence of engine values, so a failing trial can be run
    // again.
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-8, 12), width(8, 20), size(1, 8), decimals(0, 4);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<double> v;
        const int n = size(rng);
        for (int i = 0; i < n; ++i) {
            double x = mant(rng) * std::pow(10.0, expo(rng));
            if (trial % 2) x = std::round(x * std::pow(10.0, decimals(rng))) / std::pow(10.0, decimals(rng));
            v.push_back(x);
        }
        const int w = width(rng);
        char out[32];
        CommonNumberFormat(v.data(), nullptr, 1, n, w, out);
        std::vector<double> withNa = v;
        // The missing value goes into the middle of the set, or to the front when there is only
        // one value. The format must come out the same as without it.
        withNa.insert(withNa.begin() + n / 2, MissingValue);
        char outNa[32];
        CommonNumberFormat(withNa.data(), nullptr, 1, n + 1, w, outNa);
        ASSERT_STREQ(out, outNa);
        const bool general = std::string(out).find('g') != std::string::npos;
        // The decimals of a fixed format set the tolerance below. The number is not used for a
        // general format.
        const int e = CheckPictureFormatText(out);
        for (double x : v) {
            const std::string shown = FormatToString(out, x);
            ASSERT_LE(shown.size(), static_cast<std::size_t>(w)) << out << " " << x << " " << shown;
            const double back = std::strtod(shown.c_str(), nullptr);
            if (general) {
                // Even with a single significant digit the error is at most half a unit of the
                // leading digit, and that is never more than half the value itself.
                ASSERT_LE(std::fabs(back - x), 0.51 * std::fabs(x)) << out << " " << x;
            } else {
                // Rounding to e decimals errs by at most half a unit of the last one, 0.005 for
                // two decimals. The small extra terms allow for the rounding of binary arithmetic.
                ASSERT_LE(std::fabs(back - x), 0.5 * std::pow(10.0, -e) * (1 + 1e-9) + 1e-12 * std::fabs(x))
                    << out << " " << x;
                if (x != 0) {
                    // A small value must not be shown as zero just because its decimals were cut
                    // to fit the width.
                    ASSERT_NE(back, 0.0) << out << " " << x;
                }
            }
        }
    }
}

// The unit is split into a power of ten and a factor: 0.05 gives k = -2 and m = 5. The 1e-9 keeps
// a logarithm that falls just short of a whole number from being floored to the power below. The
// unit must be positive.
bool IsNiceUnit(double unit) {
    const double k = std::floor(std::log10(unit) + 1e-9);
    const double m = unit / std::pow(10.0, k);
    return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9;
}

TEST(AxisScales, PropertiesOverRandomRanges) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-6, 9), lowCount(1, 8), extra(0, 10);
    int outsideBounds = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const double scaleOf = std::pow(10.0, expo(rng));
        double low = mant(rng) * scaleOf, high = mant(rng) * scaleOf;
        // Every tenth trial takes a range at most a thousandth as wide as the scale of its
        // numbers, usually far from zero, where rounding errors weigh most against the unit.
        if (trial % 10 == 0) high = low + std::fabs(mant(rng)) * scaleOf * 1e-3;
        if (low > high) std::swap(low, high);
        const int fewest = lowCount(rng), most = fewest + extra(rng);
        AxisScale s;
        ASSERT_TRUE(ChooseAxisScale(low, high, fewest, most, s, false));
        // Ranges differ by many powers of ten between trials, so the tolerance follows the unit
        // instead of being a fixed number.
        const double tol = 1e-9 * s.unit;
        ASSERT_TRUE(IsNiceUnit(s.unit)) << s.unit;
        // Equal ends are widened by one each way, as the chooser does, which also keeps the
        // logarithm of the range finite in the searches below.
        const double lo = low == high ? low - 1 : low, hi = low == high ? high + 1 : high;
        ASSERT_LE(s.LowEnd(), lo + tol) << low << " " << high;
        ASSERT_GE(s.HighEnd(), hi - tol) << low << " " << high;
        if (s.intervals > most) {
            // Only when no unit gives so few (a range across a tick needs two).
            for (double k = std::floor(std::log10(hi - lo)) - 4; k <= std::floor(std::log10(hi - lo)) + 1; ++k)
                for (double m : {1.0, 2.0, 5.0}) {
                    const double u = m * std::pow(10.0, k);
                    const double slack = 1e-9 * (hi - lo) / u;
                    // The count runs from the tick at or below the low end to the tick at or above
                    // the high end. A range from 0.9 to 1.1 with unit 1 gives 2 - 0 = 2. The slack
                    // stops an end lying on a tick from adding an interval through rounding.
                    const double n = std::ceil(hi / u - slack) - std::floor(lo / u + slack);
                    ASSERT_FALSE(n <= most) << lo << " " << hi << " unit " << u;
                }
        }
        if (s.intervals < fewest) {
            // Only when no unit of 1, 2 or 5 times a power of ten gives a count in the bounds.
            ++outsideBounds;
            // The search goes from four powers of ten below that of the range to one above. For a
            // range of 30 it tries units from 0.001 to 500.
            for (double k = std::floor(std::log10(hi - lo)) - 4; k <= std::floor(std::log10(hi - lo)) + 1; ++k)
                for (double m : {1.0, 2.0, 5.0}) {
                    const double u = m * std::pow(10.0, k);
                    const double slack = 1e-9 * (hi - lo) / u;
                    const double n = std::ceil(hi / u - slack) - std::floor(lo / u + slack);
                    ASSERT_FALSE(n >= fewest && n <= most) << lo << " " << hi << " unit " << u;
                }
        }
        ASSERT_TRUE(s.subdivisions == 4 || s.subdivisions == 5);
        // No wasted interval at either end.
        ASSERT_GT(s.LowEnd() + s.Interval(), lo - tol);
        ASSERT_LT(s.HighEnd() - s.Interval(), hi + tol);
    }
    // The number of trials with too few intervals is only recorded with the test's results. It has
    // no limit to pass.
    RecordProperty("countsOutsideTheBounds", outsideBounds);
}

TEST(AxisScales, Cases) {
    AxisScale s;
    ASSERT_TRUE(ChooseAxisScale(0, 10, 1, 10, s, false));
    EXPECT_DOUBLE_EQ(s.unit, 10.0);  // 1 x 10 and 2 x 5 cover it equally: the first wins
    EXPECT_EQ(s.intervals, 1);
    // Unit 1 would give ten intervals and unit 5 only two, so 2 is the choice that lands between 4
    // and 6.
    ASSERT_TRUE(ChooseAxisScale(0, 10, 4, 6, s, false));
    EXPECT_DOUBLE_EQ(s.unit, 2.0);
    EXPECT_EQ(s.intervals, 5);
    EXPECT_EQ(s.subdivisions, 4);
    ASSERT_TRUE(ChooseAxisScale(5, 5, 2, 2, s, false));
    EXPECT_DOUBLE_EQ(s.LowEnd(), 4.0);
    EXPECT_DOUBLE_EQ(s.HighEnd(), 6.0);
    // The last argument asks for whole units. Without it, a unit of 0.1 would cover this range in
    // three intervals.
    ASSERT_TRUE(ChooseAxisScale(0, 0.3, 1, 3, s, true));
    EXPECT_DOUBLE_EQ(s.unit, 1.0);
    AxisScale logAxis;
    // The base is both a request and a result. A range that reaches zero or below has no
    // logarithm, so the first call turns the axis linear by setting it to 1, and it has to be set
    // to 10 again before the next.
    logAxis.logBase = 10;
    ASSERT_TRUE(ChooseAxisScale(-1, 100, 2, 5, logAxis, false));
    EXPECT_DOUBLE_EQ(logAxis.logBase, 1.0);
    logAxis.logBase = 10;
    ASSERT_TRUE(ChooseAxisScale(1, 1000, 3, 5, logAxis, false));
    EXPECT_DOUBLE_EQ(logAxis.logBase, 10.0);
    // On a logarithmic axis the unit and the ends are exponents: 1 to 1000 runs from 0 to 3.
    EXPECT_DOUBLE_EQ(logAxis.unit, 1.0);
    EXPECT_DOUBLE_EQ(logAxis.LowEnd(), 0.0);
    EXPECT_DOUBLE_EQ(logAxis.HighEnd(), 3.0);
    EXPECT_FALSE(ChooseAxisScale(MissingValue, 1, 1, 5, s, false));
    // Each end is a valid number, but their distance of 2e308 is beyond the largest double, so no
    // unit can be worked out.
    EXPECT_FALSE(ChooseAxisScale(-1e308, 1e308, 1, 5, s, false));
}

// Labels stand at whole intervals, so the decimals come from the interval and not from the unit
// alone: 5 units of 0.05 make steps of 0.25. On a logarithmic axis they follow the value shown,
// not its exponent.
TEST(AxisScales, LabelFormats) {
    char buffer[20];
    AxisScale quarters;
    quarters.unit = 0.05;
    quarters.unitsPerInterval = 5;
    quarters.first = 0;
    quarters.intervals = 4;
    EXPECT_STREQ(AxisLabelFormat(quarters, buffer), "%.2lf");
    AxisScale whole;
    ASSERT_TRUE(ChooseAxisScale(0, 1000, 4, 6, whole, false));
    EXPECT_STREQ(AxisLabelFormat(whole, buffer), "%.0lf");
    AxisScale logAxis;
    logAxis.logBase = 10;
    ASSERT_TRUE(ChooseAxisScale(0.01, 100, 2, 5, logAxis, false));
    EXPECT_STREQ(AxisLabelFormat(logAxis, buffer), "%.2lf");  // 10^-2 is the low end
}

TEST(AxisScales, HistogramCounts) {
    AxisScale s;
    // Equal lower and upper limits force exactly ten intervals, which the array of ten counts
    // below relies on.
    ASSERT_TRUE(ChooseAxisScale(0, 10, 10, 10, s, false));
    ASSERT_EQ(s.intervals, 10);
    const double values[] = {0, 0.5, 9.99, 10, 10, 11, -0.5, MissingValue, 5};
    // The counts start uninitialised and all ten are summed below, so the function has to clear
    // those that receive no value.
    std::int64_t counts[10];
    // The result is the number of values left out: 11, -0.5 and the missing one. With the six
    // counted values it accounts for all nine.
    EXPECT_EQ(HistogramCounts(s, values, 9, counts), 3);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[9], 3);  // the high end goes into the last interval
    // 5 lies on the border of two intervals and is counted in the one that starts there. The top
    // end is the exception, having no interval after it.
    EXPECT_EQ(counts[5], 1);
    std::int64_t total = 0;
    for (auto c : counts) total += c;
    EXPECT_EQ(total, 6);  // 11 and -0.5 lie outside, NA is not a value
}

}  // namespace
