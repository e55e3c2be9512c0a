// Data > Trend/Seasonals/Dummies: a new series made as a time trend, seasonal dummies, a
// dummy that is 1.0 between two dates, or standard normal draws, written as SET (or
// SEASONAL for the seasonal dummies) into the input window.
#pragma once
#include <string>

// The dialog "Data Creation".
void RunCreateDialog();

// The kinds of series the dialog makes, in the order of its "As" list.
enum CreateKind { kCreateTrend, kCreateSeasonal, kCreateDummy, kCreateRandom };
// The formula of SET for a kind; for a dummy the date labels of its first and last 1.0
// values (empty: open-ended on that side).
std::string CreateFormula(CreateKind kind, const std::string& first, const std::string& last);
