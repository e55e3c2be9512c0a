// The wizards' part of the window state: each wizard's remembered choices, the series and
// series lists remembered across wizards, and the names and file the pick lists keep.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/gui/statepart.h"

class SERIES;

struct WizardState {
    // Each wizard's choices, one struct per wizard keyed by its type: made with the
    // wizard's defaults the first time it opens, kept for the whole run (the workspace
    // reset leaves them), changed only by the wizard's OK.
    std::map<std::type_index, std::shared_ptr<void>> choices;

    // The series last chosen in a wizard that remembers its series (null at start and
    // after every workspace reset). It is only ever compared with the listed series,
    // never followed: a freed series simply stops matching.
    SERIES* lastSeries = nullptr;
    // The series numbers of the last series list picked (emptied by the workspace reset).
    std::vector<std::int64_t> lastSeriesList;
    // The names of the last "Series Name(s)" list, read by the data wizard.
    std::vector<std::string> seriesNames;
    // The last file opened in a window, offered by the descriptor-file pick.
    std::string lastOpenedFilePath;
    // The lines an expression's compile error prints, collected for one alert.
    std::string compileComplaint;
};

inline WizardState& TheWizardState() { return StatePart<WizardState>::Get(); }

// A wizard's remembered choices (Choices is the wizard's own struct, its members
// initialised to the defaults of a first opening).
template <class Choices>
Choices& RememberedChoices() {
    std::shared_ptr<void>& kept = TheWizardState().choices[std::type_index(typeid(Choices))];
    if (!kept) kept = std::make_shared<Choices>();
    return *static_cast<Choices*>(kept.get());
}
