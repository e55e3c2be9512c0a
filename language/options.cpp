/*
 * Reads a parenthesised option field into the option slots of the current instruction. The slots
 * are first filled from the descriptors and the stored defaults; then each word goes through
 * synonym rewriting and descriptor lookup, its value is read as a number, a name or compiled code,
 * and that result is evaluated into the slot. Because reading and evaluating are separate steps, a
 * kept list of what was read can be evaluated again later without the text. The parsing mode, the
 * last matched descriptor, the object names, the kept list and the stored defaults are shared
 * through the interpreter's options record, so a new field overwrites what the previous one left
 * there.
 */
#include "language/options.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_15xx.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/missing.h"
#include "core/seriestable.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/kept.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "sources/himemory/himemory.h"

namespace {

using lexical::IsFieldEnd;

// A word of letters, digits, "%", "_", "$", upper-cased; 16 characters kept.
int ReadWordText(TextSource& source, char* out) {
    // Characters after the sixteenth are consumed but not stored, so the source still ends up
    // behind the whole word. The result counts them all, and 0 tells the caller that no word stood
    // here. The buffer needs 17 bytes.
    int n = 0;
    int total = 0;
    for (;;) {
        const int c = source.GetChar();
        if (c < 0 || !lexical::IsNameChar(c)) {
            // The character that ended the word goes back, since the callers still have to see the
            // "=", "," or ")" after it.
            source.PushChar(c);
            break;
        }
        if (n < 16) out[n++] = static_cast<char>(lexical::ToUpper(c));
        ++total;
    }
    out[n] = '\0';
    return total;
}

// The option that a word names: equal for keys of one or two letters, else the first
// three letters.
int FindOption(int count, const OptionDescriptor* options, const char* word) {
    const std::size_t wl = std::strlen(word);
    for (int k = 0; k < count; ++k) {
        const char* name = options[k].name;
        const std::size_t nl = std::strlen(name);
        // A word of two letters never abbreviates a longer name: "SM" does not find SMPL, while
        // "SMP" and "SMPX" both do, because only three letters are compared below.
        if (nl < 3 || wl < 3) {
            if (std::strcmp(name, word) == 0) return k;
            continue;
        }
        if (std::strncmp(name, word, 3) == 0) return k;
    }
    return -1;
}

// A word whose first three letters are those of a synonym an option declares is read as
// the option's own name.
void ApplySynonym(int count, const OptionDescriptor* options, char* word) {
    if (std::strlen(word) < 3) return;
    for (int k = 0; k < count; ++k) {
        // Synonyms are compared as they are written in the descriptor, while the word is already
        // upper-case, so they have to be declared in upper case to match.
        const char* p = options[k].synonyms ? options[k].synonyms : "";
        while (*p) {
            while (*p == ' ') ++p;
            const char* start = p;
            while (*p && *p != ' ') ++p;
            // The rewrite comes before the lookup by name, so a synonym wins over another option
            // whose own name starts with the same three letters.
            if (p - start >= 3 && std::strncmp(word, start, 3) == 0) {
                std::strncpy(word, options[k].name, 16);
                // strncpy writes no terminator when the name fills all 16 characters, so the
                // buffer must hold 17.
                word[16] = '\0';
                return;
            }
        }
    }
}

// Keyed by instruction code. Stored slots point into the reals, texts and codes of their own
// entry; a std::map does not move its elements when others are added, which keeps those addresses
// good.
std::map<int, StoredOptionDefaults>& Defaults() {
    return TheInterpreter().options.defaults;
}


// The list gets its own permanent copy of the code, which the KeptInstruction destructor frees,
// and the index of the slot to refill. The caller has checked that a list is attached.
void KeepOption(int k, const KeptValue& read) {
    KeptValue kept = read;
    kept.index = k;
    kept.code = CopyCodePermanent(read.code);
    TheInterpreter().options.kept->push_back(std::move(kept));
}

// The choices of an option joined by commas (for message 404).
std::string ChoiceList(const char* choices) {
    std::string out;
    const char* p = choices ? choices : "";
    while (*p) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        // Trailing blanks leave start and p equal; without this test the list would end in a stray
        // comma.
        if (p > start) {
            if (!out.empty()) out += ',';
            out.append(start, p);
        }
    }
    return out;
}

