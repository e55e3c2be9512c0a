// INPUT, READ and ENTER fill variables and arrays. INPUT reads the lines after the
// instruction (the INPUT unit: the program being run) or another unit, READ a unit (DATA
// by default) in free format or as binary doubles, ENTER the instruction's supplementary
// card.
//
// Free format: numbers and texts separated by blanks, tabs or commas, over as many lines
// as needed; a COMPLEX value is two numbers; a LABEL or STRING a word or a quoted text.
// Arrays are read row by row across (vectors and packed arrays in storage order).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/typeinfo.h"
#include "core/units.h"
#include "eval/evaluator.h"
#include "formats/dataexchange.h"
#include "instructions/registration.h"
#include "language/cards.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/params.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/view.h"

namespace {

// Where the values come from: characters of the program after the instruction, or of a
// unit, or the bytes of a binary unit.
class ValueSource {
public:
    // Callers pass either a program or a unit and null for the other; if both were set, Peek would
    // take the program. With binary set, ReadOne takes raw doubles through ReadDouble and leaves
    // Token alone.
    ValueSource(TextSource* program, UNIT* unit, bool binary) : program_(program), unit_(unit), binary_(binary) {}
    // The values of a table format's reader.
    explicit ValueSource(TableValueReader& table) : program_(nullptr), unit_(nullptr), binary_(false), table_(&table) {}

    bool Binary() const { return binary_; }
    TableValueReader* Table() const { return table_; }
    // The next raw double of a binary unit.
    bool ReadDouble(double& x) { return unit_ && unit_->read && unit_->read(*unit_, &x, sizeof x) == 1; }

