#!/bin/sh
# Writes the dBase fixtures with LibreOffice's converter from a small source table written
# here: a date column (D field), two number columns (N fields, one empty cell), a text
# column (C field) and a heading longer than ten characters. lo_deleted.dbf is the same
# file with the deletion flag of its second record set to '*'. Run once from this folder;
# the results are committed and the tests do not need LibreOffice.
set -e
tmp=$(mktemp -d)
cat > "$tmp/lo_daily.csv" <<'CSV'
DATE,GDP,INCOME_PER_CAPITA,NOTE
2001-03-15,100.5,50.25,first
2001-03-16,101.25,,second
2001-03-19,102,51.75,third
CSV
soffice --headless --infilter="CSV:44,34,76,1,1/5/2/1/3/1/4/2" --convert-to 'dbf:dBase' --outdir "$tmp/out" "$tmp/lo_daily.csv" >/dev/null 2>&1
cp "$tmp/out/lo_daily.dbf" lo_daily.dbf
/usr/bin/python3 - <<'PY'
data = bytearray(open("lo_daily.dbf", "rb").read())
header = data[8] | data[9] << 8
record = data[10] | data[11] << 8
data[header + record] = ord("*")
open("lo_deleted.dbf", "wb").write(data)
PY
soffice --version > lo_version.txt
rm -rf "$tmp"
