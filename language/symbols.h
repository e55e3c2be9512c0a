// Symbol tables: the global table and, while a block is compiled, the block's local table.
//
// Names are 16 characters, blank-padded and upper-cased when stored, and compared without
// regard to case. The slot of a name is the sum of its upper-cased characters up to the
// first blank, modulo the number of slots; names of one slot are chained. An entry is bound
// to a value object (a data object, a procedure, a function) with the value's type code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "language/types.h"

class EObject;

// Kinds of entries.
inline constexpr int kSymbolWorkspaceSeries = 579;  // a series of the workspace
inline constexpr int kSymbolSeriesName = 580;       // a label made a name for a series (EQV)
inline constexpr int kSymbolVariable = 581;         // a declared variable
inline constexpr int kSymbolReserved = 582;         // a reserved variable of the system
inline constexpr int kSymbolLocal = 583;            // a local variable of a procedure
inline constexpr int kSymbolFormal = 584;           // a formal parameter
inline constexpr int kSymbolPlaceholder = 585;      // a name declared without a value yet
inline constexpr int kSymbolFunction = 664;         // a built-in function
inline constexpr int kSymbolProcedure = 665;
inline constexpr int kSymbolUserFunction = 666;
inline constexpr int kSymbolPendingProcedure = 667;  // being looked for in its file
inline constexpr int kSymbolMissingProcedure = 668;  // its file did not define it

// Scopes of DeclareSymbol.
inline constexpr int kScopeGlobal = 1;
inline constexpr int kScopeLocal = 2;
inline constexpr int kScopeSystem = 3;

struct SymbolEntry {
    char name[16];
    EObject* value = nullptr;
    int kind = 0;
    TypeCode type = 0;
    bool system = false;
    int frameSlot = -1;  // a local or formal of a compiled block: its frame slot
    SymbolEntry* next = nullptr;
};

class EHashTable {
public:
    static constexpr int kDefaultSlots = 1021;
    explicit EHashTable(int slots = kDefaultSlots);
    ~EHashTable();
    EHashTable(const EHashTable&) = delete;
    EHashTable& operator=(const EHashTable&) = delete;

    // The entry of a name, or null.
    SymbolEntry* Find(const char* name) const;
    // The entry of a name, made (kind 0, no value) when new.
    SymbolEntry* FindOrAdd(const char* name);
    // Removes the name; false when absent.
    bool Remove(const char* name);
    void Clear();

    int SlotCount() const { return static_cast<int>(slots_.size()); }
    int Count() const { return count_; }
    // The chain of a slot (for the browsers and the table listing).
    const SymbolEntry* Slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
    int SlotOf(const char* name) const;

private:
    std::vector<SymbolEntry*> slots_;
    int count_ = 0;
};

// The slot of a name in a table of n slots: the sum of its upper-cased characters up to
// the first blank (at most 16), modulo n.
int SymbolHash(const char* name, int slots);

// The global table (made on first use; re-created by the workspace reset).
EHashTable& GlobalSymbols();
void RecreateGlobalSymbols();
// The local table of the block being compiled, or null. The compiler sets it.
EHashTable* LocalSymbols();
void SetLocalSymbols(EHashTable* table);

// Enters the name bound to the object: scope 1 global, 2 the local table of the block being
// compiled (global when none), 3 global with the system mark set. An existing entry of the
// name is rebound; any definition but a system one clears the mark. Returns the entry.
SymbolEntry* DeclareSymbol(const char* name, int kind, TypeCode type, EObject* object, int scope);
// Removes the name from the global table.
bool DeleteSymbol(const char* name);

// Looks a name up: while a block is compiled in the local table first, then the global one.
SymbolEntry* LookupSymbol(const char* name);
// The object of a name checked against a type: null when the name is not known or has no
// value; error 125 when it is something else.
EObject* FindSymbolOfType(const char* name, TypeCode type);

// Lists the global names, each with what it is: first those the program made (variables,
// procedures, functions, series names), sorted; then under "Reserved variables" the
// system's own variables, and under "Built-in functions" the built-in function names.
void ListGlobalSymbols();
// Text for messages naming what an entry is: "PROCEDURE", "FUNCTION", "User Function" or
// the name of its type.
void FormatSymbolKind(const SymbolEntry& entry, char* out, std::size_t capacity);
std::string SymbolKindText(const SymbolEntry& entry);
