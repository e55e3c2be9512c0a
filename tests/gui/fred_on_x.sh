#!/usr/bin/env bash
# The FRED browsers on a virtual X server, worked as a user would, against an HTTPS server
# on 127.0.0.1 answering with recorded pages (its certificate made for the run and named
# by the FREDCA preference): Data Browsers > FRED(online) opens the main
# categories; Enter on the second opens its series (and no subcategory window, as it has
# none); the monthly series dragged into a new VoskData window and saved there arrives in
# the workspace by DATA typed into the input window, and PRINT shows its values fetched
# from the server (a "." observation missing, the last one in 2013:09). The access key
# shows nowhere.
# Usage: fred_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb, xdotool, python3 or openssl.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
X_SESSION_TOOLS="python3 openssl"
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

key=0123456789abcdef0123456789abcdef
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1 || fail "openssl made no certificate"
mkfifo server.in
python3 "$here/fred/fred_server.py" "$here/fred" "$key" port cert.pem key.pem <server.in &
server=$!
# The server runs while its input is open.
exec 3>server.in
trap 'exec 3>&-; wait "$server" 2>/dev/null || true; finish' EXIT
waitfor "the test server did not start" test -s port
printf 'FRED=%s\nFREDURL=https://127.0.0.1:%s\nFREDCA=%s\n' "$key" "$(cat port)" "$PWD/cert.pem" >prefs

: >out.txt
start out.txt
line "calendar(m) 1947:1"
# Data Browsers is the menu after Data/Graphics; FRED(online) its first item.
xdotool key alt+d
menus 1
xdotool key Right Return
keys_in 'FRED - Main Categories'
shot main_categories
# The second category, opened with Enter.
xdotool key Down Return
keys_in 'FRED - Series from .*'
shot series_window
# File > New > VoskData Window, then Window > Tile Vertical: four windows side by side.
xdotool key alt+f
menus 1
xdotool key Right Down Return
keys_in 'noname01\.vkd'
xdotool key alt+w
menus 1
xdotool key v
nomenus
shot tiled
# PAYEMS, the second row of the series window (the third window), dragged into the
# VoskData window (the fourth).
xdotool mousemove 666 104 click 1
keys_in 'FRED - Series from .*'
# The press farther along the row than a double click reaches: it starts the drag.
xdotool mousemove 686 104 mousedown 1
for x in 690 700 760 850 950 1050 1066; do
  xdotool mousemove "$x" 200
done
xdotool mousemove 1066 313
xdotool mouseup 1
shot dropped
# Saved under a name, the window's file becomes the unit DATA.
xdotool mousemove 1066 500 click 1
keys_in 'noname01\.vkd'
xdotool key ctrl+s
dialog "Save As"
xdotool type --delay 20 "$PWD/fred.vkd"
xdotool key Return
waitfile fred.vkd
# The input window (the first) takes the lines.
xdotool mousemove 150 500 click 1
keys_in 'out\.txt\{io\}'
xdotool key ctrl+End
line "data(format=vkd) / payems"
line "print 1947:1 1947:4 payems"
line "print 2013:8 2013:9 payems"
saved "2013:09 +51000" || fail "PRINT did not show the last value of PAYEMS"
shot printed
grep -qE "^ *1947:01 +43000 *$" out.txt || fail "PAYEMS does not start with its first observation"
grep -qE "^ *1947:02 +NA *$" out.txt || fail "the '.' observation is not missing"
grep -qE "^ *1947:03 +43020 *$" out.txt || fail "PAYEMS 1947:03 is wrong"
grep -q "##" out.txt && fail "an error was reported"
for f in out.txt vosk.log fred.vkd; do
  grep -q "$key" "$f" && fail "the access key shows in $f"
done
stop
echo "FRED browsers: ok"
