#!/usr/bin/env bash
# LINREG on a large sample: n = 4 x 10^6 and 10^7 observations, a constant and four nearly
# uncorrelated regressors, made inside each program from the same formulas (sines and
# cosines of the observation number, so no file is read), against gretl's ols in the same
# rounds. Each fits the model LINREG_FITS times (default 5) and prints its coefficients. A
# second case makes the series only; the first less this one, over the fits, is the time
# of one fit, whose time per 10^6 observations stays flat when the fit is linear in n.
#   bench/peers/linreg_large.sh path/to/vosk        (LINREG_SIZES sets the sizes)
source "$(dirname "$0")/common.sh"
sizes=${LINREG_SIZES:-"4000000 10000000"}
fits=${LINREG_FITS:-5}
for n in $sizes; do
    for fit in 1 0; do
        {
            echo "allocate $n"
            echo "set x1 = sin(0.37*t)"
            echo "set x2 = cos(1.3*t)"
            echo "set x3 = sin(2.9*t + 1.0)"
            echo "set x4 = cos(0.011*t)"
            echo "set y = 1.0 + 0.5*x1 - 0.2*x2 + 3.0*x3 + 0.1*x4 + sin(0.001*t*t)"
            if [ $fit = 1 ]; then
                for k in $(seq "$fits"); do
                    echo "linreg(noprint) y"
                    echo "# constant x1 x2 x3 x4"
                done
                echo 'display "coefficients" *.########## %beta'
            else
                echo 'display "values" *.########## y(1) y('"$n"')'
            fi
        } >lr$fit.vkp
        {
            echo "set omp_num_threads 1"
            echo "nulldata $n --preserve"
            echo "series t = index"
            echo "series x1 = sin(0.37*t)"
            echo "series x2 = cos(1.3*t)"
            echo "series x3 = sin(2.9*t + 1.0)"
            echo "series x4 = cos(0.011*t)"
            echo "series y = 1.0 + 0.5*x1 - 0.2*x2 + 3.0*x3 + 0.1*x4 + sin(0.001*t*t)"
            if [ $fit = 1 ]; then
                for k in $(seq "$fits"); do echo "ols y const x1 x2 x3 x4 --quiet"; done
                echo 'printf "coefficients %.10f %.10f %.10f %.10f %.10f\n", $coeff[1], $coeff[2], $coeff[3], $coeff[4], $coeff[5]'
            else
                echo 'printf "values %.10f %.10f\n", y[1], y['"$n"']'
            fi
        } >lr$fit.inp
    done
    run_vosk() { "$vosk" /RUN lr1.vkp && cat lr1.OUT; }
    run_gretl() { gretlcli -b lr1.inp; }
    check_vosk() { awk '$1 == "coefficients" { $1 = ""; print }' | tail -1; }
    check_gretl() { awk '$1 == "coefficients" { $1 = ""; print }'; }
    compare "LINREG: n = $n, constant + 4 regressors, $fits fits (series made in the program)"
    cp "$work/times.vosk" "$work/fit.vosk"
    [ -s "$work/times.gretl" ] && cp "$work/times.gretl" "$work/fit.gretl"
    run_vosk() { "$vosk" /RUN lr0.vkp && cat lr0.OUT; }
    run_gretl() { gretlcli -b lr0.inp; }
    check_vosk() { awk '$1 == "values" { $1 = ""; print }' | tail -1; }
    check_gretl() { awk '$1 == "values" { $1 = ""; print }'; }
    compare "  the same series made, no fit"
    for tool in vosk gretl; do
        [ -s "$work/fit.$tool" ] || continue
        added_median "$work/fit.$tool" "$work/times.$tool" "$fits" |
            awk -v n="$n" -v tool="$tool" '{ printf "  %-6s one fit %.3f s   %.4f s per 10^6 observations\n", tool, $1, $1 / n * 1e6 }'
    done
    [ -s "$work/fit.gretl" ] &&
        added_ratio_median "$work/fit.vosk" "$work/times.vosk" "$work/fit.gretl" "$work/times.gretl" |
        awk '{ printf "  one fit Vosk/gretl %.2f\n", $1 }'
    echo
done
