#!/usr/bin/env bash
# Data/Graphics > X11 on a virtual X server, worked with the keyboard as a user would: the
# series picked by its letter, the adjusted series named, OK; the X11 line goes into the
# input window and (Paste AND Execute being on) runs, and a DISPLAY typed next writes the
# adjusted values to a file, which must match the same adjustment typed by hand.
# Usage: x11wizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

start
line 'calendar(m) 1990:1'
line 'allocate 2001:12'
line 'set sales = 100 + 10*sin(0.5236*t) + 0.3*t + 2*cos(1.7*t)'
line 'set other = 50 + 0.1*t'
# The Data/Graphics menu, and its X11 item clicked: the tenth of its thirteen items (it
# has no letter of its own), found from the open menu's place on the screen.
xdotool key alt+d
menus 1
popup=
for w in $(xdotool search --onlyvisible --name '' 2>/dev/null | sort -n); do
  [ "$(xdotool getwindowname "$w" 2>/dev/null)" = vosk ] && popup=$w
done
shot x11_menu
eval "$(xdotool getwindowgeometry --shell "$popup")"
xdotool mousemove $((X + WIDTH / 3)) $((Y + HEIGHT * 19 / 26)) click 1
dialog 'X11 Adjustment'
shot x11_dialog
# The focus is on the series: SALES by its letter; then the adjusted series' name.
xdotool key s Tab
xdotool type --delay 30 'SA'
shot x11_filled
xdotool key Return
gone 'X11 Adjustment'
focus "$frame"
shot x11_inserted
line 'x11(adjusted=sb) sales'
line 'open copy adjusted.txt'
line 'display(unit=copy) *.######## sa(1991:3) sa(2000:7) sa(2001:12)'
line 'display(unit=copy) *.######## sb(1991:3) sb(2000:7) sb(2001:12)'
line 'close copy'
waitlines adjusted.txt 2
shot x11_ran
show_on_failure=adjusted.txt
first=$(sed -n 1p adjusted.txt)
second=$(sed -n 2p adjusted.txt)
[ "$first" = "$second" ] || fail "the wizard's adjustment gave $first, by hand $second"
echo "Data/Graphics > X11 wrote the X11 line and it ran: $first"
