// NLPAR: changes the optimiser settings that every nonlinear estimation starts from. Each
// option given replaces its setting; the others stay. Values outside what the engine can
// work with are refused, and a refused NLPAR changes nothing.
#include "nonlinear/i_nlpar.h"

#include "nonlinear/registration.h"

#include <cstdint>

#include "core/errors.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "language/instable.h"
#include "language/view.h"
#include "nonlinear/optimizer.h"
#include "nonlinear/optiongroups.h"

namespace {

// Runs one instruction that edits the shared optimiser settings, and holds the range checks on
// them. The option table ties each option to a typed slot; the handler copies the current
// settings, overlays the options given, checks the result and only then writes the copy back.
// Integers are checked twice, first at 64 bits and again with the whole structure. Both checks
// have external linkage, and the record function at the end hands the instruction table its entry.
const char kUsage[] = "NLPAR(options)";

// The order of words in a Choice matters: the handler stores the position counted from 1, so SIM
// SHR BES DOU give 1 to 4. Reordering a list changes what the engine receives.
constexpr OptionDescriptor kOwnOptions[] = {
    {"CRI", OptionKind::Choice, 0, "COE VAL", 1},
    {"ALPHA", OptionKind::Real, 0, nullptr, 0},
    {"DEL", OptionKind::Real, 0, nullptr, 0},
    {"CRO", OptionKind::Real, 0, nullptr, 0},
    {"SCA", OptionKind::Real, 0, nullptr, 0},
    {"MUT", OptionKind::Choice, 0, "SIM SHR BES DOU", 2},
    {"POP", OptionKind::Integer, 0, nullptr, 0},
    {"EXACTLINE", OptionKind::Switch, 0, nullptr, 0},
    {"MAR", OptionKind::Switch, 0, nullptr, 0},
    {"JIG", OptionKind::Integer, 0, nullptr, 30},
    {"THE", OptionKind::Real, 0, nullptr, 0},
    {"DER", OptionKind::Choice, 0, "FIR SEC FOU", 1},
    {"PEN", OptionKind::Real, 0, nullptr, 0},
};
// CVCRIT and SUBITERATIONS are the estimators' own options. NLPAR reads them otherwise: a
// setting changes only when its option is given, and a missing CVCRIT is refused rather
// than passed over.
constexpr auto kOptions =
    JoinOptions(kOwnOptions, WithoutOptions(kOptimizerGroup, {"PRINT", "VCV", "ITERATIONS", "TRACE", "PITERS"}));
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
// Slots are looked up in the joined table, not in kOwnOptions, because that is the table the
// instruction is registered with.
constexpr auto kOptCri = OptionIndex(kOptions, "CRI");
constexpr auto kOptAlpha = OptionIndex(kOptions, "ALPHA");
constexpr auto kOptDel = OptionIndex(kOptions, "DEL");
constexpr auto kOptCro = OptionIndex(kOptions, "CRO");
constexpr auto kOptSca = OptionIndex(kOptions, "SCA");
constexpr auto kOptMut = OptionIndex(kOptions, "MUT");
constexpr auto kOptPop = OptionIndex(kOptions, "POP");
constexpr auto kOptExact = OptionIndex(kOptions, "EXACTLINE");
constexpr auto kOptMar = OptionIndex(kOptions, "MAR");
constexpr auto kOptJig = OptionIndex(kOptions, "JIG");
constexpr auto kOptThe = OptionIndex(kOptions, "THE");
constexpr auto kOptDer = OptionIndex(kOptions, "DER");
constexpr auto kOptPen = OptionIndex(kOptions, "PEN");

void InstrNlpar() {
    const InstructionView p;
    // A working copy: an error raised before the last line leaves the shared settings untouched.
    OptimizerSettings s = TheOptimizerSettings();
    // A missing value given by the user is copied too, so that the range check refuses it.
    auto real = [&p](RealOption k, double& field) {
        if (p.OptionGiven(k) && p.OptionReal(k)) field = *p.OptionReal(k);
    };
    auto integer = [&p](NumberOption k, std::int64_t& field) {
        if (p.OptionGiven(k) && p.OptionInteger(k) != kIntegerNotGiven) field = p.OptionInteger(k);
    };
    // The offset shifts the word's position to the numbering of the field; a position of 0 or less
    // leaves the field alone.
    auto choice = [&p](NumberOption k, std::int32_t& field, std::int32_t offset) {
        if (p.OptionGiven(k) && p.OptionInteger(k) > 0) field = static_cast<std::int32_t>(p.OptionInteger(k)) + offset;
    };
    // Without the OptionGiven test, an absent switch would overwrite the current setting.
    auto flag = [&p](SwitchOption k, std::int32_t& field) {
        if (p.OptionGiven(k)) field = p.Switch(k) ? 1 : 0;
    };
    // Integers are read at full width and checked before they are narrowed.
    std::int64_t sub = s.subIterLimit, pop = s.populate, jig = s.jiggle;
    // The offset of -1 makes this a 0/1 field: COE is 1 and becomes 0, VAL is 2 and becomes 1.
    choice(kOptCri, s.criterionOnValue, -1);
    real(kOptimizer.cvcrit, s.cvCrit);
    integer(kOptimizer.subiterations, sub);
    real(kOptAlpha, s.alpha);
    real(kOptDel, s.delta);
    real(kOptCro, s.cross);
    real(kOptSca, s.scale);
    choice(kOptMut, s.mutate, 0);
    integer(kOptPop, pop);
    flag(kOptExact, s.exactLine);
    flag(kOptMar, s.marquardt);
    integer(kOptJig, jig);
    real(kOptThe, s.theta);
    choice(kOptDer, s.derives, 0);
    real(kOptPen, s.penalty);
    // Must come before the casts: 4294967297 would narrow to 1 and pass a later check.
    CheckIntegerSettings(sub, pop, jig);
    s.subIterLimit = static_cast<std::int32_t>(sub);
    s.populate = static_cast<std::int32_t>(pop);
    s.jiggle = jig;
    CheckOptimizerSettings(s);
    TheOptimizerSettings() = s;
}

}  // namespace

