#!/usr/bin/env bash
# Hostile-load benchmark of the gateway's HTTP server: 1,000 clients without
# the admin key each announcing 64 MiB and sending it, 100 clients with the key
# each posting 64 MiB, then 5,000 idle connections, while one keyed client asks
# GET /enums throughout. Prints the peak resident size of the first two
# phases, the virtual size during the third, and the p99 of GET /enums.
#
#   bench/hostile.sh [--port N] [--hostile N] [--keyed N] [--idle N]
#
# Runs build/vesk-gateway (a Release build) against build/vesk-sandbox (both
# built by ./scripts/start; BUILD names another build directory) in a fresh temporary directory with
# the default limits unless VESK_MAX_BODY_BYTES_IN_FLIGHT / VESK_MAX_CONNECTIONS
# are set. Not part of the test suite.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && realpath -m "${BUILD:-build}")  # where vesk-gateway and vesk-sandbox are
port=18890
admin_key=benchkey
load_args=()

while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --hostile|--keyed|--idle) load_args+=("$1" "$2"); shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for b in vesk-gateway vesk-sandbox; do
  [ -x "$build/$b" ] || { echo "$build/$b is not built" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
budget_bytes=${VESK_MAX_BODY_BYTES_IN_FLIGHT:-$((256 * 1024 * 1024))}

work=$(mktemp -d)
service_pid=""
sandbox_pid=""
cleanup() {
  for pid in $service_pid $sandbox_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The service and the load both hold thousands of sockets.
ulimit -n "$(ulimit -Hn)"
. "$root/bench/support/sandbox.sh"
start_sandbox "$build/vesk-sandbox" "$work/sandbox" || exit 1
mkdir "$work/service"
(cd "$work/service" && exec env $(gateway_against_sandbox "$build/vesk-gateway" "$admin_key" "$port")) \
  >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 1 300); do
  kill -0 "$service_pid" 2>/dev/null || break
  curl -fso /dev/null -H "Authorization: $admin_key" "http://127.0.0.1:$port/enums" && break
  sleep 0.1
done
if ! curl -fso /dev/null -H "Authorization: $admin_key" "http://127.0.0.1:$port/enums"; then
  echo "the service did not answer GET /enums on port $port; its output:" >&2
  cat "$work/service.log" >&2
  exit 1
fi

python3 "$root/bench/hostile.py" --port "$port" --key "$admin_key" --pid "$service_pid" \
  --budget-mib $((budget_bytes / 1024 / 1024)) "${load_args[@]}"
