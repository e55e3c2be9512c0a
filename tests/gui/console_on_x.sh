#!/usr/bin/env bash
# Types into the program's windows on a virtual X server as a user would, and checks what
# that did on disk:
#   - "vosk" alone: instructions typed into the empty input window, each followed by Enter,
#     write a data file beside the program's working folder;
#   - "vosk prog.vkp": the file opens in a window, its line runs with Enter, a line typed at
#     its end runs and shows its result there, and Ctrl+S writes the window's text back to
#     the file (without trailing blanks, with line feeds); Ctrl+Z and Shift+Ctrl+Z undo and
#     redo typing.
# Usage: console_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

start
line 'open copy typed.txt'
line 'allocate 3'
line 'set x = t*2'
line 'copy(format=cdf,org=columns) / x'
line 'close copy'
line 'display 1+1'
waitgrep typed.txt '^6'
shot typed
want=$'"X"\n2\n4\n6'
[ "$(cat typed.txt)" = "$want" ] || { echo "typed.txt holds:"; cat typed.txt; exit 1; }
stop

printf 'compute a = 20\r\n' >prog.vkp
start prog.vkp
# Enter on the program's line runs it; then a line typed at the end.
xdotool key ctrl+Home Return
xdotool key ctrl+End
line 'display a+1  '
# The run's output is in the window (saved) before more is typed.
presses ctrl+s greps prog.vkp '^21$' || { show_on_failure=prog.vkp; fail "the output of the run was not saved"; }
# Typing undone, redone and undone again: the file has the run's output and nothing more
# (had Redo failed, the second Undo would take the output away).
# Then a letter typed and rubbed out again changes nothing but makes the text savable.
xdotool type --delay 20 'junk'
xdotool key ctrl+z ctrl+shift+z ctrl+z
xdotool type x
xdotool key BackSpace
before=$(stat -c %y prog.vkp)
rewritten() { [ "$(stat -c %y prog.vkp 2>/dev/null)" != "$before" ]; }
presses ctrl+s rewritten || fail "prog.vkp was not saved again"
shot saved
want=$'compute a = 20\ndisplay a+1\n21\n'
[ "$(cat prog.vkp; echo .)" = "$want." ] || { echo "prog.vkp holds:"; od -c prog.vkp; exit 1; }
stop
echo "typed lines ran and the saved file holds them"
