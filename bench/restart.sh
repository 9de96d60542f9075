#!/usr/bin/env bash
# Restart to listening with the catalogs fresh: the service is started once
# against the sandbox, learns its own enterprises, synchronises the unit and
# purpose catalogs and is stopped; then it is started R times (default 20) in
# the same directory and each start is timed from its spawn to its "http
# server started on" line (written once the port listens), and stopped with
# SIGTERM before the next. Prints the median and the 90th percentile.
# BUILD names the build directory (default build-bench, Release).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps --bench
runs=${R:-20}
build=$(realpath -m "${BUILD:-build-bench}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=ON >/dev/null
cmake --build "$build" --target vesk-gateway vesk-sandbox bench-restart >/dev/null

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

. bench/support/sandbox.sh
start_sandbox "$build/vesk-sandbox" "$work/sandbox"
pids+=("$sandbox_pid")
issuer=$(sed -n 's/.* issuer=\([^ ]*\).*/\1/p' "$work/sandbox/out")
port=18893
gateway=("$(command -v env)" $(gateway_against_sandbox "$build/vesk-gateway" benchkey $port) -issuerid "$issuer")

# The first start learns the own enterprises from the sandbox; the two
# catalogs the start checks are synchronised through the service.
mkdir "$work/gateway"
cd "$work/gateway"
"${gateway[@]}" 2>"$work/first.log" &
first=$!
pids+=("$first")
call() { curl -sf -H 'Authorization: benchkey' "$@"; }
for _ in $(seq 300); do call -o /dev/null localhost:$port/enums && break; sleep 0.1; done
for catalog in units purposes; do
  call -o /dev/null localhost:$port/$catalog/syncAll
  for _ in $(seq 300); do call localhost:$port/$catalog/syncTime >/dev/null && break; sleep 0.1; done
  call -o /dev/null localhost:$port/$catalog/syncTime || { cat "$work/first.log" >&2; exit 1; }
done
kill -TERM "$first"
wait "$first" || true

result=$("$build/bench-restart" "$runs" "${gateway[@]}")
echo "restarts:               $runs, catalogs fresh, own enterprises stored"
echo "restart to listening:   $result"
awk -v m="$(sed 's/^median \([0-9.]*\).*/\1/' <<<"$result")" \
  'BEGIN { printf "median against goal:    %.1f ms (goal < 20 ms)\n", m }'
