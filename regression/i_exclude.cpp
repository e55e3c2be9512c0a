// EXCLUDE and TEST: Wald tests on coefficients of the last regression; CDF: the
// significance level of a statistic the program computed.
#include "regression/registration.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/distributions.h"
#include "regression/coeftests.h"
#include "regression/regresults.h"
#include "sources/formatio/printf.h"

namespace {

// WHOLE is another name of ALL.
constexpr OptionDescriptor kExcOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"FORM", OptionKind::Choice, 0, "F CHI", 0},
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"ALL", OptionKind::Switch, 0, nullptr, 0, {}, "WHOLE"},  // WHOLE: every regressor
    {"WHOLE", OptionKind::Switch, 0, nullptr, 0},
};
// Positions are looked up by name at compile time, so the code below keeps working when options
// are reordered in the table.
constexpr auto kExcPrint = OptionIndex(kExcOptions, "PRINT");
constexpr auto kExcTitle = OptionIndex(kExcOptions, "TITLE");
constexpr auto kExcScale = OptionIndex(kExcOptions, "SCALE");
constexpr auto kExcForm = OptionIndex(kExcOptions, "FORM");
constexpr auto kExcEntries = OptionIndex(kExcOptions, "ENTRIES");
constexpr auto kExcAll = OptionIndex(kExcOptions, "ALL");
constexpr auto kExcWhole = OptionIndex(kExcOptions, "WHOLE");

