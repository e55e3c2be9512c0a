// The instructions that steer the program rather than compute: ENVIRONMENT (a line of
// settings), SHOW (memory, series, files), RELEASE (frees arrays, series and work areas),
// DEBUG (tracing and listing aids), DOS (a system command), LABELS and CLABELS (new
// labels for series), EQV and CEQV (labels that become names of their series).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fnmatch.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "core/lexical.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_4xx.h"
#include "core/messages_10xx.h"
#include "core/messages_15xx.h"
#include "core/messages_18xx.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/units.h"
#include "formats/dedit.h"
#include "instructions/graph_saving.h"
#include "instructions/registration.h"
#include "instructions/series_io_instructions.h"
#include "language/blocks.h"
#include "language/cards.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "regression/cmomstore.h"
#include "regression/report.h"
#include "tsstats/registration.h"
#include "language/textsource.h"
#include "language/view.h"
#include "nonlinear/optimizer.h"
#include "regression/regresults.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

// Carries out the instructions that act on the session and not on data. ENVIRONMENT and DOS take
// the raw remainder of their statement from the current source, while the other handlers work from
// options and parameters already parsed into an InstructionView. The label handlers then read on
// in the program for their labels or names. Effects land in shared state: units, directories, the
// graph hooks and settings handed out by reference, the session's stores and the symbol table.
// EnvironmentInstructionRecords ties each instruction word to its handler.
GraphSavingHooks& GraphSavingActions() {
    static GraphSavingHooks hooks;
    return hooks;
}

// One object, made at the first call and shared through the reference, so what ENVIRONMENT writes
// to keep and print is still there for later statements.
GraphWindowSettings& GraphWindowChoices() {
    static GraphWindowSettings settings;
    return settings;
}

