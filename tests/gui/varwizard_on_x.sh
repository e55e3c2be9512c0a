#!/usr/bin/env bash
# Time Series > VAR (Setup/Estimate) on a virtual X server, worked with the keyboard as a
# user would: a model name, two endogenous series, a constant and two lags typed, OK; the
# SYSTEM block goes into the input window and (Paste AND Execute being on) runs, and a
# DISPLAY typed next writes the log likelihood to a file, which must match the same VAR
# typed by hand.
# Usage: varwizard_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# The input window is a file, so that its output can be saved and read.
: >out.txt
start out.txt
line 'calendar(q) 1960:1'
line 'allocate 1999:4'
line 'set e1 = 0.3*sin(2.3*t) + 0.2*cos(5.1*t)'
line 'set e2 = 0.25*cos(1.7*t) - 0.15*sin(4.3*t)'
line 'set gdp = 1.0'
line 'set m1 = 0.5'
line 'set gdp 2 * = 0.2 + 0.6*gdp{1} + 0.2*m1{1} + e1'
line 'set m1 2 * = 0.1 + 0.3*gdp{1} + 0.5*m1{1} + e2'
# The Time Series menu by its letter opens on its first item; VAR (Setup/Estimate) is the
# seventh.
xdotool key alt+t
menus 1
shot var_menu
for _ in $(seq 1 "${VAR_DOWNS:-6}"); do xdotool key Down; done
xdotool key Return
dialog 'VAR Wizard'
shot var_dialog
# The focus is on the model name; then the endogenous series, their "..." button, the
# deterministic terms, their "..." button and the lags.
xdotool type --delay 30 'small'
xdotool key Tab
xdotool type --delay 30 'gdp m1'
xdotool key Tab Tab
xdotool type --delay 30 'constant'
xdotool key Tab Tab
xdotool type --delay 30 '2'
shot var_filled
xdotool key Return
gone 'VAR Wizard'
focus "$frame"
# The estimation has printed its last table (the F-tests of M1's equation) before more is
# typed after it.
m1_tests_printed() { awk '/F-Tests, Dependent Variable M1/ {f = 1} f && /^ +M1 +[0-9]/ {ok = 1} END {exit !ok}' out.txt; }
presses ctrl+s m1_tests_printed || fail "the wizard's VAR printed no F-tests of M1"
shot var_inserted
line 'open copy logl.txt'
line 'display(unit=copy) *.######## %logl %nobs'
line 'system(model=byhand)'
line 'variables gdp m1'
line 'lags 1 2'
line 'det constant'
line 'end(system)'
line 'estimate(noprint)'
line 'display(unit=copy) *.######## %logl %nobs'
line 'close copy'
waitlines logl.txt 2
shot var_ran
show_on_failure=logl.txt
first=$(sed -n 1p logl.txt)
second=$(sed -n 2p logl.txt)
[ "$first" = "$second" ] || fail "the wizard's VAR gave $first, by hand $second"
echo "Time Series > VAR (Setup/Estimate) wrote the SYSTEM block, and it estimated: $first"
