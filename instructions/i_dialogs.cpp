// The dialog instructions: QUERY asks for values, SELECT lets a pick be made from a list,
// MESSAGEBOX shows a message or asks a question, CNT pauses, INFOBOX keeps a progress
// box, USERMENU builds menus of the program's own.
//
// With the windows open, QUERY, SELECT and MENU ask in dialogs (InstructionDialogs, and
// the menu hooks of the blocks). A batch run has nobody to answer, and no dialog may
// wait. Each answer is then the next line of the file bound to the unit ANSWERS (OPEN
// ANSWERS file), when the program bound one; otherwise the documented default: QUERY and
// SELECT are cancelled (STATUS 0, the variables keep their values), MENU runs none of its
// blocks (%MENUSTATUS 0), a question takes its default button, a message or pause is
// written to the output, progress boxes and user menus do nothing.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "eval/evaluator.h"
#include "instructions/dialoghooks.h"
#include "instructions/dialogsupport.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/guihooks.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/regresults.h"
#include "sources/formatio/printf.h"

InstructionDialogHooks& InstructionDialogs() {
    static InstructionDialogHooks hooks{};
    return hooks;
}

// Dialogs ask the user when the windows run and this is no batch run.
bool AskInDialogs() {
    return BatchMode.load() == 0;
}

// The next scripted answer: a line of the ANSWERS unit's file; false when there is none.
bool ScriptedAnswer(std::string& line) {
    UNIT* unit = FindUnit("ANSWERS", kFindWithFile);
    if (!unit) return false;
    UNIT* t = OpenUnit("ANSWERS", kOpenReadText);
    if (!t || t->AtEnd()) return false;
    line.clear();
    int c = UnitSourceNextChar(*t);
    if (c < 0) return false;
    for (; c >= 0 && c != '\n'; c = UnitSourceNextChar(*t))
        if (c != '\r') line += static_cast<char>(c);
    return true;
}

// The fields of an answer: separated by blanks, tabs or commas outside quotes and
// parentheses.
std::vector<std::string> AnswerFields(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    char quote = 0;
    int depth = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : depth > 0 ? -1 : 0;
        } else if (depth == 0 && (c == ' ' || c == ',' || c == '\t')) {
            if (!field.empty()) fields.push_back(field);
            field.clear();
            continue;
        }
        field += c;
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// What is wrong with an answer typed into the dialog, shown in one message box once the
// answer has been looked at (errors of the compiler and evaluator as well).
static thread_local std::string dialogComplaint;


void CollectComplaint(const char* line) {
    if (!line) return;
    if (!dialogComplaint.empty() && dialogComplaint.back() != '\n') dialogComplaint += '\n';
    dialogComplaint += line;
}

bool RunShowingComplaints(void (*work)(void* context), void* context) {
    dialogComplaint.clear();
    const bool ran = RunInDialogErrorMode(work, context, CollectComplaint);
    if (!dialogComplaint.empty()) UICallbacks().Alert(dialogComplaint.c_str());
    dialogComplaint.clear();
    return ran;
}

