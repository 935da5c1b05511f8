#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The engine reads files that other programs wrote: its tests also run sanitized.
scripts/sanitize.sh
# The server-mode tests run against a real server on loopback.
if [ "$(id -u)" -eq 0 ]; then
  scripts/firebird-server.sh
else
  echo "test: not root; the server-mode tests run only if a server already answers" >&2
fi
cd build
ctest --output-on-failure -j"$(nproc)"
