// The cross-moment store: the cross-product matrix that CMOM keeps (bound to %CMOM), its
// variables, their means, and the sample it was formed over, from which LINREG(CMOM)
// estimates later without reading the data again.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "sources/linreg/linreg.h"

struct CmomStore {
    bool defined = false;  // a CMOM has set up the store
    bool kept = false;     // the matrix holds raw cross products of the store's variables
    std::int64_t d = 0;
    std::int64_t observations = 0;
    std::int64_t capacity = 0;
    double* matrix = nullptr;  // packed d x d, permanent
    std::vector<RegressorTerm> terms;
    std::vector<double> means;
    // The sample of the matrix: its ends, which entries were used, SPREAD and WEIGHT.
    Entry start = 0, end = -1;
    std::vector<unsigned char> used;
    std::vector<double> spread, weight;
};

CmomStore& TheCmomStore();
// Room for a d x d matrix (grown, never shrunk), bound to %CMOM with %NCMOM = d.
double* PrepareCmomMatrix(std::int64_t d);
// Keeps the range's mask, SPREAD and WEIGHT values with the store.
void KeepCmomSample(const EntryRange& range);
// The kept sample as a range (mask, SPREAD and WEIGHT in temporary memory).
EntryRange CmomSampleRange();
// Drops the store (the workspace reset, which frees the permanent memory).
void ResetCmomStore();
// Frees the matrix and drops the store; %CMOM becomes empty and %NCMOM 0.
void ReleaseCmomStore();

class SERIES;
// Least squares from the store: X'X of the terms and X'y of the dependent variable taken
// from the stored matrix (error 1405 with the label of a term it does not hold), the
// inverse into inverse (packed), X'y into xy and the coefficients into b. Returns the rank.
std::int64_t CmomLeastSquares(double* inverse, double* xy, double* b, const RegressorTerm* terms, std::int64_t n,
                              const SERIES* dependent);
