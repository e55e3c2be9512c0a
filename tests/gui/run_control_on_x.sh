#!/usr/bin/env bash
# Drives a run in the program's windows on a virtual X server as a user would, and checks
# what the window then saved to its file:
#   - a long loop, the Stop button and the break dialog: "Ignore Me" lets it go on,
#     "Skip Instruction" ends it with 1506, and the menus open while it runs;
#   - INFOBOX's progress box shows its percentage, and its Cancel ends the run with 1506;
#   - USERMENU puts its menu after the last menu, and picking an item sets %MENUCHOICE;
#   - an error in the first of three selected lines stops the other two, and Show Last
#     Error takes the caret to it;
#   - HALT with a window that refuses to close keeps the program running;
#   - Batch Mode twice comes back to ready mode with an empty workspace and still one
#     interpreter thread.
# Usage: run_control_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"
show_on_failure=out.txt

# The Run/Stop button of the text window's toolbar (the 18th button) on this screen.
stop_x=477
stop_y=32

visible() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
more_windows() { [ "$(visible)" -gt "$windows" ]; }
no_more_windows() { [ "$(visible)" -le "$windows" ]; }

save() { saved "$1" || fail "out.txt never showed '$1'"; }

threads() { cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -c "^$1\$" || true; }
all_threads() { ls /proc/"$pid"/task | wc -l; }

: >out.txt
start out.txt

# A long loop: the menus open while it runs; Stop asks, Ignore Me goes on, Skip ends it.
line 'do i=1,100000000;compute x=i;end do'
xdotool key alt+w
menus 1
shot running-menu-open
xdotool key Escape
nomenus
xdotool mousemove "$stop_x" "$stop_y" click 1
dialog 'Break Processing'
shot break-dialog
xdotool key Escape
# Ignore Me: the dialog goes, the run goes on.
gone 'Break Processing'
focus "$frame"
xdotool mousemove "$stop_x" "$stop_y" click 1
dialog 'Break Processing'
xdotool key Return
# Skip Instruction.
gone 'Break Processing'
focus "$frame"
line 'display x<100000000'
# Saved once the DISPLAY's result (1 or 0) is the last line.
answered() { tail -1 out.txt | grep -qxE '[01]'; }
presses ctrl+s answered || fail "out.txt never showed the result of the DISPLAY"
grep -c '^## 1506' out.txt | grep -qx 1 || fail "Ignore Me skipped the instruction too"
tail -1 out.txt | grep -qx 1 || fail "the loop was not ended early"

# The progress box and its Cancel.
line 'infobox(action=define,progress,lower=0,upper=200) "Counting";infobox(current=100) "Half way";do i=1,100000000;compute y=i;end do'
window 'Progress Box'
box=$window
shot progress-box
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT * 845 / 1000)) click 1
# Cancel.
gone 'Progress Box'
focus "$frame"
line 'display y<100000000'
save '^display y<100000000'
[ "$(grep -c '^## 1506' out.txt)" = 2 ] || fail "Cancel did not end the run with 1506"

# A user menu after the last menu; its pick ends the wait and sets %MENUCHOICE (a pick
# that came before the wait began is made again).
line 'usermenu(action=define,title="&Choose",id=1) 11 "&Alpha" * "" 12 "&Beta"'
line 'display 4321'
save '^4321$'
line 'usermenu(action=run);display %menuchoice*10'
xdotool key alt+c
menus 1
shot user-menu
xdotool key b
# The pick's result saved; picked again (before the next save) when the pick came before
# the run waited for it.
picked=
save_or_pick_again() {
  [ -z "$picked" ] || xdotool key alt+c b
  picked=1
  xdotool key ctrl+s
}
retries save_or_pick_again greps out.txt '^120$' || true
save '^120$'

# Three selected lines: the error in the first stops the others; Show Last Error goes there.
xdotool key ctrl+l
xdotool type --delay 15 'compute b = 1/'
xdotool key Return
xdotool type --delay 15 'display 8'
xdotool key Return
xdotool type --delay 15 'display 9'
xdotool key Return ctrl+l shift+Up shift+Up shift+Up Return
save '^## 110'
xdotool key alt+e
menus 1
shot show-last-error
xdotool key e Home
xdotool type '* '
save '^\* compute b = 1/$'
grep -qx 8 out.txt && fail "the line after the error ran"
xdotool key ctrl+End

# HALT asks to save the changed window; Cancel keeps the program going.
windows=$(visible)
line 'halt'
waitfor "HALT did not ask about the changed window" more_windows
shot halt-question
xdotool key Escape
waitfor "the question about the changed window stayed" no_more_windows
! ended "$pid" || fail "HALT ended the program although the window stayed"
focus "$frame"
line 'display 5+5'
save '^10$'

# Batch Mode twice: ready again, the workspace empty, one interpreter thread.
[ "$(threads interpreter)" = 1 ] || fail "not one interpreter thread at the start"
before=$(all_threads)
xdotool key alt+f b
shot batch-mode
# The frame's menus are made again for Batch Mode: a key that came meanwhile is pressed again.
presses alt+f menus_open 1 || fail "the File menu did not open in Batch Mode"
shot batch-mode-menu
xdotool key b
nomenus
focus "$frame"
# Typed lines run again, in an empty workspace.
line 'display x'
save '^## 130'
[ "$(threads interpreter)" = 1 ] || fail "$(threads interpreter) interpreter threads after Batch Mode twice"
after=$(all_threads)
# The toolkit starts and ends threads of its own: only the interpreter's must stay one.
echo "threads before Batch Mode twice: $before, after: $after"
shot ready-again
echo "the break, the progress box, user menus, Show Last Error, HALT and Batch Mode acted; one interpreter thread"
