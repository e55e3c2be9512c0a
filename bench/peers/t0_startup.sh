#!/usr/bin/env bash
# T0: start-up and exit of an empty batch program, against empty scripts of the peers.
#   bench/peers/t0_startup.sh path/to/vosk
source "$(dirname "$0")/common.sh"
: >empty.vkp
: >empty.inp
: >empty.R
run_vosk() { "$vosk" /RUN empty.vkp; }
run_gretl() { gretlcli -b empty.inp; }
run_r() { Rscript empty.R; }
runs=${BENCH_RUNS:-21}  # start-up is short: more rounds
compare "T0: an empty batch program"
