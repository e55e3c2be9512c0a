// The edit control of a table's in-place editing: a one-line field inside a window's
// drawing area, floating over a cell (no frame, hidden until placed) or fixed as an entry
// line (framed, shown), right-aligned. Its key-downs, characters and button presses reach
// a procedure first; an answer of 0 lets the field process the event as an edit control
// does. Keys can be handed on to the window the field sits in, after the current event.
#pragma once
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/docwindow.h"

namespace plat {

class CellEditor : public QLineEdit {
public:
    CellEditor(DocumentWindow* window, bool floating, const QFont& font);

    void SetProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }
    DocumentWindow* Owner() const { return owner_; }

    // The window's messages, as an edit control answers them.
    void SetTextAnsi(const std::string& text);
    // At most limit characters.
    std::string TextAnsi(std::size_t limit) const;
    bool Modified() const { return isModified(); }
    void SetModifiedFlag(bool on) { setModified(on); }
    void SelectAllText() { selectAll(); }
    // Replaces the selection as typing does (the modify flag is set).
    void ReplaceSelection(const std::string& text);
    // Moves the field to a rectangle of the window's drawing area, without repainting.
    void Place(const WinRect& rect);
    // Hands a key-down to the window once the current event is over.
    void PostKeyToWindow(int key);
    // Runs work once the current event is over (a posted message).
    void Post(std::function<void()> work);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    DocumentWindow* owner_;
    WindowProcedure procedure_;
};

// The "Done" button beside a fixed entry line: pressing it runs the action, once the press
// has been handled.
class DoneButton : public QPushButton {
public:
    DoneButton(DocumentWindow* window, const QFont& font, std::function<void()> action);
    void Place(const WinRect& rect);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::function<void()> action_;
};

}  // namespace plat
