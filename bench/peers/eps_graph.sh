#!/usr/bin/env bash
# A line graph of 10^6 points saved as encapsulated PostScript, against R's postscript
# device drawing the same series. Each prints the size of the file it wrote (the check
# values: the file size in bytes; the goal is a file no larger than R's).
#   bench/peers/eps_graph.sh path/to/vosk
# EPS_N sets the points.
source "$(dirname "$0")/common.sh"
n=${EPS_N:-1000000}
cat >eps.vkp <<VKP
allocate $n
set x = sin(0.0001*t) + 0.3*sin(0.37*t) + 0.1*cos(2.1*t)
gsave(format=portrait) "vosk*.eps"
graph 1
# x
VKP
cat >eps.R <<R
t <- 1:$n
x <- sin(0.0001 * t) + 0.3 * sin(0.37 * t) + 0.1 * cos(2.1 * t)
postscript("r.eps", width = 7.5, height = 5, horizontal = FALSE, onefile = FALSE, paper = "special")
plot(x, type = "l")
invisible(dev.off())
cat("bytes", file.size("r.eps"), "\\n")
R
run_vosk() { rm -f vosk*.eps; "$vosk" /RUN eps.vkp >/dev/null && echo "bytes $(stat -c %s vosk1.eps)"; }
run_r() { Rscript eps.R; }
check_vosk() { awk '$1 == "bytes" { print $2 }'; }
check_r() { awk '$1 == "bytes" { print $2 }'; }
compare "A line graph of $n points to encapsulated PostScript (file bytes)"
echo
