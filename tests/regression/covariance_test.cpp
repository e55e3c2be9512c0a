// The covariance engine and the work area against R's sandwich package (numbers made by
// sandwich_reference.R, kept in sandwich_fixture.txt): lag-window weights of every window,
// score-product, autocovariance-product and clustered middle matrices, SPREAD, and the
// instrumental-variables steps with their J statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "core/calendar.h"
#include "core/matrix.h"
#include "core/state.h"
#include "language/instruction_text.h"
#include "regression/covariance.h"
#include "regression/optiongroups.h"
#include "regression/registration.h"
#include "regression/workarea.h"
#include "tests/regression/fixture.h"

using namespace regtest;

namespace {

// Holds what the tests share: the reference numbers, and the design, coefficients and residuals of
// one fit. FitOls leaves the work area pointing into a_, so a work area it filled is good only
// while the fixture lives and until the next FitOls overwrites a_.
class Engine : public testing::Test {
protected:
    // The temporary memory level opened here is closed in TearDown, so the MATRIX objects that
    // tests place with MemAllocTemp need no release of their own. A failed ASSERT here makes gtest
    // skip the test body, yet TearDown still runs and the push stays paired with its pop.
    void SetUp() override {
        level_ = MemPushTemp();
        ref_ = ReadFixture();
        ASSERT_FALSE(ref_.empty()) << "sandwich_fixture.txt not found";
    }
    void TearDown() override {
        MemPopTemp();
        // The calendar belongs to the shared workspace, and the panel test writes to it. Without
        // this reset, a later test in the same process would still see a panel of 6 entries per
        // individual, and the case that expects PANEL to give 0 lags would fail.
        ResetWorkspaceCalendar();
    }
    // The returned reference stays valid while other names are looked up, since a std::map does
    // not move its elements. An unknown name fails the test but does not stop it, and yields an
    // empty vector; a caller that indexes the result needs the name to exist.
    const std::vector<double>& Ref(const char* name) {
        EXPECT_TRUE(ref_.count(name)) << name;
        return ref_[name];
    }
    // OLS of y on (1, x1, x2) over the range; fills the work area's source, A and residuals.
    void FitOls(RegressionWork& w, EntryRange& range) {
        // Columns puts the constant first, so the two series make three columns. They are kept in
        // a member because the masked-out case copies them into a second work area.
        cols_ = Columns({&x1, &x2});
        RegressionWork::Init(w, 3, 3);
        for (int i = 0; i < 3; ++i) w.columns[i] = cols_[static_cast<std::size_t>(i)];
        double gradient[3], diag[3], row[4];
        LinearLeastSquaresStep(a_, gradient, beta_, diag, w.source, View(y), 3, row, range);
        w.A = a_;
        // The size must be set before View is taken: View captures the data pointer and length,
        // and ComputeResiduals writes through it.
        resid_.assign(12, 0.0);
        ComputeResiduals(View(resid_), View(y), w.source, beta_, 3, row, range);
    }
    std::map<std::string, std::vector<double>> ref_;
    std::vector<ColumnData> cols_;
    // Packed lower triangle of a 3 x 3 symmetric matrix: 3 * 4 / 2 = 6 elements.
    double a_[6] = {};
    double beta_[3] = {};
    std::vector<double> resid_;
    int level_ = 0;
};

TEST_F(Engine, LagWindowWeightsOfEveryWindow) {
    const EntryRange range = Range(1, 12);
    // One row gives the options as passed, then the window code, lag count and weights that must
    // come out. The two Given flags tell an option that is absent, passed as a null pointer, from
    // one whose value is 0.
    struct Case {
        const char* what;
        double lags;
        bool lagsGiven;
        int window;
        double damping;
        bool dampingGiven;
        int code;
        std::int64_t L;
        std::vector<double> weights;  // lags 0..L
    };
    // Square roots of the Bartlett weights 1 - j/5 for lags j = 1 to 4, which are 0.8, 0.6, 0.4
    // and 0.2.
    const double s5 = std::sqrt(0.8), s6 = std::sqrt(0.6), s4 = std::sqrt(0.4), s2 = std::sqrt(0.2);
    std::vector<double> qs(Ref("wQuadraticSpectral"));
    // Only lags 0 to 4 are compared for Parzen, so the first five reference values are enough. The
    // quadratic spectral row needs all of lags 0 to 11, because 12 entries allow a longest lag of
    // 11.
    std::vector<double> parzen(Ref("wParzen").begin(), Ref("wParzen").begin() + 5);
    // Bartlett weights follow 1 - j/(L + 1): LAGS=4 gives 1, .8, .6, .4, .2 and LAGS=2 gives 1,
    // 2/3, 1/3. WHITE, and PANEL without a panel calendar, must come back with 0 lags although 4
    // were passed.
    const std::vector<Case> cases = {
        {"LAGS=4 alone is flat", 4, true, kWindowNone, 0, false, kWindowFlat, 4, {1, 1, 1, 1, 1}},
        {"LAGS=4 DAM=1 is Bartlett", 4, true, kWindowNone, 1, true, kWindowBartlett, 4, {1, .8, .6, .4, .2}},
        {"LAGS=4 DAM=0.5 is damped", 4, true, kWindowNone, -0.5, true, kWindowDamped, 4, {1, s5, s6, s4, s2}},
        {"NEWEY", 4, true, kWindowNewey, 0, false, kWindowNewey, 4, {1, .8, .6, .4, .2}},
        {"BARTLETT", 4, true, kWindowBartlett, 0, false, kWindowBartlett, 4, {1, .8, .6, .4, .2}},
        {"PARZEN", 4, true, kWindowParzen, 0, false, kWindowParzen, 4, parzen},
        {"QUADRATIC uses every lag", 4, true, kWindowQuadratic, 0, false, kWindowQuadratic, 11, qs},
        {"FLAT", 3, true, kWindowFlat, 0, false, kWindowFlat, 3, {1, 1, 1, 1}},
        {"PANEL outside a panel", 4, true, kWindowPanel, 0, false, kWindowPanel, 0, {1}},
        {"WHITE", 4, true, kWindowWhite, 0, false, kWindowWhite, 0, {1}},
        {"DM1 takes Bartlett weights", 2, true, kWindowDM1, 0, false, kWindowDM1, 2, {1, 2.0 / 3, 1.0 / 3}},
        {"no LAGS", 0, false, kWindowNewey, 0, false, kWindowNewey, 0, {1}},
    };
    for (const Case& c : cases) {
        CovarianceOptions o;
        SetCovarianceOptions(o, c.lagsGiven ? &c.lags : nullptr, c.window, nullptr,
                             c.dampingGiven ? &c.damping : nullptr, {}, range);
        EXPECT_EQ(o.window, c.code) << c.what;
        EXPECT_EQ(o.variant, kVariantScores) << c.what;
        // Fatal, unlike its neighbours, because c.L drives the loop and the indexes into both
        // weight arrays below; with a different lag count those reads could leave the array.
        ASSERT_EQ(o.lags, c.L) << c.what;
        EXPECT_EQ(o.symmetric, 1) << c.what;
        for (std::int64_t i = 0; i <= c.L; ++i) {
            // The weights run from lag -L to lag +L with lag 0 at index L. For L = 4, lag 3 is at
            // index 7 and lag -3 at index 1. A null array is read as weight 1.
            const double w = o.weights ? o.weights[c.L + i] : 1.0;
            const double wm = o.weights ? o.weights[c.L - i] : 1.0;
            EXPECT_NEAR(w, c.weights[static_cast<std::size_t>(i)], 1e-15) << c.what << " lag " << i;
            // Exact equality on purpose: the two sides of a symmetric window must be the same
            // number, while the value itself may differ from the reference by rounding.
            EXPECT_EQ(w, wm) << c.what << " lag " << i;
        }
    }
    EXPECT_STREQ(LagWindowName(kWindowQuadratic), "Quadratic Spectral");
    EXPECT_STREQ(LagWindowName(kWindowUser), "User Input");
    EXPECT_STREQ(LagWindowName(kWindowNewey), "Newey-West/Bartlett");
}

TEST_F(Engine, PanelWindowStaysInsideIndividuals) {
    // The panel layout must be in the workspace before SetCovarianceOptions runs. With 6 entries
    // per individual, entries 1 to 6 and 7 to 12 are the two individuals.
    TheWorkspace().calendar.panelKind = kPanelIndividuals;
    TheWorkspace().calendar.entriesPerIndividual = 6;
    const EntryRange range = Range(1, 12);
    CovarianceOptions o;
    const double lags = 2;
    SetCovarianceOptions(o, &lags, kWindowPanel, nullptr, nullptr, {}, range);
    // The lag count comes from the panel, 6 - 1 = 5, and not from the 2 passed in. The weights
    // therefore span 2 * 5 + 1 = 11 places, all 1.
    EXPECT_EQ(o.lags, 5);
    EXPECT_EQ(o.panelPeriod, 6);
    ASSERT_NE(o.weights, nullptr);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(o.weights[i], 1.0);
    // With flat weights over whole individuals the score-product S is the sum over
    // individuals of the summed scores' outer products: the clustered S by individual.
    RegressionWork w;
    // FitOls takes its range by non-const reference, hence a copy of the const one.
    EntryRange r = range;
    FitOls(w, r);
    w.options = &o;
    std::vector<double> S(9), C(9);
    EXPECT_EQ(AccumulateRobustCovariance(S.data(), View(resid_), w, 0, r), 12);
    CovarianceOptions oc;
    const std::vector<double> indiv = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    SetCovarianceOptions(oc, nullptr, 0, nullptr, nullptr, View(indiv), r);
    w.options = &oc;
    EXPECT_EQ(AccumulateClusteredCovariance(C.data(), View(resid_), w, 0, r), 12);
    // ExpectNear compares as many elements as its first argument holds, so C is cut to the 6
    // packed elements of the 3 x 3 triangle.
    ExpectNear(std::vector<double>(C.begin(), C.begin() + 6), S.data(), 1e-12, "panel window vs clusters");
}

TEST_F(Engine, UserWeightsSymmetricAndNot) {
    const EntryRange range = Range(1, 12);
    // Three values mean lags -1, 0 and +1, so the lag count must be 1. The second set has 0.2
    // against 0.5 at the two ends, which must clear the symmetric flag.
    for (const auto& [values, symmetric] : std::vector<std::pair<std::vector<double>, int>>{
             {{0.5, 1, 0.5}, 1}, {{0.2, 1, 0.5}, 0}}) {
        MATRIX* lwf = new (MemAllocTemp(1, sizeof(MATRIX))) MATRIX(kPoolCurrentTemp, kTypeVectorReal);
        MATRIX::DimensionAndCopy(lwf, 3, 1, values.data());
        CovarianceOptions o;
        SetCovarianceOptions(o, nullptr, 0, lwf, nullptr, {}, range);
        EXPECT_EQ(o.window, kWindowUser);
        EXPECT_EQ(o.lags, 1);
        EXPECT_EQ(o.symmetric, symmetric);
        EXPECT_EQ(o.weights[0], values[0]);  // lag -1
        EXPECT_EQ(o.weights[2], values[2]);  // lag +1
    }
}

TEST_F(Engine, MiddleMatricesAgreeWithSandwich) {
    EntryRange range = Range(1, 12);
    RegressionWork w;
    FitOls(w, range);
    // The residuals are checked first, since every matrix below is built from them; a wrong fit
    // then shows up here and not only as a wrong S.
    ExpectNear(Ref("resid"), resid_.data(), 1e-13, "residuals");
    // The ref field is both the fixture name of the expected matrix and the label in failure
    // messages; lags of 0 means that no lag option is passed.
    struct Case {
        const char* ref;
        int window;
        double lags;
    };
    for (const Case& c : {Case{"hc0", kWindowNone, 0}, Case{"Bartlett", kWindowBartlett, 4},
                          Case{"Parzen", kWindowParzen, 4}, Case{"QuadraticSpectral", kWindowQuadratic, 4}}) {
        CovarianceOptions o;
        SetCovarianceOptions(o, c.lags > 0 ? &c.lags : nullptr, c.window, nullptr, nullptr, {}, range);
        w.options = &o;
        std::vector<double> S(9);
        EXPECT_EQ(AccumulateRobustCovariance(S.data(), View(resid_), w, 0, range), 12) << c.ref;
        // The reference is a full column-major matrix and S is packed by rows of the lower
        // triangle. Row 2, column 1 (from 0) moves from full[5] to packed[4].
        ExpectNear(PackFull(Ref(c.ref), 3), S.data(), 1e-12, c.ref);
    }
    // Autocovariance products with Bartlett weights.
    {
        CovarianceOptions o;
        const double lags = 4;
        SetCovarianceOptions(o, &lags, kWindowBartlett, nullptr, nullptr, {}, range);
        // This has to follow SetCovarianceOptions, which sets the variant to kVariantScores when
        // no clusters are given. Changing it makes MiddleMatrix form autocovariance products with
        // the same Bartlett weights.
        o.variant = 0;
        w.options = &o;
        std::vector<double> S(9);
        EXPECT_EQ(RegressionWork::MiddleMatrix(View(resid_), w, range), 12);
        ExpectNear(PackFull(Ref("autocov"), 3), w.S, 1e-12, "autocovariance products");
        // The direct call with kCovScale must give the same matrix divided by the 12 used entries,
        // while MiddleMatrix leaves the unscaled sum in w.S.
        EXPECT_EQ(AccumulateLagWindowCovariance(S.data(), View(resid_), w, kCovScale, range), 12);
        EXPECT_NEAR(S[0], w.S[0] / 12.0, 1e-14);
    }
    // Clusters.
    {
        CovarianceOptions o;
        SetCovarianceOptions(o, nullptr, 0, nullptr, nullptr, View(clusters), range);
        EXPECT_EQ(o.window, kWindowClustered);
        EXPECT_EQ(o.variant, kVariantClustered);
        EXPECT_EQ(GroupCount(o.clusterIndex), 4);
        w.options = &o;
        EXPECT_EQ(RegressionWork::MiddleMatrix(View(resid_), w, range), 12);
        ExpectNear(PackFull(Ref("cluster"), 3), w.S, 1e-12, "clustered");
        // Every entry its own cluster: the plain score sum.
        std::vector<double> own = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // w.options still points at o, so refilling o is enough. With one entry in each cluster,
        // every summed score is a single score, and the result must reduce to hc0.
        SetCovarianceOptions(o, nullptr, 0, nullptr, nullptr, View(own), range);
        RegressionWork::MiddleMatrix(View(resid_), w, range);
        ExpectNear(PackFull(Ref("hc0"), 3), w.S, 1e-12, "one entry a cluster");
    }
    // A range whose every entry is masked out gives 0 from every variant.
    {
        EntryRange masked = range;
        std::vector<std::int32_t> zeros(12, 0);
        masked.mask = EntryArray<std::int32_t>(zeros.data(), 1, 12);
        // A separate work area keeps the exclusion off w. Its source holds a pointer to
        // masked.mask, so masked must stay alive as long as m is used.
        RegressionWork m;
        RegressionWork::Init(m, 3, 3);
        for (int i = 0; i < 3; ++i) m.columns[i] = cols_[static_cast<std::size_t>(i)];
        m.source.exclude = MaskExclusion;
        m.source.exclusionData = &masked.mask;
        CovarianceOptions o;
        SetCovarianceOptions(o, nullptr, 0, nullptr, nullptr, {}, masked);
        m.options = &o;
        // Filled with 7 so that the zero checked below proves the routine clears its output even
        // when no entry is used.
        std::vector<double> S(9, 7.0);
        EXPECT_EQ(AccumulateRobustCovariance(S.data(), View(resid_), m, 0, masked), 0);
        EXPECT_EQ(S[0], 0.0);
        EXPECT_EQ(AccumulateLagWindowCovariance(S.data(), View(resid_), m, 0, masked), 0);
        SetCovarianceOptions(o, nullptr, 0, nullptr, nullptr, View(clusters), masked);
        EXPECT_EQ(AccumulateClusteredCovariance(S.data(), View(resid_), m, 0, masked), 0);
        EXPECT_EQ(S[0], 0.0);
    }
}

TEST_F(Engine, SpreadAgreesWithWeightedLeastSquares) {
    EntryRange range = Range(1, 12);
    // The spread must be in the range before FitOls, because the least squares step and the
    // residuals both receive it through that range. The fit is then the weighted one, not plain
    // OLS.
    range.spread = View(spread);
    RegressionWork w;
    FitOls(w, range);
    ExpectNear(Ref("spreadbeta"), beta_, 1e-13, "coefficients with SPREAD");
    CovarianceOptions o;
    SetCovarianceOptions(o, nullptr, 0, nullptr, nullptr, {}, range);
    w.options = &o;
    RegressionWork::MiddleMatrix(View(resid_), w, range);
    ExpectNear(PackFull(Ref("spreadhc0"), 3), w.S, 1e-12, "robust S with SPREAD");
}

TEST_F(Engine, InstrumentalVariablesAndJStatistics) {
    EntryRange range = Range(1, 12);
    std::vector<ColumnData> xcols = Columns({&x1, &x2});
    // X supplies the regressors 1, x1, x2 throughout, while the columns of each work area below
    // supply the instruments. Only in the second role do the two sets differ.
    RegressorSource X = MakeColumnSource(xcols.data(), 3, range);
    double row[4], A[6], gradient[3], step[3];
    CovarianceOptions o;
    SetCovarianceOptions(o, nullptr, 0, nullptr, nullptr, {}, range);

    // Exactly identified: instruments 1, x1, z.
    {
        RegressionWork w;
        RegressionWork::Init(w, 3, 3);
        std::vector<ColumnData> zc = Columns({&x1, &z});
        for (int i = 0; i < 3; ++i) w.columns[i] = zc[static_cast<std::size_t>(i)];
        // A result of 1 goes with a weight matrix formed from the instruments; the calls below
        // that pass their own matrix must return 2.
        EXPECT_EQ(RegressionWork::InvertCrossProducts(w, nullptr, nullptr, range), 1);
        EXPECT_EQ(w.rank, 3);
        EXPECT_EQ(InstrumentLeastSquaresStep(A, gradient, step, nullptr, X, View(y), 3, row, range, w), 3);
        ExpectNear(Ref("ivbeta"), step, 1e-12, "exactly identified IV");
        std::vector<double> u(12);
        ComputeResiduals(View(u), View(y), X, step, 3, row, range);
        w.A = A;
        w.options = &o;
        // With three instruments and three coefficients the estimate makes Z'u zero, so the
        // criterion and the J statistic vanish up to rounding whatever the weights are.
        EXPECT_NEAR(RegressionWork::MomentCriterion(View(u), range, w), 0.0, 1e-20);
        RegressionWork::MiddleMatrix(View(u), w, range);
        EXPECT_NEAR(RegressionWork::JStatistic(w), 0.0, 1e-20);
    }
    // Over-identified: instruments 1, x1, z, z2 with W = (Z'Z)^-1, then W = S^-1.
    {
        RegressionWork w;
        RegressionWork::Init(w, 4, 3);
        std::vector<ColumnData> zc = Columns({&x1, &z, &z2});
        for (int i = 0; i < 4; ++i) w.columns[i] = zc[static_cast<std::size_t>(i)];
        RegressionWork::InvertCrossProducts(w, nullptr, nullptr, range);
        InstrumentLeastSquaresStep(A, gradient, step, nullptr, X, View(y), 3, row, range, w);
        ExpectNear(Ref("iv2beta"), step, 1e-12, "two-stage least squares");
        std::vector<double> u2(12);
        ComputeResiduals(View(u2), View(y), X, step, 3, row, range);
        w.options = &o;
        // The S left in w from these two-stage residuals is not recomputed later. It matches the
        // iv2S matrix inverted for the next step, which is why JStatistic can agree with the
        // moment criterion.
        RegressionWork::MiddleMatrix(View(u2), w, range);
        ExpectNear(PackFull(Ref("iv2S"), 4), w.S, 1e-12, "instrument scores S");

        MATRIX* iwm = new (MemAllocTemp(1, sizeof(MATRIX))) MATRIX(kPoolCurrentTemp, kTypeRectReal);
        MATRIX::DimensionAndCopy(iwm, 4, 4, Ref("iv2S").data());
        // The matrix handed in is S itself and the routine inverts it, so the next step estimates
        // with W = S^-1.
        EXPECT_EQ(RegressionWork::InvertCrossProducts(w, nullptr, iwm, range), 2);
        InstrumentLeastSquaresStep(A, gradient, step, nullptr, X, View(y), 3, row, range, w);
        ExpectNear(Ref("optbeta"), step, 1e-11, "GMM with W = S^-1");
        std::vector<double> uo(12);
        ComputeResiduals(View(uo), View(y), X, step, 3, row, range);
        w.A = A;
        const double J = RegressionWork::MomentCriterion(View(uo), range, w);
        EXPECT_NEAR(J, Ref("optJ")[0], 1e-10);
        // The J statistic with the weight matrix of the estimate equals u'ZWZ'u.
        EXPECT_NEAR(RegressionWork::JStatistic(w), J, 1e-8);

        // A centring vector c takes k c off Z'u (k used entries).
        std::vector<double> zu(w.Zu, w.Zu + 4), c = {0.5, -1, 0.25, 2};
        w.centring = c.data();
        // The second call overwrites w.Zu, so the comparison uses the copy taken before it. With
        // 12 used entries, c[0] = 0.5 takes 6 off the first element and c[1] = -1 adds 12 to the
        // second.
        RegressionWork::MomentCriterion(View(uo), range, w);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(w.Zu[i], zu[static_cast<std::size_t>(i)] - 12 * c[static_cast<std::size_t>(i)], 1e-12);
    }
    // Two overidentifying restrictions with W = S^-1: the significance for a general W is
    // the chi-square(2) tail.
    {
        // Five instruments against three coefficients leave the two overidentifying restrictions.
        RegressionWork w;
        RegressionWork::Init(w, 5, 3);
        std::vector<ColumnData> zc = Columns({&x1, &z, &z2, &z3});
        for (int i = 0; i < 5; ++i) w.columns[i] = zc[static_cast<std::size_t>(i)];
        MATRIX* iwm = new (MemAllocTemp(1, sizeof(MATRIX))) MATRIX(kPoolCurrentTemp, kTypeRectReal);
        MATRIX::DimensionAndCopy(iwm, 5, 5, Ref("iv3S").data());
        EXPECT_EQ(RegressionWork::InvertCrossProducts(w, nullptr, iwm, range), 2);
        InstrumentLeastSquaresStep(A, gradient, step, nullptr, X, View(y), 3, row, range, w);
        ExpectNear(Ref("opt3beta"), step, 1e-11, "GMM with W = S^-1, 5 instruments");
        std::vector<double> uo(12);
        ComputeResiduals(View(uo), View(y), X, step, 3, row, range);
        w.A = A;
        w.options = &o;
        const double J = RegressionWork::MomentCriterion(View(uo), range, w);
        EXPECT_NEAR(J, Ref("opt3J")[0], 1e-10);
        const std::vector<double>& S = Ref("iv3S");
        // No MiddleMatrix call fills w.S here, so the reference is packed into it by hand: row 3,
        // column 1 goes from S[8] to w.S[7].
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j <= i; ++j) w.S[i * (i + 1) / 2 + j] = S[static_cast<std::size_t>(i + 5 * j)];
        // The tolerance is far wider than the 1e-10 asked of J itself, so this checks the
        // significance to about two decimals only.
        EXPECT_NEAR(RegressionWork::JSignificance(w, J), Ref("opt3Jsignif")[0], 2e-3);
    }
}

}  // namespace

