# Shared by the comparison scripts: sourced, never run. A script sets up its work in
# $work, defines run_vosk and, where the peer has an equivalent, run_gretl, run_r,
# run_statsmodels (/usr/bin/python3 with statsmodels) and run_numpy (/usr/bin/python3 with
# numpy), and calls compare with a title. compare runs the commands in interleaved rounds
# (vosk, gretl, R, then again), so that a change of load on the machine touches all of
# them, and prints the median time of each and the median of the rounds' ratios of
# vosk's time to the peer's (each ratio from runs next to each other).
# A script may also define, per peer, inproc_<tool>, which reads the run's output on
# standard input and prints the seconds the work itself took inside the process (without
# start-up and reading the data), and check_<tool>, which prints the values that show the
# runs did the same work (estimates, likelihoods, ordinates); compare prints both. Vosk
# has no in-process figure: its clock function counts whole seconds.
#
#   BENCH_RUNS     rounds (default 5)
#   BENCH_MEMORY   1: also the peak resident memory of one more run of each (GNU time)
set -eu

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $(basename "$0") path/to/vosk    (the batch program of a Release build)" >&2
    exit 2
fi
vosk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export VOSK_DATA_DIR=${VOSK_DATA_DIR:-$root/data}
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

have() { command -v "$1" >/dev/null 2>&1; }
gretl_present() { have gretlcli; }
r_present() { have Rscript; }
statsmodels_present() { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import statsmodels" >/dev/null 2>&1; }
numpy_present() { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import numpy" >/dev/null 2>&1; }

# A CSV of n observations of six variables y1..y6, each following 0.5 of its own lag and
# 0.1 of its neighbour's plus a standard normal shock (the same draws on every machine).
var6_csv() {
    awk -v n="$1" 'BEGIN {
        srand(20261227)
        print "y1,y2,y3,y4,y5,y6"
        for (k = 1; k <= 6; k++) y[k] = 0
        for (t = 1; t <= n; t++) {
            for (k = 1; k <= 6; k++) {
                u1 = rand(); u2 = rand()
                e = sqrt(-2 * log(1 - u1)) * cos(6.283185307179586 * u2)
                z[k] = 0.5 * y[k] + 0.1 * y[k % 6 + 1] + e
            }
            line = ""
            for (k = 1; k <= 6; k++) { y[k] = z[k]; line = line (k > 1 ? "," : "") sprintf("%.8g", y[k]) }
            print line
        }
    }'
}

# A CSV of n observations (column y) of a local level model: a random walk from 100 with
# steps of standard deviation 0.7, seen through noise of standard deviation 1.5 (the same
# draws on every machine).
local_level_csv() {
    awk -v n="$1" 'BEGIN {
        srand(20261227); level = 100
        print "y"
        for (t = 1; t <= n; t++) {
            u1 = rand(); u2 = rand(); v1 = rand(); v2 = rand()
            level += sqrt(-2 * log(1 - u1)) * cos(6.283185307179586 * u2) * 0.7
            printf "%.10g\n", level + sqrt(-2 * log(1 - v1)) * cos(6.283185307179586 * v2) * 1.5
        }
    }'
}

# T4's file: n rows of 11 columns of numbers (six decimals, of five sizes) under a row of
# names c1..c11, about 110 bytes a row.
csv_of_numbers() {
    awk -v n="$1" 'BEGIN {
        srand(20)
        for (c = 1; c <= 11; c++) printf "%sc%d", (c > 1 ? "," : ""), c
        print ""
        for (t = 1; t <= n; t++) {
            for (c = 1; c <= 11; c++) printf "%s%.6f", (c > 1 ? "," : ""), (rand() - 0.5) * 10 ^ (c % 5)
            print ""
        }
    }'
}

# The XLSX case's workbook, file $2: n rows of 10 columns of numbers under a row of names
# c1..c10, one sheet written by openpyxl.
xlsx_of_numbers() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import random, sys
import openpyxl
n = int(sys.argv[1])
random.seed(20)
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
ws.append(["c%d" % c for c in range(1, 11)])
for _ in range(n):
    ws.append([round((random.random() - 0.5) * 10 ** (c % 5), 6) for c in range(1, 11)])
wb.save(sys.argv[2])
PY
}

# Seconds one run of a function takes, wall clock and processor (user and system time of
# every process it ran), to the millisecond, as the shell measures them (no process is
# started to read a clock); a failing run stops the script.
time_command() {
    local status=0
    { TIMEFORMAT='%3R %3U %3S'; time "$@" >"$work/last.log" 2>&1; } 2>"$work/time.one" || status=$?
    if [ "$status" != 0 ]; then
        echo "$* failed:" >&2
        tail -5 "$work/last.log" >&2
        exit 1
    fi
    awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' "$work/time.one"
}

