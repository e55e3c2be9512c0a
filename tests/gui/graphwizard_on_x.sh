#!/usr/bin/env bash
# Data/Graphics > Graph on a virtual X server, worked with the keyboard and the mouse as a user
# would: the menu item opens "Graph Wizard"; X and Y clicked in the available series go to the
# base with "<< Add <<", and OK writes GRAPH and its cards into the input window, where (Paste AND Execute being on) they run at once. The
# graph saved by the GSAVE typed before must be the picture of the same graph typed by
# hand (run in batch).
# Usage: graphwizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

start
line 'calendar(q) 1990:1'
line 'allocate 2004:4'
line 'set x = sin(0.3*t) + 0.02*t'
line 'set y = cos(0.2*t)'
line 'gsave(format=portrait) "wizard.eps"'
# Graph is the last item but one of the Data/Graphics menu (Up from the menu bar goes to the last).
xdotool key alt+d
menus 1
xdotool key Up Up
shot graph_menu
xdotool key Return
dialog 'Graph Wizard'
shot graph_dialog
# The mouse at places of the dialog in its own units (390 by 296), scaled to its size.
window=$(xdotool search --onlyvisible --name '^Graph Wizard$' | tail -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
click() { xdotool mousemove --window "$window" $(($1 * WIDTH / 390)) $(($2 * HEIGHT / 296)) click 1; }
# X and Y, the first two lines of "Available Series" (Ctrl adds the second), then
# "<< Add <<" and OK.
click 170 20
xdotool keydown ctrl
click 170 28
xdotool keyup ctrl
shot graph_picked
click 122 47
shot graph_added
click 295 283
gone 'Graph Wizard'
focus "$frame"
waitfile wizard.eps
shot graph_ran
# The input window brought back in front of the graph's, to show the lines written.
focus "$frame"
xdotool mousemove 900 700 click 1
keys_in 'noname00\.txt\{io\}'
shot graph_inserted
stop
# The same graph typed by hand, run in batch.
cat >hand.vkp <<'PROGRAM'
calendar(q) 1990:1
allocate 2004:4
set x = sin(0.3*t) + 0.02*t
set y = cos(0.2*t)
gsave(format=portrait) "hand.eps"
graph 2
# x
# y
PROGRAM
"$vosk" /RUN hand.vkp >>vosk.log 2>&1 || fail "the graph typed by hand did not run"
[ -s hand.eps ] || fail "the graph typed by hand was not saved"
show_on_failure=wizard.eps
strip() { grep -v '^%%CreationDate' "$1"; }
[ "$(strip wizard.eps)" = "$(strip hand.eps)" ] || fail "the wizard's graph differs from the one typed by hand"
echo "Data/Graphics > Graph wrote GRAPH(STYLE=LINE) 2 with its cards, and the graph it drew is the one typed by hand"
