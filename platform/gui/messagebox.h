// Message boxes with the button sets, default buttons and answers the framework asks for.
#pragma once
#include <string_view>

class QWidget;

namespace plat {

// Button sets and the default-button choice (combined by or).
inline constexpr int kBoxOk = 0;
inline constexpr int kBoxOkCancel = 1;
inline constexpr int kBoxYesNoCancel = 3;
inline constexpr int kBoxYesNo = 4;
inline constexpr int kBoxDefaultSecond = 0x100;
inline constexpr int kBoxDefaultThird = 0x200;

// Answers.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// The window that owns message boxes and dialogs (the frame once it exists).
void SetOwnerWindow(QWidget* owner);
QWidget* OwnerWindow();

// Makes the owner window the active one again after a modal box or dialog closed, as a
// window manager would (without one, the keys would find no active window).
void ReactivateOwner(QWidget* owner);

// Shows a modal message box and returns the answer. Called from any thread: off the GUI
// thread the box runs there and the caller waits. Escape answers Cancel where the box
// has a Cancel button; a box without one cannot be dismissed by Escape except as No.
int MessageBox(std::string_view text, std::string_view caption, int type);

}  // namespace plat
