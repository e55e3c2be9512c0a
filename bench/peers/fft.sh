#!/usr/bin/env bash
# FFT: the transform of 2^20, 2^22, 10^6 and 10^7 real values (RTOC into a complex series, then
# FFT), against numpy's fft and gretl's fft of the same values. Each forms the values
# x_t = 1 / (1 + 0.001 t) + 1e-7 t^2 - 0.3, t = 1 .. n, in its fastest way (SET, vector
# operations, matrix operations), and prints ordinates 1 and 1000 of the transform and
# the seconds of the transform inside the process (Vosk's with FREQUENCY and RTOC).
#   bench/peers/fft.sh path/to/vosk
# FFT_LENGTHS sets the lengths (default "2^20 2^22 10^6 10^7").
source "$(dirname "$0")/common.sh"
for length in ${FFT_LENGTHS:-2^20 2^22 10^6 10^7}; do
    n=$(awk -v b="${length%^*}" -v e="${length#*^}" 'BEGIN { printf "%d", b ^ e }')
    cat >fft.vkp <<VKP
allocate $n
set x = 1.0/(1.0+0.001*t)+0.0000001*t*t-0.3
frequency 2 $n
rtoc
# x
# 1
fft 1 * * 2
ctor 1 1001
# 2
# re
ctor(part=imaginary) 1 1001
# 2
# im
display "ordinates" *.######## re(2) im(2) re(1001) im(1001)
VKP
    cat >fft.py <<PY
import time
import numpy as np
t = np.arange(1, $n + 1, dtype=float)
x = 1.0 / (1.0 + 0.001 * t) + 0.0000001 * t * t - 0.3
t0 = time.process_time()
X = np.fft.fft(x)
print("inproc", time.process_time() - t0)
print("ordinates %.8f %.8f %.8f %.8f" % (X[1].real, X[1].imag, X[1000].real, X[1000].imag))
PY
    cat >fft.inp <<INP
set omp_num_threads 1
matrix t = seq(1, $n)'
matrix x = 1 ./ (1 + 0.001 * t) + 0.0000001 * t .* t - 0.3
set stopwatch
matrix X = fft(x)
printf "inproc %.6f\\n", \$stopwatch
printf "ordinates %.8f %.8f %.8f %.8f\\n", Re(X[2]), Im(X[2]), Re(X[1001]), Im(X[1001])
INP
    run_vosk() { "$vosk" /RUN fft.vkp && cat fft.OUT; }
    run_numpy() { /usr/bin/python3 fft.py; }
    run_gretl() { gretlcli -b fft.inp; }
    inproc_numpy() { awk '$1 == "inproc" { print $2 }'; }
    inproc_gretl() { awk '$1 == "inproc" { print $2 }'; }
    check_vosk() { awk '$1 == "ordinates" { $1 = ""; print }' | tail -1; }
    check_numpy() { awk '$1 == "ordinates" { $1 = ""; print }'; }
    check_gretl() { awk '$1 == "ordinates" { $1 = ""; print }'; }
    compare "FFT of $length real values (ordinates 1 and 1000, real and imaginary parts)"
    echo
done
