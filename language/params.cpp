#include "language/params.h"

#include "eval/compile.h"
#include "eval/hooks.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/series.h"
#include "language/cards.h"
#include "language/compiler.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/options.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/workspace.h"

#include "language/instr_declare.h"

namespace {

bool endedAtEquals = false;

using lexical::IsBlank;
using lexical::IsFieldEnd;
using lexical::IsNameChar;
using lexical::IsNameStart;

Slot& NextSlot() {
    ParsedInstruction& p = CurrentInstruction();
    if (p.parameterCount >= kMaxParameterSlots) RaiseSyntaxErrorHere(303, p.entry && p.entry->usage ? p.entry->usage : p.word);
    Slot& s = p.parameters[++p.parameterCount];
    s = Slot{};
    return s;
}

// A keyword: its text, blank-padded to 16 characters, in the value and second words.
void StoreKeyword(Slot& s, const char* word) {
    char padded[16];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, word, std::min<std::size_t>(std::strlen(word), 16));
    std::memcpy(&s.value, padded, 8);
    std::memcpy(&s.second, padded + 8, 8);
    s.typeOrFlag = kTypeLabel;
}

// "1990:1" as successive integers (CALENDAR).
bool SplitColonIntegers(TextSource& source) {
    char field[kMaxLineLength + 1];
    const int n = source.ReadChars(field, kMaxLineLength);
    int len = 0;
    while (len < n && !IsFieldEnd(static_cast<unsigned char>(field[len]))) ++len;
    field[len] = '\0';
    if (!std::strchr(field, ':')) return false;
    for (int i = 0; i < len; ++i) {
        if (!lexical::IsDigit(static_cast<unsigned char>(field[i])) && field[i] != ':' && field[i] != '-') return false;
    }
    for (int i = 0; i < len; ++i) source.GetChar();
    char* p = field;
    while (*p) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p) RaiseSyntaxErrorHere(111, field);
        Slot& s = NextSlot();
        s.value = v;
        s.typeOrFlag = kTypeInteger;
        p = end;
        if (*p == ':') ++p;
    }
    return true;
}

// A field that is a single name: its length (0 when the field is more than a name).
int PlainNameLength(TextSource& source) {
    char field[kMaxLineLength + 1];
    const int n = source.ReadChars(field, kMaxLineLength);
    if (n == 0 || !IsNameStart(static_cast<unsigned char>(field[0]))) return 0;
    int len = 1;
    while (len < n && IsNameChar(static_cast<unsigned char>(field[len]))) ++len;
    // A single "=" right after the name separates it from what follows ("set x=t*2"),
    // as a blank does.
    const bool equalsFollows = len < n && field[len] == '=' && (len + 1 >= n || field[len + 1] != '=');
    if (len < n && !IsFieldEnd(static_cast<unsigned char>(field[len])) && !equalsFollows) return 0;
    return len;
}

void ParseOneParameter(TextSource& source) {
    const InstructionEntry* entry = CurrentInstruction().entry;
    if (entry && entry->parse == ParseMode::ColonIntegers && SplitColonIntegers(source)) return;
    if (PlainNameLength(source) > 0) {
        char word[17];
        source.ReadName(word);
        SymbolEntry* e = LookupSymbol(word);
        const bool keyword = !e || std::strcmp(word, "TO") == 0 ||
                             (e->kind == kSymbolPlaceholder) ||
                             (e->kind != kSymbolVariable && e->kind != kSymbolReserved &&
                              e->kind != kSymbolWorkspaceSeries && e->kind != kSymbolSeriesName &&
                              e->kind != kSymbolLocal && e->kind != kSymbolFormal);
        if (keyword) {
            StoreKeyword(NextSlot(), word);
            return;
        }
        source.PushBackText(word);
    }
    CompileResult r = CompileExpression(CompileContext::ParameterField, 0, source);
    Slot& s = NextSlot();
    if (!r.code) return;
    TypeCode type = 0;
    Word value[2] = {};
    if (EvaluateCodeOnce(r.code, type, value)) {
        s.value = value[0];
        s.second = value[1];
        s.typeOrFlag = type;
    }
}

}  // namespace

