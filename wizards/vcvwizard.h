// Statistics > Covariance Matrix: the covariance matrix of a list of series, written as
// a VCV instruction with its supplementary card.
#pragma once

#include "framework/dialog.h"

void RunVCVDialog();
