// What the data formats install at start-up: the step of the workspace reset that drops
// the data file being edited.
#include "core/workspace.h"
#include "formats/dataexchange.h"
#include "formats/dedit.h"

void RegisterDataFormats() {
    RegisterWorkspaceReset(kResetDataEditing, DeditReset);
}
