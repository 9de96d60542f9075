#!/usr/bin/env bash
# The metrics' costs, in one run of bench-metrics (bench/metrics): a scrape of
# GET /metrics with every series filled (p99 goal under 1 ms), then GET /enums
# from two servers in one process, one with the metrics observer installed and
# one without, in alternating phases (goal: no more than 2% slower).
#
#   bench/metrics.sh [seconds per phase, default 5] [rounds, default 3] [scrapes, default 2000]
#
# BUILD names the build directory (default build-bench), built Release with the
# tests' HTTP client, which the bench's load uses.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=ON >/dev/null
cmake --build "$build" --target bench-metrics >/dev/null
"$build/bench-metrics" "$@"
