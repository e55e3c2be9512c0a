// The editing component of a text window: a Scintilla control over the client area of a
// document window, driven by Scintilla's messages and reporting its notifications.
//
// The control belongs to the GUI thread. Send from another thread runs the message on
// the GUI thread and waits for its answer. The component holds the engine's 8-bit text
// unchanged (no Unicode code page): what is loaded, typed and fetched are the same bytes.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/gui/win.h"

class QWidget;

namespace plat {

class DocumentWindow;

// Notification codes the control reports.
inline constexpr int kNotifyUpdateUi = 2007;
inline constexpr int kNotifyModified = 2008;

class EditorControl {
public:
    // Makes the control over the window's client area, hiding the window's own scroll
    // bars (the control scrolls itself). GUI thread.
    explicit EditorControl(DocumentWindow* window);
    ~EditorControl();
    EditorControl(const EditorControl&) = delete;
    EditorControl& operator=(const EditorControl&) = delete;

    // A Scintilla message; pointer arguments go as their address in lParam.
    std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    std::intptr_t SendPointer(unsigned message, std::uintptr_t wParam, const void* pointer) {
        return Send(message, wParam, reinterpret_cast<std::intptr_t>(pointer));
    }

    // Called on the GUI thread for kNotifyModified (with the modification type) and
    // kNotifyUpdateUi (with the updated flags).
    std::function<void(int code, int flags)> onNotify;

    // Places the control in the window's client area (window coordinates).
    void SetGeometry(const WinRect& rect);
    void Focus();
    bool HasFocus() const;
    // The widget that receives the keys (for tests and the key forwarding).
    QWidget* Widget() const;

private:
    class Control;
    Control* control_;
};

}  // namespace plat
