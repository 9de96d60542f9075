#!/usr/bin/env bash
# Load benchmark of the HTTP server: GET /enums of the gateway under wrk, then
# the same bytes as a static file from nginx under the same load, and both
# request rates, their ratio and the p99 latencies.
#
#   bench/http.sh [--server-cmd CMD] [--port N] [--admin-key KEY] [--duration 10s]
#
# By default the gateway is build/vesk-gateway (BUILD names another build
# directory), started in a fresh temporary
# directory (it creates its store files there) against build/vesk-sandbox,
# since it synchronises catalogs at start (./scripts/start builds both).
# --server-cmd replaces that command; it is run in the same directory and
# must serve GET /enums on the given port behind the given admin key. Not
# part of the test suite.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && realpath -m "${BUILD:-build}")  # where vesk-gateway and vesk-sandbox are
port=18888
nginx_port=18889
admin_key=benchkey
duration=10s
server_cmd=""

while [ $# -gt 0 ]; do
  case "$1" in
    --server-cmd) server_cmd=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --admin-key) admin_key=$2; shift 2 ;;
    --duration) duration=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
with_sandbox=""
if [ -z "$server_cmd" ]; then
  for b in vesk-gateway vesk-sandbox; do
    [ -x "$build/$b" ] || { echo "$build/$b is not built" >&2; exit 1; }
  done
  with_sandbox=yes
fi

need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
command -v curl >/dev/null || need+=(curl)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
service_pid=""
nginx_pid=""
sandbox_pid=""
cleanup() {
  for pid in $service_pid $nginx_pid $sandbox_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until the URL answers 200 (with the admin key) or the process ends.
wait_ready() {
  local url=$1 pid=$2
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 1
    curl -fso /dev/null -H "Authorization: $admin_key" "$url" && return 0
    sleep 0.1
  done
  return 1
}

# Prints "<requests per second> <p99 in ms> <errors>" from wrk's report.
load() {
  local url=$1 out=$2
  wrk -t2 -c50 -d"$duration" --latency -H "Authorization: $admin_key" "$url" >"$out"
  awk '
    /Requests\/sec:/ { rate = $2 }
    /^ +99%/ {
      v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v)
      p99 = (unit == "us") ? v / 1000 : (unit == "s") ? v * 1000 : v
    }
    /Non-2xx or 3xx responses:/ { errors += $NF }
    /Socket errors:/ { gsub(/,/, ""); errors += $4 + $6 + $8 + $10 }
    END { printf "%s %.2f %d\n", rate, p99, errors }
  ' "$out"
}

mkdir -p "$work/service" "$work/www" "$work/nginx-tmp"
chmod 755 "$work" "$work/www"  # nginx workers do not run as the caller
if [ -n "$with_sandbox" ]; then
  . "$root/bench/support/sandbox.sh"
  start_sandbox "$build/vesk-sandbox" "$work/sandbox" || exit 1
  server_cmd="env $(gateway_against_sandbox "$build/vesk-gateway" "$admin_key" "$port")"
fi
(cd "$work/service" && exec bash -c "exec $server_cmd") >"$work/service.log" 2>&1 &
service_pid=$!
if ! wait_ready "http://127.0.0.1:$port/enums" "$service_pid"; then
  echo "the service did not answer GET /enums on port $port; its output:" >&2
  cat "$work/service.log" >&2
  exit 1
fi
curl -fsS -H "Authorization: $admin_key" "http://127.0.0.1:$port/enums" -o "$work/www/enums.json"

sed -e "s|@WORK@|$work|g" -e "s|@PORT@|$nginx_port|g" "$root/bench/http-nginx.conf.in" >"$work/nginx.conf"
"$nginx_bin" -c "$work/nginx.conf" -p "$work" >"$work/nginx.log" 2>&1 &
nginx_pid=$!
if ! wait_ready "http://127.0.0.1:$nginx_port/enums" "$nginx_pid"; then
  echo "nginx did not start; its output:" >&2
  cat "$work/nginx.log" "$work/nginx-error.log" >&2 2>/dev/null || true
  exit 1
fi
curl -fsS "http://127.0.0.1:$nginx_port/enums" | cmp -s - "$work/www/enums.json" ||
  { echo "nginx does not serve the same bytes" >&2; exit 1; }

echo "body: $(wc -c <"$work/www/enums.json") bytes; wrk -t2 -c50 -d$duration --latency"
read -r s_rate s_p99 s_err < <(load "http://127.0.0.1:$port/enums" "$work/wrk-service.txt")
read -r n_rate n_p99 n_err < <(load "http://127.0.0.1:$nginx_port/enums" "$work/wrk-nginx.txt")

printf 'service: %10.0f req/s   p99 %6.2f ms   errors %d\n' "$s_rate" "$s_p99" "$s_err"
printf 'nginx:   %10.0f req/s   p99 %6.2f ms   errors %d\n' "$n_rate" "$n_p99" "$n_err"
awk -v s="$s_rate" -v n="$n_rate" -v p="$s_p99" 'BEGIN {
  r = s / n
  printf "ratio service/nginx: %.2f (goal >= 1.0: %s)\n", r, (r >= 1.0) ? "met" : "NOT met"
  printf "service p99 goal < 10 ms: %s\n", (p < 10) ? "met" : "NOT met"
}'
if [ "$s_err" -ne 0 ] || [ "$n_err" -ne 0 ]; then
  echo "errors during the load: the figures are not comparable" >&2
  exit 1
fi
