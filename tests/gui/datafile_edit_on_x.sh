#!/usr/bin/env bash
# A native data file edited in its window on a virtual X server, as a user would: a click
# selects the row of U, the context menu offers the list's commands, Edit > Delete takes the
# row away and Ctrl+S writes the file, which then holds two series; a second Ctrl+S with
# nothing changed leaves every byte of the file as it was.
# Usage: datafile_edit_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
X_SESSION_TOOLS=python3
source "$here/x_session.sh" "$@"

cp "$here/../formats/data/vkd/v4.vkd" "series.vkd"
series_count() { python3 -c "import struct,sys;print(struct.unpack_from('<i',open(sys.argv[1],'rb').read(64),6)[0])" "$1"; }
[ "$(series_count series.vkd)" = 3 ] || fail "the fixture does not hold three series"
start "series.vkd"

# Window > Tile Vertical: the data window on the left, the input window on the right.
xdotool mousemove 505 8 click 1
menus 1
xdotool mousemove 540 51 click 1
nomenus
shot tiled
# The second row (U), then its context menu.
xdotool mousemove 16 104 click 1
xdotool mousemove 16 104 click 3
menus 1
shot context_menu
xdotool key Escape
nomenus
# Edit > Delete, then Save.
xdotool key alt+e
menus 1
xdotool key d
two_series() { [ "$(series_count series.vkd)" = 2 ]; }
presses ctrl+s two_series || true
[ "$(series_count series.vkd)" = 2 ] || fail "Save did not remove the deleted series"
shot saved
# Nothing changed since: a second Save writes nothing.
before=$(md5sum <series.vkd)
xdotool key ctrl+s
handled
[ "$(md5sum <series.vkd)" = "$before" ] || fail "a second Save changed the file"
python3 - <<'PY' || fail "the saved directory is not GDP and M"
import struct
b = open("series.vkd", "rb").read()
rec = lambda n: b[(n - 1) * 256:n * 256]
first = struct.unpack_from("<i", b, 30)[0]
names = []
while first:
    r = rec(first)
    names.append(r[16:32].decode().strip())
    first = struct.unpack_from("<i", r, 4)[0]
assert names == ["GDP", "M"], names
PY
stop
echo "data file editing: ok"
