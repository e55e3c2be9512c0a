#!/usr/bin/env bash
# A native data file named on the command line opens in its window on a virtual X server,
# which lists its series; DATA without a file then reads that file, typed into the input
# window as a user would, and the window's saved file shows the values read.
# Usage: datafile_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

cp "$here/../formats/data/vkd/v4.vkd" "series file.vkd"
: >out.txt
start out.txt "series file.vkd"

# The windows inside the frame are no windows of the X server: the screenshots show them,
# and the program reports which has the keys.
keys_in 'out\.txt\{io\}'

# The keys go to the input window (the text file, brought to the front). One line of three
# statements: a line typed while the one before still runs would take that one's output
# at the caret, in the middle of what is being typed.
line "data(format=vkd) / u m; display u(1)+u(2)+u(3); display m(31)"
saved "-31" || true
grep -qE "^ *60$" out.txt || fail "DATA did not read U from the window's file"
grep -qE -- "^ *-31$" out.txt || fail "DATA did not read M from the window's file"
grep -q "##" out.txt && fail "an error was reported"
# The data window brought to the front shows the file's series.
# Window > Tile Vertical puts the two windows side by side.
xdotool mousemove 505 8 click 1
menus 1
xdotool mousemove 540 51 click 1
nomenus
handled
shot windows_tiled
stop
echo "data file window: ok"