// Splits the words just as MatchChoiceWord does, so the largest number accepted from an expression
// is also the number of the last word.
int ChoiceCount(const char* choices) {
    int n = 0;
    const char* p = choices ? choices : "";
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        ++n;
        while (*p && *p != ' ') ++p;
    }
    return n;
}

Word EvaluateInteger(ExpressionCode* code, const char* optionName) {
    TypeCode type = 0;
    Word value[2] = {};
    // The type is checked after the evaluation as well as requested when compiling, since value[0]
    // is only meaningful as an INTEGER when the type says so.
    if (!EvaluateCodeOnce(code, type, value) || type != kTypeInteger) RaiseErrorHere(Msg::ValueGivenForOptionNotValid, optionName);
    return value[0];
}

// The bound of an integer option as 1501 shows it: an open side as the largest INTEGER a
// count can sensibly take.
long IntegerBound(double bound) {
    constexpr double kLargest = 2147483647.0;
    // The clamp has to come before the cast, because converting a double outside the range of long
    // is undefined. A bound of 5e9 is shown as 2147483647 and one of -5e9 as -2147483647.
    return static_cast<long>(bound < -kLargest ? -kLargest : bound > kLargest ? kLargest : bound);
}

// Error 1501 for an integer option given outside its bounds; the missing INTEGER reads as
// not given and passes.
void CheckIntegerBounds(const OptionDescriptor& d, Word value) {
    if (!d.bounds.Bounded() || value == kIntegerNotGiven || d.bounds.Holds(static_cast<double>(value))) return;
    // The message shows inclusive bounds, so an exclusive side moves by one: above 0 and below 10
    // is reported as 1 to 9.
    const double lowest = d.bounds.aboveLowest ? d.bounds.lowest + 1 : d.bounds.lowest;
    const double highest = d.bounds.belowHighest ? d.bounds.highest - 1 : d.bounds.highest;
    RaiseErrorHere(Msg::OutsideBounds, d.name, static_cast<long>(value), IntegerBound(lowest), IntegerBound(highest));
}

// The condition 1505 shows for a real option's bounds: ">0", ">=0 and <1", "<=100".
std::string RealCondition(const OptionBounds& b) {
    char text[80];
    std::string out;
    if (b.lowest > -OptionBounds::kUnbounded) {
        std::snprintf(text, sizeof text, "%s%g", b.aboveLowest ? ">" : ">=", b.lowest);
        out = text;
    }
    if (b.highest < OptionBounds::kUnbounded) {
        // The joining word depends on whether a lower side has been written, so a single bound
        // stands alone.
        std::snprintf(text, sizeof text, "%s%s%g", out.empty() ? "" : " and ", b.belowHighest ? "<" : "<=", b.highest);
        out += text;
    }
    return out;
}

// Error 207 for a missing value and 1505 for one outside the bounds of a real option.
void CheckRealBounds(const OptionDescriptor& d, double value) {
    // An option without bounds skips the missing-value test too, so a missing value reaches its
    // slot unchanged.
    if (!d.bounds.Bounded()) return;
    // Tested before the bounds, so that a missing value gets its own error and not the one that
    // quotes a range.
    if (!IsValidValue(value)) RaiseErrorHere(Msg::ValueGivenForOptionNotValid, d.name);
    if (!d.bounds.Holds(value)) RaiseErrorHere(Msg::RealValueNotAllowed, d.name, value, RealCondition(d.bounds).c_str());
}

// What the field wrote for one option: a fixed value, code that gives the value (evaluated
// now, and again at each run of a kept statement), or the name of an object.
using OptionRead = KeptValue;

ExpressionCode* CompileOptionCode(CompileContext context, TypeCode type, const OptionDescriptor& d,
                                  TextSource& source, TypeCode* compiledType = nullptr) {
    CompileResult r = CompileExpression(context, type, source);
    // No code means that nothing usable followed the "=", as in "NAME=)".
    if (!r.code) RaiseSyntaxErrorHere(Msg::OptionNeedsValueAfter, d.name);
    if (compiledType) *compiledType = r.type;
    return r.code;
}