namespace {

// The procedure file of ENVIRONMENT, the session's.
struct ProcedureFileName {
    std::string name;
};
// Hands out a reference into the session's stores, so assigning to the result changes the stored
// name. The wrapper struct gives this string a type of its own to be looked up by.
std::string& ProcedureFile() {
    return TheSession().stores.Get<ProcedureFileName>().name;
}

// A negative character is the end of the source. Counting it as an end keeps the skipping loop in
// SetEquivalences from running for ever when the last line has no newline.
bool EndsStatement(int c) {
    return c < 0 || c == '\n' || c == ';';
}

// The rest of the statement, at most 255 characters.
std::string RestOfStatement() {
    TextSource* source = CurrentSource();
    // With no source the text is empty, which both callers take as nothing to do: the loop of
    // ENVIRONMENT never starts and DOS returns.
    if (!source) return {};
    char text[kMaxLineLength + 1];
    source->ReadField(text, kMaxLineLength);
    return text;
}

// A cursor over one statement's text. It holds a reference, so the string must outlive it, and the
// position only moves forward. Peek returns bytes as unsigned values, so a character above 127
// cannot be mistaken for the -1 that marks the end.
struct SettingsScanner {
    const std::string& text;
    std::size_t at = 0;
    bool AtEnd() const { return at >= text.size(); }
    int Peek() const { return AtEnd() ? -1 : static_cast<unsigned char>(text[at]); }
    // Whether an "=" and a value follow.
    bool HasValue() {
        while (Peek() == ' ' || Peek() == '\t') ++at;
        // The "=" is left in place, because Value expects to find it and steps over it itself.
        return Peek() == '=';
    }
    // The value after "=": quoted, or up to a blank, a control character or a delimiter.
    std::string Value() {
        while (Peek() == ' ' || Peek() == '\t') ++at;
        if (Peek() != '=') RaiseErrorHere(Msg::SettingNeedsValue);
        ++at;
        while (Peek() == ' ' || Peek() == '\t') ++at;
        std::string out;
        // Inside quotes blanks and delimiters are ordinary characters, and the closing quote must
        // be the same mark as the opening one.
        if (Peek() == '"' || Peek() == '\'') {
            const char quote = text[at++];
            while (!AtEnd() && text[at] != quote) out += text[at++];
            if (!AtEnd()) ++at;
            return out;
        }
        while (!AtEnd()) {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            // A slash is not in the stop list although it separates settings, so paths stay whole.
            // From "DATA=/tmp/a.dat,NOECHO" the value is "/tmp/a.dat"; the comma stays unread and
            // the main loop passes over it.
            if (c <= ' ' || std::strchr("\"[]|<>+=;,", c)) break;
            out += text[at++];
        }
        return out;
    }
};

// Binds a unit to a file as OPEN does (mode flags: DATA 0, COPY 3, PLOT 7).
void BindUnit(const char* name, const std::string& file, int mode) {
    UNIT* unit = FindUnit(name, kFindOrCreate);
    // A fixed unit is refused before anything about it has changed.
    if (unit->IsFixed()) RaiseErrorHere(Msg::UnitFixed, unit->Name(), "OPEN");
    // The old file is closed while the unit still carries its name and mode. A redirected unit is
    // left alone here.
    if (!unit->Redirection() && unit->IsOpen()) unit->Close();
    unit->SetFileName(file.c_str());
    unit->SetMode(mode);
    // The counts belong to the file that was bound before, so they start again with the new one.
    unit->linesRead = 0;
    unit->linesWritten = 0;
    ChangeUnit(unit, unit);
    ResolveUnits(true);
}

struct GraphFormat {
    const char* key;
    int code;
};
// Keys are three capital letters, compared with the first three letters of the value: "hpgl" is
// raised to "HPGL", matches "HPG" and gives 205. The keys must stay distinct, since the search
// does not stop at the first match.
constexpr GraphFormat kGraphFormats[] = {{"NON", 0},   {"VKG", 201}, {"LAN", 202}, {"POR", 203},
                                         {"HPG", 205}, {"WMF", 209}, {"EMF", 206}, {"PIC", 208}};

// ENVIRONMENT settings ...: words separated by blanks, commas or slashes; NO before a word
// switches it off; a word that is no setting is skipped with a warning.
void InstrEnvironment() {
    const std::string text = RestOfStatement();
    SettingsScanner s{text};
    while (!s.AtEnd()) {
        // Anything that cannot start a word is passed over one character at a time, which is how
        // separators disappear. Each pass of the loop consumes at least one character, so it must
        // come to an end.
        if (!lexical::IsLetter(static_cast<unsigned char>(s.Peek()))) {
            ++s.at;
            continue;
        }
        std::string word;
        while (!s.AtEnd() && (lexical::IsLetterOrDigit(static_cast<unsigned char>(s.Peek())) || s.Peek() == '_'))
            word += lexical::UpperChar(s.Peek()), ++s.at;
        // Kept with its NO, so that a warning quotes the word as the user gave it, in capitals.
        const std::string written = word;
        bool on = true;
        // "NOECHO" becomes "ECHO" with on false. The length test leaves a bare "NO" as a word of
        // its own. A new setting that begins with NO would lose those letters here.
        if (word.size() > 2 && word.compare(0, 2, "NO") == 0) {
            on = false;
            word = word.substr(2);
        }
        // Three letters decide, so "COL" and "COLUMNS" are the same setting. A new setting needs a
        // beginning that differs from the others, as COPY and COLUMNS do.
        const std::string key = word.substr(0, 3);
        if (key == "DAT") {
            BindUnit("DATA", s.Value(), 0);
        } else if (key == "COP") {
            BindUnit("COPY", s.Value(), kUnitWrite | kUnitTruncate);
        } else if (key == "PLO") {
            BindUnit("PLOT", s.Value(), kUnitWrite | kUnitTruncate | kUnitBinary);
        } else if (key == "VKD") {
            const std::string file = s.Value();
            DeditOpen(file, false, false);
            // DATA is switched to DEDIT only when the lookup finds that unit after the open;
            // otherwise DATA keeps its present binding.
            if (FindUnit("DEDIT", kFindWithFile)) ChangeUnit("DATA", "DEDIT", true);
            ResolveUnits(true);
        } else if (key == "PAT") {
            const std::string folder = s.Value().substr(0, 255);
            SetCurrentDataDirectory(folder.c_str());
            SetDefaultDirectory(folder.c_str());
        } else if (key == "SHO" || key == "GSH") {
            GraphWindowChoices().keep = on;
        } else if (key == "PRI" || key == "GPR") {
            GraphWindowChoices().print = on;
        } else if (key == "COL") {
            const std::string value = s.Value();
            // The limits are applied to the long before it is narrowed to int: 250000 becomes
            // 100000 and -5 becomes 0. Text that is no number also gives 0, as atol does.
            SetOutputWidthSetting(static_cast<int>(std::clamp<long>(std::atol(value.c_str()), 0, 100000)));
        } else if (key == "TRA") {
            ErrorMode = on ? kErrorModeSilent : kErrorModeNormal;
        } else if (key == "ECH") {
            SetInputEcho(on);
        } else if (key == "GSA") {
            const std::string pattern = s.Value();
            // The hook may be empty, and then the pattern is dropped. Its value has been read all
            // the same, so the scan goes on behind it.
            if (GraphSavingActions().setPattern) GraphSavingActions().setPattern(pattern);
        } else if (key == "GFO") {
            std::string value = s.Value();
            for (char& c : value) c = lexical::UpperChar(c);
            const GraphFormat* found = nullptr;
            for (const GraphFormat& f : kGraphFormats)
                if (value.compare(0, 3, f.key) == 0) found = &f;
            if (!found) RaiseErrorHere(Msg::NotOneOfAllowedWords, value.c_str(), "VKG,LAN(PS Landscape),POR(PS Portrait),HPGL,WMF,EMF,PIC");
            if (GraphSavingActions().setFormat) GraphSavingActions().setFormat(found->code);
        } else if (key == "PRO") {
            ProcedureFile() = s.Value();
            // The settings were copied out of the source at the start, so pushing a new source
            // here does not disturb the scan of those still to come.
            const std::string path = ResolveDataPath(ProcedureFile().c_str());
            if (!PushFileSource(path.c_str(), 0)) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, ProcedureFile().c_str(), LastFileErrorText());
        } else {
            // A word that is no setting is skipped with its value, and said so.
            ReportWarning(Msg::NotOneOfAllowedWords, written.c_str(),
                          "DATA,COPY,PLOT,VKD,PATH,SHOW,PRINT,COLUMNS,TRACE,ECHO,GSAVE,GFORMAT,PROCEDURE");
            // Without this the value would be scanned as further settings: in "FOO=ECHO" the
            // unknown word would end up switching the echo on. HasValue is asked first because
            // Value raises an error when no "=" follows, and an unknown word should cost no more
            // than a warning.
            if (s.HasValue()) s.Value();
        }
    }
}

