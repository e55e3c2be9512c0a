// DISPLAY and WRITE: free-form lines of values, and values written in the free data format.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_6xx.h"
#include "core/state.h"
#include "core/units.h"
#include "eval/display.h"
#include "eval/evaluator.h"
#include "eval/write.h"
#include "formats/dataexchange.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/view.h"
#include "language/textsource.h"
#include "language/types.h"
#include "language/variables.h"
#include "sources/formatio/printf.h"

namespace {

// DISPLAY's options.
constexpr OptionDescriptor kDisplayOptions[] = {
    {"STORE", OptionKind::Object, kTypeString, nullptr, 0},
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"HOLD", OptionKind::Switch, 0, nullptr, 0},
    {"DELIMITED", OptionKind::Choice, 0, "NONE TAB COMMA SEMICOLON", 1},
};
// Looked up by name at compile time, so options can be reordered in the table without touching the
// code that reads them.
constexpr auto kOptStore = OptionIndex(kDisplayOptions, "STORE");
constexpr auto kOptUnit = OptionIndex(kDisplayOptions, "UNIT");
constexpr auto kOptHold = OptionIndex(kDisplayOptions, "HOLD");
constexpr auto kOptDelimiter = OptionIndex(kDisplayOptions, "DELIMITED");

// WRITE's options.
constexpr OptionDescriptor kWriteOptions[] = {
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"SKIP", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kWriteUnit = OptionIndex(kWriteOptions, "UNIT");
constexpr auto kWriteFormat = OptionIndex(kWriteOptions, "FORMAT");
constexpr auto kWriteSkip = OptionIndex(kWriteOptions, "SKIP");

// The unit DISPLAY writes its lines to, the session's.
struct DisplayUnit {
    // Null means lines are dropped. InstrDisplay sets this anew before each run, so a unit from an
    // earlier DISPLAY is not reused.
    UNIT* unit = nullptr;
};
UNIT*& DisplayTarget() {
    return TheSession().stores.Get<DisplayUnit>().unit;
}

// Passed as a callback that receives only the text, which is why the unit has to travel through
// the session. The newline is added here.
void WriteToDisplayUnit(const char* line) {
    if (UNIT* unit = DisplayTarget()) UnitPrintf(unit, "%s\n", line);
}

// The unit named by a text option (its first 16 characters, trailing blanks removed), or
// OUTPUT; opened for writing.
UNIT* OpenOutputUnit(const InstructionView& p, TextOption slot) {
    // Sixteen characters plus the terminator. The default stays in place when the option is
    // absent, empty or all blanks, since the copy below runs only for n > 0.
    char name[17] = "OUTPUT";
    if (p.OptionGiven(slot) && p.OptionText(slot)) {
        const char* text = p.OptionText(slot);
        std::size_t n = std::min<std::size_t>(std::strlen(text), 16);
        while (n > 0 && text[n - 1] == ' ') --n;
        if (n > 0) {
            std::memcpy(name, text, n);
            // Cuts off what is left of the default: "AB" copied over "OUTPUT" would otherwise read
            // "ABTPUT".
            name[n] = '\0';
        }
    }
    return OpenUnit(name, kOpenWriteText);
}

bool EndsStatement(int c) {
    return c < 0 || c == '\n' || c == ';';
}

bool EndsPicture(int c) {
    return lexical::IsFieldEnd(c) || c == ';';
}

// A wantedType of 0 is used for plain values, whose type is not fixed in advance; picture texts
// and positions ask for a specific type.
ExpressionCode* CompileField(int wantedType, TextSource& source) {
    ExpressionCode* code = CompileExpression(CompileContext::ParameterField, wantedType, source).code;
    if (!code) AbandonInstruction();
    return code;
}

// Reads DISPLAY's items from the source into the code form.
void BuildDisplayCode(TextSource& source, DisplayCode& code) {
    for (;;) {
        int c = source.NextNonBlank();
        // Tested before GetChar, so the terminator stays in the source and is not consumed with
        // the items.
        if (EndsStatement(c)) break;
        source.GetChar();
        if (c == '#' || c == '*') {
            char picture[64];
            int n = 0;
            picture[n++] = static_cast<char>(c);
            while (!EndsPicture(source.PeekChar())) {
                const int d = source.GetChar();
                // Characters past the 63rd are still read but not stored. A 70-character picture
                // keeps 63 and discards 7, which would otherwise be taken as the next item.
                if (n < 63) picture[n++] = static_cast<char>(d);
            }
            picture[n] = '\0';
            Word width = 0, decimals = 0;
            DisplayPictureFormat(picture, &width, &decimals);
            code.Picture(width, decimals);
        } else if (c == '&') {
            // This picture is an expression, so its width and decimals can't be worked out here as
            // they are for a literal one; its compiled code is stored instead.
            code.PictureText(CompileField(kTypeString, source));
        } else if (c == '@') {
            bool sticky = false;
            if (source.PeekChar() == '@') {
                source.GetChar();
                sticky = true;
            }
            Word alignment = kAlignNone;
            switch (source.PeekChar()) {
            case '<': alignment = kAlignLeft; break;
            case '>': alignment = kAlignRight; break;
            case '^': alignment = kAlignCentre; break;
            case '.': alignment = kAlignPoint; break;
            default: break;
            }
            if (alignment != kAlignNone) source.GetChar();
            // The sign is only peeked at, so it remains part of the expression. "@+5" is relative
            // with value +5, "@>20" is right-aligned at absolute 20, and "@@10" is relative even
            // without a sign.
            const int sign = source.PeekChar();
            const bool relative = sticky || sign == '+' || sign == '-';
            code.Position(sticky, relative, alignment, CompileField(kTypeInteger, source));
        } else {
            // This character already belongs to the expression, so it goes back before compiling.
            source.PushChar(c);
            code.Value(CompileField(0, source));
        }
    }
    code.End();
}

void InstrDisplay() {
    const InstructionView p;
    TextSource* source = CurrentSource();
    if (!source) return;
    // Local to the call: the items are read from the source and compiled again at every execution.
    DisplayCode code;
    BuildDisplayCode(*source, code);
    DisplayOptions options;
    options.hold = p.Switch(kOptHold);
    // STORE names a STRING variable: the line goes into its text record.
    if (p.OptionGiven(kOptStore)) {
        auto* variable = p.OptionObject<EObject>(kOptStore);
        // The casts below are valid only for a STRING object, so this check must come first.
        if (!variable || variable->TypeCode() != kTypeString) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        options.store = reinterpret_cast<StringStorage*>(static_cast<ScalarValue*>(variable)->record);
    }
    // Same order as the DELIMITED choices, which count from 1: COMMA is 3, giving index 2. NONE,
    // also the default, separates with a blank.
    static const char kDelimiters[] = {' ', '\t', ',', ';'};
    const Word choice = p.OptionGiven(kOptDelimiter) ? p.OptionInteger(kOptDelimiter) : 1;
    options.delimiter = kDelimiters[std::clamp<Word>(choice, 1, 4) - 1];
    // With STORE no unit is opened at all. This must precede RunDisplayCode, whose callback reads
    // the target.
    DisplayTarget() = options.store ? nullptr : OpenOutputUnit(p, kOptUnit);
    options.writeLine = WriteToDisplayUnit;
    RunDisplayCode(code.Words(), options);
}

void InstrWrite() {
    const InstructionView p;
    // Returns before any unit is opened, so a WRITE without values has no effect.
    if (p.ParameterCount() < 1) return;
    const bool skip = p.OptionGiven(kWriteSkip) ? p.Switch(kWriteSkip) : true;
    WriteValue values[kMaxParameterSlots];
    int n = 0;
    // Parameters count from 1 and the array from 0; the second condition keeps n within the array.
    for (int i = 1; i <= p.ParameterCount() && n < kMaxParameterSlots; ++i, ++n) {
        Word value[2];
        const TypeCode type = p.ParameterValue(i, value);
        values[n] = WriteValue{type, value[0], value[1]};
    }
    // Another format than free format goes through that format's writer.
    const char* format = p.OptionGiven(kWriteFormat) ? p.OptionText(kWriteFormat) : nullptr;
    // Only the first four letters are compared, in either case. A missing or empty FORMAT also
    // means free format.
    if (format && *format && strncasecmp(format, "FREE", 4) != 0) {
        // Handed over as given, without the trimming, 16-character limit or OUTPUT default of
        // OpenOutputUnit.
        const char* unitName = p.OptionGiven(kWriteUnit) && p.OptionText(kWriteUnit) ? p.OptionText(kWriteUnit) : "";
        WriteValuesRequest(format, unitName, values, n, skip);
        return;
    }
    UNIT* unit = OpenOutputUnit(p, kWriteUnit);
    if (!unit) return;
    WriteValues(unit, values, n, skip);
}

}  // namespace

std::span<const InstructionRecord> DisplayInstructionRecords() {
    // Static because the returned span only refers to the array, which must outlive the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DISPLAY", kDisplayOptions, "DISPLAY(options) items", InstrDisplay),
        MakeInstructionRecord("WRITE", kWriteOptions, "WRITE(options) values", InstrWrite),
    };
    return kRecords;
}
