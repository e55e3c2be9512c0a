// The statistics instructions against values computed once in R (stats_reference.R):
// moments, tests and percentiles of STATISTICS, the autocorrelation family of CORRELATE,
// CROSS's cross-correlations and Q statistics, DENSITY's kernel sums and histograms, and
// NPREG's kernel-weighted means, nearest-neighbour means and lowess.
#include "stats_fixture.h"

namespace {

using statstest::ExpectClose;
using statstest::Ref;
using statstest::Scalars;
using statstest::SeriesEntries;

// Runs small program texts in the interpreter and compares what they leave behind, named scalar
// variables and series entries, with reference vectors looked up by key. The helpers put the
// shared data program in front of a test's statements and collect scalars into vectors. Comparison
// is by position, so the order of names in a helper has to be the order of the values in the
// reference file. Results are read after a run and before the next one, because a later run sets
// the same variables and series again.
const std::vector<const char*> kFractileVariables = {"%MINIMUM", "%MAXIMUM", "%FRACT01", "%FRACT99",
                                                     "%FRACT05", "%FRACT95", "%FRACT10", "%FRACT90",
                                                     "%FRACT25", "%FRACT75", "%FRACT50"};

// Positions matter beyond the comparison itself: the constant-series test takes skewness and
// kurtosis from the same reference vector as elements 2 and 3.
std::vector<double> MomentVariables() {
    return Scalars({"%MEAN", "%VARIANCE", "%SKEWNESS", "%KURTOSIS", "%JBSTAT"});
}
std::vector<double> FractileValues() {
    std::vector<double> out;
    for (const char* v : kFractileVariables) out.push_back(ScalarVariableValue(v));
    return out;
}

// Returns void because the fatal gtest assertions need it. A failed assertion leaves only this
// helper, so the calling test still goes on to its own checks; the program's output in the message
// shows why the run stopped.
void RunWithData(const char* name, const std::string& statements) {
    ASSERT_EQ(RunProgramText(name, statstest::DataProgram() + statements), 0) << ProgramOutput(name);
}

TEST(Statistics, MomentsTestsAndFractilesMatchR) {
    // The weighted case does not ask for fractiles, so its reference is null and that comparison
    // is skipped. The data has 24 entries; xmissing has 21 valid ones, which makes the expected
    // %NMISS 24 - 21 = 3.
    const struct {
        const char* label;
        const char* statement;
        const char* moments;
        const char* fractiles;
        double nobs;
    } cases[] = {
        {"plain", "statistics(fractiles,noprint) x\n", "sta", "sta.fractiles", 24},
        {"weighted", "statistics(noprint,weight=w) x\n", "sta.weighted", nullptr, 24},
        {"missing", "statistics(fractiles,noprint) xmissing\n", "sta.missing", "sta.missing.fractiles", 21},
    };
    for (const auto& c : cases) {
        RunWithData(c.label, c.statement);
        ExpectClose(MomentVariables(), Ref(c.moments), 1e-12, c.label);
        if (c.fractiles) ExpectClose(FractileValues(), Ref(c.fractiles), 1e-12, c.label);
        EXPECT_EQ(ScalarVariableValue("%NOBS"), c.nobs) << c.label;
        EXPECT_EQ(ScalarVariableValue("%NMISS"), 24 - c.nobs) << c.label;
        // Jarque-Bera is chi-squared with 2 degrees of freedom, whose upper tail is exactly
        // exp(-JB/2), so the significance needs no reference value.
        EXPECT_NEAR(ScalarVariableValue("%JBSIGNIF"), std::exp(-ScalarVariableValue("%JBSTAT") / 2), 1e-12) << c.label;
    }
}

TEST(Statistics, ConstantSeriesHasNoTestsAndNoShapeStatistics) {
    // The statistics of x come first on purpose: they give %SKEWNESS and %KURTOSIS known values,
    // and the checks below show that the constant series leaves those two untouched. With zero
    // variance the t statistic and its significance are missing instead.
    RunWithData("constant", "set c 1 24 = 2.5\nstatistics(noprint) x\nstatistics(noprint,fractiles) c\n");
    EXPECT_EQ(ScalarVariableValue("%MEAN"), 2.5);
    EXPECT_EQ(ScalarVariableValue("%VARIANCE"), 0.0);
    EXPECT_TRUE(IsMissingValue(ScalarVariableValue("%CDSTAT")));
    EXPECT_TRUE(IsMissingValue(ScalarVariableValue("%SIGNIF")));
    EXPECT_NEAR(ScalarVariableValue("%SKEWNESS"), Ref("sta")[2], 1e-12) << "left as the previous instruction set it";
    EXPECT_NEAR(ScalarVariableValue("%KURTOSIS"), Ref("sta")[3], 1e-12) << "left as the previous instruction set it";
    EXPECT_EQ(ScalarVariableValue("%MEDIAN"), 2.5);
}

TEST(Correlate, YuleWalkerFamilyAndLjungBoxMatchR) {
    // Six lags less the correction dfc=2 give the Q statistic 4 degrees of freedom, checked below
    // through %NDFQ.
    RunWithData("yule", "correlate(noprint,method=yule,number=6,partials=p,inverse=iv,qstats,dfc=2) x * * r\n");
    // Entry 1 holds lag 0, so lags 1 to 6 are in entries 2 to 7. The same shift applies to the
    // partial and inverse autocorrelations.
    ExpectClose(SeriesEntries("R", 2, 7), Ref("acf"), 1e-12, "acf");
    EXPECT_EQ(SeriesEntries("R", 1, 1)[0], 1.0);
    ExpectClose(SeriesEntries("P", 2, 7), Ref("pacf"), 1e-11, "pacf");
    ExpectClose(SeriesEntries("IV", 2, 7), Ref("iacf"), 1e-11, "iacf");
    ExpectClose(Scalars({"%QSTAT", "%QSIGNIF"}), Ref("ljungbox"), 1e-11, "Ljung-Box");
    EXPECT_EQ(ScalarVariableValue("%NDFQ"), 4);
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 24);

