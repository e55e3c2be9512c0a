#!/usr/bin/env bash
# Data/Graphics > Create Series (Data Editor) on a virtual X server, as a user would: three
# values typed into the editor's entry line (Right moves on and adds the next entry), Ctrl+S
# asks for the name ("Rename") and saves the series into the workspace as Z; then
# "display z(2)" typed into the input window shows the second value.
# Usage: dataeditor_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

: >out.txt
start out.txt
line "display 40+2"
saved "^ *42$" || fail "the input window did not run its line"

# The Data/Graphics menu by its key, then its fourth item: Calendar is the first (Home),
# then Data (Vosk Format) and Data (Other Formats).
xdotool key alt+d
menus 1
shot data_menu
xdotool key Home Down Down Down Return 2>/dev/null || true
keys_in 'Series Edit: .*'
shot editor_open
xdotool type --delay 30 "1.5"
xdotool key Right
xdotool type --delay 30 "2.5"
xdotool key Right
xdotool type --delay 30 "3.5"
xdotool key Return
shot editor_typed
xdotool key ctrl+s
dialog Rename
xdotool type --delay 30 "z"
xdotool key Return
gone Rename
focus "$frame"
shot editor_saved

# Back to the input window (Window > its entry is not needed: Ctrl+Tab cycles windows).
xdotool key ctrl+Tab
keys_in 'out\.txt\{io\}'
xdotool key ctrl+End
line "display z(2)"
saved "^ *2.5" || true
shot displayed
grep -qE "^ *2.5(0*)$" out.txt || fail "display z(2) did not show the second value"
grep -q "##" out.txt && fail "an error was reported"
stop
echo "data editor: ok"
