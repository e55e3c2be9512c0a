/*
 * Turns the raw parameter slots and options of the running instruction into typed numbers, words,
 * arrays, series and variable addresses. The constructor binds p_ to the current instruction, and
 * the slot readers work on that one from then on. A slot's type code decides whether its word is
 * read as an integer, as the bits of a double or as a pointer, so the type must be tested before
 * the word is used. Wrong input is raised as an error, and the code after such a call relies on it
 * not returning. Results go back through the store functions, either to an object already bound or
 * to a variable found by name.
 */
#include "language/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "eval/evaluator.h"

#include "core/errors.h"
#include "core/seriestable.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/options.h"
#include "language/params.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_3xx.h"
#include "core/messages_5xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"

InstructionView::InstructionView() : p_(CurrentInstruction()) {}

// A negative slot stands for no option and gives an empty string, so callers test the name for
// both null and empty.
const char* InstructionView::OptionObjectName(ObjectOption k) const {
    return k.Slot() >= 0 ? ::OptionObjectName(k.Slot()) : "";
}

// A missing value counts as not given, so a caller that falls back to a default on null does so
// for both cases.
const double* InstructionView::GivenReal(RealOption k) const {
    const double* v = OptionGiven(k) ? OptionReal(k) : nullptr;
    return v && IsValidValue(*v) ? v : nullptr;
}

void InstructionView::RaiseUnknownName(const char* name) {
    RaiseErrorHere(Msg::IdentifierNotDefinedDeclareFirst, name);
}

// An option already bound to an array is filled directly. Otherwise the name goes through
// SetMatrixVariable, which prints an error if it is no array variable. With neither an object nor
// a name nothing is stored.
void InstructionView::StoreArrayOption(ObjectOption k, std::int64_t rows, std::int64_t columns, const double* data) const {
    if (MATRIX* m = OptionObject<MATRIX>(k)) {
        MATRIX::DimensionAndCopy(m, rows, columns, data);
        return;
    }
    const char* name = OptionObjectName(k);
    if (name && *name) SetMatrixVariable(name, rows, columns, data);
}

EObject* InstructionView::DeclaredOptionObject(ObjectOption k, TypeCode type) const {
    if (!OptionGiven(k)) return nullptr;
    // An existing object is returned without comparing it with the requested type, which matters
    // only for a new one.
    if (EObject* object = OptionObject<EObject>(k)) return object;
    const char* name = OptionObjectName(k);
    if (!name || !*name) return nullptr;
    // The object comes from the permanent pool because the global symbol declared next keeps
    // pointing to it.
    EObject* object = CreateObjectOfType(type, kPoolPermanent);
    DeclareSymbol(name, kSymbolVariable, type, object, kScopeGlobal);
    return object;
}

void InstructionView::SetOptionVariable(ObjectOption k, std::int64_t value) const {
    if (!OptionGiven(k)) return;
    const char* name = OptionObjectName(k);
    void* address = nullptr;
    // A new name is declared as INTEGER and then written. A variable that exists with another type
    // is left untouched, since copying an integer's bytes into it would store a wrong value.
    if (name && *name && ScalarVariableStorage(name, kTypeInteger, &address) == kTypeInteger)
        std::memcpy(address, &value, sizeof value);
}

// Hands over both words because a COMPLEX value or a 16-character label fills two of them;
// one-word types use only the first.
TypeCode InstructionView::ParameterValue(int i, Word value[2]) const {
    const Slot& s = p_.parameters[i];
    value[0] = s.value;
    value[1] = s.second;
    return static_cast<TypeCode>(s.typeOrFlag);
}

std::string InstructionView::ParameterWord(int i) const {
    if (ParameterType(i) != kTypeLabel) return {};
    // Room for the 16 characters of a label and the closing zero.
    char word[17];
    ::ParameterWord(i, word);
    return word;
}

