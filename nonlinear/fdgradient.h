// The gradient of an objective by forward differences with an absolute step, for
// estimators that have nothing but function values.
#pragma once
#include "nonlinear/optimizer.h"

// The gradient at xNew into the state's gradient: element i from the objective at xNew
// with coordinate i moved by 1e-6, every coordinate measured from xNew itself. A missing
// value gives a zero element. With diagonal set, hinv (packed, otherwise untouched)
// receives the inverses of the second differences on its diagonal (0 where there is
// none) and zeros elsewhere.
void ForwardDifferenceGradient(OptimizerState& state, ObjectiveFn objective, void* context, bool diagonal);
