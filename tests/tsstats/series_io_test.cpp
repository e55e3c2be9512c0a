// Per-entry evaluation, calendars, samples and units run through the interpreter: the
// values and state the instructions leave behind, checked directly.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "core/msgfile.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/units.h"
#include "eval/state.h"
#include "instructions/registration.h"
#include "instructions/series_io_instructions.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"
#include "regression/registration.h"
#include "tsstats/registration.h"
#include "../common/interpreter.h"
#include "core/state.h"
#include "tests/common/tempfile.h"

namespace {

std::string& Captured() {
    static std::string text;
    return text;
}

class SeriesIO : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartInterpreter();
        RegisterGeneralInstructions();
        RegisterTimeSeriesInstructions();
        Hooks().outputText = [](const char* text) { Captured() += text; };
        ErrorLinePrinter.store([](const char* line) {
            Captured() += line;
            Captured() += "\n";
        });
        Captured().clear();
        TheSourceStack().Clear();
        ResetWorkspace(1);
    }
    void TearDown() override {
        TheSourceStack().Clear();
        BatchMode.store(0);
        MemResetTemp();
        ErrorLinePrinter.store(DefaultErrorLinePrinter);
        ResetCoreHooks();
    }
    // Runs a program text; in batch mode the first error ends it. Returns the number of the
    // error that ended it (0 for none).
    static int Run(const std::string& text) {
        const int error = testsupport::RunProgram(text);
        FlushOutputLine();
        return error;
    }
    static double Value(const char* name, Entry e) {
        SERIES* s = FindSeriesByLabel(name);
        if (!s) return -999.0;
        const double* v = s->Storage().at(e);
        return v ? *v : -999.0;
    }
};

// Day calendars against dates computed by Python's datetime (make_day_calendars.py).
TEST_F(SeriesIO, DayCalendarsMatchAnIndependentDateLibrary) {
    std::ifstream in(std::string(VOSK_TSSTATS_DATA) + "/day_calendars.txt");
    ASSERT_TRUE(in) << "day_calendars.txt is missing";
    std::string line;
    int blocks = 0, checked = 0;
    while (std::getline(in, line)) {
        if (line.rfind("calendar", 0) == 0) {
            std::istringstream words(line);
            std::string word, options;
            long long y, m, d, ordinal;
            words >> word >> options >> y >> m >> d >> ordinal;
            const std::string program = "calendar" + options + " " + std::to_string(y) + " " + std::to_string(m) +
                                        " " + std::to_string(d) + "\n";
            ASSERT_EQ(Run(program), 0) << program << Captured();
            EXPECT_EQ(TheWorkspace().calendar.base, ordinal) << program;
            EXPECT_EQ(TheWorkspace().calendar.calendarSet, 1);
            ++blocks;
            continue;
        }
        std::istringstream fields(line);
        Entry entry;
        std::string expected;
        fields >> entry >> expected;
        char buffer[kDateLabelBytes];
        const char* label = FormatEntryDate(entry, TheWorkspace().calendar, buffer, 1);
        while (*label == ' ') ++label;
        EXPECT_EQ(std::string(label), expected) << "entry " << entry << " of block " << blocks;
        ++checked;
    }
    EXPECT_EQ(blocks, 8);
    EXPECT_GT(checked, 300);
}

TEST_F(SeriesIO, CalendarFieldsOfEachForm) {
    struct Case {
        const char* program;
        int type, frequency, panelKind, perIndividual, labelWidth, year, period;
    };
    const Case cases[] = {
        {"calendar(m) 1990 1", kCalPeriodsPerYear, 12, 0, 0, -1, 1990, 1},
        {"calendar(q) 1990 3", kCalPeriodsPerYear, 4, 0, 0, -1, 1990, 3},
        {"calendar(a) 1990", kCalPeriodsPerYear, 1, 0, 0, -1, 1990, 1},
        {"calendar 1990 1 4", kCalPeriodsPerYear, 4, 0, 0, -1, 1990, 1},
        {"calendar(ppy=6) 1990:2", kCalPeriodsPerYear, 6, 0, 0, -1, 1990, 2},
        {"calendar(ypp=5) 1990", kCalEveryNYears, 5, 0, 0, -1, 1990, 1},
        {"calendar(d) 1990 1 1", kCalDaysPerWeek, 5, 0, 0, -1, 1990, 1},
        {"calendar 1990 1 1 3", kCalEveryNDays, 3, 0, 0, -1, 1990, 1},
        {"calendar(ppw=4) 1990 1 1", kCalDaysPerWeek, 4, 0, 0, -1, 1990, 1},
        {"calendar(panel=20,a) 1990", kCalPeriodsPerYear, 1, kPanelIndividuals, 20, 2, 1990, 1},
        {"calendar(panel=100)", kCalIrregular, 1, kPanelIndividuals, 100, 3, 1, 1},
        {"calendar(7,ppd=24) 2000 1 1", kCalEveryNDays, 1, kPanelPerDay, 24, 2, 2000, 1},
        {"calendar", kCalUndated, 1, 0, 0, -1, 1, 1},
        {"calendar(i)", kCalIrregular, 1, 0, 0, -1, 1, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string(c.program) + "\n"), 0) << c.program << Captured();
        const CalendarInfo& w = TheWorkspace().calendar;
        EXPECT_EQ(w.type, c.type) << c.program;
        EXPECT_EQ(w.frequency, c.frequency) << c.program;
        EXPECT_EQ(w.panelKind, c.panelKind) << c.program;
        EXPECT_EQ(w.entriesPerIndividual, c.perIndividual) << c.program;
        if (c.labelWidth >= 0) {
            EXPECT_EQ(w.labelWidth, c.labelWidth) << c.program;
        }
        EXPECT_EQ(w.startYear, c.year) << c.program;
        EXPECT_EQ(w.startPeriod, c.period) << c.program;
    }
}

