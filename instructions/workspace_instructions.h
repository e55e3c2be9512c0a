// Registration of the workspace instructions (ALLOCATE, SEED) with the dispatcher; the
// program calls it once at start-up.
#pragma once

void RegisterWorkspaceInstructions();
