// PANEL, PSTATS and PFORM against independent references computed once by transforms.R
// (R's ave, tapply, anova, backsolve and matrix reshaping, kept beside the fixtures) on
// the simulated panel of panel_data.csv and its unbalanced copy.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/matrix.h"
#include "language/symbols.h"
#include "tests/common/reference_files.h"
#include "tests/linreg/linreg_fixture.h"
#include "tests/panel/panel_fixture.h"

namespace {


// Holds the reference columns and values for the whole suite. A test builds a program text from
// the columns, runs it, then reads the resulting series and variables back by name and compares
// them with the values stored under a key that starts with "b" (balanced) or "u" (unbalanced).
class PanelTransforms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        columns = new std::map<std::string, std::vector<double>>(
            testsupport::ReadReferenceData(VOSK_PANEL_DIR "/panel_data.csv").columns);
        values = new std::map<std::string, std::vector<double>>(
            testsupport::ReadReferenceValues(VOSK_PANEL_DIR "/transforms_values.txt"));
    }
    static void TearDownTestSuite() {
        delete columns;
        delete values;
    }
    static std::map<std::string, std::vector<double>>* columns;
    static std::map<std::string, std::vector<double>>* values;

    // The panel's y (and x1, x2) on a panel calendar, the dropped rows missing in the
    // unbalanced form.
    static std::string Data(bool unbalanced) { return PanelDataProgram(*columns, unbalanced, {"y", "x1", "x2"}); }
    // The assertion on the exit status returns from this helper only; the calling test carries on
    // with its own comparisons. Programs that are meant to fail therefore go to RunProgramText
    // directly.
    void Run(const char* name, bool unbalanced, const std::string& statements) {
        ASSERT_EQ(RunProgramText(name, Data(unbalanced) + statements), 0) << ProgramOutput(name);
    }
    // An unknown key fails the expectation, and operator[] then inserts an empty vector, so a
    // following ExpectClose stops at the size comparison.
    static const std::vector<double>& Want(const std::string& key) {
        EXPECT_TRUE(values->count(key)) << key;
        return (*values)[key];
    }
    // The values of a series at the entries present in the form.
    static std::vector<double> Present(const char* name, bool unbalanced) {
        // Row i of the data is entry i + 1. Dropped rows are left out because the reference
        // vectors of the unbalanced form have no element for them.
        std::vector<double> v;
        const std::vector<double>& dropped = (*columns)["dropped"];
        for (std::size_t i = 0; i < dropped.size(); ++i)
            if (!unbalanced || dropped[i] == 0) v.push_back(SeriesValue(name, static_cast<Entry>(i + 1)));
        return v;
    }
    // Both ends are included. An entry without data comes back as NaN, which keeps the later ones
    // in position.
    static std::vector<double> Entries(const char* name, Entry first, Entry last) {
        std::vector<double> v;
        for (Entry t = first; t <= last; ++t) v.push_back(SeriesValue(name, t));
        return v;
    }
    // The 1 in the tolerance keeps it usable where the reference is zero: with tol 1e-10 a
    // reference of 0 allows 1e-10, and one of 99 allows 1e-8. A tol of 0 asks for exact equality.
    static void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                            const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * (1.0 + std::fabs(want[i]))) << what << " element " << i;
    }
};
std::map<std::string, std::vector<double>>* PanelTransforms::columns = nullptr;
std::map<std::string, std::vector<double>>* PanelTransforms::values = nullptr;