// SHOW MEMORY | SERIES | FILES pattern.
void InstrShow() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) return;
    const std::string word = p.ParameterWord(1);
    const std::string key = word.substr(0, 3);
    if (key == "MEM") {
        std::int64_t inUse = 0, total = 0;
        MemStatistics(inUse, total);
        // A total of zero or less gives no basis for the available and remaining lines, so only
        // the memory in use is shown.
        if (total > 0) OutputPrintf("Available to Vosk%20t%9ld bytes\n", static_cast<long>(total));
        OutputPrintf("In use by Vosk%20t%9ld bytes\n", static_cast<long>(inUse));
        if (total > 0) OutputPrintf("Remaining%20t%9ld bytes\n", static_cast<long>(total - inUse));
        OutputPrintf("\n");
    } else if (key == "SER") {
        // Each name takes 17 columns, 16 padded and one blank: a width of 80 gives 4 names a line.
        // Below 17 the division gives 0, which the counter would never equal, hence the minimum of
        // 1.
        const int perLine = std::max(1, OutputWidthSetting() / 17);
        int onLine = 0;
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) {
            OutputPrintf("%-16s ", s->Name());
            if (++onLine == perLine) {
                OutputPrintf("\n");
                onLine = 0;
            }
        }
        if (onLine > 0) OutputPrintf("\n");
    } else if (key == "FIL") {
        std::string pattern = "*";
        if (p.ParameterGiven(2)) {
            Word value[2];
            // A string parameter supplies its text; anything else, or a string without a value, is
            // taken as the word written.
            if (p.ParameterType(2) == kTypeString && p.ParameterValue(2, value) && value[0])
                pattern = WordText(value[0]);
            else
                pattern = p.ParameterWord(2);
        }
        // "*.*" means every file.
        if (pattern == "*.*") pattern = "*";
        std::string folder;
        const std::size_t slash = pattern.find_last_of("/\\:");
        if (slash != std::string::npos) {
            folder = pattern.substr(0, slash + 1);
            pattern = pattern.substr(slash + 1);
        } else {
            folder = CurrentDataDirectory();
            if (folder.empty()) folder = "./";
        }
        // The folder cannot be empty here, so back() is valid. The slash is needed because file
        // names are appended directly; "c:" becomes "c:/".
        if (folder.back() != '/') folder += '/';
        std::vector<std::string> names;
        // A folder that cannot be opened lists nothing and raises no error.
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* e = readdir(dir)) {
                struct stat info;
                const std::string path = folder + e->d_name;
                // Folders are left out, and so are entries that stat cannot follow, such as a link
                // whose target is gone.
                if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
                if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) names.push_back(e->d_name);
            }
            closedir(dir);
        }
        // readdir gives the names in no particular order.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) OutputPrintf("%s\n", name.c_str());
    } else {
        RaiseErrorHere(Msg::NotOneOfAllowedWords, word.c_str(), "MEMORY,SERIES,FILES");
    }
}

