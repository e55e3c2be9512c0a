// The instructions that edit a native data file (DEDIT, SAVE, QUIT, DRESTORE, INCLUDE,
// RENAME, DELETE, CATALOG) reach the editing object, which lives with the file format above this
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

struct DeditHooks {
    void (*open)(const std::string& fileName, bool create, bool version3) = nullptr;
    void (*save)() = nullptr;
    void (*quit)() = nullptr;
    void (*store)(const DeditStoreRequest& request) = nullptr;
    void (*rename)(const DeditRenameRequest& request) = nullptr;
    void (*remove)(const std::string& name) = nullptr;
    void (*catalog)(const DeditCatalogRequest& request) = nullptr;
    // Closes the file without saving and forgets the editing object (workspace reset).
    void (*reset)() = nullptr;
};
DeditHooks& DeditActions();
