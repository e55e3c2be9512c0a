/*
 * Reads the category tree and the series of the FRED service over HTTP and shows them in list
 * windows. Requests go through FetchFredPage, which waits for the interpreter thread; the body
 * that comes back is cut into lines, and each line is searched for one element and its attributes
 * rather than parsed as XML. Opening a category line fetches its series and its children and makes
 * a window for each answer that has rows. Series windows hold only names, titles and calendars:
 * the observations are fetched when ReadSourceValues is called.
 */
#include "windows/fredbrowser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/interpreter.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "formats/fred.h"
#include "formats/reader.h"
#include "framework/application.h"

namespace {

constexpr std::size_t kLongestLine = 4095;

// The place of what in text without regard to case, or npos.
std::size_t FindNoCase(const std::string& text, const char* what) {
    const std::size_t n = std::strlen(what);
    // An empty search text counts as not found, and a text shorter than the search text cannot
    // hold it.
    if (n == 0 || text.size() < n) return std::string::npos;
    for (std::size_t i = 0; i + n <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, what, n) == 0) return i;
    return std::string::npos;
}

// The text with &amp; &lt; &gt; &quot; and &apos; replaced.
std::string ReplaceEntities(const std::string& text) {
    static const struct {
        const char* entity;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass from left to right, and a replaced character is not looked at again: &amp;lt;
    // becomes &lt; and goes no further. An ampersand that begins none of the five names is copied
    // as it stands.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&')
            for (const auto& e : kNamed)
                if (text.compare(i, std::strlen(e.entity), e.entity) == 0) {
                    out.push_back(e.c);
                    i += std::strlen(e.entity);
                    replaced = true;
                    break;
                }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

// The line from the element's opening text on (empty without it): its attributes are
// searched there, never in what is left of an element before it.
std::string FromElement(const std::string& line, const char* opening) {
    // The openings passed in end with a space, so the search for a category element does not stop
    // at the enclosing categories element. Only the first match in a line is used.
    const std::size_t at = FindNoCase(line, opening);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// A missing attribute and an empty one both come back as an empty text; FredAttribute tells them
// apart.
std::string Attribute(const std::string& line, const char* name, std::size_t limit) {
    std::string value;
    FredAttribute(line, name, limit, value);
    return value;
}

}  // namespace

// ---- the service's answers ----

std::vector<std::string> FredPageLines(const std::string& body) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : body) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        // Tested before the character is added, so a line of exactly 4095 characters ended by a
        // line feed stays one line, and only a 4096th character starts another.
        if (line.size() == kLongestLine) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line.push_back(c);
    }
    // A last line without a line feed still counts, but a body ending in one adds no empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

bool FredAttribute(const std::string& line, const char* name, std::size_t limit, std::string& value) {
    // The leading space keeps a search for id from matching the end of parent_id.
    const std::string wanted = std::string(" ") + name + "=";
    const std::size_t at = FindNoCase(line, wanted.c_str());
    value.clear();
    if (at == std::string::npos) return false;
    std::size_t p = at + wanted.size();
    // An attribute without a quoted value is present but empty, so the answer is still true.
    if (p >= line.size() || (line[p] != '"' && line[p] != '\'')) return true;
    const char quote = line[p++];
    const std::size_t close = line.find(quote, p);
    // Without a closing quote the value runs to the end of the line. Entities are replaced before
    // the cut to limit, so the limit counts the characters shown and no entity is cut in half.
    value = ReplaceEntities(line.substr(p, close == std::string::npos ? std::string::npos : close - p));
    if (value.size() > limit) value.resize(limit);
    return true;
}

bool ReadFredCategories(const std::string& body, std::vector<FredCategory>& categories) {
    bool any = false;
    for (const std::string& page : FredPageLines(body)) {
        const std::string line = FromElement(page, "<category ");
        if (line.empty()) continue;
        // The caller's list is cleared only when the first category turns up, so a page without
        // any leaves it as it was.
        if (!any) categories.clear();
        any = true;
        categories.push_back({Attribute(line, "name", 59), Attribute(line, "id", 9), Attribute(line, "parent_id", 9)});
    }
    return any;
}