    RunWithData("yulecov", "correlate(noprint,method=yule,number=6,covariances) x * * r\n");
    // Read from entry 1 this time: the lag 0 autocovariance is the variance, not a trivial 1, so
    // seven values are compared.
    ExpectClose(SeriesEntries("R", 1, 7), Ref("acv"), 1e-12, "autocovariances");
}

TEST(Correlate, BurgMatchesR) {
    // No method is named, so this also pins Burg as the default.
    RunWithData("burg", "correlate(noprint,number=6,partials=p) x * * r\n");
    ExpectClose(SeriesEntries("P", 2, 7), Ref("burg.pacf"), 1e-11, "Burg reflection coefficients");
    ExpectClose(SeriesEntries("R", 2, 7), Ref("burg.acf"), 1e-11, "Burg autocorrelations");
}

TEST(Correlate, InteriorMissingValuesKeepTheirPlaces) {
    // If the gaps were closed up, values further apart than k entries would be paired as lag k.
    // %NOBS counts the 21 valid values, not the 24 entries.
    RunWithData("gaps", "correlate(noprint,method=yule,number=6) xmissing * * r\n");
    ExpectClose(SeriesEntries("R", 2, 7), Ref("acf.missing"), 1e-12, "acf with gaps");
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 21);
}

TEST(Correlate, DefaultLagsAndCutToTheRange) {
    // The default is a quarter of the entries, rounded down: 64 and 65 both give 16, and 3 gives
    // 0, which leaves the variance alone. A request for 50 lags from 10 entries is cut to 9, the
    // longest lag that still has a pair.
    const struct {
        int entries;
        const char* options;
        int lags;
    } cases[] = {{64, "", 16}, {65, "", 16}, {3, ",covariances", 0}, {10, ",number=50", 9}};
    for (const auto& c : cases) {
        const std::string name = "lags" + std::to_string(c.entries);
        // Any series with spread will do.
        const std::string program = "allocate " + std::to_string(c.entries) + "\nset z = t*t\n" +
                                    "correlate(noprint,method=yule" + c.options + ") z * * r\n";
        ASSERT_EQ(RunProgramText(name.c_str(), program), 0) << ProgramOutput(name.c_str());
        // Reads one entry past the last expected lag. Lag k is at index k, so for 64 entries r has
        // 18 values: index 16 must be valid and index 17 missing.
        const std::vector<double> r = SeriesEntries("R", 1, c.lags + 2);
        EXPECT_TRUE(IsValidValue(r[static_cast<std::size_t>(c.lags)])) << c.entries;
        EXPECT_TRUE(IsMissingValue(r[static_cast<std::size_t>(c.lags) + 1])) << c.entries << " entries: one lag too many";
    }
}

