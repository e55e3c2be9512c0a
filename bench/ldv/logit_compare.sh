#!/bin/sh
# Times a logit with 10 regressors (a constant and nine series) on 100,000 observations in
# a Release build of the batch program and, in the same run, R's glm and gretl's logit on
# the same data when they are installed; prints each time and the ratios to Vosk's.
#   bench/ldv/logit_compare.sh [build-folder]     (default: build-release)
# Reading the data is timed apart and left out everywhere: Vosk runs the program once
# without the estimation and once with it; R and gretl time the estimation alone.
set -eu
. "$(dirname "$0")/../linreg/release_build.sh"
n=100000
awk -v n=$n 'BEGIN {
    srand(20261226)
    printf "Y"; for (j = 1; j <= 9; ++j) printf ",X%d", j; printf "\n"
    for (i = 1; i <= n; ++i) {
        z = -0.2; line = ""
        for (j = 1; j <= 9; ++j) {
            # A sum of uniforms: close enough to normal for a benchmark.
            x = rand() + rand() + rand() - 1.5
            line = line sprintf(",%.5f", x)
            z += (j % 2 ? 0.4 : -0.3) * x
        }
        y = (rand() < 1 / (1 + exp(-z))) ? 1 : 0
        printf "%d%s\n", y, line
    }
}' >"$work/logit.csv"
read_data="allocate $n
open data $work/logit.csv
data(format=cdf,org=columns) / y x1 x2 x3 x4 x5 x6 x7 x8 x9
"
printf '%s' "$read_data" >"$work/read.vkp"
printf '%slgt(noprint,cvcrit=1e-8) y\n# constant x1 x2 x3 x4 x5 x6 x7 x8 x9\ndisplay %%logl %%iters\n' \
    "$read_data" >"$work/logit.vkp"
now() { date +%s.%N; }
t0=$(now); "$build/app/vosk" /RUN "$work/read.vkp"; t1=$(now)
"$build/app/vosk" /RUN "$work/logit.vkp"; t2=$(now)
vosk=$(awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "%.4f", (c - b) - (b - a) }')
echo "Vosk LGT: $vosk s (log likelihood and iterations: $(tail -1 "$work/logit.OUT"))"

ratio() { awk -v v="$vosk" -v o="$2" -v who="$1" 'BEGIN { printf "%s: %.4f s, %.2f times Vosk\n", who, o, o / v }'; }
if command -v Rscript >/dev/null 2>&1; then
    r=$(Rscript -e "d <- read.csv('$work/logit.csv')
        t <- system.time(m <- glm(Y ~ ., data = d, family = binomial('logit'),
                                  control = glm.control(epsilon = 1e-8)))[['elapsed']]
        cat(t)")
    ratio "R glm" "$r"
else
    echo "R glm: not installed"
fi
if command -v gretlcli >/dev/null 2>&1; then
    cat >"$work/logit.inp" <<EOS
open "$work/logit.csv" --quiet
set stopwatch
logit Y 0 X1 X2 X3 X4 X5 X6 X7 X8 X9 --quiet
printf "%.4f\n", \$stopwatch
EOS
    g=$(gretlcli -b "$work/logit.inp" 2>/dev/null | grep -E '^[0-9.]+$' | tail -1)
    ratio "gretl logit" "$g"
else
    echo "gretl logit: not installed"
fi
