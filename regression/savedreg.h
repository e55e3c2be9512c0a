// Saved copies of the last regression (%REGSAVE, %REGLOAD): a table of copies owned here,
// of which a program holds only checked handles.
#pragma once

// Fills the evaluator's saved-regression hooks and empties the table at each workspace
// reset. Called once at start-up with the regression instructions.
void RegisterSavedRegressions();
