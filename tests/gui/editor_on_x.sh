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

# press <key>...: keys to the window that has the keyboard; typed <text>.
press() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 15 "$1"; }
# chosen <title> <path>: the path typed into that file dialog, which then accepts it (the
# completer's list, when it shows, is left with Tab first).
chosen() { dialog "$1"; typed "$2"; press Tab Return; closed "$1"; }
# closed <title>: waits until no window of that title is on the screen, then gives the frame
# the keyboard again and waits until a program window in it has the keys (keys sent while
# a dialog is still closing would be lost).
closed() {
  gone "$1"
  back
}
back() {
  focus "$frame"
  keys_in '.*\.vkp.*'
}
# holds <file> <exact contents>
same() { [ -f "$1" ] && [ "$(cat "$1"; echo .)" = "$2." ]; }
holds() {
  show_on_failure=$1
  waitfor "$1 does not hold: $2" same "$1" "$2"
  show_on_failure=
}

printf 'compute a = 1\n' >prog.vkp
printf '* merged\n' >part.vkp
printf 'keep me\n' >held.vkp
start prog.vkp

# Merge (File, the fourth item that acts: Recent Files is grey while it is empty) at the end of the text.
press ctrl+End alt+f
menus 1
press Down Down Down Return
chosen "File to Merge" "$work/part.vkp"
shot merged

# Replace "a" by "aa": Escape in the question replaces nothing; then Replace All.
press ctrl+Home ctrl+r
dialog "Replace String Parameters"
typed a
press Tab
typed aa
press Return
dialog Replace
shot question
press Escape
closed Replace
press ctrl+s
holds prog.vkp $'compute a = 1\n* merged\n'
press ctrl+Home ctrl+r
dialog "Replace String Parameters"
press Return
dialog Replace
press Tab space
closed Replace
press ctrl+s
holds prog.vkp $'compute aa = 1\n* merged\n'

# Save As a new file; the window takes its name, Ctrl+S saves there.
press alt+f
menus 1
press a
chosen "Save As" "$work/saved"
holds saved.vkp $'compute aa = 1\n* merged\n'
press ctrl+End
typed 'display aa'
press ctrl+s
holds saved.vkp $'compute aa = 1\n* merged\ndisplay aa\n'

# A file another program holds open: read-only, and Ctrl+S writes nothing.
exec 9<held.vkp
flock -s 9
press ctrl+o
chosen "File to Open" "$work/held.vkp"
keys_in 'held\.vkp.*'
typed 'lost '
press ctrl+s
dialog Alert
shot read_only
press Return
closed Alert
[ "$(cat held.vkp)" = "keep me" ] || fail "held.vkp was written: $(cat held.vkp)"
exec 9<&-
press ctrl+w
keys_in 'saved\.vkp.*'

# Closing a changed window asks; Cancel keeps it (its Ctrl+S still saves).
typed '*'
press ctrl+w
# The question has no caption.
keys_in '' QPushButton
shot close_question
press Escape
back
press ctrl+s
holds saved.vkp $'compute aa = 1\n* merged\ndisplay aa*\n'

# The input window left and the output window right (the window's button 14).
xdotool mousemove 403 31 click 1
handled
shot side_by_side

# The Preferences dialog on its Editor, Graphics and Data Sources pages (the FRED key as dots).
press alt+f
menus 1
press f
dialog "Vosk Preferences"
shot preferences_editor
prefs=$(xdotool search --onlyvisible --name '^Vosk Preferences$' | tail -1)
xdotool mousemove --window "$prefs" 182 22 click 1
shot preferences_graphics
xdotool mousemove --window "$prefs" 262 22 click 1
shot preferences
press Escape
closed "Vosk Preferences"

# Find in Files over the folder (Help, the item before the last).
mkdir -p tree/sub
printf 'compute x = 1\n\tlinreg y\n' >tree/one.vkp
printf 'linreg(robust) z\r\n' >tree/sub/two.vkp
press alt+h
menus 1
press Up Up Return
dialog "Find in Files"
typed linreg
press Tab Tab Tab
typed "$work/tree"
press Tab Tab space Return
gone "Find in Files"
keys_in 'Search Results: linreg'
shot find_in_files
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "merge, replace, save as, a read-only file and the close question did what they should"
