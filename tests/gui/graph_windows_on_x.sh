#!/usr/bin/env bash
# Graph windows on a virtual X server, driven with xdotool as a user would:
#   - two GRAPH instructions typed into the input window open two windows, Graph.01 and
#     Graph.02; ENVIRONMENT GFO=VKG saves them as 1.vkg and 2.vkg and PRINT prints each
#     (to PDF files, VOSK_PRINT_TO_PDF, whose titles are the windows');
#   - Ctrl+S in the second graph's window saves it through Save Graph As;
#   - started again with "One Graph Window Only" (ONEGRAPH=1), two graphs go to one window,
#     retitled, and the files of the first session are not written over: 3.vkg and 4.vkg.
# Usage: graph_windows_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb, xdotool or pdfinfo.
set -euo pipefail
X_SESSION_TOOLS=pdfinfo
source "$(dirname "$0")/x_session.sh" "$@"
# Window > Tile Vertical: every window side by side, their titles in view.
tile() {
  xdotool key alt+w
  menus 1
  xdotool key v
  nomenus
}
title() { pdfinfo "$1" | sed -n 's/^Title: *//p'; }
graphs() {
  line 'calendar(q) 1995:1'
  line 'allocate 2004:4'
  line 'set x = t'
  line 'set y = sin(t/3)'
  line 'environment gfo=vkg print'
  line 'graph 1'
  line '# x'
  back_to_input 1
  line 'graph 1'
  line '# y'
  back_to_input 2
}
# back_to_input <number>: a finished graph's window (Graph.<number>, printed to the PDF file
# of that number) becomes the active one; a click on the input window's empty lower part
# takes the typing back there.
back_to_input() {
  keys_in "Graph\\.0$1"
  waitfile "${VOSK_PRINT_TO_PDF/\*/$1}"
  eval "$(xdotool getwindowgeometry --shell "$frame")"
  xdotool mousemove $((X + 1000)) $((Y + 800)) click 1
  keys_in 'noname00\.txt\{io\}'
}

# ---- a window for each graph ----
export VOSK_PRINT_TO_PDF=$work/first*.pdf
start
graphs
waitfile 2.vkg
waitfile first2.pdf
tile
shot two_graph_windows
[ "$(od -An -tx1 -N4 1.vkg | tr -d ' ')" = "56561212" ] || fail "1.vkg is no graph file"
[ "$(title first1.pdf)" = "Graph.01" ] || fail "the first graph printed as '$(title first1.pdf)'"
[ "$(title first2.pdf)" = "Graph.02" ] || fail "the second graph printed as '$(title first2.pdf)'"
# Ctrl+S in Graph.02 (the right one of the tiled windows): Save Graph As, a name typed.
xdotool mousemove $((X + 1100)) $((Y + 500)) click 1
keys_in 'Graph\.02'
xdotool key ctrl+s
dialog "Save Graph As"
xdotool type --delay 15 "$work/saved.vkg"
xdotool key --delay 60 Tab Return
waitfile saved.vkg
[ "$(od -An -tx1 -N4 saved.vkg | tr -d ' ')" = "56561212" ] || fail "saved.vkg is no graph file"
before=$(md5sum 1.vkg 2.vkg)
stop

# ---- one window for all graphs; the earlier files stay ----
printf 'ONEGRAPH=1\n' >prefs
export VOSK_PRINT_TO_PDF=$work/second*.pdf
start
graphs
waitfile 4.vkg
waitfile second2.pdf
tile
shot one_graph_window
[ "$(md5sum 1.vkg 2.vkg)" = "$before" ] || fail "the first session's graph files were written over"
[ ! -e 5.vkg ] || fail "more graphs were saved than drawn"
[ "$(title second1.pdf)" = "Graph.01" ] || fail "the first graph printed as '$(title second1.pdf)'"
[ "$(title second2.pdf)" = "Graph.02" ] || fail "the retitled window printed as '$(title second2.pdf)'"
stop
echo "two graphs in two windows, one saved with Save Graph As, then in one retitled window; the graph files 1.vkg to 4.vkg"
