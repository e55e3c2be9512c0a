// The input window as the place the wizards write their instruction text.
#pragma once

class VoskTextDocument;
class InsertionTarget;

// The wizards write into the input window of the moment (none while there is none).
void InstallWizardTarget();
// The target over one text window (the tests use it on theirs).
InsertionTarget* WizardTargetFor(VoskTextDocument* window);
