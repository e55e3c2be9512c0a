#!/usr/bin/env bash
# MEDIT(SELECT=...) on a virtual X server, worked as a user would. A program typed into the
# input window shows a 5 x 3 array in a selection window: Down and Return pick row 2, two
# more Downs and Space add row 4, Ctrl+W closes the window, and the DISPLAY typed next
# writes the picks (2, 4) to a file. Then STYLE=ONE: a click on the cell in row 3, column 2
# picks it, and the file receives (3, 2). Both results are also shown in the input window.
# Usage: medit_select_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# input: the keyboard back to the input window (it shows below the matrix windows).
input() {
  xdotool mousemove 600 960 click 1
  keys_in 'noname00\.txt\{io\}'
}

start
line "declare rect a(5,3)"
line "compute a = ||11,12,13|21,22,23|31,32,33|41,42,43|51,52,53||"
line "declare vector[integer] pick"
line "medit(select=pick,prompt='Pick two rows') a"
keys_in A
shot select_rows_open
xdotool key Down Return Down Down space
shot select_rows_picked
xdotool key ctrl+w
input
line "open copy rows.txt"
line "display(unit=copy) pick"
line "close copy"
line "display 'rows:' pick"
waittext rows.txt "2 4"
shot select_rows_displayed

line "medit(select=pick,style=one) a"
keys_in A
shot select_one_open
# The cell in row 3, column 2, found from where the window opened.
clickat 440 118
shot select_one_picked
xdotool key ctrl+w
input
line "open copy one.txt"
line "display(unit=copy) pick"
line "close copy"
line "display 'cell:' pick"
waittext one.txt "3 2"
shot select_one_displayed
stop
echo "MEDIT selection windows: ok"