TEST(Cross, CrossCorrelationsAndQRowsMatchR) {
    RunWithData("cross", "cross(noprint,qstats,span=3) x y * * -6 6 c\n");
    // Lag k pairs x at s with y at s - k, as R's ccf(x, y) does.
    ExpectClose(SeriesEntries("C", 1, 13), Ref("ccf"), 1e-12, "ccf");
    // %QSTAT keeps only the last Q row, which covers all 13 lags from -6 to 6; hence the 13
    // degrees of freedom.
    ExpectClose(Scalars({"%QSTAT"}), {Ref("cross.q").back()}, 1e-11, "last Q");
    EXPECT_EQ(ScalarVariableValue("%NDFQ"), 13);
    RunWithData("crossswap", "cross(noprint,from=2,to=-2) x y * * * * c\n");
    // The reference starts at lag -6, so offset 4 is lag -2 and the five values run up to lag 2.
    // The result is in ascending order although from is greater than to.
    ExpectClose(SeriesEntries("C", 1, 5), std::vector<double>(Ref("ccf").begin() + 4, Ref("ccf").begin() + 9), 1e-12,
                "reversed ends");
}

TEST(Density, KernelSumsMatchExactValues) {
    const struct {
        const char* type;
        const char* reference;
    } cases[] = {{"epa", "density.epa"}, {"tri", "density.tri"}, {"gau", "density.gau"},
                 {"log", "density.log"}, {"fla", "density.fla"}, {"par", "density.par"}};
    for (const auto& c : cases) {
        RunWithData(c.type, std::string("density(type=") + c.type + ",max=5,derivatives=d) x * * g f\n");
        ExpectClose(SeriesEntries("F", 1, 5), Ref(c.reference), 1e-12, c.type);
        // The default bandwidth does not depend on the kernel, so one reference serves all the
        // types.
        ExpectClose(Scalars({"%EBW"}), Ref("bandwidth"), 1e-12, "bandwidth");
    }
    // The Gaussian case is run again because the loop ends on another kernel, whose derivative is
    // then in D.
    RunWithData("gauder", "density(type=gau,max=5,derivatives=d) x * * g f\n");
    ExpectClose(SeriesEntries("D", 1, 5), Ref("derivative.gau"), 1e-12, "Gaussian derivative");
    // An explicit bandwidth wins over smoothing: the result is 0.5, not 2 * 0.5. Without one, as
    // in the next run, smoothing multiplies the default bandwidth.
    RunWithData("band", "density(type=gau,max=5,smoothing=2,bandwidth=0.5) x * * g f\n");
    EXPECT_EQ(ScalarVariableValue("%EBW"), 0.5);
    RunWithData("smooth", "density(type=gau,max=5,smoothing=2) x * * g f\n");
    EXPECT_NEAR(ScalarVariableValue("%EBW"), 2 * Ref("bandwidth")[0], 1e-12);
}

TEST(Density, HistogramOnAnInputGrid) {
    const std::string grid = "set hg 1 1 = -1\nset hg 2 2 = 0\nset hg 3 3 = 1\nset hg 4 4 = 2\n";
    RunWithData("hist", grid + "density(type=his,grid=input) x * * hg f\n");
    ExpectClose(SeriesEntries("F", 1, 4), Ref("histogram.density"), 1e-12, "histogram");
    RunWithData("counts", grid + "density(counts,grid=input) x * * hg f\n");
    // Counts are whole numbers, so the tolerance is zero.
    ExpectClose(SeriesEntries("F", 1, 4), Ref("histogram.counts"), 0, "counts");
}

