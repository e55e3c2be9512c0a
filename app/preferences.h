// The program's preferences: named text values kept in a plain file of the user's
// configuration folder ($XDG_CONFIG_HOME/vosk/preferences, else ~/.config/vosk/; the
// environment variable VOSK_PREFERENCES names another file), one NAME=value a line in the
// order written. The file is created owner-only: it may hold an access key.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The store: values in file order, found by name through an index.
class SettingsStore {
public:
    // The most of a preferences file that is read: a real one holds a few hundred names.
    static constexpr long kMaxFileSize = 1L << 20;
    // Reads the file; a missing file is created empty. False when it cannot be read or made.
    // Of a file larger than kMaxFileSize only the lines within its first kMaxFileSize bytes
    // are read, and TooLarge() tells so.
    bool Open(const std::string& path);
    // Writes every value back (through a temporary file, owner-only). A file that was too
    // large is left as it is (false): writing back the part read would lose the rest.
    bool Save() const;
    bool TooLarge() const { return tooLarge_; }
    // The value of a name, or null.
    const std::string* Find(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& Values() const { return values_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::unordered_map<std::string, std::size_t> index_;  // name -> place in values_
    bool tooLarge_ = false;
};

// The file the preferences live in.
std::string PreferencesPath();

struct Preferences {
    // The main table.
    std::string batch = "OUT";
    short bufferOut = 1;
    std::string plox, citibase, crsp;
    short commentWidth = 80;
    std::string editFace = "Courier New";
    short editSize = 10;
    std::string fredUrl, fred, haver;
    short indent = 3;
    short newWind = 1;
    short newOutput = 0;
    short oneGraph = 0;
    std::string path, proc, search;
    short series = 0;
    // The second table.
    short dataFormat = 2;
    short graphFormat = 201;
    std::string fameDbLocal, fameServer, fameDbServer;
    // The procedure search path (its first entry is also search).
    std::vector<std::string> searchList;
};

Preferences& ThePreferences();
// Held while the Preferences dialog changes the values another thread reads (the data
// sources' texts; BUFFEROUT is read and written as an atomic) and while they are read.
std::mutex& PreferencesMutex();
// The text of a preference for the engine (any thread): the value this run uses for the
// settings of the main table, else the store's; null when there is none. Valid until the
// thread's next call.
const char* PreferenceText(const char* name);
// The store the program opened at start (written back at the end of an interactive run).
SettingsStore& PreferenceStore();

struct RecentSetting {
    std::string path;
    std::int64_t kind = 0;
};

// Start-up: the defaults, then every value of the store that names a setting (a value
// too long for its setting is cut; it never hides the values after it), the search list.
void LoadPreferences(const SettingsStore& store, Preferences& prefs);
// The main table and the search list ("Make Permanent").
void WriteMainSettings(SettingsStore& store, const Preferences& prefs);
// The second table (written at the end of every interactive session).
void WriteFormatSettings(SettingsStore& store, const Preferences& prefs);
// The recent lists: "MRUn" and "MRUDIRn" (n from 1 to 9) holding "kind,path".
void ReadRecentLists(const SettingsStore& store, std::vector<RecentSetting>& files, std::vector<RecentSetting>& dirs);
void WriteRecentLists(SettingsStore& store, const std::vector<RecentSetting>& files,
                      const std::vector<RecentSetting>& dirs);