TEST_F(SeriesIO, CalendarErrorsLeaveTheCalendarAlone) {
    ASSERT_EQ(Run("calendar(q) 1990 1\n"), 0);
    const CalendarInfo before = TheWorkspace().calendar;
    for (const char* bad : {"calendar(d) 1990 1\n", "calendar(w) 1990\n", "calendar(d) 1990 2 30\n",
                            "calendar(q) 1990 5\n", "calendar(ppw=9) 1990 1 1\n", "calendar(panel=0) 1990\n",
                            "calendar(ypp=5) 99999\n"}) {
        Captured().clear();
        EXPECT_NE(Run(bad), 0) << bad;
        EXPECT_EQ(TheWorkspace().calendar.type, before.type) << bad;
        EXPECT_EQ(TheWorkspace().calendar.frequency, before.frequency) << bad;
        EXPECT_EQ(TheWorkspace().calendar.startYear, before.startYear) << bad;
    }
    Captured().clear();
    EXPECT_EQ(Run("calendar(d) 1990 1\n"), 1201);
    EXPECT_NE(Captured().find("1201."), std::string::npos);
    Captured().clear();
    EXPECT_EQ(Run("calendar(a) 1 1\n"), 0);
    EXPECT_NE(Captured().find("Warning 1202."), std::string::npos) << Captured();
}

TEST_F(SeriesIO, CalendarRestoredFromASavedVector) {
    // The saved form: tag, base, panel kind, entries per individual, type, frequency,
    // year, period, day.
    ASSERT_EQ(Run("declare vector[integer] v(9)\n"
                  "compute v(1)=52719,v(2)=726468,v(3)=1,v(4)=12,v(5)=3,v(6)=5,v(7)=1990,v(8)=1,v(9)=1\n"
                  "calendar(rec=v)\n"),
              0)
        << Captured();
    EXPECT_EQ(TheWorkspace().calendar.type, kCalDaysPerWeek);
    EXPECT_EQ(TheWorkspace().calendar.panelKind, kPanelIndividuals);
    EXPECT_EQ(TheWorkspace().calendar.entriesPerIndividual, 12);
    EXPECT_EQ(TheWorkspace().calendar.labelWidth, 2);
    EXPECT_EQ(TheWorkspace().calendar.base, 726468);
    // Without the tag nothing changes.
    ASSERT_EQ(Run("compute v(1)=1, v(5)=2, v(6)=4\ncalendar(rec=v)\n"), 0);
    EXPECT_EQ(TheWorkspace().calendar.type, kCalDaysPerWeek);
    // Another shape: 605.
    EXPECT_EQ(Run("declare vector[integer] w(8)\ncalendar(rec=w)\n"), 605);
    EXPECT_EQ(Run("declare vector[integer] u\ncalendar(rec=u)\n"), 601);
}

// An error at one entry names the entry and keeps what was stored before it; the entry
// and the panel guard are put back.
TEST_F(SeriesIO, ErrorAtAnEntryKeepsEarlierEntries) {
    CurrentEntry = 42;
    EXPECT_EQ(Run("declare vector v(6)\nset y 1 10 = -1\nset y 1 10 = v(t)=t\n"), 613);
    EXPECT_NE(Captured().find("Error was evaluating entry 7\n"), std::string::npos) << Captured();
    for (Entry e = 1; e <= 6; ++e) EXPECT_EQ(Value("Y", e), static_cast<double>(e));
    for (Entry e = 7; e <= 10; ++e) EXPECT_EQ(Value("Y", e), -1.0);
    EXPECT_EQ(CurrentEntry, 42);
    EXPECT_EQ(PanelLagGuard, 0);
    // With SCRATCH nothing has been copied back.
    Captured().clear();
    EXPECT_EQ(Run("set(scratch) y 1 10 = v(t)=100\n"), 613);
    for (Entry e = 1; e <= 6; ++e) EXPECT_EQ(Value("Y", e), static_cast<double>(e));
}

