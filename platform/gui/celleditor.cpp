#include "platform/gui/celleditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "platform/gui/keys.h"
#include "platform/gui/qtext.h"

namespace plat {

CellEditor::CellEditor(DocumentWindow* window, bool floating, const QFont& font)
    : QLineEdit(window->View()), owner_(window) {
    setObjectName("CellEditor");
    setFont(font);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrame(!floating);
    setTextMargins(0, 0, 0, 0);
    // The table decides where keys go: the field keeps them, Tab included.
    setFocusPolicy(Qt::ClickFocus);
    if (floating) hide();
    else show();
}

void CellEditor::SetTextAnsi(const std::string& text) {
    setText(ToQt(text));
}

std::string CellEditor::TextAnsi(std::size_t limit) const {
    std::string s = FromQt(text());
    if (s.size() > limit) s.resize(limit);
    return s;
}

void CellEditor::ReplaceSelection(const std::string& text) {
    insert(ToQt(text));
    setModified(true);
}

void CellEditor::Place(const WinRect& rect) {
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void CellEditor::Post(std::function<void()> work) {
    QPointer<CellEditor> self(this);
    QTimer::singleShot(0, this, [self, work = std::move(work)] {
        if (self) work();
    });
}

void CellEditor::PostKeyToWindow(int key) {
    QPointer<DocumentWindow> window(owner_);
    QTimer::singleShot(0, owner_, [window, key] {
        if (window) window->Send(kMsgKeyDown, static_cast<std::uint64_t>(key), 0);
    });
}

bool CellEditor::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // As before an accelerator, the menus are brought up to date first, so that a key
        // of the menu finds its item as it is now. Undo and Redo belong to the field only
        // while it has typing of its own to take back; otherwise they are the menu's, and
        // take back the window's edits.
        const auto* k = static_cast<QKeyEvent*>(e);
        if (owner_ && (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) owner_->Send(kMsgInitMenu);
        if ((k->matches(QKeySequence::Undo) && !isUndoAvailable()) || (k->matches(QKeySequence::Redo) && !isRedoAvailable())) {
            e->ignore();
            return false;
        }
    }
    return QLineEdit::event(e);
}

void CellEditor::keyPressEvent(QKeyEvent* e) {
    const WindowProcedure procedure = procedure_;
    if (procedure) {
        const int vk = VirtualKeyOf(e->key());
        if (vk && procedure(kMsgKeyDown, static_cast<std::uint64_t>(vk), static_cast<std::int64_t>(e->modifiers())) != 0)
            return;
        const int c = CharacterOfKey(e);
        if (c > 0 && c < 32 && procedure(kMsgChar, static_cast<std::uint64_t>(c), 0) != 0) return;
    }
    QLineEdit::keyPressEvent(e);
}

void CellEditor::mousePressEvent(QMouseEvent* e) {
    if (procedure_) procedure_(kMsgLButtonDown, 0, 0);
    QLineEdit::mousePressEvent(e);
}

DoneButton::DoneButton(DocumentWindow* window, const QFont& font, std::function<void()> action)
    : QPushButton("Done", window->View()), action_(std::move(action)) {
    setObjectName("DoneButton");
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    show();
}

void DoneButton::Place(const WinRect& rect) {
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void DoneButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QPushButton::mousePressEvent(e);
    // As a posted message: the document may close itself, and the button with it.
    QTimer::singleShot(0, this, [action = action_] { action(); });
}

}  // namespace plat
