#!/usr/bin/env bash
# T1: 10,000 least-squares fits in a loop, 1,000 observations, a constant and four
# regressors read from a CSV file; the peers' loops of ols and lm.fit on the same file.
#   bench/peers/t1_linreg.sh path/to/vosk
source "$(dirname "$0")/common.sh"
fits=${T1_FITS:-10000}
# Regressors that are far from collinear but not orthogonal, and a dependent with noise.
awk 'BEGIN {
    print "x1,x2,x3,x4,y"
    for (t = 1; t <= 1000; t++) {
        x1 = t; x2 = t * t / 1000.0; x3 = 1.0 / t; x4 = t * t * t / 1000000.0 - t / 7.0
        y = 1 + 0.5 * x1 - 0.2 * x2 + 3 * x3 + 0.1 * x4 + 1000 * x3 * x3 + (t % 7 - 3) * 0.01
        printf "%.17g,%.17g,%.17g,%.17g,%.17g\n", x1, x2, x3, x4, y
    }
}' >t1.csv
cat >t1.vkp <<VKP
allocate 1000
open data t1.csv
data(format=cdf,org=columns) / x1 x2 x3 x4 y
do i = 1, $fits
   linreg(noprint) y
   # constant x1 x2 x3 x4
end do
VKP
cat >t1.inp <<INP
set omp_num_threads 1
open t1.csv --quiet
loop $fits --quiet
   ols y const x1 x2 x3 x4 --quiet
endloop
INP
cat >t1.R <<R
d <- read.csv("t1.csv")
X <- cbind(1, as.matrix(d[, c("x1", "x2", "x3", "x4")]))
y <- d\$y
for (i in seq_len($fits)) fit <- lm.fit(X, y)
R
run_vosk() { "$vosk" /RUN t1.vkp; }
run_gretl() { gretlcli -b t1.inp; }
run_r() { Rscript t1.R; }
compare "T1: $fits least-squares fits (n = 1,000, constant + 4 regressors)"
