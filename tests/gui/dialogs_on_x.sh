#!/usr/bin/env bash
# The dialogs of QUERY, MENU and SELECT on a virtual X server, answered with the keyboard
# as a user would, their answers checked in the files the typed program writes:
#   - QUERY(PROMPT="How many lags") shows its dialog; 7 and Enter give the variable 7;
#   - a MENU of three CHOICE blocks: Tab to the third choice, Space, Enter run that block;
#   - SELECT over 25 series with a vector for several picks: Space, Shift+Down, Down and
#     Space pick four series, Enter returns them in list order.
# Usage: dialogs_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

start
line 'query(prompt="How many lags") n'
dialog 'User Query'
shot query
xdotool type --delay 50 '7'
xdotool key Return
gone 'User Query'
focus "$frame"
line 'open copy lags.txt'
line 'display(unit=copy) n'
line 'close copy'
waittext lags.txt '7'

line 'open copy choice.txt'
line 'menu "Which block"'
line 'choice "First"'
line 'display(unit=copy) "first"'
line 'end choice'
line 'choice "Second"'
line 'display(unit=copy) "second"'
line 'end choice'
line 'choice "Third"'
line 'display(unit=copy) "third" %menustatus'
line 'end choice'
line 'end menu'
dialog 'Choose Action'
xdotool key Tab Tab space
shot menu
xdotool key Return
gone 'Choose Action'
focus "$frame"
line 'close copy'
waittext choice.txt 'third 3'

line 'allocate 10'
series=
for i in $(seq 1 25); do series+="set s$i = t ; "; done
line "${series% ; }"
line 'declare vect[integer] picks'
line 'select(series,status=ok,prompt="Series to use") n picks'
dialog 'Selection'
xdotool key space shift+Down shift+Down Down Down space
shot select
xdotool key Return
gone 'Selection'
focus "$frame"
line 'open copy picks.txt'
line 'display(unit=copy) ok n picks'
line 'close copy'
waittext picks.txt '1 4 1 2 3 5'
echo "the dialogs took the answers typed into them"
