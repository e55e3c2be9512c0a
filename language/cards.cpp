/*
 * Reads the data lines that follow an instruction and turns them into regressor lists, series,
 * equations, numbers and labels. The card readers get their text from FetchCard, which keeps it in
 * the interpreter's state, then split it with Scanner and convert it item by item. A number is
 * taken literally where it parses as one; otherwise the item is looked up or evaluated as an
 * expression. Since texts are kept, a card can be read again by its number, and
 * ForgetSupplementaryCards has to clear them before another instruction reads its own. Arrays of
 * numbers and labels are returned in memory from MemAllocTemp.
 */
#include "language/cards.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"
#include "core/messages_7xx.h"
#include "core/messages_15xx.h"
#include "core/seriestable.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "sources/himemory/himemory.h"

namespace {

// The largest lag or term count of a regressor list.
constexpr Word kMaxCardNumber = 2147483647;

// The rest of the statement at the source (the statement end left for the next read).
std::string RestOfStatement(TextSource& source) {
    std::string text;
    for (;;) {
        const int c = source.GetChar();
        if (c < 0 || c == '\n') break;
        text += static_cast<char>(c);
    }
    // Pushed back at the end of the source too, so the next reader finds a statement end in both
    // cases.
    source.PushChar('\n');
    return text;
}

// The text of card n, read from the source when not read yet. A CARDS line stands for
// this card and every later one.
const std::string& FetchCard(std::size_t n) {
    // Cards count from 0 and are read in order, so asking for card 2 first also reads cards 0 and
    // 1. The result refers to an element of the vector and a later fetch may move it, which is why
    // the readers copy the text.
    InterpreterState::Cards& cards = TheInterpreter().cards;
    while (cards.texts.size() <= n) {
        if (cards.generated) {
            cards.texts.push_back(cards.generator);
            continue;
        }
        TextSource* source = CurrentSource();
        if (!source) RaiseErrorHere(Msg::SupplementaryCardMissing);
        source->SkipToSeparator();
        const int c = source->NextNonBlank();
        if (c == '#') {
            source->GetChar();
            cards.texts.push_back(RestOfStatement(*source));
        } else if (AtCardsLine(*source)) {
            source->SkipWord();
            cards.generated = true;
            // No text is added here: the next turn of the loop does it. After one # card, a CARDS
            // line sets this to 1, so card 1 is read with I = 1 and card 2 with I = 2.
            cards.generatedFrom = cards.texts.size();
            cards.generator = RestOfStatement(*source);
        } else {
            // Leave the line for the interpreter: it is the next statement.
            RaiseErrorHere(Msg::SupplementaryCardMissing);
        }
    }
    return cards.texts[n];
}

// While a generated card is read, I is its number among the generated cards (from 1);
// the variable gets its value back afterwards.
class CardIndexScope {
public:
    // Create this after FetchCard, which may only then discover the CARDS line, and keep it alive
    // until the last item is evaluated. index_ stays null when there is nothing to set, and the
    // destructor then does nothing.
    explicit CardIndexScope(std::size_t card) {
        const InterpreterState::Cards& cards = TheInterpreter().cards;
        if (!cards.generated || card < cards.generatedFrom) return;
        SymbolEntry* e = LookupSymbol("I");
        if (!e || e->type != kTypeInteger) return;
        // A frame slot gives the address of the integer itself, while a global symbol holds a
        // value object whose integer member is needed.
        if (e->frameSlot >= 0) index_ = reinterpret_cast<std::int64_t*>(SymbolCurrentObject(e));
        else if (e->value) index_ = &static_cast<ScalarValue*>(e->value)->integer;
        if (!index_) return;
        saved_ = *index_;
        *index_ = static_cast<std::int64_t>(card - cards.generatedFrom) + 1;
    }
    ~CardIndexScope() {
        if (index_) *index_ = saved_;
    }
    CardIndexScope(const CardIndexScope&) = delete;
    CardIndexScope& operator=(const CardIndexScope&) = delete;

private:
    std::int64_t* index_ = nullptr;
    std::int64_t saved_ = 0;
};

// Items of a card: blank-separated words; "{" and "}" are items of their own.
struct Scanner {
    // Only a reference is kept, so the text must outlive the scanner. Saving pos and setting it
    // back later is how a caller looks at the next item without taking it.
    const std::string& text;
    std::size_t pos = 0;
    bool commas;
    // The next item, empty at the end; sets glued when no blank came before it.
    std::string Next(bool* glued = nullptr) {
        const std::size_t start = pos;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || (commas && text[pos] == ','))) ++pos;
        if (glued) *glued = pos == start && pos > 0;
        if (pos >= text.size()) return {};
        if (text[pos] == '{' || text[pos] == '}') return std::string(1, text[pos++]);
        const std::size_t begin = pos;
        // Separators and braces inside parentheses or quotes do not end an item: with commas on,
        // "x(1, 2) y" gives "x(1, 2)" and "y". Quotes remain part of the item, and an unclosed one
        // runs to the end of the text. An item takes at least one character, so an empty result
        // can only mean the end.
        int depth = 0;
        char quote = 0;
        while (pos < text.size()) {
            const char c = text[pos];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (depth <= 0 && (c == ' ' || c == '\t' || c == '{' || c == '}' || (commas && c == ','))) {
                break;
            }
            ++pos;
        }
        return text.substr(begin, pos - begin);
    }
};

