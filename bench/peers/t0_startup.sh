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
BENCH_CPU=${BENCH_CPU:-1}
# What a batch run maps at start: no window, network or ODBC library.
echo "T0: libraries Vosk needs at start: $(objdump -p "$vosk" 2>/dev/null | awk '$1 == "NEEDED" { printf "%s ", $2 }')"
compare "T0: an empty batch program"
