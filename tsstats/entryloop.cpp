/*
 * Publishes the loop's entry and panel guard through shared state, restored when the scope ends;
 * EvaluateReal reads code's value at whichever entry was last published.
 */
#include "tsstats/entryloop.h"

#include "core/missing.h"
#include "core/series.h"
#include "eval/evaluator.h"

namespace tsstats {

EntryLoopScope::EntryLoopScope(bool panelGuard)
    : savedEntry_(CurrentEntry), savedGuard_(PanelLagGuard), entry_(CurrentEntry) {
    PanelLagGuard = panelGuard ? 1 : 0;
}

EntryLoopScope::~EntryLoopScope() {
    // Nested scopes must end innermost first, since each restores what it found.
    CurrentEntry = savedEntry_;
    PanelLagGuard = savedGuard_;
}

void EntryLoopScope::At(Entry t) {
    entry_ = t;
    CurrentEntry = t;
}

double EvaluateReal(ExpressionCode* code) {
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeReal) return r.Real();
    // Integer results are widened; any other non-real type becomes missing.
    if (type == kTypeInteger) return static_cast<double>(r.value);
    return MissingValue;
}

}  // namespace tsstats
