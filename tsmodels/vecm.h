// The error-correction form of a vector autoregression, estimated by least squares in
// first differences: the lagged differences of every variable, the deterministic terms
// and the error-correction terms (the relations one entry back) explain each variable's
// difference.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "tsmodels/var_system.h"

class EQUATION;
class SERIES;

struct VecmDesign {
    struct Column {
        int kind = 0;  // 1 a lagged difference, 2 an error-correction term, 3 a plain term
        SERIES* series = nullptr;  // kinds 1 and 3 (null: the constant)
        Entry lag = 0;
        std::int64_t variable = 0;  // kind 1, from 0
        const EQUATION* relation = nullptr;  // kind 2, rewritten in the system's variables
    };
    std::vector<Column> columns;
    std::vector<const EQUATION*> relations;
    std::vector<char> labels;  // kTermLabelBytes each
    std::vector<double> P;     // (X'X)^-1, shared by every equation
    long rank = 0;
};

// The columns, the common range (narrowed and masked for every difference, deterministic
// term and relation term) and the inverse cross products.
VecmDesign BuildVecmDesign(const SystemDefinition& s, EntryRange& range, const void* smpl);
// Equation i's fit of its first difference.
EquationFit FitVecmEquation(const SystemDefinition& s, const VecmDesign& d, std::int64_t i, const EntryRange& range);
// Equation i becomes the differenced equation: difference, deterministic and
// error-correction terms by their codes.
void RewriteVecmEquation(const SystemDefinition& s, const VecmDesign& d, std::int64_t i);
// %VECMALPHA (the loadings, the error-correction coefficients of every equation) and
// %VECMPI = %VECMALPHA B', B the relations' coefficients on the variables.
void PublishVecmMatrices(const SystemDefinition& s, const VecmDesign& d);
