#!/usr/bin/env bash
# T6: exact maximum likelihood of an ARMA(2,1) on 10,000 simulated observations read from
# a CSV file; the peers' arima (gretl, exact ML) and arima(method = "ML") (R) on the same
# file, each started from its own default values.
#   bench/peers/t6_arima.sh path/to/vosk
source "$(dirname "$0")/common.sh"
# y(t) = 0.5 y(t-1) + 0.3 y(t-2) + e(t) - 0.4 e(t-1), normal draws from a fixed
# congruential generator through Box-Muller, 200 entries of burn-in dropped.
awk 'BEGIN {
    print "y"
    seed = 24680; y1 = 0; y2 = 0; e1 = 0
    for (t = 1; t <= 10200; t++) {
        seed = (seed * 16807) % 2147483647; u1 = seed / 2147483647
        seed = (seed * 16807) % 2147483647; u2 = seed / 2147483647
        e = sqrt(-2 * log(u1)) * cos(6.283185307179586 * u2)
        y = 0.5 * y1 + 0.3 * y2 + e - 0.4 * e1
        y2 = y1; y1 = y; e1 = e
        if (t > 200) printf "%.17g\n", y
    }
}' >t6.csv
cat >t6.vkp <<VKP
allocate 10000
open data t6.csv
data(format=cdf,org=columns) / y
boxjenk(ar=2,ma=1,maxl) y
VKP
cat >t6.inp <<INP
set omp_num_threads 1
open t6.csv --quiet
arima 2 0 1 ; y --nc
INP
cat >t6.R <<R
y <- read.csv("t6.csv")\$y
print(arima(y, c(2, 0, 1), include.mean = FALSE, method = "ML"))
R
run_vosk() { "$vosk" /RUN t6.vkp; }
run_gretl() { gretlcli -b t6.inp; }
run_r() { Rscript t6.R; }
compare "T6: exact ML of an ARMA(2,1), 10,000 observations"