constexpr OptionDescriptor kReleaseOptions[] = {
    {"CMOM", OptionKind::Switch, 0, nullptr, 0},
    {"REGRESSION", OptionKind::Switch, 0, nullptr, 0},
    {"FREQUENCY", OptionKind::Switch, 0, nullptr, 0},
};
// The positions are worked out from the table by name, so reordering its rows does not leave a
// constant pointing at another option.
constexpr auto kRelCmom = OptionIndex(kReleaseOptions, "CMOM");
constexpr auto kRelRegression = OptionIndex(kReleaseOptions, "REGRESSION");
constexpr auto kRelFrequency = OptionIndex(kReleaseOptions, "FREQUENCY");

// RELEASE(CMOM,REGRESSION,FREQUENCY) variables: the cross-product matrix, the last
// regression, the complex series and their block; then the storage of arrays, lists,
// hashes, series and reports (a report is emptied).
void InstrRelease() {
    const InstructionView p;
    if (p.Switch(kRelCmom)) ReleaseCmomStore();
    if (p.Switch(kRelRegression)) ReleaseLastRegression();
    if (p.Switch(kRelFrequency)) ReleaseFrequencyBlock();
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        // The first omitted parameter ends the list, whereas SetLabels passes over omitted ones.
        if (!p.ParameterGiven(i)) break;
        const TypeCode type = p.ParameterType(i);
        const int kind = KindOf(type);
        Word value[2];
        p.ParameterValue(i, value);
        auto* object = reinterpret_cast<EObject*>(value[0]);
        if (!object) continue;
        // This range test relies on the array kinds being numbered consecutively from vector to
        // matrix.
        if (kind >= kKindVector && kind <= kKindMatrix) {
            MATRIX::ReleaseStorage(static_cast<MATRIX*>(object));
        } else if (kind == kKindList) {
            LIST::Clear(static_cast<LIST*>(object));
        } else if (kind == kKindHash) {
            HASH::Clear(static_cast<HASH*>(object));
        } else if (type == kTypeReport) {
            static_cast<SPREADREPORT*>(object)->Clear();
        } else if (kind == kKindSeries && type != kTypeSeriesComplex) {
            static_cast<SERIES*>(object)->Release();
        }
    }
}