TEST_F(PanelTransforms, CombinationsMatchGroupAverages) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const char* f : {"b", "u"}) {
        const std::string form = f;
        const bool u = form == "u";
        // Keyword pairs and options (an option overrides a pair for the same term).
        Run("panel_combine", u,
            "panel y * * dm * entry 1.0 indiv -1.0\n"
            "panel(entry=1.0,indiv=-1.0,time=-1.0,mean=1.0) y * * tw\n"
            "panel(tsum=1.0) y * * ts * entry 5.0\n"
            "panel(icount=1) y * * ic\n"
            "panel(com,indiv=1.0) y * * im\n");
        // Weight 1 on the entry and -1 on the individual mean gives y minus its individual mean.
        ExpectClose(Present("DM", u), Want(form + ".indivdev"), 1e-10, form + " deviations from individual means");
        ExpectClose(Present("TW", u), Want(form + ".twoway"), 1e-10, form + " two-way demeaning");
        // TS was built as the time sum plus 5 times y, so 5y is taken off again to leave the sum
        // alone. Both vectors skip the same dropped rows, so their elements line up.
        std::vector<double> ts = Present("TS", u), y = Present("Y", u);
        for (std::size_t i = 0; i < ts.size(); ++i) ts[i] -= 5.0 * y[i];
        ExpectClose(ts, Want(form + ".tsum"), 1e-10, form + " time sums");
        // Counts are whole numbers and are compared exactly.
        ExpectClose(Present("IC", u), Want(form + ".icount"), 0, form + " individual counts");
        // The compressed form writes one value per individual, so the ten means sit in entries 1
        // to 10 and not at the panel positions.
        ExpectClose(Entries("IM", 1, 10), Want(form + ".imeans"), 1e-10, form + " compressed individual means");
        EXPECT_EQ(ScalarVariableValue("%NGROUP"), 10);
    }
}

// Quasi-demeaning subtracts a share theta of the individual mean. With 20 periods and these
// variances, theta = 1 - sqrt(1.3 / (1.3 + 20 * 0.4)), about 0.626; an individual with fewer
// periods gets a smaller share.
TEST_F(PanelTransforms, QuasiDemeaningMatchesThetaFormulas) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const char* f : {"b", "u"}) {
        const std::string form = f;
        const bool u = form == "u";
        // The filter form's innovations (standardised by the idiosyncratic variance) carry
        // the same sum of squares as the quasi-demeaned values.
        Run("panel_quasi", u,
            "panel(vrandom=1.3,vindiv=0.4) y * * qd\n"
            "panel(vrandom=1.3,vindiv=0.4,gls=forward) y * * qf\n"
            "panel(vrandom=1.3,vindiv=0.4,gls=backward) y * * qb\n");
        ExpectClose(Present("QD", u), Want(form + ".quasi"), 1e-10, form + " quasi-demeaning");
        // The filtered values differ from the quasi-demeaned ones entry by entry, so only the sums
        // of squares are compared. Reading through Present matters here, as one NaN from a dropped
        // row would turn a whole sum into NaN.
        double sd = 0, sf = 0, sb = 0;
        for (double v : Present("QD", u)) sd += v * v;
        for (double v : Present("QF", u)) sf += v * v;
        for (double v : Present("QB", u)) sb += v * v;
        // The filter divides by the idiosyncratic variance 1.3 and the quasi-demeaned values do
        // not, hence sd / 1.3. The tolerance scales with the sum itself.
        EXPECT_NEAR(sf, sd / 1.3, 1e-9 * sd) << form;
        EXPECT_NEAR(sb, sd / 1.3, 1e-9 * sd) << form;
    }
    Run("panel_quasi2", false, "panel(vrandom=1.3,vindiv=0.4,vtime=0.2,effects=both) y * * q2\n");
    ExpectClose(Present("Q2", false), Want("b.quasi2"), 1e-10, "two-way quasi-demeaning");
}

