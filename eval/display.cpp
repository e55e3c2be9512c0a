/*
 * Builds and runs the word stream of a DISPLAY statement. DisplayCode writes operation codes with
 * their expressions copied inline; RunDisplayCode walks that stream, evaluates each expression and
 * hands the result to ShowValue, which formats it by type and passes the text to PlaceField. The
 * line buffer, the position settings and the number picture are shared through the evaluator's
 * display state, so position and picture codes act on the values after them and a held line
 * continues in the next run. Text goes out when a line overflows, around and within matrix rows,
 * and at the end code.
 */
#include "eval/display.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <exception>
#include <string>

#include "core/equation.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "eval/hooks.h"
#include "eval/conversions.h"
#include "eval/state.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

constexpr int kLineColumns = EvaluatorState::kLineColumns;
// constinit demands that the reference is bound at compile time, so static constructors can
// already use the display state.
constinit EvaluatorState::DisplayLine& state = TheEvaluator().display;

// Columns count from 1. next is the column after the last text, so 1 means an empty line; anchor
// is the column relative positions count from.
void ClearLine() {
    std::memset(state.line, ' ', sizeof state.line);
    state.line[kLineColumns + 1] = '\0';
    state.next = 1;
    state.anchor = 1;
}

void ResetLayout() {
    ClearLine();
    state.position = 0;
    state.relative = 1;
    state.alignment = 0;
    state.sticky = 0;
    state.width = 0;
    state.decimals = 0;
    state.suppress = 0;
}

// Sets the layout during static initialization, since next and anchor must start at 1 rather than
// 0.
struct Initialised {
    Initialised() { ResetLayout(); }
};
const Initialised initialised;

void WriteText(const char* text) {
    if (state.writeLine) {
        state.writeLine(text);
    } else {
        OutputPrintf("%s\n", text);
    }
}

// Writes columns 1 .. next-1 of the line.
void WritePending() {
    char out[kLineColumns + 1];
    // The delimiter after the last field stands in column next, so this count leaves it out.
    const int n = std::max(0, std::min(state.next - 1, kLineColumns));
    std::memcpy(out, state.line + 1, static_cast<std::size_t>(n));
    out[n] = '\0';
    WriteText(out);
}

// Turns position and alignment into a start column, wraps if the text does not fit, then prepares
// the next field. From a reset layout, "ab" fills columns 1 and 2, next and anchor become 3,
// column 3 takes the delimiter, and the following field starts at 3 + 1 = 4.
void PlaceField(const char* text, int n) {
    if (n > kLineColumns) n = kLineColumns;
    if (state.relative) {
        // A negative step counts one less: -1 leaves the anchor in place, as 0 does, and -3 moves
        // it back 2 columns.
        state.anchor += state.position + (state.position < 0 ? 1 : 0);
    } else {
        state.anchor = std::max(state.position, 0);
    }
    int start = state.anchor;
    // With the anchor at 20, a text of 5 characters starts at 19 in case 1, at 15 in case 2
    // (ending just before the anchor) and at 17 in case 3. In case 4 "12.50" starts at 18, which
    // puts its point in column 20; a text without a point ends just before the anchor.
    switch (state.alignment) {
    case 1: start = state.anchor - 1; break;
    case 2: start = state.anchor - n; break;
    case 3: start = state.anchor - (n + 1) / 2; break;
    case 4: {
        const char* point = static_cast<const char*>(std::memchr(text, '.', static_cast<std::size_t>(n)));
        start = state.anchor - (point ? static_cast<int>(point - text) : n);
        break;
    }
    default: break;
    }
    if (start < 1) start = 1;
    // A field that would end in the last column wraps too. A sticky position survives the wrap and
    // counts from column 1 again.
    if (start + n > kLineColumns) {
        if (!state.suppress) WritePending();
        ClearLine();
        if (!state.sticky) {
            state.relative = 1;
            state.position = 0;
        }
        state.suppress = 0;
        start = 1;
    }
    std::memcpy(state.line + start, text, static_cast<std::size_t>(n));
    state.next = start + n;
    // Only a field as wide as the whole line leaves next past the last column, and it gets no
    // delimiter.
    if (state.next <= kLineColumns) state.line[state.next] = state.delimiter;
    // A sticky field leaves the anchor alone, so steps do not depend on text lengths: a step of 10
    // on an empty line gives anchors 11, 21, 31.
    if (!state.sticky) {
        state.relative = 1;
        state.position = 1;
        state.alignment = 0;
        state.anchor = state.next;
    }
}

