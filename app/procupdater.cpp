/*
 * Fetches a list of procedure files from the update host, lets the user select some and stores
 * them in a chosen folder. RunProcedureUpdater reads the settings, gets the list through
 * FetchOverHttps, has ParseProcedureOffers turn it into offers and opens ProcUpdaterClass on them.
 * Its Update button passes the selected offers one by one to DownloadProcedure, which writes a
 * file only when its name, address and checksum pass. Failures travel back as texts and are shown
 * as alerts by the callers.
 */
#include "app/procupdater.h"

#include <QCryptographicHash>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <tinyxml.h>
#include <unistd.h>

#include "app/preferences.h"
#include "core/files.h"
#include "core/uicallbacks.h"
#include "framework/dialogtable.h"
#include "formats/servicelibs.h"

namespace {

// An answer is a short list; a procedure file a program text.
constexpr std::size_t kAnswerLimit = 100000;
constexpr std::size_t kFileLimit = 16 * 1024 * 1024;
// Declared long because libcurl's setopt is variadic and reads these options as a long. The
// request limit covers the whole transfer, connecting included.
constexpr long kConnectSeconds = 15;
constexpr long kRequestSeconds = 120;
constexpr std::size_t kTextLimit = 255;

enum ProcUpdateItem { kOffers = 4, kTarget = 6 };

// A missing child and an empty one both give an empty text, so callers cannot tell them apart; a
// longer text is cut to 255 bytes.
std::string ChildText(const TiXmlElement* entry, const char* name) {
    const TiXmlElement* e = entry->FirstChildElement(name);
    const char* text = e ? e->GetText() : nullptr;
    std::string s = text ? text : "";
    if (s.size() > kTextLimit) s.resize(kTextLimit);
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsSha256Text(const std::string& s) {
    if (s.size() != 64) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// What Gather fills while a transfer runs. The flag tells a stop at the limit from other failures,
// as libcurl itself reports just a write error for it.
struct Received {
    std::string* body;
    std::size_t limit;
    bool tooLong = false;
};

// The write callback of libcurl, called for each piece received; a return other than the piece's
// size ends the transfer. With a limit of 100000 and 99000 bytes held, a piece of 1000 still fits,
// while one of 1001 stops it with nothing of the piece appended.
std::size_t Gather(char* data, std::size_t size, std::size_t count, void* context) {
    auto* r = static_cast<Received*>(context);
    const std::size_t n = size * count;
    if (r->body->size() + n > r->limit) {
        r->tooLong = true;
        return 0;  // ends the transfer
    }
    r->body->append(data, n);
    return n;
}

bool FileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

// Returns false just for text that TinyXML cannot parse; an answer without a Root element counts
// as a list of no offers. Missing children leave empty texts, and DownloadProcedure later refuses
// an offer without name, address or checksum.
bool ParseProcedureOffers(const std::string& text, std::vector<ProcedureOffer>& offers) {
    offers.clear();
    // Line ends as LF only.
    std::string normal;
    normal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normal += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normal += text[i];
        }
    }
    TiXmlDocument document;
    document.Parse(normal.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    const TiXmlElement* root = nullptr;
    for (const TiXmlNode* n = document.FirstChild(); n && !root; n = n->NextSibling())
        if (const TiXmlElement* e = n->ToElement(); e && std::strcmp(e->Value(), "Root") == 0) root = e;
    if (!root) return true;
    // The first File child and every element after it are entries.
    const TiXmlElement* first = root->FirstChildElement("File");
    for (const TiXmlElement* entry = first; entry; entry = entry->NextSiblingElement()) {
        if (ChildText(entry, "Procedure") != "TRUE") continue;
        ProcedureOffer offer;
        offer.shortName = ChildText(entry, "Short");
        offer.address = ChildText(entry, "Long");
        offer.description = ChildText(entry, "Description");
        offer.categories = ChildText(entry, "Categories");
        offer.sha256 = Lower(ChildText(entry, "Sha256"));
        offers.push_back(std::move(offer));
    }
    return true;
}

// Gives the last part of the offered name, or an empty text to refuse it: lib/a.src gives a.src,
// while /a.src, C:a.src, lib/../a.src and lib/ give nothing.
std::string ProcedureFileName(const std::string& shortName) {
    if (shortName.empty() || shortName[0] == '/' || shortName[0] == '\\') return {};
    if (shortName.size() >= 2 && shortName[1] == ':' &&
        ((shortName[0] >= 'A' && shortName[0] <= 'Z') || (shortName[0] >= 'a' && shortName[0] <= 'z')))
        return {};
    // No part of the path may climb out, and the name holds no control characters.
    std::string part;
    // Runs one step past the end, where an assumed slash closes the last part for the test against
    // two dots; the part is not cleared there, as it is the result.
    for (std::size_t i = 0; i <= shortName.size(); ++i) {
        const char c = i < shortName.size() ? shortName[i] : '/';
        if (c == '/' || c == ':' || c == '\\') {
            if (part == "..") return {};
            if (i < shortName.size()) part.clear();
            continue;
        }
        // The cast keeps bytes above 127, as UTF-8 has them, from counting as negative and so as
        // control characters.
        if (static_cast<unsigned char>(c) < 32 || c == 127) return {};
        part += c;
    }
    if (part.empty() || part == "." || part == "..") return {};
    return part;
}

std::string ProcedureTargetPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == ':' || last == '\\' ? folder + name : folder + "/" + name;
}

// Letters, digits, dots, hyphens and the colon of a port pass; a slash, @ or ? does not, so the
// host cannot bring a path or a user name into the addresses built from it.
bool IsUpdateHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == ':'))
            return false;
    return host.front() != '.' && host.front() != '-' && host.front() != ':';
}