TEST_F(PanelTransforms, WhiteningReadsOnlyTheIndividualsOwnPeriods) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // A 20 x 20 covariance, one row per period: an autoregressive part with coefficient 0.6, where
    // 0.64 = 1 - 0.6^2, plus 0.5 on the diagonal. The diagonal is 1/0.64 + 0.5 = 2.0625 and
    // neighbouring periods have 0.6/0.64 = 0.9375.
    const char* kr =
        "declare symmetric kr(20,20)\n"
        "ewise kr(i,j) = 0.6^abs(i-j)/0.64 + 0.5*(i==j)\n"
        "panel(kr=kr) y * * w\n";
    for (const char* f : {"b", "u"}) {
        const std::string form = f;
        // With a period missing, each individual is whitened by the covariance of the
        // periods it has.
        Run("panel_kr", form == "u", kr);
        ExpectClose(Present("W", form == "u"), Want(form + ".kr"), 1e-10, form + " whitening");
    }
    // A 5 x 5 matrix cannot cover 20 periods and has to end in the dimension error.
    RunProgramText("panel_kr_size", Data(false) + "declare symmetric kr(5,5)\newise kr(i,j) = (i==j)\npanel(kr=kr) y * * w\n");
    EXPECT_NE(ProgramOutput("panel_kr_size").find("## 605."), std::string::npos);
}

TEST_F(PanelTransforms, GroupListsAndRefusals) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Dummies and codes leave the series as it is.
    Run("panel_lists", true,
        "declare vector[series] dd\ndeclare vector ids\n"
        "panel(dummies=dd,id=ids,effects=time) y\n");
    // With effects=time the groups are the periods, so there are 20 codes and the last one is 20.
    EXPECT_EQ(ArrayValues("IDS").size(), 20u);
    EXPECT_EQ(ArrayValues("IDS")[19], 20);
    EXPECT_NEAR(SeriesValue("Y", 1), (*columns)["y"][0], 1e-12);
    // The data of a VECTOR[SERIES] is an array of series pointers, here one dummy for each of the
    // 20 periods.
    const auto* dd = static_cast<MATRIX*>(LookupSymbol("DD")->value);
    ASSERT_EQ(MATRIX::ElementCount(dd), 20);
    // Index 2 is the dummy of period 3. Entry 23 is (2 - 1) * 20 + 3, so it is 1 there and 0 at
    // the next entry.
    SERIES* third = static_cast<SERIES**>(dd->data)[2];
    const double* at23 = SeriesEntryAddress(third, 23);
    const double* at24 = SeriesEntryAddress(third, 24);
    // Stops the test before a null address is dereferenced below.
    ASSERT_TRUE(at23 && at24);
    EXPECT_EQ(*at23, 1.0);  // individual 2, period 3
    EXPECT_EQ(*at24, 0.0);

    // Entry lists: each individual's (or period's) entries that hold data, in order; the
    // panel has 20 periods per individual and the unbalanced form drops rows.
    const std::vector<double>& dropped = (*columns)["dropped"];
    for (const char* effects : {"indiv", "time"}) {
        SCOPED_TRACE(effects);
        Run("panel_entries", true,
            std::string("declare vector[vector] ide\npanel(identries=ide,effects=") + effects + ") y\n");
        const bool byTime = effects[0] == 't';
        // The expected lists are built from the dropped column alone. The map sorts its keys,
        // which gives the groups in ascending order as the program returns them. Entry 23 has k =
        // 22 and goes to period key 22 % 20 = 2 or individual key 22 / 20 = 1.
        std::map<std::int64_t, std::vector<double>> want;
        for (std::size_t k = 0; k < dropped.size(); ++k)
            if (dropped[k] == 0) want[byTime ? static_cast<std::int64_t>(k % 20) : static_cast<std::int64_t>(k / 20)].push_back(static_cast<double>(k + 1));
        const auto* ide = static_cast<MATRIX*>(LookupSymbol("IDE")->value);
        ASSERT_EQ(MATRIX::ElementCount(ide), static_cast<std::int64_t>(want.size()));
        // Position in the returned vector, moved on in step with the sorted groups.
        std::size_t g = 0;
        for (const auto& [group, entries] : want) {
            // A VECTOR[VECTOR] holds matrix pointers, so the outer data is read as MATRIX* and the
            // inner data as doubles.
            const MATRIX* list = static_cast<MATRIX**>(ide->data)[g++];
            ASSERT_EQ(MATRIX::ElementCount(list), static_cast<std::int64_t>(entries.size())) << group;
            const double* got = static_cast<const double*>(list->data);
            // Entry numbers are whole numbers that a double holds exactly, so the vectors are
            // compared with plain equality, order included.
            EXPECT_EQ(std::vector<double>(got, got + entries.size()), entries) << group;
        }
        EXPECT_NEAR(SeriesValue("Y", 1), (*columns)["y"][0], 1e-12);
    }

    // These programs start from a plain "allocate 20" without a panel calendar, so a grouping can
    // come only from an option such as block=4.
    struct Case {
        const char* statements;
        const char* text;
    } cases[] = {
        {"panel(block=4) y * * z * entry 1 bogus 2\n", "## 404. BOGUS is not one of the allowed words"},
        {"panel\n", "## 403. PANEL requires the parameter series"},
        {"pstats\n", "## 403. PSTATS requires the parameter series"},
        {"pform(rep) r\n# y\n", "## 210."},
        {"pform(tra,blo=0) r\n# y\n", "## 1502."},
        {"pform(tra,blo=3) r\n# y x1\n", "## 703."},
    };
    for (const Case& c : cases) {
        RunProgramText("panel_refuse", "allocate 20\nset y = t\nset x1 = t*t\n" + std::string(c.statements));
        EXPECT_NE(ProgramOutput("panel_refuse").find(c.text), std::string::npos) << c.statements << ProgramOutput("panel_refuse");
    }
}

