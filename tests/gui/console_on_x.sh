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
# Exit status 77 (skipped) without xvfb-run or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# waitfor <file> <pattern> [<key to press between looks>]
waitfor() {
  for _ in $(seq 1 100); do
    if [ -f "$1" ] && grep -q "$2" "$1"; then return 0; fi
    [ -n "${3:-}" ] && xdotool key "$3"
    sleep 0.3
  done
  show_on_failure=$1
  fail "$1 never showed '$2'"
}

start
line 'open copy typed.txt'
line 'allocate 3'
line 'set x = t*2'
line 'copy(format=cdf,org=columns) / x'
line 'close copy'
line 'display 1+1'
waitfor typed.txt '^6'
shot typed
want=$'"X"\n2.000000\n4.000000\n6.000000'
[ "$(cat typed.txt)" = "$want" ] || { echo "typed.txt holds:"; cat typed.txt; exit 1; }
stop

printf 'compute a = 20\r\n' >prog.vkp
start prog.vkp
# Enter on the program's line runs it; then a line typed at the end.
xdotool key ctrl+Home Return
sleep 0.3
xdotool key ctrl+End
line 'display a+1  '
sleep 1
# Typing undone, redone and undone again: the file has the run's output and nothing more
# (had Redo failed, the second Undo would take the output away).
xdotool type --delay 20 'junk'
xdotool key ctrl+z ctrl+shift+z ctrl+z
# Saved as soon as the run has shown its result: Ctrl+S until the file has it.
waitfor prog.vkp '^21$' ctrl+s
shot saved
want=$'compute a = 20\ndisplay a+1\n21\n'
[ "$(cat prog.vkp; echo .)" = "$want." ] || { echo "prog.vkp holds:"; od -c prog.vkp; exit 1; }
stop
echo "typed lines ran and the saved file holds them"