// Gives an https address on the update host, or an empty text. The part before the first slash
// must equal the whole host, port included, with case ignored: for the host upd, UPD/a.src passes,
// upd.x/a.src and upd:8443/a.src do not. A text without a scheme gets https; another scheme is
// refused.
std::string ProcedureAddress(const std::string& longText, const std::string& host) {
    std::string rest = longText;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string::npos) {
        if (Lower(rest.substr(0, scheme)) != "https") return {};
        rest.erase(0, scheme + 3);
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return {};
    if (Lower(rest.substr(0, slash)) != Lower(host)) return {};
    for (const char c : rest)
        if (static_cast<unsigned char>(c) <= 32 || c == 127) return {};
    return "https://" + rest;
}

std::string UpdateServiceAddress(const std::string& host) {
    // The version number times 100: 0.1 asks for 10.
    const std::string version = VOSK_VERSION;
    // Keeps the part before a second dot: 1.25.3 gives 1.25, asked for as 125. With fewer dots
    // npos makes substr take the whole text.
    const std::size_t second = version.find('.', version.find('.') + 1);
    const double number = std::strtod(version.substr(0, second).c_str(), nullptr);
    char query[64];
    // Rounded, as the product can fall just short: 0.29 * 100 is 28.999... in a double and would
    // be cut to 28.
    std::snprintf(query, sizeof query, "?Version=%ld", std::lround(number * 100));
    return "https://" + host + "/cgi-bin/procupdater.cgi" + query;
}

