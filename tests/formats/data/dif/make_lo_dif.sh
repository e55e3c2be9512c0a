#!/bin/sh
# Writes the DIF fixture with LibreOffice's converter from a small source table written
# here (a date column, two number columns with an empty cell, a text column). Run once
# from this folder; the result is committed and the tests do not need LibreOffice.
set -e
tmp=$(mktemp -d)
cat > "$tmp/lo_quarterly.csv" <<'CSV'
DATE,GDP,CPI,NOTE
1990:1,100.5,50.25,a
1990:2,101.25,,b
1990:3,102,51.75,c
1990:4,,52.5,d
1991:1,104.125,-53,e
CSV
soffice --headless --infilter="CSV:44,34,76,1,1/2/2/1/3/1/4/2" --convert-to dif --outdir "$tmp/out" "$tmp/lo_quarterly.csv" >/dev/null
cp "$tmp/out/lo_quarterly.dif" lo_quarterly.dif
soffice --version > lo_version.txt
rm -rf "$tmp"
