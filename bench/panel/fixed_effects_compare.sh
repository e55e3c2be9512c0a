#!/bin/sh
# Times a one-way fixed-effects regression on 10,000 individuals x 20 periods with five
# regressors in a Release build of the batch program and, in the same run, R's plm and
# gretl's panel on the same data when they are installed; prints each time and the
# ratios to Vosk's.
#   bench/panel/fixed_effects_compare.sh [build-folder]     (default: build-release)
# Reading the data is left out everywhere: each program times the estimation alone (Vosk
# by the wall clock of a run with five fits less that of a run that only reads the data,
# reporting the time of one fit).
set -eu
. "$(dirname "$0")/../linreg/release_build.sh"
individuals=10000
periods=20
n=$((individuals * periods))
awk -v N=$individuals -v T=$periods 'BEGIN {
    srand(20261227)
    printf "ID,TT,Y"; for (j = 1; j <= 5; ++j) printf ",X%d", j; printf "\n"
    for (i = 1; i <= N; ++i) {
        mu = rand() + rand() - 1
        for (t = 1; t <= T; ++t) {
            y = mu; line = ""
            for (j = 1; j <= 5; ++j) {
                x = rand() + rand() + rand() - 1.5 + 0.5 * mu
                line = line sprintf(",%.5f", x)
                y += (j % 2 ? 0.4 : -0.3) * x
            }
            y += rand() + rand() - 1
            printf "%d,%d,%.5f%s\n", i, t, y, line
        }
    }
}' >"$work/panel.csv"
read_data="calendar(panelobs=$periods)
allocate $individuals//$periods
open data $work/panel.csv
data(format=cdf,org=columns) / id tt y x1 x2 x3 x4 x5
"
printf '%s' "$read_data" >"$work/read.vkp"
printf '%sdo i = 1, 5\npregress(noprint,method=fixed) y\n# x1 x2 x3 x4 x5\nend do i\ndisplay %%beta(1) %%rss\n' "$read_data" >"$work/fe.vkp"
seconds() { start=$(date +%s.%N); "$build/app/vosk" /RUN "$1"; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'; }
reading=$(seconds "$work/read.vkp")
fitting=$(seconds "$work/fe.vkp")
vosk=$(awk -v r="$reading" -v f="$fitting" 'BEGIN { printf "%.4f", (f - r) / 5 }')
set -- $(tail -1 "$work/fe.OUT")
echo "Vosk PREGRESS: $vosk s (first coefficient and RSS: $1 $2)"

ratio() { awk -v v="$vosk" -v o="$2" -v who="$1" 'BEGIN { printf "%s: %.4f s, %.2f times Vosk\n", who, o, o / v }'; }
if command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(plm)' >/dev/null 2>&1; then
    r=$(Rscript -e "suppressMessages(library(plm)); d <- read.csv('$work/panel.csv')
        t <- system.time({p <- pdata.frame(d, index = c('ID', 'TT'))
                          m <- plm(Y ~ X1 + X2 + X3 + X4 + X5, p, model = 'within')})[['elapsed']]
        cat(t)")
    ratio "R plm" "$r"
else
    echo "R plm: not installed"
fi
if command -v gretlcli >/dev/null 2>&1; then
    cat >"$work/fe.inp" <<EOS
open "$work/panel.csv" --quiet
setobs ID TT --panel-vars
set stopwatch
panel Y 0 X1 X2 X3 X4 X5 --quiet
printf "%.4f\n", \$stopwatch
EOS
    g=$(gretlcli -b "$work/fe.inp" 2>/dev/null | grep -E '^[0-9.]+$' | tail -1)
    ratio "gretl panel" "$g"
else
    echo "gretl panel: not installed"
fi
