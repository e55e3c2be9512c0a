// A modal or modeless dialog made from a dialog template: one widget an item, placed in
// dialog units of the template's font, its events given to one dialog procedure as the
// framework's messages.
#pragma once
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialogtemplate.h"

namespace plat {

class DocumentWindow;

inline constexpr int kMsgInitDialog = 272;
inline constexpr int kMsgCommand = 273;
inline constexpr int kMsgNotify = 78;
inline constexpr int kMsgDialogClose = 16;
inline constexpr int kMsgDialogUser = 1024;

// Notification codes of WM_COMMAND (high word of wParam).
inline constexpr int kNotifyClicked = 0;
inline constexpr int kNotifyEditChange = 0x300;
inline constexpr int kNotifyComboSelect = 1;

// Button styles (low four bits).
inline constexpr std::uint32_t kStyleCheckBox = 2;
inline constexpr std::uint32_t kStyleAutoCheckBox = 3;
inline constexpr std::uint32_t kStyleRadio = 4;
inline constexpr std::uint32_t kStyleGroupBox = 7;
inline constexpr std::uint32_t kStyleAutoRadio = 9;

using DialogProcedure = std::function<std::int64_t(int message, std::uint64_t wParam, std::int64_t lParam)>;

class TemplateDialog : public QDialog {
public:
    TemplateDialog(const DialogTemplate& dialog, QWidget* owner);

    void SetProcedure(DialogProcedure procedure) { procedure_ = std::move(procedure); }
    std::int64_t Send(int message, std::uint64_t wParam = 0, std::int64_t lParam = 0);

    // The widget of a control identifier, or null.
    QWidget* Control(int id) const;
    const DialogItemTemplate* ItemTemplate(int id) const;
    // The control of a "DialogList" or "DialogTable" item, or null.
    DocumentWindow* ListControl(int id) const;
    // Pixels of a width and a height in dialog units of the dialog's font.
    int UnitsToPixelsX(int units) const;
    int UnitsToPixelsY(int units) const;

    std::string ItemText(int id) const;
    void SetItemText(int id, const std::string& text);
    int Checked(int id) const;
    // A combo box's position (-1 for none), a button's checked state, else -1.
    int Value(int id) const;
    void SetChecked(int id, int state);
    void SelectAllText(int id);
    // A progress bar's range and position.
    void SetBarRange(int id, int low, int high);
    void SetBarPosition(int id, int position);
    int BarPosition(int id) const;
    // Selects length characters of an edit field, of one line or several, from start (length 0: the caret there).
    void SetTextSelection(int id, int start, int length);
    void AddComboEntry(int id, const std::string& text);
    // Widens a non-automatic check box or radio button to its text (others are left).
    void FitButtonToText(int id);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The widget's least size and policies from its cell of a laid-out template.
    void FitToCell(const DialogItemTemplate& item, QWidget* w);
    // Puts the items of a laid-out template into the columns, places and lines of their cells.
    void LayOut();
    DialogProcedure procedure_;
    std::vector<std::pair<DialogItemTemplate, QWidget*>> items_;
    QFont font_;
    bool initialised_ = false;
    bool laidOut_ = false;
    bool closing_ = false;
};

}  // namespace plat