// Accepts an INTEGER or a REAL; any other type, or an absent parameter, is a syntax error.
std::int64_t InstructionView::ParameterInteger(int i) const {
    const TypeCode type = ParameterType(i);
    const Slot& s = p_.parameters[i];
    if (type == kTypeInteger) return s.value;
    if (type == kTypeReal) {
        double v = 0;
        // The slot word holds the bit pattern of the double, so it is copied as bytes; a cast
        // would convert the number instead.
        std::memcpy(&v, &s.value, sizeof v);
        // A real beyond the integers (or no number at all) has no integer to stand for.
        if (!(std::fabs(v) < 9.2e18)) RaiseErrorHere(Msg::ValueBeyondRangeOfInteger, v);
        // Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3, whereas StoreIntoVariable rounds.
        // The range test before it keeps the cast defined: it is written as a negated "less than"
        // so that NaN fails it too.
        return static_cast<std::int64_t>(v);
    }
    BadInput();
}

// Null means the parameter was not given; a given one of a type outside the list raises an error.
// The order of types is also the order in which the message names them.
MATRIX* InstructionView::ArrayParameter(int i, std::initializer_list<TypeCode> types) const {
    if (!ParameterGiven(i)) return nullptr;
    if (std::find(types.begin(), types.end(), ParameterType(i)) == types.end()) {
        // "A", "A or B", "A, B or C".
        std::string wanted;
        std::size_t k = 0;
        for (const TypeCode type : types) {
            char name[64];
            FormatTypeName(type, name, sizeof name);
            // With three types, k = 1 gives ", " because 2 is not 3, and k = 2 gives " or "
            // because 3 equals the size.
            if (k > 0) wanted += k + 1 == types.size() ? " or " : ", ";
            wanted += name;
            ++k;
        }
        // Must not return, because the cast below takes the slot word to be an array pointer.
        WrongParameter(i, wanted.c_str());
    }
    return reinterpret_cast<MATRIX*>(p_.parameters[i].value);
}

void InstructionView::WrongParameter(int i, const char* wanted) const {
    const TypeCode type = ParameterType(i);
    // A word that names nothing is kept as its text (a LABEL): it is named as written.
    if (type == kTypeLabel) RaiseErrorHere(Msg::WrongKindOfObject, ParameterWord(i).c_str(), "a new name", WithArticle(wanted).c_str());
    char have[64];
    FormatTypeName(type, have, sizeof have);
    char name[48];
    // The buffer limit cuts a long instruction word short instead of overrunning.
    std::snprintf(name, sizeof name, "Parameter %d of %s", i, p_.word);
    RaiseErrorHere(Msg::WrongKindOfObject, name, WithArticle(have).c_str(), WithArticle(wanted).c_str());
}

bool InstructionView::IsRealSeries(int i) const {
    const TypeCode type = ParameterType(i);
    // An absent parameter has type 0 and is ruled out before its kind is asked for.
    return type != 0 && KindOf(type) == kKindSeries && ElementOf(type) != kTypeComplex;
}

// The slot word is read as a code pointer only after the type test; an absent parameter gives null
// and any other type a syntax error.
ExpressionCode* InstructionView::ParameterCode(int i) const {
    if (!ParameterGiven(i)) return nullptr;
    if (ParameterType(i) != kTypeFormulaAny) BadInput();
    return reinterpret_cast<ExpressionCode*>(p_.parameters[i].value);
}

bool InstructionView::StoreIntoVariable(int i, double value) const {
    if (!ParameterGiven(i)) return false;
    // For the two reference types the slot word is the address of the variable's storage, so the
    // value is written straight into it.
    void* address = reinterpret_cast<void*>(p_.parameters[i].value);
    switch (ParameterType(i)) {
        case kTypeReferenceReal:
            std::memcpy(address, &value, sizeof value);
            return true;
        case kTypeReferenceInteger: {
            // A number beyond the integers is refused, not stored as some other integer.
            if (IsValidValue(value) && !(std::fabs(value) < 9.2e18)) RaiseErrorHere(Msg::ValueBeyondRangeOfInteger, value);
            // Rounds halves away from zero, so 2.5 is stored as 3. A missing value is let past the
            // range test above and becomes the integer missing code.
            const std::int64_t n = IsValidValue(value) ? std::llround(value) : kIntegerMissing;
            std::memcpy(address, &n, sizeof n);
            return true;
        }
        default:
            BadInput();
    }
}