constexpr OptionDescriptor kDebugOptions[] = {
    {"MEMORY", OptionKind::Switch, 0, nullptr, 0},
    {"COMPILE", OptionKind::Switch, 0, nullptr, 0},
    {"SYMBOLS", OptionKind::Switch, 0, nullptr, 0},
    {"ACTIVE", OptionKind::Switch, 0, nullptr, 0},
    {"INSTRUCTIONS", OptionKind::Switch, 0, nullptr, 0},
    {"TABLE", OptionKind::Switch, 0, nullptr, 0},
    {"EXECUTE", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kDebMemory = OptionIndex(kDebugOptions, "MEMORY");
constexpr auto kDebCompile = OptionIndex(kDebugOptions, "COMPILE");
constexpr auto kDebSymbols = OptionIndex(kDebugOptions, "SYMBOLS");
constexpr auto kDebActive = OptionIndex(kDebugOptions, "ACTIVE");
constexpr auto kDebInstructions = OptionIndex(kDebugOptions, "INSTRUCTIONS");
constexpr auto kDebTable = OptionIndex(kDebugOptions, "TABLE");
constexpr auto kDebExecute = OptionIndex(kDebugOptions, "EXECUTE");

void InstrDebug() {
    const InstructionView p;
    // Being given and being on are separate questions: an option left out keeps its present state,
    // and one given as off is switched off.
    if (p.OptionGiven(kDebMemory)) {
        if (p.Switch(kDebMemory)) {
            // A repeated DEBUG(MEMORY) leaves a running trace as it is and does not start it
            // again.
            if (!MemTraceOn()) MemTraceStart("voskmem.deb");
        } else {
            MemTraceStop();
        }
    }
    if (p.OptionGiven(kDebCompile)) ListCompiledCode() = p.Switch(kDebCompile);
    if (p.OptionGiven(kDebSymbols)) ListCompiledSymbols() = p.Switch(kDebSymbols);
    if (p.OptionGiven(kDebActive)) DebugTraceSwitch() = p.Switch(kDebActive) ? 1 : 0;
    // These listings are made once, on the spot, so there is nothing to do when the option is
    // given as off.
    if (p.OptionGiven(kDebInstructions) && p.Switch(kDebInstructions)) ListInstructionCounters();
    if (p.OptionGiven(kDebTable) && p.Switch(kDebTable)) ListGlobalSymbols();
    if (p.OptionGiven(kDebExecute))
        ExecutionTraceSince() = p.OptionInteger(kDebExecute) != 0 ? static_cast<std::int64_t>(std::time(nullptr)) : -1;
}

// DOS command: the text written in the program after the word, run by the system's
// command processor. It is taken as written (quotes around it dropped), never from a
// variable or an expression, so text a program reads cannot become a command; the command
// is shown in the output before it runs.
void InstrDos() {
    std::string command = RestOfStatement();
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (command.size() >= 2 && (command[0] == '"' || command[0] == '\'') && command.back() == command[0])
        command = command.substr(1, command.size() - 2);
    if (command.empty()) return;
    OutputPrintf("Running the system command: %s\n", command.c_str());
    // The command writes to the output by itself, so the announcement has to be out before it
    // starts.
    FlushOutputLine();
    // The command's own complaint went to the error stream; the program's output says that
    // it failed.
    const int status = std::system(command.c_str());
    // Folds the wait status into one number: an exit code of 3 stays 3, an end by signal 9 gives
    // 137 as in a shell, and -1 means that the command could not be started or waited for.
    const long code = status == -1 ? -1L : WIFEXITED(status) ? WEXITSTATUS(status) : 128L + WTERMSIG(status);
    if (code != 0) ReportWarning(Msg::SystemCommandEndedWithStatus, command.c_str(), code);
}

// The series of the parameters (all of them when none), then as many labels from the card.
void SetLabels(bool complex) {
    const InstructionView p;
    // Integers are series numbers that still have to be resolved, while series given by name are
    // objects already, so the two are collected apart.
    std::vector<std::int64_t> numbers;
    std::vector<EObject*> listed;
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        if (!p.ParameterGiven(i)) continue;
        if (p.ParameterType(i) == kTypeInteger) {
            numbers.push_back(p.ParameterInteger(i));
        } else if (KindOf(p.ParameterType(i)) == kKindSeries) {
            Word value[2];
            p.ParameterValue(i, value);
            listed.push_back(reinterpret_cast<EObject*>(value[0]));
        } else {
            p.BadInput();
        }
    }
    // Named series come first and numbered ones after them, whatever order they were written in:
    // with "LABELS 3 GDP" the first label goes to GDP and the second to series 3.
    std::vector<EObject*> series = listed;
    if (complex) {
        ComplexSeries** out = nullptr;
        const std::int64_t n = ResolveComplexSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), out);
        // An empty number list resolves to all series, which is wanted only when nothing was
        // listed by name. The extra condition keeps them out when names alone were given.
        for (std::int64_t k = 0; k < n && (listed.empty() || !numbers.empty()); ++k) series.push_back(out[k]);
    } else if (!numbers.empty() || listed.empty()) {
        SERIES** out = nullptr;
        const std::int64_t n = ResolveSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), out);
        for (std::int64_t k = 0; k < n; ++k) series.push_back(out[k]);
    }
    int count = 0;
    const auto* labels = static_cast<const char*>(
        ReadSupplementaryCard(kTypeLabel, static_cast<int>(series.size()), &count, false));
    // With fewer labels than series, the remaining series keep the labels they have.
    for (int k = 0; k < count && k < static_cast<int>(series.size()); ++k) {
        char text[17];
        // Labels lie 17 bytes apart. Sixteen are copied and the terminator is set here, then
        // padding is cut from the right: "GDP" and 13 blanks becomes "GDP", and blanks inside a
        // label stay.
        std::memcpy(text, labels + 17 * k, 16);
        text[16] = '\0';
        for (int j = 15; j >= 0 && (text[j] == ' ' || text[j] == '\0'); --j) text[j] = '\0';
        series[static_cast<std::size_t>(k)]->SetName(text);
    }
}

