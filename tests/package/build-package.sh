#!/usr/bin/env bash
# Makes the Debian packages (the programs', and their debug information's) from the build tree
# into PACKAGE_DIR, replacing what is there.
#   build-package.sh BUILD_DIR PACKAGE_DIR
set -euo pipefail
build=$1
packages=$2
rm -rf "$packages"
mkdir -p "$packages"
(cd "$build" && cpack -G DEB -B "$packages" > "$packages/cpack.log" 2>&1) ||
  { cat "$packages/cpack.log" >&2; echo "build-package: cpack failed" >&2; exit 1; }
rm -rf "$packages/_CPack_Packages"
ls "$packages"/*.deb "$packages"/*.ddeb
