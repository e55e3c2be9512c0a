#!/usr/bin/env bash
# A series dragged from a native data file's window into the Series window on a virtual X
# server, as a user would: the row of GDP (quarterly from 1990:3) clicked, pressed again,
# moved over the Series window and released there. GDP is then a workspace series: the
# Series window lists it, and PRINT typed into the input window shows its values from
# 1990:03 on the quarterly workspace that starts in 1990:1.
# Usage: series_drop_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

cp "$here/../formats/data/vkd/v4.vkd" "series.vkd"
: >out.txt
start out.txt "series.vkd"
keys_in 'out\.txt\{io\}'
# The keys go to the input window (the text file, brought to the front).
line "calendar(q) 1990 1"
line "set other 1 4 = t"
# View > Series Window, then Window > Tile Vertical: the three windows side by side.
xdotool key alt+v
menus 1
xdotool key s
keys_in 'List of Series'
xdotool mousemove 505 8 click 1
menus 1
xdotool mousemove 540 51 click 1
nomenus
shot tiled
# The row of GDP clicked (selected), pressed again and dragged over the Series window,
# released there.
xdotool mousemove 449 91 click 1
keys_in 'series\.vkd'
# The press farther along the row than a double click reaches: it starts the drag.
xdotool mousemove 469 91 mousedown 1
for x in 480 560 680 800 900 1000 1045; do
  xdotool mousemove "$x" 300
done
xdotool mousemove 1045 418
shot dragging
xdotool mouseup 1
shot dropped
# The input window takes the keyboard again; PRINT shows GDP where its dates put it.
xdotool mousemove 209 313 click 1
keys_in 'out\.txt\{io\}'
line "print / gdp"
saved "1990:03 +1\.5" || fail "PRINT did not show GDP's first value at 1990:03"
saved "1998:03 +33\.5" || fail "PRINT did not show GDP's last value at 1998:03"
grep -q "##" out.txt && fail "an error was reported"
shot printed
stop
echo "series dropped into the Series window: ok"
