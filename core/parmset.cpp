/*
 * Makes parameter sets whose two lists appear on first request, and keeps the workspace's default
 * set, made on demand in permanent memory.
 */
#include "core/parmset.h"

#include "core/state.h"

PARMSET::PARMSET(PoolCode pool, std::int32_t k) : EObject(pool), kind(k) {
    SetTypeCode(kTypeParmset);
}

PARMSET::~PARMSET() {
    EMemoryHandleDestroy(entries);
    EMemoryHandleDestroy(codes);
}

// The entry size counts only on the call that makes the list; later calls get the existing list
// whatever size they pass.
EMemoryHandle* PARMSET::Entries(std::int64_t entrySize) {
    if (!entries) entries = EMemoryHandleCreate(Pool(), entrySize);
    return entries;
}

EMemoryHandle* PARMSET::Codes() {
    if (!codes) {
        codes = EMemoryHandleCreate(Pool(), 8, 500);
        if (codes) codes->Reserve(500);
    }
    return codes;
}

PARMSET* NewPARMSET(PoolCode pool) {
    return NewInPool<PARMSET, PARMSET_TEMP, PARMSET_PERM, PARMSET_LOCKED>(pool);
}

PARMSET* DefaultParameterSet() {
    PARMSET*& set = TheWorkspace().defaultParameterSet;
    if (!set) set = new PARMSET_PERM(1);
    return set;
}

void ResetDefaultParameterSet() {
    // The old set went with the permanent memory; a new one is made on first use.
    TheWorkspace().defaultParameterSet = nullptr;
    DefaultParameterSet();
}
