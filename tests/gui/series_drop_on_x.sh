#!/usr/bin/env bash
# A series dragged from a native data file's window into the Series window on a virtual X
# server, as a user would: the row of GDP (quarterly from 1990:3) clicked, pressed again,
# moved over the Series window and released there. GDP is then a workspace series: the
# Series window lists it, and PRINT typed into the input window shows its values from
# 1990:03 on the quarterly workspace that starts in 1990:1.
# Usage: series_drop_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without xvfb-run or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

cp "$here/../formats/data/vkd/v4.vkd" "series.vkd"
: >out.txt
start out.txt "series.vkd"
sleep 1
# The keys go to the input window (the text file, brought to the front).
line "calendar(q) 1990 1"
line "set other 1 4 = t"
# View > Series Window, then Window > Tile Vertical: the three windows side by side.
xdotool key alt+v
sleep 0.5
xdotool key s
sleep 1.5
xdotool mousemove 505 8 click 1
sleep 0.5
xdotool mousemove 540 51 click 1
sleep 0.8
shot tiled
