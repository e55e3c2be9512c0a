#!/usr/bin/env bash
# The batch run maps no window, network or ODBC library, and the window module holds no
# second engine.
#   batch_libraries.sh path/to/vosk path/to/libvosk_windows.so book.xlsx work-folder
set -euo pipefail
vosk=$1 module=$2 book=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
unwanted='Qt|qt6|libX|xcb|EGL|GLX|OpenGL|fontconfig|freetype|harfbuzz|icu|curl|gnutls|krb5|ldap|odbc'
fail() { echo "FAILED: $*" >&2; exit 1; }

# What the program needs when it starts.
needed=$(objdump -p "$vosk" | awk '$1 == "NEEDED" { print $2 }')
if bad=$(grep -E "$unwanted" <<<"$needed"); then fail "the program needs $bad"; fi

# What a batch run loads, start to end, reading a CSV file and a workbook, fitting a
# regression and saving a graph.
cp "$book" book.xlsx
printf 'x,y\n1,2.5\n2,3.1\n3,4.2\n4,4.4\n5,6.0\n6,6.1\n' >pair.csv
cat >batch.vkp <<'VKP'
allocate 6
open data pair.csv
data(format=cdf,org=columns) / x y
linreg y
# constant x
open data book.xlsx
data(format=xlsx,org=columns,sheet="daily") / x
gsave(format=portrait) "picture*.eps"
graph 1
# y
VKP
LD_DEBUG=files "$vosk" /RUN batch.vkp 2>loads.txt || fail "the batch run failed: $(cat batch.OUT)"
[ -s picture1.eps ] || fail "no graph was saved"
grep -q 'calling init' loads.txt || fail "LD_DEBUG listed nothing"
if bad=$(grep -E 'file=' loads.txt | grep -E "$unwanted"); then fail "the batch run loaded: $bad"; fi

# One engine: no function or variable is defined both by the program and by the module
# (shared inline and template code is weak and bound to the program's copy).
# The linker's own marks (_end, _edata, ...) are in every object.
strong() {
    nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRG]$/ { print $3 }' | grep -vxE '_edata|_end|__bss_start|_init|_fini' |
        sort -u
}
strong "$vosk" >program.syms
strong "$module" >module.syms
[ "$(wc -l <module.syms)" -gt 0 ] || fail "the module defines nothing"
twice=$(comm -12 program.syms module.syms | head -5)
[ -z "$twice" ] || fail "defined by both the program and the window module: $twice"
# The module leaves the engine to the program: it calls the interpreter it does not hold.
nm -D --undefined-only "$module" >module.calls
grep -q InitializeBatchEngine module.calls || fail "the module does not use the program's engine"
echo "batch libraries: fine"
