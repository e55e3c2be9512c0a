// Array built-ins that must refuse their arguments with a numbered error instead of
// reading or writing outside an array, and the moments of the random fills of arrays.
#include <cmath>
#include <cstdlib>
#include <string>

#include "fixture.h"
#include "numeric/random.h"

namespace {

using ArrayLibrary = LanguageTest;

TEST_F(ArrayLibrary, BadArgumentsRaiseTheirErrors) {
    // The shapes differ on purpose so that one prefix serves every kind of mismatch: B and C both
    // hold six elements but are 2 by 3 and 3 by 2, and Y is one element shorter than X. S is
    // declared without a size.
    const std::string arrays =
        "DECLARE RECTANGULAR A(3,3) B(2,3) C(3,2)\nDECLARE VECTOR X(3) Y(2)\nDECLARE SYMMETRIC S\n"
        "COMPUTE A = %CONST(1.0)\nCOMPUTE B = %CONST(1.0)\nCOMPUTE C = %CONST(1.0)\n"
        "COMPUTE X = %CONST(1.0)\nCOMPUTE Y = %CONST(1.0)\n";
    // A line may hold a newline and bring its own declarations. The extreme %RESHAPE cases aim at
    // the size check: 4611686018427387904 times 4 is 2^64, which wraps to 0 in 64 bits, and -2
    // times -3 is 6, exactly the element count of B, so comparing products alone would accept it.
    const struct {
        const char* line;
        int error;
    } cases[] = {
        {"COMPUTE S = %RANGAMMA(0.0)", 1505},
        {"COMPUTE S = %RANCHISQR(-1.0)", 1505},
        {"DISPLAY %RANBETA(1.0,0.0)", 1505},
        {"DISPLAY %RANT(0.0)", 1505},
        {"DISPLAY %CONST(2.0)", 604},
        {"COMPUTE A = 2.0*%MSCALAR(1.0)", 604},
        {"COMPUTE A = %ZEROS(2,-1)", 1501},
        {"COMPUTE A = %IDENTITY(-3)", 1501},
        {"COMPUTE X = %UNITV(3,0)", 1501},
        {"COMPUTE X = %UNITV(3,4)", 1501},
        {"DISPLAY %QFORM(A,Y)", 602},
        {"DISPLAY %QFORM(B,X)", 603},
        {"DISPLAY %QFORM(A,B)", 603},
        {"DISPLAY %QFORMINV(A,X)", 603},
        {"COMPUTE S = A\nDISPLAY %QFORMINV(S,Y)", 602},
        {"DISPLAY %DOT(B,C)", 602},
        {"DISPLAY %CORR(X,Y)", 602},
        {"DISPLAY %TESTDIFF(A,B)", 602},
        {"COMPUTE X = %WFRACTILES(X,Y,X)", 602},
        {"DISPLAY %DIAG(A)", 603},
        {"COMPUTE X = %DIAG(X)", 606},
        {"DISPLAY %VECTORECT(X,0)", 1501},
        {"DISPLAY %VECTOSYMM(X,3)", 1501},
        {"DISPLAY %VECTOSYMM(||%NA||,0)", 1501},
        {"DISPLAY %XROW(A,0)", 1501},
        {"DISPLAY %XCOL(B,4)", 1501},
        {"DISPLAY %XSUBMAT(A,2,1,1,1)", 1501},
        {"DISPLAY %XSUBMAT(A,1,1,3,4)", 1501},
        {"DISPLAY %XSUBVEC(X,0,2)", 1501},
        {"DISPLAY %XSUBVEC(X,2,4)", 1501},
        {"DISPLAY %RESHAPE(B,4,2)", 603},
        {"DISPLAY %RESHAPE(B,4611686018427387904,4)", 603},
        {"DISPLAY %RESHAPE(B,-2,-3)", 603},
        {"COMPUTE X = %PSUBVEC(X,2,X)", 1501},
        {"COMPUTE X = %PSUBVEC(X,0,Y)", 1501},
        {"COMPUTE A = %PSUBMAT(A,3,3,C)", 1501},
        {"COMPUTE A = %PSUBMAT(A,1,3,C)", 1501},
        {"COMPUTE A = %PSUBMAT(A,2,0,Y)", 1501},
        {"DISPLAY %COMPRESS(A,Y)", 602},
        {"DISPLAY %POLYDIV(X,||0.0,1.0||,3)", 1505},
        {"DISPLAY %POLYDIV(X,||%NA,1.0||,3)", 1505},
        {"DISPLAY %POLYDIV(||1.0,2.0,3.0||,||1.0||,0)", 1501},
        {"DISPLAY %POLYADD(A,X)", 603},
        {"DISPLAY %POLYVALUE(B,1.0)", 603},
        {"DECLARE RECTANGULAR[SERIES] M(2,3)\nDISPLAY %SROW(M,0)", 1501},
        {"DECLARE RECTANGULAR[SERIES] M(2,3)\nDISPLAY %SROW(M,3)", 1501},
        {"DECLARE RECTANGULAR[SERIES] M(2,3)\nDISPLAY %SCOL(M,4)", 1501},
        {"DISPLAY %SCOL(A,1)", 615},
    };
    // The prefix runs again before each line, so A, B, C, X and Y are ones again whatever an
    // earlier case stored in them.
    for (const auto& c : cases) EXPECT_EQ(Run(arrays + c.line + "\n"), c.error) << c.line << "\n" << Output();
}

// A patch that does not fit is refused before anything is stored.
TEST_F(ArrayLibrary, RefusedPatchesLeaveTheArrayAsItWas) {
    // The patch needs rows 2 and 3 of a 2 by 2 array. Its first row would fit, so a check made row
    // by row would already have overwritten 3 and 4.
    ASSERT_EQ(Run("DECLARE RECTANGULAR A(2,2)\nCOMPUTE A = ||1.0,2.0|3.0,4.0||\n"
                  "COMPUTE A = %PSUBMAT(A,2,1,||9.0,9.0|9.0,9.0||)\n"),
              1501);
    // The weights give each element its own decimal digit: 1 + 20 + 300 + 4000 = 4321. One changed
    // element changes the sum, and these small whole numbers compare exactly.
    EXPECT_EQ(Evaluate("%DOT(A,||1.0,10.0|100.0,1000.0||)").real, 4321.0);
}

TEST_F(ArrayLibrary, SmallestRootsMatchTheReference) {
    // Coefficients run from the constant term upwards: 1 - 1.5x + 0.5x^2 has the roots 1 and 2, so
    // the smallest modulus is 1.
    const struct {
        const char* polynomial;
        double modulus;  // from array_poly.R (tests/programs)
    } cases[] = {
        {"||6.0,-1.0,2.0,-4.0,1.0||", 1.0736363730397931},
        {"||1.0,-0.3,-0.4,0.05||", 1.34005912910984},
        {"||1.0,-1.5,0.5||", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(std::string("%POLYSMALLESTROO(") + c.polynomial + ")").real, c.modulus, 1e-12)
            << c.polynomial;
}

TEST_F(ArrayLibrary, RandomFillsHaveTheirMoments) {
    // A fixed seed repeats the same draws in every run, so the statistical bounds below cannot
    // pass one time and fail the next.
    const std::int64_t seed = 77;
    SeedRandom(&seed);
    // Must equal the length of V declared in the loop; as a double it keeps the divisions below in
    // floating point.
    const double n = 100000;
    // The moments follow from the distributions: %RAN takes a standard deviation, so 2.0 gives
    // variance 4; the uniform has (3-1)^2/12 = 1/3, and the flip 0.3*0.7 = 0.21.
    const struct {
        const char* fill;
        double mean, variance;
    } cases[] = {
        {"%RAN(2.0)", 0.0, 4.0},
        {"%UNIFORM(1.0,3.0)", 2.0, 1.0 / 3.0},
        {"%RANGAMMA(3.0)", 3.0, 3.0},
        {"%RANGAMMA(0.5)", 0.5, 0.5},
        {"%RANCHISQR(4.0)", 4.0, 8.0},
        {"%RANBETA(2.0,3.0)", 0.4, 0.04},
        {"%RANFLIP(0.3)", 0.3, 0.21},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run("DECLARE VECTOR V(100000) ONE(100000)\nCOMPUTE ONE = %CONST(1.0)\nCOMPUTE V = " +
                      std::string(c.fill) + "\n"),
                  0)
            << Output();
        // The dot product with a vector of ones is the plain sum of V.
        const double sum = Evaluate("%DOT(V,ONE)").real, squares = Evaluate("%NORMSQR(V)").real;
        // The variance divides by n rather than n - 1, which makes no visible difference at this
        // length.
        const double mean = sum / n, variance = squares / n - mean * mean;
        // Four standard errors of the mean and a tenth of the variance.
        EXPECT_NEAR(mean, c.mean, 4.0 * std::sqrt(c.variance / n)) << c.fill;
        // For %RAN(2.0) the two bounds come to about 0.025 around 0 and 0.4 around 4.
        EXPECT_NEAR(variance, c.variance, 0.1 * c.variance) << c.fill;
    }
}

}  // namespace

