#!/usr/bin/env bash
# Reads back the Debian package that build-package.sh made: its control file names what the
# programs need, its files are the programs, the desktop entry, the icon, the metainfo, the
# manual pages, the change log, the copyright and the JSON Schema; Debian's own checks pass
# (lintian, hardening-check, appstreamcli); the packaged programs answer and check the packaged
# demo; the desktop entry validates and the manual pages render without warnings.
#   package-test.sh SOURCE_DIR PACKAGE_DIR
set -euo pipefail
src=$1
packages=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

deb=$(ls "$packages"/balance-check_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no balance-check_*.deb in $packages"
ddeb=$(ls "$packages"/balance-check-dbgsym_*.ddeb 2>/dev/null | head -1)
[ -n "$ddeb" ] || fail "no debug package balance-check-dbgsym_*.ddeb in $packages"

# Debian's checks: no error and no warning of lintian on either package.
findings=$(lintian --tag-display-limit 0 "$deb" "$ddeb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$findings" ] || fail "lintian: $findings"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libfbclient2 libqt6widgets6 libqt6printsupport6 firebird3.0-server-core \
              fonts-ipafont qt6-translations-l10n; do
  grep -q "$needed" <<< "$depends" || fail "Depends lacks $needed: $depends"
done

files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/balance-check ./usr/bin/vlm-render ./usr/bin/balance-check-demo \
            ./usr/share/applications/balance-check.desktop \
            ./usr/share/icons/hicolor/scalable/apps/balance-check.svg \
            ./usr/share/metainfo/jp.corvant.balance_check.metainfo.xml \
            ./usr/share/man/man1/balance-check.1.gz ./usr/share/man/man1/vlm-render.1.gz \
            ./usr/share/man/man1/balance-check-demo.1.gz \
            ./usr/share/doc/balance-check/changelog.gz ./usr/share/doc/balance-check/copyright \
            ./usr/share/balance-check/balance-check-result.schema.json \
            ./usr/share/locale/ja/LC_MESSAGES/balance-check.mo \
            ./usr/share/locale/en/LC_MESSAGES/balance-check.mo \
            ./usr/share/bash-completion/completions/balance-check \
            ./usr/share/bash-completion/completions/vlm-render \
            ./usr/share/bash-completion/completions/balance-check-demo; do
  grep -q " $path\$" <<< "$files" || fail "the package lacks $path"
done

# The packaged programs run from where the package puts them, with the face map inside them.
root="$out/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
# Stripped and hardened as Debian builds them (control-flow protection needs C start files that
# Debian 12 does not build for it), with their debug information in the debug package.
hardening=$(hardening-check --nocfprotection "$bin"/*) || fail "hardening-check: $hardening"
debugFiles=$(dpkg-deb -c "$ddeb")
for program in "$bin"/*; do
  file "$program" | grep -q ', stripped' || fail "$program is not stripped"
  id=$(readelf -n "$program" | sed -n 's/.*Build ID: //p')
  grep -q "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug$" <<< "$debugFiles" ||
    fail "no debug information for $program (build id $id)"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/jp.corvant.balance_check.metainfo.xml" ||
  fail "the metainfo file is not valid"
for program in balance-check vlm-render balance-check-demo; do
  # The package's version is the programs': both name the commit they were built from.
  [ "$("$bin/$program" --version)" = "$program $(dpkg-deb -f "$deb" Version)" ] ||
    fail "$program --version says $("$bin/$program" --version), the package $(dpkg-deb -f "$deb" Version)"
done
# Each completion completes its program's options, and every option its --help names.
completions="$root/usr/share/bash-completion/completions"
for case in "balance-check --q:--quiet" "balance-check --re:--read-only --report" "vlm-render --co:--copies --collate" \
            "balance-check-demo --v:--version"; do
  line=${case%%:*}
  got=$(bash -c 'source "$1"; read -ra COMP_WORDS <<< "$2"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
                 "$(complete -p "${COMP_WORDS[0]}" | sed "s/.*-F \([^ ]*\).*/\1/")"
                 echo "${COMPREPLY[*]}"' _ "$completions/${line%% *}" "$line")
  [ "$got" = "${case#*:}" ] || fail "completing '$line' gave '$got', not '${case#*:}'"
done
for program in balance-check vlm-render; do
  for option in $("$bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" "$completions/$program" || fail "the completion of $program lacks $option"
  done
done
for program in balance-check vlm-render; do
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
for program in balance-check vlm-render balance-check-demo; do
  page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$root/usr/share/man/man1/$program.1.gz" 2>/dev/null)
  [ -n "$page" ] || fail "no manual page for $program"
  for option in $("$bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<< "$page" || fail "man $program lacks $option"
    grep -q -- "$option" "$src/README.md" || fail "the README lacks $program $option"
  done
done

# The README shows the English text.
LANG=en_US.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= "$bin/vlm-render" --help > "$out/vlm-render.help"
python3 -c 'import sys; sys.exit(open(sys.argv[1]).read() not in open(sys.argv[2]).read())' \
  "$out/vlm-render.help" "$src/README.md" || fail "the README's vlm-render --help is not the program's"

desktop-file-validate "$src/data/balance-check.desktop" || fail "the desktop entry is not valid"
# Also as a new user on Debian without LANG sees them: a plain C locale.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  for locale in C.UTF-8 C; do
    warnings=$(env -i PATH=/usr/bin:/bin HOME=/tmp LC_ALL=$locale MANWIDTH=80 \
      man --warnings -l "$page" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "$page under $locale: $warnings"
  done
done
echo "package-test: $(basename "$deb") holds the programs, the entry, the icon, the pages and" \
  "the metainfo, and passes lintian, hardening-check and appstreamcli"
