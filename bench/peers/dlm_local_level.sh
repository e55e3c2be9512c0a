#!/usr/bin/env bash
# DLM: maximum likelihood of the two variances of a local level model on 100,000
# observations (a random walk observed with noise), against R's StructTS and statsmodels'
# UnobservedComponents on the same data in the same rounds.
#   bench/peers/dlm_local_level.sh path/to/vosk
source "$(dirname "$0")/common.sh"
n=${DLM_ENTRIES:-100000}
local_level_csv "$n" >dlm.csv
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