// A break asked for while a long SET runs stops it within a few thousand entries, with
// the entries before it written.
TEST_F(SeriesIO, LongSetAnswersABreak) {
    static int polls = 0;
    polls = 0;
    Hooks().checkBreak = [] {
        if (++polls == 3) BreakFlag.store(1);
    };
    EXPECT_EQ(Run("set x 1 100000 = t\n"), 1506);
    EXPECT_EQ(Value("X", 1000), 1000.0);
    EXPECT_TRUE(std::isnan(Value("X", 100000)));
}

// Formulas that only read run a block of entries at a time: the values (missing ones
// included, to the bit) and the note of the last read outside a series that DISPLAY
// warns about are those of evaluating entry by entry, over a range that runs past the
// series read, with and without the panel guard.
TEST_F(SeriesIO, BlocksOfEntriesGiveWhatEntryByEntryGives) {
    ASSERT_EQ(Run("set x 1 300 = %if(t==7 .or. t==200, %na, 0.01*(t-150))\n"
                  "set y 5 290 = 1.0 / (0.0 + t - 20)\n"
                  "compute a = 2.5\ncompute k = 3\n"),
              0)
        << Captured();
    const char* formulas[] = {
        "sin(x) + cos(2.0*x) + exp(-x/100.0) + log(1.0 + x) + sqrt(x)",
        "x{1} - 2.0*x{-1} + y{k} * x{-3}",   // reads before the first and past the last entry
        "-x / (x - 0.5) + 1.0 / y",          // divisions by zero, negated missing values
        "a*t + k - %acos(x) * %sign(y) + abs(-x) + %tanh(y)",
        "-(x * y)",                          // a missing value negated stays the missing value
        "t",                                 // an INTEGER result
        "x(12) + y(k)",                      // fixed entries
        "2.0 * a - 1.0 / (a - 2.5) + sqrt(a) * x - k",  // constants and variables alone
        "%cot(x) + %sec(x) + %csc(y) + %asin(y) + %atan(x) + %cosh(x) + %sinh(y) + tan(x)",
    };
    constexpr Entry kEnd = 310;
    for (const bool panel : {false, true}) {
        if (panel) {
            ASSERT_EQ(Run("calendar(panel=40)\n"), 0) << Captured();
        }
        for (const char* text : formulas) {
            CompileResult r;
            ASSERT_TRUE(CompileExpressionText(kTypeReal, text, &r)) << text;
            PanelLagGuard = panel ? 1 : 0;
            TheEvaluator().outsideRead = {};
            std::vector<double> want(kEnd);
            for (Entry t = 1; t <= kEnd; ++t) EvaluateRealAtEntry(r.code, t, &want[static_cast<size_t>(t - 1)]);
            const auto wantNote = TheEvaluator().outsideRead;
            TheEvaluator().outsideRead = {};
            std::vector<double> got(kEnd);
            ASSERT_TRUE(EvaluateRealEntries(r.code, nullptr, 1, kEnd, got.data())) << text;
            const auto gotNote = TheEvaluator().outsideRead;
            PanelLagGuard = 0;
            for (Entry t = 1; t <= kEnd; ++t)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[static_cast<size_t>(t - 1)]),
                          std::bit_cast<std::uint64_t>(want[static_cast<size_t>(t - 1)]))
                    << text << " at " << t << (panel ? " (panel)" : "");
            EXPECT_EQ(gotNote.name == nullptr, wantNote.name == nullptr) << text;
            if (gotNote.name && wantNote.name) {
                EXPECT_STREQ(gotNote.name, wantNote.name) << text;
                EXPECT_EQ(gotNote.at[0], wantNote.at[0]) << text;
            }
        }
    }
    // Code that writes, reads the series being written or does more than arithmetic and
    // the elementary functions is left to the entry-by-entry evaluation.
    SERIES* x = FindSeriesByLabel("X");
    const struct {
        const char* text;
        const SERIES* written;
    } refused[] = {
        {"x{1} + 1.0", x}, {"x + (a = 1.0)", nullptr}, {"%if(x > 0.0, 1.0, 2.0)", nullptr}, {"%tsign(x, y)", nullptr},
        {"%max(x, y)", nullptr},
    };
    for (const auto& c : refused) {
        CompileResult r;
        ASSERT_TRUE(CompileExpressionText(kTypeReal, c.text, &r)) << c.text;
        double out[4] = {};
        EXPECT_FALSE(EvaluateRealEntries(r.code, c.written, 1, 4, out)) << c.text;
    }
}

TEST_F(SeriesIO, SetErrorsAndUsage) {
    EXPECT_EQ(Run("set\n"), 403);
    EXPECT_EQ(Run("set x 1 10\n"), 303);
    EXPECT_NE(Captured().find("SET series start end = expression(T)"), std::string::npos);
    EXPECT_EQ(Run("set x 1 10 =\n"), 303);
    EXPECT_EQ(Run("set x 10 1 = t\n"), 514);
    EXPECT_EQ(Run("set x 0 5 = t\n"), 505);
    // No range at all and no workspace length: 513.
    ResetWorkspace(1);
    EXPECT_EQ(Run("set x = t\n"), 513);
}

