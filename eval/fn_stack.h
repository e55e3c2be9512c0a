// Small helpers for built-in functions: their arguments on the value stack and the
// result left in the first argument's entry.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/typeinfo.h"
#include "eval/evaluator.h"

namespace fnstack {

// The entries of a call's n arguments: [0] the first (deepest), [n-1] the top.
inline ValueStackEntry* Arguments(int n) {
    return ValueStackTop() - (n - 1);
}

// Leaves the result in the entry, which becomes the stack top.
inline void ReturnInteger(ValueStackEntry* e, std::int64_t v) {
    e->type = kTypeInteger;
    e->value = v;
    e->second = 0;
    SetValueStackTop(e);
}

inline void ReturnReal(ValueStackEntry* e, double v) {
    e->type = kTypeReal;
    e->SetReal(v);
    e->second = 0;
    SetValueStackTop(e);
}

inline void ReturnString(ValueStackEntry* e, const char* text) {
    e->type = kTypeString;
    e->SetPointer(text);
    e->second = 0;
    SetValueStackTop(e);
}

inline void ReturnObject(ValueStackEntry& e, const void* object, Word type) {
    e.type = type;
    e.SetPointer(object);
    e.second = 0;
    SetValueStackTop(&e);
}

// A LABEL: the first 16 characters of the text, blank-padded.
inline void ReturnLabel(ValueStackEntry* e, const char* text) {
    char field[16];
    std::memset(field, ' ', sizeof field);
    if (text)
        for (int k = 0; k < 16 && text[k]; ++k) field[k] = text[k];
    e->type = kTypeLabel;
    std::memcpy(e->LabelChars(), field, sizeof field);
    SetValueStackTop(e);
}

}  // namespace fnstack
