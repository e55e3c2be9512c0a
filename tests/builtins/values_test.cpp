// Values of the numeric, distribution, special and complex built-in functions as programs
// call them: against R (r_reference.txt, written by r_reference.R beside it), against
// values worked by hand for the elementary and integer functions, and at the limits
// where a missing value, a limiting value or an error is the answer.
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <vector>

#include "tsstats/registration.h"
#include "core/calendar.h"
#include "eval/fn_objects.h"
#include "core/seriestable.h"
#include "fixture.h"
#include "core/matrix.h"
#include "core/series.h"
#include "core/state.h"
#include "language/symbols.h"

namespace {

class BuiltinValues : public LanguageTest {};

struct Expected {
    const char* expression;
    double value;  // MissingValue: the answer is NA
};

void ExpectValue(const ExpressionValue& got, double expected, double relative, const std::string& what) {
    ASSERT_EQ(got.error, 0) << what;
    if (IsMissingValue(expected)) {
        EXPECT_TRUE(IsMissingValue(got.real)) << what << " gave " << got.real;
        return;
    }
    ASSERT_TRUE(IsValidValue(got.real)) << what << " gave NA";
    // Relative accuracy, or absolute where the value is of order one (a cancelling
    // difference, a value near a zero of the function).
    const double error = std::fabs(got.real - expected);
    const bool relativeOk = error <= relative * std::fabs(expected);
    const bool absoluteOk = std::fabs(expected) >= 1e-4 && error <= 1e-12;
    EXPECT_TRUE(relativeOk || absoluteOk) << what << "\n  got " << std::setprecision(17) << got.real
                                          << " relative error " << error / std::fabs(expected);
}

TEST_F(BuiltinValues, AgreeWithR) {
    std::ifstream in(VOSK_SOURCE_DIR "/tests/builtins/r_reference.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string expression, value;
        double tolerance = 1e-9;
        fields >> expression >> value;
        fields >> tolerance;
        ExpectValue(Evaluate(expression), value == "NA" ? MissingValue : std::stod(value), tolerance, line);
        ++rows;
    }
    EXPECT_GT(rows, 200) << "fixture r_reference.txt not found or short";
}

TEST_F(BuiltinValues, ElementaryAndRounding) {
    const double na = MissingValue;
    const Expected cases[] = {
        {"SIN(0.5)", std::sin(0.5)},           {"COS(2)", std::cos(2.0)},
        {"TAN(1.0)", std::tan(1.0)},           {"LOG(0.0)", na},
        {"LOG(-1.0)", na},                     {"LOG(%NA)", na},
        {"EXP(1.0)", std::numbers::e},         {"EXP(1000.0)", na},
        {"ABS(-2.5)", 2.5},                    {"SQRT(-1.0)", na},
        {"SQRT(6.25)", 2.5},                   {"%SIGN(-0.1)", -1.0},
        {"%SIGN(0.0)", 0.0},                   {"%SIGN(%NA)", na},
        {"%TSIGN(-3.0,2.0)", 3.0},             {"%TSIGN(-3.0,0.0)", 0.0},
        {"%TSIGN(3.0,-1.0)", -3.0},            {"%TSIGN(%NA,1.0)", na},
        {"%COT(1.0)", 1.0 / std::tan(1.0)},    {"%SEC(1.0)", 1.0 / std::cos(1.0)},
        {"%CSC(1.0)", 1.0 / std::sin(1.0)},    {"%ACOS(1.0000001)", na},
        {"%ACOS(-1.0)", std::numbers::pi},     {"%ASIN(0.5)", std::asin(0.5)},
        {"%ATAN(1.0)", std::numbers::pi / 4},  {"%COSH(1.0)", std::cosh(1.0)},
        {"%SINH(-1.0)", std::sinh(-1.0)},      {"%TANH(0.5)", std::tanh(0.5)},
        {"FLOAT(3)", 3.0},                     {"%CM(2.54)", 1.0},
        {"%MAX(%NA,1.0)", na},                 {"%MAX(2,1.5)", 2.0},
        {"%MIN(-1.0,3.0)", -1.0},              {"%ROUND(2.345,2)", 2.35},
        {"%ROUND(-2.345,2)", -2.35},           {"%ROUND(1234.0,-2)", 1200.0},
        {"%ROUND(0.5,0)", 1.0},                {"%ROUND(1.5e300,2)", 1.5e300},
        {"%ROUND(123.0,-500)", 0.0},           {"%ROUND(%NA,2)", na},
        {"%FRAC(-1.25)", 0.75},                {"%FRAC(3.5)", 0.5},
        {"%NOPREC(1e-13)", 1.0},               {"%NOPREC(1e-11)", 0.0},
        {"%NOPREC(%NA)", na},                  {"%VALID(%NA)", 0.0},
        {"%VALID(0)", 1.0},                    {"%OVCHECK(2e50)", na},
        {"%OVCHECK(-3.0)", -3.0},              {"%BOXCOX(4.0,0.5)", 2.0},
        {"%BOXCOX(%NA,0.5)", na},              {"%BOXCOX(-1.0,0.5)", na},
        {"%BOXCOX(1.0,0.0)", 0.0},             {"%BOXCOX(0.0,0.0)", na},
        {"%DENSITY(0.0)", 0.3989422804014327}, {"%PLUS(-2.0)", 0.0},
        {"%PLUS(2.0)", 2.0},                   {"%MINUS(-2.0)", -2.0},
        {"%MINUS(%NA)", na},                   {"%VOSKVERSION()", 1.0},
    };
    for (const Expected& c : cases) ExpectValue(Evaluate(c.expression), c.value, 1e-15, c.expression);
}

TEST_F(BuiltinValues, IntegerFunctions) {
    struct Case {
        const char* expression;
        std::int64_t value;
    };
    const Case cases[] = {
        {"FIX(-2.7)", -2},        {"FIX(%NA)", 0},          {"FIX(1e30)", INT64_MAX},
        {"%CLOCK(13,12)", 1},     {"%CLOCK(12,12)", 12},    {"%CLOCK(0,12)", 12},
        {"%CLOCK(-1,12)", 11},    {"%CLOCK(5,0)", 0},       {"%BLOCK(12,12)", 1},
        {"%BLOCK(13,12)", 2},     {"%BLOCK(0,12)", 0},      {"%BLOCK(-12,12)", -1},
        {"%BLOCK(-13,12)", -1},   {"%MOD(-7,3)", -1},       {"%MOD(7,-3)", 1},
        {"%MOD(7,0)", 0},         {"%IDIV(-7,2)", -3},      {"%IDIV(7,2)", 3},
        {"%IMAX(-3,2)", 2},       {"%IMIN(-3,2)", -3},      {"%IABS(-9)", 9},
        {"%SYMMROW(1)", 1},       {"%SYMMROW(3)", 2},       {"%SYMMROW(4)", 3},
        {"%SYMMCOL(3)", 2},       {"%SYMMCOL(4)", 1},       {"%SYMMCOL(6)", 3},
        {"%SYMMPOS(2,2)", 3},     {"%SYMMPOS(2,3)", 5},     {"%SYMMPOS(3,1)", 4},
        {"%SYMMROW(0)", 0},
        // far out, where the square root alone misses the row by rounding
        {"%SYMMROW(500000000500000000)", 1000000000}, {"%SYMMROW(500000000500000001)", 1000000001},
        {"%SYMMCOL(500000000500000001)", 1},
        {"%FREQSIZE(100)", 128},  {"%FREQSIZE(128)", 128},  {"%FREQSIZE(1)", 1},
    };
    for (const Case& c : cases) {
        const ExpressionValue v = Evaluate(c.expression);
        ASSERT_EQ(v.error, 0) << c.expression;
        EXPECT_EQ(v.type, kTypeInteger) << c.expression;
        EXPECT_EQ(v.integer, c.value) << c.expression;
    }
    // Integer division by zero warns and gives 0.
    EXPECT_EQ(Run("COMPUTE K = 7\nCOMPUTE K = %IDIV(5,0)\n"), 0);
    EXPECT_NE(Output().find("1511. Integer division by zero"), std::string::npos) << Output();
    EXPECT_EQ(Evaluate("K").integer, 0);
    // A choice named by a text computed at run time: none, outside an option being parsed.
    ASSERT_EQ(Run("DECLARE STRING CH\nCOMPUTE CH = 'PER'\n"), 0) << Output();
    const ExpressionValue choice = Evaluate("%CHOICE(CH)");
    EXPECT_EQ(choice.error, 0);
    EXPECT_EQ(choice.integer, 0);
}

// Where the answer is a limit, a missing value or the value at the edge of the domain.
TEST_F(BuiltinValues, LimitsAndMissingValues) {
    const double na = MissingValue;
    const Expected cases[] = {
        {"%CDF(0.0)", 0.5},               {"%INVNORMAL(1.0)", na},        {"%INVNORMAL(0.0)", na},
        {"%LOGCDF(4.0,%NA)", na},         {"%LOGCDF(4.0,0.0)", std::log(0.5)},
        {"%LOGCDF(0.0,1.0)", na},         {"%LOGDENSITY(0.0,1.0)", na},
        {"%CHISQR(-1.0,3.0)", na},        {"%TTEST(1.0,0.0)", na},        {"%TDENSITY(1.0,-2.0)", na},
        // upper-tail inverses: the critical value at p = 0 is infinite (R's values at tiny p
        // are in the fixture)
        {"%INVCHISQR(0.0,5.0)", na},      {"%INVTTEST(0.0,10.0)", na},
        {"%INVFTEST(0.0,2.0,3.0)", na},   {"%INVTTEST(1.0,5.0)", 0.0},    {"%INVTTEST(1.5,5.0)", na},
        {"%INVTCDF(0.5,5.0)", 0.0},       {"%INVTCDF(1.0,5.0)", na},
        // a zero mean gives no events for certain
        {"%POISSONK(0.0,0.0)", 1.0},      {"%LOGPOISSONK(0.0,0.0)", 0.0},  {"%POISSONK(0.0,2.0)", 0.0},
        {"%POISSONK(-1.0,2.0)", na},      {"%POISSON(2.0,-1.0)", na},
        {"%BETAINC(-0.5,2.0,3.0)", 0.0},  {"%BETAINC(1.5,2.0,3.0)", 1.0},  {"%BETAINC(0.5,0.0,3.0)", na},
        {"%GAMMAINC(-1.0,2.0)", 0.0},     {"%GAMMAINC(1.0,0.0)", na},      {"%LNGAMMA(-2.0)", na},
        {"%DIGAMMA(0.0)", na},            {"%TRIGAMMA(-1.0)", na},         {"%BESSELJ(2,0.0)", 0.0},
        {"%BESSELJ(0,0.0)", 1.0},         {"%LNLOGISTIC(400.0)", 0.0},     {"%LNLOGISTIC(-400.0)", na},
        {"%LOGISTIC(401.0,1.0)", 1.0},    {"%LOGISTIC(-401.0,1.0)", 0.0},  {"%GEDCDF(0.0,1.3)", 0.5},
        {"%GEDCDF(1.0,0.0)", na},         {"%INVGED(0.5,1.3)", 0.0},       {"%INVGED(1.0,1.3)", na},
        {"%GPCDF(0.5,0.3,1.0,2.0)", 0.0}, {"%GPCDF(10.0,0.5,0.0,1.0)", 1.0}, {"%GPCDF(1.0,0.5,0.0,-1.0)", na},
        {"%LOGGPDENSITY(0.5,0.3,1.0,2.0)", na}, {"%INVGP(1.0,0.3,0.0,1.0)", na},
        // below the support with k < 0, above it with k > 0
        {"%GEVCDF(-10.0,-0.5,0.0,1.0)", 0.0}, {"%GEVCDF(10.0,0.5,0.0,1.0)", 1.0},
        {"%INVGEV(1.0,0.5,1.0,2.0)", 5.0}, {"%INVGEV(1.0,-0.5,1.0,2.0)", na}, {"%INVGEV(0.0,0.5,1.0,2.0)", na},
        {"%QFORMDPDF(||1.0,2.0||,%NA)", na},
    };
    for (const Expected& c : cases) ExpectValue(Evaluate(c.expression), c.value, 1e-12, c.expression);
}

// For one component the Nyblom statistic has the Cramér-von Mises limit, whose 10%, 5%
// and 1% points are tabled (Anderson and Darling, 1952) as 0.347, 0.461 and 0.743.
TEST_F(BuiltinValues, NyblomTailAtTabledPoints) {
    EXPECT_NEAR(Evaluate("%NYBLOMTEST(0.347,1)").real, 0.10, 5e-4);
    EXPECT_NEAR(Evaluate("%NYBLOMTEST(0.461,1)").real, 0.05, 5e-4);
    EXPECT_NEAR(Evaluate("%NYBLOMTEST(0.743,1)").real, 0.01, 5e-4);
    EXPECT_TRUE(IsMissingValue(Evaluate("%NYBLOMTEST(%NA,2)").real));
}

// The non-central chi-square density at its own arguments, whatever was computed before.
TEST_F(BuiltinValues, NoncentralDensityOfItsOwnArguments) {
    const ExpressionValue alone = Evaluate("%CHISQRNCDENSITY(3.0,2,1.5)");
    const ExpressionValue after = Evaluate("%CHISQRNC(50.0,3,10.0)+%CHISQRNCDENSITY(3.0,2,1.5)-%CHISQRNC(50.0,3,10.0)");
    ASSERT_TRUE(IsValidValue(alone.real));
    EXPECT_NEAR(after.real, alone.real, 1e-15);
}

TEST_F(BuiltinValues, ComplexScalars) {
    struct Case {
        const char* expression;
        double re, im;
    };
    const double na = MissingValue, pi = std::numbers::pi;
    const Case cases[] = {
        {"%CLOG(-1)", 0.0, pi},                 // a negative real: log|x| + iπ
        {"%CLOG(%CMPLX(0.0,0.0))", na, na},     // no logarithm at 0
        {"%CLOG(%CMPLX(%NA,1.0))", na, na},
        {"%CSQRT(-4)", 0.0, 2.0},
        {"%CEXP(%CMPLX(0.0,3.141592653589793))", -1.0, 0.0},
        {"%CEXP(%CMPLX(2.0,0.0))", std::exp(2.0), 0.0},
        {"%CONJG(%CMPLX(1.0,2.0))", 1.0, -2.0},
        {"%CMPLX(1.5,-2)", 1.5, -2.0},
        {"%UNIT(%NA)", 0.0, 0.0},
        {"%UNIT(3.141592653589793)", -1.0, 0.0},
        {"%UNIT2(1,8)", 1.0, 0.0},
        {"%UNIT2(3,8)", 0.0, 1.0},
        {"%UNIT2(3,0)", 1.0, 0.0},
        {"%ZLAG(5,0)", 1.0, 0.0},
        {"%ZLAG(5,1)", 1.0, 0.0},  // no FREQUENCY yet
    };
    for (const Case& c : cases) {
        const ExpressionValue v = Evaluate(c.expression);
        ASSERT_EQ(v.error, 0) << c.expression;
        ASSERT_EQ(v.type, kTypeComplex) << c.expression;
        if (IsMissingValue(c.re)) {
            EXPECT_TRUE(IsMissingValue(v.real) && IsMissingValue(v.imag)) << c.expression;
            continue;
        }
        EXPECT_NEAR(v.real, c.re, 1e-15) << c.expression;
        EXPECT_NEAR(v.imag, c.im, 1e-15) << c.expression;
    }
    EXPECT_NEAR(Evaluate("%ARG(%CMPLX(-1.0,-1e-10))").real, pi, 1e-15);  // noise off the axis ignored
    EXPECT_EQ(Evaluate("%ARG(%CMPLX(0.0,0.0))").real, 0.0);
    EXPECT_TRUE(IsMissingValue(Evaluate("%REAL(%CLOG(%CMPLX(0.0,0.0)))").real));
}

// The frequency-domain values follow the FREQUENCY length and the workspace calendar.
TEST_F(BuiltinValues, FrequencyDomain) {
    TheWorkspace().frequencyLength = 16;
    EXPECT_EQ(Evaluate("%FREQEND()").integer, 16);
    const ExpressionValue z = Evaluate("%ZLAG(3,2)");  // exp(-2πi·2·2/16)
    EXPECT_NEAR(z.real, 0.0, 1e-15);
    EXPECT_NEAR(z.imag, -1.0, 1e-15);
    TheWorkspace().frequencyLength = 0;
    TheWorkspace().calendar.type = kCalPeriodsPerYear;
    TheWorkspace().calendar.frequency = 12;
    EXPECT_EQ(Evaluate("%FREQSIZE(100)").integer, 192);  // 3·2^6 on a monthly calendar
    TheWorkspace().calendar = DefaultCalendar();
}

TEST_F(BuiltinValues, SessionValues) {
    EXPECT_EQ(Evaluate("%ALLOCEND()").integer, -32766);
    ASSERT_EQ(Run("ALLOCATE 500\n"), 0) << Output();
    EXPECT_EQ(Evaluate("%ALLOCEND()").integer, 500);
    // No regression has run.
    EXPECT_EQ(Evaluate("%REGSTART()").integer, -32766);
    EXPECT_EQ(Evaluate("%REGEND()").integer, -32766);
    // The clock time in whole seconds since 1970, as an INTEGER.
    const std::int64_t before = std::time(nullptr);
    const ExpressionValue now = Evaluate("%CPUTIME()");
    const std::int64_t after = std::time(nullptr);
    EXPECT_EQ(now.type, kTypeInteger);
    EXPECT_GE(now.integer, before);
    EXPECT_LE(now.integer, after);
}

TEST_F(BuiltinValues, ArrayArguments) {
    ASSERT_EQ(Run("DECLARE VECTOR X(3) D(3) E(2)\nDECLARE RECTANGULAR M(2,3)\nDECLARE VECTOR U\n"
                  "COMPUTE X(1)=0.2,X(2)=0.3,X(3)=0.5,D(1)=1.0,D(2)=2.0,D(3)=3.0\n"),
              0)
        << Output();
    // lnΓ(6) + log 0.3 + 2 log 0.5 - lnΓ(2) - lnΓ(3)
    ExpectValue(Evaluate("%LOGDIRICHLET(X,D)"), std::log(120.0) + std::log(0.3) + 2 * std::log(0.5) - std::log(2.0),
                1e-14, "%LOGDIRICHLET");
    struct Case {
        const char* expression;
        int error;
    };
    const Case errors[] = {
        {"%LOGDIRICHLET(X,E)", 602},  // the sizes differ
        {"%LOGDIRICHLET(X,U)", 601},  // not dimensioned
        {"%QFORMPDF(M,1.0)", 608},    // not square
        {"%RANCOMBO(3,5)", 1501},
        {"%RANCOMBO(3,-1)", 1501},
        {"%RANPERMUTE(-2)", 1501},
        {"%RANINTEGER(5,1)", 1501},
        {"%CHISQRNC(1.0,2.5,1.0)", 113},  // the degrees are an INTEGER
    };
    for (const Case& c : errors) EXPECT_EQ(Evaluate(c.expression).error, c.error) << c.expression;
    EXPECT_EQ(Run("COMPUTE R = %LOGDIRICHLET(X,E)\n"), 602);
    EXPECT_NE(Output().find("602. Array %LOGDIRICHLET has dimensions 2 x 1, cannot be used as 3 x 1"), std::string::npos)
        << Output();
}

// Values from the closed form p (1 - (1+r)^-n) / r, computed once in R.
TEST_F(BuiltinValues, AnnuityAndPayment) {
    const double na = MissingValue;
    const Expected cases[] = {
        {"%ANNUITY(100.0,0.05,10.0)", 772.17349291848177},
        {"%PAYMENT(772.17,0.05,10.0)", 99.999547651076625},
        {"%ANNUITY(100.0,-0.02,5.0)", 531.45808537724327},  // negative rates are rates
        {"%PAYMENT(250.0,-0.02,5.0)", 47.040398270080559},
        {"%ANNUITY(100.0,0.05,-10.0)", 1257.789253554884},  // -p f for a negative count
        {"%ANNUITY(100.0,0.0,10.0)", 1000.0},               // the limits at a rate of 0
        {"%PAYMENT(1000.0,0.0,8.0)", 125.0},
        {"%ANNUITY(100.0,-1.0,5.0)", na},
        {"%PAYMENT(100.0,0.05,0.0)", na},
        {"%ANNUITY(%NA,0.05,10.0)", na},
        {"%PAYMENT(100.0,%NA,10.0)", na},
    };
    for (const Expected& c : cases) ExpectValue(Evaluate(c.expression), c.value, 1e-14, c.expression);
}

TEST_F(BuiltinValues, SequencesAndPictures) {
    ASSERT_EQ(Run("DECLARE VECTOR[INTEGER] A B\nCOMPUTE A = %SEQ(3,1), B = %SEQ(2,2)\n"), 0) << Output();
    const Expected sequences[] = {{"%ROWS(A)", 3}, {"A(1)", 3}, {"A(2)", 2}, {"A(3)", 1}, {"%ROWS(B)", 1}, {"B(1)", 2}};
    for (const Expected& c : sequences) ExpectValue(Evaluate(c.expression), c.value, 0.0, c.expression);
    const Expected pictures[] = {
        {"%STRVAL(3.14159,\"##.###\")==\" 3.142\"", 1},
        {"%STRVAL(3.14159,\"##.###\")==\"3.142\"", 0},  // the width is the picture's
        {"%STRVAL(-2.5,\"*.#\")==\"-2.5\"", 1},
        {"%STRVAL(7.0,\"###\")==\"  7\"", 1},
    };
    for (const Expected& c : pictures) ExpectValue(Evaluate(c.expression), c.value, 0.0, c.expression);
    const char* bad[] = {"%STRVAL(1.0,\"#a#\")", "%STRVAL(1.0,\"#.#.#\")", "%STRVAL(1.0,\"*#\")",
                         "%STRVAL(1.0,%STRREP(\"#\",300))"};
    for (const char* e : bad) EXPECT_EQ(Evaluate(e).error, 1204) << e;
}

// Gives a declared series its first entries (SET does it in programs; the fixture runs
// the general instructions only, and an assignment to an entry a series does not hold is
// refused).
void FillSeries(const char* name, const std::vector<double>& values) {
    auto* series = static_cast<SERIES*>(LookupSymbol(name)->value);
    EntryRange range;
    range.start = 1;
    range.end = static_cast<Entry>(values.size());
    EntryArray<double> entries = PrepareSeriesForWriting(series, range);
    for (Entry t = 1; t <= range.end; ++t) *entries.at(t) = values[static_cast<std::size_t>(t - 1)];
}

TEST_F(BuiltinValues, EntriesOfSeriesArrays) {
    ASSERT_EQ(Run("ALLOCATE 10\nDECLARE SERIES A B\nDECLARE VECTOR[SERIES] VS(2)\nDECLARE VECTOR XV PV\n"), 0) << Output();
    FillSeries("A", {1.0, 2.0, 3.0, 4.0, 5.0});
    FillSeries("B", {10.0, 20.0, 30.0});
    // The program language has no way yet to fill an array of series: its elements are
    // set here.
    auto* vs = static_cast<MATRIX*>(LookupSymbol("VS")->value);
    ASSERT_TRUE(vs && vs->data);
    static_cast<SERIES**>(vs->data)[0] = static_cast<SERIES*>(LookupSymbol("A")->value);
    static_cast<SERIES**>(vs->data)[1] = static_cast<SERIES*>(LookupSymbol("B")->value);
    ASSERT_EQ(Run("COMPUTE XV = %XT(VS,4), PV = %PT(VS,7,||1.5|2.5||)\n"), 0) << Output();
    const double na = MissingValue;
    const Expected cases[] = {
        {"XV(1)", 4.0}, {"XV(2)", na},   // B has no entry 4
        {"A(7)", 1.5},  {"B(7)", 2.5},   // %PT extends both series
        {"B(5)", na},   {"A(5)", 5.0},   // the entries in between are missing
        {"PV(2)", 2.5},                  // the result is the stored array
    };
    for (const Expected& c : cases) ExpectValue(Evaluate(c.expression), c.value, 0.0, c.expression);
    const struct {
        const char* expression;
        int error;
    } errors[] = {
        {"%PT(VS,2,||1.0|2.0|3.0||)", 605},
        {"%XT(XV,1)", 1216},
    };
    for (const auto& c : errors) EXPECT_EQ(Evaluate(c.expression).error, c.error) << c.expression;
}

TEST_F(BuiltinValues, SeriesByName) {
    // The first call declares GDP; the second finds the same series.
    ASSERT_EQ(Run("ALLOCATE 5\nDECLARE REAL X R\nCOMPUTE X = %SERIESENTRY(%S(\"gdp\"),2)\n"), 0) << Output();
    FillSeries("GDP", {0.0, 7.5});
    ASSERT_EQ(Run("COMPUTE X = %SERIESENTRY(%S(\"Gdp\"),2)\n"), 0) << Output();
    ExpectValue(Evaluate("X"), 7.5, 0.0, "X");
    EXPECT_NE(Evaluate("%SERIESENTRY(%S(\"R\"),1)").error, 0);  // a REAL variable is no series
}

TEST_F(BuiltinValues, GraphSettingsAreACopyOfTheTable) {
    ASSERT_EQ(Run("DECLARE VECTOR[INTEGER] G\nCOMPUTE G = %GRPARM()\n"), 0) << Output();
    const Expected defaults[] = {{"%ROWS(G)", 14}, {"G(1)", 280}, {"G(8)", 274}, {"G(13)", 1}, {"G(14)", 0}};
    for (const Expected& c : defaults) ExpectValue(Evaluate(c.expression), c.value, 0.0, c.expression);
    // A later change of the settings does not reach the copy already taken.
    const std::int64_t saved = GraphSettings()[0];
    GraphSettings()[0] = 300;
    ExpectValue(Evaluate("G(1)"), 280, 0.0, "G(1) after the change");
    ASSERT_EQ(Run("COMPUTE G = %GRPARM()\n"), 0) << Output();
    ExpectValue(Evaluate("G(1)"), 300, 0.0, "G(1) taken again");
    GraphSettings()[0] = saved;
}

}  // namespace
