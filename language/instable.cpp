/*
 * Builds the instruction table once, on first use, from the compiled-in list, then answers lookups
 * by code or by word. Options and usage text start out empty and are attached later by code.
 * Lookups return pointers into the shared table, so a change made through one shows in later
 * lookups.
 */
#include "language/instable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/lexical.h"
#include "sources/formatio/printf.h"

namespace {

constexpr int kRowCount = static_cast<int>(std::size(kInstructionList));

struct Tables {
    InstructionEntry entries[kRowCount];
    InstructionEntry* byCode[kMaxInstructionCode + 1] = {};
    Tables() {
        for (int i = 0; i < kRowCount; ++i) {
            InstructionEntry& e = entries[i];
            const InstructionName& row = kInstructionList[i];
            e.name = row.name;
            std::memset(e.key, 0, sizeof e.key);
            // Copies at most three of the four zeroed bytes, so the key stays terminated:
            // "DISPLAY" gives "DIS".
            std::strncpy(e.key, row.name, 3);
            e.code = row.code;
            e.flags = row.flags;
            e.parse = row.parse;
            e.options = nullptr;
            e.optionCount = 0;
            e.usage = nullptr;
            e.useCount = 0;
            // Aliases stay out, so a code leads to its main entry whatever the list order.
            if (!(e.flags & kInstrAlias)) byCode[e.code] = &e;
        }
    }
};

Tables& Get() {
    static Tables tables;
    return tables;
}

}  // namespace

InstructionEntry* InstructionTable() {
    return Get().entries;
}

int InstructionCount() {
    return kRowCount;
}

InstructionEntry* FindInstructionByCode(int code) {
    if (code < 0 || code > kMaxInstructionCode) return nullptr;
    return Get().byCode[code];
}

InstructionEntry* FindInstructionByName(const char* word) {
    if (!word || !*word) return nullptr;
    char key[4] = {};
    std::size_t n = 0;
    // Letters after the third are not compared: "display" and "DISX" both give "DIS".
    while (n < 3 && word[n]) {
        key[n] = lexical::UpperChar(word[n]);
        ++n;
    }
    Tables& t = Get();
    for (InstructionEntry& e : t.entries) {
        if ((e.flags & kInstrByCodeOnly) || std::strcmp(e.key, key) != 0) continue;
        // A key shorter than three letters names only an equal word.
        if (std::strlen(e.key) < 3 && word[n] != '\0') continue;
        // Options are attached by code, so an alias's own entry never receives them.
        if (e.flags & kInstrAlias) return t.byCode[e.code];
        return &e;
    }
    return nullptr;
}

void SetInstructionOptions(int code, const OptionDescriptor* options, int count, const char* usage) {
    if (InstructionEntry* e = FindInstructionByCode(code)) {
        // Only the pointers are kept, so the descriptors and text must outlive their use here.
        e->options = options;
        e->optionCount = count;
        e->usage = usage;
    }
}

void ClearInstructionCounters() {
    for (InstructionEntry& e : Get().entries) e.useCount = 0;
}

void ListInstructionCounters() {
    for (const InstructionEntry& e : Get().entries) {
        if (e.flags & (kInstrAlias | kInstrByCodeOnly)) continue;
        OutputPrintf("%s,%ld\n", e.key, static_cast<long>(e.useCount));
    }
}