std::vector<DataEntry> ReadFredSeriesList(const std::string& body) {
    std::vector<DataEntry> entries;
    for (const std::string& page : FredPageLines(body)) {
        const std::string line = FromElement(page, "<series ");
        if (line.empty()) continue;
        DataEntry e;
        e.name = Attribute(line, "id", 31);
        e.comment1 = Attribute(line, "title", 80);
        e.commentCount = 1;
        const std::string letter = Attribute(line, "frequency_short", 8);
        int type = 0, frequency = 1;
        int y0, m0, d0, y1, m1, d1;
        // A series is dated only if its frequency letter is known and its first date can be read;
        // failing either, it takes the undated calendar below.
        const bool dated = !letter.empty() && FredCalendarOfLetter(letter[0], type, frequency);
        if (dated && ParseIsoDate(Attribute(line, "observation_start", 16), y0, m0, d0)) {
            e.calendar = CalendarStartingOn(type, frequency, y0, m0, d0);
        } else {
            // Undated: entries counted from 1.
            e.calendar = CalendarInfo{};
            e.calendar.type = kCalUndated;
            e.calendar.frequency = 1;
            e.calendar.startYear = 1900;
            e.calendar.startPeriod = 1;
            e.calendar.startDay = 1;
            e.calendar.base = 1;
            e.calendar.panelKind = kPanelNone;
        }
        e.count = 0;
        // The count is the entry number of the last observation in the calendar just set, so the
        // calendar must come first. An undated series, an unreadable end date or an end before the
        // start leaves 0.
        if (e.calendar.type != kCalUndated && ParseIsoDate(Attribute(line, "observation_end", 16), y1, m1, d1))
            e.count = std::max<std::int64_t>(EntryOfDate(e.calendar, y1, m1, d1), 0);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<double> ReadFredObservations(const std::string& body, const DataEntry& entry, std::int64_t n) {
    // All values begin as missing and only good observations overwrite them, so gaps in the page
    // need no handling of their own. A negative n gives an empty result.
    std::vector<double> values(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
    for (const std::string& page : FredPageLines(body)) {
        const std::string line = FromElement(page, "<observation ");
        if (line.empty()) continue;
        int y, m, d;
        if (!ParseIsoDate(Attribute(line, "date", 16), y, m, d)) continue;
        const std::int64_t at = EntryOfDate(entry.calendar, y, m, d);
        // Entries count from 1 and the vector from 0, so entry 1 goes to values[0]. The test
        // against n keeps the write inside the vector.
        if (at < 1 || at > n || at > entry.count) continue;
        const std::string text = Attribute(line, "value", 29);
        char* end = nullptr;
        const double x = std::strtod(text.c_str(), &end);
        // The number must use up the whole text: "12.5" is taken, while "." stops at its first
        // character and stays missing. An empty text needs its own test, since strtod would end at
        // its closing null and look complete.
        if (!text.empty() && end && *end == '\0' && IsValidValue(x)) values[static_cast<std::size_t>(at - 1)] = x;
    }
    return values;
}

bool FetchFredPage(const char* path, const char* query, const std::string& id, std::string& body) {
    body.clear();
    bool fetched = false, ran = false;
    // The lambdas fill locals of this function by reference, which holds only because the call
    // waits for them to finish.
    RunOnInterpreterAndWait([&] {
        ran = RunReportingByAlert([&] {
            std::string address, key;
            const int problem = FredServiceSettings(address, key);
            if (problem == Msg::FredServiceAddressNotHttps.number)
                RaiseErrorHere(Msg::FredServiceAddressNotHttps, address.c_str());
            // Any other nonzero problem is reported as a missing access key.
            if (problem) RaiseErrorHere(Msg::NoFredAccessKey);
            // The address is first built without the key, and that form is what ReadHttpPage gets
            // as the text to show; the key is added only to the address requested.
            const std::string shown = address + path + "?" + query + "=" + PercentEncode(id);
            long status = 0;
            fetched = ReadHttpPage(shown + "&api_key=" + key, shown, body, status) == 1;
        });
    });
    return ran && fetched;
}

bool FetchFredCategories(const std::string& id, std::vector<FredCategory>& categories) {
    std::string page;
    return FetchFredPage("/fred/category/children", "category_id", id, page) && ReadFredCategories(page, categories);
}

std::vector<DataEntry> FetchFredSeries(const std::string& id) {
    std::string page;
    if (!FetchFredPage("/fred/category/series", "category_id", id, page)) return {};
    return ReadFredSeriesList(page);
}

// ---- the category windows ----

FREDCategoryBrowser::FREDCategoryBrowser() : EListDocument(kListSelection | kListDoubleClicks) {
    readOnly = 1;
}

bool FREDCategoryBrowser::LoadCategories(const std::string& id) {
    // Works on a copy, so a failed fetch leaves both the categories and the lines on screen alone.
    std::vector<FredCategory> categories = categories_;
    if (!FetchFredCategories(id, categories)) return false;
    SetCategories(std::move(categories));
    return true;
}

void FREDCategoryBrowser::SetCategories(std::vector<FredCategory> categories) {
    categories_ = std::move(categories);
    list.entries.clear();
    list.count = 0;
    list.selectedCount = 0;
    // Each line's value is its category's position counted from 1, which FormatItem and OpenLine
    // turn back into an index with value - 1.
    for (std::size_t i = 0; i < categories_.size(); ++i) list.AddUnique(i + 1);
    RefreshLines();
}

std::string FREDCategoryBrowser::FormatItem(std::uint64_t value) {
    return value >= 1 && value <= categories_.size() ? categories_[value - 1].name : "";
}

void FREDCategoryBrowser::OpenLine(std::int64_t line) {
    if (line < 0 || line >= list.count) return;
    const std::uint64_t value = list.entries[static_cast<std::size_t>(line)].value;
    if (value < 1 || value > categories_.size()) return;
    // Taken as a copy, so the id and name hold through both fetches even if categories_ is
    // replaced meanwhile.
    const FredCategory category = categories_[value - 1];
    // Both answers are read first: a window is made only for what has rows.
    std::vector<DataEntry> series = FetchFredSeries(category.id);
    std::vector<FredCategory> children;
    const bool hasChildren = FetchFredCategories(category.id, children);
    // Names are cut to 59 characters when read, so the longest title, 24 characters of prefix and
    // the name, fits.
    char title[128];
    if (!series.empty()) {
        auto* window = new FREDSeriesBrowser(category.id, std::move(series));
        std::snprintf(title, sizeof title, "FRED - Series from %s", category.name.c_str());
        window->SetTitle(title);
        window->BringToFront();
    }
    // The subcategories come second, so their window ends up in front when both are opened.
    if (hasChildren) {
        auto* window = new FREDCategoryBrowser;
        window->SetCategories(std::move(children));
        std::snprintf(title, sizeof title, "FRED - Subcategories of %s", category.name.c_str());
        window->SetTitle(title);
        window->BringToFront();
    }
}

FREDCategoryBrowser* OpenFredBrowser() {
    std::vector<FredCategory> root;
    // The root is fetched before any window is made, so a failure leaves nothing to take down.
    if (!FetchFredCategories("0", root)) return nullptr;
    auto* browser = new FREDCategoryBrowser;
    browser->SetCategories(std::move(root));
    browser->SetTitle("FRED - Main Categories");
    browser->BringToFront();
    return browser;
}

// ---- the series windows ----

FREDSeriesBrowser::FREDSeriesBrowser(std::string categoryId, std::vector<DataEntry> entries)
    : categoryId_(std::move(categoryId)) {
    SetReadOnly(1);
    SetSeries(std::move(entries));
}

// When the fetch brings nothing, the list is emptied and the answer is 0; the old series are not
// kept.
std::int64_t FREDSeriesBrowser::ReloadEntries() {
    SetSeries(FetchFredSeries(categoryId_));
    return List().RowCount();
}

void FREDSeriesBrowser::SetSeries(std::vector<DataEntry> entries) {
    SetEntries({});
    for (DataEntry& e : entries) List().AppendEntry(std::move(e), kEntryNew, 0);
    // Cleared after the appends, since rows read from the service are not edits by the user.
    List().modified = false;
    Refilter();
}

void FREDSeriesBrowser::UpdateEditMenu() {
    // The base class sets the menu first; in the other order its settings could undo the greying
    // below.
    VoskDataFileDocument::UpdateEditMenu();
    if (EApplication* app = EApplication::Instance())
        for (const int command : {Cmd::Save, Cmd::SaveAs}) app->SetMenuItem(command, 0, nullptr, -1);
}

// The result has n values on every path: without a request when n is not positive, and all missing
// when the fetch fails.
std::vector<double> FREDSeriesBrowser::ReadSourceValues(const DataEntry& entry, std::int64_t n) {
    std::string page;
    if (n <= 0 || !FetchFredPage("/fred/series/observations", "series_id", entry.name, page))
        return std::vector<double>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
    return ReadFredObservations(page, entry, n);
}
