/*
 * Maps names to entries through chained hash tables, one global and at times one local to a block.
 * A name is padded to its 16-byte field, hashed to a slot and compared along that slot's chain.
 * The tables own their entries but not the objects these point to, so removing or rebinding a name
 * leaves the object alone. DeclareSymbol and LookupSymbol choose between the two tables, which
 * hang from the interpreter state in use, and report the use of the name; the table methods
 * themselves report nothing.
 */
#include "language/symbols.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"
#include "core/text.h"
#include "eval/builtins.h"
#include "eval/opcodes.h"
#include "language/blocks.h"
#include "language/hooks.h"
#include "language/interp.h"
#include "language/state.h"
#include "sources/formatio/printf.h"

namespace {


void Pad(char* field, const char* name) {
    NameCopyPad16(field, name ? name : "");
}

}  // namespace

// Stopping at a null or a blank gives a plain name and its padded field the same slot. Order does
// not count: "ab" and "BA" both sum to 65 + 66 = 131, slot 131 of 1021, and are told apart only in
// the chain.
int SymbolHash(const char* name, int slots) {
    if (slots <= 0 || !name) return 0;
    unsigned sum = 0;
    for (int i = 0; i < kNameLength && name[i] && name[i] != ' '; ++i)
        sum += static_cast<unsigned char>(lexical::UpperChar(name[i]));
    return static_cast<int>(sum % static_cast<unsigned>(slots));
}

EHashTable::EHashTable(int slots) : slots_(static_cast<std::size_t>(slots > 0 ? slots : kDefaultSlots), nullptr) {}

EHashTable::~EHashTable() {
    Clear();
}

int EHashTable::SlotOf(const char* name) const {
    return SymbolHash(name, SlotCount());
}

SymbolEntry* EHashTable::Find(const char* name) const {
    char field[16];
    Pad(field, name);
    // A null or empty name pads to blanks and is never an entry.
    if (field[0] == ' ') return nullptr;
    // Stored names are padded as the field is (capitals, blanks to 16), so the same name is
    // the same bytes.
    for (SymbolEntry* e = slots_[static_cast<std::size_t>(SymbolHash(field, SlotCount()))]; e; e = e->next)
        if (std::memcmp(e->name, field, sizeof field) == 0) return e;
    return nullptr;
}

SymbolEntry* EHashTable::FindOrAdd(const char* name) {
    if (SymbolEntry* e = Find(name)) return e;
    char field[16];
    Pad(field, name);
    if (field[0] == ' ') return nullptr;
    auto* e = new SymbolEntry;
    std::memcpy(e->name, field, 16);
    // A reference to the slot itself, so that assigning it puts the new entry at the front of the
    // chain. The slots are never resized, and an entry keeps its address until it is removed or
    // the table is cleared.
    SymbolEntry*& head = slots_[static_cast<std::size_t>(SymbolHash(field, SlotCount()))];
    e->next = head;
    head = e;
    ++count_;
    return e;
}

bool EHashTable::Remove(const char* name) {
    char field[16];
    Pad(field, name);
    // Walks the links rather than the entries, so the first entry of a chain is unhooked the same
    // way as a later one. A blank name needs no test, since FindOrAdd stores none.
    SymbolEntry** link = &slots_[static_cast<std::size_t>(SymbolHash(field, SlotCount()))];
    for (; *link; link = &(*link)->next) {
        if (std::memcmp((*link)->name, field, sizeof field) == 0) {
            SymbolEntry* gone = *link;
            *link = gone->next;
            delete gone;
            --count_;
            return true;
        }
    }
    return false;
}

void EHashTable::Clear() {
    for (SymbolEntry*& head : slots_) {
        while (head) {
            SymbolEntry* next = head->next;
            delete head;
            head = next;
        }
    }
    count_ = 0;
}

EHashTable& GlobalSymbols() {
    if (!TheInterpreter().globalSymbols) TheInterpreter().globalSymbols = new EHashTable;
    return *TheInterpreter().globalSymbols;
}

// Every pointer to an entry of the old table is dangling afterwards.
void RecreateGlobalSymbols() {
    delete TheInterpreter().globalSymbols;
    TheInterpreter().globalSymbols = new EHashTable;
}

EHashTable* LocalSymbols() {
    return TheInterpreter().localSymbols;
}

// The table stays the caller's: the one it replaces is neither freed nor remembered here.
void SetLocalSymbols(EHashTable* table) {
    TheInterpreter().localSymbols = table;
}

