// What a wizard opens on, taken as a value on the interpreter thread when the wizard
// opens: the calendar and the default length, and the last regression's terms, range and
// instruments. The wizard reads these instead of the workspace, which a run of typed lines
// changes on its own thread; the series named here are the workspace's own, which stay
// while the wizard is open (no run goes on then: the wizard items are grey meanwhile).
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"

class SERIES;

struct WizardContext {
    using Terms = std::vector<std::pair<SERIES*, std::int64_t>>;

    CalendarInfo calendar;
    Entry defaultLength = kNotGiven;  // kNotGiven while no instruction set one
    // The SMPL range when one is in force, and the default range (kNotGiven ends where
    // there is none).
    bool sampleInForce = false;
    Entry sampleStart = kNotGiven, sampleEnd = kNotGiven;
    Entry defaultStart = kNotGiven, defaultEnd = kNotGiven;
    // The last regression: its flags (kResult...), range, dependent series and name, its
    // regressors and their labels, and the instruments kept with it.
    int lastFlags = 0;
    Entry lastStart = 0, lastEnd = 0;
    SERIES* dependent = nullptr;
    std::string dependentName;
    bool hasTerms = false;  // the regression kept its terms
    Terms regressors;
    std::vector<std::string> labels;
    Terms instruments;
};

// Takes the context on the interpreter thread and waits for it (GUI thread); before the
// interpreter thread starts it is taken at once. taken, when given, receives the thread
// that took it.
WizardContext TakeWizardContext(std::thread::id* taken = nullptr);
