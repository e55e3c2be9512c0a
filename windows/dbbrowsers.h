// The Haver DLX and FAME browsers: every series of a database as a read-only data list
// (Name, Obs, F, Dates, Comments), read once when the window is made, whose values are
// read from the database by name whenever the list needs them (the series editor, export,
// the quick views, copy and drag). Each window owns a reader of its database (the one the
// DATA instruction uses with FORMAT=HAVER or FAME), which alone calls the vendor library;
// closing the window closes the database.
//
// The windows live on the GUI thread; their readers are called on the interpreter thread,
// waited for, and their numbered errors are told in alerts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/datafiledoc.h"

class DataDLX;
class DataFAME;
class ESeriesRead;
class UNIT;

// A read-only data list over an opened database reader.
class DatabaseBrowser : public VoskDataFileDocument {
public:
    ~DatabaseBrowser() override;
    // Whether the database was opened and listed: without, the window is not shown.
    bool Opened() const { return opened_; }
    // Closing the window closes the database.
    void OnClose() override;

protected:
    explicit DatabaseBrowser(std::unique_ptr<ESeriesRead> reader);
    // Opens the database (open runs on the interpreter thread, answering 0 after its
    // alert) and lists its series; a list ended by an error closes it again.
    void OpenAndList(const std::function<int()>& open);
    // An entry listed from the database reads its values there; one written to a file by
    // Save As reads them from the file.
    std::vector<double> ReadSourceValues(const DataEntry& entry, std::int64_t n) override;
    // A value the database gives, as the list shows it.
    virtual double ListedValue(double value) const { return value; }
    ESeriesRead& Reader() { return *reader_; }
    void CloseDatabase();

private:
    // The opened reader's series as entries (read on the interpreter thread); false after
    // an alert.
    bool ListSeries();

    bool opened_ = false;
    std::unique_ptr<ESeriesRead> reader_;
};

// Data Browsers > Haver DLX database: the database is the file name of the unit HAVER
// (OPEN HAVER root), else the preference HAVER.
class DLXSeriesBrowser final : public DatabaseBrowser {
public:
    DLXSeriesBrowser();

protected:
    // The library's missing-data code 1e9 is shown as a missing value, as DATA reads it.
    double ListedValue(double value) const override;
};

// Where the FAME browser finds its database: a local file (choice 0) or a database on a
// FAME server (choice 1). The server is "service|host|user"; its password is kept for
// this run of the program only, never in the preferences nor on the screen.
struct FameSource {
    int choice = 0;
    std::string local;     // FAMEDBLOCAL
    std::string server;    // FAMESERVER
    std::string database;  // FAMEDBSERVER
    std::string password;
};
// The dialog's fields as remembered: the choice of the last OK (local at first), the
// texts from the preferences, the password of this run.
FameSource RememberedFameSource();
// Remembers a source: the choice and password for the run, the texts in the preferences.
// A password typed as a fourth part of the server moves into the password.
void RememberFameSource(FameSource source);
// The text the reader takes for a server ("service|host|user|password").
std::string FameServerText(const FameSource& source);

// "Fame Browser Source": 1 for OK with the source remembered, 0 for Cancel. GUI thread.
int RunFameSetupDialog();

class FAMESeriesBrowser final : public DatabaseBrowser {
public:
    // On the database named (a local file, or one on the server given in the reader's
    // form; empty: local).
    FAMESeriesBrowser(const std::string& database, const std::string& server);
    ~FAMESeriesBrowser() override;
    // The database is closed, then its unit freed.
    void OnClose() override;

private:
    void FreeUnit();
    UNIT* unit_ = nullptr;
};

// Data Browsers > Haver DLX database... (Cmd::DlxBrowser): the browser titled "DLX - Main
// Categories", made active; null when the database could not be opened (told in an alert).
DLXSeriesBrowser* OpenDlxBrowser();
// Data Browsers > Fame database... (Cmd::FameBrowser): the source dialog, then the browser titled
// "FAME - Main Categories"; null after Cancel or an error (told in an alert).
FAMESeriesBrowser* OpenFameBrowser();
