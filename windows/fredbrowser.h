// The FRED browsers: Data > FRED(online) walks the service's category tree. A category
// window lists the categories of one level; opening one of them (double click or Enter)
// opens a window on its series, when it has any, and a category window on its
// subcategories, when it has any. The series window is a read-only data list: its series
// are copied out by dragging them into a data-file window, exported, opened in an editor
// or shown in the quick views, and their values are fetched from the service whenever the
// list needs them.
//
// The service's address is the preference FREDURL (the service's own when empty) and its
// access key the preference FRED, as for DATA(FORMAT=FRED). The key travels only in the requests: no text shown, no alert
// and no window title holds it. The answers are read line by line, each line searched for
// the element and attributes wanted without regard to case.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "windows/datafiledoc.h"
#include "framework/linedoc.h"

// ---- the service's answers ----

// The lines of a page: cut at line feeds, carriage returns dropped, a line longer than
// 4095 characters cut there and continued as the next line.
std::vector<std::string> FredPageLines(const std::string& body);
// The value of the attribute " name=" in a line (the name found without regard to case),
// quoted with double quotes or apostrophes, its five named entities replaced, cut to limit
// characters; false when the line has no such attribute.
bool FredAttribute(const std::string& line, const char* name, std::size_t limit, std::string& value);

struct FredCategory {
    std::string name;      // up to 59 characters
    std::string id;        // up to 9
    std::string parentId;  // up to 9
};
// The categories of a page, in order; false when it has none.
bool ReadFredCategories(const std::string& body, std::vector<FredCategory>& categories);
// The series of a page as list entries: the series id as the name, the title as the first
// comment line, the calendar from the short frequency and the first observation, the count
// from the last observation under that calendar. Unknown frequencies are undated.
std::vector<DataEntry> ReadFredSeriesList(const std::string& body);
// The n values of an entry from a page of its observations: missing where the page has
// none, where the value is no number (the service writes "." for a missing one), and
// observations dated outside entries 1 to n are passed over.
std::vector<double> ReadFredObservations(const std::string& body, const DataEntry& entry, std::int64_t n);

// The page of a request ("/fred/category/children" and the like) with the query key and
// id, and the access key; false after an alert: the numbered error of bad settings,
// "Connection to Internet Not Available" or "Can't Open Page %s" with the address shown
// without the access key. The request runs on the interpreter thread; the caller waits.
bool FetchFredPage(const char* path, const char* query, const std::string& id, std::string& body);
// The children of a category (false when none came), and the series of a category.
bool FetchFredCategories(const std::string& id, std::vector<FredCategory>& categories);
std::vector<DataEntry> FetchFredSeries(const std::string& id);

// ---- the windows ----

// One level of the category tree, a line a category. A window is made only for a level
// that has categories, and a series window only for series that came: opening a line
// reads both answers before any window shows.
class FREDCategoryBrowser : public EListDocument {
public:
    FREDCategoryBrowser();
    // Reads the children of a category; false (the list as it was) when none came.
    bool LoadCategories(const std::string& id);
    void SetCategories(std::vector<FredCategory> categories);
    const std::vector<FredCategory>& Categories() const { return categories_; }
    std::string FormatItem(std::uint64_t value) override;
    // Opens the category of the line: its series window and its subcategories' window,
    // each when it has rows.
    void OpenLine(std::int64_t line) override;
    int CanCopy() override { return 0; }

private:
    std::vector<FredCategory> categories_;
};

// The series of one category, read once when the window is made; read-only.
class FREDSeriesBrowser : public VoskDataFileDocument {
public:
    // The window on the series read for the category (ReloadEntries reads them anew).
    FREDSeriesBrowser(std::string categoryId, std::vector<DataEntry> entries);
    const std::string& CategoryId() const { return categoryId_; }
    // Reads the category's series again into the list; how many.
    std::int64_t ReloadEntries();

    void OnOpen() override {}
    int Save() override { return 0; }
    int SaveAs() override { return 0; }
    void Copy() override {}
    void Paste() override {}
    int CanCopy() override { return 0; }
    int Merge() override { return 0; }
    // As the data list's, with Save and Save As grey: the series stay the service's.
    void UpdateEditMenu() override;

protected:
    std::vector<double> ReadSourceValues(const DataEntry& entry, std::int64_t n) override;

private:
    void SetSeries(std::vector<DataEntry> entries);
    std::string categoryId_;
};

// Data > FRED(online): the root category's window "FRED - Main Categories", made active;
// none when no category came (the fetch has said why). The window, or null.
FREDCategoryBrowser* OpenFredBrowser();
