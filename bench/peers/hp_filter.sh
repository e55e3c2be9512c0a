#!/usr/bin/env bash
# The Hodrick-Prescott filter (lambda 1600) of 1,000,000 observations of a trend with a
# drifting slope seen through noise, read from a CSV file, against gretl's hpfilt (whose
# cycle is turned into the trend) on the same file. Each prints the trend at the first,
# the middle and the last entry. BENCH_MEMORY=1 adds the peak memory of each.
#   bench/peers/hp_filter.sh path/to/vosk
# HP_ENTRIES sets the number of observations.
source "$(dirname "$0")/common.sh"
n=${HP_ENTRIES:-1000000}
awk -v n="$n" 'BEGIN {
    srand(20261228); level = 100; slope = 0
    print "y"
    for (t = 1; t <= n; t++) {
        u1 = rand(); u2 = rand(); v1 = rand(); v2 = rand()
        slope += sqrt(-2 * log(1 - u1)) * cos(6.283185307179586 * u2) * 0.01
        level += slope
        printf "%.10g\n", level + sqrt(-2 * log(1 - v1)) * cos(6.283185307179586 * v2)
    }
}' >hp.csv
middle=$((n / 2))
cat >hp.vkp <<VKP
allocate $n
open data hp.csv
data(format=cdf,org=columns) / y
filter(type=hp,tuning=1600.0) y / trend
display "check" *.######## trend(1) trend($middle) trend($n)
VKP
cat >hp.inp <<INP
set omp_num_threads 1
open hp.csv --quiet
set stopwatch
series c = hpfilt(y, 1600)
printf "inproc %.6f\\n", \$stopwatch
series tr = y - c
printf "check %.8f %.8f %.8f\\n", tr[1], tr[$middle], tr[$n]
INP
run_vosk() { "$vosk" /RUN hp.vkp && cat hp.OUT; }
run_gretl() { gretlcli -b hp.inp; }
inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
check_vosk() { awk '$1 == "check" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "check" { $1 = ""; print }'; }
compare "HP filter, lambda 1600, $n observations (trend at the first, middle and last entry)"