std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = lexical::UpperChar(c);
    return u;
}

// The whole item must be digits with an optional sign: "12" is accepted, while "1.5" and "n+1"
// return false so that the caller can try something else. Only a pure integer that is too large
// raises an error.
bool ParseInteger(const std::string& item, Word& out) {
    if (item.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for a new one.
    errno = 0;
    const long long v = std::strtoll(item.c_str(), &end, 10);
    if (*end != '\0') return false;
    // Digits beyond the integers would come back as the largest integer.
    if (errno == ERANGE) RaiseErrorHere(Msg::ValueBeyondRangeOfInteger, std::strtod(item.c_str(), nullptr));
    out = v;
    return true;
}

bool ParseReal(const std::string& item, double& out) {
    if (item.empty()) return false;
    std::string t = item;
    // strtod does not know the D exponent, so "1.5D3" is read as "1.5E3", which is 1500.
    for (char& c : t) {
        if (c == 'd' || c == 'D') c = 'E';
    }
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0') return false;
    out = v;
    return true;
}

bool IsPlainName(const std::string& item) {
    bool plain = !item.empty() && lexical::IsNameStart(static_cast<unsigned char>(item[0]));
    for (char c : item) plain = plain && lexical::IsNameChar(static_cast<unsigned char>(c));
    return plain;
}

// An item compiled and evaluated as an expression of a type (0: of its own type). A word
// that names nothing is no value (the caller's error), not an undefined identifier.
bool EvaluateItem(const std::string& item, TypeCode type, Word value[2], TypeCode& got) {
    if (IsPlainName(item) && !LookupSymbol(Upper(item).c_str())) return false;
    CompileResult r;
    if (!CompileExpressionText(type, item.c_str(), &r) || !r.code) return false;
    // Type 0 means that the expression gave no value, which counts as failure. When the caller
    // asks for type 0 it must check got before using the value.
    return EvaluateCodeOnce(r.code, got, value) && got != 0;
}

// Literals avoid the expression compiler. Anything else must evaluate to an integer, or the item
// is reported as not being a number.
Word IntegerItem(const std::string& item) {
    Word v = 0;
    if (ParseInteger(item, v)) return v;
    Word value[2] = {};
    TypeCode got = 0;
    if (!EvaluateItem(item, kTypeInteger, value, got) || got != kTypeInteger) RaiseErrorHere(Msg::OnCardNotNumber, item.c_str());
    return value[0];
}

double RealItem(const std::string& item) {
    double v = 0;
    if (ParseReal(item, v)) return v;
    Word value[2] = {};
    TypeCode got = 0;
    if (!EvaluateItem(item, kTypeReal, value, got) || got != kTypeReal) RaiseErrorHere(Msg::OnCardNotNumber, item.c_str());
    double d;
    // A real comes back as its bit pattern in a Word, so the bytes are copied; a cast would
    // convert the pattern as if it were an integer.
    std::memcpy(&d, &value[0], sizeof d);
    return d;
}

// The series an item names: a number, CONSTANT, a series variable, an INTEGER variable
// holding a series number, or a series of that label. Null when none.
SERIES* SeriesItem(const std::string& item, bool create) {
    // The order of the tests decides what an ambiguous item means: number, CONSTANT, variable,
    // series label, then expression. The create flag matters only for a plain name that nothing
    // else matched.
    Word number = 0;
    if (ParseInteger(item, number)) return SeriesByNumber(number);
    const std::string name = Upper(item);
    if (name == "CONSTANT") return ConstantSeries();
    // This also limits expressions to those that begin with a name, so an item starting with a
    // parenthesis gives null.
    if (name.empty() || !lexical::IsNameStart(static_cast<unsigned char>(name[0]))) return nullptr;
    if (SymbolEntry* e = LookupSymbol(name.c_str())) {
        // Formals and locals of a running block hold their object in the block's frame.
        EObject* value = SymbolCurrentObject(e);
        // A variable of series type settles the question even when it holds nothing now: the
        // result is null and labels are not searched.
        if (KindOf(e->type) == kKindSeries) return static_cast<SERIES*>(value);
        if (e->type == kTypeInteger && value) return SeriesByNumber(static_cast<ScalarValue*>(value)->integer);
    }
    if (SERIES* s = FindSeriesByLabel(name.c_str())) return s;
    if (!IsPlainName(item)) {
        // An expression: a series (an element of an array of series), or a series number.
        Word value[2] = {};
        TypeCode got = 0;
        if (!EvaluateItem(item, 0, value, got)) return nullptr;
        if (KindOf(got) == kKindSeries && ElementOf(got) == kTypeReal) return reinterpret_cast<SERIES*>(value[0]);
        return got == kTypeInteger ? SeriesByNumber(value[0]) : nullptr;
    }
    return create ? LookupIdentifier(name.c_str()) : nullptr;
}

// The number of a series for a list of numbers: one lent for the instruction when the
// series is outside the table.
Entry CardSeriesNumber(SERIES* s) {
    // Lent numbers are handed back by ForgetSupplementaryCards, so a list holding them must not be
    // used after that.
    return s->number == kEmpty ? LendSeriesNumber(s) : s->number;
}

Entry SeriesNumberItem(const std::string& item) {
    SERIES* s = SeriesItem(item, false);
    if (!s) RaiseErrorHere(Msg::OnCardNotSeries, item.c_str());
    return CardSeriesNumber(s);
}

// Regressor list items, and the number of terms they make. With a limit above 0 the
// list ends once it makes that many terms (a range of series or lags is cut short).
int ParseRegressorList(const std::string& text, std::vector<Word>& out, int limit = 0) {
    // The output keeps the order of the text, with markers for TO and the braces, while the result
    // counts terms. If x and y are series 5 and 7, "x{0 TO 3} y" gives 5, open, 0, TO, 3, close,
    // 7, which is seven items but five terms.
    Scanner scan{text, 0, false};
    bool inBraces = false;
    bool afterSeries = false;  // the last item outside braces was a series
    bool pendingTo = false;
    Word terms = 0;
    int lagsInGroup = 0;
    Word lastLag = 0;
    Word lastSeries = 0;
    for (;;) {
        // A pending TO is let through, because its marker is already in the output and needs an
        // end value.
        if (limit > 0 && terms >= limit && !pendingTo) {
            // Full: only the braces of the last series may follow, and they replace it.
            const std::size_t at = scan.pos;
            const std::string next = scan.Next();
            scan.pos = at;
            if (inBraces || next != "{") {
                // The cut falls inside the group, so the closing brace is supplied here to keep
                // the list balanced.
                if (inBraces) out.push_back(kCardCloseBrace);
                return static_cast<int>(terms);
            }
        }
        const std::string item = scan.Next();
        if (item.empty()) break;
        if (item == "{") {
            if (pendingTo) RaiseErrorHere(Msg::ToInListNotFinished);
            if (inBraces || !afterSeries) RaiseErrorHere(Msg::OutOfPlaceInList, "{");
            inBraces = true;
            lagsInGroup = 0;
            --terms;  // the series is replaced by its lags
            out.push_back(kCardOpenBrace);
            continue;
        }
        if (item == "}") {
            if (pendingTo) RaiseErrorHere(Msg::ToInListNotFinished);
            if (!inBraces) RaiseErrorHere(Msg::OutOfPlaceInList, "}");
            inBraces = false;
            afterSeries = false;
            out.push_back(kCardCloseBrace);
            continue;
        }
        if (Upper(item) == "TO") {
            // TO needs a lag or series directly before it, which guarantees that lastLag or
            // lastSeries is set when the range ends.
            if (pendingTo || out.empty() || out.back() == kCardOpenBrace || out.back() == kCardCloseBrace) RaiseErrorHere(Msg::ToInListNotFinished);
            pendingTo = true;
            out.push_back(kCardTo);
            continue;
        }
        if (inBraces) {
            Word lag = IntegerItem(item);
            // Lags are kept as 32-bit numbers by the users of the list.
            if (lag < -kMaxCardNumber || lag > kMaxCardNumber) RaiseErrorHere(Msg::OutsideBounds, "Lag", lag, -kMaxCardNumber, kMaxCardNumber);
            if (pendingTo) {
                // lags from the one before TO to this one, either way round
                Word span = lag >= lastLag ? lag - lastLag : lastLag - lag;
                // With a limit of 3, "x{0 TO 5}" has one term at lag 0, so the span of 5 is cut to
                // 2 and the range ends at lag 2. For a falling range the end moves down from
                // lastLag instead.
                if (limit > 0 && span > limit - terms) {
                    span = limit - terms;
                    lag = lag >= lastLag ? lastLag + span : lastLag - span;
                }
                // The first lag was counted when it was read, so only the distance is added: 0 TO
                // 3 makes 1 + 3 = 4 terms.
                terms += span;
                pendingTo = false;
            } else {
                ++terms;
            }
            ++lagsInGroup;
            lastLag = lag;
            out.push_back(lag);
            continue;
        }
        Word number = SeriesNumberItem(item);
        // A run of series numbers holds only series of the table.
        if (pendingTo && (number <= kFirstLentSeriesNumber || lastSeries <= kFirstLentSeriesNumber)) RaiseErrorHere(Msg::OutOfPlaceInList, "TO");
        if (pendingTo) {
            // From series 5 to 12 with a limit of 4 and one term so far, 7 exceeds the 3 left, so
            // the range ends at series 8.
            if (limit > 0 && number > lastSeries && number - lastSeries > limit - terms) number = lastSeries + (limit - terms);
            terms += number >= lastSeries ? number - lastSeries : 0;
            pendingTo = false;
            // Braces replace one series by its lags, so they are refused after a range.
            afterSeries = false;
        } else {
            ++terms;
            afterSeries = true;
        }
        lastSeries = number;
        out.push_back(number);
    }
    if (pendingTo) RaiseErrorHere(Msg::ToInListNotFinished);
    if (inBraces) RaiseErrorHere(Msg::ListEndsInsideBraces);
    if (terms > kMaxCardNumber) RaiseErrorHere(Msg::OutsideBounds, "Terms", terms, 0L, kMaxCardNumber);
    return static_cast<int>(terms);
}

// An expected count of 0 or less accepts any number of entries. Too few is an error unless noCheck
// is set; too many is only a warning, and the callers then use just the first expected entries.
void CheckCount(int expected, int read, bool noCheck) {
    if (expected <= 0) return;
    if (read < expected && !noCheck) RaiseErrorHere(Msg::CardShouldHoldEntries, static_cast<long>(expected), static_cast<long>(read));
    if (read > expected) ReportWarning(Msg::CardShouldHoldEntries, static_cast<long>(expected), static_cast<long>(read));
}

std::vector<std::string> AllItems(const std::string& text, bool commas) {
    Scanner scan{text, 0, commas};
    std::vector<std::string> items;
    for (std::string item = scan.Next(); !item.empty(); item = scan.Next()) items.push_back(item);
    return items;
}

bool IsIntegerListType(TypeCode type) {
    if (type == kTypeInteger) return true;
    const int kind = KindOf(type);
    return (kind == kKindList || kind == kKindVector) && ElementOf(type) == kTypeInteger;
}

// Series items with TO ranges, as numbers with the TO marker of the series table.
std::vector<std::int64_t> SeriesNumbers(const std::vector<std::string>& items, bool create) {
    std::vector<std::int64_t> numbers;
    for (const std::string& item : items) {
        if (Upper(item) == "TO") {
            // The marker takes a place among the numbers, so the size of this list is not the
            // number of series.
            numbers.push_back(kToMarker);
            continue;
        }
        SERIES* s = SeriesItem(item, create);
        if (!s) RaiseErrorHere(Msg::OnCardNotSeries, item.c_str());
        numbers.push_back(CardSeriesNumber(s));
    }
    return numbers;
}

}  // namespace

