#!/usr/bin/env bash
# T5: one GARCH(1,1) fit with a mean on 10,000 and on 100,000 simulated returns read from a
# CSV file, with analytic derivatives; the peers' garch (gretl) and tseries::garch (R, zero
# mean) on the same file. Each prints its estimates and log likelihood, and the seconds of
# the fit inside the process.
#   bench/peers/t5_garch.sh path/to/vosk
# GARCH_SIZES sets the numbers of returns (default "10000 100000").
source "$(dirname "$0")/common.sh"
for n in ${GARCH_SIZES:-10000 100000}; do
    # Returns from a GARCH(1,1) with c = 0.05, a = 0.1, b = 0.85, normal draws from a fixed
    # congruential generator through Box-Muller.
    awk -v n="$n" 'BEGIN {
        print "r"
        seed = 12345; h = 1.0; u = 0.0
        for (t = 1; t <= n; t++) {
            seed = (seed * 16807) % 2147483647; u1 = seed / 2147483647
            seed = (seed * 16807) % 2147483647; u2 = seed / 2147483647
            z = sqrt(-2 * log(u1)) * cos(6.283185307179586 * u2)
            h = 0.05 + 0.1 * u * u + 0.85 * h
            u = sqrt(h) * z
            printf "%.17g\n", 0.02 + u
        }
    }' >t5.csv
    cat >t5.vkp <<VKP
allocate $n
open data t5.csv
data(format=cdf,org=columns) / r
garch(p=1,q=1,ana,noprint) / r
display "estimates" *.####### %beta %logl
VKP
    cat >t5.inp <<INP
set omp_num_threads 1
open t5.csv --quiet
set stopwatch
garch 1 1 ; r const --quiet
printf "inproc %.6f\\n", \$stopwatch
printf "estimates %.7f %.7f %.7f %.7f %.7f\\n", \$coeff[1], \$coeff[2], \$coeff[3], \$coeff[4], \$lnl
INP
    cat >t5.R <<R
suppressMessages(library(tseries))
r <- read.csv("t5.csv")\$r
t0 <- proc.time()[["user.self"]]
fit <- garch(r - mean(r), order = c(1, 1), trace = FALSE)
cat("inproc", proc.time()[["user.self"]] - t0, "\\n")
cat("estimates", sprintf("%.7f", coef(fit)), "\\n")
R
    run_vosk() { "$vosk" /RUN t5.vkp && cat t5.OUT; }
    run_gretl() { gretlcli -b t5.inp; }
    run_r() { Rscript t5.R; }
    inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
    inproc_r() { awk '$1 == "inproc" { print $2 }'; }
    check_vosk() { awk '$1 == "estimates" { $1 = ""; print }' | tail -1; }
    check_gretl() { awk '$1 == "estimates" { $1 = ""; print }'; }
    check_r() { awk '$1 == "estimates" { $1 = ""; print "(a0 a1 b1 of the demeaned returns)" $0 }'; }
    compare "T5: GARCH(1,1) with a mean, $n observations (mean, C, A, B, log likelihood)"
    echo
done
