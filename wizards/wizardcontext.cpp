// The wizards' context, taken on the interpreter thread.
#include "wizards/wizardcontext.h"

#include <cstring>

#include "app/interpreter.h"
#include "core/state.h"
#include "regression/i_instruments.h"
#include "regression/regresults.h"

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
        for (std::int64_t k = 0; last.labels && k < last.regressors; ++k) {
            const char* label = last.labels + k * kTermLabelBytes;
            c.labels.emplace_back(label, strnlen(label, kTermLabelBytes - 1));
        }
        for (std::int64_t k = 0; k < InstrumentCount(); ++k)
            c.instruments.emplace_back(InstrumentTerms()[k].series, InstrumentTerms()[k].lag);
    });
    return c;
}
