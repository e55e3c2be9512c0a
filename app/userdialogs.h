// The dialogs of the instructions that stop and ask: QUERY ("User Query", one answer
// checked by the interpreter), MENU with its CHOICE blocks ("Choose Action", one of at
// most 12 choices) and SELECT ("Selection", one or several entries of a list of at most
// 20 rows shown).
//
// They are called on the interpreter thread and run on the GUI thread while the
// interpreter waits: modal, owned by the frame, the output written so far flushed to the
// screen first. The check of a typed answer compiles and evaluates on the interpreter
// thread, which serves it while it waits; its complaints come as message boxes and the
// dialog stays open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/scrolllist.h"
#include "instructions/dialoghooks.h"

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