// Reads the value of one option after its word (and "NO" when written).
OptionRead ReadOptionValue(const OptionDescriptor& d, bool noPrefix, TextSource& source) {
    OptionRead out;
    // NextNonBlank leaves the character in the source. The "=" is consumed further down, and a ","
    // or ")" after a plain switch stays for ParseOptionField.
    const bool equals = source.NextNonBlank() == '=';
    if (d.kind == OptionKind::Switch) {
        if (!equals) {
            // A switch written without "=" is settled here and compiles no code, so a replay only
            // copies the number.
            out.fixed.value = noPrefix ? 0 : 1;
            return out;
        }
        if (noPrefix) RaiseSyntaxErrorHere(Msg::NoCannotStandBeforeValueOption, d.name);
        source.GetChar();
        out.form = KeptValue::Evaluated;
        out.code = CompileOptionCode(CompileContext::General, kTypeInteger, d, source);
        return out;
    }
    if (noPrefix) RaiseSyntaxErrorHere(Msg::NoCannotStandBeforeValueOption, d.name);
    if (!equals) RaiseSyntaxErrorHere(Msg::OptionNeedsValueAfter, d.name);
    source.GetChar();
    source.NextNonBlank();
    // The form for most values; a matched choice word and an object name replace it below.
    out.form = KeptValue::Evaluated;
    switch (d.kind) {
        case OptionKind::Choice: {
            const int c = source.PeekChar();
            // Only text that starts with a letter can be a choice word. Anything else, such as
            // "2", goes straight to the expression compiler.
            if (lexical::IsLetter(c)) {
                char word[17];
                ReadWordText(source, word);
                // Choices are tried before symbols, so a variable whose name shares its first
                // three letters with a choice cannot be reached by writing that name first. With
                // choices "ONE TWO THREE", the word THRX gives 3.
                if (const int m = MatchChoiceWord(d.choices, word)) {
                    out.form = KeptValue::Fixed;
                    out.fixed.value = m;
                    return out;
                }
                // Not a choice: the name of an INTEGER variable giving the number.
                if (!LookupSymbol(word)) {
                    // A word that is neither a choice nor a known symbol ends here; the mode only
                    // decides which error reports it.
                    if (TheInterpreter().options.mode == kOptionsProcedure) RaiseSyntaxErrorHere(Msg::ValueGivenForOptionNotValid, word);
                    RaiseErrorHere(Msg::NotOneOfAllowedWords, word, ChoiceList(d.choices).c_str());
                }
                // The word may be the start of a longer expression. For "N+1" the N has been
                // consumed, and it must go back for the compiler to see all of it.
                source.PushBackText(word);
            }
            out.code = CompileOptionCode(CompileContext::General, kTypeInteger, d, source);
            return out;
        }
        case OptionKind::Integer:
            out.code = CompileOptionCode(CompileContext::General, kTypeInteger, d, source);
            return out;
        case OptionKind::Real:
            out.code = CompileOptionCode(CompileContext::General, kTypeReal, d, source);
            return out;
        case OptionKind::Text:
            out.code = CompileOptionCode(CompileContext::Text, kTypeString, d, source);
            return out;
        case OptionKind::Expression:
            // The compiled type is kept beside the code, because ApplyOptionValue hands it to the
            // handler in the slot's second word.
            out.code = CompileOptionCode(CompileContext::General, d.type, d, source, &out.codeType);
            return out;
        // Only the name is taken here. The lookup waits for ApplyOptionValue, so a kept statement
        // finds whatever object bears the name at each run.
        case OptionKind::Object: {
            char name[17];
            if (source.ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::OptionNeedsValueAfter, d.name);
            out.form = KeptValue::Named;
            out.name = name;
            return out;
        }
        case OptionKind::Switch:
            break;
    }
    return out;
}

