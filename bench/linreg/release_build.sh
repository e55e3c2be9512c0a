# Sourced by the scripts beside it: sets root (the source folder), build (the folder given
# as the first argument, default build-release, configured and built when needed) and work
# (a scratch folder removed at exit), and exports VOSK_DATA_DIR; and time_loop.
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
if [ ! -x "$build/app/vosk" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSK_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target vosk >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VOSK_DATA_DIR="$root/data"

# time_loop COUNT WHAT ONE: runs $work/setup.vkp and $work/loop.vkp (the set-up and the same
# with the loop), shows the last line of the loop's output, the time of the COUNT WHAT
# and the time per ONE.
time_loop() {
    now() { date +%s.%N; }
    t0=$(now); "$build/app/vosk" /RUN "$work/setup.vkp"; t1=$(now)
    "$build/app/vosk" /RUN "$work/loop.vkp"; t2=$(now)
    tail -1 "$work/loop.OUT"
    awk -v a="$t0" -v b="$t1" -v c="$t2" -v n="$1" -v what="$2" -v one="$3" 'BEGIN {
        setup = b - a; loop = (c - b) - setup
        printf "set-up %.3f s; %d %s %.3f s; %.2f us per %s\n", setup, n, what, loop, loop / n * 1e6, one }'
}