bool AtCardsLine(TextSource& source) {
    // This only looks ahead, and on a match FetchCard skips the word itself. The word is compared
    // by instruction code, so any spelling that the name lookup accepts for CARDS counts.
    char peek[32] = {};
    const int n = source.ReadChars(peek, static_cast<int>(sizeof peek) - 1);
    std::string word;
    for (int i = 0; i < n && lexical::IsNameChar(static_cast<unsigned char>(peek[i])); ++i) word += peek[i];
    if (word.empty() || !lexical::IsNameStart(static_cast<unsigned char>(word[0]))) return false;
    const InstructionEntry* e = FindInstructionByName(word.c_str());
    return e && e->code == InstructionCode("CARDS");
}

int ParseRegressorListText(const char* text, std::vector<Word>& items) {
    // Old items are dropped first, and a null text is treated as an empty list with 0 terms.
    items.clear();
    return ParseRegressorList(text ? std::string(text) : std::string(), items);
}

// Clearing generated is as important as clearing the texts: left on, the next instruction would
// get the old CARDS line instead of its own cards. Pointers from CurrentRegressorList are no
// longer valid after this.
void ForgetSupplementaryCards() {
    ReturnLentSeriesNumbers();
    InterpreterState::Cards& cards = TheInterpreter().cards;
    cards.texts.clear();
    cards.next = 0;
    cards.regressors.clear();
    cards.generated = false;
    cards.generatedFrom = 0;
    cards.generator.clear();
}