TEST_F(PanelTransforms, PstatsMatchesAnalysisOfVariance) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const char* f : {"b", "u"}) {
        const std::string form = f;
        const bool u = form == "u";
        Run("panel_pstats", u, "linreg(noprint) y\n# constant x1 x2\nset e = %resids\npstats(tests) e\n");
        // Degrees of freedom are compared exactly and sums of squares relative to the reference.
        // The p-value gets the looser 1e-6.
        const std::vector<double>& a1 = Want(form + ".aov1");  // SS, df, F, p of individuals; error SS, df
        EXPECT_NEAR(ScalarVariableValue("%SSINDIV"), a1[0], 1e-9 * a1[0]) << form;
        EXPECT_EQ(ScalarVariableValue("%NDFINDIV"), a1[1]) << form;
        EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), a1[2], 1e-9 * a1[2]) << form;
        EXPECT_NEAR(ScalarVariableValue("%SIGNIF"), a1[3], 1e-6 * a1[3]) << form;
        EXPECT_NEAR(ScalarVariableValue("%RSS"), a1[4], 1e-9 * a1[4]) << form;
        EXPECT_EQ(ScalarVariableValue("%NDF"), a1[5]) << form;
        EXPECT_NE(ProgramOutput("panel_pstats").find("Analysis of Variance for Series E"), std::string::npos);

        // Both kinds: balanced through the direct route, unbalanced through the filter.
        Run("panel_pstats2", u, "linreg(noprint) y\n# constant x1 x2\nset e = %resids\npstats(tests,effects=both) e\n");
        // The layout differs from aov1: 0 and 1 are SS and F of individuals, 2 and 3 those of
        // periods, 4 and 5 the error SS and its degrees of freedom.
        const std::vector<double>& a2 = Want(form + ".aov2");  // SS and F of each kind after the other; error SS, df
        EXPECT_NEAR(ScalarVariableValue("%SSINDIV"), a2[0], 1e-9 * a2[0]) << form;
        EXPECT_NEAR(ScalarVariableValue("%SSTIME"), a2[2], 1e-9 * a2[2]) << form;
        EXPECT_NEAR(ScalarVariableValue("%RSS"), a2[4], 1e-9 * a2[4]) << form;
        EXPECT_EQ(ScalarVariableValue("%NDF"), a2[5]) << form;
        const std::string out = ProgramOutput("panel_pstats2");
        // The two F statistics are looked up in the printed table, so the reference is formatted
        // the same way: 1.5 becomes "1.500" behind seven blanks. This ties the test to the column
        // width and the three decimals of the output.
        char indiv[32], time[32];
        std::snprintf(indiv, sizeof indiv, "%12.3f", a2[1]);
        std::snprintf(time, sizeof time, "%12.3f", a2[3]);
        EXPECT_NE(out.find(indiv), std::string::npos) << form << " INDIV F " << indiv << out.substr(out.size() - 900);
        EXPECT_NE(out.find(time), std::string::npos) << form << " TIME F " << time;

        Run("panel_spread", u, "linreg(noprint) y\n# constant x1 x2\nset e = %resids\npstats(spread) e\n");
        // The reference holds the test statistic, its degrees of freedom and the p-value, in that
        // order.
        const std::vector<double>& s = Want(form + ".spread");
        EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), s[0], 1e-9 * s[0]) << form;
        EXPECT_EQ(ScalarVariableValue("%NDFTEST"), s[1]) << form;
        EXPECT_NEAR(ScalarVariableValue("%SIGNIF"), s[2], 1e-6 * s[2]) << form;
    }
}

