// The instructions that edit a native data file (DEDIT, SAVE, QUIT, DRESTORE, INCLUDE,
// RENAME, DELETE, CATALOG, PRTDATA, STORE, UPDATE) reach the editing object, which lives with the file format above this
// folder, through this table. The format fills it at start-up; until then the
// instructions give 302.
#pragma once
#include <string>
#include <vector>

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

struct DeditHooks {
    void (*open)(const std::string& fileName, bool create, bool version3) = nullptr;
    void (*save)() = nullptr;
    void (*quit)() = nullptr;
    void (*store)(const DeditStoreRequest& request) = nullptr;
    void (*rename)(const DeditRenameRequest& request) = nullptr;
    void (*remove)(const std::string& name) = nullptr;
    void (*catalog)(const DeditCatalogRequest& request) = nullptr;
    void (*print)(const DeditPrintRequest& request) = nullptr;
    void (*import)(const DeditImportRequest& request) = nullptr;
    void (*update)(const DeditUpdateRequest& request) = nullptr;
    // The workspace entries that a series of the data file covers (1829 with no file open,
    // 1830 for a name not on it).
    void (*workspaceRange)(const std::string& name, Entry& first, Entry& last) = nullptr;
    // Closes the file without saving and forgets the editing object (workspace reset).
    void (*reset)() = nullptr;
};
DeditHooks& DeditActions();
