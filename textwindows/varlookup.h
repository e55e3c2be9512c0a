// The identifier lookups of the View menu: "Standard Variables" over the system's
// reserved variables by category, and "User Variables" over the user's own symbols by
// kind. A picked name is shown with its description or a note on its value, and Paste
// inserts the bare name at the caret of the input window. Also the list of unit-root test
// procedures that the unit-root wizard narrows by their characteristics.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/scrolllist.h"

struct SymbolEntry;

// A reserved variable's help: its category mask (bit k - 1 for category k) and a description.
struct ReservedVariableHelp {
    const char* name;
    std::uint64_t categories;
    const char* description;
};
// The reserved variables in their table order.
const std::vector<ReservedVariableHelp>& ReservedVariableHelpTable();
// The categories of the standard lookup ("All" first) and the kinds of the user lookup.
const std::vector<const char*>& ReservedCategoryNames();
const std::vector<const char*>& UserVariableKindNames();

// A name of a lookup: its text, the mask of the categories it is listed under, and what
// the lines below the lists show for it.
struct LookupName {
    std::string name;
    std::uint64_t mask = 0;
    std::string description;
};
// Compares names byte by byte after one leading "%" (every leading "%" with everyPercent).
int CompareLookupNames(const char* a, const char* b, bool everyPercent);
// The lookup's names, sorted.
std::vector<LookupName> ReservedVariableNames();
// The global symbols the user made (the system mark clear), with the mask of their kind
// and the note on their value, sorted.
std::vector<LookupName> UserVariableNames();
// The kind mask and the note of a symbol in the user lookup.
std::uint64_t UserVariableMask(const SymbolEntry& entry);
std::string UserVariableNote(const SymbolEntry& entry);

// The name list: positions in the names (plus one); typed letters move to the first name
// not below them.
class IdentifierNameSelectList : public DialogSelectList {
public:
    IdentifierNameSelectList(EList* list, const std::vector<LookupName>& names, bool everyPercent);
    std::string FormatItem(std::uint64_t value) override;
    int HandleKey(int message, int key, int isKeyDown) override;

private:
    const std::vector<LookupName>& names_;
    bool everyPercent_;
};

// "Identifier Lookup" over names with their categories.
class IdentifierPickDialogClass : public EDialog {
public:
    IdentifierPickDialogClass(std::vector<LookupName> names, const std::vector<const char*>& categories, bool everyPercent);
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    void OnClose() override;
    // The names of a category mask (0: all) in the name list.
    void FillNames(std::uint64_t mask);
    const std::vector<LookupName>& Names() const { return names_; }
    // What Paste took (empty when cancelled or nothing was picked).
    std::string pasted;

private:
    const LookupName* Chosen();
    std::vector<LookupName> names_;
    const std::vector<const char*>& categoryNames_;
    EList categories_, entries_;
    class CategoryList : public DialogSelectList {
    public:
        CategoryList(EList* list, const std::vector<const char*>& names) : DialogSelectList(kListEscapeToOwner, list), names_(names) {}
        std::string FormatItem(std::uint64_t value) override {
            return value >= 1 && value <= names_.size() ? names_[value - 1] : "";
        }

    private:
        const std::vector<const char*>& names_;
    } categoryList_;
    IdentifierNameSelectList nameList_;
};

// The template of both lookups.
const plat::DialogTemplate& IdentifierPickTemplate();
// View > Standard Variables and View > User Variables: the lookup, then the name inserted
// at the caret of the input window (no line break, not run). Return what was pasted.
std::string RunStandardVariablesDialog();
std::string RunUserVariablesDialog();
// Whether the lookups are offered: in ready mode, with an input window that runs no lines.
bool VariableLookupsOffered();

// A unit-root test procedure: what the list shows, the procedure the wizard calls,
// whether a lag selection method applies, its three characteristics (null hypothesis 1
// unit root, 2 stationarity; test type 1 Wald, 2 LM, 3 fluctuation; breaks 1 none, 2 one
// or more) and its deterministic choices.
struct UnitRootProcedure {
    const char* display;
    const char* procedure;
    bool lagSelection;
    int nullHypothesis, testType, breaks;
    std::vector<int> deterministic;
};
const std::vector<UnitRootProcedure>& UnitRootProcedures();

// The list of unit-root procedures (entry values: row + 1), narrowed by characteristics.
class UnitRootSelectList : public DialogSelectList {
public:
    UnitRootSelectList();
    std::string FormatItem(std::uint64_t value) override;
    // Keeps the rows whose characteristics match (0 matches any); the selected row stays
    // selected when it passes. The number of rows listed.
    int Filter(int nullHypothesis, int testType, int breaks);
    // The selected row, -1 for none.
    int SelectedRow();
    void SelectRow(int row);

private:
    void Fill(int nullHypothesis, int testType, int breaks);
    EList rows_;
};
