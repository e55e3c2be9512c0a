#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (Xvfb, 1280x1024 in 24 bits) and ends the
# server after it. The server picks a free display itself (-displayfd), so any number of
# these run at once; it does not reset when its last client ends, which would refuse the
# next program's start for a moment. The command's status is the script's; without Xvfb
# it is 77 (skipped).
#   x_server.sh [-l <server log>] <command> [<arguments>]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
log=/dev/null
if [ "${1:-}" = -l ]; then
  log=$2
  shift 2
fi
# The server writes its display number to descriptor 3 once it takes connections.
exec {ready}< <(exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>&1 >"$log" 2>&1 </dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
display=
read -r -t 120 -u "$ready" display || true
if [ -z "$display" ]; then
  echo "the X server did not start"
  cat "$log" 2>/dev/null || true
  exit 1
fi
status=0
DISPLAY=:$display "$@" || status=$?
exit "$status"