// Null for a blank name. Rebinding sets kind, type, value and mark but leaves frameSlot as it was,
// and does not free the former object.
SymbolEntry* DeclareSymbol(const char* name, int kind, TypeCode type, EObject* object, int scope) {
    EHashTable* table = &GlobalSymbols();
    if (scope == kScopeLocal && TheInterpreter().localSymbols) table = TheInterpreter().localSymbols;
    if (scope == kScopeGlobal && Language().documentNotice) Language().documentNotice(517);
    SymbolEntry* e = table->FindOrAdd(name);
    if (!e) return nullptr;
    e->kind = kind;
    e->type = type;
    e->value = object;
    e->system = scope == kScopeSystem;
    // Compares tables, not scopes: a local declaration made with no local table went into the
    // global one and is noted as global.
    NoteNameUse(e->name, table != &GlobalSymbols());
    return e;
}

bool DeleteSymbol(const char* name) {
    return GlobalSymbols().Remove(name);
}

SymbolEntry* LookupSymbol(const char* name) {
    if (TheInterpreter().localSymbols)
        if (SymbolEntry* e = TheInterpreter().localSymbols->Find(name)) {
            NoteNameUse(e->name, true);
            return e;
        }
    SymbolEntry* e = GlobalSymbols().Find(name);
    if (e) NoteNameUse(e->name, false);
    return e;
}

EObject* FindSymbolOfType(const char* name, TypeCode type) {
    SymbolEntry* e = LookupSymbol(name);
    // An entry without a value gives null before its type is looked at, so it raises no error.
    if (!e || !e->value) return nullptr;
    if (e->type != type) {
        char text[17], have[128], want[128];
        NameToText16(text, e->name);
        FormatSymbolKind(*e, have, sizeof have);
        FormatTypeName(type, want, sizeof want);
        RaiseError(Msg::WrongKindOfObject, text, WithArticle(have).c_str(), WithArticle(want).c_str());
        return nullptr;
    }
    return e->value;
}

void ListGlobalSymbols() {
    const EHashTable& table = GlobalSymbols();
    std::vector<const SymbolEntry*> own, system;
    for (int i = 0; i < table.SlotCount(); ++i)
        for (const SymbolEntry* e = table.Slot(i); e; e = e->next) (e->system ? system : own).push_back(e);
    // Stored names have no terminating null, so the comparison is bounded at 16.
    const auto byName = [](const SymbolEntry* a, const SymbolEntry* b) { return std::strncmp(a->name, b->name, 16) < 0; };
    const auto list = [](const std::vector<const SymbolEntry*>& entries) {
        for (const SymbolEntry* e : entries) {
            char name[17];
            NameToText16(name, e->name);
            char kind[128];
            FormatSymbolKind(*e, kind, sizeof kind);
            OutputPrintf("%-16s %s\n", name, kind);
        }
    };
    std::sort(own.begin(), own.end(), byName);
    std::sort(system.begin(), system.end(), byName);
    list(own);
    OutputPrintf("Reserved variables\n");
    list(system);
    // The built-in functions, one line a name (a name with several forms is listed once).
    OutputPrintf("Built-in functions\n");
    std::vector<std::string> functions;
    for (std::int32_t opcode = op::kFirstBuiltin; opcode <= op::kLastBuiltin; ++opcode)
        if (const char* name = BuiltinName(opcode)) functions.emplace_back(name);
    // Sorting must come first, as unique drops only neighbouring duplicates.
    std::sort(functions.begin(), functions.end());
    functions.erase(std::unique(functions.begin(), functions.end()), functions.end());
    for (const std::string& name : functions) OutputPrintf("%-16s FUNCTION\n", name.c_str());
}

std::string SymbolKindText(const SymbolEntry& entry) {
    char kind[128];
    FormatSymbolKind(entry, kind, sizeof kind);
    return kind;
}

// The kind decides before the type: only entries that are no procedure or function are described
// by their type.
void FormatSymbolKind(const SymbolEntry& entry, char* out, std::size_t capacity) {
    switch (entry.kind) {
    case kSymbolProcedure:
    case kSymbolPendingProcedure:
    case kSymbolMissingProcedure: std::snprintf(out, capacity, "PROCEDURE"); return;
    case kSymbolFunction: std::snprintf(out, capacity, "FUNCTION"); return;
    case kSymbolUserFunction: std::snprintf(out, capacity, "User Function"); return;
    default: FormatTypeName(entry.type, out, capacity); return;
    }
}
