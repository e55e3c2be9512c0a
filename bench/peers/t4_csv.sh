#!/usr/bin/env bash
# T4: reading a large CSV file of numbers (10^6 rows of 11 columns, about 100 MB, made
# here), against gretl's open and data.table's fread on one thread. Each prints two values
# of what it read.
#   bench/peers/t4_csv.sh path/to/vosk        (T4_ROWS sets the rows: one size or several)
source "$(dirname "$0")/common.sh"
names="c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11"
run_vosk() { "$vosk" /RUN t4.vkp && cat t4.OUT; }
run_gretl() { gretlcli -b t4.inp; }
run_r() { Rscript t4.R; }
r_present() { have Rscript && Rscript -e 'quit(status = !requireNamespace("data.table", quietly = TRUE))' >/dev/null 2>&1; }
check_vosk() { awk '$1 == "values" { $1 = ""; print }' | tail -1; }
check_gretl() { awk '$1 == "values" { $1 = ""; print }'; }
check_r() { awk '$1 == "values" { $1 = ""; print }'; }
BENCH_MEMORY=${BENCH_MEMORY:-1}
for rows in ${T4_ROWS:-1000000}; do
    csv_of_numbers "$rows" >t4.csv
    printf 'allocate %s\nopen data t4.csv\ndata(format=cdf,org=columns) / %s\ndisplay "values" *.###### c1(1) c11(%s)\n' "$rows" "$names" "$rows" >t4.vkp
    printf 'set omp_num_threads 1\nopen t4.csv --quiet\nprintf "values %%.6f %%.6f\\n", c1[1], c11[%s]\n' "$rows" >t4.inp
    printf 'd <- data.table::fread("t4.csv", nThread = 1)\ncat("values", sprintf("%%.6f", c(d$c1[1], d$c11[%s])), "\\n")\n' "$rows" >t4.R
    compare "T4: DATA of a CSV file, $rows rows x 11 columns ($(du -m t4.csv | cut -f1) MB)"
    rm -f t4.csv
done
