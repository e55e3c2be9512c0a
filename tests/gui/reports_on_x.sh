#!/usr/bin/env bash
# Report windows on a virtual X server, driven as a user would: a regression typed into
# the input window without WINDOW prints its table in the output; with WINDOW= it opens a
# report window of that title, whose Copy (Ctrl+C) puts the table on the clipboard as
# tab-separated text and in the spreadsheet formats, and whose Print (Ctrl+P) prints it;
# Window > Report Windows opens it again.
# Usage: reports_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb, xdotool, xclip or pdftotext.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xclip pdftotext; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
source "$here/x_session.sh" "$@"
show_on_failure=out.txt

: >out.txt
export VOSK_PRINT_TO_PDF=$work/report*.pdf
start out.txt
line "allocate 24"
line "set x = t"
line "set y = 1+2*x+sin(t)"
line "linreg y"
line "# constant x"
# Without a WINDOW title the table goes to the output, an empty line after it.
saved "^2\. +X " || true
grep -q "Linear Regression - Estimation by Least Squares" out.txt || fail "the regression's table is not in the output"
grep -q "##" out.txt && fail "an error was reported"

line 'linreg(window="Wage equation") y'
line "# constant x"
keys_in 'Wage equation'
shot report_window
# The report window is the active one: Copy puts its cells on the clipboard.
xdotool key ctrl+c
offers() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qxF "$1"; }
waitfor "the clipboard never offered text/plain" offers text/plain
targets=$(xclip -selection clipboard -t TARGETS -o)
for format in text/plain 'application/x-qt-windows-mime;value="Wk1"' 'application/x-qt-windows-mime;value="DIF"'; do
  grep -qxF "$format" <<<"$targets" || fail "no $format among: $targets"
done
xclip -selection clipboard -o >copied.txt
grep -qP "^Linear Regression - Estimation by Least Squares" copied.txt || fail "the copy lacks the title line: $(head -3 copied.txt)"
grep -qP "^2\.\s*X\t" copied.txt || fail "the copy lacks the coefficient of X: $(cat copied.txt)"
grep -qP "^Usable Observations\t" copied.txt || fail "the copy lacks the statistics"
# Print: the report on paper, under the window's title.
xdotool key ctrl+p
printed=
printed_whole() { printed=$(ls report*.pdf 2>/dev/null | head -1) && [ -n "$printed" ] && written "$printed"; }
waitfor "the report was not printed" printed_whole
pdftotext -layout "$printed" printed.txt
grep -q "Wage equation" printed.txt || fail "the printed report lacks its title: $(head -5 printed.txt)"
grep -q "Constant" printed.txt || fail "the printed report lacks the coefficients"
shot report_printed

# Window > Report Windows (the menu's last item) reopens the newest report in a window of
# its own, which copies the same cells.
# From the menu's top, Up goes round to its last items: the two windows, then Report
# Windows.
xdotool key alt+w
menus 1
xdotool key Up Up Up Right
menus 2
shot report_windows_menu
xdotool key Return
nomenus
keys_in 'Linear Regression - Least Squares'
shot report_restored
: | xclip -selection clipboard
xdotool key ctrl+c
copied() { xclip -selection clipboard -o >restored.txt 2>/dev/null && [ -s restored.txt ]; }
waitfor "the restored report copied nothing" copied
cmp -s copied.txt restored.txt || fail "the restored report copies other cells: $(diff copied.txt restored.txt | head -5)"
stop
echo "report windows: ok"
