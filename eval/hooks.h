// Calls from the evaluator up into the command language (and, for the built-in functions
// that read the last regression, the instruments and regressor lists, the estimators).
//
// The evaluator links nothing above it. The command language fills this table at start-up
// with the services that run functions written in the language. Until then a
// user-function call gives 302.
#pragma once
#include <cstdint>

#include "eval/evaluator.h"

class EObject;
class EQUATION;
class TextSource;

struct EvalHooks {
    // Runs a user function's block (its frame bound); returns when the function returns.
    void (*runFunction)(Word* header);
    // A new object of an array type in the current temporary level.
    EObject* (*createObject)(Word type);
    // The reference type of a scalar type.
    Word (*referenceType)(Word type);
    // Saved copies of the last regression, kept by the regression code (%REGSAVE,
    // %REGLOAD): save writes the 84 words that name a new copy (zeroed on entry); restore
    // makes the copy the words name the last regression again, false when they name none.
    void (*saveRegression)(std::int64_t* words);
    bool (*restoreRegression)(const std::int64_t* words);
    // The first and last entry of the last regression's range (%REGSTART, %REGEND).
    void (*regressionRange)(std::int64_t* start, std::int64_t* end);
    // %CHOICE: the number (from 1) of the choice of the option being parsed that a text
    // names, 0 when none does. Null: 0.
    int (*matchOptionChoice)(const char* text);
    // Parameter sets, filled by the estimation code: the values of a set's parameters,
    // storing values into them (the values are the result), and their labels, each into a
    // new temporary vector.
    EObject* (*peekParameters)(EObject* set);
    EObject* (*pokeParameters)(EObject* set, EObject* values);
    EObject* (*parameterLabels)(EObject* set);
    // Binds a set's scalar parameters to n values: when the set has exactly n of them
    // they take the values (the dependent assignments run) and cells receives their n
    // addresses. Returns the set's number of parameters.
    std::int64_t (*bindParameterCells)(EObject* set, const double* values, std::int64_t n, double** cells);
    // Shows a parameter set as a report (DISPLAY).
    void (*showParameterSet)(EObject* set);
    // Empties a parameter set, and appends the members of one set to another (the
    // parameter-set operators + and =).
    void (*clearParameterSet)(EObject* set);
    void (*appendParameterSet)(EObject* destination, EObject* source);
    // The last regression as a temporary equation (terms, coefficients, dependent
    // variable, variance), for the equation functions given equation 0; null when there
    // is none.
    const EQUATION* (*lastRegressionEquation)();
    // The current instruments as the terms of a temporary equation (no coefficients), in
    // their order; null when none are set.
    const EQUATION* (*instrumentEquation)();
    // Expands an encoded regressor list of count items into the series numbers and lags
    // of its terms (both null: only counted) and returns the number of terms; the errors
    // of a malformed list are raised.
    std::int64_t (*expandRegressorList)(const std::int64_t* items, std::int64_t count, std::int64_t* series,
                                        std::int64_t* lags);
    // Sets a reserved INTEGER variable (such as %NDFTEST) of the language.
    void (*setIntegerVariable)(const char* name, std::int64_t value);
};
EvalHooks& EvaluatorHooks();
