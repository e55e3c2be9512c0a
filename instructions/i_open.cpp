// The I/O unit instructions: OPEN binds a unit to a file, CLOSE closes it, CHANGE
// redirects one unit to another, REWIND takes a unit back to its start, CAP opens or stops
// the capture file; and the copy of each finished graph's picture code to the PLOT unit.
//
// OUTPUT's first binding (the program's own output file in a batch run) is remembered:
// CLOSE OUTPUT goes back to it, and a unit file that is opened again after a redirection
// is continued, never started anew, so no output is lost.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"
#include "core/messages_3xx.h"
#include "core/messages_18xx.h"
#include "core/state.h"
#include "core/units.h"
#include "instructions/registration.h"
#include "instructions/series_io_instructions.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/view.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "sources/formatio/printf.h"

namespace {

const char kOpenUsage[] = "OPEN(options) unit filename";
const char kChangeUsage[] = "CHANGE  new unit  old unit";

constexpr OptionDescriptor kOpenOptions[] = {
    {"APPEND", OptionKind::Switch, 0, nullptr, 0},
    {"BINARY", OptionKind::Switch, 0, nullptr, 0},
    {"WINDOW", OptionKind::Switch, 0, nullptr, 0},
    {"IMMEDIATE", OptionKind::Switch, 0, nullptr, 0},
    {"STATUS", OptionKind::Text, 0, nullptr, 0},
    {"WRITE", OptionKind::Switch, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptAppend = OptionIndex(kOpenOptions, "APPEND");
constexpr auto kOptBinary = OptionIndex(kOpenOptions, "BINARY");
constexpr auto kOptWindow = OptionIndex(kOpenOptions, "WINDOW");
constexpr auto kOptImmediate = OptionIndex(kOpenOptions, "IMMEDIATE");
constexpr auto kOptStatus = OptionIndex(kOpenOptions, "STATUS");
constexpr auto kOptWrite = OptionIndex(kOpenOptions, "WRITE");
constexpr auto kOptFormat = OptionIndex(kOpenOptions, "FORMAT");
constexpr OptionDescriptor kCapOptions[] = {
    {"OFF", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptOff = OptionIndex(kCapOptions, "OFF");

// OUTPUT's first binding, taken before the first OPEN of OUTPUT changes it.
struct SavedBinding {
    bool saved = false;
    std::string fileName;
    int mode = 0;
};
// The session's, with the unit CAP captures to.
struct OutputBindings {
    SavedBinding home;
    UNIT* capture = nullptr;
};
SavedBinding& OutputHome() {
    return TheSession().stores.Get<OutputBindings>().home;
}
UNIT*& CapUnit() {
    return TheSession().stores.Get<OutputBindings>().capture;
}

bool EndsStatement(int c) {
    return c < 0 || c == '\n' || c == ';';
}

// The next field of the statement: a quoted text (either quote), or the characters up to
// a blank or the statement end. Empty at the statement end.
std::string ReadField(TextSource& source) {
    std::string out;
    int c = source.NextNonBlank();
    if (EndsStatement(c)) return out;
    if (c == '"' || c == '\'') {
        const int quote = source.GetChar();
        for (;;) {
            c = source.PeekChar();
            if (c < 0 || c == '\n') break;
            source.GetChar();
            if (c == quote) break;
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    for (;;) {
        c = source.PeekChar();
        if (lexical::IsFieldEnd(c) || c == ';') break;
        out.push_back(static_cast<char>(source.GetChar()));
    }
    return out;
}

// A unit name: its first 16 characters, trailing blanks removed.
std::string UnitName(std::string field) {
    if (field.size() > 16) field.resize(16);
    while (!field.empty() && field.back() == ' ') field.pop_back();
    return field;
}

bool IsOutput(const UNIT* unit) {
    return unit && strncasecmp(unit->Name(), "OUTPUT", 7) == 0 && std::strlen(unit->Name()) == 6;
}

// Files written so far are continued, not started anew, when their units open again
// after a redirection or a close.
void ContinueOpenFiles() {
    for (UNIT* u = FirstUnit(); u; u = u->Next()) {
        if (u->IsOpen() && u->file && u->IsWrite() && u->HasFileName())
            u->SetMode((u->Mode() & ~kUnitTruncate) | kUnitAppend);
    }
}

// The unit refresh after OPEN, CLOSE and CHANGE: every final target recomputed, INPUT and
// OUTPUT opened, the current output made OUTPUT's target (SCREEN when its file cannot be
// opened).
void RefreshUnits() {
    ResolveUnits(true);
    ContinueOpenFiles();
}

void SaveOutputHome(UNIT* output) {
    SavedBinding& home = OutputHome();
    if (home.saved || !output->HasFileName() || output->Redirection()) return;
    home.saved = true;
    home.fileName = output->FileName();
    home.mode = output->Mode();
}

// Binds OUTPUT to its first file again (continued, not started anew).
bool RestoreOutputHome(UNIT* output) {
    SavedBinding& home = OutputHome();
    if (!home.saved) return false;
    output->SetFileName(home.fileName.c_str());
    output->SetMode((home.mode & ~kUnitTruncate) | kUnitWrite | kUnitAppend);
    ChangeUnit(output, output);
    return true;
}

void InstrOpen() {
    const InstructionView p;
    TextSource* source = CurrentSource();
    if (!source) return;
    ContinueOpenFiles();
    const std::string name = UnitName(ReadField(*source));
    const std::string fileName = ReadField(*source);
    if (name.empty()) {
        RaiseSyntaxError(Msg::SyntaxError, kOpenUsage);
        throw VoskInterrupt{303};
    }
    int mode = 0;
    if (p.Switch(kOptBinary)) mode |= kUnitBinary;
    if (p.Switch(kOptAppend)) mode |= kUnitAppend;

    UNIT* unit = FindUnit(name.c_str(), kFindOrCreate);
    if (unit->IsFixed()) {
        RaiseError(Msg::UnitFixed, unit->Name(), "OPEN");
        throw VoskInterrupt{1805};
    }
    if (p.Switch(kOptWindow)) {
        unit->FlushLine();
        if (!unit->Redirection() && unit->IsOpen()) unit->Close();
        const std::string title = fileName.empty() ? name : fileName;
        if (Language().openUnitWindow && Language().openUnitWindow(*unit, title.c_str())) {
            RefreshUnits();
            return;
        }
        // Without text windows the unit's window is the screen.
        if (UNIT* screen = FindUnit("SCREEN", kFindOrRaise)) {
            unit->SetFileName("");
            unit->SetMode(kUnitWrite);
            ChangeUnit(unit, screen);
            RefreshUnits();
        }
        return;
    }
    // A unit left without a file asks for one at its first use only where there is someone
    // to ask.
    if (fileName.empty() && BatchMode.load()) ReportWarning(Msg::UnitHasNoFile, unit->Name(), unit->Name());
    if (IsOutput(unit)) SaveOutputHome(unit);
    if (!unit->Redirection() && unit->IsOpen()) unit->Close();
    unit->SetFileName(fileName.c_str());
    unit->SetMode(mode);
    unit->linesRead = 0;
    unit->linesWritten = 0;
    ChangeUnit(unit, unit);  // no redirection
    RefreshUnits();  // OUTPUT whose file cannot be opened goes to the screen

    if (p.Switch(kOptImmediate)) {
        const bool binary = p.Switch(kOptBinary) ||
                            (p.OptionGiven(kOptFormat) && p.OptionText(kOptFormat) &&
                             strncasecmp(p.OptionText(kOptFormat), "BIN", 3) == 0);
        const int openMode = p.Switch(kOptWrite) ? (binary ? kOpenWriteBinary : kOpenWriteText)
                                                 : (binary ? kOpenReadBinary : kOpenReadText);
        unit->SetQuiet(true);
        UNIT* opened = OpenUnit(name.c_str(), openMode);
        unit->SetQuiet(false);
        const bool isOpen = opened && opened->FinalTarget()->IsOpen();
        if (p.OptionGiven(kOptStatus) && p.OptionText(kOptStatus)) {
            char var[17] = {};
            const char* text = p.OptionText(kOptStatus);
            for (int i = 0; i < 16 && text[i] && text[i] != ' '; ++i)
                var[i] = lexical::UpperChar(text[i]);
            SymbolEntry* e = LookupSymbol(var);
            ScalarValue* v = nullptr;
            if (e && e->type == kTypeInteger && e->value) {
                v = static_cast<ScalarValue*>(e->value);
            } else if (!e) {
                v = new ScalarValuePerm(kTypeInteger);
                v->SetName(var);
                DeclareSymbol(var, kSymbolVariable, kTypeInteger, v, kScopeGlobal);
            } else {
                RaiseError(Msg::WrongKindOfObject, var, "a variable of another type", "an INTEGER");
                throw VoskInterrupt{125};
            }
            v->integer = isOpen ? 1 : 0;
        }
    }
}

// The unit that CLOSE or REWIND names (null when no name is given): error 1805 for one of
// the fixed units, which neither instruction may touch.
UNIT* UnitToReposition(const char* instruction) {
    TextSource* source = CurrentSource();
    if (!source) return nullptr;
    const std::string name = UnitName(ReadField(*source));
    if (name.empty()) return nullptr;
    UNIT* unit = FindUnit(name.c_str(), kFindOrRaise);
    if (!unit) AbandonInstruction();
    if (unit->IsFixed()) {
        RaiseError(Msg::UnitFixed, unit->Name(), instruction);
        throw VoskInterrupt{1805};
    }
    return unit;
}

void InstrClose() {
    UNIT* unit = UnitToReposition("CLOSE");
    if (!unit) return;
    FlushOutputLine();
    ContinueOpenFiles();
    unit->Close();
    if (IsOutput(unit) && !RestoreOutputHome(unit)) {
        // Nothing to go back to: OUTPUT falls back to the screen.
        unit->SetFileName("");
    }
    RefreshUnits();
}

void InstrChange() {
    TextSource* source = CurrentSource();
    if (!source) return;
    const std::string name = UnitName(ReadField(*source));
    const std::string target = UnitName(ReadField(*source));
    if (name.empty() || target.empty()) {
        RaiseSyntaxError(Msg::SyntaxError, kChangeUsage);
        throw VoskInterrupt{303};
    }
    FlushOutputLine();
    ContinueOpenFiles();
    // A unit not opened yet takes its direction from its first use, which this is.
    UNIT* to = FindUnit(target.c_str(), kFindOrRaise);
    if (!to) AbandonInstruction();
    UNIT* from = FindUnit(name.c_str(), kFindWithFile);
    if (!from) from = FindUnit(name.c_str(), kFindOrCreate);
    UNIT* end = to->FinalTarget();
    if (from->IsWrite() && !end->IsOpen() && !end->IsWrite() && !end->IsFixed()) end->SetMode(end->Mode() | kUnitWrite);
    ChangeUnit(name.c_str(), target.c_str(), true);
    RefreshUnits();
}

void InstrRewind() {
    if (UNIT* unit = UnitToReposition("REWIND")) unit->Rewind();
}

// CAP: every line of the current output is copied to the capture file while capturing.
void InstrCap() {
    const InstructionView p;
    TextSource* source = CurrentSource();
    if (!source) return;
    if (p.Switch(kOptOff)) {
        SetCaptureUnit(nullptr);
        return;
    }
    const std::string fileName = ReadField(*source);
    if (!fileName.empty()) {
        SetCaptureUnit(nullptr);
        if (!CapUnit()) {
            CapUnit() = FindUnit("CAPTURE", kFindOrCreate);
        } else {
            CapUnit()->FlushLine();
            CapUnit()->CloseQuietly();
        }
        CapUnit()->SetFileName(fileName.c_str());
        CapUnit()->SetMode(kUnitWrite | kUnitTruncate | kUnitListing);
        CapUnit()->SetQuiet(true);
        if (!CapUnit()->Open()) return;  // the capturing flag stays cleared
    }
    if (CapUnit() && CapUnit()->IsOpen()) SetCaptureUnit(CapUnit());
}

}  // namespace

void FlushPlotUnit(const char* code, std::size_t length) {
    UNIT* plot = FindUnit("PLOT", kFindOrRaise);
    if (!plot || !plot->HasFileName()) return;
    UNIT* opened = OpenUnit("PLOT", kOpenWriteBinary, 142);
    if (!opened) return;
    UNIT* t = opened->FinalTarget();
    if (!t->file || !code || length == 0) return;
    std::fseek(t->file, 0, SEEK_END);
    if (std::fwrite(code, 1, length, t->file) != length) {
        RaiseError(Msg::WritingToFileFailed);
        return;
    }
    std::fflush(t->file);
}

void ForgetOutputHome() {
    OutputHome() = SavedBinding{};
    CapUnit() = nullptr;
}

std::span<const InstructionRecord> UnitInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("OPEN", kOpenOptions, kOpenUsage, InstrOpen),
        MakeInstructionRecord("CLOSE", nullptr, InstrClose),
        MakeInstructionRecord("CHANGE", kChangeUsage, InstrChange),
        MakeInstructionRecord("REWIND", nullptr, InstrRewind),
        MakeInstructionRecord("CAP", kCapOptions, "CAP(options) filename", InstrCap),
    };
    return kRecords;
}
