// The procedure updater: the service's answer read, the names and addresses it gives
// checked, and downloads over HTTPS from a server on 127.0.0.1 whose certificate is made
// for the test (skipped where openssl or python3 is missing), also through the dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/preferences.h"
#include "app/procupdater.h"
#include "core/uicallbacks.h"
#include "tests/gui/modal.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "platform/gui/dialogwindow.h"

namespace fs = std::filesystem;

namespace {

// Reads the bytes as they are, without changing line ends. A file that cannot be opened gives an
// empty text, so a comparison fails instead of throwing.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // when the function returns. An existing file is overwritten.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ProcedureOffersTest, OnlyEntriesOfferedAsProceduresAreListed) {
    // The entries are separated by \r\n, \r, \n and nothing at all, none of which may matter to
    // the parser.
    const std::string answer =
        "<?xml version=\"1.0\"?>\r\n<Root>\r\n"
        "<File><Procedure>TRUE</Procedure><Short>a.src</Short><Long>h/p/a.src</Long>"
        "<Description>First</Description><Categories>x</Categories><Sha256>AB</Sha256></File>\r"
        "<File><Procedure>FALSE</Procedure><Short>b.src</Short></File>\n"
        "<Other><Procedure>TRUE</Procedure><Short>c.src</Short></Other>"
        "<File><Procedure>true</Procedure><Short>d.src</Short></File>"
        "</Root>";
    std::vector<ProcedureOffer> offers;
    // An ASSERT, like the one on the size, because the lines below index into the vector.
    ASSERT_TRUE(ParseProcedureOffers(answer, offers));
    ASSERT_EQ(offers.size(), 2u) << "FALSE and lower-case true are not offered; an element after the first File is";
    EXPECT_EQ(offers[0].shortName, "a.src");
    EXPECT_EQ(offers[0].address, "h/p/a.src");
    EXPECT_EQ(offers[0].description, "First");
    EXPECT_EQ(offers[0].categories, "x");
    // The answer has AB: checksums are turned to lower case, the form that Sha256Hex gives.
    EXPECT_EQ(offers[0].sha256, "ab");
    EXPECT_EQ(offers[1].shortName, "c.src");
    EXPECT_EQ(offers[1].description, "") << "a missing element is an empty text";

    // The vector still holds the two offers from above, so this also shows that a parse empties it
    // first.
    EXPECT_TRUE(ParseProcedureOffers("<Other><File/></Other>", offers));
    EXPECT_TRUE(offers.empty()) << "no Root offers nothing";
    EXPECT_FALSE(ParseProcedureOffers("<Root><File></Root>", offers)) << "not XML";
}

