#!/usr/bin/env bash
# Serving a catalog of 100,000 stored business entities (about 1 KB each) as
# GET /businessEntities, against nginx serving the same bytes as a static
# file, in one run: throughput of each and the ratio, and the serving
# process's peak memory against the body size.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps --bench
n=${N:-100000}
duration=${DURATION:-10s}
. bench/support/serve.sh
build_bench bench-catalog
build-bench/bench-catalog fill "$work" "$n"
serve bench-catalog 18890
mkdir -p "$work/www"
chmod 755 "$work" "$work/www"
curl -sf -H 'Authorization: benchkey' -o "$work/www/businessEntities" localhost:18890/businessEntities
body=$(stat -c %s "$work/www/businessEntities")
file_size=$(stat -c %s "$work/catalog.db")

cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  server { listen 127.0.0.1:18891; root $work/www; default_type application/json; }
}
CONF
nginx -c "$work/nginx.conf"
pids+=($(cat "$work/nginx.pid" 2>/dev/null || echo 0))

. bench/support/wrk.sh
# Private (anonymous) memory of the service, sampled while it serves: the
# rest of its resident set is the store file's pages, mapped read-only.
( peak=0; while kill -0 "$serve_pid" 2>/dev/null; do
    a=$(awk '/RssAnon/ {print $2}' "/proc/$serve_pid/status" 2>/dev/null || echo 0)
    [ "${a:-0}" -gt "$peak" ] && { peak=$a; echo "$peak" >"$work/anon_peak"; }
    sleep 0.05
  done ) &
pids+=($!)
ours=$(to_mb "$(rate http://127.0.0.1:18890/businessEntities)")
theirs=$(to_mb "$(rate http://127.0.0.1:18891/businessEntities)")
hwm_kb=$(awk '/VmHWM/ {print $2}' "/proc/$serve_pid/status")

echo "entries:            $n"
echo "body:               $((body / 1048576)) MiB ($body bytes); store file $((file_size / 1048576)) MiB"
echo "service throughput: $ours MB/s"
echo "nginx throughput:   $theirs MB/s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio service/nginx: %.2f (goal >= 1.0)\n", a / b }'
anon_kb=$(cat "$work/anon_peak" 2>/dev/null || echo 0)
awk -v h="$hwm_kb" -v b="$body" 'BEGIN { printf "service peak RSS:   %.0f MiB = %.2f x body (goal < 2)\n", h / 1024, h * 1024 / b }'
awk -v h="$anon_kb" -v b="$body" 'BEGIN { printf "  of it private:    %.0f MiB = %.2f x body (the rest is the store file mapped read-only)\n", h / 1024, h * 1024 / b }'