// Sets an option's slot from what the field wrote, evaluating its code.
void ApplyOptionValue(const OptionDescriptor& d, const OptionRead& read, Slot& slot, int k, int mode) {
    // The given flag is left alone in this function; both callers set it once the value is in
    // place.
    if (read.form == KeptValue::Fixed) {
        slot.value = read.fixed.value;
        return;
    }
    switch (d.kind) {
        case OptionKind::Switch: {
            const Word v = EvaluateInteger(read.code, d.name);
            // With "=5" the slot gets 5 in a procedure call's field and 1 in the other modes.
            slot.value = mode == kOptionsProcedure ? v : (v != 0 ? 1 : 0);
            return;
        }
        case OptionKind::Choice: {
            const Word n = EvaluateInteger(read.code, d.name);
            // The number counts from 1: with three choices 1 to 3 pass, while 0 and 4 raise the
            // error.
            if (n < 1 || n > ChoiceCount(d.choices)) RaiseErrorHere(Msg::ValueGivenForOptionNotValid, d.name);
            slot.value = n;
            return;
        }
        case OptionKind::Integer:
            slot.value = EvaluateInteger(read.code, d.name);
            CheckIntegerBounds(d, slot.value);
            slot.second = kTypeInteger;
            return;
        case OptionKind::Real: {
            TypeCode type = 0;
            Word value[2] = {};
            if (!EvaluateCodeOnce(read.code, type, value) || type != kTypeReal) RaiseErrorHere(Msg::ValueGivenForOptionNotValid, d.name);
            CheckRealBounds(d, std::bit_cast<double>(value[0]));
            // The slot of a real option holds the address of a double, not the number. The cell is
            // temporary memory, which is why StoreDefaults copies the number out before keeping
            // it.
            auto* cell = static_cast<double*>(MemAllocTemp(1, sizeof(double)));
            std::memcpy(cell, &value[0], sizeof(double));
            slot.value = reinterpret_cast<Word>(cell);
            slot.second = kTypeReal;
            return;
        }
        case OptionKind::Text: {
            TypeCode type = 0;
            Word value[2] = {};
            if (!EvaluateCodeOnce(read.code, type, value) || type != kTypeString) RaiseErrorHere(Msg::ValueGivenForOptionNotValid, d.name);
            const char* text = WordText(value[0]);
            // A null text becomes an empty string, so the slot holds the address of a terminated
            // string in either case.
            const std::size_t n = text ? std::strlen(text) : 0;
            char* copy = static_cast<char*>(MemAllocTemp(1, n + 1));
            if (n) std::memcpy(copy, text, n);
            copy[n] = '\0';
            slot.value = reinterpret_cast<Word>(copy);
            slot.second = kTypeString;
            return;
        }
        case OptionKind::Expression:
            // The code itself is the value and is not run here. The slot points at it, so the code
            // must live as long as the slot is in use.
            slot.value = reinterpret_cast<Word>(read.code);
            slot.second = read.codeType;
            return;
        case OptionKind::Object: {
            // Recorded before the lookup, so OptionObjectName can give the handler the name even
            // when no such object exists.
            TheInterpreter().options.objectNames[k] = read.name;
            const char* name = read.name.c_str();
            EObject* object = nullptr;
            TypeCode type = d.type;
            // Series options look the name up with LookupIdentifier; for other types a name
            // without a symbol simply leaves the object null.
            if (IsSeriesOrFormulaType(d.type) && KindOf(d.type) == kKindSeries) {
                object = LookupIdentifier(name);
            } else if (SymbolEntry* e = LookupSymbol(name)) {
                // An object option of no particular type takes an object of any type; the
                // handler checks what it got.
                object = d.type == kTypeUndefined ? FindSymbolOfType(name, e->type) : FindSymbolOfType(name, d.type);
                type = e->type;
            }
            slot.value = reinterpret_cast<Word>(object);
            // A type of 0 goes with a null object, so the second word never claims a type for
            // something that was not found.
            slot.second = object ? type : 0;
            return;
        }
    }
}

// Only options written in this field are stored, so those set by an earlier DEF for the same
// instruction stay as they were. Values that point into temporary memory are moved into the entry
// and the slot is pointed at the copy.
void StoreDefaults(int code, int count, const OptionDescriptor* options, const ParsedInstruction& p) {
    StoredOptionDefaults& d = Defaults()[code];
    for (int k = 0; k < count && k < kMaxOptionSlots; ++k) {
        if (!p.OptionGiven(k)) continue;
        Slot s = p.options[k];
        // A default must not look like a written option: with the flag still set, the next field
        // that names the option would raise OptionGivenMoreThanOnce.
        s.typeOrFlag = 0;
        switch (options[k].kind) {
            case OptionKind::Real:
                std::memcpy(&d.reals[k], reinterpret_cast<const void*>(s.value), sizeof(double));
                s.value = reinterpret_cast<Word>(&d.reals[k]);
                break;
            case OptionKind::Text:
                d.texts[k] = reinterpret_cast<const char*>(s.value);
                // This address holds only while the stored string is unchanged, so text and slot
                // have to be replaced together.
                s.value = reinterpret_cast<Word>(d.texts[k].c_str());
                break;
            case OptionKind::Expression:
                // The code of an earlier DEF is released before its pointer is overwritten.
                FreeCodeCopy(d.codes[k]);
                d.codes[k] = CopyCodePermanent(reinterpret_cast<const ExpressionCode*>(s.value));
                s.value = reinterpret_cast<Word>(d.codes[k]);
                break;
            case OptionKind::Object:
                // FillOptionDefaults copies the name back, so OptionObjectName also answers for an
                // object that came from a default.
                d.names[k] = TheInterpreter().options.objectNames[k];
                break;
            default:
                break;
        }
        d.set[k] = true;
        d.slots[k] = s;
    }
}

}  // namespace