TEST_F(SeriesIO, SetFillsTheDefaultLengthAndRecursions) {
    ASSERT_EQ(Run("smpl 1 6\nsmpl\nset x = t\nset(first=0.0,smpl=t>3) y 1 6 = y{1} + x\n"), 0) << Captured();
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 6);
    for (Entry e = 1; e <= 6; ++e) EXPECT_EQ(Value("X", e), static_cast<double>(e));
    // FIRST is stored at entry 1 whatever the mask says; entries 2, 3 are masked.
    EXPECT_EQ(Value("Y", 1), 0.0);
    EXPECT_FALSE(IsValidValue(Value("Y", 2)));
    EXPECT_FALSE(IsValidValue(Value("Y", 4)));  // reads the masked, missing entry 3
    ASSERT_EQ(Run("set z 1 6 = x\nset z 2 6 = z{1}\nset(scratch) w 1 6 = x{-1}\n"), 0);
    for (Entry e = 1; e <= 6; ++e) EXPECT_EQ(Value("Z", e), 1.0);
    for (Entry e = 1; e <= 5; ++e) EXPECT_EQ(Value("W", e), static_cast<double>(e + 1));
    EXPECT_FALSE(IsValidValue(Value("W", 6)));
}

TEST_F(SeriesIO, SmplSkipListsAndTheWorkspaceLength) {
    ResetWorkspace(1);
    ASSERT_EQ(TheWorkspace().defaultLength.load(), kNotGiven);
    // The first SMPL of a fresh workspace sets its length and is then not in force.
    ASSERT_EQ(Run("smpl 1 12\n"), 0);
    EXPECT_EQ(TheWorkspace().defaultLength.load(), 12);
    EXPECT_EQ(TheWorkspace().sampleInForce.load(), 0);
    ASSERT_EQ(Run("set d 1 12 = %if(t==3 .or. (t>=6 .and. t<=8) .or. t==12, 0.0, 1.0)\nsmpl(series=d)\n"), 0)
        << Captured();
    EXPECT_EQ(TheWorkspace().sampleInForce.load(), 1);
    ASSERT_NE(TheWorkspace().sample.skipList, nullptr);
    const std::vector<Entry> expected = {3, 6, -8, 12, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(TheWorkspace().sample.skipList[i], expected[i]) << i;
    ASSERT_EQ(Run("smpl 2 5\n"), 0);
    EXPECT_EQ(TheWorkspace().sample.skipList, nullptr);
    EXPECT_EQ(TheWorkspace().sample.start, 2);
    EXPECT_EQ(TheWorkspace().sample.end, 5);
    EXPECT_EQ(TheWorkspace().sampleInForce.load(), 1);
    ASSERT_EQ(Run("smpl\n"), 0);
    EXPECT_EQ(TheWorkspace().sampleInForce.load(), 0);
    EXPECT_EQ(TheWorkspace().sample.end, 12);
}

TEST_F(SeriesIO, SmplFromARegressorList) {
    ASSERT_EQ(Run("set x 1 10 = %if(t==5, %na, t)\nset y 3 10 = 1\nsmpl(reg)\n# y x{1 to 2}\n"), 0) << Captured();
    // y from 3, x{2} from 3; x missing at 5 excludes 6 (lag 1) and 7 (lag 2); end 10.
    EXPECT_EQ(TheWorkspace().sample.start, 3);
    EXPECT_EQ(TheWorkspace().sample.end, 10);
    ASSERT_NE(TheWorkspace().sample.skipList, nullptr);
    EXPECT_EQ(TheWorkspace().sample.skipList[0], 6);
    EXPECT_EQ(TheWorkspace().sample.skipList[1], -7);
    EXPECT_EQ(TheWorkspace().sample.skipList[2], 0);
    EXPECT_EQ(Run("smpl(reg)\n# y nosuch\n"), 705);
}

TEST_F(SeriesIO, CsetFillsAComplexSeries) {
    ASSERT_EQ(CreateSeries(1, kElementComplex), 1);
    ComplexSeries* z = ComplexSeriesByNumber(1);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(Run("cset 1 1 4 = -2.0*t\ncset(smpl=t>2,scratch) 1 1 4 = 5.0\n"), 0)
        << Captured();
    const auto& v = z->Storage();
    ASSERT_TRUE(v.contains(4));
    EXPECT_EQ(v[1], std::complex<double>(0.0, 0.0));
    EXPECT_EQ(v[2], std::complex<double>(0.0, 0.0));
    EXPECT_EQ(v[3], std::complex<double>(5.0, 0.0));
    EXPECT_EQ(v[4], std::complex<double>(5.0, 0.0));
    // The end defaults to what the series holds.
    ASSERT_EQ(Run("cset(first=-1.0) 1 = t*1.0\n"), 0) << Captured();
    EXPECT_EQ(v[1], std::complex<double>(-1.0, 0.0));
    EXPECT_EQ(v[4], std::complex<double>(4.0, 0.0));
    EXPECT_EQ(Run("cset 2 1 4 = 1.0\n"), 503);
    EXPECT_EQ(Run("cset x 1 4 = 1.0\n"), 403);
}

TEST_F(SeriesIO, PlotCodeIsAppendedGraphAfterGraph) {
    CreateStandardUnits();
    const std::string path = testsupport::TempFilePath("plot_test.bin");
    std::remove(path.c_str());
    FlushPlotUnit("abc", 3);  // no file bound: nothing written
    FindUnit("PLOT")->SetFileName(path.c_str());
    FlushPlotUnit("first", 5);
    FlushPlotUnit("+second", 7);
    FindUnit("PLOT")->CloseQuietly();
    std::ifstream in(path, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "first+second");
    std::remove(path.c_str());
    DestroyAllUnits();
    ForgetOutputHome();
}

}  // namespace

