# Shared by the comparison scripts: sourced, never run. A script sets up its work in
# $work, defines run_vosk and, where the peer has an equivalent, run_gretl, run_r and
# run_statsmodels (/usr/bin/python3 with statsmodels), and
# calls compare with a title. compare runs the commands in interleaved rounds (vosk,
# gretl, R, then again), so that a change of load on the machine touches all of them, and
# prints the median time of each and the median over the rounds of the ratio of Vosk's
# time to the peer's in the same round.
#
#   BENCH_RUNS     rounds (default 5)
#   BENCH_MEMORY   1: also the peak resident memory of one more run of each (GNU time)
#   BENCH_CPU      1: also the median processor time (user and system) and its ratios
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
time_once() {
    local status=0
    { TIMEFORMAT='%3R %3U %3S'; time "$@" >"$work/last.log" 2>&1; } 2>"$work/time.one" || status=$?
    if [ "$status" != 0 ]; then
        echo "$* failed:" >&2
        tail -5 "$work/last.log" >&2
        exit 1
    fi
    awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' "$work/time.one"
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

# The median over the rounds of Vosk's time over the tool's (field 1 wall, 2 processor).
pairwise_ratio() {
    paste -d' ' "$work/runs.vosk" "$work/runs.$1" |
        awk -v f="$2" '{ a = $(f); b = $(f + 2); if (b > 0) print a / b }' | median
}

compare() {
    local title=$1 tools="vosk" tool round
    declare -F run_gretl >/dev/null && gretl_present && tools="$tools gretl"
    declare -F run_r >/dev/null && r_present && tools="$tools r"
    declare -F run_statsmodels >/dev/null && statsmodels_present && tools="$tools statsmodels"
    for tool in $tools; do : >"$work/runs.$tool"; done
    for round in $(seq "$runs"); do
        for tool in $tools; do time_once "run_$tool" >>"$work/runs.$tool"; done
    done
    echo "$title   (median of $runs)"
    local t name mem cpu
    for tool in $tools; do
        t=$(cut -d' ' -f1 "$work/runs.$tool" | median)
        cpu=""
        if [ "${BENCH_CPU:-0}" = 1 ]; then
            cpu=$(cut -d' ' -f2 "$work/runs.$tool" | median | awk -v v="$tool" -v r="$(pairwise_ratio "$tool" 2)" \
                '{ if (v == "vosk") printf "   CPU %.1f ms", 1000 * $1; else printf "   CPU %.1f ms (Vosk/this %.2f)", 1000 * $1, r }')
        fi
        case $tool in vosk) name=Vosk ;; gretl) name=gretl ;; r) name=R ;; statsmodels) name=statsmodels ;; esac
        mem=""
        [ "${BENCH_MEMORY:-0}" = 1 ] && mem=$(peak_kib "run_$tool" | awk '{ printf "   peak %.0f MiB", $1 / 1024 }')
        if [ "$tool" = vosk ]; then
            printf '  %-11s %9.3f s%s%s\n' "$name" "$t" "$cpu" "$mem"
        else
            awk -v n="$name" -v t="$t" -v r="$(pairwise_ratio "$tool" 1)" -v m="$mem" -v c="$cpu" \
                'BEGIN { printf "  %-11s %9.3f s   Vosk/%s %.2f%s%s\n", n, t, n, r, c, m }'
        fi
    done
    gretl_present || echo "  (gretlcli not installed: no gretl time)"
    r_present || echo "  (Rscript not installed: no R time)"
}
