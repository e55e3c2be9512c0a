// Data/Graphics > Filter/Smooth: a moving-average filter (centred, n x m, Henderson,
// Spencer, lagging, or typed weights), the Hodrick-Prescott filter, or the removal of a
// least-squares trend and seasonal, written as one FILTER instruction.
#pragma once

#include "framework/dialog.h"

void RunFilterDialog();
