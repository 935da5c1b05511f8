#!/usr/bin/env bash
# Starts a headless Wayland compositor (weston) whose socket is SOCKET (an absolute path, as
# WAYLAND_DISPLAY takes it), unless one already listens there. For the desktop tests under
# Wayland. usage: scripts/wayland.sh /tmp/bc-wayland/wayland-0 [1920x1080]
set -euo pipefail
socket=${1:?socket path, as /tmp/bc-wayland/wayland-0}
size=${2:-1920x1080}
runtime=$(dirname "$socket")

listens() { [ -S "$socket" ] && timeout 2 python3 -c "
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])" "$socket" 2>/dev/null; }

if ! listens; then
  command -v weston >/dev/null || { echo "wayland: weston is not installed" >&2; exit 1; }
  install -d -m 0700 "$runtime"
  rm -f "$socket" "$socket.lock"
  XDG_RUNTIME_DIR=$runtime nohup weston --backend=headless-backend.so \
    --socket="$(basename "$socket")" --width="${size%x*}" --height="${size#*x}" \
    --idle-time=0 >"$runtime/weston.log" 2>&1 &
  for _ in $(seq 1 50); do
    listens && break
    sleep 0.2
  done
  listens || { echo "wayland: weston did not start on $socket" >&2; exit 1; }
fi
