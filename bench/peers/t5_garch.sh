#!/usr/bin/env bash
# T5: one GARCH(1,1) fit with a mean on 10,000 simulated returns read from a CSV file;
# the peers' garch (gretl) and tseries::garch (R, zero mean) on the same file.
#   bench/peers/t5_garch.sh path/to/vosk
source "$(dirname "$0")/common.sh"
# Returns from a GARCH(1,1) with c = 0.05, a = 0.1, b = 0.85, normal draws from a fixed
# congruential generator through Box-Muller.
awk 'BEGIN {
    print "r"
    seed = 12345; h = 1.0; u = 0.0
    for (t = 1; t <= 10000; t++) {
        seed = (seed * 16807) % 2147483647; u1 = seed / 2147483647
        seed = (seed * 16807) % 2147483647; u2 = seed / 2147483647
        z = sqrt(-2 * log(u1)) * cos(6.283185307179586 * u2)
        h = 0.05 + 0.1 * u * u + 0.85 * h
        u = sqrt(h) * z
        printf "%.17g\n", 0.02 + u
    }
}' >t5.csv
cat >t5.vkp <<VKP
allocate 10000
open data t5.csv
data(format=cdf,org=columns) / r
garch(p=1,q=1,ana) / r
VKP
cat >t5.inp <<INP
set omp_num_threads 1
open t5.csv --quiet
garch 1 1 ; r const
INP
cat >t5.R <<R
suppressMessages(library(tseries))
r <- read.csv("t5.csv")\$r
fit <- garch(r - mean(r), order = c(1, 1), trace = FALSE)
print(coef(fit))
R
run_vosk() { "$vosk" /RUN t5.vkp; }
run_gretl() { gretlcli -b t5.inp; }
run_r() { Rscript t5.R; }
compare "T5: GARCH(1,1) with a mean, 10,000 observations"
