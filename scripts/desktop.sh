#!/usr/bin/env bash
# Starts an X server without a screen (Xvfb) on DISPLAY with a screen of SIZE, and the
# openbox window manager on it, unless they already run. For the tests of tests/desktop.
# usage: scripts/desktop.sh :91 1920x1080
set -euo pipefail
display=${1:?display, as :91}
size=${2:?screen size, as 1920x1080}

if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
  nohup Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  for _ in $(seq 1 50); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.2
  done
  xdpyinfo -display "$display" >/dev/null 2>&1 || { echo "desktop: Xvfb did not start on $display" >&2; exit 1; }
fi

# A window manager announces itself on the root window.
if ! xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  DISPLAY=$display nohup openbox >/dev/null 2>&1 &
  for _ in $(seq 1 50); do
    xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.2
  done
  xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "desktop: openbox did not start on $display" >&2; exit 1; }
fi
