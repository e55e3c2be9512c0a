#!/usr/bin/env bash
# T4: reading a large CSV file of numbers (10^6 rows of 11 columns, about 100 MB, made
# here), against gretl's open and data.table's fread on one thread.
#   bench/peers/t4_csv.sh path/to/vosk        (T4_ROWS sets the number of rows)
source "$(dirname "$0")/common.sh"
rows=${T4_ROWS:-1000000}
csv_of_numbers "$rows" >t4.csv
names="c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11"
printf 'allocate %s\nopen data t4.csv\ndata(format=cdf,org=columns) / %s\n' "$rows" "$names" >t4.vkp
printf 'set omp_num_threads 1\nopen t4.csv --quiet\n' >t4.inp
echo 'd <- data.table::fread("t4.csv", nThread = 1)' >t4.R
run_vosk() { "$vosk" /RUN t4.vkp; }
run_gretl() { gretlcli -b t4.inp; }
run_r() { Rscript t4.R; }
r_present() { have Rscript && Rscript -e 'quit(status = !requireNamespace("data.table", quietly = TRUE))' >/dev/null 2>&1; }
BENCH_MEMORY=${BENCH_MEMORY:-1}
compare "T4: DATA of a CSV file, $rows rows x 11 columns ($(du -m t4.csv | cut -f1) MB)"
