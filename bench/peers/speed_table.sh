#!/usr/bin/env bash
# The large-sample comparisons in one run, one after another on an otherwise unchanged
# machine, with the load before and after each: the HP filter, DLM smoothing, the native
# data file, LINREG, ARMA exact ML on easy, gapped and hard data, the FFT, CSV reading,
# the moment instructions, SET with built-in functions, and a graph to EPS. Prints each
# script's summary lines (title, times and ratios, check values) under its load.
#   bench/peers/speed_table.sh path/to/vosk
# SPEED_ROWS picks rows by name (default all: hp dlm vkd linreg arma fft csv moments set eps);
# BENCH_RUNS is passed on (default 3 here).
set -eu
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $(basename "$0") path/to/vosk    (the batch program of a Release build)" >&2
    exit 2
fi
vosk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
export BENCH_RUNS=${BENCH_RUNS:-3}
load() { awk '{ printf "load %s %s %s", $1, $2, $3 }' /proc/loadavg; }
row() {
    local name=$1 script=$2
    shift 2
    [ -x "$here/$script" ] || [ -f "$here/$script" ] || { echo "== $name: $script missing"; return; }
    echo "== $name ($(load) before)"
    env "$@" bash "$here/$script" "$vosk" 2>&1 | grep -v '^$' || echo "  (failed)"
    echo "   ($(load) after)"
}
for r in ${SPEED_ROWS:-hp dlm vkd linreg arma fft csv moments set eps}; do
    case $r in
        hp) row "HP filter" hp_filter.sh BENCH_MEMORY=1 ;;
        dlm) row "DLM smoothing" dlm_smooth.sh ;;
        vkd) row "native data file" vkd_file.sh ;;
        linreg) row "LINREG, large n" linreg_large.sh ;;
        arma)
            row "ARMA(2,1), default data" t6_arima.sh ARMA_SIZES="100000 1000000"
            row "ARMA(2,1), every 997th missing" t6_arima.sh ARMA_SIZES="100000 1000000" ARMA_GAPS=997 BENCH_MEMORY=1
            row "ARMA(2,1), roots 0.9 0.05 -0.95" t6_arima.sh ARMA_SIZES="100000 1000000" ARMA_DATA="0.9 0.05 -0.95" ;;
        fft) row "FFT" fft.sh FFT_LENGTHS="2^20 10^6 2^22 10^7" ;;
        csv) row "CSV" csv_large.sh T4_ROWS="1000000 4000000 10000000" ;;
        moments) row "STATISTICS, CMOM, CORRELATE" moments.sh ;;
        set) row "SET with built-in functions" set_functions.sh ;;
        eps) row "graph to EPS" eps_graph.sh ;;
        *) echo "unknown row $r" >&2; exit 2 ;;
    esac
done
