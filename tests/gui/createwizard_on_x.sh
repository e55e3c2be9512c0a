#!/usr/bin/env bash
# Data/Graphics > Trend/Seasonals/Dummies on a virtual X server, through the real menu: the
# name typed into "Data Creation" and OK write SET TREND = T into the input window, which
# runs it (Paste AND Execute), and a line typed after it shows the trend's values.
# Usage: createwizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

: >out.txt
start out.txt
line "calendar(q) 1990:1"
line "allocate 2000:4"
# Data/Graphics, then its Trend/Seasonals/Dummies item.
xdotool mousemove 168 8 click 1
menus 1
xdotool mousemove 229 117 click 1
dialog "Data Creation"
xdotool type --delay 20 "trend"
shot data_creation
xdotool key Return
gone "Data Creation"
focus "$frame"
line "display trend(5) trend(2000:4)"
written_and_shown() { greps out.txt "^SET TREND = T$" && greps out.txt "^ +5 +44$"; }
presses ctrl+s written_and_shown || true
shot written
grep -q "^SET TREND = T$" out.txt || fail "the wizard did not write SET TREND = T"
grep -qE "^ +5 +44$" out.txt || fail "the trend's values were not shown"
grep -q "##" out.txt && fail "an error was reported"
stop
echo "data creation wizard: ok"