    // The next token; false at the end of the data (or of the line when lineOnly).
    // A line end passed is told through lineEnded.
    bool Token(std::string& out, bool lineOnly) {
        out.clear();
        for (;;) {
            int c = Peek();
            // Commas are skipped exactly like blanks, so a run of separators makes no empty value:
            // "1,,2" gives 1 and then 2.
            while (c == ' ' || c == '\t' || c == ',' || c == '\r') {
                Get();
                c = Peek();
            }
            if (c < 0) return false;
            if (c == '\n') {
                // The line end stays held back here, so asking again with lineOnly fails again
                // until NextRow takes it.
                if (lineOnly) return false;
                Get();
                continue;
            }
            // The closing mark must be the same character as the opening one, so "it's" in double
            // quotes keeps its apostrophe. A quoted text may hold blanks and commas, and an empty
            // one still counts as a token.
            if (c == '"' || c == '\'') {
                const int quote = Get();
                for (c = Get(); c >= 0 && c != quote && c != '\n'; c = Get()) out += static_cast<char>(c);
                return true;
            }
            // A quote mark inside an unquoted word is an ordinary character. The separator that
            // ends the word is peeked at but not taken, so a line end right after the last value
            // is still there for NextRow.
            while (c >= 0 && c != ' ' && c != '\t' && c != ',' && c != '\n' && c != '\r') {
                out += static_cast<char>(Get());
                c = Peek();
            }
            return true;
        }
    }
    // Drops the rest of the current line.
    void NextRow() {
        if (table_) {
            table_->NextRow();
            return;
        }
        // Stops in front of the line end and then takes that one character, so exactly one line is
        // finished. At the end of the data there is nothing to take and the call does nothing.
        for (int c = Peek(); c >= 0 && c != '\n'; c = Peek()) Get();
        if (Peek() == '\n') Get();
    }
    bool LineDone() { return Peek() == '\n' || Peek() < 0; }

private:
    int Peek() {
        // One character of lookahead: it is fetched when none is held, and repeated peeks return
        // the same one. With neither a program nor a unit the source reads as ended.
        if (held_ == -2) held_ = program_ ? program_->GetChar() : unit_ ? UnitSourceNextChar(*unit_) : -1;
        return held_;
    }
    int Get() {
        const int c = Peek();
        // Marks the character as used, so the next Peek fetches a new one.
        held_ = -2;
        return c;
    }
    TextSource* program_;
    UNIT* unit_;
    bool binary_;
    // Not owned: the reader must outlive this object. InstrRead sees to it by declaring its
    // unique_ptr before the ValueSource.
    TableValueReader* table_ = nullptr;
    // -2 means that no character is held. It has to differ from -1, which Peek keeps as the end of
    // the data.
    int held_ = -2;

public:
    // The character held back goes back to the program's source.
    ~ValueSource() {
        // A character that was peeked at but not used still belongs to the program's text. The
        // states -1 and -2 are no characters and must not be pushed, hence the test for held_ >=
        // 0.
        if (program_ && held_ >= 0) program_->PushChar(held_);
    }
};

// The integer a value read for an INTEGER stands for: missing stays missing, and a number
// beyond the integers is refused instead of turning into some other integer.
std::int64_t IntegerValue(double x) {
    if (!IsValidValue(x)) return kIntegerMissing;
    // The limit lies just under 2^63 (about 9.223e18), so the cast below is defined for whatever
    // passes. Written as a negated "less than", the test also refuses a NaN, for which any
    // comparison is false. The cast cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
    if (!(std::fabs(x) < 9.2e18)) RaiseErrorHere(Msg::ValueBeyondRangeOfInteger, x);
    return static_cast<std::int64_t>(x);
}

// One value of a table reader: at the end of a row, the next row (unless lineOnly).
bool ReadFromTable(TableValueReader& table, int type, void* storage, bool lineOnly) {
    for (;;) {
        int status = -2;
        switch (type) {
        case kTypeInteger: {
            // The conversion below runs whatever the status is, so x starts at 0: if the reader
            // leaves it alone at the end of a row, IntegerValue has a harmless number to work on.
            double x = 0;
            status = table.ReadReal(x);
            const std::int64_t n = IntegerValue(x);
            if (status == 0) std::memcpy(storage, &n, sizeof n);
            break;
        }
        case kTypeReal: status = table.ReadReal(*static_cast<double*>(storage)); break;
        case kTypeComplex: {
            double z[2] = {0, 0};
            status = table.ReadComplex(z[0], z[1]);
            if (status == 0) std::memcpy(storage, z, sizeof z);
            break;
        }
        case kTypeLabel: {
            char text[17] = {};
            status = table.ReadShortText(text);
            if (status == 0) {
                // A label is stored as exactly 16 characters filled up with blanks and without a
                // terminator: "GDP" becomes those three letters and 13 blanks. The 17th byte of
                // text is there for the terminator.
                char padded[16];
                std::memset(padded, ' ', sizeof padded);
                std::memcpy(padded, text, std::strlen(text));
                std::memcpy(storage, padded, sizeof padded);
            }
            break;
        }
        case kTypeString: {
            char text[256] = {};
            status = table.ReadLongText(text);
            if (status == 0) {
                auto* s = static_cast<StringStorage*>(storage);
                // strncpy writes no terminator when the text fills the whole capacity, so the next
                // line sets it. Longer texts are cut.
                std::strncpy(s->text, text, kStringCapacity);
                s->text[kStringCapacity] = '\0';
            }
            break;
        }
        default: {
            char name[80];
            FormatTypeName(type, name, sizeof name);
            RaiseErrorHere(Msg::CannotRead, "INPUT/READ", name);
        }
        }
        // Status 0 means that a value was stored, -1 that the row has run out; anything else ends
        // the reading with false. Without lineOnly a finished row moves to the next one and the
        // same value is tried again, so a list of values may run on over several rows. With
        // lineOnly the end of the row is reported as false.
        if (status != -1 || lineOnly) return status == 0;
        table.NextRow();
    }
}

// Reads one value of a type into storage (an element or a variable's value).
bool ReadOne(ValueSource& in, int type, void* storage, bool lineOnly) {
    if (in.Table()) return ReadFromTable(*in.Table(), type, storage, lineOnly);
    if (in.Binary()) {
        // Every value in a binary unit is an 8-byte double, also when it goes into an INTEGER
        // array, where it is converted. COMPLEX, LABEL and STRING end in the error below.
        double x = 0;
        if (!in.ReadDouble(x)) return false;
        if (type == kTypeInteger) {
            const std::int64_t n = IntegerValue(x);
            std::memcpy(storage, &n, sizeof n);
        } else if (type == kTypeReal) {
            std::memcpy(storage, &x, sizeof x);
        } else {
            RaiseErrorHere(Msg::CannotRead, "INPUT/READ", "text in a binary file");
        }
        return true;
    }
    std::string token;
    const auto number = [&](double& x) {
        if (!in.Token(token, lineOnly)) return false;
        char* end = nullptr;
        x = std::strtod(token.c_str(), &end);
        // The whole token has to be a number: "1e3" passes, while "12abc" fails because strtod
        // stops at the "a". NA and na, in just these two spellings, give the missing value. A
        // token that fails has already been taken from the source, so a later read goes on behind
        // it.
        if (end == token.c_str() || *end != '\0') {
            if (token == "NA" || token == "na") {
                x = MissingValue;
                return true;
            }
            return false;
        }
        return true;
    };
    switch (type) {
    case kTypeInteger: {
        double x = 0;
        if (!number(x)) return false;
        // The token went through a double, so "1e3" gives 1000, "2.9" gives 2 and NA gives the
        // missing integer.
        const std::int64_t n = IntegerValue(x);
        std::memcpy(storage, &n, sizeof n);
        return true;
    }
    case kTypeReal: {
        double x = 0;
        if (!number(x)) return false;
        std::memcpy(storage, &x, sizeof x);
        return true;
    }
    case kTypeComplex: {
        double z[2] = {0, 0};
        // The imaginary part is not looked for when the real part fails, and storage is written
        // only when both were read. Without lineOnly the two numbers may stand on different lines.
        if (!number(z[0]) || !number(z[1])) return false;
        std::memcpy(storage, z, sizeof z);
        return true;
    }
    case kTypeLabel: {
        if (!in.Token(token, lineOnly)) return false;
        char padded[16];
        std::memset(padded, ' ', sizeof padded);
        // A word longer than 16 characters is cut and a shorter one keeps the blanks behind it;
        // see the same layout in ReadFromTable.
        std::memcpy(padded, token.c_str(), std::min<std::size_t>(token.size(), 16));
        std::memcpy(storage, padded, sizeof padded);
        return true;
    }
    case kTypeString: {
        if (!in.Token(token, lineOnly)) return false;
        auto* s = static_cast<StringStorage*>(storage);
        std::strncpy(s->text, token.c_str(), kStringCapacity);
        s->text[kStringCapacity] = '\0';
        return true;
    }
    default: {
        char name[80];
        FormatTypeName(type, name, sizeof name);
        RaiseErrorHere(Msg::CannotRead, "INPUT/READ", name);
    }
    }
}

bool ReadArray(ValueSource& in, MATRIX* m) {
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (m->HoldsObjects()) RaiseErrorHere(Msg::CannotRead, "INPUT/READ", m->Name());
    // The mode fixes the order in which values arrive. 0 (binary units) is storage order for every
    // shape; 1 (free format) fills rectangular arrays row by row; 2 does so too, but each array
    // row starts a new row of the source; 3 finds the array by name and takes its size from the
    // file.
    const int mode = in.Table() ? in.Table()->Mode() : in.Binary() ? 0 : 1;
    if (mode == 3) {
        // The array of the same name in the file, with its dimensions.
        std::int64_t rows = 0, columns = 0;
        // This has to come before the check for dimensions and before m->data is read, since the
        // array may get its size and storage only here. A vector is given one column whatever the
        // file says.
        in.Table()->SelectArray(m->Name(), rows, columns);
        DimensionArray(m, rows, m->shape == kShapeVector ? 1 : columns);
    }
    if (!m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    char* data = static_cast<char*>(m->data);
    if (m->shape == kShapeRectangular && mode != 0) {
        // Storage runs down the columns while the values come across the rows. For 2 rows and 3
        // columns, the first three values go to elements 0, 2 and 4 and the next three to 1, 3 and
        // 5. If a value fails, the elements read before it keep their new values.
        for (std::int64_t i = 0; i < m->rows; ++i) {
            for (std::int64_t j = 0; j < m->columns; ++j)
                if (!ReadOne(in, m->elementType, data + (i + j * m->rows) * m->elementSize, false)) return false;
            // Drops what is left of the source row, so columns beyond the width of the array are
            // ignored.
            if (mode == 2) in.NextRow();
        }
        return true;
    }
    // The lower triangle is packed by rows: row i holds i + 1 values starting at element i(i +
    // 1)/2, so row 2 fills elements 3, 4 and 5. The rest of each source row, such as the upper
    // triangle of a full matrix, is dropped by NextRow.
    if (m->shape == kShapeSymmetric && mode == 2) {
        for (std::int64_t i = 0; i < m->rows; ++i) {
            for (std::int64_t j = 0; j <= i; ++j)
                if (!ReadOne(in, m->elementType, data + (j + i * (i + 1) / 2) * m->elementSize, false)) return false;
            in.NextRow();
        }
        return true;
    }
    // The remaining cases take the elements one after another as they lie in storage. A
    // rectangular array from a binary unit is therefore read column by column.
    const std::int64_t n = ShapeElementCount(m->rows, m->columns, m->shape);
    for (std::int64_t k = 0; k < n; ++k)
        if (!ReadOne(in, m->elementType, data + k * m->elementSize, false)) return false;
    return true;
}

// One vector filled with as many values as there are (one line with lineOnly).
bool ReadVarying(const InstructionView& p, ValueSource& in, bool lineOnly) {
    if (p.ParameterCount() != 1 || KindOf(p.ParameterType(1)) != kKindVector) RaiseErrorHere(Msg::VaryingReadsIntoOneVector);
    Word value[2];
    p.ParameterValue(1, value);
    MATRIX* v = ArrayValue(p.ParameterType(1), value[0]);
    if (!v || v->HoldsObjects()) RaiseErrorHere(Msg::VaryingReadsIntoOneVector);
    // The number of values is known only when reading stops, so they are gathered here as raw
    // element bytes. The vector keeps its old contents until DimensionArray below.
    std::vector<char> bytes;
    std::vector<char> one(static_cast<std::size_t>(v->elementSize));
    std::int64_t count = 0;
    for (;;) {
        std::fill(one.begin(), one.end(), 0);
        // Whatever makes ReadOne return false ends the vector, be it the end of the data or a
        // token that is no number: "1 2 x 4" read into a REAL vector gives two values. ReadVarying
        // still returns true, so Run sees a success.
        if (!ReadOne(in, v->elementType, one.data(), lineOnly)) break;
        bytes.insert(bytes.end(), one.begin(), one.end());
        ++count;
        // With lineOnly a STRING vector takes one word or one quoted text and stops, so its length
        // is then at most 1.
        if (v->elementType == kTypeString && lineOnly) break;
    }
    // The size is set before the copy because this call provides the storage. With no values the
    // vector gets length 0 and the copy is skipped.
    void* data = DimensionArray(v, count, 1);
    if (count > 0 && data) std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

// INPUT with VARYING reads OneLine. READ with VARYING reads ToTheEnd, or OneLine when SINGLE is
// switched on as well.
enum class VaryingMode { None, ToTheEnd, OneLine };

// Every parameter in turn; false when a value could not be read (the position of the
// parameter, from 0, in failedAt).
bool ReadAll(const InstructionView& p, ValueSource& in, VaryingMode varying, int& failedAt) {
    if (varying != VaryingMode::None) return ReadVarying(p, in, varying == VaryingMode::OneLine);
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        // Set before the parameter is read, so that each return with false below leaves the
        // position of the parameter at fault.
        failedAt = i - 1;
        if (!p.ParameterGiven(i)) break;
        const TypeCode type = p.ParameterType(i);
        const int kind = KindOf(type);
        if (kind >= kKindVector && kind <= kKindMatrix) {
            Word value[2];
            p.ParameterValue(i, value);
            if (!ReadArray(in, ArrayValue(type, value[0]))) return false;
            continue;
        }
        const TypeCode variable = p.VariableType(i);
        if (!variable) RaiseErrorHere(Msg::CannotRead, "INPUT/READ", "this kind of value");
        // The value in the storage layout of its type, then into the variable.
        alignas(8) char storage[sizeof(StringStorage)] = {};
        // An INTEGER variable is read as a REAL and handed over as one, which leaves the
        // conversion to StoreValueIntoVariable. INTEGER arrays go through IntegerValue instead.
        if (!ReadOne(in, variable == kTypeInteger ? kTypeReal : variable, storage, false)) return false;
        Word value[2] = {};
        TypeCode read = variable == kTypeInteger ? kTypeReal : variable;
        // A STRING is passed as a pointer into storage, which lives until the end of this round of
        // the loop, so it must be stored before that. COMPLEX and LABEL fill both words, the other
        // types one.
        if (variable == kTypeString)
            value[0] = reinterpret_cast<Word>(reinterpret_cast<StringStorage*>(storage)->text);
        else
            std::memcpy(value, storage, variable == kTypeComplex || variable == kTypeLabel ? 16 : 8);
        p.StoreValueIntoVariable(i, read, value);
    }
    // The rest of the last line is dropped, so the next reading of the same source starts on a
    // fresh line. Binary units have no lines. After a failed value this point is not reached.
    if (!in.Binary()) in.NextRow();
    return true;
}

ParameterForm ReadParameterForm(int) {
    return ParameterForm::AnyTarget;
}

constexpr OptionDescriptor kInputOptions[] = {
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"VARYING", OptionKind::Switch, 0, nullptr, 0},
    {"STATUS", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"SINGLE", OptionKind::Switch, 0, nullptr, 1},
};
constexpr OptionDescriptor kReadOptions[] = {
    {"UNIT", OptionKind::Text, 0, nullptr, 0},     {"VARYING", OptionKind::Switch, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},   {"STATUS", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"SINGLE", OptionKind::Switch, 0, nullptr, 0}, {"SHEET", OptionKind::Text, 0, nullptr, 0},
    {"TOP", OptionKind::Integer, 0, nullptr, 0},   {"LEFT", OptionKind::Integer, 0, nullptr, 0},
    {"BOTTOM", OptionKind::Integer, 0, nullptr, 0}, {"RIGHT", OptionKind::Integer, 0, nullptr, 0},
};
// The positions are looked up by name at compile time, so table entries can be moved freely, but a
// renamed entry has to be renamed here too.
constexpr auto kInUnit = OptionIndex(kInputOptions, "UNIT");
constexpr auto kInVarying = OptionIndex(kInputOptions, "VARYING");
constexpr auto kInStatus = OptionIndex(kInputOptions, "STATUS");
constexpr auto kRdUnit = OptionIndex(kReadOptions, "UNIT");
constexpr auto kRdVarying = OptionIndex(kReadOptions, "VARYING");
constexpr auto kRdFormat = OptionIndex(kReadOptions, "FORMAT");
constexpr auto kRdStatus = OptionIndex(kReadOptions, "STATUS");
constexpr auto kRdSingle = OptionIndex(kReadOptions, "SINGLE");
constexpr auto kRdSheet = OptionIndex(kReadOptions, "SHEET");
constexpr auto kRdTop = OptionIndex(kReadOptions, "TOP");
constexpr auto kRdLeft = OptionIndex(kReadOptions, "LEFT");
constexpr auto kRdBottom = OptionIndex(kReadOptions, "BOTTOM");
constexpr auto kRdRight = OptionIndex(kReadOptions, "RIGHT");


std::string UnitOption(const InstructionView& p, TextOption k, const char* fallback) {
    // Names are cut to 16 characters and lose their trailing blanks; a name that is blank
    // throughout counts as not given and yields the fallback.
    std::string name = p.OptionGiven(k) && p.OptionText(k) ? std::string(p.OptionText(k)).substr(0, 16) : fallback;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? fallback : name;
}

void Run(const InstructionView& p, ValueSource& in, VaryingMode varying, ObjectOption statusOption) {
    if (p.ParameterCount() < 1) return;
    int failedAt = 0;
    const bool ok = ReadAll(p, in, varying, failedAt);
    // Without STATUS a failed value stops the instruction with an error naming the position,
    // counted from 0. With STATUS the program goes on and finds 0 in the variable, or 1 after
    // success.
    if (!ok && !p.OptionGiven(statusOption)) RaiseErrorHere(Msg::ValueOfParameterCouldNotBe, static_cast<long>(failedAt));
    p.SetOptionVariable(statusOption, ok ? 1 : 0);
}

void InstrInput() {
    const InstructionView p;
    // Cleared first, so that a return before Run, as when the unit cannot be opened, leaves 0
    // behind.
    p.SetOptionVariable(kInStatus, 0);
    const std::string unitName = UnitOption(p, kInUnit, "INPUT");
    const VaryingMode varying = p.Switch(kInVarying) ? VaryingMode::OneLine : VaryingMode::None;
    // The INPUT unit is the program being run: the values are the lines after the
    // instruction, read (and echoed) as the program's text.
    TextSource* program = CurrentSource();
    if (StrCmpNoCase(unitName.c_str(), "INPUT") == 0 && program) {
        // Passes over what is left of the instruction's own line, line end included, so that the
        // first value is looked for on the line below.
        for (int c = program->GetChar(); c >= 0 && c != '\n'; c = program->GetChar()) {
        }
        {
            // The inner block ends the life of this source before the line end is pushed: its
            // destructor may still have to hand back a character, and the two must go back in this
            // order.
            ValueSource in(program, nullptr, false);
            Run(p, in, varying, kInStatus);
        }
        // The reading has normally taken the line end after the last value. One goes back so that
        // the program's text continues from the end of a line.
        program->PushChar('\n');
        return;
    }
    UNIT* unit = OpenUnit(unitName.c_str(), kOpenReadText);
    if (!unit) return;
    ValueSource in(nullptr, unit, false);
    Run(p, in, varying, kInStatus);
}

void InstrRead() {
    const InstructionView p;
    const char* format = p.OptionGiven(kRdFormat) ? p.OptionText(kRdFormat) : nullptr;
    bool binary = false, table = false;
    if (format && *format) {
        char key[5] = {};
        // Four letters in capitals decide, so "binary" matches through BIN. FRE must be the whole
        // word, because comparing four characters includes the terminator: "FRE" and "FREE" are
        // free format, while "FRED" goes to a table reader.
        for (int k = 0; k < 4 && format[k]; ++k) key[k] = lexical::UpperChar(format[k]);
        if (std::strncmp(key, "BIN", 3) == 0)
            binary = true;
        else if (std::strncmp(key, "FREE", 4) != 0 && std::strncmp(key, "FRE", 4) != 0)
            table = true;
    }
    p.SetOptionVariable(kRdStatus, 0);
    const std::string unitName = UnitOption(p, kRdUnit, "DATA");
    // SINGLE has an effect only together with VARYING.
    const VaryingMode varying = !p.Switch(kRdVarying) ? VaryingMode::None
                                : p.Switch(kRdSingle) ? VaryingMode::OneLine
                                                      : VaryingMode::ToTheEnd;
    if (table) {
        // A table format: its reader, over the cell block of TOP, LEFT, BOTTOM and RIGHT.
        ValueReadRequest q;
        q.format = format;
        q.unit = unitName;
        if (p.OptionGiven(kRdSheet) && p.OptionText(kRdSheet)) q.sheet = p.OptionText(kRdSheet);
        q.top = p.OptionInteger(kRdTop);
        q.left = p.OptionInteger(kRdLeft);
        q.bottom = p.OptionInteger(kRdBottom);
        q.right = p.OptionInteger(kRdRight);
        std::unique_ptr<TableValueReader> reader = OpenValueReader(q);
        // Returns without an error of its own; STATUS keeps the 0 set above.
        if (!reader) return;
        ValueSource in(*reader);
        Run(p, in, varying, kRdStatus);
        return;
    }
    UNIT* unit = OpenUnit(unitName.c_str(), binary ? kOpenReadBinary : kOpenReadText, binary ? 142 : 0);
    if (!unit) return;
    ValueSource in(nullptr, unit, binary);
    Run(p, in, varying, kRdStatus);
}

constexpr OptionDescriptor kEnterOptions[] = {
    {"VARYING", OptionKind::Switch, 0, nullptr, 0},
    {"ENTRIES", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"SEQUENCE", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kEnVarying = OptionIndex(kEnterOptions, "VARYING");
constexpr auto kEnEntries = OptionIndex(kEnterOptions, "ENTRIES");
constexpr auto kEnSequence = OptionIndex(kEnterOptions, "SEQUENCE");

// ENTER: the values of the supplementary card (reals and integers) into the variables (of
// card SEQUENCE), or into one array in storage order, or (VARYING) one vector sized to
// the card.
void InstrEnter() {
    const InstructionView p;
    if (p.ParameterCount() < 1) return;
    const TypeCode first = p.ParameterType(1);
    const int kind = KindOf(first);
    if (p.Switch(kEnVarying) || (kind >= kKindVector && kind <= kKindMatrix)) {
        if (p.ParameterCount() > 1) {
            if (p.Switch(kEnVarying)) RaiseErrorHere(Msg::VaryingReadsIntoOneVector);
            RaiseErrorHere(Msg::ValuesGoIntoOneArray);
        }
        Word value[2];
        p.ParameterValue(1, value);
        MATRIX* m = ArrayValue(first, value[0]);
        if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // Other element types are refused because the card arrives as doubles or 64-bit integers
        // and is copied byte for byte.
        if (m->elementType != kTypeReal && m->elementType != kTypeInteger) RaiseErrorHere(Msg::CannotRead, "ENTER", m->Name());
        if (p.Switch(kEnVarying) && kind != kKindVector) RaiseErrorHere(Msg::VaryingReadsIntoOneVector);
        if (!p.Switch(kEnVarying) && !m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
        // VARYING asks for no particular number of values: the card decides, and the vector is
        // sized from count afterwards.
        const int expected = p.Switch(kEnVarying) ? 0 : static_cast<int>(MATRIX::ElementCount(m));
        int count = 0;
        const TypeCode want = m->elementType == kTypeInteger ? kTypeInteger : kTypeReal;
        const void* card = ReadSupplementaryCard(want, expected, &count, false);
        // Must come before m->data is used below, as the storage is made for the new length here.
        if (p.Switch(kEnVarying)) DimensionArray(m, count, 1);
        if (count > 0 && m->data) std::memcpy(m->data, card, static_cast<std::size_t>(count) * 8);
        p.SetOptionVariable(kEnEntries, count);
        return;
    }
    // The first parameter is a scalar at this point, so an array further on would mix the two ways
    // of filling.
    for (int i = 2; i <= p.ParameterCount(); ++i) {
        const int k = KindOf(p.ParameterType(i));
        if (k >= kKindVector && k <= kKindMatrix) RaiseErrorHere(Msg::ValuesGoIntoOneArray);
    }
    // Scalars take card SEQUENCE (from 1): the cards after the first come from CARDS.
    const std::int64_t sequence = p.OptionInteger(kEnSequence);
    // SEQUENCE counts from 1 and the card index from 0: SEQUENCE=3 gives card 2, while 1, 0, a
    // negative number or no value gives card 0. The cap at 2^30 keeps the narrowing to int in
    // range.
    const int card = sequence > 1 && sequence != kIntegerNotGiven ? static_cast<int>(std::min<std::int64_t>(sequence - 1, 1 << 30)) : 0;
    int count = 0;
    const auto* reals =
        static_cast<const double*>(ReadSupplementaryCardAt(card, kTypeReal, p.ParameterCount(), &count, false));
    // Stops at the shorter of the two lists: a card with two numbers for three variables leaves
    // the third as it was, and ENTRIES then reports 2.
    for (int i = 1; i <= p.ParameterCount() && i <= count; ++i) p.StoreIntoVariable(i, reals[i - 1]);
    p.SetOptionVariable(kEnEntries, count);
}

}  // namespace

void RegisterInputParameterForms() {
    SetParameterForms(InstructionCode("INPUT"), ReadParameterForm, kTypeReal);
    SetParameterForms(InstructionCode("READ"), ReadParameterForm, kTypeReal);
    SetParameterForms(InstructionCode("ENTER"), ReadParameterForm, kTypeReal);
}

std::span<const InstructionRecord> InputInstructionRecords() {
    // Static, so that the span returned still points at living records after the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("INPUT", kInputOptions, "INPUT(options) variables  (the values follow)", InstrInput),
        MakeInstructionRecord("READ", kReadOptions, "READ(UNIT=unit,FORMAT=format) variables", InstrRead),
        MakeInstructionRecord("ENTER", kEnterOptions, "ENTER(options) variables  (then a card of values)", InstrEnter),
    };
    return kRecords;
}