// PRINT, TITLE, SCALE, FORM, ENTRIES and ALL match the EXCLUDE table; the others let the caller
// supply the coefficients, the covariance matrix or the hypothesised values.
constexpr OptionDescriptor kTestOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"FORM", OptionKind::Choice, 0, "F CHI", 0},
    {"COEFFS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"COVMAT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"ALL", OptionKind::Switch, 0, nullptr, 0, {}, "WHOLE"},  // WHOLE: every regressor
    {"VECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"ZEROS", OptionKind::Switch, 0, nullptr, 0},
    {"WHOLE", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kTestPrint = OptionIndex(kTestOptions, "PRINT");
constexpr auto kTestTitle = OptionIndex(kTestOptions, "TITLE");
constexpr auto kTestScale = OptionIndex(kTestOptions, "SCALE");
constexpr auto kTestForm = OptionIndex(kTestOptions, "FORM");
constexpr auto kTestCoeffs = OptionIndex(kTestOptions, "COEFFS");
constexpr auto kTestCov = OptionIndex(kTestOptions, "COVMAT");
constexpr auto kTestEntries = OptionIndex(kTestOptions, "ENTRIES");
constexpr auto kTestAll = OptionIndex(kTestOptions, "ALL");
constexpr auto kTestVector = OptionIndex(kTestOptions, "VECTOR");
constexpr auto kTestZeros = OptionIndex(kTestOptions, "ZEROS");
constexpr auto kTestWhole = OptionIndex(kTestOptions, "WHOLE");

constexpr OptionDescriptor kCdfOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kCdfPrint = OptionIndex(kCdfOptions, "PRINT");
constexpr auto kCdfTitle = OptionIndex(kCdfOptions, "TITLE");

// Null, rather than an empty string, tells the test that no TITLE was given.
const char* Title(const InstructionView& p, TextOption k) { return p.OptionGiven(k) ? p.OptionText(k) : nullptr; }

// An array option's data checked to rows x columns (615, 601, 605); null when not given.
const double* ArrayOption(const InstructionView& p, ObjectOption k, std::int64_t rows, std::int64_t columns) {
    if (!p.OptionGiven(k)) return nullptr;
    // A failed check leaves the instruction here, so to the callers null can only mean that the
    // option was not given.
    auto* data = static_cast<const double*>(MATRIX::CheckedData(p.OptionObject<MATRIX>(k), rows, columns));
    if (!data) AbandonInstruction();
    return data;
}

// Tests the chosen coefficients with a null hypothesis vector, which is also what TEST passes
// under ZEROS. The test record has to be begun first, because the selection is written into it.
void InstrExclude() {
    const InstructionView p;
    CoefficientTest test = BeginCoefficientTest(true, p.OptionInteger(kExcForm), p.Switch(kExcScale),
                                                p.Switch(kExcPrint));
    if (p.Switch(kExcAll) || p.Switch(kExcWhole))
        AllCoefficientIndices(test);
    else
        CoefficientsFromRegressorCard(test, p.OptionInteger(kExcEntries));
    TestSelectedCoefficients(test, nullptr, Title(p, kExcTitle));
}

// Builds the test in stages: the coefficient positions, then one hypothesised value for each
// position in the same order, then any replacement covariance or coefficients. The order matters,
// since the number of values to read depends on the positions already selected.
void InstrTest() {
    const InstructionView p;
    CoefficientTest test = BeginCoefficientTest(false, p.OptionInteger(kTestForm), p.Switch(kTestScale),
                                                p.Switch(kTestPrint));
    // Bounds the coefficient numbers and sizes the VECTOR, COVMAT and COEFFS arrays, which must
    // cover the whole regression even when only a few coefficients are tested.
    const std::int64_t nreg = LastRegression().regressors;
    if (p.Switch(kTestAll) || p.Switch(kTestWhole)) {
        AllCoefficientIndices(test);
    } else {
        int count = 0;
        const auto* numbers = static_cast<const std::int64_t*>(
            ReadSupplementaryCard(kTypeInteger, static_cast<int>(p.OptionInteger(kTestEntries)), &count, true));
        for (int i = 0; i < count; ++i) {
            // Numbers on the card are 1-based and positions in the test are 0-based: with 5
            // regressors, 1 to 5 become 0 to 4, while 0 and 6 raise the error.
            if (numbers[i] < 1 || numbers[i] > nreg) RaiseErrorHere(Msg::CoefficientNumberOutside1, numbers[i], nreg);
            test.index.push_back(numbers[i] - 1);
        }
    }
    // Declared at this level because the hypothesis pointer may refer to its storage until the
    // test has run.
    std::vector<double> values;
    const double* hypothesis = nullptr;
    // VECTOR takes precedence over ZEROS and over the card of values. It is indexed by regressor,
    // not by place in the selection: with positions 0, 2, 3 and a vector of 1.0, 0.5, missing,
    // 2.0, positions 0 and 3 remain, with values 1.0 and 2.0.
    if (const double* vec = ArrayOption(p, kTestVector, nreg, 1)) {
        // A missing entry drops its coefficient from the test.
        std::vector<std::int64_t> kept;
        for (const std::int64_t i : test.index) {
            if (IsMissingValue(vec[i])) continue;
            kept.push_back(i);
            values.push_back(vec[i]);
        }
        // Replaced only after the loop, which is still walking the old list.
        test.index = kept;
        // Taken after the last push_back, since growth of the vector could move its storage.
        hypothesis = values.data();
    } else if (!p.Switch(kTestZeros)) {
        // Without VECTOR or ZEROS the values come from a card, one for each selected coefficient
        // in the order of selection.
        int count = 0;
        hypothesis = static_cast<const double*>(
            ReadSupplementaryCard(kTypeReal, static_cast<int>(test.Count()), &count, false));
    }
    if (const double* cov = ArrayOption(p, kTestCov, nreg, nreg)) {
        test.covariance = cov;
        // Overrides the scale set when the test was begun, whatever SCALE says, so a supplied
        // matrix enters with a factor of 1.
        test.chiScale = 1.0;
    }
    if (const double* coe = ArrayOption(p, kTestCoeffs, nreg, 1)) test.coefficients = coe;
    TestSelectedCoefficients(test, hypothesis, Title(p, kTestTitle));
}

// Turns a statistic into a significance level, optionally prints it, and leaves the results in
// program variables.
void InstrCdf() {
    const InstructionView p;
    if (!p.ParameterGiven(1) || !p.ParameterGiven(2)) RaiseErrorHere(Msg::RequiresParameter, "CDF", "distribution and statistic");
    std::string word = p.ParameterWord(1);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    // Only the first three letters decide: CHI and CHISQR both select kind 2, while a word shorter
    // than three letters matches nothing and ends in the error below.
    const char* kinds[] = {"FTE", "TTE", "CHI", "NOR"};
    int kind = -1;
    for (int i = 0; i < 4 && word.size() >= 3; ++i)
        if (word.compare(0, 3, kinds[i]) == 0) kind = i;
    if (kind < 0) RaiseErrorHere(Msg::NotOneOfAllowedWords, word.empty() ? "(none)" : word.c_str(), "FTEST,TTEST,CHISQR,NORMAL");
    Word value[2];
    double statistic = 0.0;
    const TypeCode type = p.ParameterValue(2, value);
    // A real arrives as its bit pattern in the first word, so it is copied bytewise; a numeric
    // cast, right for the integer case, would give a wrong value.
    if (type == kTypeReal)
        std::memcpy(&statistic, &value[0], sizeof statistic);
    else if (type == kTypeInteger)
        statistic = static_cast<double>(value[0]);
    else
        p.BadInput();
    // The zero also goes into the printed line and %CDSTAT; for the normal distribution it gives a
    // level of 2 x 0.5 = 1.
    if (IsMissingValue(statistic)) statistic = 0.0;
    const bool print = p.Switch(kCdfPrint);
    if (print && p.OptionGiven(kCdfTitle)) OutputPrintf("\n%s\n", p.OptionText(kCdfTitle));
    double signif = 0.0;
    switch (kind) {
        case 0: {
            // Degrees are checked inside each case because the number needed depends on the
            // distribution.
            if (!p.ParameterGiven(3) || !p.ParameterGiven(4)) RaiseErrorHere(Msg::RequiresParameter, "CDF FTEST", "degree1 and degree2");
            const auto d1 = static_cast<long>(p.ParameterInteger(3)), d2 = static_cast<long>(p.ParameterInteger(4));
            signif = FTail(statistic, static_cast<double>(d1), static_cast<double>(d2));
            if (print) OutputPrintf("F(%ld,%ld)=%13.5lg with Significance Level %9.8lf\n", d1, d2, statistic, signif);
            // Only the first degrees of freedom are stored; d2 appears in the printed line alone.
            SetScalarVariable("%NDFTEST", static_cast<std::int64_t>(d1));
            break;
        }
        case 1: {
            if (!p.ParameterGiven(3)) RaiseErrorHere(Msg::RequiresParameter, "CDF TTEST", "degree1");
            const auto d1 = static_cast<long>(p.ParameterInteger(3));
            // Taken as the level directly, without the doubling done in the normal case.
            signif = TTail(statistic, static_cast<double>(d1));
            if (print) OutputPrintf("t(%ld)=%11.6lg with Significance Level %9.8lf\n", d1, statistic, signif);
            SetScalarVariable("%NDFTEST", static_cast<std::int64_t>(d1));
            break;
        }
        case 2: {
            if (!p.ParameterGiven(3)) RaiseErrorHere(Msg::RequiresParameter, "CDF CHISQR", "degree1");
            const auto d1 = static_cast<long>(p.ParameterInteger(3));
            signif = ChiSquareTail(statistic, static_cast<double>(d1));
            if (print) OutputPrintf("Chi-Squared(%ld)=%14.6lg with Significance Level %9.8lf\n", d1, statistic, signif);
            SetScalarVariable("%NDFTEST", static_cast<std::int64_t>(d1));
            break;
        }
        default: {
            double lower = 0.0, tail = 0.0;
            // Two-sided: for -1.96 the upper tail of 1.96 is about 0.025, giving about 0.05.
            // Without the absolute value a negative statistic would give a level above 1. The sign
            // is kept in the output, and %NDFTEST is left untouched as there are no degrees of
            // freedom.
            NormalCdf(std::fabs(statistic), &lower, &tail);
            signif = 2.0 * tail;
            if (print) OutputPrintf("Normal Statistic = %11.6lg with Significance Level %9.8lf\n", statistic, signif);
            break;
        }
    }
    // Set with or without PRINT, once the level has been computed.
    SetScalarVariable("%CDSTAT", statistic);
    SetScalarVariable("%SIGNIF", signif);
}

}  // namespace

std::span<const InstructionRecord> CoefficientTestInstructionRecords() {
    // Static storage keeps the returned span valid after the function ends.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("EXCLUDE", kExcOptions, "EXCLUDE(options)", InstrExclude),
        MakeInstructionRecord("TEST", kTestOptions, "TEST(options)", InstrTest),
        MakeInstructionRecord("CDF", kCdfOptions, "CDF(options) distribution statistic degree1 degree2", InstrCdf),
    };
    return kRecords;
}
