#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo installation and runs the tool on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec scripts/demo.sh