TEST_F(SeriesIO, ComplexSeriesErrors) {
    const struct {
        const char* program;
        int error;
    } cases[] = {
        {"frequency 2 0\n", 1502},
        {"frequency -1 8\n", 1502},
        {"frequency 0 16\nfft 1\n", 503},        // no complex series at all
        {"frequency 2 8\nfft 1\n", 514},         // nothing written yet
        {"frequency 2 8\nfft x\n", 403},
        {"frequency 2 8\ncset 1 1 8 = 1.0\nfft 1 0 4\n", 505},
        {"frequency 2 8\ncset 1 1 8 = 1.0\ncmultiply 1\n", 403},
        {"allocate 8\nset x = 1.0*t\nfrequency 2 8\nrtoc\n# x\n# 1 2\n", 403},  // unpaired cards
    };
    for (const auto& c : cases) {
        ResetWorkspace(1);
        EXPECT_EQ(Run(c.program), c.error) << c.program << Captured();
    }
}

TEST_F(SeriesIO, TransformWidthsAndInverse) {
    // Series 2 is the (complex) transform of 1..8; transforming it again gives N x(-k).
    ASSERT_EQ(Run("frequency 5 8\ncset 1 1 8 = 1.0*t\nfft 1 * * 2\nfft 2 * * 3\nfft(width=3) 2 * * 4\n"
                  "fft(width=20) 2 * * 5\n"),
              0)
        << Captured();
    const auto& X = ComplexSeriesByNumber(2)->Storage();
    const auto& twice = ComplexSeriesByNumber(3)->Storage();
    const auto& three = ComplexSeriesByNumber(4)->Storage();
    const auto& wide = ComplexSeriesByNumber(5)->Storage();
    EXPECT_NEAR(X[1].real(), 36.0, 1e-12);
    for (Entry e = 1; e <= 8; ++e) {
        const double x = static_cast<double>((8 - (e - 1)) % 8 + 1);
        EXPECT_LT(std::abs(twice[e] - std::complex<double>(8.0 * x, 0.0)), 1e-11) << e;
        EXPECT_LT(std::abs(wide[e] - twice[e]), 1e-11) << e;
    }
    for (Entry e = 1; e <= 3; ++e) EXPECT_LT(std::abs(three[e] - twice[e]), 1e-11) << e;
    EXPECT_EQ(ComplexSeriesByNumber(4)->writtenLast, 3);
    // A width past the range gives the N ordinates there are and writes no further.
    EXPECT_EQ(ComplexSeriesByNumber(5)->writtenLast, 8);

    // An impulse of height N transforms back to ones; the inverse undoes the transform.
    ASSERT_EQ(Run("cset 4 1 8 = 0.0\ncset 4 1 1 = 8.0\nift 4\nift 3 * * 5\n"), 0) << Captured();
    for (Entry e = 1; e <= 8; ++e) {
        EXPECT_LT(std::abs(three[e] - std::complex<double>(1.0, 0.0)), 1e-14) << e;
        EXPECT_LT(std::abs(wide[e] - X[e]), 1e-12) << e;
    }
}

TEST_F(SeriesIO, RealComplexCopiesAndConjugateProducts) {
    ASSERT_EQ(Run("allocate 5\nset x = 1.0*t\nfrequency 3 8\nrtoc(even)\n# x\n# 1\n"
                  "fft 1 * * 2\ncmultiply(scale=0.5) 2 2 * * 3\n"
                  "ctor(part=absolute,interval=2) 1 8\n# 2\n# m\n"),
              0)
        << Captured();
    const auto& even = ComplexSeriesByNumber(1)->Storage();
    // Entries 1..5 from x, then 2, 3, 4 mirrored into 8, 7, 6.
    const double expected[] = {1, 2, 3, 4, 5, 4, 3, 2};
    for (Entry e = 1; e <= 8; ++e) EXPECT_EQ(even[e], std::complex<double>(expected[e - 1], 0.0)) << e;
    const auto& X = ComplexSeriesByNumber(2)->Storage();
    const auto& P = ComplexSeriesByNumber(3)->Storage();
    EXPECT_NEAR(X[1].real(), 24.0, 1e-12);
    for (Entry e = 1; e <= 8; ++e) {
        EXPECT_NEAR(P[e].real(), 0.5 * std::norm(X[e]), 1e-10) << e;
        EXPECT_EQ(P[e].imag(), 0.0) << e;
    }
    // Every second entry's modulus, packed from entry 1.
    for (Entry j = 0; j < 4; ++j) EXPECT_NEAR(Value("m", 1 + j), std::abs(X[1 + 2 * j]), 1e-12) << j;
    EXPECT_EQ(Value("m", 5), -999.0);
}

