#include "core/parmset.h"

PARMSET::PARMSET(PoolCode pool, std::int32_t k) : EObject(pool), kind(k) {
    SetTypeCode(TypeCodes::kParmset);
}

PARMSET::~PARMSET() {
    EMemoryHandleDestroy(entries);
    EMemoryHandleDestroy(codes);
}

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

namespace {
PARMSET* defaultSet = nullptr;
}

PARMSET* DefaultParameterSet() {
    if (!defaultSet) defaultSet = new PARMSET_PERM(1);
    return defaultSet;
}

void ResetDefaultParameterSet() {
    // The old set went with the permanent memory; a new one is made on first use.
    defaultSet = nullptr;
    DefaultParameterSet();
}
