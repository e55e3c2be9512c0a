#!/usr/bin/env bash
# Bootstrap of impulse responses: 10,000 replications of the 24-step responses of a
# VAR(12) in 6 variables, the loop written in the command language (SIMULATE from the
# estimated model and its covariance, ESTIMATE on the simulated data, IMPULSE), against
# gretl's own bootstrap of the responses (irf with an alpha, "set boot_iters" the same
# number of replications: each re-estimates the VAR on data simulated from resampled
# residuals), both on one thread (gretl's "set omp_num_threads 1"; its threads only
# contend with one another on a loaded machine). Vosk prints the mean 24-step response of
# the first variable to the first shock and the replications made, gretl the response and
# its bootstrap interval, and the replications it was set to. With BOOT_LOOP=1 gretl also
# runs the same loop written in its own language (varsimul from the estimated
# coefficients with normal shocks of the estimated covariance, var on the simulated
# series, the orthogonalised responses from $vma and the Cholesky factor of $sigma).
#   bench/peers/var12_bootstrap.sh path/to/vosk
# BOOT_REPS sets the replications, BOOT_ENTRIES the observations.
source "$(dirname "$0")/common.sh"
n=${BOOT_ENTRIES:-500}
reps=${BOOT_REPS:-10000}
var6_csv "$n" >var.csv
cat >boot.vkp <<VKP
allocate $n
open data var.csv
data(format=cdf,org=columns) / y1 y2 y3 y4 y5 y6
declare model varm varb
system(model=varm)
variables y1 y2 y3 y4 y5 y6
lags 1 to 12
det constant
end(system)
estimate(noprint)
declare symmetric sigma(6)
compute sigma = %sigma
declare vector[series] ystar(6)
set ystar(1) = y1
set ystar(2) = y2
set ystar(3) = y3
set ystar(4) = y4
set ystar(5) = y5
set ystar(6) = y6
system(model=varb)
variables ystar(1) ystar(2) ystar(3) ystar(4) ystar(5) ystar(6)
lags 1 to 12
det constant
end(system)
declare rect[series] irf
declare rect total(6,6)
compute total = %const(0.0)
seed 20261227
do draw=1,$reps
   simulate(model=varm,from=13,to=$n,cv=sigma,results=ystar)
   estimate(model=varb,noprint)
   impulse(model=varb,steps=24,res=irf,noprint)
   compute total = total+%xt(irf,24)
end do
display "response" *.###### total(1,1)/$reps "replications" draw
VKP
cat >builtin.inp <<INP
set omp_num_threads 1
open var.csv --quiet
set horizon 24
set boot_iters $reps
set seed 20261227
var 12 y1 y2 y3 y4 y5 y6 --quiet
set stopwatch
matrix B = irf(1, 1, 0.1)
printf "inproc %.6f\\n", \$stopwatch
printf "response %.6f interval %.6f %.6f replications %d\\n", B[24,1], B[24,2], B[24,3], $reps
INP
cat >boot.inp <<INP
set omp_num_threads 1
open var.csv --quiet
set horizon 24
var 12 y1 y2 y3 y4 y5 y6 --silent
matrix A = \$compan[1:6,]
matrix mu = \$coeff[1,]
matrix C = cholesky(\$sigma)
matrix y0 = {y1, y2, y3, y4, y5, y6}[1:12,]
scalar T = \$nobs - 12
scalar total = 0
set seed 20261227
loop draw=1..$reps --quiet
  matrix Y = varsimul(A, mnormal(T, 6) * C' + ones(T, 1) * mu, y0)
  series s1 = Y[,1]
  series s2 = Y[,2]
  series s3 = Y[,3]
  series s4 = Y[,4]
  series s5 = Y[,5]
  series s6 = Y[,6]
  var 12 s1 s2 s3 s4 s5 s6 --silent
  matrix R = mshape(\$vma[24,], 6, 6) * cholesky(\$sigma)
  total += R[1, 1]
endloop
printf "%.6g\\n", total / $reps
INP
sed -i '1i set omp_num_threads 1' boot.inp
run_vosk() { "$vosk" /RUN boot.vkp && cat boot.OUT; }
# gretlcli ends with status 0 after an error in the script: its output tells.
run_gretl() { gretlcli -b builtin.inp >gretl.log 2>&1 && ! grep -q "Terminated on error" gretl.log && cat gretl.log; }
inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
check_vosk() { awk '$1 == "response" { print }' | tail -1; }
check_gretl() { awk '$1 == "response" { print }'; }
compare "Bootstrap of the 24-step responses of a VAR(12) in 6 variables on $n observations, $reps replications, against gretl's irf bootstrap"
if [ "${BOOT_LOOP:-0}" = 1 ]; then
    echo
    run_gretl() { gretlcli -b boot.inp >gretl.log 2>&1 && ! grep -q "Terminated on error" gretl.log && cat gretl.log; }
    unset -f inproc_gretl
    check_gretl() { tail -2 | head -1; }
    compare "The same bootstrap against the loop written in gretl's language"
fi