void ParseParameters(TextSource& source) {
    endedAtEquals = false;
    for (;;) {
        const int c = source.NextNonBlank();
        if (c < 0 || c == '\n') return;
        char two[3] = {};
        source.ReadChars(two, 2);
        const int next = static_cast<unsigned char>(two[1]);
        if (c == '*' && IsFieldEnd(two[1] ? next : -1)) {
            source.GetChar();
            NextSlot();
            continue;
        }
        if (c == '/' && IsFieldEnd(two[1] ? next : -1)) {
            source.GetChar();
            NextSlot();
            NextSlot();
            continue;
        }
        if (c == '=' && next != '=') {
            source.GetChar();
            endedAtEquals = true;
            return;
        }
        ParseOneParameter(source);
        const int after = source.PeekChar();
        if (!IsFieldEnd(after) && after != '=') {
            source.GetChar();
            RaiseSyntaxErrorHere(111, std::string(1, static_cast<char>(after)).c_str());
        }
    }
}

bool ParametersEndedAtEquals() {
    return endedAtEquals;
}

void ParameterWord(int i, char* out17) {
    out17[0] = '\0';
    const ParsedInstruction& p = CurrentInstruction();
    if (i < 1 || i > p.parameterCount || p.parameters[i].typeOrFlag != kTypeLabel) return;
    std::memcpy(out17, &p.parameters[i].value, 8);
    std::memcpy(out17 + 8, &p.parameters[i].second, 8);
    out17[16] = '\0';
    for (int k = 15; k >= 0 && out17[k] == ' '; --k) out17[k] = '\0';
}

void ParseInstruction(InstructionEntry& entry, TextSource& source) {
    ForgetSupplementaryCards();
    endedAtEquals = false;
    switch (entry.parse) {
        case ParseMode::None:
            return;
        case ParseMode::RestOfLine:
            if (entry.optionCount > 0) ParseOptionField(entry.optionCount, entry.options, kOptionsParse, source);
            return;
        case ParseMode::Parameters:
        case ParseMode::ColonIntegers:
            ParseOptionField(entry.optionCount, entry.options, kOptionsParse, source);
            ParseParameters(source);
            return;
    }
}

namespace {
void ResetDefaultsStep(int) {
    ClearOptionDefaults();
}
}  // namespace

namespace {
// The symbol table's series of a name (101 when it names something else), and the
// declaration of a new series, for the series table's name lookups.
SERIES* FindSeriesSymbol(const char* name) {
    SymbolEntry* e = LookupSymbol(name);
    if (!e) return nullptr;
    if (KindOf(e->type) != kKindSeries) {
        if (e->kind == kSymbolReserved && e->type == kTypeUndefined) return nullptr;
        RaiseError(101, name);
        throw VoskInterrupt{101};
    }
    return static_cast<SERIES*>(e->value);
}

void DeclareSeriesSymbol(const char* name, SERIES* series) {
    DeclareSymbol(name, kSymbolWorkspaceSeries, kTypeSeriesReal, reinterpret_cast<EObject*>(series), kScopeGlobal);
}
}  // namespace

namespace {

// The compiler as the evaluator's instructions call it: one expression of the statement
// (up to a comma or the end) or one blank-separated field.
ExpressionCode* CompileForInstructions(int wantedType, int context, TextSource& source) {
    const CompileContext c = context == kCompileField ? CompileContext::ParameterField : CompileContext::General;
    return CompileExpression(c, wantedType, source).code;
}

}  // namespace

void InitializeInstructionParsing() {
    Hooks().findSeriesSymbol = FindSeriesSymbol;
    Hooks().declareSeries = DeclareSeriesSymbol;
    Language().parseInstruction = ParseInstruction;
    RegisterWorkspaceReset(kResetDefaults, ResetDefaultsStep);
    EvaluatorHooks().compileExpression = CompileForInstructions;
}
