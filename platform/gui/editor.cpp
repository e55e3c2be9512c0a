/*
 * Embeds a Scintilla editing widget in a document window's drawing area, passing commands in
 * through Send and change reports out through onNotify. Operations after construction go through
 * GuiCall, while the window's procedure sees the widget's keys first.
 */
#include "platform/gui/editor.h"

#include <Qsci/qsciscintillabase.h>
#include <QPointer>

#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

namespace plat {

class EditorControl::Control : public QsciScintillaBase {
public:
    explicit Control(QWidget* parent) : QsciScintillaBase(parent) {}
};

EditorControl::EditorControl(DocumentWindow* window) {
    window->HideScrollBars();
    // As a child of the view, the widget is deleted with it if the window goes first.
    control_ = new Control(window->View());
    // Bytes as they are: the text is the engine's 8-bit text, not UTF-8.
    control_->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, 0ul, 0l);
    // The handlers capture this object, and onNotify is looked up at each report, so it can be set
    // after construction.
    QObject::connect(control_, &QsciScintillaBase::SCN_MODIFIED, control_,
                     [this](int, int type, const char*, int, int, int, int, int, int, int) {
                         if (onNotify) onNotify(kNotifyModified, type);
                     });
    QObject::connect(control_, &QsciScintillaBase::SCN_UPDATEUI, control_, [this](int updated) {
        if (onNotify) onNotify(kNotifyUpdateUi, updated);
    });
    window->AdoptChild(control_);
    const WinRect client = window->ClientRect();
    SetGeometry(client);
    control_->show();
}

EditorControl::~EditorControl() {
    QPointer<QsciScintillaBase> control(control_);
    GuiCall([&] {
        if (QsciScintillaBase* c = control.data()) {
            // deleteLater leaves the widget alive for a while; a report in that time would
            // otherwise call into an EditorControl already gone.
            QObject::disconnect(c, nullptr, nullptr, nullptr);
            c->deleteLater();
        }
    });
}

std::intptr_t EditorControl::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    long answer = 0;
    QsciScintillaBase* c = control_;
    // The lambda writes to a local by reference, so the result relies on GuiCall having run it
    // before returning.
    GuiCall([&] { answer = c->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam)); });
    return answer;
}

void EditorControl::SetGeometry(const WinRect& rect) {
    QsciScintillaBase* c = control_;
    // The rectangle is in the view's coordinates, as the view is the widget's parent.
    GuiCall([&] { c->setGeometry(rect.left, rect.top, rect.Width(), rect.Height()); });
}

void EditorControl::Focus() {
    QsciScintillaBase* c = control_;
    GuiCall([&] { c->setFocus(Qt::OtherFocusReason); });
}

bool EditorControl::HasFocus() const {
    bool focus = false;
    QsciScintillaBase* c = control_;
    GuiCall([&] { focus = c->hasFocus(); });
    return focus;
}

QWidget* EditorControl::Widget() const {
    // The widget still belongs to the view; callers must not delete it.
    return control_;
}

}  // namespace plat
