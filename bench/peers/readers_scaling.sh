#!/usr/bin/env bash
# How the time of DATA grows with the rows of the file: a CSV file of 11 numeric columns at
# 10^5, 10^6 and 2 x 10^6 rows (T4's file), and an XLSX workbook of 10 columns at 10^4,
# 10^5 and 5 x 10^5 rows (the XLSX case's workbook). Vosk alone; each size prints the
# median of BENCH_RUNS runs and the time per 10^6 cells, which stays flat when the time is
# linear in the rows.
#   bench/peers/readers_scaling.sh path/to/vosk
source "$(dirname "$0")/common.sh"
runs=${BENCH_RUNS:-3}
per_million() { awk -v t="$1" -v c="$2" 'BEGIN { printf "%.3f s per 10^6 cells", t / c * 1e6 }'; }
median_of_runs() {
    local i
    for i in $(seq "$runs"); do time_command "$@" | cut -d' ' -f1; done | median
}
echo "DATA time against rows   (median of $runs)"
for rows in 100000 1000000 2000000; do
    csv_of_numbers "$rows" >scale.csv
    printf 'allocate %s\nopen data scale.csv\ndata(format=cdf,org=columns) / c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11\n' "$rows" >scale_csv.vkp
    run_csv() { "$vosk" /RUN scale_csv.vkp; }
    t=$(median_of_runs run_csv)
    printf '  CSV  %8d rows  %7.3f s   %s\n' "$rows" "$t" "$(per_million "$t" $((rows * 11)))"
done
rm -f scale.csv
for rows in 10000 100000 500000; do
    xlsx_of_numbers "$rows" scale.xlsx
    printf 'allocate %s\nopen data scale.xlsx\ndata(format=xlsx,org=columns) / c1 c2 c3 c4 c5 c6 c7 c8 c9 c10\n' "$rows" >scale_xlsx.vkp
    run_xlsx() { "$vosk" /RUN scale_xlsx.vkp; }
    t=$(median_of_runs run_xlsx)
    printf '  XLSX %8d rows  %7.3f s   %s\n' "$rows" "$t" "$(per_million "$t" $((rows * 10)))"
done
