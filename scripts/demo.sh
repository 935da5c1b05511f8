#!/usr/bin/env bash
# Creates the demo installation in build/demo (replacing an earlier one) and runs the
# tool on it: the window when a display is set, else batch mode.
set -euo pipefail
cd "$(dirname "$0")/.."
programdata=$(build/bin/balance-check-demo build/demo)
export PROGRAMDATA="$programdata"
echo "demo: installation in $PROGRAMDATA" >&2
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/balance-check
fi
echo "demo: no display; running balance-check --batch" >&2
status=0
build/bin/balance-check --batch --pdf build/demo/check-list.pdf || status=$?
echo "demo: the check list is in $PWD/build/demo/check-list.pdf" >&2
# 1: datasets with findings were listed; 4: the demo's deleted dataset was named as not checked.
case "$status" in 0 | 1 | 4) ;; *) exit "$status" ;; esac