TypeCode InstructionView::VariableType(int i) const {
    const TypeCode type = ParameterType(i);
    if (type == kTypeReferenceReal) return kTypeReal;
    if (type == kTypeReferenceInteger) return kTypeInteger;
    if (type == 0 || KindOf(type) != kKindMarker) return 0;
    const TypeCode target = ElementOf(type);
    // The element type must map back to this very marker type. Without that round trip, another
    // marker type with a scalar element would be taken for a reference to a variable.
    return target >= kTypeInteger && target <= kTypeString && ElementReferenceType(target) == type ? target : 0;
}

// Returns false when the parameter is no variable, or when a number meets a text variable or text
// meets a numeric one. Numbers are first brought to a real and an imaginary part, text to a
// string, and then stored as the target needs.
bool InstructionView::StoreValueIntoVariable(int i, TypeCode type, const Word value[2]) const {
    const TypeCode target = VariableType(i);
    if (!target) return false;
    void* address = reinterpret_cast<void*>(p_.parameters[i].value);
    const bool number = type >= kTypeInteger && type <= kTypeComplex;
    double parts[2] = {0.0, 0.0};
    if (type == kTypeInteger) {
        const auto n = static_cast<std::int64_t>(value[0]);
        // The integer missing code becomes the real one, so it arrives as missing in a REAL and is
        // turned back by StoreIntoVariable for an INTEGER.
        parts[0] = n == kIntegerMissing ? MissingValue : static_cast<double>(n);
    } else if (number) {
        std::memcpy(&parts[0], &value[0], sizeof parts[0]);
        if (type == kTypeComplex) std::memcpy(&parts[1], &value[1], sizeof parts[1]);
    }
    switch (target) {
    case kTypeInteger:
    case kTypeReal:
        // Only the real part is passed on, so a COMPLEX 3+4i is stored as 3.
        return number && StoreIntoVariable(i, parts[0]);
    case kTypeComplex:
        if (!number) return false;
        // std::complex is laid out as the real part followed by the imaginary part, which matches
        // the array. The second part is still 0 for an INTEGER or REAL source.
        std::memcpy(address, parts, sizeof parts);
        return true;
    default: {
        if (type != kTypeString && type != kTypeLabel) return false;
        std::string text;
        if (type == kTypeString) {
            // Null text leaves the string empty, which then stores a blank label or an empty
            // string.
            if (const char* t = WordText(value[0])) text = t;
        } else {
            // A label sits in the two words themselves and may use all 16 bytes with no closing
            // zero, so the length is given explicitly.
            text.assign(reinterpret_cast<const char*>(value), 16);
        }
        if (target == kTypeLabel) {
            char label[16];
            std::memset(label, ' ', sizeof label);
            // Copies up to the first zero byte and at most 16 characters: "ABC" fills 3 and keeps
            // 13 blanks, while a text of 20 loses its last 4.
            std::memcpy(label, text.data(), std::min<std::size_t>(std::strlen(text.c_str()), sizeof label));
            std::memcpy(address, label, sizeof label);
        } else {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            // The text goes behind the record's header, and snprintf cuts it to the buffer and
            // always closes it with a zero.
            auto* record = static_cast<StringStorage*>(address);
            std::snprintf(record->text, sizeof record->text, "%s", text.c_str());
        }
        return true;
    }
    }
}

// Callers must test for kNotGiven before using the result. A REAL is refused here, although
// ParameterInteger would convert it.
Entry InstructionView::EntryParameter(int i) const {
    if (!ParameterGiven(i)) return kNotGiven;
    if (ParameterType(i) != kTypeInteger) BadInput();
    return p_.parameters[i].value;
}

std::span<const Word> InstructionView::RegressorCard(int expected, bool noCheck) const {
    int count = 0;
    const auto* items = static_cast<const Word*>(ReadSupplementaryCard(kTypeRegressorList, expected, &count, noCheck));
    // A count of zero or less becomes an empty span; a negative one cast to size_t would otherwise
    // be a huge length. The span does not own the words.
    return {items, static_cast<std::size_t>(count > 0 ? count : 0)};
}