bool IsStripped(unsigned char c) {
    return lexical::IsTrailingBlank(c);
}

void PlaceTrimmed(const char* text, bool leading) {
    std::size_t n = std::strlen(text);
    while (n > 0 && IsStripped(static_cast<unsigned char>(text[n - 1]))) --n;
    if (leading)
        while (n > 0 && IsStripped(static_cast<unsigned char>(*text))) ++text, --n;
    PlaceField(text, static_cast<int>(n));
}

// Null counts as empty text. An empty field still takes its step and leaves a delimiter. The
// length is capped before it is narrowed to int.
void PlaceText(const char* text) {
    PlaceField(text ? text : "", text ? static_cast<int>(std::min<std::size_t>(std::strlen(text), kLineColumns)) : 0);
}

void ShowInteger(std::int64_t v) {
    char buffer[300];
    if (state.width < 1) BufPrintf(buffer, "%ld", v);
    else BufPrintf(buffer, "%*ld", state.width, v);
    PlaceText(buffer);
}

// Width 0 keeps the leading blanks of the 13-column format so that numbers line up. A negative
// width gives fixed decimals without padding; width 8 with 2 decimals shows 3.14159 as four blanks
// and 3.14.
void ShowReal(double x) {
    char buffer[300];
    if (state.width == 0) {
        BufPrintf(buffer, "%13.5lg", x);
        PlaceTrimmed(buffer, false);
        return;
    }
    if (state.width < 0) BufPrintf(buffer, "%.*lf", state.decimals, x);
    else BufPrintf(buffer, "%*.*lf", state.width, state.decimals, x);
    PlaceText(buffer);
}

void ShowComplex(std::complex<double> z) {
    char buffer[300];
    if (state.width == 0) {
        BufPrintf(buffer, "%11.5Zg", &z);
        PlaceTrimmed(buffer, true);
        return;
    }
    if (state.width < 0) BufPrintf(buffer, "%.*Zf", state.decimals, &z);
    else BufPrintf(buffer, "%*.*Zf", state.width, state.decimals, &z);
    PlaceText(buffer);
}

// The 16 characters carry no terminator, so they are copied and closed before being placed as
// text.
void ShowLabel(const char* chars) {
    char text[17];
    std::memcpy(text, chars, 16);
    int n = 16;
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    text[n] = '\0';
    PlaceText(text);
}

// One element of an array at its address.
void ShowElement(int type, const void* p) {
    // The default branch does not read p, which lets ShowValue pass null for a type it cannot
    // show.
    switch (type) {
    case kTypeInteger: {
        std::int64_t v;
        std::memcpy(&v, p, sizeof v);
        ShowInteger(v);
        break;
    }
    case kTypeReal: {
        double x;
        std::memcpy(&x, p, sizeof x);
        ShowReal(x);
        break;
    }
    case kTypeComplex: {
        double d[2];
        std::memcpy(d, p, sizeof d);
        ShowComplex({d[0], d[1]});
        break;
    }
    case kTypeLabel:
        ShowLabel(static_cast<const char*>(p));
        break;
    case kTypeString:
        PlaceText(static_cast<const StringStorage*>(p)->text);
        break;
    default: {
        char name[80], text[120];
        FormatTypeName(type, name, sizeof name);
        BufPrintf(text, "DISPLAY cannot show %s", name);
        PlaceText(text);
        break;
    }
    }
}