std::string Sha256Hex(const std::string& bytes) {
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                       QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

UpdateSettings UpdateSettingsFromPreferences() {
    UpdateSettings s;
    std::lock_guard lock(PreferencesMutex());
    if (const std::string* host = PreferenceStore().Find("UPDATEHOST")) s.host = *host;
    if (const std::string* ca = PreferenceStore().Find("UPDATECA")) s.caFile = *ca;
    return s;
}

bool FetchOverHttps(const std::string& address, const UpdateSettings& settings, std::size_t limit, std::string& body,
                    std::string& reason) {
    body.clear();
    const CurlLibrary* library = Curl();
    CURL* curl = library ? library->easyInit() : nullptr;
    if (!curl) {
        reason = "Connection to Internet Not Available";
        return false;
    }
    Received received{&body, limit};
    library->easySetopt(curl, CURLOPT_URL, address.c_str());
    library->easySetopt(curl, CURLOPT_USERAGENT, "Vosk");
    library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect could lead to another host than the one ProcedureAddress checked, so none is
    // followed.
    library->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    library->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    library->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) library->easySetopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    // Turns an HTTP status of 400 or more into an error; otherwise the server's error page would
    // be taken for the answer.
    library->easySetopt(curl, CURLOPT_FAILONERROR, 1L);
    library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    library->easySetopt(curl, CURLOPT_TIMEOUT, kRequestSeconds);
    library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Refuses a transfer whose announced size is over the limit; Gather stops those that announce
    // none.
    library->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    library->easySetopt(curl, CURLOPT_WRITEFUNCTION, Gather);
    library->easySetopt(curl, CURLOPT_WRITEDATA, &received);
    const CURLcode result = library->easyPerform(curl);
    library->easyCleanup(curl);
    if (result == CURLE_OK) return true;
    body.clear();
    reason = received.tooLong || result == CURLE_FILESIZE_EXCEEDED ? "Page too long: " + address
                                                                    : "Can't Open Page " + address;
    return false;
}

// The name, the address and the form of the checksum are checked before the network is used, and
// the digest before the disk is touched. On false, message says why; on true it is empty.
bool DownloadProcedure(const ProcedureOffer& offer, const std::string& folder, const UpdateSettings& settings,
                       const std::function<bool(const std::string& path)>& replace, std::string& message) {
    const std::string name = ProcedureFileName(offer.shortName);
    if (name.empty()) {
        message = "Refused file name " + offer.shortName;
        return false;
    }
    const std::string address = ProcedureAddress(offer.address, settings.host);
    if (address.empty()) {
        message = "Refused address " + offer.address + " (not on the update host)";
        return false;
    }
    if (!IsSha256Text(offer.sha256)) {
        message = "No checksum for " + name + ": not stored";
        return false;
    }
    std::string bytes, reason;
    if (!FetchOverHttps(address, settings, kFileLimit, bytes, reason)) {
        message = reason;
        return false;
    }
    if (Sha256Hex(bytes) != Lower(offer.sha256)) {
        message = "Checksum mismatch for " + name + ": not stored";
        return false;
    }
    const std::string path = ProcedureTargetPath(folder, name);
    // Asked after the checksum has matched, so the user decides just about a file that is ready to
    // be stored; a refusal leaves the old one.
    if (FileExists(path) && !replace(path)) {
        message = name + " kept as it was";
        return false;
    }
    if (!ReplaceFileContents(path.c_str(), bytes.data(), bytes.size())) {
        message = "Can't write " + path + ": " + LastFileErrorText();
        return false;
    }
    message.clear();
    return true;
}

// ---- the dialog ----

ProcedureSelectList::ProcedureSelectList(EList* list, const std::vector<ProcedureOffer>& offers)
    : DialogSelectList(kListSelection, list), offers_(offers) {
    AddStop('m', 18, 0);
    AddStop('m', 80, 0);
}

std::string ProcedureSelectList::FormatItem(std::uint64_t value) {
    if (value < 1 || value > offers_.size()) return {};
    const ProcedureOffer& o = offers_[value - 1];
    return o.shortName + "\t" + o.description;
}

const dlg::DialogTable& ProcUpdateTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Procedure Updates",
        {{1, Kind::Button, "Update", "update"},
         {2, Kind::Button, "Exit", "exit"},
         {kOffers, Kind::List, "Select Procedures", "offers", dlg::Width(400), dlg::Height(140)},
         {kTarget, Kind::Drop, "Target Directory", "target", dlg::Place::LabelBeside, dlg::Width(200)}});
    return t;
}