TEST(Density, AutomaticHistogramIntegratesToOneAndCountsToTheObservations) {
    for (const char* options : {"type=his", "type=his,counts"}) {
        RunWithData(options, std::string("density(") + options + ") x * * hg f\n");
        // The instruction chooses the number of bins itself, so more entries are read than are
        // needed and the bins are counted up to the first missing grid value.
        std::vector<double> g = SeriesEntries("HG", 1, 200), f = SeriesEntries("F", 1, 200);
        std::size_t bins = 0;
        while (bins < g.size() && IsValidValue(g[bins])) ++bins;
        ASSERT_GE(bins, 3u) << options;
        // Takes the grid as evenly spaced. The assertion before it ensures that g[0] and g[1] are
        // both valid.
        const double width = g[1] - g[0];
        double area = 0, count = 0;
        for (std::size_t k = 0; k < bins; ++k) {
            area += f[k] * width;
            count += f[k];
        }
        // Densities times the bin width have to sum to 1, and counts to the 24 observations, which
        // fails if a value at either end of the range falls outside the bins.
        if (std::string(options).find("counts") == std::string::npos)
            EXPECT_NEAR(area, 1.0, 1e-12) << options;
        else
            EXPECT_EQ(count, 24) << options;
    }
}

TEST(Npreg, KernelNeighbourAndLowessFitsMatchR) {
    std::string grid;
    // std::to_string writes six decimals, so the program sees the grid rounded to that; the
    // tolerances below hold only for reference grid points that six decimals represent.
    for (int i = 0; i < 5; ++i)
        grid += "set ng " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " = " +
                std::to_string(Ref("npreg.grid")[static_cast<std::size_t>(i)]) + "\n";
    const struct {
        const char* method;
        const char* reference;
        double tol;
    } cases[] = {{"nad", "npreg.nad", 1e-12}, {"nn", "npreg.nn", 1e-12}, {"low", "npreg.low", 1e-10}};
    for (const auto& c : cases) {
        RunWithData(c.method, grid + "npreg(grid=input,method=" + c.method + ") y x * * ng fit\n");
        ExpectClose(SeriesEntries("FIT", 1, 5), Ref(c.reference), c.tol, c.method);
    }
}

TEST(Npreg, LowessReproducesALine) {
    // A locally linear fit reproduces a straight line whatever its weights and neighbourhood, so
    // no reference is needed. The grid is left to the instruction, and the expected values are
    // computed from the points it returns in LG.
    RunWithData("line", "set ly = 3 - 2*x\nnpreg(method=low,fraction=0.3,max=7) ly x * * lg lf\n");
    const std::vector<double> g = SeriesEntries("LG", 1, 7), f = SeriesEntries("LF", 1, 7);
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(f[i], 3 - 2 * g[i], 1e-12) << i;
}

TEST(Npreg, MissingGridOrFitSeriesIsError403) {
    // These programs have to fail, with a return of 1, so they bypass RunWithData, which asserts
    // 0. With both parameters absent the grid is the one reported; the second program supplies it
    // to reach the message about fit.
    EXPECT_EQ(RunProgramText("nogrid", statstest::DataProgram() + "npreg y x\n"), 1);
    EXPECT_NE(ProgramOutput("nogrid").find("403. NPREG requires the parameter grid"), std::string::npos);
    EXPECT_EQ(RunProgramText("nofit", statstest::DataProgram() + "npreg y x * * g\n"), 1);
    EXPECT_NE(ProgramOutput("nofit").find("requires the parameter fit"), std::string::npos);
}

TEST(Linreg, LjungBoxLineOfTheResiduals) {
    RunWithData("linregq", "linreg y\n# constant x\n");
    // The label shows lags less ARMA terms, 6 - 0, and %NDFQ is that difference: the two
    // regressors, constant and x, take no degrees of freedom from Q.
    EXPECT_NE(ProgramOutput("linregq").find("Q(6-0)"), std::string::npos) << ProgramOutput("linregq");
    EXPECT_EQ(ScalarVariableValue("%NDFQ"), 6);
    EXPECT_EQ(ScalarVariableValue("%NARMA"), 0);
    ExpectClose(Scalars({"%QSTAT", "%QSIGNIF"}), Ref("linreg.q"), 1e-10, "residual Q");
}

}  // namespace
