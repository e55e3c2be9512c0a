// The per-entry evaluation that SET and its relatives and SSTATS share: the scope that
// publishes the entry being evaluated, and the REAL value of code at that entry.
#pragma once
#include <cstdint>

#include "core/entryarray.h"

struct ExpressionCode;

namespace tsstats {

// Keeps CurrentEntry and the panel guard for the loop, and puts them back however it ends.
// The loop's own entry is kept here too, for the error line that names it: a loop run from
// inside the expression (a user function's SET) moves CurrentEntry, and an error there must
// name the inner entry and then this one.
class EntryLoopScope {
public:
    explicit EntryLoopScope(bool panelGuard);
    ~EntryLoopScope();
    EntryLoopScope(const EntryLoopScope&) = delete;
    EntryLoopScope& operator=(const EntryLoopScope&) = delete;

    void At(Entry t);
    Entry* EntryEvaluated() { return &entry_; }

private:
    Entry savedEntry_;
    std::int32_t savedGuard_;
    Entry entry_;
};

// The REAL value of code at the current entry; missing when it gives none.
double EvaluateReal(ExpressionCode* code);

}  // namespace tsstats
