#!/usr/bin/env bash
# RREG: median (least absolute deviations) regression on 100,000 observations, a constant
# and four regressors, against quantreg's rq on the same file in the same rounds: its
# default simplex (method "br") and its interior-point method ("fn").
#   bench/peers/rreg_median.sh path/to/vosk
source "$(dirname "$0")/common.sh"
n=${RREG_ROWS:-100000}
awk -v n="$n" 'BEGIN {
    srand(7)
    print "x1,x2,x3,x4,y"
    for (t = 1; t <= n; t++) {
        x1 = rand() * 10; x2 = rand() - 0.5; x3 = sin(t * 0.01) + rand(); x4 = (rand() < 0.3)
        e = (rand() - 0.5) * 4 * (1 + x2 * x2) + ((rand() < 0.05) ? 30 * rand() : 0)
        printf "%.17g,%.17g,%.17g,%.17g,%.17g\n", x1, x2, x3, x4, 1 + 0.5 * x1 - 2 * x2 + x3 + 0.7 * x4 + e
    }
}' >rreg.csv
cat >rreg.vkp <<VKP
allocate $n
open data rreg.csv
data(format=cdf,org=columns) / x1 x2 x3 x4 y
rreg y
# constant x1 x2 x3 x4
VKP
cat >rreg_br.R <<'R'
library(quantreg)
d <- read.csv("rreg.csv")
print(coef(rq(y ~ x1 + x2 + x3 + x4, data = d, tau = 0.5, method = "br")))
R
cat >rreg_fn.R <<'R'
library(quantreg)
d <- read.csv("rreg.csv")
print(coef(rq(y ~ x1 + x2 + x3 + x4, data = d, tau = 0.5, method = "fn")))
R
run_vosk() { "$vosk" /RUN rreg.vkp; }
run_r() { Rscript rreg_br.R; }
compare "RREG: median regression (n = $n, constant + 4 regressors), R's rq with method br"
run_r() { Rscript rreg_fn.R; }
compare "RREG: median regression (n = $n, constant + 4 regressors), R's rq with method fn"
