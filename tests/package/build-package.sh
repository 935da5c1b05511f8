#!/usr/bin/env bash
# Makes the Debian packages (the programs', and their debug information's) from the build tree
# into PACKAGE_DIR, replacing what is there. Where the build tree is the repository's build/
# and PACKAGE_DIR its build/packages, with the README's own commands, as they stand, from the
# repository's folder (all but the install, which install-test.sh runs).
#   build-package.sh BUILD_DIR PACKAGE_DIR SOURCE_DIR
set -euo pipefail
build=$1
packages=$2
src=$3
fail() { echo "build-package: $*" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ "$(realpath -m "$src/build")" = "$(realpath -m "$build")" ] &&
   [ "$(realpath -m "$src/build/packages")" = "$(realpath -m "$packages")" ]; then
  commands=$("$(dirname "$0")/readme-block.sh" "$src/README.md" | grep -v '^apt-get ')
  [ -n "$commands" ] || fail "the README has no package block"
  (cd "$src" && bash -euo pipefail -c "$commands") > "$log" 2>&1 ||
    { cat "$log" >&2; fail "the README's commands failed: $commands"; }
else
  rm -rf "$packages"
  mkdir -p "$packages"
  (cd "$build" && cpack -G DEB -B "$packages") > "$log" 2>&1 ||
    { cat "$log" >&2; fail "cpack failed"; }
fi
rm -rf "$packages/_CPack_Packages"
ls "$packages"/*.deb "$packages"/*.ddeb
