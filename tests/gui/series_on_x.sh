#!/usr/bin/env bash
# The Series window and MEDIT on a virtual X server, worked as a user would. Series typed
# into the input window show in View > Series Window; two rows clicked (the second with
# Ctrl) make the quick views' toolbar buttons act: Statistics, the covariance matrix, the
# data table and the time graph open their windows, and %SELSERIES typed next gives the two
# rows' series numbers. Then MEDIT(MODIFY) on a 3 x 3 array opens its window, and the
# DISPLAY after it waits: one cell is edited, the window closed with Yes, and DISPLAY shows
# the new value.
# Usage: series_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"
show_on_failure=out.txt

: >out.txt
start out.txt
line "calendar(q) 1990 1"
line "set gone 1 4 = t"
line "set gdp 1 12 = 100+t+sin(t)"
line "set cons 3 12 = 50+0.5*t"
line "release gone"
xdotool key alt+v
menus 1
xdotool key s
keys_in 'List of Series'
shot series_window
# The rows, found from where the window opened: GDP, then CONS with Ctrl.
clickat 31 94
clickat 31 108 keydown ctrl
xdotool keyup ctrl
shot series_selected
# The input window shows below the Series window: a click there gives it the keyboard.
xdotool mousemove 600 960 click 1
keys_in 'out\.txt\{io\}'
line "display %selseries()"
saved "^ *2 +3 *$" || fail "%SELSERIES did not give the series numbers 2 and 3"

line "declare rect a(3,3)"
line "compute a = %const(1)"
# The two lines are typed in local mode, selected and run together.
xdotool key ctrl+l
xdotool type --delay 20 "medit(modify) a"
xdotool key Return
xdotool type --delay 20 "display a(2,2)*10"
xdotool key shift+Up shift+Home ctrl+l Return
keys_in A
shot medit_open
# The DISPLAY after MEDIT has not run (the screenshot shows no output). The keys go to
# the matrix window: down and right to cell (2, 2), 7.5 typed into its entry line; Ctrl+W
# closes the window, and Enter answers Yes.
xdotool key Down Right
xdotool type --delay 30 "7.5"
xdotool key Return
shot medit_edited
xdotool key ctrl+w
# The question has no caption.
keys_in '' QPushButton
shot medit_question
xdotool key Return
keys_in 'out\.txt\{io\}'
xdotool mousemove 600 960 click 1
keys_in 'out\.txt\{io\}'
saved "^ *75 *$" || fail "a(2,2) did not hold the edited value"
shot medit_closed

# Back in the Series window, the rows still selected: its toolbar's Statistics,
# Covariance/Correlation Matrix, View Data and Time Series Graph, the window brought to
# the front by View > Series Window before each.
# Each button's window, by its caption.
for view in '323 Descriptive Statistics' '356 Covariance.Correlation Matrix' '389 Data View' '191 Time:CONS.*'; do
  xdotool key alt+v
  menus 1
  xdotool key s
  keys_in 'List of Series'
  xdotool mousemove "${view%% *}" 32 click 1
  keys_in "${view#* }"
done
shot series_views
grep -q "##" out.txt && fail "an error was reported"
stop
echo "Series window and MEDIT: ok"
