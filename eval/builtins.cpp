/*
 * Holds the table of built-ins as a compile-time array and answers lookups in it by name and by
 * opcode. The records, operator names and operator tokens are expanded from .def lists, and static
 * assertions stop the build when the built-in list breaks a rule the lookups rest on. Two index
 * arrays, also computed at compile time, lead from an opcode or a sorted name position back to a
 * record. Nothing here changes at run time, so the lookups need no set-up call and the pointers
 * they return stay valid for the whole run.
 */
#include "eval/builtins.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "core/text.h"
#include "eval/builtin_functions.h"
#include "eval/opcodes.h"

namespace {

// Being constexpr lets the checks and both indexes below read the records during compilation.
// Record order is the order of the .def list, which the checks on opcodes and overloads constrain.
constexpr BuiltinRecord kBuiltins[] = {
#define VOSK_BUILTIN(code, name, signature, function) {code, name, signature, function},
#include "eval/builtins.def"
#undef VOSK_BUILTIN
};
constexpr std::size_t kCount = sizeof kBuiltins / sizeof kBuiltins[0];

struct OperatorNameRecord {
    std::int32_t opcode;
    const char* name;
};

constexpr OperatorNameRecord kOperatorNames[] = {
#define VOSK_OPNAME(code, name) {code, name},
#include "eval/opnames.def"
#undef VOSK_OPNAME
};

struct OperatorToken {
    std::int32_t opcode;
    const char* token;
};

constexpr OperatorToken kOperatorTokens[] = {
#define VOSK_OPERATOR(code, name, token, left, right, result) {code, token},
#include "eval/operators.def"
#undef VOSK_OPERATOR
};

// --- Checks of the table, made by the compiler ------------------------------------------

constexpr bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' || c == '_';
}

// Upper case matters because CompareName folds only the name looked up, so a lower-case letter in
// the table could not be matched.
constexpr bool NamesWritten() {
    for (const BuiltinRecord& r : kBuiltins) {
        if (!r.name || !*r.name) return false;
        for (const char* p = r.name; *p; ++p)
            if (!IsNameChar(*p)) return false;
    }
    return true;
}

// Strict ascent gives each opcode at most one record, and the range test keeps every subscript of
// kByOpcode within its bounds.
constexpr bool OpcodesAscendInRange() {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (kBuiltins[i].opcode < op::kFirstBuiltin || kBuiltins[i].opcode > op::kLastBuiltin) return false;
        if (i > 0 && kBuiltins[i - 1].opcode >= kBuiltins[i].opcode) return false;
    }
    return true;
}

// Each record names a function of the built-in kind (not a null pointer).
#define VOSK_BUILTIN(code, name, signature, function)                                  \
    static_assert(std::is_same_v<decltype(function), void(const BuiltinRecord&)>, \
                  "the built-in record of " name " has no function");
#include "eval/builtins.def"
#undef VOSK_BUILTIN

// Names are told apart by their first kNameLength characters, as the compiler reads them.
constexpr std::string_view Significant(const char* name) {
    return std::string_view(name).substr(0, kNameLength);
}

// The records of one name stand together, so that a name is one run of the table, and
// names that differ differ in their significant characters.
constexpr bool OverloadsTogether() {
    // A record that continues the run before it is skipped; one that starts a run is compared with
    // all earlier records. With names A, B, A the third starts a new run and matches the first, so
    // the check fails.
    for (std::size_t i = 1; i < kCount; ++i) {
        if (std::string_view(kBuiltins[i].name) == kBuiltins[i - 1].name) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (Significant(kBuiltins[i].name) == Significant(kBuiltins[j].name)) return false;
    }
    return true;
}

// A name with several records chooses among them by signature, so each has one.
constexpr bool OverloadsSigned() {
    for (std::size_t i = 1; i < kCount; ++i) {
        if (std::string_view(kBuiltins[i].name) != kBuiltins[i - 1].name) continue;
        if (!kBuiltins[i].signature || !kBuiltins[i - 1].signature) return false;
    }
    return true;
}

constexpr bool IsClass(std::string_view c) {
    for (std::string_view k : {"I", "R", "C", "S", "B", "E", "M", "P", "A", "RA", "CA", "AI", "SER", "*"})
        if (c == k) return true;
    return false;
}

// "R(I I)": a result class or type name, then argument classes in parentheses.
constexpr bool SignatureWritten(const char* signature) {
    // A record may go without a signature here; OverloadsSigned demands one where a name has
    // several records.
    if (!signature) return true;
    const std::string_view s = signature;
    const std::size_t open = s.find('(');
    // An empty string has no parenthesis, so the npos test ends the expression before back() could
    // be called on it.
    if (open == 0 || open == std::string_view::npos || s.back() != ')') return false;
    const std::string_view result = s.substr(0, open);
    if (!IsClass(result)) {
        for (char c : result)
            if (!((c >= 'A' && c <= 'Z') || c == '[' || c == ']')) return false;
    }
    // For "R(I I)" open is 1 and the size 6, so 3 characters are taken: "I I". "R()" gives an
    // empty list, which is accepted.
    std::string_view args = s.substr(open + 1, s.size() - open - 2);
    while (!args.empty()) {
        // Without a blank, find gives npos and substr takes all that is left, the last class. Two
        // blanks in a row yield an empty class, which IsClass rejects.
        const std::size_t blank = args.find(' ');
        if (!IsClass(args.substr(0, blank))) return false;
        if (blank == std::string_view::npos) break;
        args = args.substr(blank + 1);
    }
    return true;
}

