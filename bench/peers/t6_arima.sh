#!/usr/bin/env bash
# T6: exact maximum likelihood of an ARMA(2,1) on 10,000 and on 100,000 simulated
# observations read from a CSV file; the peers' arima (gretl, exact ML) and
# arima(method = "ML") (R) on the same file, each started from its own default values.
# Each prints its estimates and log likelihood, and the seconds of the fit inside the
# process.
#   bench/peers/t6_arima.sh path/to/vosk
# ARMA_SIZES sets the numbers of observations (default "10000 100000"), ARMA_DATA the
# coefficients the data are drawn from, "AR1 AR2 MA1" (default "0.5 0.3 -0.4"; "0.9 0.05
# -0.95", nearly cancelling roots, makes a hard case), ARMA_GAPS a spacing g: every g-th
# value is missing (NA; default 0, none). BENCH_MEMORY=1 adds the peak memory.
source "$(dirname "$0")/common.sh"
read -r a1 a2 b1 <<<"${ARMA_DATA:-0.5 0.3 -0.4}"
for n in ${ARMA_SIZES:-10000 100000}; do
    # y(t) = a1 y(t-1) + a2 y(t-2) + e(t) + b1 e(t-1), normal draws from a fixed
    # congruential generator through Box-Muller, 200 entries of burn-in dropped.
    awk -v n="$n" -v a1="$a1" -v a2="$a2" -v b1="$b1" -v gaps="${ARMA_GAPS:-0}" 'BEGIN {
        print "y"
        seed = 24680; y1 = 0; y2 = 0; e1 = 0
        for (t = 1; t <= n + 200; t++) {
            seed = (seed * 16807) % 2147483647; u1 = seed / 2147483647
            seed = (seed * 16807) % 2147483647; u2 = seed / 2147483647
            e = sqrt(-2 * log(u1)) * cos(6.283185307179586 * u2)
            y = a1 * y1 + a2 * y2 + e + b1 * e1
            y2 = y1; y1 = y; e1 = e
            if (t > 200 && gaps > 0 && (t - 200) % gaps == 0) print "NA"
            else if (t > 200) printf "%.17g\n", y
        }
    }' >t6.csv
    cat >t6.vkp <<VKP
allocate $n
open data t6.csv
data(format=cdf,org=columns) / y
boxjenk(ar=2,ma=1,maxl,noprint) y
display "estimates" *.####### %beta %logl
VKP
    cat >t6.inp <<INP
set omp_num_threads 1
open t6.csv --quiet
set stopwatch
arima 2 0 1 ; y --nc --quiet
printf "inproc %.6f\\n", \$stopwatch
printf "estimates %.7f %.7f %.7f %.7f\\n", \$coeff[1], \$coeff[2], \$coeff[3], \$lnl
INP
    cat >t6.R <<R
y <- read.csv("t6.csv")\$y
t0 <- proc.time()[["user.self"]]
fit <- arima(y, c(2, 0, 1), include.mean = FALSE, method = "ML")
cat("inproc", proc.time()[["user.self"]] - t0, "\\n")
cat("estimates", sprintf("%.7f", c(coef(fit), fit\$loglik)), "\\n")
R
    run_vosk() { "$vosk" /RUN t6.vkp && cat t6.OUT; }
    run_gretl() { gretlcli -b t6.inp; }
    run_r() { Rscript t6.R; }
    inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
    inproc_r() { awk '$1 == "inproc" { print $2 }'; }
    check_vosk() { awk '$1 == "estimates" { $1 = ""; print }' | tail -1; }
    check_gretl() { awk '$1 == "estimates" { $1 = ""; print }'; }
    check_r() { awk '$1 == "estimates" { $1 = ""; print }'; }
    compare "T6: exact ML of an ARMA(2,1), $n observations drawn with $a1 $a2 $b1${ARMA_GAPS:+, every ${ARMA_GAPS}th missing} (AR 1, AR 2, MA 1, log likelihood)"
    echo
done
