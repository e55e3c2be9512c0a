# What the tests that drive the program on a virtual X server share. A test script sources
# it with its own arguments: <vosk> <work folder> [<folder for screenshots>]. Without Xvfb
# or xdotool, or a tool named in $X_SESSION_TOOLS, the script ends with status 77
# (skipped); otherwise it runs again on an X server of its own (x_server.sh), in a new
# work folder with empty preferences, and has:
#   start <arguments>  the program started ($pid) with its frame ($frame) focused
#   stop               the program ended
#   line <text>        the text typed and Enter pressed
#   shot <name>        a screenshot into the screenshot folder, when one was given
#   fail <message>     the message, the file named by $show_on_failure and the log; status 1
#   waitfor <what> <command> [<arguments>]  runs the command until it succeeds; fails with
#                      "<what>" when it has not after $X_WAIT seconds (default 60)
#   window <title>     waits for a window of that caption on the screen; its id in $window
#   focus <window id>  gives the window the keyboard and waits until it has it
#   dialog <title>     waits for the dialog of that title, gives it the keyboard and waits
#                      until the program has put the focus on one of its controls
#   waitfile <file>    waits until the file exists and is not empty (a PDF or EPS: whole)
#   waittext <file> <text>  waits until the file holds the text (blanks and line ends
#                      squeezed to one blank, none at either end)
#   waitgrep <file> <pattern>  waits until a line of the file matches the extended
#                      regular expression
#   waitlines <file> <count>  waits until the file has that many lines that are not empty
#   gone <title>       waits until no window of that caption is on the screen
#   menus <count>      waits until that many menus (popups of the program) are open
#   nomenus            waits until no menu is open
#   handled            waits until the program has handled the keys and clicks sent before
#                      (the File menu, opened by its key after them, is on the screen),
#                      then closes that menu again
#   keys_in <caption> [<control>]  waits until typed keys go to the window of that caption
#                      inside the frame or to the dialog of that title (and to a control
#                      of that class), as the program reports them (VOSK_FOCUS_REPORT,
#                      focus.txt); both are extended regular expressions matched whole
#   retries <action> <command> [<arguments>]  the action (a line of shell) done until
#                      the command succeeds; false if it never does
#   presses <key> <command> [<arguments>]  retries with the key pressed
#   greps <file> <pattern>  whether a line of the file matches the extended regular
#                      expression
#   saved <pattern>    Ctrl+S in the input window until out.txt holds the pattern
#   clickat <x> <y> [<xdotool words>]  a click where the point (x, y) of the screen lies
#                      with the active window inside the frame at the top left of the
#                      frame's area, moved by where that window is now (as the program
#                      reports it); the words (e.g. "keydown ctrl") go before the click
# Every wait is for a state of the screen or of a file; its limit is generous and only
# decides when the test has failed.
vosk=$1
work=$2
shots=${3:-}
for tool in Xvfb xdotool ${X_SESSION_TOOLS:-}; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
if [ -z "${X_SESSION_INSIDE:-}" ]; then
  mkdir -p "$(dirname "$work")"
  exec env X_SESSION_INSIDE=1 bash "$(dirname "${BASH_SOURCE[0]}")/x_server.sh" -l "$work.xvfb.log" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
rm -rf "$work"
mkdir -p "$work"
cd "$work"
: >prefs
export VOSK_PREFERENCES=$work/prefs
export VOSK_FOCUS_REPORT=$work/focus.txt

pid=
frame=
show_on_failure=
# The program asked to end, and killed outright when it has not within the wait's limit
# (a child that has ended is a zombie until it is waited for).
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
end_program() {
  kill "$pid" 2>/dev/null || true
  local deadline=$((SECONDS + ${X_WAIT:-60}))
  until ended "$pid" || ((SECONDS >= deadline)); do sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
finish() {
  [ -z "$pid" ] || end_program
  wait 2>/dev/null || true
}
trap finish EXIT

fail() {
  echo "$1"
  if [ -n "$show_on_failure" ] && [ -f "$show_on_failure" ]; then echo "--- $show_on_failure:"; cat "$show_on_failure"; fi
  echo "--- log:"
  cat vosk.log 2>/dev/null || true
  exit 1
}

shot() { if [ -n "$shots" ] && command -v import >/dev/null; then mkdir -p "$shots"; import -window root "$shots/$1.png"; fi; }

# The poll of every wait below: a short pause between two looks at the state.
waitfor() {
  local what=$1
  shift
  local deadline=$((SECONDS + ${X_WAIT:-60}))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what"
    sleep 0.05
  done
}

find_window() {
  window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$window" ]
}
window() {
  window=
  waitfor "no window '$1' appeared" find_window "$1"
}

has_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  xdotool windowfocus "$1" 2>/dev/null || true
  return 1
}
focus() { waitfor "the window $1 never got the keyboard" has_focus "$1"; }


