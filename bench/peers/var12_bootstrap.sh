#!/usr/bin/env bash
# Bootstrap of impulse responses: 10,000 replications of the 24-step responses of a
# VAR(12) in 6 variables, the loop written in the command language (SIMULATE from the
# estimated model and its covariance, ESTIMATE on the simulated data, IMPULSE), against
# gretl's bootstrapped irf() in the same rounds.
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
open var.csv --quiet
set bootrep $reps
set horizon 24
var 12 y1 y2 y3 y4 y5 y6 --silent
matrix b = irf(1, 1, 0.1)
print b
INP
run_vosk() { "$vosk" /RUN boot.vkp; }
run_gretl() { gretlcli -b boot.inp; }
compare "Bootstrap of the 24-step responses of a VAR(12) in 6 variables on $n observations, $reps replications"
