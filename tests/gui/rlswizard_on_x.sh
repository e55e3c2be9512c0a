#!/usr/bin/env bash
# Statistics > Recursive Least Squares on a virtual X server, reached through the menus
# with the keyboard as a user would: after a regression the wizard opens on its dependent
# variable and regressors, a name typed for the cusums, OK; the RLS lines go into the input
# window and (Paste AND Execute being on) run, and what they leave must match the same RLS
# typed by hand.
# Usage: rlswizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# The input window is a file, so that its output can be saved and read.
: >out.txt
start out.txt
line 'allocate 50'
line 'set x = sin(0.7*t)'
line 'set y = 1 + 0.5*x + 0.1*sin(2.9*t)'
line 'linreg(noprint) y'
line '# constant x'
xdotool key alt+s
menus 1
xdotool key l
dialog 'Recursive Least Squares Wizard'
shot rls_dialog
# The last regression's variables are in. Backwards from the dependent variable: the
# buttons, the two check boxes, then the result names from the last: the cusums are the
# second.
for _ in $(seq 1 "${CUSUM_TABS:-7}"); do xdotool key shift+Tab; done
xdotool type --delay 30 'CS'
shot rls_filled
xdotool key Return
gone 'Recursive Least Squares Wizard'
focus "$frame"
# The wizard's RLS has printed its last row before more is typed after it.
saved '^2\. +X ' || fail "the wizard's RLS printed no coefficient of X"
shot rls_inserted
line 'open copy rls.txt'
line 'display(unit=copy) *.######## %beta cs(50)'
line 'rls(noprint,csums=hand) y'
line '# constant x'
line 'display(unit=copy) *.######## %beta hand(50)'
line 'close copy'
waitlines rls.txt 2
shot rls_ran
show_on_failure=rls.txt
first=$(sed -n 1p rls.txt)
second=$(sed -n 2p rls.txt)
[ "$first" = "$second" ] || fail "the wizard's RLS gave $first, by hand $second"
echo "Statistics > Recursive Least Squares wrote RLS(CSUM=CS) Y and its card, and it ran: $first"