// Falls back to the instruction's word when there is no table entry or the entry has no usage
// text.
const char* InstructionView::Usage() const {
    return p_.entry && p_.entry->usage ? p_.entry->usage : p_.word;
}

void InstructionView::BadInput() const {
    RaiseSyntaxErrorHere(Msg::SyntaxError, Usage());
}

SERIES* InstructionView::SeriesOption(ObjectOption k, bool create) const {
    if (!OptionGiven(k)) return nullptr;
    if (auto* s = OptionObject<SERIES>(k)) return s;
    const char* name = OptionObjectName(k);
    // Without create, a name that has no series yet gives null and no error, so the caller has to
    // tell that from an option not given.
    return create && name && *name ? LookupIdentifier(name) : nullptr;
}

// Takes a word, a series number or a series. Null means the parameter is absent or its word is
// empty; purpose serves only the error message.
SERIES* InstructionView::SeriesNamed(int i, bool create, const char* purpose) const {
    const TypeCode type = ParameterType(i);
    if (type == 0) return nullptr;
    if (type == kTypeLabel) {
        const std::string word = ParameterWord(i);
        if (word.empty()) return nullptr;
        // An existing series is preferred, so create adds a new one only for an unknown label.
        if (SERIES* found = FindSeriesByLabel(word.c_str())) return found;
        if (create) return LookupIdentifier(word.c_str());
        RaiseErrorHere(Msg::IdentifierNotDefined, word.c_str());
    }
    if (type == kTypeInteger) {
        SERIES* series = SeriesByNumber(ParameterInteger(i));
        if (!series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", purpose, std::int64_t{0}, std::int64_t{0});
        return series;
    }
    if (!IsRealSeries(i)) BadInput();
    return RealSeriesParameter(i);
}

std::vector<SERIES*> InstructionView::SeriesListParameters(int first, const char* purpose) const {
    std::vector<SERIES*> out;
    std::vector<std::int64_t> numbers;
    // Numbers are gathered and resolved as one run, because a range needs its start, the TO marker
    // and its end together.
    auto flush = [&] {
        if (numbers.empty()) return;
        SERIES** list = nullptr;
        const std::int64_t n = ResolveSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), list);
        for (std::int64_t i = 0; i < n; ++i)
            if (list[i]) out.push_back(list[i]);
        numbers.clear();
    };
    for (int i = first; i <= ParameterCount(); ++i) {
        const TypeCode type = ParameterType(i);
        if (type == 0) continue;
        if (type == kTypeInteger) {
            numbers.push_back(ParameterInteger(i));
        } else if (type == kTypeLabel) {
            const std::string word = ParameterWord(i);
            if (word == "TO") numbers.push_back(kToMarker);
            else if (SERIES* found = FindSeriesByLabel(word.c_str())) numbers.push_back(found->number);
            else RaiseErrorHere(Msg::IdentifierNotDefined, word.c_str());
        } else if (IsRealSeries(i)) {
            SERIES* series = RealSeriesParameter(i);
            if (!series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", purpose, std::int64_t{0}, std::int64_t{0});
            if (series->number == kEmpty) {
                // A series without a number cannot go into the run, so the run before it is
                // resolved first to keep the order. For 1 TO 3, an unnumbered series, then 5, the
                // run {1, TO, 3} is resolved, the series is appended, and {5} follows at the end.
                flush();
                out.push_back(series);
            } else {
                numbers.push_back(series->number);
            }
        } else {
            BadInput();
        }
    }
    // Resolves the last run, which no unnumbered series has closed.
    flush();
    return out;
}

// Gives the same result as SeriesOption with create set, since an output series may be new.
SERIES* InstructionView::OutputSeriesOption(ObjectOption k) const {
    if (!OptionGiven(k)) return nullptr;
    if (SERIES* s = OptionObject<SERIES>(k)) return s;
    const char* name = OptionObjectName(k);
    return name && *name ? LookupIdentifier(name) : nullptr;
}
