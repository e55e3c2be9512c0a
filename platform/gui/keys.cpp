/*
 * Translates a toolkit key press into two independent numbers, keeping no state between calls: a
 * virtual-key code that ignores the modifiers, and a character that depends on them.
 */
#include "platform/gui/keys.h"

#include <QKeyEvent>
#include <string>

#include "platform/gui/qtext.h"
#include "platform/gui/win.h"

namespace plat {

int VirtualKeyOf(int key) {
    switch (key) {
        case Qt::Key_Backspace: return kKeyBack;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab, so both give the Tab code.
        case Qt::Key_Backtab: return kKeyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        case Qt::Key_Escape: return kKeyEscape;
        case Qt::Key_Space: return kKeySpace;
        case Qt::Key_PageUp: return kKeyPageUp;
        case Qt::Key_PageDown: return kKeyPageDown;
        case Qt::Key_End: return kKeyEnd;
        case Qt::Key_Home: return kKeyHome;
        case Qt::Key_Left: return kKeyLeft;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Right: return kKeyRight;
        case Qt::Key_Down: return kKeyDown;
        case Qt::Key_Delete: return kKeyDelete;
        default: break;
    }
    // Qt numbers the keys of these three ranges consecutively, so the offset carries over: Key_C
    // gives 'A' + 2 = 67, Key_F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
    return 0;
}

int CharacterOfKey(const QKeyEvent* k) {
    const int key = k->key();
    const Qt::KeyboardModifiers mods = k->modifiers();
    // Ctrl together with Alt skips this branch and gives 0 at the Alt test below.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return 1 + (key - Qt::Key_A);
        return 0;
    }
    if (mods & Qt::AltModifier) return 0;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        case Qt::Key_Backspace: return kKeyBack;
        case Qt::Key_Tab: return kKeyTab;
        case Qt::Key_Escape: return kKeyEscape;
        default: break;
    }
    const std::string text = FromQt(k->text());
    if (text.size() != 1) return 0;
    // Without the cast a byte above 127 could be negative and fail the test for 32.
    const int c = static_cast<unsigned char>(text[0]);
    return c >= 32 ? c : 0;
}

}  // namespace plat