void ShowArray(MATRIX* m) {
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!m->data) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    const char* data = static_cast<const char*>(m->data);
    const std::int64_t size = m->elementSize;
    // Such elements are pointers. Arrays within the array are shown by recursion; elements of
    // other object types add no field.
    if (m->HoldsObjects() || IsObjectValueType(m->elementType)) {
        const std::int64_t count = ShapeElementCount(m->rows, m->columns, m->shape);
        for (std::int64_t k = 0; k < count; ++k) {
            MATRIX* element = nullptr;
            std::memcpy(&element, data + k * size, sizeof element);
            if (IsArrayKind(KindOf(m->elementType))) ShowArray(element);
        }
        return;
    }
    // A vector continues the current line and wraps as separate values would.
    if (m->shape == kShapeVector) {
        // An empty vector (0 x 1) shows nothing.
        const std::int64_t n = ShapeElementCount(m->rows, m->columns, kShapeVector);
        for (std::int64_t k = 0; k < n; ++k) ShowElement(m->elementType, data + k * size);
        return;
    }
    // One line a row: a pending line first, then each row on a line of its own.
    if (state.next > 1) WritePending();
    const bool packed = m->shape == kShapeSymmetric || m->shape == kShapePackedLower;
    for (std::int64_t i = 0; i < m->rows; ++i) {
        ClearLine();
        state.position = 0;
        state.relative = 1;
        const std::int64_t last = packed ? i + 1 : m->columns;
        for (std::int64_t j = 0; j < last; ++j) {
            // Packed shapes hold the lower triangle row by row, full ones hold whole columns.
            // Counting from 0, row 2, column 1 is element 1 + 2 * 3 / 2 = 4 when packed, and 2 + 1
            // * 3 = 5 in a full array of 3 rows.
            const std::int64_t k = packed ? j + i * (i + 1) / 2 : i + j * m->rows;
            ShowElement(m->elementType, data + k * size);
        }
        WritePending();
    }
    // The last row is already written; emptying the line keeps it from being written again.
    ClearLine();
    state.position = 0;
    state.relative = 1;
    state.suppress = 0;
}

// An element outside its array or series, whose reference the evaluator gives as no
// value: shown as a read of it gives it (NA for a real, 0 for an integer or a complex
// value, an empty text), as any other value of the element type would be.
// Warning 623 when the value shown read an element outside its array or an entry outside
// the entries its series has, naming the element and the bounds.
void WarnOutsideRead() {
    // For subscripts 3 and 7 of A with bounds 1 to 3 and 1 to 5, the texts become "A(3,7)" and "1
    // to 3, 1 to 5".
    const auto& o = TheEvaluator().outsideRead;
    if (!o.name) return;
    std::string element = o.name;
    std::string bounds;
    for (int k = 0; k < o.subscripts; ++k) {
        element += (k == 0 ? "(" : ",") + std::to_string(o.at[k]);
        if (k) bounds += ", ";
        bounds += std::to_string(o.lowest[k]) + " to " + std::to_string(o.highest[k]);
    }
    element += ")";
    ReportWarning(Msg::LiesOutsideBounds, element.c_str(), bounds.c_str());
}

void ShowOutsideElement(int element) {
    if (element < kTypeInteger || element > kTypeString) {
        PlaceText("##undefined##");
        return;
    }
    // Zeros already read as 0, a zero complex value or an empty text, so only a real and a label
    // need filling in. Going through ShowElement applies the current picture.
    alignas(8) char none[sizeof(StringStorage)] = {};
    if (element == kTypeReal) std::memcpy(none, &MissingValue, sizeof MissingValue);
    if (element == kTypeLabel) std::memset(none, ' ', 16);
    ShowElement(element, none);
}

