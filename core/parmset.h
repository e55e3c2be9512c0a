// Parameter sets: the free parameters of nonlinear formulas. The object holds an entry
// list and a code list, both made in the object's own pool on first use; the operations
// on them belong to the estimation code.
#pragma once
#include <cstdint>

#include "core/objects.h"
#include "core/typeinfo.h"
#include "sources/himemory/memhandle.h"

class PARMSET : public EObject {
public:
    explicit PARMSET(PoolCode pool, std::int32_t kind = 0);
    ~PARMSET() override;

    EMemoryHandle* entries = nullptr;
    EMemoryHandle* codes = nullptr;
    std::int32_t kind;

    // The lists, made on first use (entries of the given size; code words of 8 bytes,
    // room and growth step 500).
    EMemoryHandle* Entries(std::int64_t entrySize);
    EMemoryHandle* Codes();
};

VOSK_POOL_VARIANTS(PARMSET);

PARMSET* NewPARMSET(PoolCode pool);

// The parameter set that NONLIN fills; a new empty permanent one after each workspace reset.
PARMSET* DefaultParameterSet();
void ResetDefaultParameterSet();
