#!/usr/bin/env bash
# Builds every bench (Release, in build-bench) and runs each once in a quick
# mode (small sizes, a second of load) to show that each still runs from a
# fresh clone; CI calls it. It checks only that each runs: at these sizes
# the figures mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps --bench
export BUILD=build-bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=ON \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
# Every bench program, and the service and sandbox the scripts run.
cmake --build "$BUILD" --target vesk-gateway vesk-sandbox \
  $(ninja -C "$BUILD" -t targets all | sed -n 's/^\(bench-[a-z-]*\): .*/\1/p' | sort -u) >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quick() {
  local start=$SECONDS
  if ! "$@" >"$log" 2>&1; then
    echo "FAILED: $*" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "ran in $((SECONDS - start)) s: $*"
}
quick env N=2000 DURATION=1s bench/catalog.sh
quick env N=300 DURATION=1s bench/documents.sh
quick env N=2000 PAGE=500 bench/sync.sh
quick env R=2 bench/restart.sh
quick bench/http.sh --duration 1s
quick bench/hostile.sh --hostile 10 --keyed 2 --idle 50
quick bench/metrics.sh 1 1 200
quick bench/growth.sh 64M 4M
quick "$BUILD/bench-store" --dir "$BUILD/bench-store-quick" --keys 5000 --commits 10
quick "$BUILD/bench-pipeline" --pages 1 --runs 1
quick "$BUILD/bench-console" 1 1000 1
quick "$BUILD/bench-json"
quick "$BUILD/bench-xml"
quick "$BUILD/bench-sandbox"
