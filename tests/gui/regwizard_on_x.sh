#!/usr/bin/env bash
# Statistics > Linear Regressions on a virtual X server, worked with the keyboard as a user
# would: the dependent variable and two regressors typed, OK; the LINREG lines go into the
# input window and (Paste AND Execute being on) run, and a DISPLAY typed next writes the
# coefficients to a file, which must match the same regression typed by hand.
# Usage: regwizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without xvfb-run or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

start
line 'allocate 50'
line 'set x = sin(0.7*t)'
line 'set z = cos(0.3*t)'
line 'set y = 1 + 0.5*x - 0.25*z + 0.1*sin(2.9*t)'
xdotool key alt+s
sleep 0.5
xdotool key r
dialog 'Univariate Linear Regressions'
shot regression_dialog
# The focus is on the dependent variable: Y by its letter; then the regressors field.
xdotool key y
sleep 0.2
for _ in $(seq 1 "${REGRESSOR_TABS:-10}"); do xdotool key Tab; sleep 0.05; done
xdotool type --delay 30 'constant x z'
shot regression_filled
xdotool key Return
gone 'Univariate Linear Regressions'
xdotool windowfocus --sync "$frame"
sleep 1
shot regression_inserted
line 'open copy beta.txt'
line 'display(unit=copy) *.######## %beta'
line 'linreg(noprint) y'
line '# constant x z'
line 'display(unit=copy) *.######## %beta'
line 'close copy'
# The file is complete once CLOSE has run: two lines of coefficients.
for _ in $(seq 1 100); do
  [ -f beta.txt ] && [ "$(grep -c . beta.txt || true)" -ge 2 ] && break
  sleep 0.2
done
shot regression_ran
show_on_failure=beta.txt
[ "$(grep -c . beta.txt 2>/dev/null || true)" -ge 2 ] || fail "beta.txt never held two lines"
first=$(sed -n 1p beta.txt)
second=$(sed -n 2p beta.txt)
[ "$first" = "$second" ] || fail "the wizard's regression gave $first, by hand $second"
echo "Statistics > Linear Regressions wrote LINREG Y and its card, and it ran: $first"
