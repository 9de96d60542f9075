#!/usr/bin/env bash
# Runs the walk-through; skips it (status 77) where its tools are missing,
# except under CI or the test command, where that is a failure.
set -euo pipefail
here=$(dirname "$0")
chromium=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ] || [ ! -d "$here/node_modules/puppeteer-core" ] || ! command -v node >/dev/null; then
  echo "browser test: needs $chromium, node and 'npm ci' in $here (./scripts/deps --test installs them)" >&2
  [ -n "${CI:-}${VESK_REQUIRE_BROWSER:-}" ] && exit 1
  exit 77
fi
exec node "$here/walkthrough.mjs" "$@"
