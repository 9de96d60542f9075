#!/usr/bin/env bash
# The largest store file a process can grow and map: bench-growth grows one
# file by large values until a commit fails (no room to map its next step)
# or CAP is reached, then reopens it, reads every value back and checks it.
#
#   bench/growth.sh [--edition win64|win32] [CAP [VALUE]]   (defaults 8G, 16M)
#
# Natively by default (BUILD names the build directory, default
# build-bench); with --edition, the Windows edition's program under Wine,
# built in build-win/<edition>/bench from the libraries scripts/windows built.
set -euo pipefail
cd "$(dirname "$0")/.."
edition=""
if [ "${1:-}" = "--edition" ]; then edition=$2; shift 2; fi
cap=${1:-8G}
value=${2:-16M}
if [ -z "$edition" ]; then
  ./scripts/deps --bench
  build=$(realpath -m "${BUILD:-build-bench}")
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=ON >/dev/null
  cmake --build "$build" --target bench-growth >/dev/null
  exec "$build/bench-growth" --cap "$cap" --value "$value"
fi
case $edition in win64) processor=x86_64 ;; win32) processor=i686 ;; *) echo "no edition $edition" >&2; exit 2 ;; esac
root=$PWD/build-win
[ -f "$root/$edition/deps/lib/libcurl.a" ] || { echo "run ./scripts/windows first: it builds $edition's libraries" >&2; exit 1; }
export VESK_WIN_DEPS=$root/$edition/deps
cmake -S . -B "$root/$edition/bench" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$processor.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=OFF >/dev/null
cmake --build "$root/$edition/bench" --target bench-growth >/dev/null
. scripts/wine-env "$root" "$edition"
# Wine shows the host's files on drive Z:.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$wine" "$root/$edition/bench/bench-growth.exe" --cap "$cap" --value "$value" --dir "Z:$dir"
