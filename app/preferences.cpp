/*
 * Keeps settings as name=value lines in a file and converts them to typed preferences and back.
 * SettingsStore holds the lines in memory, and two tables tie keys to members of Preferences, so
 * the same rows serve reading and writing. Open has to come before LoadPreferences, which reads
 * only the store. The Write functions likewise change only the store, and Save then replaces the
 * file, keeping names that no table knows.
 */
#include "app/preferences.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"

namespace {

// In each row exactly one of number and text is set, and number is the one tested. size matters
// only for texts and is 0 for numbers.
struct Row {
    const char* key;
    short Preferences::*number;
    std::string Preferences::*text;
    size_t size;  // longest text the setting holds
};

constexpr size_t kText = 255;

const Row kMainTable[] = {
    {"BATCH", nullptr, &Preferences::batch, 12},       {"BUFFEROUT", &Preferences::bufferOut, nullptr, 0},
    {"PLOX", nullptr, &Preferences::plox, kText},       {"CITIBASE", nullptr, &Preferences::citibase, kText},
    {"CRSP", nullptr, &Preferences::crsp, kText},       {"COMMENTWIDTH", &Preferences::commentWidth, nullptr, 0},
    {"EDITFACE", nullptr, &Preferences::editFace, 31}, {"EDITSIZE", &Preferences::editSize, nullptr, 0},
    {"FRED", nullptr, &Preferences::fred, kText},       {"HAVER", nullptr, &Preferences::haver, kText},
    {"INDENT", &Preferences::indent, nullptr, 0},       {"NEWWIND", &Preferences::newWind, nullptr, 0},
    {"NEWOUTPUT", &Preferences::newOutput, nullptr, 0}, {"ONEGRAPH", &Preferences::oneGraph, nullptr, 0},
    {"PATH", nullptr, &Preferences::path, kText},       {"PROC", nullptr, &Preferences::proc, kText},
    {"SEARCH", nullptr, &Preferences::search, kText},   {"SERIES", &Preferences::series, nullptr, 0},
    {"FREDURL", nullptr, &Preferences::fredUrl, kText},
};

const Row kFormatTable[] = {
    {"DATAFORMAT", &Preferences::dataFormat, nullptr, 0},
    {"GRAPHFORMAT", &Preferences::graphFormat, nullptr, 0},
    {"FAMEDBLOCAL", nullptr, &Preferences::fameDbLocal, kText},
    {"FAMESERVER", nullptr, &Preferences::fameServer, kText},
    {"FAMEDBSERVER", nullptr, &Preferences::fameDbServer, kText},
};

// A number setting takes a value only when it reads as a 16-bit number.
void ParseRow(const Row& row, const std::string& value, Preferences& prefs) {
    if (row.number) {
        short n = 0;
        // Only the leading number counts: "12abc" stores 12, while "abc" leaves the present value.
        if (std::sscanf(value.c_str(), "%hd", &n) == 1) prefs.*row.number = n;
        return;
    }
    // An empty value keeps the present text, and a longer one is cut to the row's size, 12
    // characters for BATCH.
    if (!value.empty()) prefs.*row.text = value.substr(0, row.size);
}

std::string FormatRow(const Row& row, const Preferences& prefs) {
    return row.number ? std::to_string(prefs.*row.number) : prefs.*row.text;
}

template <size_t N>
void ReadTable(const Row (&table)[N], const SettingsStore& store, Preferences& prefs) {
    // A value belongs to the setting of exactly its name.
    for (const Row& row : table)
        if (const std::string* value = store.Find(row.key)) ParseRow(row, *value, prefs);
}

template <size_t N>
void WriteTable(const Row (&table)[N], SettingsStore& store, const Preferences& prefs) {
    for (const Row& row : table) store.Set(row.key, FormatRow(row, prefs));
}

bool MakeFolders(const std::string& file) {
    // Starts at 1 to step over a leading slash, and leaves out the last part, which is the file:
    // "/a/b/c" makes "/a" and "/a/b". A folder that already exists is no failure.
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        const std::string folder = file.substr(0, at);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool ParseRecent(const std::string& text, RecentSetting& out) {
    int kind = 0;
    char path[300] = {};
    // Both parts are required: "3,/tmp/x" gives kind 3 and path "/tmp/x", while "3," is refused.
    // The width of 299 leaves room for the closing zero in path.
    if (std::sscanf(text.c_str(), "%d,%299[^\n]", &kind, path) != 2) return false;
    out = {path, kind};
    return true;
}

}  // namespace

bool SettingsStore::Open(const std::string& path) {
    path_ = path;
    values_.clear();
    index_.clear();
    tooLarge_ = false;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        if (!MakeFolders(path)) return false;
        // O_EXCL creates the file only if there is still none.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return errno == EEXIST;
        ::close(fd);
        return true;
    }
    std::string line;
    int c;
    long read = 0;
    while (true) {
        c = std::fgetc(f);
        // A file of exactly kMaxFileSize bytes is read whole. One byte more sets tooLarge_, which
        // makes Save refuse, so the shortened contents never replace the file.
        if (c != EOF && ++read > kMaxFileSize) {
            // The line cut at the bound is dropped with the rest.
            tooLarge_ = true;
            break;
        }
        if (c != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        // Splits at the first equals sign, so "A=b=c" stores "b=c" under A. Lines without a name
        // or a sign are dropped, and a repeated name keeps its last value. A last line with no
        // line break gets here too, through EOF.
        if (eq != std::string::npos && eq > 0) Set(line.substr(0, eq), line.substr(eq + 1));
        line.clear();
        if (c == EOF) break;
    }
    std::fclose(f);
    return true;
}

bool SettingsStore::Save() const {
    if (tooLarge_ || path_.empty() || !MakeFolders(path_)) return false;
    std::string text;
    for (const auto& [name, value] : values_) text += name + "=" + value + "\n";
    // Only its owner may read it: it holds the access keys of the data services.
    return ReplaceFileContents(path_.c_str(), text.data(), text.size(), 0600);
}

// The pointer leads into values_, so a Set or another Open may make it invalid: use or copy the
// value first.
const std::string* SettingsStore::Find(const std::string& name) const {
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : &values_[at->second].second;
}

void SettingsStore::Set(const std::string& name, const std::string& value) {
    // A value holds one line: a line break would start a value of another name.
    std::string v = value;
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    // The index takes the size before the append, which is the place the new pair then gets. A
    // known name keeps its place, so Save writes names in the order they first came.
    const auto [at, added] = index_.try_emplace(name, values_.size());
    if (added) values_.emplace_back(name, std::move(v));
    else values_[at->second].second = std::move(v);
}

std::string PreferencesPath() {
    // The first variable that is set and not empty decides. With none of them, the path is
    // "./.config/vosk/preferences".
    if (const char* file = std::getenv("VOSK_PREFERENCES"); file && *file) return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/vosk/preferences";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/vosk/preferences";
}

SettingsStore& PreferenceStore() {
    static SettingsStore store;
    return store;
}

Preferences& ThePreferences() {
    static Preferences prefs;
    return prefs;
}

std::mutex& PreferencesMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* PreferenceText(const char* name) {
    // Each thread has its own copy, so the returned pointer holds until that thread's next call,
    // even if the preferences change meanwhile.
    thread_local std::string value;
    if (!name) return nullptr;
    std::lock_guard lock(PreferencesMutex());
    for (const Row& row : kMainTable)
        if (std::strcmp(row.key, name) == 0) {
            value = FormatRow(row, ThePreferences());
            return value.empty() ? nullptr : value.c_str();
        }
    // Names outside the main table, those of kFormatTable included, are answered from the store
    // and not from the live preferences. Here an empty value is returned as an empty text, not as
    // null.
    const std::string* stored = PreferenceStore().Find(name);
    if (!stored) return nullptr;
    value = *stored;
    return value.c_str();
}

void LoadPreferences(const SettingsStore& store, Preferences& prefs) {
    prefs = Preferences{};
    ReadTable(kMainTable, store, prefs);
    ReadTable(kFormatTable, store, prefs);
    prefs.searchList.clear();
    // Without n_SEARCH the count stays 1 and the single SEARCH value becomes the list. With it,
    // the entries are 0_SEARCH, 1_SEARCH and so on, up to the first one absent; a count that does
    // not read as a number gives an empty list.
    short count = 1;
    const std::string* n = store.Find("n_SEARCH");
    if (n && std::sscanf(n->c_str(), "%hd", &count) != 1) count = 0;
    for (int i = 0; i < count; ++i) {
        const std::string* entry = n ? store.Find(std::to_string(i) + "_SEARCH") : store.Find("SEARCH");
        if (!entry) break;
        prefs.searchList.push_back(entry->substr(0, kText));
    }
    if (!prefs.searchList.empty()) prefs.search = prefs.searchList.front();
}

void WriteMainSettings(SettingsStore& store, const Preferences& prefs) {
    // A copy, so that SEARCH can be written as the first list entry while prefs stays unchanged.
    Preferences written = prefs;
    if (!prefs.searchList.empty()) written.search = prefs.searchList.front();
    WriteTable(kMainTable, store, written);
    for (size_t i = 0; i < prefs.searchList.size(); ++i) store.Set(std::to_string(i) + "_SEARCH", prefs.searchList[i]);
    // The count bounds the next load: after a list shrinks from 3 to 1, 1_SEARCH and 2_SEARCH stay
    // in the store but are not read.
    store.Set("n_SEARCH", std::to_string(prefs.searchList.size()));
}

void WriteFormatSettings(SettingsStore& store, const Preferences& prefs) {
    WriteTable(kFormatTable, store, prefs);
}

void ReadRecentLists(const SettingsStore& store, std::vector<RecentSetting>& files, std::vector<RecentSetting>& dirs) {
    files.clear();
    dirs.clear();
    // Slots run from 1 to 9, and an absent or unreadable one is skipped: with only MRU1 and MRU3
    // present, files gets two entries.
    for (int n = 1; n <= 9; ++n) {
        RecentSetting r;
        if (const std::string* v = store.Find("MRU" + std::to_string(n)); v && ParseRecent(*v, r)) files.push_back(r);
        if (const std::string* v = store.Find("MRUDIR" + std::to_string(n)); v && ParseRecent(*v, r)) dirs.push_back(r);
    }
}

void WriteRecentLists(SettingsStore& store, const std::vector<RecentSetting>& files,
                      const std::vector<RecentSetting>& dirs) {
    for (size_t i = 0; i < files.size() && i < 9; ++i)
        store.Set("MRU" + std::to_string(i + 1), std::to_string(files[i].kind) + "," + files[i].path);
    // Folders are written with kind 0, since ParseRecent needs a number before the comma.
    for (size_t i = 0; i < dirs.size() && i < 9; ++i)
        store.Set("MRUDIR" + std::to_string(i + 1), "0," + dirs[i].path);
}