void ShowValue(ValueStackEntry& v, Word type) {
    const int kind = KindOf(static_cast<int>(type));
    if (type == 0 || kind < 0) {
        PlaceText("##undefined##");
        return;
    }
    // The two integer markers carry their number in the entry itself, so they are shown as
    // integers below and not followed as references.
    if (kind == kKindMarker && type != kTypeConstantInteger && type != kTypeIntegerMarker) {
        // A reference: show what it refers to.
        const int element = ElementOf(static_cast<int>(type));
        if (!v.Pointer()) {
            PlaceText("##undefined##");
            return;
        }
        // A reference to an array points at the variable holding the array's pointer, hence the
        // extra dereference.
        if (IsArrayKind(KindOf(element))) {
            ShowArray(*v.Pointer<MATRIX*>());
        } else {
            ShowElement(element, v.Pointer());
        }
        return;
    }
    switch (type) {
    case kTypeInteger:
    case kTypeConstantInteger:
    case kTypeIntegerMarker:
        ShowInteger(v.value);
        return;
    case kTypeReal:
        ShowReal(v.Real());
        return;
    case kTypeComplex:
        ShowComplex(v.Complex());
        return;
    case kTypeLabel:
        ShowLabel(v.LabelChars());
        return;
    // On the stack a string is a pointer to its characters, while a string element in an array is
    // a StringStorage record.
    case kTypeString:
        PlaceText(v.Pointer<const char>());
        return;
    default:
        break;
    }
    if (IsArrayKind(kind)) {
        ShowArray(v.Pointer<MATRIX>());
        return;
    }
    if (type == kTypeParmset && EvaluatorHooks().showParameterSet) {
        // The set is shown as a report; its field on the line stays empty.
        EvaluatorHooks().showParameterSet(v.Pointer<EObject>());
        PlaceText("");
        return;
    }
    if (type == kTypeEquation) {
        // The equation is listed on the output; its field on the line stays empty.
        ListEquation(v.Pointer<EQUATION>());
        PlaceText("");
        return;
    }
    ShowElement(static_cast<int>(type), nullptr);
}

// The code is used where it lies in the stream. Its length includes the header, so adding it moves
// p to the next operation; a length of 0 or less still advances one word.
const ExpressionCode* InlineCode(const Word*& p) {
    const ExpressionCode* code = reinterpret_cast<const ExpressionCode*>(p);
    p += code->length > 0 ? code->length : 1;
    return code;
}

Word Evaluate(const ExpressionCode* code) {
    Word type = 0;
    EvaluateExpression(&type, const_cast<ExpressionCode*>(code));
    return type;
}

}  // namespace

// Copies the words, so the stream does not depend on the expression's own memory afterwards.
void DisplayCode::Append(const ExpressionCode* code) {
    const Word* w = code->Words();
    words_.insert(words_.end(), w, w + code->length);
}

// The order written here (code, relative flag, alignment, expression) is the order in which
// RunDisplayCode reads it back.
void DisplayCode::Position(bool sticky, bool relative, Word alignment, const ExpressionCode* position) {
    words_.push_back(sticky ? kDisplayStickyPosition : kDisplayPosition);
    words_.push_back(relative ? 1 : 0);
    words_.push_back(alignment);
    Append(position);
}

void DisplayCode::Picture(Word width, Word decimals) {
    words_.insert(words_.end(), {kDisplayPicture, width, decimals});
}

void DisplayCode::PictureText(const ExpressionCode* picture) {
    words_.push_back(kDisplayPictureText);
    Append(picture);
}

void DisplayCode::Value(const ExpressionCode* value) {
    words_.push_back(kDisplayValue);
    Append(value);
}

void DisplayCode::End() {
    words_.push_back(kDisplayEnd);
}

void DisplayPictureFormat(const char* picture, Word* width, Word* decimals) {
    char text[64] = {};
    const std::size_t n = std::strlen(picture);
    // A picture needs 1 to 63 characters to fit the buffer with its NUL. An expression that gives
    // no string arrives here as empty text and is refused too.
    if (n == 0 || n >= sizeof text) RaiseErrorHere(Msg::NotValidPicture, picture);
    std::memcpy(text, picture, n);
    int w = 0, d = 0;
    if (!PictureToNumberFormat(text, &w, &d)) RaiseErrorHere(Msg::NotValidPicture, picture);
    *width = w;
    *decimals = d < 0 ? 0 : d;
}

void ResetDisplayState() {
    ResetLayout();
}

