#!/usr/bin/env bash
# Builds the Debian package from the build tree and reads it back: its control file names what
# the programs need, its files are the programs, the desktop entry, the icon, the manual pages
# and the JSON Schema; the packaged programs answer and check the packaged demo; the desktop
# entry validates and the manual pages render without warnings.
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

# The packaged programs run from where the package puts them, with the face map inside them.
root="$out/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
for program in balance-check vlm-render; do
  "$bin/$program" --version | grep -q "^$program " || fail "$program --version does not answer"
  grep -aq IPAPGothic "$bin/$program" || fail "$program lacks the face map"
done
"$bin/balance-check-demo" "$out/demo" > /dev/null || fail "balance-check-demo failed"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY PROGRAMDATA="$out/demo/ProgramData" HOME="$out" \
  XDG_RUNTIME_DIR="$out" "$bin/balance-check" --batch --json > "$out/result.json" \
  2> "$out/result.err" || status=$?
[ "$status" -eq 4 ] || { cat "$out/result.err" >&2; fail "the demo check ended with $status, not 4"; }
python3 - "$root/usr/share/balance-check/balance-check-result.schema.json" "$out/result.json" <<'PY' ||
import json, sys, jsonschema
doc = json.load(open(sys.argv[2]))
jsonschema.Draft202012Validator(json.load(open(sys.argv[1]))).validate(doc)
assert doc["summary"]["findings"] == 4, doc["summary"]
PY
  fail "the demo's JSON document does not hold"

# Every option a program's --help names, its manual page and the README name too.
for program in balance-check vlm-render; do
  page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$src/man/$program.1" 2>/dev/null)
  for option in $("$bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<< "$page" || fail "man $program lacks $option"
    grep -q -- "$option" "$src/README.md" || fail "the README lacks $program $option"
  done
done

"$bin/vlm-render" --help > "$out/vlm-render.help"
python3 -c 'import sys; sys.exit(open(sys.argv[1]).read() not in open(sys.argv[2]).read())' \
  "$out/vlm-render.help" "$src/README.md" || fail "the README's vlm-render --help is not the program's"

desktop-file-validate "$src/data/balance-check.desktop" || fail "the desktop entry is not valid"
for page in "$src"/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "package-test: $(basename "$deb") holds the programs, the entry, the icon and the pages"
