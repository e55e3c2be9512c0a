#!/bin/sh
# The peak memory of a LINREG over ten entries of a long workspace, for workspace lengths
# of 10^4 to 10^6 entries, in a Release build of the batch program. Memory should grow
# with the length of the series (8 bytes an entry), not with its square.
#   bench/linreg/long_workspace.sh [build-folder]     (default: build-release)
# Needs GNU time (/usr/bin/time) for the peak resident size.
set -eu
. "$(dirname "$0")/release_build.sh"
for n in 10000 100000 1000000; do
    printf 'allocate %s\nset y = t\nset x = 2*t\nlinreg(noprint) y 1 10\n# constant x\n' "$n" >"$work/run.vkp"
    peak=$(/usr/bin/time -f %M "$build/app/vosk" /RUN "$work/run.vkp" 2>&1 >/dev/null | tail -1)
    printf 'allocate %8s: peak %8s KB\n' "$n" "$peak"
done
