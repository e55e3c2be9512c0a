#!/usr/bin/env bash
# Bootstrap of impulse responses: 10,000 replications of the 24-step responses of a
# VAR(12) in 6 variables, the loop written in the command language (SIMULATE from the
# estimated model and its covariance, ESTIMATE on the simulated data, IMPULSE), against
# the same loop in gretl in the same rounds: varsimul from the estimated coefficients with
# normal shocks of the estimated covariance, var on the simulated series, and the
# orthogonalised responses from $vma and the Cholesky factor of $sigma. gretl's own
# bootstrap (irf with an alpha) is not timed: it ignores "set bootrep" (2, 10 and 400
# replications all take the same time), so its count cannot be matched. Both print the
# mean 24-step response of the first variable to the first shock.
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
display total(1,1)/$reps
VKP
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
run_vosk() { "$vosk" /RUN boot.vkp; }
# gretlcli ends with status 0 after an error in the script: its log tells.
run_gretl() { gretlcli -b boot.inp >gretl.log 2>&1 && ! grep -q "Terminated on error" gretl.log; }
compare "Bootstrap of the 24-step responses of a VAR(12) in 6 variables on $n observations, $reps replications"
