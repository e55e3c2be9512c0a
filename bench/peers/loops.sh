#!/usr/bin/env bash
# The interpreter's loops: a SET recursion over 10^6 entries, and a COMPUTE loop of 10^6
# passes, against the same loops written for the peers.
#   bench/peers/loops.sh path/to/vosk
source "$(dirname "$0")/common.sh"
n=${LOOPS_N:-1000000}
cat >set.vkp <<VKP
allocate $n
set x 1 1 = 1.0
set x 2 $n = 0.5*x{1} + 1.0
VKP
cat >set.inp <<INP
set omp_num_threads 1
nulldata $n --preserve
series x = 1
smpl 2 $n
series x = 0.5*x(-1) + 1
INP
cat >set.R <<R
x <- numeric($n)
x[1] <- 1
for (t in 2:$n) x[t] <- 0.5 * x[t - 1] + 1
R
run_vosk() { "$vosk" /RUN set.vkp; }
run_gretl() { gretlcli -b set.inp; }
run_r() { Rscript set.R; }
compare "SET recursion over $n entries"

cat >compute.vkp <<VKP
compute s = 0.0
do i = 1, $n
   compute s = s + i*0.5
end do
VKP
cat >compute.inp <<INP
set omp_num_threads 1
scalar s = 0
loop i = 1..$n --quiet
   s += i * 0.5
endloop
INP
cat >compute.R <<R
s <- 0
for (i in 1:$n) s <- s + i * 0.5
R
run_vosk() { "$vosk" /RUN compute.vkp; }
run_gretl() { gretlcli -b compute.inp; }
run_r() { Rscript compute.R; }
compare "COMPUTE loop of $n passes"