void CheckOptimizerSettings(const OptimizerSettings& s) {
    // An open bound excludes the limit itself, a closed one admits it. The condition is the text
    // shown in the error.
    struct RealRule {
        const char* name;
        double value;
        double low, high;
        bool lowOpen, highOpen;
        const char* condition;
    };
    const RealRule reals[] = {
        {"CVCRIT", s.cvCrit, 0.0, 1e300, true, false, ">0"},
        {"ALPHA", s.alpha, 0.0, 1.0, false, true, ">=0 and <1"},
        {"DEL", s.delta, 0.0, 0.5, true, true, ">0 and <0.5"},
        {"CRO", s.cross, 0.0, 1.0, false, false, ">=0 and <=1"},
        {"SCA", s.scale, 0.0, 1e300, true, false, ">0"},
        {"THE", s.theta, 0.0, 1.0, false, true, ">=0 and <1"},
        {"PEN", s.penalty, 0.0, 1e300, true, false, ">0"},
    };
    for (const RealRule& r : reals) {
        // DEL=0.5 fails because its upper bound is open (0.5 < 0.5 is false), while ALPHA=0 passes
        // on its closed lower bound.
        const bool ok = IsValidValue(r.value) && (r.lowOpen ? r.value > r.low : r.value >= r.low) &&
                        (r.highOpen ? r.value < r.high : r.value <= r.high);
        if (!ok) RaiseErrorHere(Msg::RealValueNotAllowed, r.name, r.value, r.condition);
    }
    CheckIntegerSettings(s.subIterLimit, s.populate, s.jiggle);
}

// Takes 64-bit values so that callers can check before narrowing.
void CheckIntegerSettings(std::int64_t subIterations, std::int64_t populate, std::int64_t jiggle) {
    struct IntegerRule {
        const char* name;
        std::int64_t value;
        std::int64_t low, high;
    };
    constexpr std::int64_t kInt32Max = 2147483647;
    const IntegerRule integers[] = {
        {"SUBITERATIONS", subIterations, 1, kInt32Max},
        {"POP", populate, 1, kInt32Max},
        {"JIG", jiggle, 0, kInt32Max},
    };
    // Both bounds are inclusive: JIG=0 passes, POP=0 is refused. The first failure in table order
    // is the one reported.
    for (const IntegerRule& r : integers)
        if (r.value < r.low || r.value > r.high) RaiseErrorHere(Msg::OutsideBounds, r.name, r.value, r.low, r.high);
}

std::span<const InstructionRecord> NlparInstructionRecords() {
    // Static storage keeps the returned span valid after the function returns.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("NLPAR", kOptions, kUsage, InstrNlpar),
    };
    return kRecords;
}
