# Sourced by the scripts beside it: sets root (the source folder), build (the folder given
# as the first argument, default build-release, configured and built when needed) and work
# (a scratch folder removed at exit), and exports VOSK_DATA_DIR.
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
if [ ! -x "$build/app/vosk" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSK_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target vosk >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VOSK_DATA_DIR="$root/data"
