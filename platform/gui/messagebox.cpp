/*
 * Builds a modal Qt message box from the framework's numeric type and turns the button pressed
 * back into a numeric answer. The work runs through GuiCall while the caller waits. The box
 * belongs to the window last given to SetOwnerWindow, which is made active again afterwards.
 */
#include "platform/gui/messagebox.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

namespace plat {

namespace {
// Becomes null by itself when the window is destroyed; a box then opens without a parent.
QPointer<QWidget> owner;
}

void SetOwnerWindow(QWidget* window) {
    owner = window;
}

QWidget* OwnerWindow() {
    return owner.data();
}

void ReactivateOwner(QWidget* window) {
    if (window && window->isVisible()) window->activateWindow();
}

int MessageBox(std::string_view text, std::string_view caption, int type) {
    const QString message = ToQt(text);
    const QString title = ToQt(caption);
    // Stays Cancel when the GUI has ended and the closure below does not run.
    int answer = kAnswerCancel;
    GuiCall([&] {
        QMessageBox box(owner.data());
        box.setText(message);
        box.setWindowTitle(title);
        box.setIcon(QMessageBox::NoIcon);
        QList<QMessageBox::StandardButton> buttons;
        // The low four bits choose the button set, the higher bits the default: 0x104 is Yes and
        // No with No as default.
        switch (type & 0xF) {
            case kBoxOkCancel: buttons = {QMessageBox::Ok, QMessageBox::Cancel}; break;
            case kBoxYesNoCancel: buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
            case kBoxYesNo: buttons = {QMessageBox::Yes, QMessageBox::No}; break;
            default: buttons = {QMessageBox::Ok}; break;
        }
        for (auto b : buttons) box.addButton(b);
        int defaultIndex = 0;
        if (type & kBoxDefaultSecond) defaultIndex = 1;
        if (type & kBoxDefaultThird) defaultIndex = 2;
        // A default beyond the set falls back to the first button: 0x204 asks for the third of two
        // and gets Yes.
        if (defaultIndex >= buttons.size()) defaultIndex = 0;
        box.setDefaultButton(buttons[defaultIndex]);
        // Yes/No gets no explicit escape button here; Qt then picks the only button with the No
        // role.
        if (buttons.contains(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
        else if (buttons.size() == 1) box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        ReactivateOwner(owner.data());
        const QAbstractButton* clicked = box.clickedButton();
        const auto which = clicked ? box.standardButton(const_cast<QAbstractButton*>(clicked)) : QMessageBox::NoButton;
        switch (which) {
            case QMessageBox::Ok: answer = kAnswerOk; break;
            case QMessageBox::Yes: answer = kAnswerYes; break;
            case QMessageBox::No: answer = kAnswerNo; break;
            case QMessageBox::Cancel: answer = kAnswerCancel; break;
            default:
                // Closed without a button: the escape answer of the set.
                answer = buttons.contains(QMessageBox::Cancel) ? kAnswerCancel
                         : buttons.contains(QMessageBox::No)   ? kAnswerNo
                                                               : kAnswerOk;
        }
    });
    return answer;
}

}  // namespace plat
