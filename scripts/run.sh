#!/usr/bin/env bash
# Installs what is missing, builds, and starts the balance-check tool.
# With a display it opens the window; without one it runs in batch mode.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/balance-check
fi
echo "run: no display; running balance-check --batch" >&2
exec build/bin/balance-check --batch
