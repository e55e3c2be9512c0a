// The graph wizards of the Data/Graphics menu: Graph writes a time-series GRAPH of base
// and overlay series, Scatter (X-Y) Graph a SCATTER of base and overlay X-Y pairs, each
// with one supplementary card per series or pair, their labels, key and axes chosen on
// four folder tabs.
#pragma once
#include "platform/gui/dialogtemplate.h"

// Data/Graphics > Graph.
void RunGraphDialog();
// Data/Graphics > Scatter (X-Y) Graph.
void RunScatterDialog();

// The dialogs' templates (built once).
const plat::DialogTemplate& GraphDialogTemplate();
const plat::DialogTemplate& ScatterDialogTemplate();

// The remembered choices back at their first values (a test's fresh start).
void ResetGraphWizardChoices();
