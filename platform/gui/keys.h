// The key codes and characters the framework's window procedures receive, from the
// toolkit's key events.
#pragma once

class QKeyEvent;

namespace plat {

// The virtual-key code of a toolkit key (0 for a key without one).
int VirtualKeyOf(int qtKey);
// The character a key gives: Ctrl with a letter gives its control character (Ctrl+L is
// 12), Enter 13, Backspace 8, Tab 9, Escape 27; otherwise the one 8-bit character of the
// key's text, or 0 for none.
int CharacterOfKey(const QKeyEvent* k);

}  // namespace plat
