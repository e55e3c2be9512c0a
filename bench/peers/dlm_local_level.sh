#!/usr/bin/env bash
# DLM: maximum likelihood of the two variances of a local level model on 100,000
# observations (a random walk observed with noise), against R's StructTS and statsmodels'
# UnobservedComponents on the same data in the same rounds.
#   bench/peers/dlm_local_level.sh path/to/vosk
source "$(dirname "$0")/common.sh"
n=${DLM_ENTRIES:-100000}
awk -v n="$n" 'BEGIN {
    srand(20261227); level = 100
    print "y"
    for (t = 1; t <= n; t++) {
        u1 = rand(); u2 = rand(); v1 = rand(); v2 = rand()
        level += sqrt(-2 * log(1 - u1)) * cos(6.283185307179586 * u2) * 0.7
        printf "%.10g\n", level + sqrt(-2 * log(1 - v1)) * cos(6.283185307179586 * v2) * 1.5
    }
}' >dlm.csv
cat >dlm.vkp <<VKP
allocate $n
open data dlm.csv
data(format=cdf,org=columns) / y
nonlin sw sv
compute sw = 1.0, sv = 1.0
dlm(c=1.0,y=y,sw=sw,sv=sv,exact,method=bfgs) 1 $n
VKP
cat >dlm.R <<'R'
y <- read.csv("dlm.csv")$y
fit <- StructTS(y, type = "level")
print(fit$coef)
R
cat >dlm.py <<'PY'
import numpy as np
import statsmodels.api as sm
y = np.loadtxt("dlm.csv", skiprows=1)
res = sm.tsa.UnobservedComponents(y, "llevel").fit(disp=False)
print(res.params)
PY
run_vosk() { "$vosk" /RUN dlm.vkp; }
run_r() { Rscript dlm.R; }
run_statsmodels() { /usr/bin/python3 dlm.py; }
compare "DLM: local level model estimated by maximum likelihood (n = $n)"
