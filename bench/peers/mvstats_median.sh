#!/usr/bin/env bash
# MVSTATS: the moving median of width 101 over 1,000,000 entries, against R's runmed on the
# same data in the same rounds.
#   bench/peers/mvstats_median.sh path/to/vosk
source "$(dirname "$0")/common.sh"
n=${MVS_ENTRIES:-1000000}
cat >mvs.vkp <<VKP
allocate $n
set x = sin(t*0.001) + %ran(1.0)
mvstats(width=101,centered,median=med) x
VKP
cat >mvs.R <<R
set.seed(1)
x <- sin((1:$n) * 0.001) + rnorm($n)
med <- runmed(x, 101, endrule = "keep")
R
run_vosk() { "$vosk" /RUN mvs.vkp; }
run_r() { Rscript mvs.R; }
compare "MVSTATS: moving median of width 101 (n = $n)"