void InstrCards() {
    // Reached as a statement of its own: the instruction before it read no cards.
    RaiseErrorHere(Msg::CardsGivesSupplementaryCardsOfInstruction);
}

// The count includes the TO and brace markers, so it can exceed the number of terms. The pointer
// refers to the interpreter's own list and lasts until another regressor card is read or the cards
// are forgotten.
const Word* CurrentRegressorList(int* count) {
    if (count) *count = static_cast<int>(TheInterpreter().cards.regressors.size());
    return TheInterpreter().cards.regressors.data();
}

void* ReadSupplementaryCard(TypeCode type, int expected, int* count, bool noCheck) {
    return ReadSupplementaryCardAt(static_cast<int>(TheInterpreter().cards.next), type, expected, count, noCheck);
}

void* ReadSupplementaryCardAt(int which, TypeCode type, int expected, int* count, bool noCheck) {
    if (which < 0) RaiseErrorHere(Msg::SupplementaryCardMissing);
    const auto card = static_cast<std::size_t>(which);
    // The next card follows the one asked for, even when that moves back: reading card 0 again
    // makes card 1 the next.
    TheInterpreter().cards.next = card + 1;
    const std::string text = FetchCard(card);
    const CardIndexScope index(card);
    if (type == kTypeRegressorList) {
        std::vector<Word> items;
        const int terms = ParseRegressorList(text, items);
        CheckCount(expected, terms, noCheck);
        // The first pass counts all terms so that the warning can give the true number; the second
        // builds the list again, cut at the expected count.
        if (expected > 0 && terms > expected) {
            items.clear();
            ParseRegressorList(text, items, expected);
        }
        TheInterpreter().cards.regressors = items;
        // The extra Word keeps the request above zero bytes for an empty card.
        Word* out = static_cast<Word*>(MemAllocTemp(1, static_cast<std::int64_t>((items.size() + 1) * sizeof(Word))));
        if (!items.empty()) std::memcpy(out, items.data(), items.size() * sizeof(Word));
        if (count) *count = static_cast<int>(items.size());
        return out;
    }
    const bool labels = type == kTypeLabel || type == kTypeVectorLabel;
    // Commas separate numbers but stay part of a label.
    std::vector<std::string> items = AllItems(text, !labels);
    const int read = static_cast<int>(items.size());
    CheckCount(expected, read, noCheck);
    const std::size_t n = expected > 0 ? std::min<std::size_t>(items.size(), static_cast<std::size_t>(expected)) : items.size();
    if (count) *count = static_cast<int>(n);
    if (labels) {
        // Each label takes a 17-byte cell: 16 characters padded with blanks, then a terminator.
        // "gdp" is followed by 13 blanks, label i starts at byte i * 17, and longer labels are cut
        // at 16.
        char* out = static_cast<char*>(MemAllocTemp(1, static_cast<std::int64_t>((n + 1) * 17)));
        for (std::size_t i = 0; i < n; ++i) {
            char* cell = out + i * 17;
            std::memset(cell, ' ', 16);
            cell[16] = '\0';
            std::string t = items[i];
            // The length test keeps a lone quote from being taken as both the opening and the
            // closing one.
            if (t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) t = t.substr(1, t.size() - 2);
            std::memcpy(cell, t.data(), std::min<std::size_t>(t.size(), 16));
        }
        return out;
    }
    if (IsIntegerListType(type)) {
        auto* out = static_cast<Word*>(MemAllocTemp(1, static_cast<std::int64_t>((n + 1) * sizeof(Word))));
        for (std::size_t i = 0; i < n; ++i) out[i] = IntegerItem(items[i]);
        return out;
    }
    // Every type not handled above is read as reals.
    auto* out = static_cast<double*>(MemAllocTemp(1, static_cast<std::int64_t>((n + 1) * sizeof(double))));
    for (std::size_t i = 0; i < n; ++i) out[i] = RealItem(items[i]);
    return out;
}