// The group's writer gives what its reader takes, checked against LINREG's record: the
// panel window stands alone, and a window other than the flat one only with lags.
TEST(CovarianceOptionsWriter, WritesTheGroupAsAWizardChoosesIt) {
    // Registration comes first because the checking switched on next compares what is written with
    // LINREG's registered record.
    RegisterRegressionInstructions();
    // Checking is a shared setting, so the earlier value is kept and put back at the end. The
    // checks between are EXPECTs, which do not return early, so a mismatch still reaches the
    // restoring call.
    const bool wasChecking = InstructionText::SetChecking(true);
    using W = LagWindowEntry;
    struct Case {
        bool robustSwitch;
        double lags;
        LagWindowEntry window;
        std::vector<std::string> written;
    };
    // Zero lags drop the window as well, so NEWEY with 0 leaves ROBUST alone. PANEL drops the lags
    // instead: 4 is passed but no LAGS is written. A flat window with lags writes LAGS without
    // LWINDOW.
    const Case cases[] = {
        {true, 0, W::Flat, {"ROBUST"}},
        {true, 0, W::Newey, {"ROBUST"}},
        {true, 4, W::Flat, {"ROBUST", "LAGS=4"}},
        {true, 4, W::Newey, {"ROBUST", "LAGS=4", "LWINDOW=NEWEY"}},
        {true, 2.5, W::Parzen, {"ROBUST", "LAGS=2.5", "LWINDOW=PARZEN"}},
        {true, 3, W::Quadratic, {"ROBUST", "LAGS=3", "LWINDOW=QUADRATIC"}},
        {true, 4, W::Panel, {"ROBUST", "LWINDOW=PANEL"}},
        {false, 4, W::Newey, {"LAGS=4", "LWINDOW=NEWEY"}},  // GMM: robust by itself
    };
    for (const Case& c : cases) {
        InstructionText text("LINREG");
        WriteCovarianceOptions(text, c.robustSwitch, c.lags, c.window);
        // The comparison covers order as well as content, and also number form: 4.0 must be
        // written as 4, and 2.5 as 2.5.
        EXPECT_EQ(text.Options(), c.written) << c.lags << " " << static_cast<int>(c.window);
    }
    InstructionText::SetChecking(wasChecking);
}
