// The forecast wizards of the Time Series menu: VAR (Forecast/Analyze), which writes a
// FORECAST, IMPULSE, ERRORS, SIMULATE or HISTORY instruction for a model of the
// workspace, and Single-Equation Forecasts, which writes UFORECAST for a named equation
// or the last regression.
#pragma once

void RunVARForecastDialog();
void RunUForecastDialog();
