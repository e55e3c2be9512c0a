#!/usr/bin/env bash
# The interpreter's loops: a SET recursion over 10^7 entries, and a COMPUTE loop of 10^7
# passes, against the same loops written for the peers. Each prints the last values and
# the seconds of the loop inside the process.
#   bench/peers/loops.sh path/to/vosk
# LOOPS_N sets the entries and passes.
source "$(dirname "$0")/common.sh"
n=${LOOPS_N:-10000000}
cat >set.vkp <<VKP
allocate $n
set x 1 1 = 1.0
set x 2 $n = 0.5*x{1} + 1.0
display "values" *.######## x(2) x(3) x($n)
VKP
cat >set.inp <<INP
set omp_num_threads 1
nulldata $n --preserve
series x = 1
smpl 2 $n
set stopwatch
series x = 0.5*x(-1) + 1
printf "inproc %.6f\\n", \$stopwatch
printf "values %.8f %.8f %.8f\\n", x[2], x[3], x[$n]
INP
cat >set.R <<R
x <- numeric($n)
x[1] <- 1
t0 <- proc.time()[["user.self"]]
for (t in 2:$n) x[t] <- 0.5 * x[t - 1] + 1
cat("inproc", proc.time()[["user.self"]] - t0, "\\n")
cat("values", sprintf("%.8f", c(x[2], x[3], x[$n])), "\\n")
R
run_vosk() { "$vosk" /RUN set.vkp && cat set.OUT; }
run_gretl() { gretlcli -b set.inp; }
run_r() { Rscript set.R; }
inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
inproc_r() { awk '$1 == "inproc" { print $2 }'; }
check_vosk() { awk '$1 == "values" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "values" { $1 = ""; print }'; }
check_r() { awk '$1 == "values" { $1 = ""; print }'; }
compare "SET recursion over $n entries"
echo

cat >compute.vkp <<VKP
compute s = 0.0
do i = 1, $n
   compute s = s + i*0.5
end do
display "values" *.## s
VKP
cat >compute.inp <<INP
set omp_num_threads 1
scalar s = 0
set stopwatch
loop i = 1..$n --quiet
   s += i * 0.5
endloop
printf "inproc %.6f\\n", \$stopwatch
printf "values %.2f\\n", s
INP
cat >compute.R <<R
s <- 0
t0 <- proc.time()[["user.self"]]
for (i in 1:$n) s <- s + i * 0.5
cat("inproc", proc.time()[["user.self"]] - t0, "\\n")
cat("values", sprintf("%.2f", s), "\\n")
R
run_vosk() { "$vosk" /RUN compute.vkp && cat compute.OUT; }
run_gretl() { gretlcli -b compute.inp; }
run_r() { Rscript compute.R; }
compare "COMPUTE loop of $n passes"
