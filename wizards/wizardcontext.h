// What a wizard opens on, taken as a value on the interpreter thread when the wizard
// opens: the calendar and the default length, the last regression's terms, range and
// instruments, the user series with their names and defined ranges, the model variables
// and the last X11 run's settings. The wizard reads these instead of the workspace, which
// a run of typed lines changes on its own thread; the series and models named here are
// the workspace's own, which stay while the wizard is open (no run goes on then: the
// wizard items are grey meanwhile).
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "tsstats/x11.h"

class SERIES;
class MODEL;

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
    // The user series in table order, as the series lists show them: each with its name
    // ("CONSTANT" for series 0, else the label) and defined range (kNotGiven ends when it
    // holds no data).
    struct Listed {
        SERIES* series = nullptr;
        std::int64_t number = 0;
        std::string name;
        Entry first = kNotGiven, last = kNotGiven;
    };
    std::vector<Listed> series;
    // The model variables in name order: each with its name and the range it was last
    // estimated over (0 ends for none).
    struct ListedModel {
        MODEL* model = nullptr;
        std::string name;
        Entry rangeStart = 0, rangeEnd = 0;
    };
    std::vector<ListedModel> models;
    // The settings of the last X11 run.
    x11::LastSettings lastX11;

    // The position of a series among the listed ones (from 0; -1 when it is not listed).
    std::int64_t SeriesIndex(const SERIES* s) const;
    // The listed series and model at a position (null outside the list).
    const Listed* SeriesAt(std::int64_t position) const;
    const ListedModel* ModelAt(std::int64_t position) const;
};

// Takes the context on the interpreter thread and waits for it (GUI thread); before the
// interpreter thread starts it is taken at once. taken, when given, receives the thread
// that took it.
WizardContext TakeWizardContext(std::thread::id* taken = nullptr);
