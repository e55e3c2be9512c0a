// The instructions that edit a native data file: DEDIT opens or creates one, SAVE writes
// the changes, QUIT drops them, DRESTORE and INCLUDE store workspace series on it, RENAME
// renames a series or sets its comment, DELETE removes series and CATALOG lists them. The handlers read the instruction and hand the
// request to the editing object of the data file (formats/dedit.h).
#include "formats/dedit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "core/matrix.h"
#include "core/messages_3xx.h"
#include "core/messages_6xx.h"
#include "core/messages_18xx.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "instructions/registration.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/textsource.h"
#include "language/view.h"

namespace {

constexpr OptionDescriptor kDeditOptions[] = {
    {"NEW", OptionKind::Switch, 0, nullptr, 0},
    {"V3", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptNew = OptionIndex(kDeditOptions, "NEW");
constexpr auto kOptV3 = OptionIndex(kDeditOptions, "V3");

constexpr OptionDescriptor kStoreOptions[] = {
    {"COMMENT", OptionKind::Expression, 0, nullptr, 0},
    {"CLASS", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptComment = OptionIndex(kStoreOptions, "COMMENT");

constexpr OptionDescriptor kCatalogOptions[] = {
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"FULL", OptionKind::Switch, 0, nullptr, 0},
    {"LIKE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptUnit = OptionIndex(kCatalogOptions, "UNIT");
constexpr auto kOptFull = OptionIndex(kCatalogOptions, "FULL");
constexpr auto kOptLike = OptionIndex(kCatalogOptions, "LIKE");

constexpr OptionDescriptor kPrtOptions[] = {
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"ORGANIZATION", OptionKind::Choice, 0, "OBSERVATIONS VARIABLES COLUMNS ROWS", 2},
    {"ACROSS", OptionKind::Integer, 0, nullptr, 4},
    {"VERBOSE", OptionKind::Switch, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"LIKE", OptionKind::Text, 0, nullptr, 0},
    {"SERIES", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kPrtUnit = OptionIndex(kPrtOptions, "UNIT");
constexpr auto kPrtFormat = OptionIndex(kPrtOptions, "FORMAT");
constexpr auto kPrtOrganization = OptionIndex(kPrtOptions, "ORGANIZATION");
constexpr auto kPrtPicture = OptionIndex(kPrtOptions, "PICTURE");
constexpr auto kPrtLike = OptionIndex(kPrtOptions, "LIKE");

constexpr OptionDescriptor kStoreFileOptions[] = {
    {"CLASS", OptionKind::Integer, 0, nullptr, 0},
    {"CONVERT", OptionKind::Text, 0, nullptr, 0},
    {"NUMBER", OptionKind::Integer, 0, nullptr, 0},
    {"ORGANIZATION", OptionKind::Choice, 0, "OBSERVATIONS VARIABLES COLUMNS ROWS MULTILINE", 2},
    {"ADDDATES", OptionKind::Switch, 0, nullptr, 1},
    {"MISSING", OptionKind::Real, 0, nullptr, 0},
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"LIKE", OptionKind::Text, 0, nullptr, 0},
    {"SQL", OptionKind::Text, 0, nullptr, 0},
    {"SHEET", OptionKind::Text, 0, nullptr, 0},
    {"REFRESH", OptionKind::Switch, 0, nullptr, 0},
    {"QUERY", OptionKind::Text, 0, nullptr, 0},
    {"DATEFORM", OptionKind::Text, 0, nullptr, 0},
    {"SKIP", OptionKind::Integer, 0, nullptr, 0},
    {"TOP", OptionKind::Integer, 0, nullptr, 0},
    {"LEFT", OptionKind::Integer, 0, nullptr, 0},
    {"BOTTOM", OptionKind::Integer, 0, nullptr, 0},
    {"RIGHT", OptionKind::Integer, 0, nullptr, 0},
    {"SERIES", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kStoConvert = OptionIndex(kStoreFileOptions, "CONVERT");
constexpr auto kStoOrganization = OptionIndex(kStoreFileOptions, "ORGANIZATION");
constexpr auto kStoAdd = OptionIndex(kStoreFileOptions, "ADDDATES");
constexpr auto kStoMissing = OptionIndex(kStoreFileOptions, "MISSING");
constexpr auto kStoUnit = OptionIndex(kStoreFileOptions, "UNIT");
constexpr auto kStoLike = OptionIndex(kStoreFileOptions, "LIKE");
constexpr auto kStoSheet = OptionIndex(kStoreFileOptions, "SHEET");
constexpr auto kStoRefresh = OptionIndex(kStoreFileOptions, "REFRESH");
constexpr auto kStoDateForm = OptionIndex(kStoreFileOptions, "DATEFORM");
constexpr auto kStoSkip = OptionIndex(kStoreFileOptions, "SKIP");
constexpr auto kStoTop = OptionIndex(kStoreFileOptions, "TOP");
constexpr auto kStoLeft = OptionIndex(kStoreFileOptions, "LEFT");
constexpr auto kStoBottom = OptionIndex(kStoreFileOptions, "BOTTOM");
constexpr auto kStoRight = OptionIndex(kStoreFileOptions, "RIGHT");

// A parameter that names something: a quoted text, a word, or a series (its name).
std::string NameParameter(const InstructionView& p, int i) {
    const TypeCode type = p.ParameterType(i);
    if (type == 0) return {};
    if (type == kTypeString) {
        Word value[2];
        p.ParameterValue(i, value);
        const char* text = WordText(value[0]);
        return text ? std::string(text) : std::string();
    }
    if (type == kTypeLabel) return p.ParameterWord(i);
    if (SERIES* s = p.RealSeriesParameter(i)) return s->Name();
    p.BadInput();
}

// The comment lines of a series: the COMMENT option (a text, or an array of texts of which
// the first two count), else `count` lines of the input after the instruction. More than
// two lines is warning 1832; at most two are taken, each cut to 79 characters (80 from the
// option). False when neither gives any.
bool ReadComments(const InstructionView& p, std::int64_t count, std::vector<std::string>& lines) {
    lines.clear();
    if (p.OptionGiven(kOptComment)) {
        TypeCode type = 0;
        Word value[2] = {};
        if (!EvaluateCodeOnce(p.OptionCode(kOptComment), type, value)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (type == kTypeString) {
            const char* text = WordText(value[0]);
            lines.emplace_back(std::string(text ? text : "").substr(0, 80));
            return true;
        }
        MATRIX* array = ArrayValue(type, value[0]);
        if (!array || array->elementType != kTypeString)
            RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!array->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
        const std::int64_t n = array->rows == 1 ? array->columns : MATRIX::ElementCount(array);
        for (std::int64_t k = 1; k <= n && k <= 2; ++k) {
            const auto* record = static_cast<const char*>(array->rows == 1 ? MATRIX::Element(array, 1, k)
                                                                            : MATRIX::VectorElement(array, k));
            lines.emplace_back(std::string(record ? record + kStringRecordText : "").substr(0, 80));
        }
        return true;
    }
    if (count <= 0) return false;
    if (count > 2) ReportWarning(Msg::SeriesKeepsAtMostTwoComment, static_cast<long>(count));
    TextSource* source = CurrentSource();
    if (!source) return false;
    // The rest of the instruction's line, then one comment a line.
    for (int c = source->GetChar(); c >= 0 && c != '\n'; c = source->GetChar()) {
    }
    for (std::int64_t k = 0; k < count && k < 2; ++k) {
        std::string line;
        for (int c = source->GetChar(); c >= 0 && c != '\n'; c = source->GetChar())
            if (line.size() < 79) line += static_cast<char>(c);
        lines.push_back(std::move(line));
    }
    // The interpreter ends the statement at this line end and goes on after the comments.
    source->PushChar('\n');
    return true;
}

std::int64_t CountParameter(const InstructionView& p, int i) {
    return p.ParameterGiven(i) ? p.ParameterInteger(i) : 0;
}

void InstrDedit() {
    const InstructionView p;
    DeditOpen(NameParameter(p, 1), p.Switch(kOptNew), p.Switch(kOptV3));
}

constexpr OptionDescriptor kEditOptions[] = {
    {"MOD", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptMod = OptionIndex(kEditOptions, "MOD");

// EDIT: each named series of the data file in a series editor (MOD: the program waits
// until it is closed); a name not on the file is created on request; without names the
// "Edit Series" dialog picks one.
void InstrEdit() {
    const InstructionView p;
    const std::vector<std::string> onFile = DeditSeriesNames();  // 1829 with no file open
    const DeditEditorHooks& hooks = TheDeditEditorHooks();
    if (!hooks.openEditor || !hooks.pickName) RaiseErrorHere(Msg::InstructionNotAvailableInThisVersion, "EDIT");
    std::vector<std::string> names;
    if (p.ParameterCount() == 0) {
        std::string picked;
        if (!hooks.pickName(onFile, picked)) return;
        names.push_back(picked);
    }
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        // A name that is also a workspace series compiles as that series: its name is the name.
        const TypeCode type = p.ParameterType(i);
        std::string name =
            type == kTypeLabel || type == kTypeString || p.IsRealSeries(i) ? NameParameter(p, i) : p.ParameterWord(i);
        names.push_back(name);
    }
    for (std::string name : names) {
        if (name.size() > 16) name.resize(16);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!DeditEditableName(name)) {
            char text[100];
            std::snprintf(text, sizeof text, "%s is not a valid name", name.c_str());
            UICallbacks().Alert(text);
            continue;
        }
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        DeditEditRequest request;
        request.modal = p.Switch(kOptMod);
        if (!DeditFindSeries(name, request)) {
            char question[100];
            std::snprintf(question, sizeof question, "Series %s\nis not on File. Create?", name.c_str());
            if (!Hooks().askYesNo(question, 1)) continue;
            request.name = name;
            request.isNew = true;
        }
        hooks.openEditor(request);
    }
}

void InstrSave() { DeditSave(); }
void InstrQuit() { DeditQuit(); }

void StoreSeries(bool replace) {
    const InstructionView p;
    DeditStoreRequest q;
    q.name = NameParameter(p, 1);
    if (q.name.empty()) p.BadInput();
    q.replace = replace;
    if (p.ParameterGiven(2)) {
        q.series = p.RealSeriesParameter(2);
        if (!q.series) p.BadInput();
    } else {
        q.series = p.IsRealSeries(1) ? p.RealSeriesParameter(1) : FindSeriesByLabel(q.name.c_str());
        if (!q.series) RaiseErrorHere(Msg::NotSeriesOfWorkspace, q.name.c_str());
    }
    q.start = p.EntryParameter(3);
    q.end = p.EntryParameter(4);
    q.commentsGiven = ReadComments(p, CountParameter(p, 5), q.comments);
    DeditStore(q);
}

void InstrDrestore() { StoreSeries(true); }
void InstrInclude() { StoreSeries(false); }

void InstrRename() {
    const InstructionView p;
    DeditRenameRequest q;
    q.name = NameParameter(p, 1);
    if (q.name.empty()) p.BadInput();
    q.newName = NameParameter(p, 2);
    q.commentsGiven = ReadComments(p, CountParameter(p, 3), q.comments);
    DeditRename(q);
}

void InstrDelete() {
    const InstructionView p;
    for (int i = 1; i <= p.ParameterCount(); ++i) DeditRemove(NameParameter(p, i));
}

void InstrCatalog() {
    const InstructionView p;
    DeditCatalogRequest q;
    q.unit = p.OptionString(kOptUnit);
    q.full = p.Switch(kOptFull);
    q.like = p.OptionString(kOptLike);
    for (int i = 1; i <= p.ParameterCount(); ++i) q.names.push_back(NameParameter(p, i));
    DeditCatalog(q);
}

void InstrPrtdata() {
    const InstructionView p;
    DeditPrintRequest q;
    q.unit = p.OptionString(kPrtUnit);
    q.format = p.OptionString(kPrtFormat);
    q.picture = p.OptionString(kPrtPicture);
    q.like = p.OptionString(kPrtLike);
    const std::int64_t organization = p.OptionInteger(kPrtOrganization);
    q.organization = organization == 2 || organization == 4 ? 1 : 0;
    for (int i = 1; i <= p.ParameterCount(); ++i)
        if (p.ParameterGiven(i)) q.names.push_back(NameParameter(p, i));
    DeditPrint(q);
}

// STORE series ...: workspace series (all of them when none is listed) over their whole
// defined range, each under its own name. STORE(CONVERT=format): the series of a file of
// that format.
void InstrStore() {
    const InstructionView p;
    if (p.OptionGiven(kStoConvert)) {
        DeditImportRequest q;
        q.format = p.OptionString(kStoConvert);
        q.unit = p.OptionString(kStoUnit);
        q.workspaceCalendar = p.Switch(kStoAdd);
        if (p.OptionGiven(kStoMissing) && p.OptionReal(kStoMissing)) {
            q.missingGiven = true;
            q.missing = *p.OptionReal(kStoMissing);
        }
        q.like = p.OptionString(kStoLike);
        q.refresh = p.Switch(kStoRefresh);
        q.sheet = p.OptionString(kStoSheet);
        q.dateForm = p.OptionString(kStoDateForm);
        q.skip = p.OptionInteger(kStoSkip);
        q.top = p.OptionInteger(kStoTop);
        q.left = p.OptionInteger(kStoLeft);
        q.bottom = p.OptionInteger(kStoBottom);
        q.right = p.OptionInteger(kStoRight);
        const std::int64_t organization = p.OptionInteger(kStoOrganization);
        q.organization = organization == 2 || organization == 4 ? 1 : 0;
        DeditImport(q);
        return;
    }
    std::vector<SERIES*> list;
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        if (!p.ParameterGiven(i)) continue;
        SERIES* s = p.SeriesNamed(i, false, "Using");
        if (!s) p.BadInput();
        list.push_back(s);
    }
    if (list.empty()) {
        SERIES** all = nullptr;
        const std::int64_t count = ResolveSeriesList(0, nullptr, all);
        for (std::int64_t i = 0; i < count; ++i) list.push_back(all[i]);
    }
    for (SERIES* s : list) {
        DeditStoreRequest q;
        q.series = s;
        DeditStore(q);
    }
}

// The numbers of the lines after UPDATE, one at a time; an empty line ends them when the
// last entry is open, and the end of the program's text always does. A token that is no
// number is error 1840. Whether the line being read has given a value yet is the
// session's.
struct UpdateLine {
    bool hasValues = false;
};
bool& LineHasValues() {
    return TheSession().stores.Get<UpdateLine>().hasValues;
}

bool NextInputValue(double& value, bool untilEmptyLine) {
    TextSource* source = CurrentSource();
    if (!source) return false;
    for (;;) {
        int c = source->PeekChar();
        while (c == ' ' || c == '\t' || c == ',') {
            source->GetChar();
            c = source->PeekChar();
        }
        if (c < 0) return false;
        if (c == '\n') {
            source->GetChar();
            const bool empty = !LineHasValues();
            LineHasValues() = false;
            if (empty && untilEmptyLine) return false;
            continue;
        }
        char token[kMaxLineLength + 1];
        int n = 0;
        while (c >= 0 && c != '\n' && c != ' ' && c != '\t' && c != ',' && n < kMaxLineLength) {
            token[n++] = static_cast<char>(source->GetChar());
            c = source->PeekChar();
        }
        token[n] = '\0';
        char* end = nullptr;
        value = std::strtod(token, &end);
        if (end == token || *end != '\0') RaiseErrorHere(Msg::ExpectedFound, "a number", token);
        LineHasValues() = true;
        return true;
    }
}

void InstrUpdate() {
    const InstructionView p;
    DeditUpdateRequest q;
    q.name = NameParameter(p, 1);
    if (q.name.empty()) p.BadInput();
    q.dateCount = p.ParameterCount() - 1;
    for (int i = 2; i <= p.ParameterCount() && i <= 7; ++i)
        q.dates[i - 2] = p.ParameterGiven(i) ? p.ParameterInteger(i) : kNotGiven;
    // The values start on the line after the instruction.
    if (TextSource* source = CurrentSource())
        for (int c = source->GetChar(); c >= 0 && c != '\n'; c = source->GetChar()) {
        }
    q.readValue = NextInputValue;
    LineHasValues() = false;
    DeditUpdate(q);
    // The rest of a line whose values were not all taken is dropped.
    if (TextSource* source = CurrentSource()) {
        if (LineHasValues())
            for (int c = source->GetChar(); c >= 0 && c != '\n'; c = source->GetChar()) {
            }
        source->PushChar('\n');
    }
}

}  // namespace

std::span<const InstructionRecord> DeditInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DEDIT", kDeditOptions, "DEDIT(NEW,V3) \"file name\"", InstrDedit),
        MakeInstructionRecord("EDIT", kEditOptions, "EDIT(MOD) names", InstrEdit),
        MakeInstructionRecord("SAVE", "SAVE", InstrSave),
        MakeInstructionRecord("QUIT", "QUIT", InstrQuit),
        MakeInstructionRecord("DRESTORE", kStoreOptions, "DRESTORE(COMMENT=\"text\") name series start end lines", InstrDrestore),
        MakeInstructionRecord("INCLUDE", kStoreOptions, "INCLUDE(COMMENT=\"text\") name series start end lines", InstrInclude),
        MakeInstructionRecord("RENAME", kStoreOptions, "RENAME(COMMENT=\"text\") name newname lines", InstrRename),
        MakeInstructionRecord("DELETE", "DELETE names", InstrDelete),
        MakeInstructionRecord("CATALOG", kCatalogOptions, "CATALOG(UNIT=unit,FULL,LIKE=\"pattern\") names", InstrCatalog),
        MakeInstructionRecord("PRTDATA", kPrtOptions, "PRTDATA(UNIT=unit,FORMAT=format,LIKE=\"pattern\") names", InstrPrtdata),
        MakeInstructionRecord("STORE", kStoreFileOptions, "STORE(CONVERT=format,UNIT=unit) series ...", InstrStore),
        MakeInstructionRecord("UPDATE", "UPDATE name dates  (the values follow on the next lines)", InstrUpdate),
    };
    return kRecords;
}
