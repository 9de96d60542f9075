#!/usr/bin/env bash
# A full synchronisation of 100,000 business entities from the sandbox in
# pages of 1000, through the service as a user starts it, in one run: records
# per second end to end and the service's peak private memory above its idle
# level, beside the rate at which pugixml alone parses the same pages.
# BUILD names the build directory (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps --bench
n=${N:-100000}
page=${PAGE:-1000}
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=OFF >/dev/null
cmake --build "$build" --target vesk-gateway vesk-sandbox bench-sync-parse >/dev/null

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

. bench/support/sandbox.sh
start_sandbox "$build/vesk-sandbox" "$work/sandbox" --size "businessEntities=$n"
pids+=("$sandbox_pid")
export SSL_CERT_FILE=$sandbox_ca
url=$sandbox_url

"$build/bench-sync-parse" "$url/platform/services/2.1/EnterpriseService" $((n / page)) "$page" | tee "$work/parse.txt"

mkdir "$work/gateway"
gateway=$(realpath "$build/vesk-gateway")
(cd "$work/gateway" && exec env VESK_TEST_URL="$url" "$gateway" -admin benchkey -apikey sandbox-api-key \
  -authlogin sandbox -password sandbox -login bench -endpoint test -port 18894 2>"$work/gateway.log") &
pids+=($!)
gw_pid=$!
call() { curl -sf -H 'Authorization: benchkey' "$@"; }
for _ in $(seq 300); do call -o /dev/null localhost:18894/enums && break; sleep 0.1; done
call -o /dev/null -H 'Content-Type: application/json' -X POST localhost:18894/settings -d \
  "{\"CatalogCount\":$page,\"JournalCount\":300,\"VDCount\":300,\"WorkerPause\":60,\"VDStartDate\":\"2026-01-01\",
    \"JournalStartDate\":\"2026-01-01\",\"VetInspectionResult\":\"UNSUPERVISED\"}"
pid=$gw_pid  # the subshell and env exec the service in place
anon() { awk '/RssAnon/ {print $2}' "/proc/$pid/status"; }
cpu() { awk -v t="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / t}' "/proc/$1/stat"; }  # user + system seconds
sleep 1
idle_kb=$(anon)
before=$(call localhost:18894/businessEntities/syncTime)
gw_cpu0=$(cpu "$pid"); sb_cpu0=$(cpu "$sandbox_pid")
start=$(date +%s.%N)
call -o /dev/null localhost:18894/businessEntities/syncAll
peak_kb=$idle_kb
while [ "$(call localhost:18894/businessEntities/syncTime)" = "$before" ]; do
  a=$(anon); [ "$a" -gt "$peak_kb" ] && peak_kb=$a
  kill -0 "$pid" || { cat "$work/gateway.log" >&2; exit 1; }
  sleep 0.05
done
end=$(date +%s.%N)
gw_cpu=$(awk -v a="$gw_cpu0" -v b="$(cpu "$pid")" 'BEGIN {print b - a}')
sb_cpu=$(awk -v a="$sb_cpu0" -v b="$(cpu "$sandbox_pid")" 'BEGIN {print b - a}')
stored=$(call localhost:18894/businessEntities | grep -o '"INN"' | wc -l)
[ "$stored" -eq "$n" ] || { echo "stored $stored of $n records" >&2; exit 1; }
parse=$(sed -n 's/^pugixml parse alone: \([0-9]*\).*/\1/p' "$work/parse.txt")
awk -v n="$n" -v s="$start" -v e="$end" -v p="$parse" 'BEGIN {
  r = n / (e - s); printf "end to end:          %.0f records/s (%.1f s); %.2f of the bare parse rate (goal >= 0.3)\n", r, e - s, r / p }'
awk -v i="$idle_kb" -v p="$peak_kb" 'BEGIN {
  printf "private memory:      idle %.1f MiB, peak %.1f MiB, %.1f MiB above idle (goal <= 64)\n", i / 1024, p / 1024, (p - i) / 1024 }'
awk -v w="$start" -v e="$end" -v g="$gw_cpu" -v s="$sb_cpu" 'BEGIN {
  printf "where the time went: %.1f s wall; service CPU %.1f s, sandbox CPU %.1f s, the rest waiting (disk syncs, transfer)\n", e - w, g, s }'
