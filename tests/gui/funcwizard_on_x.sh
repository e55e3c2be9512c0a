#!/usr/bin/env bash
# The function lookup and the function wizard on a virtual X server, driven with the
# keyboard as a user would:
#   - View > Standard Functions opens "Function Lookup"; Down Down picks the category
#     "Trigonometric" (screenshot: only its functions are listed);
#   - back to "All", typing I F in the name list goes to %IF and Return opens "Function
#     Wizard" with its three fields; a, b and c typed there and Paste (Enter) insert
#     %IF(a,b,c) at the caret of the input window, after the text typed there: the line
#     then runs and writes the chosen value;
#   - a second call whose second argument does not compile: Syntax Check shows the
#     compiler's message and puts the caret into that field, where what is typed replaces
#     it, and Paste inserts the mended call;
#   - View > All Symbols lists the names typed, an array with its dimensions; two rows
#     clicked (the second with Ctrl) and Edit > Delete remove both names.
# Usage: funcwizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# The frame back in front, its input window taking the keys.
refocus() {
  focus "$frame"
  keys_in 'noname00\.txt\{io\}'
}

# menu <letter> <item letter>: a menu of the frame opened, and its item once it is shown.
menu() {
  xdotool key "alt+$1"
  menus 1
  xdotool key "$2"
}

# The wizard for %IF, opened from the lookup: All, then I F typed in the name list.
open_if_wizard() {
  menu v f
  dialog 'Function Lookup'
  xdotool key Down Down
}

start
line 'compute a = 1'
line 'compute b = 2'
line 'compute c = 3'
line 'open copy if.txt'

# The lookup: Trigonometric lists only its functions.
xdotool type --delay 20 'display(unit=copy) '
open_if_wizard
shot lookup_trigonometric
xdotool key Up Up Tab
xdotool type --delay 50 'if'
shot lookup_if
xdotool key Return
dialog 'Function Wizard'
xdotool type --delay 20 'a'
xdotool key Tab
xdotool type --delay 20 'b'
xdotool key Tab
xdotool type --delay 20 'c'
shot wizard_if
xdotool key Return
gone 'Function Wizard'
gone 'Function Lookup'
refocus
shot pasted
xdotool key Return

# An argument that does not compile: its message, then its field mended.
xdotool type --delay 20 'display(unit=copy) '
open_if_wizard
xdotool key Up Up Tab
xdotool type --delay 50 'if'
xdotool key Return
dialog 'Function Wizard'
xdotool type --delay 20 'a'
xdotool key Tab
xdotool type --delay 20 'b+*'
xdotool key Tab
xdotool type --delay 20 'c'
# Syntax Check: the third button, after Paste and Cancel.
xdotool key Tab Tab Tab space
dialog 'Alert'
shot syntax_message
xdotool key Return
gone 'Alert'
dialog 'Function Wizard'
xdotool type --delay 20 '9'
shot mended
xdotool key Return
gone 'Function Wizard'
refocus
xdotool key Return
line 'close copy'
waittext if.txt '2 9'

# The global variables: A, B, C, M; B and M deleted.
line 'declare rect m(3,4)'
# M is declared (a file written after it shows so) before the window lists the names.
line 'open copy declared.txt'
line 'display(unit=copy) 1'
line 'close copy'
waittext declared.txt 1
menu v y
keys_in 'List of Global Variables'
shot symbols
# The rows A, B, C and M lie 14 pixels apart below the header, found from where the
# window opened.
clickat 30 104
clickat 30 132 keydown ctrl
xdotool keyup ctrl
shot symbols_selected
menu e d
nomenus
shot symbols_deleted
# Back in the input window (below the list's window).
xdotool mousemove 640 900 click 1
keys_in 'noname00\.txt\{io\}'
line 'open copy left.txt'
line 'display(unit=copy) %defined(a) %defined(c)'
line 'close copy'
waittext left.txt '1 1'
echo "the wizard pasted the calls, its check stopped at the argument that did not compile, and two names were deleted"
