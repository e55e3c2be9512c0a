#!/bin/sh
# The peak memory of a LINREG over ten entries of a long workspace, for workspace lengths
# of 10^4 to 10^6 entries, in a Release build of the batch program. Memory should grow
# with the length of the series (8 bytes an entry), not with its square.
#   bench/linreg/long_workspace.sh [build-folder]     (default: build-release)
# Needs GNU time (/usr/bin/time) for the peak resident size.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
if [ ! -x "$build/app/vosk" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSK_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target vosk >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VOSK_DATA_DIR="$root/data"
for n in 10000 100000 1000000; do
    printf 'allocate %s\nset y = t\nset x = 2*t\nlinreg(noprint) y 1 10\n# constant x\n' "$n" >"$work/run.vkp"
    peak=$(/usr/bin/time -f %M "$build/app/vosk" /RUN "$work/run.vkp" 2>&1 >/dev/null | tail -1)
    printf 'allocate %8s: peak %8s KB\n' "$n" "$peak"
done
