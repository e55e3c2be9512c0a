// Help ▸ Update Procedures: asks the procedure update service which procedure files it
// offers for this version, lists them ("Procedure Updates"), and downloads the ones chosen
// into a folder of the procedure search path.
//
// Procedures are program code that later runs, so the updater talks only to the host the
// preference UPDATEHOST names (host or host:port; the command does nothing until it is
// set), only over HTTPS with the server's certificate checked (against the CA file the
// preference UPDATECA names, else the system's), through libcurl loaded on first use.
// The answer must give each file's SHA-256; a file whose bytes do not match is not
// stored, an address on another host is not fetched, a name that is a path to elsewhere
// ("..", an absolute path) is refused, and an existing file is replaced only when the
// user agrees. A file is written whole (through a temporary file beside it) or not at all.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/scrolllist.h"

// An entry of the service's answer that offers a procedure.
struct ProcedureOffer {
    std::string shortName;    // the file name it is stored under
    std::string address;      // host and path, without the scheme
    std::string description;
    std::string categories;
    std::string sha256;       // of the file's bytes, in hexadecimal
};

// The entries of an answer (a Root element whose File children are the entries) whose
// Procedure text is "TRUE", in document order; false when the text is not XML. An answer
// without Root offers nothing.
bool ParseProcedureOffers(const std::string& text, std::vector<ProcedureOffer>& offers);
// The file name of a Short text: its last part after "/", ":" or "\"; empty (refused)
// for an absolute path, a path through "..", or a last part that is empty, "." or "..".
std::string ProcedureFileName(const std::string& shortName);
// The folder and the file name joined: no separator added after a folder that ends in
// "/", ":" or "\".
std::string ProcedureTargetPath(const std::string& folder, const std::string& name);
// The HTTPS address of an entry's Long text on the update host; empty when it names
// another host or another scheme.
std::string ProcedureAddress(const std::string& longText, const std::string& host);
// Whether a host setting is a host name or address with an optional port.
bool IsUpdateHost(const std::string& host);
// The service's address for this version (the version number times 100).
std::string UpdateServiceAddress(const std::string& host);
// The SHA-256 of bytes, in lower-case hexadecimal.
std::string Sha256Hex(const std::string& bytes);

struct UpdateSettings {
    std::string host;    // UPDATEHOST
    std::string caFile;  // UPDATECA: certificates to check the server with (empty: the system's)
};
UpdateSettings UpdateSettingsFromPreferences();

// Fetches a page over HTTPS (no redirection, at most limit bytes): false with the reason.
bool FetchOverHttps(const std::string& address, const UpdateSettings& settings, std::size_t limit, std::string& body,
                    std::string& reason);

// Downloads one offer into a folder: true when the file was stored; otherwise message
// tells why (nothing changed). replace is asked before an existing file is replaced.
bool DownloadProcedure(const ProcedureOffer& offer, const std::string& folder, const UpdateSettings& settings,
                       const std::function<bool(const std::string& path)>& replace, std::string& message);

// The dialog's list: "Name\tDescription" lines, several selected with Shift and Ctrl.
class ProcedureSelectList : public DialogSelectList {
public:
    ProcedureSelectList(EList* list, const std::vector<ProcedureOffer>& offers);
    std::string FormatItem(std::uint64_t value) override;
    void GetHeaderText(std::string& text) override { text = "Name\tDescription"; }

private:
    const std::vector<ProcedureOffer>& offers_;
};

class ProcUpdaterClass : public EDialog {
public:
    ProcUpdaterClass(std::vector<ProcedureOffer> offers, UpdateSettings settings);
    // No item accepts the dialog: Update downloads and the dialog stays.
    int OkItem() override { return -1; }
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    // Downloads the selected offers into the chosen folder; the number stored.
    int DownloadSelected();
    const std::vector<ProcedureOffer>& Offers() const { return offers_; }
    EList& Entries() { return entries_; }

private:
    std::vector<ProcedureOffer> offers_;
    UpdateSettings settings_;
    EList entries_;
    ProcedureSelectList list_;
};

// The dialog's table (its fields by name).
const dlg::DialogTable& ProcUpdateTable();

// The menu command.
void RunProcedureUpdater();
