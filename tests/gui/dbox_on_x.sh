#!/usr/bin/env bash
# DBOX dialogs typed into the input window on a virtual X server and answered with the
# keyboard as a user would, their answers checked in the files the typed program writes:
#   - three radio buttons, the first with the variable and DEFAULT=2: Enter (OK) stores 2;
#     Space on the third stores 3 at once (the check box its DISABLE names goes grey);
#   - a text box without OPTIONAL left empty: OK says "Value must be provided", and the
#     value typed then is taken;
#   - a check box whose DISABLE names another's variable: Space on that one enables it;
#   - a list of 25 entries shows 20 rows; Down twice and Enter picks the third;
#   - a text box with DATE and a spin button: Up steps the date a quarter on;
#   - a matrix table selecting a cell a row starts from SELECT=(2,1) (INITIALIZE), and
#     one that edits: what was selected and typed comes back.
# Usage: dbox_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
source "$(dirname "$0")/x_session.sh" "$@"

# record <file> <values>: the values written into the file.
record() {
  line "open copy $1"
  line "display(unit=copy) $2"
  line 'close copy'
}

start
line 'declare integer r c d k when ok'
line 'dbox(radio="One",default=2) r'
line 'dbox(radio="Two")'
line 'dbox(radio="Three",focus)'
line 'dbox(check="Only while Three is not marked",disable=r==3) c'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
shot dbox_radio_default
xdotool key Return
gone 'User Dialog'
focus "$frame"
record radio.txt 'ok r'
waittext radio.txt '1 2'

line 'dbox(radio="One",default=2) r'
line 'dbox(radio="Two")'
line 'dbox(radio="Three",focus)'
line 'dbox(check="Only while Three is not marked",disable=r==3) c'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
xdotool key space
shot dbox_radio_third
xdotool key Return
gone 'User Dialog'
focus "$frame"
record third.txt 'ok r'
waittext third.txt '1 3'

line 'declare real x'
line 'dbox(act=def,title="Lags")'
line 'dbox(stext="Number of lags")'
line 'dbox(edit,focus) x'
line 'dbox(act=run,status=ok)'
dialog 'Lags'
xdotool key Return
dialog 'Alert'
shot dbox_value_must_be_provided
xdotool key Return
gone 'Alert'
dialog 'Lags'
xdotool type --delay 50 '4'
xdotool key Return
gone 'Lags'
focus "$frame"
record lags.txt 'ok x'
waittext lags.txt '1 4'

line 'dbox(check="Logs",focus) c'
line 'dbox(check="Base 10",disable=c==0) d'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
shot dbox_check_disabled
xdotool key space
shot dbox_check_enabled
xdotool key Tab space
xdotool key Return
gone 'User Dialog'
focus "$frame"
record checks.txt 'ok c d'
waittext checks.txt '1 1 1'

line 'declare vect[string] names(25)'
line 'do k=1,25 ; compute names(k) = "Entry " + %string(k) ; end do k'
line 'dbox(scroll,strings=names,focus) k'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
xdotool key Down Down
shot dbox_list_of_25
xdotool key Return
gone 'User Dialog'
focus "$frame"
record list.txt 'ok k'
waittext list.txt '1 3'

line 'calendar(q) 1990:1'
line 'compute when = 3'
line 'dbox(stext="From")'
line 'dbox(edit,date,init,focus,special=same,width=10) when'
line 'dbox(spin,lower=1,upper=12)'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
xdotool key Up
shot dbox_spin_date
xdotool key Return
gone 'User Dialog'
focus "$frame"
record when.txt 'ok when'
waittext when.txt '1 4'

line 'declare rect m(2,3)'
line 'compute m = ||1,2,3|4,5,6||'
line 'declare vect[integer] sel'
line 'compute sel = ||2,1||'
line 'dbox(matrix,mselect=byrow,init,select=sel,focus) m'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
shot dbox_table_initial
xdotool key Right Right space
shot dbox_table_selected
xdotool key Tab space
gone 'User Dialog'
focus "$frame"
record sel.txt 'ok sel'
waittext sel.txt '1 3 1'

line 'dbox(matrix,focus) m'
line 'dbox(act=run,status=ok)'
dialog 'User Dialog'
xdotool type --delay 50 '9.5'
shot dbox_table_edit
# OK with the mouse: the button left of Cancel, in the row along the dialog's bottom.
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^User Dialog$' | tail -1)")"
xdotool mousemove $((X + WIDTH - 167)) $((Y + HEIGHT - 30)) click 1
gone 'User Dialog'
focus "$frame"
record edited.txt 'ok m(1,1) m(2,3)'
waittext edited.txt '1 9.5 6'
echo "the user dialogs stored what was done in them"
