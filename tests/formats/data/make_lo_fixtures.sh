#!/bin/sh
# Writes the spreadsheet-exported fixtures with LibreOffice's converter (Debian package
# libreoffice-calc-nogui), from a small source table written here. Run once from this
# folder; the results are committed and the tests do not need LibreOffice.
set -e
tmp=$(mktemp -d)
cat > "$tmp/lo_source.csv" <<'CSV'
DATE,GDP,CPI,RATE
1990-01-31,100.5,50.25,3
1990-02-28,101.25,,3.5
1990-03-31,102,51.75,4
1990-04-30,,52.5,4.5
1990-05-31,104.125,53,5
1990-06-30,105,53.5,
CSV
# Comma-separated, text quoted; then tab-separated (field separator 9).
soffice --headless --infilter="CSV:44,34,76,1" --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$tmp/comma" "$tmp/lo_source.csv" >/dev/null
soffice --headless --infilter="CSV:44,34,76,1" --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1' --outdir "$tmp/tab" "$tmp/lo_source.csv" >/dev/null
cp "$tmp/comma/lo_source.csv" lo_monthly.csv
cp "$tmp/tab/lo_source.csv" lo_monthly.tsv
soffice --version > lo_version.txt
rm -rf "$tmp"
