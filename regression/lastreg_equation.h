// Equations and formulas defined from a regression result. Kept apart from the results
// record because equations describe their terms with their own term record.
#pragma once
#include <cstdint>
#include <vector>

#include "sources/linreg/linreg.h"

class SERIES;
class EQUATION;
class FRML;

// The equation gets n terms {series[i], lags[i]} with the coefficients, the dependent
// series, the residuals (values at entries start..end, or none) as its own series and the
// variance; a formula attached to it is rebuilt as the linear combination.
void DefineEquationFromParts(EQUATION* equation, std::int64_t n, SERIES* const* series, const std::int64_t* lags,
                             const double* coefficients, SERIES* dependent, const double* residuals,
                             std::int64_t start, std::int64_t end, double variance);
// The formula becomes the sum of coefficient times term, with the dependent series and
// the variance.
void DefineLinearFormula(FRML* formula, std::int64_t n, SERIES* const* series, const std::int64_t* lags,
                         const double* coefficients, SERIES* dependent, double variance);
// The terms of a defined equation (n = its term count; -1 when it is not defined) into
// series and lags (arrays of at least n), and its dependent series.
std::int64_t EquationTermCount(const EQUATION* equation);
void EquationTermsAsSeries(const EQUATION* equation, SERIES** series, std::int64_t* lags);
SERIES* EquationDependent(const EQUATION* equation);
// The terms of a defined equation as regressor terms; error 803 when it is not defined.
std::vector<RegressorTerm> EquationRegressorTerms(const EQUATION* equation);
const char* EquationName(const EQUATION* equation);
