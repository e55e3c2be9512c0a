#!/bin/sh
# Times ordinary instructions run by a DO loop, where their option fields and parameters
# are parsed at the first pass and kept: 200,000 passes of an SMPL with an expression
# option and a range computed from the loop index, and a CALENDAR, in a Release build.
#   bench/language/statement_loop.sh [build-folder]     (default: build-release)
set -eu
. "$(dirname "$0")/../linreg/release_build.sh"
setup='allocate 100
set x 1 100 = t
'
printf '%s' "$setup" >"$work/setup.vkp"
printf '%sdo i = 1, 200000\n   smpl(series=x>0) 1 i-i+50\n   calendar(q) 1990 1\nend do\ndisplay i\n' \
    "$setup" >"$work/loop.vkp"
time_loop 200000 passes pass
