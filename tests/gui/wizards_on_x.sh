#!/usr/bin/env bash
# The Calendar wizard on a virtual X server, worked with the keyboard as a user would:
# Data/Graphics > Calendar opens "New Series Date"; Shift+Tab to Monthly, Space, the year
# typed and Enter write CALENDAR(M) 1990:1 into the input window, where (Paste AND Execute
# being on) it runs at once: a DISPLAY typed next writes the date of entry 13 to a file.
# Usage: wizards_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

start
xdotool key alt+d
menus 1
xdotool key c
dialog 'New Series Date'
shot calendar_dialog
# The dialog opens on the remembered (undated) calendar, the focus on Other.
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
xdotool key ctrl+a
xdotool type --delay 30 '1990'
shot calendar_monthly
xdotool key Return
gone 'New Series Date'
focus "$frame"
shot calendar_inserted
line 'open copy cal.txt'
line 'display(unit=copy) %datelabel(13)'
line 'close copy'
waittext cal.txt '1991:01'
shot calendar_ran
echo "Data > Calendar wrote CALENDAR(M) 1990:1 and it ran"