start() {
  rm -f "$VOSK_FOCUS_REPORT"
  "$vosk" "$@" >vosk.log 2>&1 &
  pid=$!
  frame=
  local deadline=$((SECONDS + ${X_WAIT:-60}))
  until frame=$(xdotool search --onlyvisible --name '^Vosk$' 2>/dev/null | head -1) && [ -n "$frame" ]; do
    ! ended "$pid" || fail "the program ended"
    ((SECONDS < deadline)) || fail "no frame appeared"
    sleep 0.05
  done
  focus "$frame"
  # The frame takes keys once the program has given one of its controls the focus.
  local shown=$show_on_failure
  show_on_failure=$VOSK_FOCUS_REPORT
  waitfor "no control of the program got the keyboard" a_control_focused
  show_on_failure=$shown
}

stop() {
  end_program
  pid=
}

line() {
  xdotool type --delay 20 "$1"
  xdotool key Return
}

dialog() {
  window "$1"
  focus "$window"
  keys_in "$1"
}

# A PDF or an encapsulated PostScript file is whole once its trailer is in.
written() {
  [ -s "$1" ] || return 1
  case $1 in
    *.pdf) tail -c 64 "$1" | grep -q '%%EOF' ;;
    *.eps) tail -c 64 "$1" | grep -q '%%Trailer' ;;
  esac
}
waitfile() { waitfor "$1 was not written" written "$1"; }

holds_text() { [ -f "$1" ] && [ "$(tr -s ' \n' ' ' <"$1" | sed 's/^ //; s/ $//')" = "$2" ]; }
waittext() {
  local shown=$show_on_failure
  show_on_failure=$1
  waitfor "$1 never held '$2'" holds_text "$1" "$2"
  show_on_failure=$shown
}

greps() { [ -f "$1" ] && grep -qE -- "$2" "$1"; }
waitgrep() {
  local shown=$show_on_failure
  show_on_failure=$1
  waitfor "$1 never held a line matching '$2'" greps "$1" "$2"
  show_on_failure=$shown
}

# Qt's popups (menus, tooltips) are windows that xdotool names after the program, in small
# letters (its search ignores case, and finds them only among all windows).
popups() {
  local n=0 w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = vosk ] && n=$((n + 1))
  done
  echo "$n"
}
menus_open() { [ "$(popups)" -ge "$1" ]; }
menus() { waitfor "$1 menus never opened" menus_open "$1"; }
menus_closed() { [ "$(popups)" = 0 ]; }
nomenus() { waitfor "a menu stayed open" menus_closed; }
off_menu_bar() { ! grep -qx 'focus QMenuBar' "$VOSK_FOCUS_REPORT" 2>/dev/null; }
handled() {
  xdotool key alt+f
  menus 1
  xdotool key Escape
  nomenus
  # The menu bar keeps the keys after the menu closes, until a second Escape.
  off_menu_bar || xdotool key Escape
  waitfor "the menu bar kept the keys" off_menu_bar
}

keys_go_to() {
  local report
  report=$(cat "$VOSK_FOCUS_REPORT" 2>/dev/null) || return 1
  grep -qxE "window ($1)" <<<"$report" || return 1
  [ -z "${2:-}" ] || grep -qxE "focus ($2)" <<<"$report"
}
a_control_focused() {
  local report
  report=$(cat "$VOSK_FOCUS_REPORT" 2>/dev/null) || return 1
  grep -q '^focus ' <<<"$report" && ! grep -qx 'focus none' <<<"$report"
}
keys_in() {
  local shown=$show_on_failure
  show_on_failure=$VOSK_FOCUS_REPORT
  waitfor "typed keys never went to '$1'${2:+ ($2)}" keys_go_to "$1" "${2:-}"
  show_on_failure=$shown
}

has_lines() { [ -f "$1" ] && [ "$(grep -c . "$1" || true)" -ge "$2" ]; }
waitlines() {
  local shown=$show_on_failure
  show_on_failure=$1
  waitfor "$1 never held $2 lines" has_lines "$1" "$2"
  show_on_failure=$shown
}

no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
gone() { waitfor "the dialog '$1' stayed" no_window "$1"; }

# retries <action> <command> [<arguments>]: the action (a line of shell) done again while
# the command fails; an action that came before the window could take it is lost, so each
# waits a while for its effect. False if the command never succeeds (after 30 actions).
effect_of() {
  eval "$1"
  shift
  local deadline=$((SECONDS + 2))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
retries() {
  for _ in $(seq 1 30); do
    effect_of "$@" && return 0
  done
  return 1
}
presses() {
  local key=$1
  shift
  retries "xdotool key $key" "$@"
}
saved() { presses ctrl+s greps out.txt "$1"; }

# The active window's place in the frame's area, as the focus report gives it.
place_of_active() {
  local report
  report=$(grep -m1 '^place ' "$VOSK_FOCUS_REPORT" 2>/dev/null) || return 1
  read -r _ place_x place_y _ _ <<<"$report"
}
clickat() {
  local x=$1 y=$2
  shift 2
  place_x=
  place_y=
  waitfor "the program reported no active window's place" place_of_active
  xdotool "$@" mousemove $((x + place_x)) $((y + place_y)) click 1
}
