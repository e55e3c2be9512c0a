#!/usr/bin/env bash
# Reading an Excel 2007 workbook of 100,000 rows of 10 numeric columns (made here with
# openpyxl), against R's readxl and, where readxl is missing, openpyxl's own reader.
#   bench/peers/xlsx_read.sh path/to/vosk        (XLSX_ROWS sets the number of rows)
source "$(dirname "$0")/common.sh"
rows=${XLSX_ROWS:-100000}
xlsx_of_numbers "$rows" big.xlsx
names="c1 c2 c3 c4 c5 c6 c7 c8 c9 c10"
printf 'allocate %s\nopen data big.xlsx\ndata(format=xlsx,org=columns) / %s\n' "$rows" "$names" >big.vkp
echo 'd <- readxl::read_xlsx("big.xlsx")' >big.R
cat >big.py <<'PY'
import openpyxl
wb = openpyxl.load_workbook("big.xlsx", read_only=True)
rows = list(wb.active.iter_rows(values_only=True))
PY
run_vosk() { "$vosk" /RUN big.vkp; }
run_r() { Rscript big.R; }
r_present() { have Rscript && Rscript -e 'quit(status = !requireNamespace("readxl", quietly = TRUE))' >/dev/null 2>&1; }
if ! r_present; then
    run_statsmodels() { /usr/bin/python3 big.py; }
    statsmodels_present() { /usr/bin/python3 -c "import openpyxl" >/dev/null 2>&1; }
fi
BENCH_MEMORY=${BENCH_MEMORY:-1}
compare "DATA of an XLSX workbook, $rows rows x 10 columns ($(du -k big.xlsx | cut -f1) KB)"