void InstrLabels() { SetLabels(false); }
void InstrClabels() { SetLabels(true); }

// EQV series ...: the names on the following lines, one a series, become names of the
// series (and their labels).
void SetEquivalences(bool complex) {
    // The names are read straight from the program text and declared at once, so the instruction
    // is refused while a block is being compiled or run.
    if (InterpreterMode.load() == kModeCompiling || InterpreterMode.load() == kModeRunning)
        RaiseErrorHere(Msg::NotAllowedInsideCompiledBlock, "EQV/CEQV");
    const InstructionView p;
    std::vector<std::int64_t> numbers;
    for (int i = 1; i <= p.ParameterCount(); ++i)
        if (p.ParameterGiven(i)) numbers.push_back(p.ParameterInteger(i));
    std::vector<EObject*> series;
    // Runs parallel to series: entry k is the type under which name k is declared.
    std::vector<TypeCode> types;
    if (complex) {
        ComplexSeries** out = nullptr;
        const std::int64_t n = ResolveComplexSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), out);
        for (std::int64_t k = 0; k < n; ++k) series.push_back(out[k]), types.push_back(kTypeSeriesComplex);
    } else {
        SERIES** out = nullptr;
        const std::int64_t n = ResolveSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), out);
        for (std::int64_t k = 0; k < n; ++k) series.push_back(out[k]), types.push_back(kTypeSeriesReal);
    }
    TextSource* source = CurrentSource();
    if (!source) return;
    // Passes over what is left of the EQV statement itself, so that its parameters are not read as
    // names. A semicolon ends it too, so the names may follow on the same line.
    for (int c = source->GetChar(); !EndsStatement(c); c = source->GetChar()) {
    }
    std::size_t k = 0;
    while (k < series.size()) {
        int c = source->NextNonBlank();
        // When the source ends early, the series not yet reached keep their old names.
        if (c < 0) break;
        // Line ends and commas only separate, so the names may be spread over several lines.
        if (c == '\n' || c == ',') {
            source->GetChar();
            continue;
        }
        char name[17];
        if (source->ReadName(name) == 0) {
            char token[kMaxLineLength + 1];
            // Read only so that the error can show what stood in place of a name.
            source->ReadToken(token, kMaxLineLength);
            RaiseErrorHere(Msg::CannotStandHere, token);
        }
        SymbolEntry* e = LookupSymbol(name);
        // A name may be used again if it already stands for this same series, so repeating an EQV
        // does no harm, or if it is only marked as a procedure that was not found.
        if (e && e->kind != kSymbolMissingProcedure && !(e->value == series[k])) {
            RaiseErrorHere(Msg::AlreadyDeclared, name, SymbolKindText(*e).c_str());
        }
        // Names take effect one by one, so an error at the third leaves the first two declared.
        DeclareSymbol(name, kSymbolSeriesName, types[k], series[k], kScopeGlobal);
        series[k]->SetName(name);
        ++k;
    }
    // Reading stopped directly behind the last name. The newline put back makes the next read see
    // the end of a line there.
    source->PushChar('\n');
}

void InstrEqv() { SetEquivalences(false); }
void InstrCeqv() { SetEquivalences(true); }

}  // namespace

// The table is static, so the span stays valid after the return. A row with options must name the
// same table from which its handler's option constants were taken.
std::span<const InstructionRecord> EnvironmentInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ENVIRONMENT", "ENVIRONMENT settings", InstrEnvironment),
        MakeInstructionRecord("SHOW", "SHOW MEMORY|SERIES|FILES pattern", InstrShow),
        MakeInstructionRecord("RELEASE", kReleaseOptions, "RELEASE(options) variables", InstrRelease),
        MakeInstructionRecord("DEBUG", kDebugOptions, "DEBUG(options)", InstrDebug),
        MakeInstructionRecord("DOS", "DOS command", InstrDos),
        MakeInstructionRecord("LABELS", "LABELS series  (then a card of labels)", InstrLabels),
        MakeInstructionRecord("CLABELS", "CLABELS complex series  (then a card of labels)", InstrClabels),
        MakeInstructionRecord("EQV", "EQV series  (then the names on the next lines)", InstrEqv),
        MakeInstructionRecord("CEQV", "CEQV complex series  (then the names on the next lines)", InstrCeqv),
    };
    return kRecords;
}
