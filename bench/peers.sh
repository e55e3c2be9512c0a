#!/usr/bin/env bash
# Times Vosk against gretl and R where they are installed: start-up (T0), a loop of
# least-squares fits (T1), reading a large CSV file (T4), GARCH fits (T5) and ARMA fits (T6)
# on 10,000 and 100,000 observations, the interpreter's loops, a state-space estimation
# (DLM, also against statsmodels), DLM smoothing and the HP filter (against gretl's ksmooth
# and hpfilt), a moving median (MVSTATS), a VAR(12) estimated 100 times
# (also against statsmodels), a bootstrap of its impulse responses (10,000 replications,
# against gretl's own), median regression (RREG, against gretl's quantreg and quantreg's
# rq), the FFT of 2^20 and 2^22 values (also against numpy), the growth of the CSV
# and XLSX reading times with the rows (readers_scaling), the native data file against
# gretl's binary data file (vkd_file), LINREG at 4 x 10^6 and 10^7 observations
# (linreg_large) and the CSV case at 4 x 10^6 to 10^7 rows (csv_large). gretl runs on one thread
# (set omp_num_threads 1), as the others do.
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
for script in t0_startup t1_linreg t4_csv t5_garch loops dlm_local_level dlm_smooth hp_filter mvstats_median var12 var12_bootstrap xlsx_read rreg_median fft readers_scaling vkd_file linreg_large csv_large; do
    bash "$here/peers/$script.sh" "$1"
    echo
done
# The ARMA fit (T6).
bash "$here/peers/t6_arima.sh" "$1"