TEST_F(SeriesIO, ComplexElementFunctionsAndDivision) {
    // Series 1 holds -1, -4, 0, 2; series 2 the transform of an impulse at entry 2 (so
    // entry 2 is -i), then i pi by scaling.
    ASSERT_EQ(Run("frequency 6 4\ncset 1 1 4 = -1.0\ncset 1 2 2 = -4.0\ncset 1 3 3 = 0.0\ncset 1 4 4 = 2.0\n"
                  "czeros 2\ncset 2 2 2 = 1.0\nfft 2\ncscale(scale=-3.141592653589793) 2\n"
                  "cln 1 1 1 3\ncsqrt 1 2 2 3\ncexp 2 2 2 3 3\ncsqrt 1 4 4 3\n"
                  "cdivide 2 1 1 4 4\nconjugate 2 * * 5\ncln 5 2 2 5\n"),
              0)
        << Captured();
    const auto& r = ComplexSeriesByNumber(3)->Storage();
    EXPECT_EQ(r[1], std::complex<double>(0.0, 0.0));  // log of -1 taken as 0
    EXPECT_EQ(r[2], std::complex<double>(0.0, 2.0));
    EXPECT_NEAR(r[3].real(), -1.0, 1e-15);
    EXPECT_NEAR(r[3].imag(), 0.0, 1e-15);
    EXPECT_NEAR(r[4].real(), std::sqrt(2.0), 1e-15);
    const auto& z = ComplexSeriesByNumber(2)->Storage();
    const auto& x = ComplexSeriesByNumber(1)->Storage();
    const auto& q = ComplexSeriesByNumber(4)->Storage();
    EXPECT_EQ(q[3], std::complex<double>(0.0, 0.0));  // by (0, 0)
    for (Entry e : {1, 2, 4}) EXPECT_LT(std::abs(q[e] - z[e] / x[e]), 1e-14) << e;
    // The log of -i pi is log(pi) - i pi/2.
    const auto& l = ComplexSeriesByNumber(5)->Storage();
    EXPECT_NEAR(l[2].real(), std::log(3.141592653589793), 1e-14);
    EXPECT_NEAR(l[2].imag(), -1.5707963267948966, 1e-14);

    ASSERT_EQ(Run("cunits 6 2 3\ncadd 6 6 2 3\ncsubtract 6 1 2 2 6 4\n"), 0) << Captured();
    const auto& u = ComplexSeriesByNumber(6)->Storage();
    EXPECT_EQ(u[2], std::complex<double>(2.0, 0.0));
    EXPECT_EQ(u[3], std::complex<double>(2.0, 0.0));
    EXPECT_EQ(u[4], std::complex<double>(6.0, 0.0));
    ASSERT_EQ(Run("cclear 6\n"), 0) << Captured();
    EXPECT_EQ(u[2], std::complex<double>(0.0, 0.0));
    EXPECT_EQ(ComplexSeriesByNumber(6)->writtenLast, 0);
    EXPECT_EQ(Run("cadd 6 1\n"), 514);
}