TEST_F(PanelTransforms, PformReshapesLikeMatrices) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    const std::vector<double>& v = Want("pform.v");
    // The first counts are copied to NOBS1 and NGROUP1 because the second PFORM overwrites %NOBS
    // and %NGROUP. Over entries 1 to 4 the negative lags are leads, so a, b and c hold v1 to v4,
    // v5 to v8 and v9 to v12.
    std::string program = "allocate 12\n" + SetLines("v", v) +
                          "pform(tra,blo=3) tr\n# v\n"
                          "compute nobs1 = %nobs, ngroup1 = %ngroup\n"
                          "set a = v\nset b = v{-4}\nset c = v{-8}\n"
                          "pform(input=time) st 1 4\n# a b c\n";
    ASSERT_EQ(RunProgramText("pform", program), 0) << ProgramOutput("pform");
    // Reshaping only moves values, so no tolerance is given.
    ExpectClose(Entries("TR", 1, 12), Want("pform.tra"), 0, "blocks transposed");
    // The 12 values come out as 3 groups of 4 here, while the stacked series below form 4 groups
    // of 3.
    EXPECT_EQ(ScalarVariableValue("NOBS1"), 4);
    EXPECT_EQ(ScalarVariableValue("NGROUP1"), 3);
    ExpectClose(Entries("ST", 1, 12), Want("pform.time"), 0, "series stacked by period");
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 3);
    EXPECT_EQ(ScalarVariableValue("%NGROUP"), 4);

    // Identifier series: individuals and periods in ascending order of their codes; an
    // entry with a missing code contributes nothing; an individual with fewer entries
    // gets missing trailing periods.
    ASSERT_EQ(RunProgramText("pform_ids",
                             "allocate 6\nset y = 10*t\n"
                             "set ii 1 6 = %if(t==4, %na, %if(t<=2, 7, 5))\n"
                             "set tt 1 6 = %if(t==1, 2, %if(t<=3, 1, t-3))\n"
                             "pform(indiv=ii,time=tt) byid\n# y\n"
                             "pform(indiv=ii) byorder\n# y\n"),
              0)
        << ProgramOutput("pform_ids");
    const double na = std::nan("");
    // NaN compares unequal even to itself, so an expected missing value is tested with isnan and
    // the others for exact equality.
    auto same = [&](const std::vector<double>& got, const std::vector<double>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << what << " " << i;
            else EXPECT_EQ(got[i], want[i]) << what << " " << i;
        }
    };
    // Entry 4 has no individual code, so its 40 appears nowhere. Individual 5 owns entries 3, 5
    // and 6 with periods 1, 2 and 3, giving 30, 50, 60. Individual 7 owns entry 1 at period 2 and
    // entry 2 at period 1, giving 20, 10 and a missing third period.
    same(Entries("BYID", 1, 6), {30, 50, 60, 20, 10, na}, "by both codes");
    // Without period codes the entries keep their original order within an individual, so
    // individual 7 now gives 10 before 20.
    same(Entries("BYORDER", 1, 6), {30, 50, 60, 10, 20, na}, "by individual code");
}

}  // namespace
