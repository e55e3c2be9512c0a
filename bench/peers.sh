#!/usr/bin/env bash
# Times Vosk against gretl and R where they are installed: start-up (T0), a loop of
# least-squares fits (T1), reading a large CSV file (T4), a GARCH fit (T5), an ARMA fit (T6), the
# interpreter's loops, a state-space estimation (DLM, also against statsmodels), a moving
# median (MVSTATS), a VAR(12) estimated 100 times (also against statsmodels) and a
# bootstrap of its impulse responses (10,000 replications).
# Median regression (RREG) is timed against quantreg's rq by peers/rreg_median.sh, and the
# growth of the CSV and XLSX reading times with the rows by peers/readers_scaling.sh.
# gretl runs on one thread (set omp_num_threads 1), as the others do.
# It builds nothing: give it the batch program of a Release build.
#   bench/peers.sh build-release/app/vosk
# BENCH_RUNS sets the rounds of each case (medians are printed), T4_ROWS the size of the
# CSV file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $(basename "$0") path/to/vosk" >&2
    exit 2
fi
for script in t0_startup t1_linreg t4_csv t5_garch loops dlm_local_level mvstats_median var12 var12_bootstrap xlsx_read rreg_median readers_scaling; do
    bash "$here/peers/$script.sh" "$1"
    echo
done
# The ARMA fit (T6).
bash "$here/peers/t6_arima.sh" "$1"
