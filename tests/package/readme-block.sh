#!/usr/bin/env bash
# The commands of the README's package block, as they stand: the sh block that follows the line
# "The test command runs this block as it stands."
#   readme-block.sh README
set -euo pipefail
awk '/The test command runs this block as it stands\./ { found = 1; next }
     found && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$1"
