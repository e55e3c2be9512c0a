/*
 * Answers the questions other code asks through the callback table, using message boxes and a file
 * dialog. InstallFrameworkCallbacks puts the box functions and AskFile into the table and sets two
 * hooks. A unit that needs a file goes from the hook to AskUnitFile, then through the table's file
 * entry, which leaves the chosen path in the caller's buffer. The date stamp and StringArray stand
 * apart and share no state with the questions.
 */
#include "framework/uicallbacks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/hooks.h"
#include "core/lexical.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "formats/registry.h"
#include "framework/progress.h"
#include "framework/application.h"
#include "framework/filedialogs.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"

namespace {

void BoxAlert(const char* text) {
    plat::MessageBox(text ? text : "", "Alert", plat::kBoxOk);
}

// With defaultYes 0 the second button becomes the default. Any answer other than yes, a closed box
// included, gives 0.
int BoxYesNo(const char* text, int defaultYes) {
    const int type = plat::kBoxYesNo | (defaultYes ? 0 : plat::kBoxDefaultSecond);
    return plat::MessageBox(text ? text : "", "", type) == plat::kAnswerYes ? 1 : 0;
}

int BoxOkCancel(const char* text) {
    return plat::MessageBox(text ? text : "", "", plat::kBoxOkCancel) == plat::kAnswerOk ? 1 : 0;
}

// Cancel, like any answer that is neither yes nor no, gives -1, so the result must not be tested
// as a plain truth value.
int BoxYesNoCancel(const char* text) {
    const int answer = plat::MessageBox(text ? text : "", "", plat::kBoxYesNoCancel);
    return answer == plat::kAnswerYes ? 1 : answer == plat::kAnswerNo ? 0 : -1;
}

// The file question: the kind's own filter, then every file; the choice is the path
// only (the caller opens it).
int AskFile(const char* name, char* path, int pathSize, int mode, int fileKind) {
    char prompt[300];
    std::snprintf(prompt, sizeof prompt, "File for %s", name ? name : "");
    std::vector<int> kinds = FileQuestionFilterKinds(fileKind);
    kinds.push_back(0);
    const FileTypeList types = BuildFileTypeList(kinds.data(), kinds.front());
    plat::FileChoice choice;
    choice.title = prompt;
    const std::string start = path ? path : "";
    const auto slash = start.rfind('/');
    // "/data/run1.dat" opens in "/data/" with "run1.dat" proposed; a bare "run1.dat" opens in the
    // document master's current directory, if there is a master.
    if (slash != std::string::npos) {
        choice.folder = start.substr(0, slash + 1);
        choice.defaultName = start.substr(slash + 1);
    } else {
        choice.defaultName = start;
        if (EDocumentMaster* master = TheDocumentMaster()) choice.folder = master->CurrentDirectory();
    }
    choice.filters = types.filters;
    choice.save = (mode & 1) != 0;
    std::string file;
    int index = 0;
    if (!plat::ChooseFile(choice, file, index)) return 0;
    // The terminator needs a byte too: with pathSize 260 a path of 259 characters fits and one of
    // 260 is refused. A refusal leaves both path and ChosenFileKind as they were.
    if (!path || pathSize <= 0 || static_cast<int>(file.size()) >= pathSize) return 0;
    if (index >= 0 && index < static_cast<int>(types.codes.size())) ChosenFileKind = types.codes[static_cast<size_t>(index)];
    std::memcpy(path, file.c_str(), file.size() + 1);
    return 1;
}

// A unit that has no file when it is first used asks for one ("File for DATA"): the file
// dialog's choice becomes the unit's file. False when the user cancelled.
bool AskUnitFile(UNIT& unit) {
    char path[kUnitFileChars + 1] = {};
    std::snprintf(path, sizeof path, "%s", unit.FileName());
    // The unit's name as the language shows names: in capitals, whatever the program wrote.
    std::string name = unit.Name();
    for (char& c : name) c = lexical::UpperChar(c);
    // Asks through the table rather than calling AskFile directly, so a replaced entry is
    // respected. A unit being written gets mode 1, which makes it a save dialog.
    if (UICallbacks().AskFileFor(name.c_str(), path, sizeof path, unit.IsWrite() ? 1 : 0, 0) <= 0) return false;
    unit.SetFileName(path);
    return unit.HasFileName();
}

}  // namespace

void InstallFrameworkCallbacks() {
    UICallbackTable& t = UICallbacks();
    t.Alert = BoxAlert;
    t.AskYesNo = BoxYesNo;
    t.AskOkCancel = BoxOkCancel;
    t.AskYesNoCancel = BoxYesNoCancel;
    t.AskFileFor = AskFile;
    Hooks().askYesNo = BoxYesNo;
    Hooks().askUnitFileName = AskUnitFile;
    InstallProgressCallbacks();
}

std::vector<int> FileQuestionFilterKinds(int fileKind) {
    // The format's record tells the filter: its own row, or the text files' row 2.
    const DataFormatRecord* format = FindDataFormat(fileKind);
    // An unknown kind has no record and is treated like one without a filter.
    switch (format ? format->dialogs.question : FileQuestionFilter::kNone) {
    case FileQuestionFilter::kOwn: return {fileKind, 1};
    case FileQuestionFilter::kText: return {2, 1};
    case FileQuestionFilter::kNone: break;
    }
    return {1};
}

int FormatDateTimeStamp(char* date, int dateSize, char* time, int timeSize) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(date, static_cast<size_t>(dateSize), "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    std::snprintf(time, static_cast<size_t>(timeSize), "%02d:%02d", local.tm_hour, local.tm_min);
    return 0;
}

void StringArray::Clear() {
    offsets_.clear();
    chars_.clear();
}

void StringArray::Add(const char* text) {
    // Offsets stay valid when the buffer grows, while pointers from At may not. Adding "ab", null
    // and "c" gives offsets 0, 3 and 4.
    offsets_.push_back(static_cast<std::int64_t>(chars_.size()));
    if (text) chars_.insert(chars_.end(), text, text + std::strlen(text));
    chars_.push_back('\0');
}

void StringArray::AddFormatted(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Add(buffer);
}