// An empty result means refused. Slash and backslash both separate parts, and the last part is the
// name. A ".." anywhere refuses the whole text, so sub/../a.src is not cut down to a.src. A
// leading separator, a colon, a line break or an empty last part refuses it as well.
TEST(ProcedureOffersTest, NamesThatLeaveTheFolderAreRefusedAndPathsKeepTheirLastPart) {
    struct Case {
        const char* shortName;
        const char* name;
    };
    const Case cases[] = {
        {"a.src", "a.src"},       {"sub/a.src", "a.src"}, {"sub\\dir\\a.src", "a.src"}, {"x:a.src", ""},
        {"", ""},                 {".", ""},              {"..", ""},                   {"sub/..", ""},
        {"../a.src", ""},         {"sub/../a.src", ""},   {"/etc/a.src", ""},           {"\\a.src", ""},
        {"C:\\dir\\a.src", ""},   {"dir/", ""},           {"a\nb.src", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcedureFileName(c.shortName), c.name) << c.shortName;
}

// A separator is added only where the folder does not end in one. "C:" gets none either, so the
// result is C:a.src and not C:/a.src.
TEST(ProcedureOffersTest, FoldersAreJoinedWithOneSeparator) {
    EXPECT_EQ(ProcedureTargetPath("/home/u/procs", "a.src"), "/home/u/procs/a.src");
    EXPECT_EQ(ProcedureTargetPath("/home/u/procs/", "a.src"), "/home/u/procs/a.src");
    EXPECT_EQ(ProcedureTargetPath("C:", "a.src"), "C:a.src");
    EXPECT_EQ(ProcedureTargetPath("C:\\procs\\", "a.src"), "C:\\procs\\a.src");
}

TEST(ProcedureOffersTest, AddressesAreFetchedOverHttpsFromTheUpdateHostOnly) {
    struct Case {
        const char* longText;
        const char* address;
    };
    const Case cases[] = {
        {"updates.example.org/procs/a.src", "https://updates.example.org/procs/a.src"},
        {"UPDATES.example.org/a.src", "https://UPDATES.example.org/a.src"},
        {"https://updates.example.org/a.src", "https://updates.example.org/a.src"},
        {"http://updates.example.org/a.src", ""},
        {"ftp://updates.example.org/a.src", ""},
        {"other.example.org/a.src", ""},
        {"updates.example.org.evil.net/a.src", ""},
        {"user@updates.example.org/a.src", ""},
        {"updates.example.org:8443/a.src", ""},
        {"updates.example.org", ""},
        {"updates.example.org/a b.src", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcedureAddress(c.longText, "updates.example.org"), c.address) << c.longText;
    EXPECT_EQ(ProcedureAddress("127.0.0.1:8443/a.src", "127.0.0.1:8443"), "https://127.0.0.1:8443/a.src");
    EXPECT_TRUE(IsUpdateHost("127.0.0.1:8443"));
    EXPECT_FALSE(IsUpdateHost(""));
    EXPECT_FALSE(IsUpdateHost("host/path"));
    EXPECT_FALSE(IsUpdateHost("user@host"));
    EXPECT_EQ(UpdateServiceAddress("h"), "https://h/cgi-bin/procupdater.cgi?Version=10");
    // The well-known SHA-256 digest of "abc", in lower-case hex.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The server: a folder served over HTTPS on 127.0.0.1 with a certificate made here.
class UpdateServerTest : public testing::Test {
protected:
    // Runs once before the tests of this fixture. A missing tool or a server that does not start
    // is not a failure here: the reason goes into skip, and SetUp then skips each test with it.
    static void SetUpTestSuite() {
        if (std::system("command -v openssl >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0) {
            skip = "openssl or python3 is not installed";
            return;
        }
        // The process number in the name keeps two test runs at the same time out of each other's
        // folder.
        root = fs::temp_directory_path() / ("vosk_updater_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "site");
        // The address has to be in subjectAltName, where a TLS client looks for it. The
        // certificate signs itself, so the same file can serve as the caFile of the settings.
        const std::string make = "cd '" + root.string() +
                                 "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                                 " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            skip = "openssl could not make a certificate";
            return;
        }
        // VOSK_UPDATER_SERVER must be a string literal, since it is joined to the literals next to
        // it.
        const std::string run = "python3 '" VOSK_UPDATER_SERVER "' '" + (root / "site").string() + "' '" +
                                (root / "cert.pem").string() + "' '" + (root / "key.pem").string() + "' '" +
                                (root / "port").string() + "'";
        // Opened for writing, so this process holds the server's standard input. The pclose in
        // TearDownTestSuite closes that pipe and then waits for the command to end.
        server = ::popen(run.c_str(), "w");
        // The port file is the sign that the server is up. The wait is at most 300 times 20 ms,
        // about 6 seconds.
        for (int i = 0; i < 300 && !fs::exists(root / "port"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(root / "port")) {
            skip = "the test server did not start";
            return;
        }
        // The text of the file is used as it stands, so it must hold the port number and nothing
        // else.
        host = "127.0.0.1:" + Read(root / "port");
    }
    static void TearDownTestSuite() {
        // This also runs when the set-up stopped early, so the server may be null and root empty.
        // The server is ended before the folder it serves is removed.
        if (server) ::pclose(server);
        server = nullptr;
        if (!root.empty()) fs::remove_all(root);
    }
    void SetUp() override {
        // Returns from SetUp, and googletest then does not run the test body.
        if (!skip.empty()) GTEST_SKIP() << skip;
        settings.host = host;
        settings.caFile = (root / "cert.pem").string();
        // googletest makes a new fixture object for each test, so the count is static; every test
        // gets a folder of its own.
        target = root / ("target_" + std::to_string(++count));
        fs::create_directories(target);
    }
    // An offer of a file the server has, with the checksum of the bytes given.
    ProcedureOffer Offer(const std::string& name, const std::string& content, const std::string& checksumOf) {
        // Making an offer also puts the file on the server. Content and checksumOf are separate so
        // that a test can serve bytes that do not match their checksum.
        Write(root / "site" / "procs" / name, content);
        ProcedureOffer o;
        o.shortName = name;
        o.address = host + "/procs/" + name;
        o.sha256 = Sha256Hex(checksumOf);
        return o;
    }

    // Static because SetUpTestSuite fills them before there is a fixture object.
    static inline std::string skip, host;
    static inline fs::path root;
    static inline FILE* server = nullptr;
    static inline int count = 0;
    UpdateSettings settings;
    fs::path target;
};

TEST_F(UpdateServerTest, AFileIsStoredOnlyWhenItsBytesHaveTheirChecksum) {
    // Answers No to replacing a file. The first download succeeds all the same, so this answer
    // does not hold back a file that is new to the folder.
    const auto never = [](const std::string&) { return false; };
    std::string message;
    // A good file lands under its name.
    EXPECT_TRUE(DownloadProcedure(Offer("a.src", "procedure a\nend\n", "procedure a\nend\n"), target.string(), settings,
                                  never, message))
        << message;
    EXPECT_EQ(Read(target / "a.src"), "procedure a\nend\n");
    // Bytes that differ from the checksum are not stored.
    EXPECT_FALSE(DownloadProcedure(Offer("b.src", "changed on the way\n", "procedure b\n"), target.string(), settings,
                                   never, message));
    EXPECT_EQ(message, "Checksum mismatch for b.src: not stored");
    EXPECT_FALSE(fs::exists(target / "b.src"));
    // An entry without a checksum is not fetched.
    ProcedureOffer unsigned_ = Offer("c.src", "x", "x");
    // The file is on the server and the address is good, so only the missing checksum can be the
    // reason for the refusal.
    unsigned_.sha256.clear();
    EXPECT_FALSE(DownloadProcedure(unsigned_, target.string(), settings, never, message));
    EXPECT_EQ(message, "No checksum for c.src: not stored");
    // A page the server does not have.
    ProcedureOffer missing = Offer("d.src", "x", "x");
    missing.address = host + "/procs/none.src";
    // An older file under the same name, to show that a failed download leaves it alone.
    Write(target / "d.src", "kept");
    EXPECT_FALSE(DownloadProcedure(missing, target.string(), settings, never, message));
    // The user would refuse the replacement, yet the message is about the page: the fetch comes
    // before the question.
    EXPECT_EQ(message, "Can't Open Page https://" + host + "/procs/none.src");
    EXPECT_EQ(Read(target / "d.src"), "kept");
    // Makes sure the folder is not empty, since the loop below would otherwise check nothing. A
    // download must not leave a file ending in .part.
    EXPECT_TRUE(fs::directory_iterator(target) != fs::directory_iterator()) << "no temporary file is left";
    for (const auto& e : fs::directory_iterator(target)) EXPECT_NE(e.path().extension(), ".part") << e.path();
}

TEST_F(UpdateServerTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    // The bytes match their checksum, so the user's answer alone decides between the two
    // downloads.
    const ProcedureOffer offer = Offer("e.src", "new text\n", "new text\n");
    Write(target / "e.src", "old text\n");
    std::vector<std::string> asked;
    std::string message;
    EXPECT_FALSE(DownloadProcedure(offer, target.string(), settings,
                                   [&](const std::string& path) {
                                       asked.push_back(path);
                                       return false;
                                   },
                                   message));
    EXPECT_EQ(message, "e.src kept as it was");
    EXPECT_EQ(Read(target / "e.src"), "old text\n");
    // The slash at the end of the folder must not keep the existing e.src from being found and
    // replaced.
    EXPECT_TRUE(DownloadProcedure(offer, target.string() + "/", settings, [](const std::string&) { return true; }, message));
    EXPECT_EQ(Read(target / "e.src"), "new text\n");
    // The second download has its own callback, so one entry means the first asked exactly once,
    // with the full path of the file.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (target / "e.src").string());
}

TEST_F(UpdateServerTest, WhatTheAnswerMustNotReachIsRefusedBeforeAnythingIsFetched) {
    const auto never = [](const std::string&) { return false; };
    std::string message;
    // Each of the three offers is valid at first and then has one field changed, so the refusal
    // can only come from that field.
    ProcedureOffer climbing = Offer("f.src", "x", "x");
    climbing.shortName = "../f.src";
    EXPECT_FALSE(DownloadProcedure(climbing, target.string(), settings, never, message));
    EXPECT_EQ(message, "Refused file name ../f.src");
    EXPECT_FALSE(fs::exists(target.parent_path() / "f.src"));
    ProcedureOffer elsewhere = Offer("g.src", "x", "x");
    // The port is the same and only the address differs. The message must say that the address was
    // refused, not that a page could not be opened, so the host is compared before a connection is
    // tried.
    elsewhere.address = "127.0.0.2:" + Read(root / "port") + "/procs/g.src";
    EXPECT_FALSE(DownloadProcedure(elsewhere, target.string(), settings, never, message));
    // rfind with position 0 finds the text only at the very start, so this is a test for a prefix.
    EXPECT_EQ(message.rfind("Refused address 127.0.0.2", 0), 0u) << message;
    ProcedureOffer plain = Offer("h.src", "x", "x");
    plain.address = "http://" + host + "/procs/h.src";
    EXPECT_FALSE(DownloadProcedure(plain, target.string(), settings, never, message));
    EXPECT_EQ(message.rfind("Refused address http://", 0), 0u) << message;
    // The files Offer wrote are in the server's folder, so the target has to be empty, without
    // even a temporary file.
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(UpdateServerTest, AServerWhoseCertificateIsNotTrustedIsNotRead) {
    std::string body, reason;
    UpdateSettings system = settings;
    // The same settings without the caFile, so the test's own certificate is judged by the
    // certificates of the system and refused.
    system.caFile.clear();
    Write(root / "site" / "cgi-bin" / "procupdater.cgi", "<Root/>");
    EXPECT_FALSE(FetchOverHttps(UpdateServiceAddress(host), system, 1000, body, reason)) << "a certificate made here";
    EXPECT_TRUE(body.empty());
    // The same address works with the caFile, which shows that the page exists and that the
    // certificate was the reason for the failure above.
    EXPECT_TRUE(FetchOverHttps(UpdateServiceAddress(host), settings, 1000, body, reason)) << reason;
    EXPECT_EQ(body, "<Root/>");
    // The page, <Root/>, has 7 bytes: within the limit of 1000 used above but beyond 3.
    EXPECT_FALSE(FetchOverHttps(UpdateServiceAddress(host), settings, 3, body, reason)) << "longer than the limit";
    EXPECT_EQ(reason.rfind("Page too long", 0), 0u) << reason;
    EXPECT_FALSE(FetchOverHttps("http://" + host + "/cgi-bin/procupdater.cgi", settings, 1000, body, reason))
        << "plain HTTP is not spoken";
}

// A control of the updater dialog by its field name (control n for items 1 and 2, else n + 1000).
template <typename T>
T* Control(QWidget* dialog, const char* name) {
    // An unknown name gives 0 and fails the check, but the search goes on and may return null.
    const int item = ProcUpdateTable().ItemOf(name);
    EXPECT_NE(item, 0) << name;
    return dialog->findChild<T*>(QString("item%1").arg(item <= 2 ? item : item + 1000));
}
// The name must belong to a button of this dialog, since the pointer is used without a check.
void Press(QWidget* dialog, const char* name) { Control<QAbstractButton>(dialog, name)->click(); }

TEST_F(UpdateServerTest, TheDialogListsTheOffersAndDownloadsTheSelectedOnesIntoTheChosenFolder) {
    // Starts the event loop once and leaves it again: the timer is due at once, and its exit ends
    // the loop.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const std::string one = "procedure one\nend one\n", two = "procedure two\nend two\n";
    // Called only to put the files on the server. The offers returned are dropped, because the
    // dialog gets its own from the answer written below.
    Offer("one.src", one, one);
    Offer("two.src", two, two);
    // Three entries, of which the FALSE one must not be listed. The second real one is named
    // sub/two.src and must be stored as two.src.
    const std::string answer = "<Root>"
                               "<File><Procedure>TRUE</Procedure><Short>one.src</Short><Long>" + host +
                               "/procs/one.src</Long><Description>The first</Description><Sha256>" + Sha256Hex(one) +
                               "</Sha256></File>"
                               "<File><Procedure>FALSE</Procedure><Short>old.src</Short></File>"
                               "<File><Procedure>TRUE</Procedure><Short>sub/two.src</Short><Long>" + host +
                               "/procs/two.src</Long><Description>The second</Description><Sha256>" + Sha256Hex(two) +
                               "</Sha256></File></Root>";
    Write(root / "site" / "cgi-bin" / "procupdater.cgi", answer);
    // RunProcedureUpdater takes no settings, so the host and the certificate reach it through the
    // preferences.
    PreferenceStore().Set("UPDATEHOST", host);
    PreferenceStore().Set("UPDATECA", settings.caFile);
    ThePreferences().searchList = {target.string(), (root / "other").string()};
    // -1 is not a possible count, so the checks at the end also fail if the dialog did not open.
    int lines = -1, stored = -1;
    std::string folder;
    WhenModalTitled("Procedure Updates", [&](QWidget* dialog) {
        auto* updater = dynamic_cast<ProcUpdaterClass*>(DialogOfWindow(dialog));
        ASSERT_NE(updater, nullptr);
        lines = static_cast<int>(updater->Entries().count);
        folder = Control<QComboBox>(dialog, "target")->currentText().toStdString();
        // Update with nothing selected does nothing; with both, both land.
        Press(dialog, "update");
        updater->Entries().SetSelected(0, 1, 1);
        // Called directly instead of through the button, because it returns how many files were
        // stored.
        stored = updater->DownloadSelected();
        // Closes the dialog; RunProcedureUpdater does not return before that.
        Press(dialog, "exit");
    });
    RunProcedureUpdater();
    // The preferences are shared by the whole test program, so they are cleared before the checks.
    PreferenceStore().Set("UPDATEHOST", "");
    PreferenceStore().Set("UPDATECA", "");
    ThePreferences().searchList.clear();
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(folder, target.string()) << "the first folder of the search path";
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(Read(target / "one.src"), one);
    EXPECT_EQ(Read(target / "two.src"), two) << "stored under the last part of its name";
}

TEST(ProcedureUpdaterTest, WithoutAnUpdateHostNothingIsAsked) {
    std::vector<std::string> alerts;
    // The alert callback has no captures and so cannot hold the vector. It reaches it through this
    // static pointer, which needs no capture.
    static std::vector<std::string>* seen = nullptr;
    seen = &alerts;
    UICallbackTable& ui = UICallbacks();
    const auto saved = ui.Alert;
    ui.Alert = [](const char* text) { seen->push_back(text); };
    // No handler is set for a dialog in this test, so both calls have to come back by themselves
    // after their alert.
    PreferenceStore().Set("UPDATEHOST", "");
    RunProcedureUpdater();
    PreferenceStore().Set("UPDATEHOST", "host/with/path");
    RunProcedureUpdater();
    PreferenceStore().Set("UPDATEHOST", "");
    // Put back before the ASSERT, which would leave the function on a failure and keep a callback
    // that points to a vector already gone.
    ui.Alert = saved;
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "Procedure updates are off: the preference UPDATEHOST names no update host");
    EXPECT_EQ(alerts[1], "The preference UPDATEHOST is not a host name: host/with/path");
}

}  // namespace

