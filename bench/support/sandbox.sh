# Starts a sandbox for a bench script; sourced. The service synchronises
# catalogs at start, so every bench that runs it needs one.
#
#   start_sandbox SANDBOX DIR [sandbox options...]
#
# Runs the sandbox binary SANDBOX in DIR until it says where it listens, and
# sets $sandbox_pid, $sandbox_url (its https address) and $sandbox_ca (its
# CA file); the caller stops the process. Returns 1 when it did not start.
start_sandbox() {
  local bin=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  "$bin" --dir "$dir/data" --port 0 --control-port 0 "$@" >"$dir/out" 2>"$dir/log" &
  sandbox_pid=$!
  for _ in $(seq 100); do grep -q '^vesk-sandbox ' "$dir/out" && break; sleep 0.1; done
  local line
  line=$(grep '^vesk-sandbox ' "$dir/out") || { echo "the sandbox did not start:" >&2; cat "$dir/log" >&2; return 1; }
  sandbox_url="https://127.0.0.1:$(sed -n 's/.* https=\([0-9]*\).*/\1/p' <<<"$line")"
  sandbox_ca=$(sed -n 's/.* ca=\([^ ]*\).*/\1/p' <<<"$line")
}

# The service's command line against the started sandbox, with the admin key
# KEY, on PORT: BIN and its environment, for `env`.
gateway_against_sandbox() {  # BIN KEY PORT
  echo "VESK_TEST_URL=$sandbox_url SSL_CERT_FILE=$sandbox_ca VESK_ADMIN_KEY=$2 VESK_API_KEY=sandbox-api-key" \
    "VESK_AUTH_PASSWORD=sandbox $1 -authlogin sandbox -login bench -endpoint test -port $3"
}