namespace {

// Names that %FILE refuses to bind: devices, shares, system trees and control
// characters. A plain name is bound and read back.
TEST_F(ArrayLibrary, FileBindsOnlyPlainFileNames) {
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"data/out.txt", 0},
        {std::string(200, 'a'), 0},
        {"/dev/sda", 1892},
        {"/proc/self/mem", 1892},
        {"\\\\server\\share\\x.txt", 1892},
        {"//server/share/x.txt", 1892},
        {"out\ttab.txt", 1892},
    };
    for (const auto& c : cases) {
        const std::string bind = "%FILE(\"" + c.name + "\")";
        EXPECT_EQ(Run("DISPLAY " + bind + "\n"), c.error) << c.name;
        if (c.error == 0) {
            // Reads back the binding that the program above left in place, so this order matters.
            // The comparison is made inside the language because ExpressionValue carries no text;
            // an evaluation that fails leaves integer at 0 and is caught too.
            EXPECT_EQ(Evaluate("%UNITFN(\"%FILE\")==\"" + c.name + "\"").integer, 1) << c.name;
            // The binding call itself yields the text %FILE, not the file name.
            EXPECT_EQ(Evaluate(bind + "==\"%FILE\"").integer, 1) << c.name;
        }
    }
}

// An environment variable's value is returned; one too long for a STRING is refused
// without its value reaching the output.
TEST_F(ArrayLibrary, GetEnvReturnsValuesAndRefusesLongOnes) {
    setenv("VOSK_TEST_SHORT", "abc", 1);
    // The marker sits at the very end of 306 characters.
    setenv("VOSK_TEST_LONG", (std::string(300, 'k') + "SECRET").c_str(), 1);
    EXPECT_EQ(Evaluate("%GETENV(\"VOSK_TEST_SHORT\")==\"abc\"").integer, 1);
    EXPECT_EQ(Evaluate("%GETENV(\"VOSK_TEST_UNSET\")==\"\"").integer, 1);
    // Run clears the output first, so the search below sees only what this refusal printed.
    EXPECT_EQ(Run("DISPLAY %GETENV(\"VOSK_TEST_LONG\")\n"), 1891);
    EXPECT_EQ(Output().find("SECRET"), std::string::npos) << Output();
    // The environment belongs to the whole process and would outlast this test. The checks above
    // are EXPECTs, which do not return on failure, so the cleanup is still reached.
    unsetenv("VOSK_TEST_SHORT");
    unsetenv("VOSK_TEST_LONG");
}

}  // namespace
