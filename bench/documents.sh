#!/usr/bin/env bash
# Listing 10,000 stored incoming documents of one enterprise as
# GET /myenterprise/:entguid/vetdocuments (each document decoded, its display
# dates filled, written out again) beside the catalog listing
# GET /businessEntities over as many bytes (the stored values sent as they
# lie), served by one process in one run: throughput of each and their
# ratio, and the serving process's peak private memory against the body,
# under load and for one request at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps --bench
n=${N:-10000}
duration=${DURATION:-10s}
. bench/support/serve.sh
build_bench bench-documents
ent=$(build-bench/bench-documents fill "$work" "$n" 2>/dev/null)
serve bench-documents 18892
documents="http://127.0.0.1:18892/myenterprise/$ent/vetdocuments"
catalog="http://127.0.0.1:18892/businessEntities"
curl -sf -o "$work/documents.json" "$documents"
curl -sf -o "$work/catalog.json" "$catalog"
body=$(stat -c %s "$work/documents.json")
catalog_body=$(stat -c %s "$work/catalog.json")

anon() { awk '/RssAnon/ {print $2}' "/proc/$serve_pid/status"; }
# Runs the command while sampling the server's private memory; the peak, in
# KiB, lands in $work/peak.
sampled() {
  echo 0 >"$work/peak"
  ( peak=0; while :; do
      a=$(anon); [ "${a:-0}" -gt "$peak" ] && { peak=$a; echo "$peak" >"$work/peak"; }
      sleep 0.01
    done ) &
  local sampler=$!
  "$@"
  kill "$sampler"; wait "$sampler" 2>/dev/null || true
}
. bench/support/wrk.sh
one_at_a_time() { for _ in 1 2 3 4 5; do curl -sf -o /dev/null "$documents"; done; }
threads() { ls "/proc/$serve_pid/task" | wc -l; }
# Waits until the connections of a load are gone: wrk stops in the middle of
# answers, which hold their memory until their writes fail.
quiet() { for _ in $(seq 200); do [ "$(threads)" -le "$idle_threads" ] && return; sleep 0.05; done; }

idle=$(anon)
idle_threads=$(threads)
sampled rate "$catalog" >"$work/catalog.rate"
catalog_peak=$(cat "$work/peak")
quiet
sampled rate "$documents" >"$work/documents.rate"
documents_peak=$(cat "$work/peak")
quiet
sampled one_at_a_time
single_peak=$(cat "$work/peak")
ours=$(to_mb "$(cat "$work/documents.rate")")
theirs=$(to_mb "$(cat "$work/catalog.rate")")

echo "documents:             $n ($((body / 1048576)) MiB as listed, $body bytes)"
echo "catalog:               $((catalog_body / 1048576)) MiB as listed ($catalog_body bytes)"
echo "documents throughput:  $ours MB/s"
echo "catalog throughput:    $theirs MB/s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio documents/catalog: %.2f (goal >= 0.7)\n", a / b }'
mib() { awk -v k="$1" -v b="$body" 'BEGIN { printf "%.0f MiB = %.2f x body", k / 1024, k * 1024 / b }'; }
echo "private memory, idle:                  $(mib "$idle")"
echo "  peak, catalog under load (4 conns):  $(mib "$catalog_peak")"
echo "  peak, documents under load (4 conns): $(mib "$documents_peak") (goal <= 0.5)"
echo "  peak, documents one at a time:       $(mib "$single_peak") (goal < 2)"
