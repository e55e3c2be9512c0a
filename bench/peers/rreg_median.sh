#!/usr/bin/env bash
# RREG: median (least absolute deviations) regression on 100,000 observations, a constant
# and four regressors, against gretl's quantreg at 0.5 and quantreg's rq on the same file in
# the same rounds: its default simplex (method "br") and its interior-point method ("fn").
# Each prints its coefficients and the seconds of the fit inside the process.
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
rreg(noprint) y
# constant x1 x2 x3 x4
display "coefficients" *.####### %beta
VKP
cat >rreg.inp <<'INP'
open rreg.csv --quiet
set stopwatch
quantreg 0.5 y const x1 x2 x3 x4 --quiet
printf "inproc %.6f\n", $stopwatch
printf "coefficients %.7f %.7f %.7f %.7f %.7f\n", $coeff[1], $coeff[2], $coeff[3], $coeff[4], $coeff[5]
INP
for method in br fn; do
    cat >rreg_$method.R <<R
suppressMessages(library(quantreg))
d <- read.csv("rreg.csv")
t0 <- proc.time()[["user.self"]]
b <- coef(rq(y ~ x1 + x2 + x3 + x4, data = d, tau = 0.5, method = "$method"))
cat("inproc", proc.time()[["user.self"]] - t0, "\\n")
cat("coefficients", sprintf("%.7f", b), "\\n")
R
done
run_vosk() { "$vosk" /RUN rreg.vkp && cat rreg.OUT; }
run_gretl() { gretlcli -b rreg.inp; }
run_r() { Rscript rreg_br.R; }
inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
inproc_r() { awk '$1 == "inproc" { print $2 }'; }
check_vosk() { awk '$1 == "coefficients" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "coefficients" { $1 = ""; print }'; }
check_r() { awk '$1 == "coefficients" { $1 = ""; print }'; }
compare "RREG: median regression (n = $n, constant + 4 regressors), gretl's quantreg and R's rq with method br"
unset -f run_gretl
run_r() { Rscript rreg_fn.R; }
compare "RREG: median regression (n = $n, constant + 4 regressors), R's rq with method fn"