namespace {

// A message text: a doubled backslash breaks the line. A text without one is broken by
// itself when it is long: the blank nearest column 160, then the one nearest column 80
// (looking right first, then left, one further each time), becomes a line break.
std::string MessageText(const InstructionView& p, int i, const char* fallback) {
    const char* given = nullptr;
    if (p.ParameterType(i) == kTypeString) {
        Word value[2];
        p.ParameterValue(i, value);
        given = WordText(value[0]);
    }
    std::string text(given ? given : fallback);
    if (text.find("\\\\") != std::string::npos) {
        for (std::size_t at = text.find("\\\\"); at != std::string::npos; at = text.find("\\\\", at))
            text.replace(at, 2, " \n");
        return text;
    }
    for (const std::size_t column : {std::size_t{160}, std::size_t{80}}) {
        if (text.size() <= column) continue;
        for (std::size_t d = 0; d < column; ++d) {
            if (column + d < text.size() && text[column + d] == ' ') {
                text[column + d] = '\n';
                break;
            }
            if (d > 0 && text[column - d] == ' ') {
                text[column - d] = '\n';
                break;
            }
        }
    }
    return text;
}

constexpr OptionDescriptor kQueryOptions[] = {
    {"PROMPT", OptionKind::Text, 0, nullptr, 0},
    {"STATUS", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"VARIABLES", OptionKind::Switch, 0, nullptr, 0},
    {"VERIFY", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ERRORS", OptionKind::Text, 0, nullptr, 0},
    {"INITIALIZE", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kQueryPrompt = OptionIndex(kQueryOptions, "PROMPT");
constexpr auto kQueryStatus = OptionIndex(kQueryOptions, "STATUS");
constexpr auto kQueryInitialize = OptionIndex(kQueryOptions, "INITIALIZE");
constexpr auto kQueryVerify = OptionIndex(kQueryOptions, "VERIFY");
constexpr auto kQueryErrors = OptionIndex(kQueryOptions, "ERRORS");

ParameterForm QueryParameterForm(int) {
    return ParameterForm::AnyVariable;
}

// Values typed (or scripted) for the variables, each an expression of its variable's type
// (a text one for LABEL and STRING variables); true when every variable got one and VERIFY
// holds. What is wrong goes to complain.
bool TakeQueryValues(const InstructionView& p, const std::string& text, void (*complain)(const char*)) {
    const std::vector<std::string> fields = AnswerFields(text);
    if (static_cast<int>(fields.size()) < p.ParameterCount()) {
        if (complain == CollectComplaint) complain("Illegal Value");
        return false;
    }
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        TypeCode want = p.VariableType(i);
        if (want == kTypeLabel) want = kTypeString;
        CompileResult r;
        if (!CompileExpressionText(want, fields[static_cast<std::size_t>(i - 1)].c_str(), &r) || !r.code) return false;
        TypeCode type = 0;
        Word value[2] = {};
        if (!EvaluateCodeOnce(r.code, type, value) || !p.StoreValueIntoVariable(i, type, value)) return false;
    }
    if (p.OptionGiven(kQueryVerify)) {
        TypeCode type = 0;
        Word value[2] = {};
        double ok = 0;
        if (EvaluateCodeOnce(p.OptionCode(kQueryVerify), type, value) && type == kTypeReal) std::memcpy(&ok, &value[0], sizeof ok);
        if (!(IsValidValue(ok) && ok != 0)) {
            const char* message = p.OptionGiven(kQueryErrors) ? p.OptionText(kQueryErrors) : nullptr;
            complain(message && *message ? message : "Illegal Value");
            return false;
        }
    }
    return true;
}

void PrintComplaint(const char* text) {
    OutputPrintf("%s\n", text);
}

struct QueryAttempt {
    const InstructionView* view;
    const char* text;
    void (*complain)(const char*);
    bool taken;
};

// A typing error shows its message and leaves the dialog open, as a bad value does.
void TakeAttempt(void* context) {
    auto* a = static_cast<QueryAttempt*>(context);
    a->taken = TakeQueryValues(*a->view, a->text, a->complain);
}

// The dialog's OK: the typed answer taken in the dialog error mode, every complaint in a
// message box.
bool AcceptTypedAnswer(void* context, const char* text) {
    QueryAttempt& attempt = *static_cast<QueryAttempt*>(context);
    attempt.text = text ? text : "";
    attempt.complain = CollectComplaint;
    attempt.taken = false;
    const bool ran = RunShowingComplaints(TakeAttempt, &attempt);
    return ran && attempt.taken;
}

// The variables' current values as an answer would give them (QUERY(INITIALIZE)).
std::string CurrentAnswer(const InstructionView& p) {
    std::string answer;
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        Word slot[2] = {};
        p.ParameterValue(i, slot);
        const void* address = reinterpret_cast<const void*>(slot[0]);
        char piece[300] = {};
        switch (p.VariableType(i)) {
            case kTypeInteger: {
                std::int64_t n = 0;
                if (address) std::memcpy(&n, address, sizeof n);
                if (n == kIntegerMissing) std::snprintf(piece, sizeof piece, "%%NA");
                else std::snprintf(piece, sizeof piece, "%lld", static_cast<long long>(n));
                break;
            }
            case kTypeReal: {
                double x = 0;
                if (address) std::memcpy(&x, address, sizeof x);
                if (IsValidValue(x)) std::snprintf(piece, sizeof piece, "%lf", x);
                else std::snprintf(piece, sizeof piece, "%%NA");
                break;
            }
            case kTypeComplex: {
                double z[2] = {};
                if (address) std::memcpy(z, address, sizeof z);
                std::snprintf(piece, sizeof piece, "%%CMPLX(%lf,%lf)", z[0], z[1]);
                break;
            }
            case kTypeLabel: {
                std::string label(address ? static_cast<const char*>(address) : "", address ? 16 : 0);
                while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
                std::snprintf(piece, sizeof piece, "\"%s\"", label.c_str());
                break;
            }
            case kTypeString:
                std::snprintf(piece, sizeof piece, "\"%s\"",
                              address ? static_cast<const StringStorage*>(address)->text : "");
                break;
            default: break;
        }
        if (!answer.empty()) answer += ' ';
        answer += piece;
    }
    return answer.substr(0, 255);
}

void InstrQuery() {
    const InstructionView p;
    int status = 0;
    QueryAttempt attempt{&p, "", PrintComplaint, false};
    if (InstructionDialogs().query && AskInDialogs()) {
        char buffer[256] = {};
        const bool initial = p.Switch(kQueryInitialize);
        if (initial) std::snprintf(buffer, sizeof buffer, "%s", CurrentAnswer(p).c_str());
        const char* prompt = p.OptionGiven(kQueryPrompt) ? p.OptionText(kQueryPrompt) : nullptr;
        status = InstructionDialogs().query(prompt, buffer, initial ? 1 : 0, AcceptTypedAnswer, &attempt);
        p.SetOptionVariable(kQueryStatus, status ? 1 : 0);
        return;
    }
    // An answer that does not give good values is followed by the next one, as a dialog
    // stays open until it gets them.
    std::string answer;
    while (ScriptedAnswer(answer)) {
        attempt.text = answer.c_str();
        attempt.taken = false;
        if (RunInDialogErrorMode(TakeAttempt, &attempt, nullptr) && attempt.taken) {
            status = 1;
            break;
        }
    }
    p.SetOptionVariable(kQueryStatus, status);
}

constexpr OptionDescriptor kSelectOptions[] = {
    {"SERIES", OptionKind::Switch, 0, nullptr, 0},
    {"STRINGS", OptionKind::Expression, 0, nullptr, 0},
    {"LIST", OptionKind::Expression, 0, nullptr, 0},
    {"STATUS", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"LIMIT", OptionKind::Integer, 0, nullptr, 0},
    {"PROMPT", OptionKind::Text, 0, nullptr, 0},
    {"REGRESSORS", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kSelSeries = OptionIndex(kSelectOptions, "SERIES");
constexpr auto kSelStrings = OptionIndex(kSelectOptions, "STRINGS");
constexpr auto kSelList = OptionIndex(kSelectOptions, "LIST");
constexpr auto kSelStatus = OptionIndex(kSelectOptions, "STATUS");
constexpr auto kSelLimit = OptionIndex(kSelectOptions, "LIMIT");
constexpr auto kSelPrompt = OptionIndex(kSelectOptions, "PROMPT");
constexpr auto kSelRegressors = OptionIndex(kSelectOptions, "REGRESSORS");

ParameterForm SelectParameterForm(int i) {
    return i == 1 ? ParameterForm::Variable : ParameterForm::Value;
}

SelectionRecord MakeRecord(const char* text, std::int64_t value) {
    SelectionRecord r;
    std::snprintf(r.text, sizeof r.text, "%s", text ? text : "");
    r.value = value;
    return r;
}

}  // namespace

std::vector<SelectionRecord> SelectionEntries(const InstructionView& p, const EntryOptions& o) {
    std::vector<SelectionRecord> records;
    const std::int64_t limit = p.OptionInteger(o.limit);
    if (p.Switch(o.series)) {
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) {
            char name[64];
            records.push_back(MakeRecord(s->LabelText(name, sizeof name), s->number));
            if (limit > 0 && s->number >= limit) break;
        }
        return records;
    }
    for (const CodeOption k : {o.strings, o.list}) {
        if (!p.OptionGiven(k)) continue;
        TypeCode type = 0;
        Word value[2] = {};
        MATRIX* array = EvaluateCodeOnce(p.OptionCode(k), type, value) ? ArrayValue(type, value[0]) : nullptr;
        if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!array->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
        std::int64_t n = MATRIX::ElementCount(array);
        if (limit > 0 && limit < n) n = limit;
        for (std::int64_t i = 1; i <= n; ++i) {
            const void* e = MATRIX::VectorElement(array, i);
            char text[256] = {};
            std::int64_t id = i;
            if (array->elementType == kTypeString && e) {
                std::snprintf(text, sizeof text, "%s", static_cast<const StringStorage*>(e)->text);
                for (std::size_t end = std::strlen(text); end > 0 && text[end - 1] == ' '; --end) text[end - 1] = 0;
            } else if (array->elementType == kTypeInteger && e) {
                const std::int64_t v = *static_cast<const std::int64_t*>(e);
                std::snprintf(text, sizeof text, "%16lld", static_cast<long long>(v));
                if (k == o.list) id = v;
            } else if (array->elementType == kTypeReal && e) {
                std::snprintf(text, sizeof text, "%16g", *static_cast<const double*>(e));
            }
            records.push_back(MakeRecord(text, id));
        }
        return records;
    }
    if (p.Switch(o.regressors)) {
        const RegResults& last = LastRegression();
        if (!(last.flags & kResultCoefficients) || last.regressors <= 0) RaiseErrorHere(Msg::NoLastRegression);
        for (std::int64_t i = 1; i <= last.regressors && (limit <= 0 || i <= limit); ++i) {
            char label[kTermLabelBytes + 1] = {};
            if (last.labels) std::memcpy(label, last.labels + (i - 1) * kTermLabelBytes, kTermLabelBytes);
            records.push_back(MakeRecord(label, i));
        }
        return records;
    }
    RaiseErrorHere(Msg::NeedsListToChoose, o.instruction);
}

namespace {

// The picks: in multiple mode the vector gets their numbers and the variable their count;
// otherwise the variable gets the one pick (0 for none).
void StorePicks(const InstructionView& p, MATRIX* several, const std::vector<std::int64_t>& picks) {
    if (several) {
        MATRIX::DimensionAndCopy(several, static_cast<std::int64_t>(picks.size()), 1, nullptr);
        for (std::size_t k = 0; k < picks.size(); ++k)
            if (void* e = MATRIX::VectorElement(several, static_cast<std::int64_t>(k) + 1)) {
                if (several->elementType == kTypeInteger) *static_cast<std::int64_t*>(e) = picks[k];
                else *static_cast<double*>(e) = static_cast<double>(picks[k]);
            }
        p.StoreIntoVariable(1, static_cast<double>(picks.size()));
    } else {
        p.StoreIntoVariable(1, picks.empty() ? 0.0 : static_cast<double>(picks.front()));
    }
}

void InstrSelect() {
    const InstructionView p;
    const std::vector<SelectionRecord> records =
        SelectionEntries(p, {kSelSeries, kSelStrings, kSelList, kSelRegressors, kSelLimit, "SELECT"});
    if (records.empty()) {
        p.SetOptionVariable(kSelStatus, 0);
        return;
    }
    int status = 0;
    MATRIX* several = p.ArrayParameter(2, {kTypeVectorInteger, kTypeVectorReal});
    if (InstructionDialogs().select && AskInDialogs()) {
        std::vector<std::int64_t> picks;
        const char* prompt = p.OptionGiven(kSelPrompt) ? p.OptionText(kSelPrompt) : nullptr;
        status = InstructionDialogs().select(prompt, records, several ? 1 : 0, picks) ? 1 : 0;
        if (status) StorePicks(p, several, picks);
        p.SetOptionVariable(kSelStatus, status);
        return;
    }
    std::string answer;
    if (ScriptedAnswer(answer)) {
        // The answer names the picks by their numbers; with a vector for several picks, all
        // the numbers listed that are in the list, in list order.
        std::vector<std::int64_t> named;
        for (const std::string& field : AnswerFields(answer)) {
            char* end = nullptr;
            const long long id = std::strtoll(field.c_str(), &end, 10);
            if (end != field.c_str() && *end == '\0') named.push_back(id);
        }
        std::vector<std::int64_t> picked;
        for (const SelectionRecord& r : records)
            if (std::find(named.begin(), named.end(), r.value) != named.end()) picked.push_back(r.value);
        const bool knownFirst = !named.empty() && std::any_of(records.begin(), records.end(), [&](const SelectionRecord& r) {
            return r.value == named.front();
        });
        if (several) {
            StorePicks(p, several, picked);
            status = 1;
        } else if (knownFirst) {
            StorePicks(p, nullptr, {named.front()});
            status = 1;
        }
    }
    p.SetOptionVariable(kSelStatus, status);
}

constexpr OptionDescriptor kMessageOptions[] = {
    {"STYLE", OptionKind::Choice, 0, "ALERT OKCANCEL YESNO YNCANCEL", 1},
    {"BUTTONS", OptionKind::Text, 0, nullptr, 0},
    {"STATUS", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"DEFAULT", OptionKind::Integer, 0, nullptr, 1},
};
constexpr auto kMesStyle = OptionIndex(kMessageOptions, "STYLE");
constexpr auto kMesStatus = OptionIndex(kMessageOptions, "STATUS");
constexpr auto kMesDefault = OptionIndex(kMessageOptions, "DEFAULT");

// The answer to a question: a scripted line (YES/OK/1, NO/0, CANCEL/-1), else the default.
int QuestionAnswer(int style, int defaultAnswer) {
    std::string answer;
    if (ScriptedAnswer(answer)) {
        for (char& c : answer) c = lexical::UpperChar(c);
        if (answer.rfind("Y", 0) == 0 || answer.rfind("OK", 0) == 0 || answer == "1") return 1;
        if (answer.rfind("C", 0) == 0 || answer == "-1") return style == 4 ? -1 : 0;
        if (answer.rfind("N", 0) == 0 || answer == "0") return 0;
    }
    return defaultAnswer;
}

void InstrMessagebox() {
    const InstructionView p;
    const std::string text = MessageText(p, 1, "");
    const int style = static_cast<int>(p.OptionInteger(kMesStyle));
    int result = 0;
    if (style == 1) {
        OutputPrintf("%s\n", text.c_str());
    } else {
        const int defaultAnswer = style == 3 ? (p.OptionInteger(kMesDefault) == 1 ? 1 : 0) : 1;
        result = QuestionAnswer(style, defaultAnswer);
    }
    p.SetOptionVariable(kMesStatus, result);
}

constexpr OptionDescriptor kPauseOptions[] = {
    {"USER", OptionKind::Switch, 0, nullptr, 0},     {"CLEAR", OptionKind::Switch, 0, nullptr, 0},
    {"PAGE", OptionKind::Switch, 0, nullptr, 0},     {"PAUSE", OptionKind::Switch, 0, nullptr, 0},
    {"INTERRUPT", OptionKind::Switch, 0, nullptr, 0}, {"TRANSFER", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kPauseUser = OptionIndex(kPauseOptions, "USER");
constexpr auto kPausePage = OptionIndex(kPauseOptions, "PAGE");
constexpr auto kPausePause = OptionIndex(kPauseOptions, "PAUSE");

// CNT: with PAUSE the text (or "Pausing") is written to the output, and nothing waits;
// PAGE starts a new page of the output. USER hands control to the user: the instructions
// that follow are read from the keyboard until it ends. A batch run has no one at the
// keyboard: its instructions are then the rest of the ANSWERS unit's file, when the
// program bound one, and otherwise the run goes on.
void InstrCnt() {
    const InstructionView p;
    if (p.Switch(kPausePause)) OutputPrintf("%s\n", MessageText(p, 1, "Pausing").c_str());
    if (p.Switch(kPausePage)) OutputNewPage();
    if (!p.Switch(kPauseUser)) return;
    UNIT* unit = nullptr;
    if (BatchMode.load()) {
        if (!FindUnit("ANSWERS", kFindWithFile)) return;
        unit = OpenUnit("ANSWERS", kOpenReadText);
        if (!unit) return;
    } else {
        unit = FindUnit("KEYBOARD");
        if (!unit) return;
    }
    if (TextSource* current = CurrentSource()) current->PushChar('\n');
    TheSourceStack().Push(std::make_unique<UnitSource>(*unit), kSourceEcho);
}

constexpr OptionDescriptor kInfoOptions[] = {
    {"ACTION", OptionKind::Choice, 0, "DEFINE MODIFY REMOVE", 2},
    {"PROGRESS", OptionKind::Switch, 0, nullptr, 0},
    {"LOWER", OptionKind::Integer, 0, nullptr, 1},
    {"UPPER", OptionKind::Integer, 0, nullptr, 1},
    {"CURRENT", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kInfoAction = OptionIndex(kInfoOptions, "ACTION");
constexpr auto kInfoProgress = OptionIndex(kInfoOptions, "PROGRESS");
constexpr auto kInfoLower = OptionIndex(kInfoOptions, "LOWER");
constexpr auto kInfoUpper = OptionIndex(kInfoOptions, "UPPER");
constexpr auto kInfoCurrent = OptionIndex(kInfoOptions, "CURRENT");

// A text parameter, or null when the parameter is not a text.
const char* TextParameter(const InstructionView& p, int i) {
    if (p.ParameterType(i) != kTypeString) return nullptr;
    Word value[2];
    p.ParameterValue(i, value);
    return WordText(value[0]);
}

// INFOBOX: DEFINE opens a progress level titled by the text (or "Working"), with PROGRESS
// its bar over LOWER to UPPER; MODIFY shows the text as the message and steps the bar to
// CURRENT; REMOVE closes the level. A batch run shows nothing.
void InstrInfobox() {
    const InstructionView p;
    UICallbackTable& ui = UICallbacks();
    const char* text = TextParameter(p, 1);
    switch (p.OptionInteger(kInfoAction)) {
        case 1:
            ui.ProgressBegin(text ? text : "Working");
            if (p.Switch(kInfoProgress))
                ui.ProgressRange(static_cast<double>(p.OptionInteger(kInfoLower)), static_cast<double>(p.OptionInteger(kInfoUpper)));
            break;
        case 2:
            if (text) ui.ProgressMessage(text);
            if (p.OptionGiven(kInfoCurrent)) ui.ProgressStep(static_cast<double>(p.OptionInteger(kInfoCurrent)));
            break;
        default: ui.ProgressEnd(); break;
    }
}

constexpr OptionDescriptor kUserMenuOptions[] = {
    {"ACTION", OptionKind::Choice, 0, "DEFINE MODIFY RUN REMOVE", 3},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"ENABLE", OptionKind::Choice, 0, "NO YES", 0},
    {"CHECK", OptionKind::Choice, 0, "NO YES", 0},
    {"ID", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kMenuAction = OptionIndex(kUserMenuOptions, "ACTION");
constexpr auto kMenuTitle = OptionIndex(kUserMenuOptions, "TITLE");
constexpr auto kMenuEnable = OptionIndex(kUserMenuOptions, "ENABLE");
constexpr auto kMenuCheck = OptionIndex(kUserMenuOptions, "CHECK");
constexpr auto kMenuId = OptionIndex(kUserMenuOptions, "ID");
constexpr std::int64_t kUserMenuLimit = 8;
constexpr std::int64_t kUserMenuItemLimit = 30;

// USERMENU: menus of the program's own in the frame's menu bar. DEFINE makes the menu of
// the ID key with the TITLE and one item a pair of parameters (an item key and its text;
// a key written * makes a separator); MODIFY changes the items of the keys given; RUN
// waits for the user's pick, which %MENUCHOICE receives; REMOVE takes the menu of the
// key away. A batch run shows no menu: only the keys of MODIFY are checked there.
void InstrUsermenu() {
    const InstructionView p;
    // A batch run waits for nobody, also one started from the windows.
    const GUIHookTable gui = BatchMode.load() ? GUIHookTable{} : GuiHooks();
    const std::int64_t action = p.OptionInteger(kMenuAction);
    if (action == 2) {
        for (int i = 1; i <= p.ParameterCount(); i += 2)
            if (!p.ParameterGiven(i)) RaiseErrorHere(Msg::RequiresParameter, "USERMENU", "id");
    }
    switch (action) {
        case 1: {
            if (!gui.userMenuDefine) return;
            const char* title = p.OptionGiven(kMenuTitle) ? p.OptionText(kMenuTitle) : "";
            if (gui.userMenuDefine(title ? title : "", p.OptionInteger(kMenuId)) != kUserMenuDone)
                RaiseErrorHere(Msg::UsermenuCanShowAtMostMenus, static_cast<long>(kUserMenuLimit));
            for (int i = 1; i <= p.ParameterCount(); i += 2) {
                const bool item = p.ParameterGiven(i);
                const std::int64_t key = item ? p.ParameterInteger(i) : 0;
                const char* text = item ? TextParameter(p, i + 1) : nullptr;
                if (item && !text) text = "";
                if (gui.userMenuAddItem(key, text) != kUserMenuDone)
                    RaiseErrorHere(Msg::UserMenuHoldsAtMostItems, static_cast<long>(kUserMenuItemLimit));
            }
            break;
        }
        case 2:
            if (!gui.userMenuModifyItem) return;
            for (int i = 1; i <= p.ParameterCount(); i += 2)
                gui.userMenuModifyItem(p.ParameterInteger(i), TextParameter(p, i + 1),
                                       static_cast<int>(p.OptionInteger(kMenuEnable)),
                                       static_cast<int>(p.OptionInteger(kMenuCheck)));
            break;
        case 3:
            if (gui.userMenuRun) gui.userMenuRun();
            break;
        default:
            if (gui.userMenuRemove) gui.userMenuRemove(true, p.OptionInteger(kMenuId));
            break;
    }
}

// MENU: in the windows a dialog; in a batch run the scripted answer is the number of the
// block to run, and none, or a number that is no choice, runs none.
struct MenuChoices {
    int count = 0;  // the choices of the menu being built
};
int& ScriptedChoices() {
    return TheSession().stores.Get<MenuChoices>().count;
}

void MenuBegin(const char* prompt) {
    ScriptedChoices() = 0;
    if (InstructionDialogs().menuBegin && AskInDialogs()) InstructionDialogs().menuBegin(prompt);
}

void MenuChoice(const char* text) {
    ++ScriptedChoices();
    if (InstructionDialogs().menuChoice && AskInDialogs()) InstructionDialogs().menuChoice(text);
}

int MenuShow(int defaultChoice) {
    if (InstructionDialogs().menuShow && AskInDialogs()) return InstructionDialogs().menuShow(defaultChoice);
    std::string answer;
    if (!ScriptedAnswer(answer)) return 0;
    char* end = nullptr;
    const long choice = std::strtol(answer.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == answer.c_str() || (end && *end != '\0')) return 0;
    return choice >= 1 && choice <= ScriptedChoices() ? static_cast<int>(choice) : 0;
}

}  // namespace

void RegisterDialogParameterForms() {
    Menus() = {MenuBegin, MenuChoice, MenuShow};
    SetParameterForms(InstructionCode("QUERY"), QueryParameterForm, kTypeReal);
    SetParameterForms(InstructionCode("SELECT"), SelectParameterForm, kTypeInteger);
}

std::span<const InstructionRecord> DialogInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("QUERY", kQueryOptions, "QUERY(PROMPT=\"text\",STATUS=variable) variables", InstrQuery),
        MakeInstructionRecord("SELECT", kSelectOptions, "SELECT(options) variable", InstrSelect),
        MakeInstructionRecord("MESSAGEBOX", kMessageOptions, "MESSAGEBOX(STYLE=style,STATUS=variable) \"text\"",
                              InstrMessagebox),
        MakeInstructionRecord("CNT", kPauseOptions, "CNT(options) \"text\"", InstrCnt),
        MakeInstructionRecord("INFOBOX", kInfoOptions, "INFOBOX(options) \"text\"", InstrInfobox),
        MakeInstructionRecord("USERMENU", kUserMenuOptions, "USERMENU(options) id \"text\" ...", InstrUsermenu),
    };
    return kRecords;
}
