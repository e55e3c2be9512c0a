#!/usr/bin/env bash
# T4 at the larger sizes: CSV files of 4 x 10^6, 7 x 10^6 and 10^7 rows of 11 columns
# (up to about 1.1 GB, made here), against gretl's open and data.table's fread on one
# thread; the time per row should not grow with the rows.
#   bench/peers/csv_large.sh path/to/vosk        (T4_ROWS sets the sizes)
export T4_ROWS=${T4_ROWS:-"4000000 7000000 10000000"}
export BENCH_RUNS=${BENCH_RUNS:-3}
exec bash "$(dirname "$0")/t4_csv.sh" "$@"
