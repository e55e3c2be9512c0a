// Start-up of the numeric library: fills the core's hooks into it.
#pragma once

void InitializeNumerics();
