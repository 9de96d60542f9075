# Helpers of the bench scripts that fill a store with a bench program and
# serve it; sourced from the repository's root. Sets $work, a directory that
# goes at exit together with every process listed in $pids.

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# Builds the bench program TARGET in build-bench (Release, without the tests).
build_bench() {
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=OFF >/dev/null
  cmake --build build-bench --target "$1" >/dev/null
}

# Runs "build-bench/TARGET serve $work PORT" in the background until it says
# it started; its process id is then $serve_pid.
serve() {
  "build-bench/$1" serve "$work" "$2" 2>"$work/serve.log" &
  serve_pid=$!
  pids+=("$serve_pid")
  for _ in $(seq 100); do grep -q "started" "$work/serve.log" 2>/dev/null && break; sleep 0.1; done
}
