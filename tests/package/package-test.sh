#!/usr/bin/env bash
# Builds the Debian package from the build tree and reads it back: its control file names what
# the programs need, its files are the programs, the desktop entry, the icon and the manual
# pages; the desktop entry validates and the manual pages render without warnings.
#   package-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/balance-check_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no balance-check_*.deb"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libfbclient2 libqt6widgets6 libqt6printsupport6 firebird3.0-server-core \
              fonts-ipafont qt6-translations-l10n; do
  grep -q "$needed" <<< "$depends" || fail "Depends lacks $needed: $depends"
done

files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/balance-check ./usr/bin/vlm-render ./usr/bin/balance-check-demo \
            ./usr/share/applications/balance-check.desktop \
            ./usr/share/icons/hicolor/scalable/apps/balance-check.svg \
            ./usr/share/man/man1/balance-check.1 ./usr/share/man/man1/vlm-render.1 \
            ./usr/share/balance-check/balance-check-result.schema.json; do
  grep -q " $path\$" <<< "$files" || fail "the package lacks $path"
done

desktop-file-validate "$src/data/balance-check.desktop" || fail "the desktop entry is not valid"
for page in "$src"/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "package-test: $(basename "$deb") holds the programs, the entry, the icon and the pages"
