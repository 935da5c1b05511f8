#!/usr/bin/env bash
# Runs clang-tidy with the project's checks (.clang-tidy) over the programs' sources, using
# build/compile_commands.json (scripts/build.sh first). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || { echo "tidy: build first (scripts/build.sh)" >&2; exit 2; }
find src tools -name '*.cpp' -print0 |
  xargs -0 -P"$(nproc)" -n4 clang-tidy -p build --quiet 2>/dev/null
