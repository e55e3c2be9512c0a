/*
 * Turns an instruction's options and parameters into settings on a ForecastEngine, and carries
 * results back out to series and arrays. The range has to be set before the equations are bound,
 * because the cards are read against engine.forecastStart. The output helpers use null for a
 * result that was not requested, so a handler can pass an absent array through ResultArray to
 * StoreSeriesValues, which then does nothing.
 */
#include "tsmodels/forecast_driver.h"

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_15xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "language/symbols.h"
#include "language/variables.h"

namespace tsmodels {

// The option wins, and the parameter is read only when the option is absent. kNotGiven comes back
// when neither is present, leaving the default or the error to the caller.
Entry EntryOptionOrParameter(const InstructionView& p, IntegerOption option, int parameter) {
    const Entry value = OptionEntry(p, option);
    if (value != kNotGiven) return value;
    return p.ParameterGiven(parameter) ? p.EntryParameter(parameter) : kNotGiven;
}

// Same precedence as EntryOptionOrParameter, but the parameter is read as a plain integer because
// it is a count, not an entry.
Entry CountOptionOrParameter(const InstructionView& p, IntegerOption option, int parameter) {
    const Entry value = OptionEntry(p, option);
    if (value != kNotGiven) return value;
    return p.ParameterGiven(parameter) ? p.ParameterInteger(parameter) : kNotGiven;
}

void SetResponseRange(ForecastEngine& engine, const InstructionView& p, IntegerOption stepsOption,
                      const char* instruction) {
    Entry steps = CountOptionOrParameter(p, stepsOption, 2);
    // The work range starts at entry 1, so the sample's end serves directly as the count: a sample
    // ending at entry 24 gives 24 steps, wherever it begins.
    if (steps == kNotGiven && TheWorkspace().sampleInForce.load()) steps = TheWorkspace().sample.end;
    if (steps == kNotGiven) RaiseErrorHere(Msg::RequiresParameter, instruction, "TO or STEPS option or steps parameter");
    // Zero passes and gives the empty range 1 to 0, for which StoreSeriesValues writes nothing.
    if (steps < 0) RaiseErrorHere(Msg::RangeToRunsBackwards, 1L, static_cast<long>(steps));
    CheckForecastSteps("STEPS", steps);
    engine.forecastStart = 1;
    engine.workRange.start = 1;
    engine.workRange.end = steps;
    engine.steps = steps;
    engine.skip = 0;
}

std::int64_t EquationCountParameter(const InstructionView& p) {
    if (!p.ParameterGiven(1)) return 1;
    const std::int64_t n = p.ParameterInteger(1);
    if (n < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "equations", static_cast<long>(n), ">0");
    return n;
}

void BindCardsOrModel(ForecastEngine& engine, const InstructionView& p, MODEL* model, const TypeCode* templ,
                      CardMode mode) {
    // Set before the branch because BindModel takes its model from the engine, not from an
    // argument.
    engine.model = model;
    if (model) {
        engine.BindModel(true);
        return;
    }
    engine.equationCount = EquationCountParameter(p);
    engine.ReadCards(templ, mode, engine.forecastStart);
}

void SetSolverOptions(ForecastEngine& engine, const InstructionView& p, IntegerOption itersOpt, RealOption cvcritOpt,
                      RealOption dampOpt) {
    const std::int64_t iters = p.OptionGiven(itersOpt) ? p.OptionInteger(itersOpt) : 50;
    engine.SetSolver(iters, p.OptionGiven(cvcritOpt) ? p.OptionReal(cvcritOpt) : nullptr,
                     p.OptionGiven(dampOpt) ? p.OptionReal(dampOpt) : nullptr);
}

MATRIX* OutputArrayOption(const InstructionView& p, ObjectOption k, TypeCode type) {
    if (!p.OptionGiven(k)) return nullptr;
    if (auto* m = p.OptionObject<MATRIX>(k)) return m;
    const char* name = p.OptionObjectName(k);
    if (!name || !*name) return nullptr;
    // The permanent pool and global scope let the new array outlive the instruction, unlike the
    // engine's temporary storage.
    auto* m = static_cast<MATRIX*>(CreateObjectOfType(type, kPoolPermanent));
    DeclareSymbol(name, kSymbolVariable, type, m, kScopeGlobal);
    return m;
}

MATRIX* SeriesArrayOption(const InstructionView& p, ObjectOption k) {
    EObject* object = p.ExistingObject(k);
    if (!object) return nullptr;
    const TypeCode type = object->TypeCode();
    const int kind = KindOf(type);
    // Both the array's own kind and its element kind must fit, so an array of reals is refused
    // just as a single series is.
    if (kind < kKindVector || kind > kKindMatrix || KindOf(ElementOf(type)) != kKindSeries) {
        char have[48], wanted[48];
        FormatTypeName(type, have, sizeof have);
        FormatTypeName(InternTypeCode(kKindRectangular, kTypeSeriesReal, 0), wanted, sizeof wanted);
        RaiseErrorHere(Msg::WrongKindOfObject, p.OptionObjectName(k), WithArticle(have).c_str(), WithArticle(wanted).c_str());
    }
    return static_cast<MATRIX*>(object);
}

SERIES** ResultArray(MATRIX* array, std::int64_t rows, std::int64_t columns) {
    return array ? ArrayElementPointers(array, rows, columns) : nullptr;
}

void StoreSeriesValues(ForecastEngine& engine, SERIES* const* targets, std::int64_t count,
                       const std::vector<EntryArray<double>>& values) {
    if (!targets || engine.steps <= 0) return;
    EntryRange r;
    r.start = engine.workRange.start;
    r.end = engine.workRange.end;
    // The shorter of the two lists sets the limit: with count 3 and two value arrays, the third
    // target is left untouched.
    for (std::int64_t i = 0; i < count && i < static_cast<std::int64_t>(values.size()); ++i) {
        if (!targets[i]) continue;
        EntryArray<double> out = PrepareSeriesForWriting(targets[i], r);
        if (out.empty()) AbandonInstruction();
        // Values are indexed by work entry, not from zero, so both sides use the same t with no
        // offset.
        for (Entry t = r.start; t <= r.end; ++t) out[t] = values[static_cast<std::size_t>(i)][t];
    }
}

}  // namespace tsmodels
