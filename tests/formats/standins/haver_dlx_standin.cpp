// A stand-in for the Haver DLX library, for the tests: the six functions the reader calls,
// over a database that is a folder holding series.dlx, one series a line:
//   NAME|frequency code|start|description|value value ...
// The information record is laid out as the reader expects it (start at byte 12, count at
// 20, frequency code at 24, description at 82).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Series {
    std::string name, description;
    int code = 0, start = 0;
    std::vector<double> values;
};

std::vector<Series> database;
bool opened = false;

const Series* Find(const char* name) {
    for (const Series& s : database)
        if (strcasecmp(s.name.c_str(), name) == 0) return &s;
    return nullptr;
}

}  // namespace

extern "C" {

int DLXOpenDatabase(const char* root) {
    database.clear();
    std::ifstream in(std::string(root) + "/series.dlx");
    if (!in) return 1;
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        Series s;
        std::string code, start, values;
        if (!std::getline(fields, s.name, '|') || !std::getline(fields, code, '|') || !std::getline(fields, start, '|') ||
            !std::getline(fields, s.description, '|'))
            continue;
        std::getline(fields, values);
        s.code = std::atoi(code.c_str());
        s.start = std::atoi(start.c_str());
        std::stringstream v(values);
        for (double x; v >> x;) s.values.push_back(x);
        database.push_back(s);
    }
    opened = true;
    return 0;
}

int DLXGetNextVar(int, const char* name, char* next) {
    if (!opened) return 1;
    std::size_t i = 0;
    if (name && *name) {
        while (i < database.size() && strcasecmp(database[i].name.c_str(), name) != 0) ++i;
        ++i;
    }
    if (i >= database.size()) return 1;
    std::strcpy(next, database[i].name.c_str());
    return 0;
}

int DLXGetDesc(int, const char* name, char* description, int capacity) {
    const Series* s = Find(name);
    if (!s || capacity < 1) return 1;
    std::snprintf(description, static_cast<std::size_t>(capacity), "%s", s->description.c_str());
    return 0;
}

int DLXGetInfo(int, const char* name, void* info) {
    const Series* s = Find(name);
    if (!s) return 1;
    unsigned char* p = static_cast<unsigned char*>(info);
    std::memset(p, 0, 164);
    const int count = static_cast<int>(s->values.size());
    std::memcpy(p + 12, &s->start, 4);
    std::memcpy(p + 20, &count, 4);
    std::memcpy(p + 24, &s->code, 4);
    std::strncpy(reinterpret_cast<char*>(p + 82), s->description.c_str(), 81);
    return 0;
}

int DLXGetAllData(int, const char* name, void*, void*, double* values) {
    const Series* s = Find(name);
    if (!s) return 1;
    std::memcpy(values, s->values.data(), s->values.size() * sizeof(double));
    return 0;
}

int DLXCloseDatabase() {
    opened = false;
    database.clear();
    return 0;
}

}  // extern "C"
