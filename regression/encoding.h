// Encoded regressors: series built as weighted sums of regressor terms, each carrying
// the terms and weights it combines, so that an estimate on them can be restated in the
// underlying terms (RegResults::UnravelEncodedTerms).
#pragma once
#include <cstdint>
#include <vector>

#include "sources/linreg/linreg.h"

class SERIES;
struct RegResults;

struct SeriesEncoding {
    std::vector<RegressorTerm> terms;
    std::vector<double> weights;
    // The series was created by the encoding instruction itself (its SCRATCH option).
    bool created = false;
};

// Gives the series a new encoding, replacing (and freeing) any it had.
void AttachEncoding(SERIES* series, const RegressorTerm* terms, const double* weights, std::int64_t n, bool created);
// Drops the encodings of every live series of the series table. The series the encoding
// instruction created are released too, except those the last regression still uses.
void ClearEncodings();

// The report side of an estimate on encoded regressors: after its statistics are made,
// the coefficients are restated in the underlying terms (UnravelEncodedTerms) and the
// labels made again; the degrees of freedom stay those of the fit, the adjustment taking
// up the added coefficients.
void RestateInUnderlyingTerms(RegResults& r);
