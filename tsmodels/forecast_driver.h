// What the forecasting instructions share in driving the forecast engine: their object
// options, the equation count parameter, and the binding of cards or a model.
#pragma once
#include <cstdint>

#include "core/typeinfo.h"
#include "language/view.h"
#include "tsmodels/forecast.h"

class MATRIX;
class MODEL;
class SERIES;

namespace tsmodels {

// An option naming an array of series for results (RECTANGULAR[SERIES] in the usage);
// null when not given, error 125 for an object of another type.
MATRIX* SeriesArrayOption(const InstructionView& p, ObjectOption k);

// An entry option's value, else the entry of the parameter when given; kNotGiven
// otherwise. The count form reads the parameter as a number.
Entry EntryOptionOrParameter(const InstructionView& p, IntegerOption option, int parameter);
Entry CountOptionOrParameter(const InstructionView& p, IntegerOption option, int parameter);

// The range of the responses of IMPULSE and ERRORS: entries 1 .. N, N from the steps
// option, else parameter 2, else the end of the SMPL range; 403 without, 511 below 0.
void SetResponseRange(ForecastEngine& engine, const InstructionView& p, IntegerOption stepsOption,
                      const char* instruction);

// Parameter 1, the number of equations: 1 when not given, 1502 below 1.
std::int64_t EquationCountParameter(const InstructionView& p);

// The slots from the cards (without a model) or from the model; the members' series
// receive the forecasts.
void BindCardsOrModel(ForecastEngine& engine, const InstructionView& p, MODEL* model, const TypeCode* templ,
                      CardMode mode);

// The solver settings from the ITERS, CVCRIT and DAMP option slots.
void SetSolverOptions(ForecastEngine& engine, const InstructionView& p, IntegerOption itersOpt, RealOption cvcritOpt,
                      RealOption dampOpt);

// The array an output option names: the one given, or a new global variable of the type
// and the name written; null when the option is not given.
MATRIX* OutputArrayOption(const InstructionView& p, ObjectOption k, TypeCode type);

// The series of an output array of series dimensioned to rows x columns; null without one.
SERIES** ResultArray(MATRIX* array, std::int64_t rows, std::int64_t columns);

// Writes the per-entry values over the work range into the series of the array (one per
// equation).
void StoreSeriesValues(ForecastEngine& engine, SERIES* const* targets, std::int64_t count,
                       const std::vector<EntryArray<double>>& values);

}  // namespace tsmodels
