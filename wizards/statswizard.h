// The statistics wizards of one series: basic statistics, extreme values and
// autocorrelations (STATISTICS, EXTREMUM, CORRELATE), moving-window statistics (MVSTATS), the
// nonparametric regression (NPREG) and the kernel density (DENSITY) with the graphs of
// their results, which share their remembered choices.
#pragma once
#include "framework/dialogtable.h"

// Statistics > Univariate Statistics.
void RunStatsDialog();
// Data/Graphics > Moving Window Statistics.
void RunMVStatsDialog();
// Statistics > Nonparametric Regression.
void RunNPRegDialog();
// Statistics > (Kernel) Density Estimation.
void RunDensityDialog();

// The dialogs' tables (built once).
const dlg::DialogTable& StatsDialogTable();
const dlg::DialogTable& MVStatsDialogTable();
const dlg::DialogTable& NPRegDialogTable();
const dlg::DialogTable& DensityDialogTable();

// The remembered choices back at their first values (a test's fresh start); the warning
// about no operation ticked, given once a run, stays given.
void ResetStatsWizardChoices();
