#!/usr/bin/env bash
# A comma-delimited file imported into a native data file's window on a virtual X server,
# as a user would: File > Import... names the file, the layout dialog shows its guess of
# the dates and the preview of the cells, OK adds the file's series as rows, and Ctrl+S
# writes the data file, which then holds them too.
# Usage: import_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
X_SESSION_TOOLS=python3
source "$here/x_session.sh" "$@"

cp "$here/../formats/data/vkd/v4.vkd" "series.vkd"
printf '"","GDPX","CPIX"\n"1990:1",1.5,100\n"1990:2",2.25,101.5\n"1990:3",-3,NA\n"1990:4",4,103\n' >quarters.csv
series_count() { python3 -c "import struct,sys;print(struct.unpack_from('<i',open(sys.argv[1],'rb').read(64),6)[0])" "$1"; }
start "series.vkd"

# Window > Tile Vertical: the data window on the left, the input window on the right.
xdotool mousemove 505 8 click 1
menus 1
xdotool mousemove 540 51 click 1
nomenus
xdotool mousemove 16 104 click 1
keys_in 'series\.vkd'
# File > Import...
xdotool key alt+f
menus 1
xdotool mousemove 58 117 click 1
dialog "Import From"
# The kind of file first: Tab to the list of kinds, C picks "Comma Delimited"; then the
# name, typed back in its field (the completer's list, when it shows, is left with Tab).
xdotool key Tab
xdotool type --delay 50 "C"
xdotool key shift+Tab
xdotool type --delay 20 "$PWD/quarters.csv"
xdotool key Tab
shot file_dialog
xdotool key Return
dialog "Spreadsheet Import/Conversion"
shot import_dialog
# Show Preview: the grid of the file's cells below the fields.
xdotool mousemove 936 490 click 1
shot import_preview
xdotool key Return
gone "Spreadsheet Import/Conversion"
focus "$frame"
keys_in 'series\.vkd'
shot imported
five_series() { [ "$(series_count series.vkd)" = 5 ]; }
presses ctrl+s five_series || true
[ "$(series_count series.vkd)" = 5 ] || fail "the imported series were not saved with the file"
python3 - <<'PY' || fail "the saved directory does not end with GDPX and CPIX"
import struct
b = open("series.vkd", "rb").read()
rec = lambda n: b[(n - 1) * 256:n * 256]
first = struct.unpack_from("<i", b, 30)[0]
names = []
while first:
    r = rec(first)
    names.append(r[16:32].decode().strip())
    first = struct.unpack_from("<i", r, 4)[0]
assert names[-2:] == ["GDPX", "CPIX"], names
PY
stop
echo "import into a data file: ok"
