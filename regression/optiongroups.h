// The option groups of the estimators, declared once for every instruction that takes
// them, with their readers:
//   - the coefficient covariance: ROBUST, the lag window of LAGS, LWINDOW, LWFORM and DAMP,
//     CLUSTER, and ZUDEP and CENTER of the moment covariance;
//   - the instruments: INSTRUMENTS, the weight matrix WMATRIX (or its inverse IWMATRIX),
//     and for systems MASK and the system weights SW, ISW and SWOUT.
// An instruction joins a group, or the part it takes (WithoutOptions), into its own
// options and reads it through the slots the group's function finds in the joined array:
//     constexpr auto kOptions = JoinOptions(kOwnOptions, kCovarianceGroup);
//     constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
// Which of the options ask for a robust covariance is each estimator's own rule.
#pragma once
#include <cstdint>
#include <span>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "language/instable.h"

class InstructionText;
class InstructionView;
struct CovarianceOptions;
struct RegressionWork;

// The lag windows by LWINDOW's choice number (the window codes of covariance.h); the linear
// estimators also take the two Durbin-Morrison forms.
inline constexpr char kLagWindowChoices[] = "NEWEY BARTLETT DAMPED PARZEN QUADRATIC FLAT PANEL WHITE";
inline constexpr char kLinearLagWindowChoices[] = "NEWEY BARTLETT DAMPED PARZEN QUADRATIC FLAT PANEL WHITE DM1 DM2";

inline constexpr OptionDescriptor kCovarianceGroup[] = {
    {"ROBUST", OptionKind::Switch, 0, nullptr, 0},
    {"LAGS", OptionKind::Real, 0, nullptr, 0, AtLeast(0)},
    {"LWINDOW", OptionKind::Choice, 0, kLagWindowChoices, 0},
    {"LWFORM", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"DAMP", OptionKind::Real, 0, nullptr, 0},
    {"CLUSTER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ZUDEP", OptionKind::Switch, 0, nullptr, 0},
    {"CENTER", OptionKind::Switch, 0, nullptr, 0},
};
// The group without the moment options, as the estimators without instruments take it.
inline constexpr auto kRobustGroup = WithoutOptions(kCovarianceGroup, {"ZUDEP", "CENTER"});
// The linear estimators' forms, with the lag windows DM1 and DM2.
inline constexpr auto kLinearCovarianceGroup = WithOptionChoices(kCovarianceGroup, "LWINDOW", kLinearLagWindowChoices);
inline constexpr auto kLinearRobustGroup = WithOptionChoices(kRobustGroup, "LWINDOW", kLinearLagWindowChoices);

// The covariance group's options in an instruction's array; NoOption for those it lacks.
struct CovarianceSlots {
    SwitchOption robust;
    RealOption lags;
    ChoiceOption window;
    std::int64_t windowDefault;  // the window of an instruction whose field gives none
    ObjectOption form;
    RealOption damp;
    CodeOption cluster;
    SwitchOption zudep;
    SwitchOption center;
};
consteval CovarianceSlots CovarianceOptionSlots(std::span<const OptionDescriptor> options) {
    const OptionRef window = GroupOptionIndex(options, "LWINDOW", OptionKind::Choice);
    return {GroupOptionIndex(options, "ROBUST", OptionKind::Switch),
            GroupOptionIndex(options, "LAGS", OptionKind::Real),
            window,
            window.slot >= 0 ? options[static_cast<std::size_t>(window.slot)].defaultValue : 0,
            GroupOptionIndex(options, "LWFORM", OptionKind::Object),
            GroupOptionIndex(options, "DAMP", OptionKind::Real),
            GroupOptionIndex(options, "CLUSTER", OptionKind::Expression),
            GroupOptionIndex(options, "ZUDEP", OptionKind::Switch),
            GroupOptionIndex(options, "CENTER", OptionKind::Switch)};
}

// CLUSTER evaluated over the range: the cluster of each entry (entries where it is missing
// leave the mask); empty without the option.
EntryArray<double> ClusterValues(const InstructionView& p, const CovarianceSlots& slots, EntryRange& range);
// The lag window into the covariance options (SetCovarianceOptions): LAGS and DAMP when
// given as numbers, the LWINDOW choice (the instruction's default when the field gives
// none), the LWFORM weights; clusters, when not empty, make the covariance clustered.
void ReadCovarianceOptions(const InstructionView& p, const CovarianceSlots& slots, const EntryArray<double>& clusters,
                           const EntryRange& range, CovarianceOptions& options);
// Whether the field gives a lag window: LAGS as a number, LWINDOW or LWFORM.
bool LagWindowGiven(const InstructionView& p, const CovarianceSlots& slots);

// The lag windows as the wizards list them.
enum class LagWindowEntry { Flat, Newey, Parzen, Quadratic, Panel };
// The writer of the group, for the wizards' robust covariance: ROBUST when robustSwitch
// asks for it; then LWINDOW=PANEL for the panel window, else, with lags above 0, LAGS and
// the window other than the flat one (the reader's default with lags).
void WriteCovarianceOptions(InstructionText& text, bool robustSwitch, double lags, LagWindowEntry window);

inline constexpr OptionDescriptor kInstrumentSwitchGroup[] = {
    {"INSTRUMENTS", OptionKind::Switch, 0, nullptr, 0, {}, "INST"},  // the regression wizard writes INST
};
inline constexpr OptionDescriptor kWeightMatrixGroup[] = {
    {"WMATRIX", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"IWMATRIX", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
};
// INSTRUMENTS with the weight matrix, as the single-equation estimators take them.
inline constexpr auto kInstrumentGroup = JoinOptions(kInstrumentSwitchGroup, kWeightMatrixGroup);
inline constexpr OptionDescriptor kSystemWeightGroup[] = {
    {"MASK", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"SW", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"ISW", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"SWOUT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
};
// The instruments of the system estimators: the moment mask and the system weights too.
inline constexpr auto kSystemInstrumentGroup = JoinOptions(kInstrumentGroup, kSystemWeightGroup);

struct InstrumentSlots {
    SwitchOption instruments;
    ObjectOption wmatrix;
    ObjectOption iwmatrix;
    ObjectOption mask;
    ObjectOption sw;
    ObjectOption isw;
    ObjectOption swout;
};
consteval InstrumentSlots InstrumentOptionSlots(std::span<const OptionDescriptor> options) {
    return {GroupOptionIndex(options, "INSTRUMENTS", OptionKind::Switch),
            GroupOptionIndex(options, "WMATRIX", OptionKind::Object),
            GroupOptionIndex(options, "IWMATRIX", OptionKind::Object),
            GroupOptionIndex(options, "MASK", OptionKind::Object),
            GroupOptionIndex(options, "SW", OptionKind::Object),
            GroupOptionIndex(options, "ISW", OptionKind::Object),
            GroupOptionIndex(options, "SWOUT", OptionKind::Object)};
}

// The weight matrix of m moments that WMATRIX gives, or IWMATRIX as its inverse, into the
// work area's W with its rank: the array's data (WMATRIX's when both are given), inverted
// when IWMATRIX is given (warning 1410 names the pivot where it is singular). The errors of
// CheckedData for an array without data or of another shape. False, and the work area
// untouched, when neither is given.
bool LoadWeightMatrix(const InstructionView& p, const InstrumentSlots& slots, RegressionWork& work, std::int64_t m);
