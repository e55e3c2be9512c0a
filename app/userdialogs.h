// The dialogs of the instructions that stop and ask: QUERY ("User Query", one answer
// checked by the interpreter), MENU with its CHOICE blocks ("Choose Action", one of at
// most 12 choices) and SELECT ("Selection", one or several entries of a list of at most
// 20 rows shown), and DBOX's dialogs of the program's own.
//
// They are called on the interpreter thread and run on the GUI thread while the
// interpreter waits: modal, owned by the frame, the output written so far flushed to the
// screen first. The check of a typed answer compiles and evaluates on the interpreter
// thread, which serves it while it waits; its complaints come as message boxes and the
// dialog stays open.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/itemlist.h"
#include "framework/scrolllist.h"
#include "framework/tableedit.h"
#include "instructions/dialoghooks.h"
#include "windows/cellpicks.h"

// QUERY's dialog.
int QueryDialogRun(const char* prompt, char* buffer, int hasInitial, QueryAcceptFn accept, void* context);
// MENU's dialog: a new menu, one choice more, and the menu shown with a default choice
// (from 1; 0 reads as 1): the choice taken on OK, 0 on Cancel.
void ModalMenuBegin(const char* prompt);
void ModalMenuAddChoice(const char* text);
int ModalMenuShow(int defaultChoice);
// SELECT's dialog.
int SelectItemRun(const char* prompt, const std::vector<SelectionRecord>& records, int multiple,
                  std::vector<std::int64_t>& picks);
// Gives the instructions these dialogs (their batch answers stay for batch runs).
void InstallInstructionDialogs();

// The dialog classes, for the tests that drive them.
class QueryDialogClass : public EDialog {
public:
    QueryDialogClass(int count, const plat::DialogTemplate& built, char* buffer, int hasInitial, QueryAcceptFn accept,
                     void* context)
        : EDialog(count, nullptr, &built), buffer_(buffer), hasInitial_(hasInitial), accept_(accept), context_(context) {}
    void OnInit() override;
    int Validate() override;

private:
    void Reselect();
    char* buffer_;
    int hasInitial_;
    QueryAcceptFn accept_;
    void* context_;
};

// The template of QUERY's dialog for a prompt (null: "Enter Information"), with the number
// of its items.
plat::DialogTemplate QueryDialogTemplate(const char* prompt, int& itemCount);
// MENU's and SELECT's templates.
plat::DialogTemplate MenuDialogTemplate(const std::string& prompt, const std::vector<std::string>& choices);
plat::DialogTemplate SelectDialogTemplate(const char* prompt, const std::vector<SelectionRecord>& records);

class ModalMenuClass : public EDialog {
public:
    ModalMenuClass(const plat::DialogTemplate& built, int choices, int marked)
        : EDialog(choices + 3, nullptr, &built), choices_(choices), marked(marked) {}
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;

private:
    int choices_;

public:
    // The choice marked now, from 0.
    int marked;
};

// The selection list: the entries point at the records, each shown by its text.
class SelectItemList : public DialogSelectList {
public:
    SelectItemList(unsigned flags, EList* list) : DialogSelectList(flags, list) {}
    std::string FormatItem(std::uint64_t value) override;
};

class SelectItemClass : public EDialog {
public:
    SelectItemClass(const plat::DialogTemplate& built, SelectItemList& list) : EDialog(4, nullptr, &built), list_(list) {}
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    void OnClose() override;
    // The record of the first selected entry when the dialog closed with OK (null: none).
    const SelectionRecord* chosen = nullptr;

private:
    SelectItemList& list_;
};

// ---- DBOX ----

struct DBoxDialog;
struct DBoxTable;
struct DBoxItemState;

// DBOX's dialog: runs it on the GUI thread while the interpreter serves its session.
int UserDBoxRun(DBoxDialog& dialog);
// Its template: OK and Cancel, then the items in order (item n + 3 for the nth item).
plat::DialogTemplate UserDBoxTemplate(const DBoxDialog& dialog);

// A matrix table of a user dialog: the numbers edited in place, or rows or cells selected
// (a click selects, Ctrl toggles, Shift extends a range of rows; Space toggles the
// current cell). It works on the values and the selection it was given.
class UserTable : public ETableEdit {
public:
    explicit UserTable(DBoxTable& table);
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int GetRowLabel(std::int64_t row, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t) override;
    int RowLabelWidth() override;
    int ValidateText(const std::string& text) override;
    void StoreText(const std::string& text) override;
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    int HandleKey(int message, int key, int isKeyDown) override;

    bool Selected(std::int64_t row, std::int64_t column) const;
    // The selection: the rows (whole-row mode), else row, column pairs row by row; from 0.
    std::vector<std::int64_t> Picks() const;
    // A gesture at a cell with the mouse keys held (kMouseControl, kMouseShift).
    void SelectAt(std::int64_t row, std::int64_t column, int keys);
    DBoxTable& table;

private:
    CellPicks picks_;
};

class UserDBoxClass : public EDialog {
public:
    UserDBoxClass(const plat::DialogTemplate& built, DBoxDialog& dialog);
    ~UserDBoxClass() override;
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    int Validate() override;
    void OnClose() override;
    // What the items show now.
    std::vector<DBoxItemState> States();
    UserTable* Table(int item);
    SelectItemList* List(int item);
    // The dialog as the program described it.
    const DBoxDialog& Shown() const { return dialog_; }

private:
    void Refresh();
    DBoxDialog& dialog_;
    std::vector<std::unique_ptr<EList>> entries_;
    std::vector<std::unique_ptr<SelectItemList>> lists_;
    std::vector<std::unique_ptr<UserTable>> tables_;
    std::vector<int> choices_;
    bool refreshing_ = false;
    bool again_ = false;
};
