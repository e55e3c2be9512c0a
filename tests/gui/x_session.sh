# What the tests that drive the program on a virtual X server share. A test script sources
# it with its own arguments: <vosk> <work folder> [<folder for screenshots>]. Without
# xvfb-run or xdotool, or a tool named in $X_SESSION_TOOLS, the script ends with status 77
# (skipped); otherwise it runs again inside xvfb-run, in a new work folder with empty
# preferences, and has:
#   start <arguments>  the program started ($pid) with its frame ($frame) focused
#   stop               the program ended
#   line <text>        the text typed and Enter pressed
#   shot <name>        a screenshot into the screenshot folder, when one was given
#   fail <message>     the message, the file named by $show_on_failure and the log; status 1
#   dialog <title>     waits for the dialog of that title and gives it the keyboard
#   waitfile <file>    waits until the file exists and is not empty
#   waittext <file> <text>  waits until the file holds the text (blanks and line ends
#                      squeezed to one blank, none at either end)
#   gone <title>       waits until no window of that caption is on the screen
#   saved <pattern> [<tries>]  Ctrl+S in the input window until out.txt holds the pattern
#                      (an extended regular expression); false if it never does
vosk=$1
work=$2
shots=${3:-}
for tool in xvfb-run xdotool ${X_SESSION_TOOLS:-}; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
if [ -z "${X_SESSION_INSIDE:-}" ]; then
  # A display number of its own (from a start that differs from run to run), so that X
  # servers started at the same moment do not take the same one; the server does not
  # reset when the program ends, which would refuse the next start for a moment.
  mkdir -p "$(dirname "$work")"
  exec env X_SESSION_INSIDE=1 xvfb-run -a -n $((200 + $$ % 700)) -e "$work.xvfb.log" \
    -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
rm -rf "$work"
mkdir -p "$work"
cd "$work"
: >prefs
export VOSK_PREFERENCES=$work/prefs

pid=
frame=
show_on_failure=
finish() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; }
trap finish EXIT

fail() {
  echo "$1"
  if [ -n "$show_on_failure" ] && [ -f "$show_on_failure" ]; then echo "--- $show_on_failure:"; cat "$show_on_failure"; fi
  echo "--- log:"
  cat vosk.log 2>/dev/null || true
  exit 1
}

shot() { if [ -n "$shots" ] && command -v import >/dev/null; then mkdir -p "$shots"; import -window root "$shots/$1.png"; fi; }

start() {
  "$vosk" "$@" >vosk.log 2>&1 &
  pid=$!
  frame=
  for _ in $(seq 1 300); do
    frame=$(xdotool search --onlyvisible --name '^Vosk$' 2>/dev/null | head -1) && [ -n "$frame" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    sleep 0.1
  done
  [ -n "$frame" ] || fail "no frame appeared"
  xdotool windowfocus --sync "$frame"
  sleep 1
}

stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=; }

line() {
  xdotool type --delay 20 "$1"
  xdotool key Return
  sleep 0.4
}

dialog() {
  local window=
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no dialog '$1' appeared"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.4
}

waitfile() {
  for _ in $(seq 1 100); do
    if [ -s "$1" ]; then sleep 0.5; return 0; fi
    sleep 0.2
  done
  fail "$1 was not written"
}

waittext() {
  for _ in $(seq 1 100); do
    [ -f "$1" ] && [ "$(tr -s ' \n' ' ' <"$1" | sed 's/^ //; s/ $//')" = "$2" ] && return 0
    sleep 0.2
  done
  show_on_failure=$1
  fail "$1 never held '$2'"
}

gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the dialog '$1' stayed"
}

saved() {
  for _ in $(seq 1 "${2:-60}"); do
    xdotool key ctrl+s
    sleep 0.3
    grep -qE -- "$1" out.txt && return 0
  done
  return 1
}
