// The wizards' context, taken on the interpreter thread.
#include "wizards/wizardcontext.h"

#include <cstring>

#include "app/interpreter.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "regression/i_instruments.h"
#include "regression/regresults.h"
#include "wizards/wizardbase.h"

// Copies what a wizard needs from the workspace into one value, inside a single closure run on the
// interpreter thread. The closure fills the local context by reference, which works because the
// call returns only when the closure is done. Afterwards SeriesIndex turns a series pointer into a
// list position, and SeriesAt and ModelAt turn positions back into entries.
WizardContext TakeWizardContext(std::thread::id* taken) {
    WizardContext c;
    RunOnInterpreterAndWait([&] {
        if (taken) *taken = std::this_thread::get_id();
        const Workspace& w = TheWorkspace();
        c.calendar = w.calendar;
        c.defaultLength = w.defaultLength.load();
        c.sampleInForce = w.sampleInForce.load() != 0;
        c.sampleStart = w.sample.start;
        c.sampleEnd = w.sample.end;
        ApplyRangeDefaultsPair(c.defaultStart, c.defaultEnd);
        const RegResults& last = LastRegression();
        c.lastFlags = last.flags;
        c.lastStart = last.range.start;
        c.lastEnd = last.range.end;
        c.dependent = last.dependent;
        c.hasTerms = last.terms != nullptr;
        if (last.dependent) c.dependentName = last.dependent->Name();
        for (std::int64_t k = 0; last.terms && k < last.regressors; ++k)
            c.regressors.emplace_back(last.terms[k].series, last.terms[k].lag);
        // Labels lie in slots of kTermLabelBytes, so label 2 starts at 2 * kTermLabelBytes. The
        // strnlen bound stops a slot without a terminator from running into the next one.
        for (std::int64_t k = 0; last.labels && k < last.regressors; ++k) {
            const char* label = last.labels + k * kTermLabelBytes;
            c.labels.emplace_back(label, strnlen(label, kTermLabelBytes - 1));
        }
        for (std::int64_t k = 0; k < InstrumentCount(); ++k)
            c.instruments.emplace_back(InstrumentTerms()[k].series, InstrumentTerms()[k].lag);
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) {
            WizardContext::Listed& listed = c.series.emplace_back();
            listed.series = s;
            listed.number = s->number;
            listed.name = WizardSeriesName(s);
            SeriesDefinedRange(s, listed.first, listed.last);
        }
        std::string name;
        // The one string is refilled on each pass; push_back copies it into the entry first.
        for (std::int64_t n = 0; MODEL* model = NthModel(n, &name); ++n)
            c.models.push_back({model, name, model->rangeStart, model->rangeEnd});
        c.lastX11 = x11::LastRunSettings();
    });
    return c;
}

std::int64_t WizardContext::SeriesIndex(const SERIES* s) const {
    // Pointers are compared but not followed, and a null series skips the loop and gives -1.
    for (std::size_t i = 0; s && i < series.size(); ++i)
        if (series[i].series == s) return static_cast<std::int64_t>(i);
    return -1;
}

const WizardContext::Listed* WizardContext::SeriesAt(std::int64_t position) const {
    // The sign is tested before the cast to size_t, so the -1 of a failed SeriesIndex gives null
    // here instead of a huge index.
    if (position < 0 || position >= static_cast<std::int64_t>(series.size())) return nullptr;
    return &series[static_cast<std::size_t>(position)];
}

const WizardContext::ListedModel* WizardContext::ModelAt(std::int64_t position) const {
    if (position < 0 || position >= static_cast<std::int64_t>(models.size())) return nullptr;
    return &models[static_cast<std::size_t>(position)];
}