ProcUpdaterClass::ProcUpdaterClass(std::vector<ProcedureOffer> offers, UpdateSettings settings)
    : EDialog(ProcUpdateTable()),
      offers_(std::move(offers)),
      settings_(std::move(settings)),
      list_(&entries_, offers_) {
    // The entries are the places in offers_ plus 1, because 0 marks the end of the selection in
    // DownloadSelected.
    for (std::size_t i = 0; i < offers_.size(); ++i) entries_.AddUnique(i + 1);
}

// The folders are copied under the lock and the drop list is filled after its release. The single
// search folder stands in when searchList is empty; with both empty no folder is added.
void ProcUpdaterClass::OnInit() {
    AttachSelectList(kOffers, &list_);
    list_.ResetContents();
    std::vector<std::string> folders;
    {
        std::lock_guard lock(PreferencesMutex());
        folders = ThePreferences().searchList;
        if (folders.empty() && !ThePreferences().search.empty()) folders.push_back(ThePreferences().search);
    }
    for (const std::string& folder : folders) AddComboEntry(kTarget, folder);
    FocusItem(kOffers);
}

// Returns how many files were stored. A procedure that fails raises its alert, and the loop goes
// on with the next.
int ProcUpdaterClass::DownloadSelected() {
    std::vector<const ProcedureOffer*> chosen;
    for (std::uint64_t v = entries_.FirstSelected(); v != 0; v = entries_.NextSelected())
        if (v <= offers_.size()) chosen.push_back(&offers_[v - 1]);
    if (chosen.empty()) return 0;
    const std::string folder = ItemText(kTarget, 4096);
    // ProcedureTargetPath would turn an empty folder into a bare name, that is a file in the
    // current directory.
    if (folder.empty()) {
        UICallbacks().Alert("No target directory: add one to the procedure search path in the Preferences");
        return 0;
    }
    UICallbacks().ProgressBegin("Updating Procedures");
    int stored = 0;
    for (const ProcedureOffer* offer : chosen) {
        UICallbacks().ProgressMessage(offer->shortName.c_str());
        std::string message;
        const auto replace = [](const std::string& path) {
            return UICallbacks().AskYesNo(("Replace the existing file " + path + "?").c_str(), 0) == 1;
        };
        if (DownloadProcedure(*offer, folder, settings_, replace, message)) ++stored;
        else UICallbacks().Alert(message.c_str());
    }
    UICallbacks().ProgressEnd();
    return stored;
}

int ProcUpdaterClass::OnItemEvent(int item, int, int) {
    if (item == 1) DownloadSelected();
    return 1;
}

void RunProcedureUpdater() {
    UpdateSettings settings = UpdateSettingsFromPreferences();
    if (settings.host.empty()) {
        UICallbacks().Alert("Procedure updates are off: the preference UPDATEHOST names no update host");
        return;
    }
    if (!IsUpdateHost(settings.host)) {
        UICallbacks().Alert(("The preference UPDATEHOST is not a host name: " + settings.host).c_str());
        return;
    }
    UICallbacks().ProgressBegin("Checking for updates");
    std::string answer, reason;
    const bool fetched = FetchOverHttps(UpdateServiceAddress(settings.host), settings, kAnswerLimit, answer, reason);
    // Ended before the result is looked at, so the progress display closes after a failure too.
    UICallbacks().ProgressEnd();
    if (!fetched) {
        UICallbacks().Alert(reason.c_str());
        return;
    }
    std::vector<ProcedureOffer> offers;
    if (!ParseProcedureOffers(answer, offers)) {
        UICallbacks().Alert("The update service's answer could not be read");
        return;
    }
    ProcUpdaterClass dialog(std::move(offers), std::move(settings));
    dialog.RunModal();
}