# Seconds one run of a tool's function takes, its output kept in $work/log.<tool> (a
# run_vosk that shows the program's output file ends with a cat of it); a failing run
# stops the script.
# The processor seconds (user and system, of the run and its children) go to
# $work/cpu.<tool>: on a loaded machine they move less than the elapsed time.
time_once() {
    local tool=$1 a b
    export -f "run_$tool"
    export vosk
    local status=0
    a=$(date +%s.%N)
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f "%U %S" -o "$work/rusage" bash -c "run_$tool" >"$work/log.$tool" 2>&1 || status=$?
    else
        "run_$tool" >"$work/log.$tool" 2>&1 || status=$?
    fi
    b=$(date +%s.%N)
    if [ $status -ne 0 ]; then
        echo "run_$tool failed:" >&2
        tail -5 "$work/log.$tool" >&2
        exit 1
    fi
    [ -x /usr/bin/time ] && awk 'NF == 2 { printf "%.4f\n", $1 + $2 }' "$work/rusage" >>"$work/cpu.$tool"
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Peak resident KiB of one run of a function (the largest process it ran).
peak_kib() {
    if [ -x /usr/bin/time ]; then
        export vosk
        export -f "$1"
        /usr/bin/time -f %M -o "$work/peak" bash -c "$1" >/dev/null 2>&1 && cat "$work/peak"
    fi
}

# The median of the ratios a / b of two files of times, line by line (the same rounds).
ratio_median() { paste "$1" "$2" | awk '$2 > 0 { printf "%.6f\n", $1 / $2 }' | median; }
# Cases that add work to a base case: the median over the rounds of (case - base) / count,
# the time of one piece of the work (files of times, line by line), and the median of the
# rounds' ratios of Vosk's added time to the peer's.
added_median() { paste "$1" "$2" | awk -v r="$3" '{ print ($1 - $2) / r }' | median; }
added_ratio_median() { paste "$1" "$2" "$3" "$4" | awk '$3 - $4 > 0 { printf "%.6f\n", ($1 - $2) / ($3 - $4) }' | median; }

compare() {
    local title=$1 tools="vosk" tool round
    declare -F run_gretl >/dev/null && gretl_present && tools="$tools gretl"
    declare -F run_r >/dev/null && r_present && tools="$tools r"
    declare -F run_statsmodels >/dev/null && statsmodels_present && tools="$tools statsmodels"
    declare -F run_numpy >/dev/null && numpy_present && tools="$tools numpy"
    for tool in $tools; do : >"$work/times.$tool"; : >"$work/inproc.$tool"; : >"$work/cpu.$tool"; done
    for round in $(seq "$runs"); do
        for tool in $tools; do
            time_once "$tool" >>"$work/times.$tool"
            if declare -F "inproc_$tool" >/dev/null; then "inproc_$tool" <"$work/log.$tool" >>"$work/inproc.$tool" || true; fi
        done
    done
    echo "$title   (median of $runs interleaved rounds)"
    local t name mem r inside cpu
    for tool in $tools; do
        t=$(median <"$work/times.$tool")
        case $tool in vosk) name=Vosk ;; gretl) name=gretl ;; r) name=R ;; statsmodels) name=statsmodels ;; numpy) name=numpy ;; esac
        cpu=""
        if [ -s "$work/cpu.$tool" ]; then
            cpu=$(median <"$work/cpu.$tool" | awk '{ printf "   processor %.3f s", $1 }')
            if [ "$tool" != vosk ] && [ -s "$work/cpu.vosk" ]; then
                cpu="$cpu$(ratio_median "$work/cpu.vosk" "$work/cpu.$tool" | awk -v n="$name" '{ printf " (Vosk/%s %.2f)", n, $1 }')"
            fi
        fi
        mem=""
        [ "${BENCH_MEMORY:-0}" = 1 ] && mem=$(peak_kib "run_$tool" | awk '{ printf "   peak %.0f MiB", $1 / 1024 }')
        inside=""
        if [ -s "$work/inproc.$tool" ]; then
            inside=$(median <"$work/inproc.$tool" | awk '{ printf "   in process %.3f s", $1 }')
            if [ "$tool" != vosk ] && [ -s "$work/inproc.vosk" ]; then
                inside="$inside$(ratio_median "$work/inproc.vosk" "$work/inproc.$tool" | awk -v n="$name" '{ printf " (Vosk/%s %.2f)", n, $1 }')"
            fi
        fi
        if [ "$tool" = vosk ]; then
            printf '  %-11s %9.3f s%s%s%s\n' "$name" "$t" "$cpu" "$inside" "$mem"
        else
            r=$(ratio_median "$work/times.vosk" "$work/times.$tool")
            printf '  %-11s %9.3f s   Vosk/%s %.2f%s%s%s\n' "$name" "$t" "$name" "$r" "$cpu" "$inside" "$mem"
        fi
    done
    for tool in $tools; do
        if declare -F "check_$tool" >/dev/null; then
            case $tool in vosk) name=Vosk ;; gretl) name=gretl ;; r) name=R ;; statsmodels) name=statsmodels ;; numpy) name=numpy ;; esac
            printf '  check %-11s %s\n' "$name" "$("check_$tool" <"$work/log.$tool" | tr '\n' ' ')"
        fi
    done
    gretl_present || echo "  (gretlcli not installed: no gretl time)"
    r_present || echo "  (Rscript not installed: no R time)"
}