TEST_F(SeriesIO, SmoothingWindows) {
    // 100 entries of t*t: the default flat width is 7 (0.75 * 10, made odd).
    ASSERT_EQ(Run("frequency 5 100\ncset 1 1 100 = 1.0*t*t\nwindow 1 * * 2\n"), 0) << Captured();
    EXPECT_DOUBLE_EQ(ScalarVariableValue("%EDF"), 7.0);
    EXPECT_DOUBLE_EQ(ScalarVariableValue("%EBW"), 7.0 * 3.141592653589793 / 100.0);
    const auto x = [](Entry e) { return static_cast<double>(e * e); };
    const auto& w = ComplexSeriesByNumber(2)->Storage();
    // Entry 1 (frequency zero) takes no part: entry 1 averages its six circular neighbours,
    // entry 3 the six others of 98..100, 1..6 minus 1.
    EXPECT_NEAR(w[1].real(), (x(2) + x(3) + x(4) + x(98) + x(99) + x(100)) / 6.0, 1e-9);
    EXPECT_NEAR(w[3].real(), (x(100) + x(2) + x(3) + x(4) + x(5) + x(6)) / 6.0, 1e-9);
    EXPECT_NEAR(w[50].real(), (x(47) + x(48) + x(49) + x(50) + x(51) + x(52) + x(53)) / 7.0, 1e-9);

    // An even width is raised by one; a mask of ones lets entry 1 in; smoothing in place
    // reads the unsmoothed values.
    ASSERT_EQ(Run("cunits 3 1 100\nwindow(width=8,mask=3) 1 * * 4\nwindow(width=8,mask=3) 1\n"), 0) << Captured();
    EXPECT_DOUBLE_EQ(ScalarVariableValue("%EDF"), 9.0);
    const auto& m = ComplexSeriesByNumber(4)->Storage();
    const auto& inPlace = ComplexSeriesByNumber(1)->Storage();
    double expected = 0.0;
    for (Entry e : {97, 98, 99, 100, 1, 2, 3, 4, 5}) expected += x(e) / 9.0;
    EXPECT_NEAR(m[1].real(), expected, 1e-9);
    for (Entry e = 1; e <= 100; ++e) ASSERT_EQ(inPlace[e], m[e]) << e;

    // Tent and quadratic shapes: weights (h - d)/h and 1 - (d/h)^2, h = 2, on an impulse.
    ASSERT_EQ(Run("czeros 5 1 100\ncset 5 50 50 = 1.0\nwindow(width=5,type=tent,mask=3) 5 * * 2\n"
                  "window(width=5,type=quadratic,mask=3) 5 * * 4\n"),
              0)
        << Captured();
    const double tent[] = {0.0, 0.5, 1.0, 0.5, 0.0}, quad[] = {0.0, 0.75, 1.0, 0.75, 0.0};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(w[48 + k].real(), tent[4 - k] / 2.0, 1e-15) << k;
        EXPECT_NEAR(m[48 + k].real(), quad[4 - k] / 2.5, 1e-15) << k;
    }
    EXPECT_EQ(Run("window(width=101) 5\n"), 1501);
    EXPECT_EQ(Run("window(width=-3) 5\n"), 1501);
}

TEST_F(SeriesIO, Tapers) {
    // 100 ones followed by zeros: the range stops at the last non-zero entry.
    ASSERT_EQ(Run("frequency 3 120\ncunits 1 1 100\ntaper 1 * * 2\n"), 0) << Captured();
    const auto& t = ComplexSeriesByNumber(2)->Storage();
    EXPECT_EQ(ComplexSeriesByNumber(2)->writtenLast, 100);
    for (Entry j = 0; j < 25; ++j) {
        EXPECT_NEAR(t[1 + j].real(), (j + 1) / 25.0, 1e-15) << j;
        EXPECT_NEAR(t[100 - j].real(), (j + 1) / 25.0, 1e-15) << j;
    }
    EXPECT_EQ(t[50].real(), 1.0);
    double squares = 50.0;
    for (int j = 1; j <= 25; ++j) squares += 2.0 * (j / 25.0) * (j / 25.0);
    EXPECT_NEAR(ScalarVariableValue("%SCALETAP"), squares, 1e-12);
    EXPECT_NEAR(ScalarVariableValue("%KAPPA"), (1 - 1.6 * 0.25) / ((1 - 0.25 * 4 / 3) * (1 - 0.25 * 4 / 3)), 1e-15);

    // A cosine ramp, and a ramp longer than half the range held to half.
    ASSERT_EQ(Run("taper(type=cosine,affect=4) 1 1 10 3\n"), 0) << Captured();
    const auto& c = ComplexSeriesByNumber(3)->Storage();
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(c[1 + j].real(), (1 - std::cos((j + 1) * 3.141592653589793 / 4)) / 2, 1e-15);
    EXPECT_EQ(c[5].real(), 1.0);
    EXPECT_NEAR(c[10].real(), (1 - std::cos(3.141592653589793 / 4)) / 2, 1e-15);
    EXPECT_NEAR(ScalarVariableValue("%KAPPA"), (1 - 1.453125 * 0.4) / ((1 - 1.25 * 0.4) * (1 - 1.25 * 0.4)), 1e-15);
    ASSERT_EQ(Run("taper(affect=80) 1 1 10 2\n"), 0) << Captured();
    const double half[] = {0.2, 0.4, 0.6, 0.8, 1.0, 1.0, 0.8, 0.6, 0.4, 0.2};
    for (Entry e = 1; e <= 10; ++e) EXPECT_NEAR(t[e].real(), half[e - 1], 1e-15) << e;
    EXPECT_EQ(Run("taper(affect=-2) 1 1 10\n"), 1501);
}

