# What the tests on a virtual X server share; sourced as
#   source "$(dirname "$0")/on_x.sh" "$0" "$@"
# with the test's own arguments <vosk> <work folder> [<folder for screenshots>]. Without
# xvfb-run or xdotool the test is skipped (status 77); otherwise it runs again inside
# xvfb-run, in a fresh work folder with an empty preferences file.
script=$1
shift
vosk=$1
work=$2
shots=${3:-}
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
if [ -z "${VOSK_ON_X_INSIDE:-}" ]; then
  exec env VOSK_ON_X_INSIDE=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$script" "$@"
fi
unset QT_QPA_PLATFORM
rm -rf "$work"
mkdir -p "$work"
cd "$work"
: >prefs
export VOSK_PREFERENCES=$work/prefs

pid=
finish() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; }
trap finish EXIT

shot() { if [ -n "$shots" ] && command -v import >/dev/null; then mkdir -p "$shots"; import -window root "$shots/$1.png"; fi; }

# start <arguments>: the program with its frame on the screen and the keyboard focus.
start() {
  "$vosk" "$@" >vosk.log 2>&1 &
  pid=$!
  local window=
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Vosk$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { cat vosk.log; echo "the program ended"; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no frame appeared"; exit 1; }
  xdotool windowfocus --sync "$window"
  sleep 1
}

stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=; }

# line <text>: typed, then Enter.
line() {
  xdotool type --delay 20 "$1"
  xdotool key Return
  sleep 0.3
}
