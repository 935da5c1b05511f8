#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The engine reads files that other programs wrote: its tests also run sanitized.
scripts/sanitize.sh
# The server-mode tests run against a real server on loopback.
# The printing test prints on a CUPS queue of this machine.
if [ "$(id -u)" -eq 0 ]; then
  scripts/firebird-server.sh
  scripts/cups.sh || echo "test: CUPS did not start; the printing test will be skipped" >&2
else
  echo "test: not root; the server-mode and printing tests run only if what they need already runs" >&2
fi
# What works on several threads (engine contexts, page and dataset workers, through the
# embedded engine and the server) under ThreadSanitizer.
scripts/tsan.sh
# The preview on a real X server with a window manager, at two screen sizes.
scripts/desktop.sh :91 1920x1080 || echo "test: no X server; the desktop tests will be skipped" >&2
scripts/desktop.sh :92 1280x1024 || true
# The same windows under a headless Wayland compositor.
scripts/wayland.sh /tmp/bc-wayland/wayland-0 || echo "test: no Wayland compositor; the Wayland desktop test will be skipped" >&2
cd build
ctest --output-on-failure -j"$(nproc)"