TEST_F(SeriesIO, TransferFunctionsOfEquations) {
    RegisterRegressionInstructions();  // LINREG defines the equations
    // y = 0.5 y{1} exactly, and z = x + x{1}: equations with those coefficients.
    ASSERT_EQ(Run("allocate 12\nset y 1 1 = 1.0\nset y 2 12 = 0.5*y{1}\nset x = 1.0*t*t\nset z 2 12 = x + x{1}\n"
                  "declare equation ar\nlinreg(noprint,define=ar) y 2 12\n# y{1}\n"
                  "declare equation dl\nlinreg(noprint,define=dl) z 2 12\n# x x{1}\n"
                  "frequency 2 16\ntrfunc(equation=ar) 1\ntrfunc(equation=dl) 2 1 8\n"),
              0)
        << Captured();
    const auto& ar = ComplexSeriesByNumber(1)->Storage();
    const auto& dl = ComplexSeriesByNumber(2)->Storage();
    EXPECT_EQ(ComplexSeriesByNumber(2)->writtenLast, 8);
    for (Entry k = 0; k < 16; ++k) {
        const std::complex<double> e = std::polar(1.0, -2.0 * 3.141592653589793 * static_cast<double>(k) / 16.0);
        EXPECT_LT(std::abs(ar[1 + k] - (1.0 - 0.5 * e)), 1e-9) << k;
    }
    for (Entry k = 0; k < 8; ++k) {
        const std::complex<double> e = std::polar(1.0, -2.0 * 3.141592653589793 * static_cast<double>(k) / 8.0);
        EXPECT_LT(std::abs(dl[1 + k] - (1.0 + e)), 1e-9) << k;
    }
    EXPECT_EQ(Run("trfunc 1\n"), 210);
    EXPECT_EQ(Run("declare equation none\ntrfunc(equation=none) 1\n"), 803);
    EXPECT_EQ(Run("set w = 2.0*t + x\ndeclare equation two\nlinreg(noprint,define=two) w\n# x y\ntrfunc(equation=two) 1\n"), 810);
    EXPECT_EQ(Run("declare equation far\nlinreg(noprint,define=far) z 10 12\n# x{9}\ntrfunc(equation=far) 2 1 8\n"), 1501);
}

TEST_F(SeriesIO, RunningSumsSamplingFoldingAndPolarForm) {
    // Series 1 holds 1..10; series 2 the transform of an impulse at entry 2 (entry k is
    // exp(-2 pi i (k-1) / 10), phase -2 pi (k-1)/10 folded into (-pi, pi]).
    ASSERT_EQ(Run("frequency 6 10\ncset 1 1 10 = 1.0*t\nczeros 2\ncset 2 2 2 = 1.0\nfft 2\n"
                  "caccumulate 1 * * 3\ncaccumulate(standardize) 1 1 4 4\n"
                  "csample(interval=3) 1 * * 5\nfold(factor=2) 1 * * 6\n"),
              0)
        << Captured();
    const auto v = [](int s, Entry e) { return ComplexSeriesByNumber(s)->Storage()[e]; };
    EXPECT_EQ(v(3, 10), std::complex<double>(55.0, 0.0));
    EXPECT_EQ(v(3, 4), std::complex<double>(10.0, 0.0));
    EXPECT_EQ(v(4, 4), std::complex<double>(1.0, 0.0));
    EXPECT_EQ(v(4, 2), std::complex<double>(0.3, 0.0));
    const double sampled[] = {1, 4, 7, 10};
    for (Entry j = 0; j < 4; ++j) EXPECT_EQ(v(5, 1 + j), std::complex<double>(sampled[j], 0.0)) << j;
    EXPECT_EQ(ComplexSeriesByNumber(5)->writtenLast, 4);
    for (Entry i = 0; i < 5; ++i) EXPECT_EQ(v(6, 1 + i), std::complex<double>(2.0 * i + 7.0, 0.0)) << i;
    EXPECT_EQ(ComplexSeriesByNumber(6)->writtenLast, 5);

    // Three pieces of 4 over 10 entries: the last piece lacks its last two terms.
    ASSERT_EQ(Run("fold(factor=3) 1 * * 6\n"), 0) << Captured();
    const double folded[] = {1 + 5 + 9, 2 + 6 + 10, 3 + 7, 4 + 8};
    for (Entry i = 0; i < 4; ++i) EXPECT_EQ(v(6, 1 + i), std::complex<double>(folded[i], 0.0)) << i;

    ASSERT_EQ(Run("polar 2 * * 3 4\npolar(periods) 2 1 10 * 5\n"), 0) << Captured();
    for (Entry k = 1; k <= 10; ++k) {
        EXPECT_NEAR(v(3, k).real(), 1.0, 1e-15) << k;
        double phase = -2.0 * 3.141592653589793 * static_cast<double>(k - 1) / 10.0;
        if (phase <= -3.141592653589793 + 1e-12) phase += 2.0 * 3.141592653589793;
        EXPECT_NEAR(v(4, k).real(), phase, 1e-12) << k;
        EXPECT_EQ(v(4, k).imag(), 0.0);
        if (k > 1) {
            EXPECT_NEAR(v(5, k).real(), phase * 10.0 / (2.0 * 3.141592653589793) / static_cast<double>(k - 1), 1e-12);
        }
    }
    EXPECT_NEAR(v(5, 2).real(), -1.0, 1e-12);  // entry 2 lags one entry
    EXPECT_EQ(v(5, 1), std::complex<double>(0.0, 0.0));
}