int MatchChoiceWord(const char* choices, const char* word) {
    // Numbers start at 1, which leaves 0 free to mean no match, including for null or empty
    // arguments.
    if (!choices || !word || !*word) return 0;
    char upper[17] = {};
    for (int i = 0; i < 16 && word[i]; ++i) upper[i] = lexical::UpperChar(word[i]);
    const std::size_t wl = std::strlen(upper);
    int number = 0;
    const char* p = choices;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        // Counted for each word whether it matches or not, since the position is the result: "two"
        // against "ONE TWO THREE" returns 2.
        ++number;
        const std::size_t cl = static_cast<std::size_t>(p - start);
        if (cl < 3 || wl < 3) {
            if (cl == wl && std::strncmp(start, upper, cl) == 0) return number;
        } else if (std::strncmp(start, upper, 3) == 0) {
            return number;
        }
    }
    return 0;
}

int MatchOptionChoice(const char* text) {
    // Relies on the descriptor left by the latest option field. FillOptionDefaults clears it, so
    // before an option has been matched the answer is 0.
    if (!TheInterpreter().options.lastParsed || TheInterpreter().options.lastParsed->kind != OptionKind::Choice) return 0;
    return MatchChoiceWord(TheInterpreter().options.lastParsed->choices, text);
}

const char* OptionObjectName(int k) {
    // The pointer belongs to the interpreter's name table and is good only until the next option
    // field clears or replaces the name.
    return k >= 0 && k < kMaxOptionSlots ? TheInterpreter().options.objectNames[k].c_str() : "";
}

void ClearOptionDefaults() {
    // Slots filled from stored defaults point into these entries, so no instruction may still be
    // using such slots when this runs.
    Defaults().clear();
}

namespace {

// The slots before the field is read: the descriptors' defaults, then those set by DEF.
void FillOptionDefaults(ParsedInstruction& p, int count, const OptionDescriptor* options) {
    // Clears what the previous instruction left, so neither its last option nor its object names
    // can be taken for this one's.
    TheInterpreter().options.lastParsed = nullptr;
    for (std::string& n : TheInterpreter().options.objectNames) n.clear();
    for (int k = 0; k < count; ++k) {
        Slot& s = p.options[k];
        s = Slot{};
        // Only switches, choices and integers take a default value from their descriptor; the
        // other kinds start as an empty slot.
        switch (options[k].kind) {
            case OptionKind::Switch:
            case OptionKind::Choice:
            case OptionKind::Integer:
                s.value = options[k].defaultValue;
                break;
            default:
                break;
        }
    }
    // Stored defaults replace the descriptors' values. They arrive with the flag cleared, so the
    // handler and the duplicate test still see these options as not written.
    if (auto it = Defaults().find(p.code); it != Defaults().end()) {
        for (int k = 0; k < count; ++k) {
            if (!it->second.set[k]) continue;
            p.options[k] = it->second.slots[k];
            if (options[k].kind == OptionKind::Object) TheInterpreter().options.objectNames[k] = it->second.names[k];
        }
    }
}

}  // namespace

// Passing null turns keeping off. The caller has to hand the returned list back when it is done,
// as KeepingPause does.
std::vector<KeptValue>* KeepOptionsInto(std::vector<KeptValue>* into) {
    std::vector<KeptValue>* previous = TheInterpreter().options.kept;
    TheInterpreter().options.kept = into;
    return previous;
}

void ApplyKeptOptions(int count, const OptionDescriptor* options, const std::vector<KeptValue>& kept) {
    ParsedInstruction& p = CurrentInstruction();
    if (count > kMaxOptionSlots) count = kMaxOptionSlots;
    TheInterpreter().options.mode = kOptionsParse;
    // Defaults are filled in afresh at each replay, so a DEF given since the statement was kept
    // takes effect.
    FillOptionDefaults(p, count, options);
    for (const KeptValue& v : kept) {
        // The index is a position in the descriptor array used when the statement was parsed, so
        // the same array must be passed here.
        Slot& slot = p.options[v.index];
        TheInterpreter().options.lastParsed = &options[v.index];
        ApplyOptionValue(options[v.index], v, slot, v.index, kOptionsParse);
        slot.typeOrFlag = 1;
    }
}

