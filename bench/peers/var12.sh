#!/usr/bin/env bash
# VAR: a vector autoregression of 12 lags in 6 variables on 10,000 observations estimated
# 100 times by least squares, against statsmodels' VAR(...).fit(12) and gretl's var in the
# same rounds; each prints the log likelihood of its last fit.
#   bench/peers/var12.sh path/to/vosk
source "$(dirname "$0")/common.sh"
n=${VAR_ENTRIES:-10000}
reps=${VAR_REPEATS:-100}
var6_csv "$n" >var.csv
cat >var.vkp <<VKP
allocate $n
open data var.csv
data(format=cdf,org=columns) / y1 y2 y3 y4 y5 y6
system
variables y1 y2 y3 y4 y5 y6
lags 1 to 12
det constant
end(system)
do i=1,$reps
   estimate(noprint)
end do
display %logl
VKP
cat >var.py <<PY
import numpy as np
from statsmodels.tsa.api import VAR
y = np.loadtxt("var.csv", delimiter=",", skiprows=1)
for i in range($reps):
    r = VAR(y).fit(12)
print(r.llf)
PY
cat >var.inp <<INP
set omp_num_threads 1
open var.csv --quiet
loop $reps --quiet
  var 12 y1 y2 y3 y4 y5 y6 --silent
endloop
printf "%.10g\\n", \$lnl
INP
run_vosk() { "$vosk" /RUN var.vkp; }
run_statsmodels() { /usr/bin/python3 var.py; }
# gretlcli ends with status 0 after an error in the script: its log tells.
run_gretl() { gretlcli -b var.inp >gretl.log 2>&1 && ! grep -q "Terminated on error" gretl.log; }
compare "VAR(12) in 6 variables on $n observations, estimated $reps times"