void** ReadSupplementaryCardArray(TypeCode type, int count, int* countOut, bool noCheck) {
    const std::size_t card = TheInterpreter().cards.next++;
    const std::string text = FetchCard(card);
    const CardIndexScope index(card);
    const std::vector<std::string> items = AllItems(text, false);
    const bool create = type == kTypeSeriesToWrite || type == kTypeVectorSeriesToWrite;
    const std::vector<std::int64_t> numbers = SeriesNumbers(items, create);
    SERIES** series = nullptr;
    std::int64_t n = ResolveSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), series);
    // A card with items must give at least one series, while an empty card is accepted as a count
    // of 0.
    if (n <= 0 && !numbers.empty()) RaiseErrorHere(Msg::OnCardNotSeries, text.c_str());
    if (numbers.empty()) n = 0;
    CheckCount(count, static_cast<int>(n), noCheck);
    // Only the count is cut; the array may hold further series beyond it, so callers must go by
    // countOut.
    if (count > 0 && n > count) n = count;
    if (countOut) *countOut = static_cast<int>(n);
    return reinterpret_cast<void**>(series);
}

// The template ends with a 0 type, and values and types need room for each field before it. The
// result counts the items given, not the fields: for a series and two integers, the card "x * 4"
// returns 2 and leaves types[1] at 0.
int ReadSupplementaryCardEntry(int card, const TypeCode* templ, Word* values, TypeCode* types) {
    if (card < 0) RaiseErrorHere(Msg::SupplementaryCardMissing);
    const std::string text = FetchCard(static_cast<std::size_t>(card));
    // Unlike ReadSupplementaryCardAt, this only moves the next card forward, so looking back at an
    // earlier card does not disturb the sequence.
    if (static_cast<std::size_t>(card) >= TheInterpreter().cards.next) TheInterpreter().cards.next = static_cast<std::size_t>(card) + 1;
    const CardIndexScope index(static_cast<std::size_t>(card));
    const std::vector<std::string> items = AllItems(text, false);
    int fields = 0;
    while (templ[fields] != 0) ++fields;
    if (static_cast<int>(items.size()) > fields) RaiseErrorHere(Msg::CardHoldsMoreThanItems, static_cast<long>(fields));
    int given = 0;
    for (int i = 0; i < fields; ++i) {
        values[i] = 0;
        types[i] = 0;
        if (i >= static_cast<int>(items.size()) || items[i] == "*") {
            // The first field is required; later ones may be left out or given as "*", and type 0
            // tells the caller so.
            if (i == 0) {
                char name[64];
                FormatTypeName(templ[0], name, sizeof name);
                RaiseErrorHere(Msg::CardNeedsAsItem, name, 1L);
            }
            continue;
        }
        const std::string& item = items[i];
        const TypeCode want = templ[i];
        char typeName[64];
        FormatTypeName(want, typeName, sizeof typeName);
        if (KindOf(want) == kKindSeries || want == kTypeSeriesToWrite || want == kTypeSeriesToRead) {
            SERIES* s = SeriesItem(item, want == kTypeSeriesToWrite || want == kTypeSeriesToRead || KindOf(want) == kKindSeries);
            if (!s) RaiseErrorHere(Msg::CardItemWrongKind, static_cast<long>(i + 1), typeName);
            values[i] = reinterpret_cast<Word>(s);
            types[i] = kTypeSeriesReal;
        } else if (want == kTypeEquation || want == kTypeEquationToWrite) {
            EObject* eq = nullptr;
            if (SymbolEntry* e = LookupSymbol(Upper(item).c_str()); e && e->type == kTypeEquation) {
                eq = SymbolCurrentObject(e);
            } else if (!IsPlainName(item)) {
                // An expression giving an equation (an element of an array of equations).
                Word value[2] = {};
                TypeCode got = 0;
                if (EvaluateItem(item, 0, value, got) && got == kTypeEquation) eq = reinterpret_cast<EObject*>(value[0]);
            }
            if (!eq) RaiseErrorHere(Msg::CardItemWrongKind, static_cast<long>(i + 1), typeName);
            values[i] = reinterpret_cast<Word>(eq);
            types[i] = kTypeEquation;
        } else if (want == kTypeInteger) {
            values[i] = IntegerItem(item);
            types[i] = kTypeInteger;
        } else if (want == kTypeReal) {
            const double d = RealItem(item);
            std::memcpy(&values[i], &d, sizeof d);
            types[i] = kTypeReal;
        } else if (want == kTypeLabel || want == kTypeString) {
            std::string t = item;
            if (t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) t = t.substr(1, t.size() - 2);
            // The items are destroyed on return, so the text is copied to memory that outlasts
            // this call.
            char* copy = static_cast<char*>(MemAllocTemp(1, static_cast<std::int64_t>(t.size() + 1)));
            std::memcpy(copy, t.c_str(), t.size() + 1);
            values[i] = reinterpret_cast<Word>(copy);
            types[i] = want;
        } else {
            RaiseErrorHere(Msg::CardItemWrongKind, static_cast<long>(i + 1), typeName);
        }
        ++given;
    }
    return given;
}