// A line held by the previous run is continued with its picture and position settings; otherwise
// the layout starts afresh. The stream must finish with the end code, as nothing else stops the
// loop normally.
void RunDisplayCode(const Word* words, const DisplayOptions& options) {
    if (state.next > 1) {
        state.line[state.next] = ' ';  // the end marker of the held line
    } else {
        ResetLayout();
    }
    state.delimiter = options.delimiter;
    state.writeLine = options.writeLine;
    // A line that an error interrupts goes with the error (a held one too): the next
    // DISPLAY starts a line of its own.
    struct DropLineOnError {
        // Comparing with the count at entry detects an exception leaving this call even when it
        // runs while another one is being handled by unwinding.
        const int unwinding = std::uncaught_exceptions();
        ~DropLineOnError() {
            if (std::uncaught_exceptions() > unwinding) ResetLayout();
        }
    } dropLineOnError;
    const Word* p = words;
    for (;;) {
        const Word code = *p++;
        switch (code) {
        case kDisplayPosition:
        case kDisplayStickyPosition: {
            const Word relative = *p++;
            const Word alignment = *p++;
            const ExpressionCode* position = InlineCode(p);
            const Word type = Evaluate(position);
            const ValueStackEntry& r = ResultEntry();
            // A REAL position is cut toward zero, so 7.9 means 7. The limits that follow keep a
            // single step within one line's width.
            std::int64_t value = type == kTypeReal ? static_cast<std::int64_t>(r.Real()) : r.value;
            if (value > kLineColumns) value = kLineColumns;
            if (value < -kLineColumns) value = -kLineColumns;
            state.sticky = code == kDisplayStickyPosition;
            // A sticky position is a step between fields, so it is relative whatever the flag
            // says.
            state.relative = state.sticky || relative ? 1 : 0;
            state.alignment = static_cast<int>(alignment);
            state.position = static_cast<int>(value);
            break;
        }
        case kDisplayPicture:
            state.width = static_cast<int>(std::clamp<Word>(p[0], -1, kLineColumns));
            state.decimals = static_cast<int>(std::clamp<Word>(p[1], 0, 100));
            p += 2;
            break;
        case kDisplayPictureText: {
            const ExpressionCode* picture = InlineCode(p);
            const Word type = Evaluate(picture);
            const char* text = type == kTypeString ? ResultEntry().Pointer<const char>() : nullptr;
            Word w = 0, d = 0;
            DisplayPictureFormat(text ? text : "", &w, &d);
            state.width = static_cast<int>(std::min<Word>(w, kLineColumns));
            state.decimals = static_cast<int>(std::min<Word>(d, 100));
            break;
        }
        case kDisplayValue: {
            const ExpressionCode* value = InlineCode(p);
            // Cleared before each value, so that the warning and the substitute value below
            // concern this expression alone.
            TheEvaluator().readOutsideArray = false;
            TheEvaluator().outsideRead = {};
            const Word type = Evaluate(value);
            ValueStackEntry v = ResultEntry();
            WarnOutsideRead();
            // An array element outside the array comes out as no value; the code's header
            // holds the type it was compiled to, which is what is shown.
            int compiled = static_cast<int>(value->compilerWord1);
            // A compiled reference type is reduced to its element type, because the substitute is
            // shown as a value of that type.
            if (compiled != 0 && KindOf(compiled) == kKindMarker) compiled = ElementOf(compiled);
            const bool none = type == 0 || (KindOf(static_cast<int>(type)) == kKindMarker && !v.Pointer());
            if (none && TheEvaluator().readOutsideArray && compiled >= kTypeInteger && compiled <= kTypeString)
                ShowOutsideElement(compiled);
            else
                ShowValue(v, type);
            break;
        }
        default: {
            // The end of the line.
            if (state.next <= kLineColumns) state.line[state.next] = '\0';
            // Returning before the reset keeps the text, the picture and the position settings for
            // the next run.
            if (options.hold) return;
            if (options.store) {
                // The text is cut to the string's capacity and goes to the variable instead of the
                // output.
                const int n = std::max(0, std::min(state.next - 1, kStringCapacity));
                std::memcpy(options.store->text, state.line + 1, static_cast<std::size_t>(n));
                options.store->text[n] = '\0';
            } else if (!state.suppress) {
                WritePending();
            }
            ResetLayout();
            return;
        }
        }
    }
}
