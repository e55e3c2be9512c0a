#!/bin/sh
# Times 10,000 LINREG(NOPRINT) instructions run by a DO loop on 1,000 observations and
# 5 regressors (a constant and four series), in a Release build of the batch program.
#   bench/linreg/linreg_loop.sh [build-folder]     (default: build-release)
# It configures and builds the folder when needed, runs the program once without the
# loop (the set-up cost) and once with it, and prints the time per LINREG.
set -eu
. "$(dirname "$0")/release_build.sh"
setup='allocate 1000
set x1 1 1000 = t
set x2 1 1000 = (t*t)/1000.0
set x3 1 1000 = 1.0/t
set x4 1 1000 = (t*t*t)/1000000.0 - t/7.0
set y 1 1000 = 1 + 0.5*x1 - 0.2*x2 + 3*x3 + 0.1*x4 + 1000*x3*x3
'
printf '%s' "$setup" >"$work/setup.vkp"
printf '%sdo i = 1, 10000\n   linreg(noprint) y\n   # constant x1 x2 x3 x4\nend do\ndisplay %%nobs %%nreg %%rss\n' \
    "$setup" >"$work/loop.vkp"
time_loop 10000 LINREGs LINREG