constexpr bool SignaturesWritten() {
    for (const BuiltinRecord& r : kBuiltins)
        if (!SignatureWritten(r.signature)) return false;
    return true;
}

static_assert(NamesWritten(), "a built-in name is empty or not written in upper case");
static_assert(OpcodesAscendInRange(), "built-in opcodes must ascend, without repeats, from 26 to 428");
static_assert(OverloadsTogether(), "the records of a built-in name must stand together, apart from other names");
static_assert(OverloadsSigned(), "each record of a built-in name with several records needs a signature");
static_assert(SignaturesWritten(), "a built-in signature is not written as R(I I)");

// --- Indexes --------------------------------------------------------------------------

constexpr int kOpcodes = op::kLastBuiltin - op::kFirstBuiltin + 1;

// The record of each opcode of the built-in range, -1 for a free one.
constexpr std::array<short, kOpcodes> kByOpcode = [] {
    std::array<short, kOpcodes> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < kCount; ++i) index[kBuiltins[i].opcode - op::kFirstBuiltin] = static_cast<short>(i);
    return index;
}();

// The records sorted by name; records of a name keep their table order.
constexpr std::array<short, kCount> kByName = [] {
    std::array<short, kCount> index{};
    for (std::size_t i = 0; i < kCount; ++i) index[i] = static_cast<short>(i);
    // std::sort is not stable, so equal names are ordered by their table index. Names are cut to
    // the significant length to agree with CompareName, which the binary search uses on this
    // order.
    std::sort(index.begin(), index.end(), [](short a, short b) {
        const std::string_view na = Significant(kBuiltins[a].name), nb = Significant(kBuiltins[b].name);
        return na != nb ? na < nb : a < b;
    });
    return index;
}();

// Compares a table name (upper case) with a name written in any case, over their
// significant characters.
int CompareName(const char* tableName, const char* name) {
    for (int k = 0;; ++tableName, ++name, ++k) {
        // Tested before the characters are read, so nothing past the significant length is looked
        // at.
        if (k == kNameLength) return 0;
        const char a = *tableName;
        const char b = (*name >= 'a' && *name <= 'z') ? static_cast<char>(*name - 'a' + 'A') : *name;
        if (a != b || !a) return static_cast<unsigned char>(a) - static_cast<unsigned char>(b);
    }
}

}  // namespace

const BuiltinRecord* BuiltinTable() {
    return kBuiltins;
}

int BuiltinCount() {
    return static_cast<int>(kCount);
}

// Returns the number of records of the name, even beyond capacity, but writes no more than
// capacity pointers, in table order. With three records and a capacity of 2, two are written and 3
// is returned, so a caller must not read out up to the result unchecked. A null or unknown name
// gives 0.
int FindBuiltins(const char* name, const BuiltinRecord** out, int capacity) {
    if (!name) return 0;
    auto it = std::lower_bound(kByName.begin(), kByName.end(), name,
                               [](short i, const char* n) { return CompareName(kBuiltins[i].name, n) < 0; });
    int n = 0;
    for (; it != kByName.end() && CompareName(kBuiltins[*it].name, name) == 0; ++it, ++n)
        if (n < capacity) out[n] = &kBuiltins[*it];
    return n;
}

const BuiltinRecord* BuiltinOfOpcode(std::int32_t opcode) {
    // The range test must come before the subtraction is used as a subscript; opcodes outside the
    // range and free ones both give null.
    if (opcode < op::kFirstBuiltin || opcode > op::kLastBuiltin) return nullptr;
    const short i = kByOpcode[static_cast<std::size_t>(opcode - op::kFirstBuiltin)];
    return i < 0 ? nullptr : &kBuiltins[i];
}

const char* BuiltinName(std::int32_t opcode) {
    const BuiltinRecord* r = BuiltinOfOpcode(opcode);
    return r ? r->name : nullptr;
}

// Built-in names come first, then the listed operator names, then the tokens, so a listed name
// wins over a token for the same opcode. The result is never null, unlike that of BuiltinName, as
// an unknown opcode gets the fixed text at the end.
const char* OperatorName(std::int32_t opcode) {
    if (const char* name = BuiltinName(opcode)) return name;
    for (const OperatorNameRecord& r : kOperatorNames)
        if (r.opcode == opcode) return r.name;
    for (const OperatorToken& t : kOperatorTokens)
        if (t.opcode == opcode) return t.token;
    return "Left out of table";
}
