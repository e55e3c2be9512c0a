#!/usr/bin/env bash
# Writes the seed corpus of a fuzz target into a folder (emptied first):
#
#   bash tools/fuzz_seeds.sh TARGET FOLDER
#
# TARGET is program (the program tests and the examples), data (the text fixtures, each
# behind the first bytes that read it in each of its forms) or a format of fuzz_formats
# (dif dbf dta wf1 mat fortran xls xlsx xlsxml wks vkd: the format's fixtures behind an
# options byte; xls, xlsx and wks also the inputs kept in tests/fuzz/<format>/; xlsxml the
# sheets of the XLSX fixtures, when unzip is at hand). A seed is named after its folder and
# file, so that fixtures of the same name in two folders stay two seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
d=tests/formats/data

# seed FILE PREFIX-HEX NAME: the file behind the byte, as out/NAME.
seed() {
  printf "\\x$2" | cat - "$1" > "$out/$3"
}
name() {
  echo "$(basename "$(dirname "$1")")-$(basename "$1")"
}

case $target in
  program)
    for f in tests/programs/*.vkp examples/*.vkp; do cp "$f" "$out/$(name "$f")"; done
    ;;
  data)
    for f in $d/*.csv tests/programs/*.csv examples/*.csv; do
      for pick in 00 04 03 21; do seed "$f" $pick "$(name "$f").$pick"; done
    done
    for f in $d/*.tsv; do seed "$f" 02 "$(name "$f")"; done
    ;;
  dif | dbf)
    for f in $d/$target/*.$target $d/readback/*.$target; do
      for pick in 00 21 0c; do seed "$f" $pick "$(name "$f").$pick"; done
    done
    ;;
  dta | wf1 | mat)
    for f in $d/$target/*.$target; do
      for pick in 00 21 0c; do seed "$f" $pick "$(name "$f").$pick"; done
    done
    ;;
  vkd)
    # The high bits pick the editing: 0x71 lists the catalogue in full, of the names
    # matching A*, and prints the series in rows.
    for f in $d/vkd/*.vkd; do
      for pick in 00 21 0c 71; do seed "$f" $pick "$(name "$f").$pick"; done
    done
    ;;
  fortran)
    printf ' 3F10.2)\n' | cat - $d/fortran/four.dat > "$out/four"
    printf ' I3,BZ,I3)\n' | cat - $d/fortran/bz.dat > "$out/bz"
    printf ' F6.2)\n' | cat - $d/fortran/implied.dat > "$out/implied"
    printf " 2X,F5.1,:,A3)\n" | cat - $d/readback/written_fortran.txt > "$out/colon"
    printf " 2(F5.1,1X),'lit',3/,(I3,:,E10.3))\n" | cat - $d/fortran/four.dat > "$out/groups"
    ;;
  xls | xlsx | wks)
    cp tests/fuzz/$target/* "$out/"
    ;;
  xlsxml)
    if command -v unzip >/dev/null; then
      for f in $d/xlsx/*.xlsx; do
        for part in $(unzip -Z1 "$f" | grep '^xl/worksheets/sheet'); do
          printf '\x02' | cat - <(unzip -p "$f" "$part") > "$out/$(basename "$f" .xlsx)-$(basename "$part" .xml)"
        done
      done
    fi
    ;;
  *)
    echo "fuzz_seeds.sh: no target $target" >&2
    exit 2
    ;;
esac
