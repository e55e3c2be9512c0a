#!/usr/bin/env bash
# View > Standard Variables and Time Series > Unit Root Tests on a virtual X server, worked
# with the keyboard as a user would. The lookup's name list is searched by typing, Return
# pastes the name into the line being typed (no line break), and the line, finished by
# hand, runs; the unit-root wizard writes its call, which runs over a procedure file of
# the tests' own. Both results are read back from files the program writes.
# Usage: lookups_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
procedures="$(cd "$(dirname "$0")" && pwd)/procedures"
source "$(dirname "$0")/x_session.sh" "$@"

start
line 'allocate 50'
line 'set x = sin(0.7*t)'
line 'set y = 1 + 0.5*x + 0.1*sin(2.9*t)'
line 'linreg(noprint) y 3 40'
line '# constant x'
line 'open copy nobs.txt'
# The line is begun by hand, the name comes from the lookup, the line is ended by hand.
xdotool type --delay 20 'display(unit=copy) '
xdotool key alt+v
menus 1
xdotool key v
dialog 'Identifier Lookup'
xdotool key Tab
xdotool type --delay 60 'nob'
shot lookup_typed
xdotool key Return
gone 'Identifier Lookup'
focus "$frame"
xdotool key Return
line 'close copy'
waitfile nobs.txt
show_on_failure=nobs.txt
grep -q '38' nobs.txt || fail "the pasted %NOBS did not run: $(cat nobs.txt)"

# The unit-root wizard: its call runs over the stand-in procedures.
# One line: a second line typed while the first runs would take its output at the caret.
line "source \"$procedures/unitroot.src\"; open output unitroot.txt"
# The menu opens on its first item; Unit Root Tests is the third.
xdotool key alt+t
menus 1
shot unitroot_menu
xdotool key Down Down
xdotool key Return
dialog 'Unit Root Test Wizard'
shot unitroot_dialog
# The focus is on the series: Y by its letter; the first test is already selected.
xdotool key y
xdotool key Return
gone 'Unit Root Test Wizard'
focus "$frame"
shot unitroot_inserted
line 'close output'
show_on_failure=unitroot.txt
# The stand-in shows its name and the options it got: the default choices here.
waittext unitroot.txt 'DFUNIT 2 0 1 0.1 0 0'
echo "The lookup pasted %NOBS into the line being typed, and Unit Root Tests wrote a call that ran"
