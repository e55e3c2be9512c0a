#!/usr/bin/env bash
# SET over 10^6 entries: a transformation through built-in functions (SIN, COS, EXP, LOG,
# SQRT) and a recursion on two lags, against the same series formed by gretl. Each prints
# values of the result and (gretl) the seconds of the work inside the process.
#   bench/peers/set_functions.sh path/to/vosk
# SET_N sets the entries.
source "$(dirname "$0")/common.sh"
n=${SET_N:-1000000}
cat >fun.vkp <<VKP
allocate $n
set x = 0.001*t
set y = sin(x) + cos(2.0*x) + exp(-x/100.0) + log(1.0 + x) + sqrt(x)
display "values" *.########## y(1) y(2) y($n)
VKP
cat >fun.inp <<INP
set omp_num_threads 1
nulldata $n --preserve
series x = 0.001*index
set stopwatch
series y = sin(x) + cos(2*x) + exp(-x/100) + log(1 + x) + sqrt(x)
printf "inproc %.6f\\n", \$stopwatch
printf "values %.10f %.10f %.10f\\n", y[1], y[2], y[$n]
INP
run_vosk() { "$vosk" /RUN fun.vkp && cat fun.OUT; }
run_gretl() { gretlcli -b fun.inp; }
inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
check_vosk() { awk '$1 == "values" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "values" { $1 = ""; print }'; }
compare "SET with built-in functions over $n entries"
echo

cat >lags.vkp <<VKP
allocate $n
set x 1 2 = 1.0
set x 3 $n = 0.5*x{1} - 0.3*x{2} + 1.0
display "values" *.########## x(3) x(4) x($n)
VKP
cat >lags.inp <<INP
set omp_num_threads 1
nulldata $n --preserve
series x = 1
smpl 3 $n
set stopwatch
series x = 0.5*x(-1) - 0.3*x(-2) + 1
printf "inproc %.6f\\n", \$stopwatch
printf "values %.10f %.10f %.10f\\n", x[3], x[4], x[$n]
INP
run_vosk() { "$vosk" /RUN lags.vkp && cat lags.OUT; }
run_gretl() { gretlcli -b lags.inp; }
compare "SET recursion on two lags over $n entries"
echo
