#!/usr/bin/env bash
# DLM smoothing: the smoothed level and its variance of a local level model with known
# variances from an exact diffuse start, on 100,000 observations of a random walk seen
# through noise, against gretl's ksmooth (whose diffuse start is a large prior variance)
# on the same file. Each prints the smoothed level at the first, the middle and the last
# entry and its variance at the middle one.
#   bench/peers/dlm_smooth.sh path/to/vosk
# DLM_ENTRIES sets the number of observations.
source "$(dirname "$0")/common.sh"
n=${DLM_ENTRIES:-100000}
local_level_csv "$n" >dlm.csv
middle=$((n / 2))
cat >dlm.vkp <<VKP
allocate $n
open data dlm.csv
data(format=cdf,org=columns) / y
declare vector[series] level
declare symmetric[series] levelvar
dlm(c=1.0,y=y,sw=0.49,sv=2.25,exact,type=smooth) 1 $n level levelvar
set lev = level(1)
set var = levelvar(1,1)
display "check" *.######## lev(1) lev($middle) lev($n) var($middle)
VKP
cat >dlm.inp <<INP
set omp_num_threads 1
open dlm.csv --quiet
set stopwatch
bundle kb = ksetup(y, 1, 1, 0.49)
kb.obsvar = 2.25
kb.diffuse = 1
ksmooth(&kb)
printf "inproc %.6f\\n", \$stopwatch
matrix s = kb.state
matrix v = kb.stvar
printf "check %.8f %.8f %.8f %.8f\\n", s[1], s[$middle], s[$n], v[$middle]
INP
run_vosk() { "$vosk" /RUN dlm.vkp && cat dlm.OUT; }
run_gretl() { gretlcli -b dlm.inp; }
inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
check_vosk() { awk '$1 == "check" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "check" { $1 = ""; print }'; }
compare "DLM smoothing of a local level model, exact diffuse start, $n observations (level first, middle, last; its variance)"
