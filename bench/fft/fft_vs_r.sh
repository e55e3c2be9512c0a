#!/usr/bin/env bash
# Times the transform of length 2^20 and of the prime 999983 (plan and transform, as one
# FFT instruction pays) and, where R is installed, R's fft of the same lengths in the same
# run, and prints the ratio R / ours. R's own transform of a prime length is quadratic, so
# each R timing is cut off after R_LIMIT seconds (default 120) and reported as such.
#   bench/fft/fft_vs_r.sh [build-folder]    (default build-release, built when needed)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSK_SANITIZE=OFF -DVOSK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_fft -j8 >/dev/null
bench=$(find "$build" -name bench_fft -type f -perm -u+x | head -1)

ours=$("$bench" --benchmark_filter=BM_PlanAndTransform --benchmark_format=csv 2>/dev/null |
       awk -F, '/BM_PlanAndTransform/ { gsub(/"/, "", $1); split($1, a, "/"); print a[2], $4 }')
for n in 1048576 999983; do
    ms=$(echo "$ours" | awk -v n="$n" '$1 == n { print $2 }')
    line="n = $n: vosk ${ms} ms"
    if command -v Rscript >/dev/null 2>&1; then
        if r=$(timeout "${R_LIMIT:-120}" Rscript -e "set.seed(7); x <- complex(real = runif($n, -1, 1), imaginary = runif($n, -1, 1));
                        k <- 3; t <- system.time(for (i in 1:k) fft(x))[['elapsed']]; cat(1000 * t / k)"); then
            line="$line, R ${r} ms, ratio R/vosk $(awk -v a="$r" -v b="$ms" 'BEGIN { printf "%.2f", a / b }')"
        else
            line="$line, R did not finish within ${R_LIMIT:-120} s"
        fi
    fi
    echo "$line"
done
