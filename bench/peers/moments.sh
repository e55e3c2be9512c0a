#!/usr/bin/env bash
# Moments of a large sample: 10 series of MOMENTS_ROWS observations (default 10^6), made
# inside each program from the same formulas (sines and cosines of the observation number,
# so no file is read), against gretl in the same rounds:
#   STATISTICS(FRACTILES) of each series     gretl: summary (moments, median, percentiles)
#   CMOM(CORR) of the ten                    gretl: corr
#   CORRELATE(METHOD=YULE,NUMBER=20,PARTIALS) of each   gretl: corrgm(x, 20) (the same estimates)
# Each task runs MOMENTS_REPEATS times (default 3) and prints check values (of x10 for
# the statistics: mean, variance, skewness, kurtosis, median, 95th percentile; Vosk's
# skewness and kurtosis carry small-sample corrections and its percentiles another
# interpolation, so those agree to a few digits only). A last case
# makes the series only; a task's time less that one, over the repeats, is the time of one
# run of the task.
#   bench/peers/moments.sh path/to/vosk        (MOMENTS_TASKS picks some of: stats cmom corr)
source "$(dirname "$0")/common.sh"
n=${MOMENTS_ROWS:-1000000}
repeats=${MOMENTS_REPEATS:-3}
tasks=${MOMENTS_TASKS:-"stats cmom corr"}
last=$n
list="x1 x2 x3 x4 x5 x6 x7 x8 x9 x10"

# The ten series, in both languages (t is the observation number).
formulas() {
    cat <<F
x1 = sin(0.37*t)
x2 = cos(1.3*t) + 0.5*x1
x3 = sin(2.9*t + 1.0) - 0.3*x2
x4 = cos(0.011*t) + 100
x5 = sin(0.001*t*t)
x6 = x1*x2 + 0.1*x5
x7 = cos(7.1*t) + 0.2*x3*x3
x8 = sin(0.5*t)*cos(0.07*t) + 1e3
x9 = exp(sin(0.13*t))
x10 = x8 - 3*x9 + 0.7*x4 + sin(3.3*t)
F
}

vosk_program() {
    echo "allocate $n"
    formulas | sed 's/^/set /'
    local k s
    for k in $(seq "$repeats"); do
        case $1 in
        stats) for s in $list; do echo "statistics(noprint,fractiles) $s"; done ;;
        cmom) echo "cmom(corr,noprint)"; echo "# $list" ;;
        corr) for s in $list; do echo "correlate(noprint,method=yule,number=20,partials=pacf) $s / acf"; done ;;
        esac
    done
    case $1 in
    stats) echo 'display "check" *.########## %mean %variance %skewness %kurtosis %median %fract95' ;;
    cmom) echo 'display "check" *.########## %cmom(2,1) %cmom(10,4) %cmom(10,9) %cmom(7,3)' ;;
    corr) echo 'display "check" *.########## acf(2) acf(21) pacf(3) pacf(21)' ;;
    none) echo 'display "check" *.########## x10(1) x10('"$last"')' ;;
    esac
}

gretl_program() {
    echo "set omp_num_threads 1"
    echo "nulldata $n --preserve"
    echo "series t = index"
    formulas | sed 's/^/series /'
    local k s
    for k in $(seq "$repeats"); do
        case $1 in
        stats) echo "summary $list --quiet"; echo 'matrix st = $result' ;;
        cmom) echo "corr $list --quiet"; echo 'matrix c = $result' ;;
        corr) for s in $list; do echo "matrix g = corrgm($s, 20)"; done ;;
        esac
    done
    # The statistics of x10: mean, variance, skewness, excess kurtosis, median, 95th
    # percentile, printed as the functions compute them.
    case $1 in
    stats) echo 'printf "check %.10f %.10f %.10f %.10f %.10f %.10f\n", mean(x10), sd(x10)^2, skewness(x10), kurtosis(x10), median(x10), quantile(x10, 0.95)' ;;
    cmom) echo 'printf "check %.10f %.10f %.10f %.10f\n", c[2,1], c[10,4], c[10,9], c[7,3]' ;;
    corr) echo 'printf "check %.10f %.10f %.10f %.10f\n", g[1,1], g[20,1], g[2,2], g[20,2]' ;;
    none) echo 'printf "check %.10f %.10f\n", x10[1], x10['"$last"']' ;;
    esac
}

check_vosk() { awk '$1 == "check" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "check" { $1 = ""; print }'; }
run_vosk() { "$vosk" /RUN mom.vkp && cat mom.OUT; }
run_gretl() { gretlcli -b mom.inp; }

title_of() {
    case $1 in
    stats) echo "STATISTICS(FRACTILES) of 10 series / gretl summary" ;;
    cmom) echo "CMOM(CORR) of 10 series / gretl corr" ;;
    corr) echo "CORRELATE(METHOD=YULE,NUMBER=20,PARTIALS) of 10 series / gretl corrgm(x, 20)" ;;
    none) echo "the same series made, no task" ;;
    esac
}

for task in $tasks none; do
    vosk_program "$task" >mom.vkp
    gretl_program "$task" >mom.inp
    compare "$(title_of "$task"), n = $n, $repeats repeats"
    for tool in vosk gretl; do [ -s "$work/times.$tool" ] && cp "$work/times.$tool" "$work/task.$task.$tool"; done
done
# One run of each task: the task's rounds less the rounds that only made the series.
for task in $tasks; do
    for tool in vosk gretl; do
        [ -s "$work/task.$task.$tool" ] || continue
        added_median "$work/task.$task.$tool" "$work/task.none.$tool" "$repeats" |
            awk -v task="$task" -v tool="$tool" '{ printf "  %-6s %-6s one run %.3f s\n", task, tool, $1 }'
    done
    [ -s "$work/task.$task.gretl" ] &&
        added_ratio_median "$work/task.$task.vosk" "$work/task.none.vosk" "$work/task.$task.gretl" "$work/task.none.gretl" |
        awk -v task="$task" '{ printf "  %-6s one run Vosk/gretl %.2f\n", task, $1 }'
done
