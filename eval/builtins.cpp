#include "eval/builtins.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

const BuiltinEntry kBuiltins[] = {
#define VOSK_BUILTIN(code, name) {code, name},
#include "eval/builtins.def"
#undef VOSK_BUILTIN
};

struct OperatorNameRecord {
    std::int32_t opcode;
    const char* name;
};

const OperatorNameRecord kOperatorNames[] = {
#define VOSK_OPNAME(code, name) {code, name},
#include "eval/opnames.def"
#undef VOSK_OPNAME
};

// Entries sorted by name (stable, so entries of one name keep their table order).
const std::vector<const BuiltinEntry*>& ByName() {
    static const std::vector<const BuiltinEntry*> sorted = [] {
        std::vector<const BuiltinEntry*> v;
        for (const BuiltinEntry& e : kBuiltins) v.push_back(&e);
        std::stable_sort(v.begin(), v.end(),
                         [](const BuiltinEntry* a, const BuiltinEntry* b) { return strcasecmp(a->name, b->name) < 0; });
        return v;
    }();
    return sorted;
}

}  // namespace

const BuiltinEntry* BuiltinTable() {
    return kBuiltins;
}

int BuiltinCount() {
    return static_cast<int>(sizeof kBuiltins / sizeof kBuiltins[0]);
}

int FindBuiltins(const char* name, const BuiltinEntry** out, int capacity) {
    if (!name) return 0;
    const auto& v = ByName();
    auto it = std::lower_bound(v.begin(), v.end(), name,
                               [](const BuiltinEntry* e, const char* n) { return strcasecmp(e->name, n) < 0; });
    int n = 0;
    for (; it != v.end() && strcasecmp((*it)->name, name) == 0; ++it, ++n)
        if (n < capacity) out[n] = *it;
    return n;
}

const char* BuiltinName(std::int32_t opcode) {
    for (const BuiltinEntry& e : kBuiltins)
        if (e.opcode == opcode) return e.name;
    return nullptr;
}

const char* OperatorName(std::int32_t opcode) {
    for (const OperatorNameRecord& r : kOperatorNames)
        if (r.opcode == opcode) return r.name;
    return "Left out of table";
}