void ParseOptionField(int count, const OptionDescriptor* options, int mode, TextSource& source) {
    ParsedInstruction& p = CurrentInstruction();
    // Keeps every k below within the slot arrays; descriptors past the limit are not matched.
    if (count > kMaxOptionSlots) count = kMaxOptionSlots;
    TheInterpreter().options.mode = mode;
    FillOptionDefaults(p, count, options);
    // The "(" must follow directly, as blanks are not skipped. Without it the defaults stand, and
    // a DEF without a field stores nothing.
    if (source.PeekChar() != '(') return;
    source.GetChar();
    if (source.NextNonBlank() == ')') {
        source.GetChar();
    } else {
        for (;;) {
            source.NextNonBlank();
            char word[17] = {};
            if (ReadWordText(source, word) == 0) {
                char bad[2] = {static_cast<char>(source.GetChar()), 0};
                // At the end of the line or input a line end is put back, so whatever reads next
                // still finds the line finished, and the message quotes no character.
                if (bad[0] == '\n' || bad[0] < 0) {
                    source.PushChar('\n');
                    bad[0] = 0;
                }
                RaiseSyntaxErrorHere(Msg::NotOptionHere, bad);
            }
            ApplySynonym(count, options, word);
            int k = -1;
            bool noPrefix = false;
            // The whole word is tried first, so an option whose own name starts with NO is not
            // taken for a negation. With options NOISE and PRINT, "NOISE" matches directly, while
            // "NOPRINT" finds nothing as a whole and is then read as PRINT with the prefix.
            if (std::strncmp(word, "NO", 2) == 0) {
                k = FindOption(count, options, word);
                if (k < 0 || std::strncmp(options[k].name, "NO", 2) != 0) {
                    k = word[2] ? FindOption(count, options, word + 2) : -1;
                    noPrefix = k >= 0;
                    if (k < 0) k = FindOption(count, options, word);
                }
            } else {
                k = FindOption(count, options, word);
            }
            // This call must not return, because k is -1 and would index the slots.
            if (k < 0) RaiseSyntaxErrorHere(Msg::NotOptionHere, word);
            Slot& slot = p.options[k];
            // The flag can only have been set by this same field, since defaults are filled in
            // with it cleared.
            if (slot.typeOrFlag != 0) RaiseSyntaxErrorHere(Msg::OptionGivenMoreThanOnce, options[k].name);
            TheInterpreter().options.lastParsed = &options[k];
            const OptionRead read = ReadOptionValue(options[k], noPrefix, source);
            ApplyOptionValue(options[k], read, slot, k, mode);
            slot.typeOrFlag = 1;
            // Kept after it was applied, so an option whose value raised an error is not recorded.
            if (TheInterpreter().options.kept) KeepOption(k, read);
            const int c = source.NextNonBlank();
            if (c == ',') {
                source.GetChar();
                // Another option is required after a comma: for "(PRINT,)" the next turn finds no
                // word at ")" and raises NotOptionHere.
                continue;
            }
            if (c == ')') {
                source.GetChar();
                break;
            }
            // The offending character is consumed, but a line end is left in place for the next
            // reader.
            if (c != '\n' && c >= 0) source.GetChar();
            RaiseSyntaxErrorHere(Msg::OptionsMustBeSeparatedByCommas);
        }
    }
    const int after = source.PeekChar();
    if (!IsFieldEnd(after)) {
        source.GetChar();
        RaiseSyntaxErrorHere(Msg::BlankMustFollowOptionField);
    }
    // Stored only once the whole field has been accepted, so an error part way leaves the earlier
    // defaults as they were.
    if (mode == kOptionsSetDefaults) StoreDefaults(p.code, count, options, p);
}

void InstrDefault() {
    TextSource* source = CurrentSource();
    if (!source) return;
    const int c = source->NextNonBlank();
    // DEF without an instruction name does nothing.
    if (c < 0 || c == '\n') return;
    InstructionEntry& target = ReadInstructionName(*source);
    ParseOptionField(target.optionCount, target.options, kOptionsSetDefaults, *source);
}
