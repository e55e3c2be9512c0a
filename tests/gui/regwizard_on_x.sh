#!/usr/bin/env bash
# Statistics > Linear Regressions on a virtual X server, worked with the keyboard as a user
# would: the dependent variable and two regressors typed, OK; the LINREG lines go into the
# input window and (Paste AND Execute being on) run, and a DISPLAY typed next writes the
# coefficients to a file, which must match the same regression typed by hand.
# Usage: regwizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# The input window is a file, so that its output can be saved and read.
: >out.txt
start out.txt
line 'allocate 50'
line 'set x = sin(0.7*t)'
line 'set z = cos(0.3*t)'
line 'set y = 1 + 0.5*x - 0.25*z + 0.1*sin(2.9*t)'
xdotool key alt+s
menus 1
xdotool key r
dialog 'Univariate Linear Regressions'
shot regression_dialog
# The focus is on the dependent variable: Y by its letter; then the regressors field.
xdotool key y
for _ in $(seq 1 "${REGRESSOR_TABS:-10}"); do xdotool key Tab; done
xdotool type --delay 30 'constant x z'
shot regression_filled
xdotool key Return
gone 'Univariate Linear Regressions'
focus "$frame"
# The wizard's regression has printed its last row before more is typed after it.
saved '^3\. +Z ' || fail "the wizard's regression printed no coefficient of Z"
shot regression_inserted
line 'open copy beta.txt'
line 'display(unit=copy) *.######## %beta'
line 'linreg(noprint) y'
line '# constant x z'
line 'display(unit=copy) *.######## %beta'
line 'close copy'
# The file is complete once CLOSE has run: two lines of coefficients.
waitlines beta.txt 2
shot regression_ran
show_on_failure=beta.txt
first=$(sed -n 1p beta.txt)
second=$(sed -n 2p beta.txt)
[ "$first" = "$second" ] || fail "the wizard's regression gave $first, by hand $second"
echo "Statistics > Linear Regressions wrote LINREG Y and its card, and it ran: $first"
