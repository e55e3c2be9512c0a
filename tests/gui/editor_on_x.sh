#!/usr/bin/env bash
# The text windows' file and edit commands on a virtual X server, driven as a user drives
# them (xdotool keys), checked on the files they write:
#   - File > Merge inserts a file at the caret (through the file dialog);
#   - Replace: Escape in the Replace question replaces nothing, Replace All doubles each
#     "a" once;
#   - File > Save As writes the window to a new file, Ctrl+S then saves there;
#   - a file another program holds open opens read-only: Ctrl+S says "File is Read Only"
#     and the file keeps its bytes;
#   - closing a changed window asks, and Escape (Cancel) keeps it;
#   - the input and output windows side by side, the Preferences dialog and Find in Files
#     (screenshots only, when a folder for them is given).
# Usage: editor_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb, xdotool or flock.
set -euo pipefail
command -v flock >/dev/null || { echo "flock is not installed: skipped"; exit 77; }
source "$(dirname "$0")/x_session.sh" "$@"
work=$PWD
printf 'FRED=0123456789abcdef0123456789abcdef\n' >prefs

# keys <key>...: keys to the frame, with a pause for dialogs to come and go.
keys() { xdotool key --delay 60 "$@"; sleep 0.6; }
typed() { xdotool type --delay 15 "$1"; sleep 0.2; }
# chosen <title> <path>: the path typed into that file dialog, which then accepts it (the
# completer's list, when it shows, is left with Tab first).
chosen() { dialog "$1"; typed "$2"; sleep 0.3; keys Tab Return; gone "$1"; }
# gone <title>: waits until no window of that title is on the screen, then gives the frame
# the keyboard again (keys sent while a dialog is still closing would be lost).
gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || break
    sleep 0.1
  done
  focus "$frame"
  sleep 0.3
}
# waitfor <file> <exact contents>
waitfor() {
  for _ in $(seq 1 50); do
    [ -f "$1" ] && [ "$(cat "$1"; echo .)" = "$2." ] && return 0
    sleep 0.2
  done
  echo "$1 holds:"; od -c "$1" 2>/dev/null || echo "(nothing)"; fail "instead of: $2"
}

printf 'compute a = 1\n' >prog.vkp
printf '* merged\n' >part.vkp
printf 'keep me\n' >held.vkp
start prog.vkp

# Merge (File, the fourth item that acts: Recent Files is grey while it is empty) at the end of the text.
keys ctrl+End
keys alt+f
keys Down Down Down Return
chosen "File to Merge" "$work/part.vkp"
shot merged

# Replace "a" by "aa": Escape in the question replaces nothing; then Replace All.
keys ctrl+Home ctrl+r
dialog "Replace String Parameters"
typed a
keys Tab
typed aa
keys Return
dialog Replace
shot question
keys Escape
gone Replace
keys ctrl+s
waitfor prog.vkp $'compute a = 1\n* merged\n'
keys ctrl+Home ctrl+r
dialog "Replace String Parameters"
keys Return
dialog Replace
keys Tab space
keys ctrl+s
waitfor prog.vkp $'compute aa = 1\n* merged\n'

# Save As a new file; the window takes its name, Ctrl+S saves there.
keys alt+f
keys a
chosen "Save As" "$work/saved"
waitfor saved.vkp $'compute aa = 1\n* merged\n'
keys ctrl+End
typed 'display aa'
keys ctrl+s
waitfor saved.vkp $'compute aa = 1\n* merged\ndisplay aa\n'

# A file another program holds open: read-only, and Ctrl+S writes nothing.
exec 9<held.vkp
flock -s 9
keys ctrl+o
chosen "File to Open" "$work/held.vkp"
typed 'lost '
keys ctrl+s
dialog Alert
shot read_only
keys Return
[ "$(cat held.vkp)" = "keep me" ] || fail "held.vkp was written: $(cat held.vkp)"
exec 9<&-
keys ctrl+w

# Closing a changed window asks; Cancel keeps it (its Ctrl+S still saves).
typed '*'
keys ctrl+w
shot close_question
keys Escape
keys ctrl+s
waitfor saved.vkp $'compute aa = 1\n* merged\ndisplay aa*\n'

# The input window left and the output window right (the window's button 14).
xdotool mousemove 403 31 click 1
sleep 1
shot side_by_side

# The Preferences dialog on its Editor, Graphics and Data Sources pages (the FRED key as dots).
keys alt+f
keys f
dialog "Vosk Preferences"
shot preferences_editor
prefs=$(xdotool search --onlyvisible --name '^Vosk Preferences$' | tail -1)
xdotool mousemove --window "$prefs" 182 22 click 1
sleep 0.5
shot preferences_graphics
xdotool mousemove --window "$prefs" 262 22 click 1
sleep 0.5
shot preferences
keys Escape

# Find in Files over the folder (Help, the item before the last).
mkdir -p tree/sub
printf 'compute x = 1\n\tlinreg y\n' >tree/one.vkp
printf 'linreg(robust) z\r\n' >tree/sub/two.vkp
keys alt+h
keys Up Up Return
dialog "Find in Files"
typed linreg
keys Tab Tab Tab
typed "$work/tree"
keys Tab Tab space Return
sleep 0.5
shot find_in_files
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "merge, replace, save as, a read-only file and the close question did what they should"
