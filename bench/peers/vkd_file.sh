#!/usr/bin/env bash
# The native data file against gretl's binary data file (gdtb): 1,000 series of 10,000
# observations, and one series of 10^7, written (the series made in the program from the
# same formulas, then COPY to a native data file, store in gretl) and read back whole (DATA
# of every series, open in gretl), each reading the file it wrote itself. Each prints
# three values of what it made or holds. Writing includes making the series; a third case
# makes them only, which the write less this one leaves as the write's own time.
#   bench/peers/vkd_file.sh path/to/vosk        (VKD_SHAPES sets series x observations)
source "$(dirname "$0")/common.sh"
shapes=${VKD_SHAPES:-"1000x10000 1x10000000"}
for shape in $shapes; do
    series=${shape%x*}
    n=${shape#*x}
    # The values of series i: sin(i + 0.001 * i * t), t the observation from 1.
    values="x1(1) x$series($n) x$(((series + 1) / 2))($((n / 2)))"
    {
        echo "allocate $n"
        for i in $(seq "$series"); do echo "set x$i = sin($i.0 + 0.001*$i.0*t)"; done
        echo "display \"values\" *.########## $values"
    } >make.vkp
    { cat make.vkp; echo "open copy w.vkd"; echo "copy(format=vkd)"; echo "close copy"; } >write.vkp
    {
        echo "allocate $n"
        echo "open data w.vkd"
        echo "data(format=vkd)"
        echo "display \"values\" *.########## $values"
    } >read.vkp
    {
        echo "set omp_num_threads 1"
        echo "nulldata $n --preserve"
        echo "series t = index"
        echo "loop i = 1..$series --quiet"
        echo '    series x$i = sin(i + 0.001 * i * t)'
        echo "endloop"
        echo "delete t"
        echo "printf \"values %.10f %.10f %.10f\\n\", x1[1], x$series[$n], x$(((series + 1) / 2))[$((n / 2))]"
    } >make.inp
    { cat make.inp; echo "store \"$work/w.gdtb\""; } >write.inp
    {
        echo "open \"$work/w.gdtb\" --quiet"
        echo "printf \"values %.10f %.10f %.10f\\n\", x1[1], x$series[$n], x$(((series + 1) / 2))[$((n / 2))]"
    } >read.inp
    label="$series series x $n observations"
    check_vosk() { awk '$1 == "values" { $1 = ""; print }' | tail -1; }
    check_gretl() { awk '$1 == "values" { $1 = ""; print }'; }
    run_vosk() { "$vosk" /RUN write.vkp && cat write.OUT; }
    run_gretl() { gretlcli -b write.inp; }
    compare "Native data file: write $label"
    cp "$work/times.vosk" "$work/write.vosk"
    [ -s "$work/times.gretl" ] && cp "$work/times.gretl" "$work/write.gretl"
    run_vosk() { "$vosk" /RUN make.vkp && cat make.OUT; }
    run_gretl() { gretlcli -b make.inp; }
    compare "  the same series made, not written"
    for tool in vosk gretl; do
        [ -s "$work/write.$tool" ] || continue
        paste "$work/write.$tool" "$work/times.$tool" | awk '{ print $1 - $2 }' | median |
            awk -v tool="$tool" '{ printf "  %-6s write alone %.3f s\n", tool, $1 }'
    done
    gretl_present && [ -s "$work/write.gretl" ] &&
        paste "$work/write.vosk" "$work/times.vosk" "$work/write.gretl" "$work/times.gretl" |
        awk '$3 - $4 > 0 { printf "%.6f\n", ($1 - $2) / ($3 - $4) }' | median | awk '{ printf "  write alone Vosk/gretl %.2f\n", $1 }'
    # Each reads the file it wrote.
    "$vosk" /RUN write.vkp >/dev/null
    gretl_present && gretlcli -b write.inp >/dev/null
    echo "  files: native $(du -m w.vkd | cut -f1) MB$(gretl_present && echo ", gdtb $(du -m w.gdtb | cut -f1) MB")"
    run_vosk() { "$vosk" /RUN read.vkp && cat read.OUT; }
    run_gretl() { gretlcli -b read.inp; }
    compare "Native data file: read $label"
    echo
done
