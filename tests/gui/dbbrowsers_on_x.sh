#!/usr/bin/env bash
# The database browsers on a virtual X server where the vendor libraries are absent: with
# the unit HAVER opened on a root, Data Browsers > Haver DLX database... tells that the DLX
# library cannot be had; Fame database..., after OK in "Fame Browser Source", tells that
# FAME is not installed. Each alert's text is selected with the mouse and read back from
# the primary selection, and neither command leaves a window. With the stand-in DLX
# library of the test tree named by VOSK_HAVER_STANDIN, the browser opens on a database.
# Usage: dbbrowsers_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb, xdotool or xclip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
X_SESSION_TOOLS=xclip
source "$here/x_session.sh" "$@"
unset HAVERDLX FAME
show_on_failure=vosk.log

# Reads the open alert's text into a file, as a user would select it (a triple click on
# the text puts it into the primary selection), and closes the alert.
read_alert() {
  dialog Alert
  shot "$2"
  local box X Y WIDTH HEIGHT SCREEN WINDOW
  box=$(xdotool search --onlyvisible --name '^Alert$' | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  selected() { xclip -o >"$1" 2>/dev/null && [ -s "$1" ]; }
  retries "xdotool mousemove $((X + 40)) $((Y + 18)) click --repeat 3 --delay 80 1" selected "$1" || true
  xdotool key Return
  gone Alert
}

# Data Browsers, then its nth item.
browser_item() {
  xdotool mousemove "$menu_x" 8 click 1
  menus 1
  xdotool mousemove "$menu_x" $((menu_y0 + 22 * ($1 - 1))) click 1
}
menu_x=${DB_MENU_X:-232}
menu_y0=${DB_MENU_Y0:-29}

mkdir -p haverroot
start
line "open haver $work/haverroot"
browser_item 2
read_alert haver_alert.txt haver_alert
grep -q "HAVERDLX" haver_alert.txt || { show_on_failure=haver_alert.txt; fail "the Haver alert does not name the missing library"; }
grep -q "^1803\." haver_alert.txt || { show_on_failure=haver_alert.txt; fail "the Haver alert is not error 1803"; }
xdotool search --onlyvisible --name 'DLX - Main Categories' >/dev/null 2>&1 && fail "a DLX window opened"

browser_item 3
dialog "Fame Browser Source"
shot fame_source
xdotool key Return
gone "Fame Browser Source"
read_alert fame_alert.txt fame_alert
grep -q "FAME Environment Variable Not Defined" fame_alert.txt || { show_on_failure=fame_alert.txt; fail "the FAME alert does not say FAME is missing"; }
xdotool search --onlyvisible --name 'FAME - Main Categories' >/dev/null 2>&1 && fail "a FAME window opened"
shot after
stop

# With the test tree's stand-in DLX library (when given), the browser lists the database.
if [ -n "${VOSK_HAVER_STANDIN:-}" ]; then
  mkdir -p haverroot
  printf 'GDPQ|30|854|Gross product, quarterly|1 2 1e9 4\nIPM|40|10112|Industrial production|5 6 7\n' >haverroot/series.dlx
  HAVERDLX=$VOSK_HAVER_STANDIN start
  line "open haver $work/haverroot"
  browser_item 2
  keys_in 'DLX - Main Categories'
  shot dlx_browser
  xdotool search --onlyvisible --name '^Alert$' >/dev/null 2>&1 && fail "the browser opened with an alert"
  stop
fi
echo "database browsers: ok"
