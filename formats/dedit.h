// The editing of a native data file, as the instructions that edit one (DEDIT, SAVE, QUIT,
// DRESTORE, INCLUDE, RENAME, DELETE, CATALOG, PRTDATA, STORE, UPDATE) ask for it: the
// handlers read the instruction into a request and the editing object carries it out.
#pragma once
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryarray.h"

class SERIES;

struct DeditStoreRequest {
    std::string name;        // the name on the file; empty: the series' own name
    SERIES* series = nullptr;
    Entry start = kNotGiven, end = kNotGiven;
    bool replace = true;     // DRESTORE replaces a series of that name, INCLUDE refuses it
    bool commentsGiven = false;
    std::vector<std::string> comments;
};

struct DeditRenameRequest {
    std::string name;
    std::string newName;  // empty: the name stays
    bool commentsGiven = false;
    std::vector<std::string> comments;
};

struct DeditCatalogRequest {
    std::string unit;  // empty: OUTPUT
    bool full = false;
    std::string like;  // empty: "*"
    std::vector<std::string> names;
};

struct DeditPrintRequest {
    std::string unit;     // empty: OUTPUT for the portable format, COPY for the others
    std::string format;   // empty: the portable format
    std::string picture;
    std::string like;
    int organization = 0;  // 1: series in rows
    std::vector<std::string> names;
};

// STORE of a file of another format (the FORMAT option given): the file's series become
// series of the data file.
struct DeditImportRequest {
    std::string format;
    std::string unit;        // empty: DATA
    bool workspaceCalendar = true;  // undated data take the workspace calendar
    bool missingGiven = false;
    double missing = 0;
    std::string like;        // empty: "*"
    bool refresh = false;    // only series already on the data file
    std::string sheet, dateForm;
    std::int64_t skip = 0, top = 0, left = 0, bottom = 0, right = 0;
    int organization = 0;
};

// UPDATE: values read from the input extend or overwrite a series. The date parameters
// as given (kNotGiven when not); readValue gives the next number of the input (false at
// its end), and with untilEmptyLine an empty line ends the values too.
struct DeditUpdateRequest {
    std::string name;
    int dateCount = 0;
    Entry dates[6] = {kNotGiven, kNotGiven, kNotGiven, kNotGiven, kNotGiven, kNotGiven};
    bool (*readValue)(double& value, bool untilEmptyLine) = nullptr;
};

// DEDIT: opens the data file for editing, or creates it (a file being edited is saved
// first).
void DeditOpen(const std::string& fileName, bool create, bool version3);
// SAVE writes the changes; QUIT drops them and closes the file.
void DeditSave();
void DeditQuit();
void DeditStore(const DeditStoreRequest& request);
void DeditRename(const DeditRenameRequest& request);
void DeditRemove(const std::string& name);
void DeditCatalog(const DeditCatalogRequest& request);
void DeditPrint(const DeditPrintRequest& request);
void DeditImport(const DeditImportRequest& request);
void DeditUpdate(const DeditUpdateRequest& request);
// The workspace entries that a series of the data file covers (1829 with no file open,
// 1830 for a name not on it).
void DeditWorkspaceRange(const std::string& name, Entry& first, Entry& last);
// EDIT: a series of the data file in a series editor window. The request carries what the
// editor shows; the file keeps the edited values in memory until SAVE.
struct DeditEditRequest {
    std::string name;      // as the file keeps it (16 characters, upper case)
    std::string fileName;  // the data file's name, for the title and the hand-back
    CalendarInfo calendar;
    std::vector<double> values;
    bool isNew = false;    // not on the file: the editor asks its dates first
    bool modal = false;
};
// The windowed layer's part of EDIT (null in batch runs, where EDIT is not available):
// the "Edit Series" pick (false: cancelled) and the editor (false: none opened; a modal
// one returns once it is closed). Both are called on the interpreter thread.
struct DeditEditorHooks {
    bool (*pickName)(const std::vector<std::string>& names, std::string& name) = nullptr;
    bool (*openEditor)(const DeditEditRequest& request) = nullptr;
};
DeditEditorHooks& TheDeditEditorHooks();
// The names of the open file's series in its order (1829 with no file open).
std::vector<std::string> DeditSeriesNames();
// The file's name, the series' calendar and values; false when the file has no series of
// that name (1829 with no file open).
bool DeditFindSeries(const std::string& name, DeditEditRequest& request);
// An editor's Save: the series (added when the file lacks it) takes the calendar and the
// values, kept in memory; the file is marked changed. 1829 when the file the editor was
// opened on is no longer the one being edited.
void DeditPutSeries(const std::string& fileName, const std::string& name, const CalendarInfo& calendar,
                    const std::vector<double>& values);
// Whether a name is one EDIT opens: a letter or "%", then letters, digits, "$", "%" or
// "_", then blanks only.
bool DeditEditableName(const std::string& name);

// Closes the file without saving and forgets the editing object (a step of the
// workspace reset, which RegisterDataFormats installs).
void DeditReset();
