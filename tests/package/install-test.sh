#!/usr/bin/env bash
# Installs the package with apt-get on this machine, next to the Firebird server, and uses it as
# an operator's own account and as root would, from a bare environment as cron gives:
# - the demo and the check work for a user whom the server's lock folder shuts out, with a demo
#   made under a relative name and checked from another folder;
# - without XDG_RUNTIME_DIR, the product's lock held in the user's /run/user/UID stops the check;
# - root's run that logs a database error writes nothing under /usr;
# - apt-get purge leaves nothing of the package behind.
# The user and the package are removed at the end, whatever happens.
# Where PACKAGE_DIR is the repository's build/packages, the install is the README's own command.
#   install-test.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
packages=$1
src=$2
fail() { echo "install-test: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "install-test: skipped: installing a package needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' balance-check 2>/dev/null | grep -q 'install ok installed'; then
  echo "install-test: skipped: balance-check is installed on this machine; it is left alone"
  exit 0
fi
deb=$(ls "$packages"/balance-check_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no balance-check_*.deb in $packages"
getent passwd firebird > /dev/null || fail "no firebird user: the Firebird server is not installed"

work=$(mktemp -d)
chmod 755 "$work"
user="bcpkg$$"
holder=
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2> /dev/null || true
  if id "$user" > /dev/null 2>&1; then
    rm -rf "/run/user/$(id -u "$user")"
    pkill -u "$user" 2> /dev/null || true
    userdel -r "$user" > /dev/null 2>&1 || true
  fi
  DEBIAN_FRONTEND=noninteractive apt-get purge -y balance-check > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Where a package may leave files: names only; caches that other packages' triggers rebuild
# for every package, and the backups useradd keeps of the account files, are not the package's.
snapshot() {
  find /usr /etc /opt /var/lib -xdev \
    \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /etc/cups -o -path /var/lib/cups \
       -o -path /var/lib/firebird -o -path /var/lib/systemd -o -path /var/lib/ucf \) -prune \
    -o -print 2> /dev/null |
    grep -v -e '/mimeinfo\.cache$' -e '/icon-theme\.cache$' -e '^/etc/ld\.so\.cache$' \
      -e '^/etc/\(passwd\|group\|shadow\|gshadow\|subuid\|subgid\)-$' | sort
}
snapshot > "$work/before"

if [ "$(realpath -m "$src/build/packages")" = "$(realpath -m "$packages")" ]; then
  install=$("$(dirname "$0")/readme-block.sh" "$src/README.md" | grep '^apt-get ')
  [ -n "$install" ] || fail "the README's package block has no apt-get line"
  (cd "$src" && DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$install") \
    > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "the README's $install failed"; }
else
  cp "$deb" "$work/"
  DEBIAN_FRONTEND=noninteractive apt-get install -y "$work/$(basename "$deb")" \
    > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
fi
for program in balance-check vlm-render balance-check-demo; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not in /usr/bin"
done
man -w balance-check-demo > /dev/null || fail "man balance-check-demo finds no page"
version=$(dpkg-deb -f "$deb" Version)
[ "$(balance-check --version)" = "balance-check $version" ] ||
  fail "balance-check --version says $(balance-check --version), the package $version"

# A later commit's package upgrades this one with apt: the same files under a later version.
later=${version%%+git*}+git20991231.235959.abcdef0
dpkg --compare-versions "$later" gt "$version" || fail "$later does not follow $version"
dpkg-deb -R "$deb" "$work/later"
sed -i "s/^Version: .*/Version: $later/" "$work/later/DEBIAN/control"
dpkg-deb -b "$work/later" "$work/balance-check_${later}_amd64.deb" > /dev/null
rm -rf "$work/later"
DEBIAN_FRONTEND=noninteractive apt-get install -y "$work/balance-check_${later}_amd64.deb" \
  > "$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log" >&2; fail "apt-get did not upgrade"; }
grep -q "Unpacking balance-check ($later) over ($version)" "$work/upgrade.log" ||
  { cat "$work/upgrade.log" >&2; fail "apt-get did not upgrade $version to $later"; }
[ "$(dpkg-query -W -f='${Version}' balance-check)" = "$later" ] || fail "$later is not installed"
# The installed catalogues: Japanese by default, English under an English locale.
case "$(env -i PATH=/usr/bin:/bin balance-check --help | head -n 1)" in
  使い方:*) ;;
  *) fail "balance-check --help is not Japanese by default" ;;
esac
case "$(env -i PATH=/usr/bin:/bin LANG=en_US.UTF-8 balance-check --help | head -n 1)" in
  usage:*) ;;
  *) fail "balance-check --help is not English under LANG=en_US.UTF-8" ;;
esac

# The server's lock folder, as the server makes it: its own user's, closed to everyone else.
mkdir -p /tmp/firebird
chown firebird:firebird /tmp/firebird
chmod 0770 /tmp/firebird

useradd -m "$user"
home=$(getent passwd "$user" | cut -d: -f6)
uid=$(id -u "$user")
# As the user, with what cron gives: no session variables, a plain PATH.
as_user() { runuser -u "$user" -- env -i HOME="$home" LOGNAME="$user" PATH=/usr/bin:/bin "$@"; }
# Runs a check, its standard error to ERR, and sets status. Outside a runtime folder the tool's
# lock is /tmp's, one for the whole machine, and other tests of the suite run the tool there at
# the same time: a check that met another copy is made again once that one has ended.
check_alone() {
  err=$1
  shift
  for _ in $(seq 240); do
    status=0
    # The tests of the build tree take this turn around their runs that lock in /tmp as well.
    exec 9>> /tmp/balance-check-tests.turn
    flock 9
    "$@" 2> "$err" 9>&- || status=$?
    exec 9>&-
    [ "$status" -eq 2 ] && grep -q "KORAVIK_TOOLS.lock" "$err" || return 0
    sleep 0.5
  done
}

as_user balance-check-demo "$home/demo" > "$work/demo.out" 2> "$work/demo.err" ||
  { cat "$work/demo.err" >&2; fail "balance-check-demo ~/demo failed for a normal user"; }
check_alone "$work/result.err" as_user PROGRAMDATA="$home/demo/ProgramData" \
  balance-check --batch --json > "$work/result.json"
[ "$status" -eq 4 ] || { cat "$work/result.err" >&2; fail "the user's check ended with $status, not 4"; }
python3 - /usr/share/balance-check/balance-check-result.schema.json "$work/result.json" <<'PY' ||
import json, sys, jsonschema
doc = json.load(open(sys.argv[2]))
jsonschema.Draft202012Validator(json.load(open(sys.argv[1]))).validate(doc)
assert doc["summary"]["findings"] == 4, doc["summary"]
PY
  fail "the user's JSON document does not hold"

# The manual page's crontab line, as it stands, as cron runs it for the user: sh -c with cron's
# environment (the demo's PROGRAMDATA as a crontab variable line gives it).
cronline=$(zcat /usr/share/man/man1/balance-check.1.gz | grep '^0 2 ' | sed 's/\\-/-/g')
[ -n "$cronline" ] || fail "the manual page has no crontab line"
croncommand=$(cut -d' ' -f6- <<< "$cronline")
check_alone "$work/cron.err" runuser -u "$user" -- env -i HOME="$home" LOGNAME="$user" \
  SHELL=/bin/sh PATH=/usr/bin:/bin PROGRAMDATA="$home/demo/ProgramData" \
  /bin/sh -c "$croncommand" > "$work/cron.out"
[ "$status" -eq 4 ] || { cat "$work/cron.err" >&2; fail "the crontab line ended with $status, not 4"; }
[ "$(stat -c %U "$home/checks/check.pdf" 2> /dev/null)" = "$user" ] ||
  fail "the crontab line wrote no check list of the user's in ~/checks"
grep -q '^status:' "$work/cron.err" && fail "the crontab line's mail holds status lines"
grep -q '山田商店' "$work/cron.out" || fail "the crontab line's mail lacks the findings"

# A demo made under a relative name, checked from another folder.
runuser -u "$user" -- sh -c "cd '$home' && env -i HOME='$home' PATH=/usr/bin:/bin balance-check-demo relative" \
  > "$work/relative.out" || fail "balance-check-demo with a relative folder failed"
[ "$(cat "$work/relative.out")" = "$home/relative/ProgramData" ] ||
  fail "balance-check-demo named $(cat "$work/relative.out"), not $home/relative/ProgramData"
check_alone "$work/relative.err" runuser -u "$user" -- sh -c "cd /tmp && env -i HOME='$home' PATH=/usr/bin:/bin PROGRAMDATA='$home/relative/ProgramData' balance-check --batch" \
  > /dev/null
[ "$status" -eq 4 ] || { cat "$work/relative.err" >&2; fail "the relative demo checked from /tmp ended with $status, not 4"; }

# The product runs in the user's session: its lock in /run/user/UID. A scheduled check without
# XDG_RUNTIME_DIR must see it.
mkdir -p "/run/user/$uid"
chown "$user:" "/run/user/$uid"
chmod 0700 "/run/user/$uid"
runuser -u "$user" -- flock "/run/user/$uid/KORAVIK000.lock" sleep 120 &
holder=$!
for _ in $(seq 50); do
  grep -q FLOCK /proc/locks && [ -e "/run/user/$uid/KORAVIK000.lock" ] && break
  sleep 0.1
done
status=0
as_user PROGRAMDATA="$home/demo/ProgramData" balance-check --batch > /dev/null 2> "$work/held.err" ||
  status=$?
[ "$status" -eq 2 ] && grep -q "CORVANT 財務が起動しています。" "$work/held.err" ||
  { cat "$work/held.err" >&2; fail "the check ran beside the product (status $status)"; }
kill "$holder"
wait "$holder" 2> /dev/null || true
holder=

# Root, as a root crontab runs it, on a dataset whose database lacks a table: the error is
# logged in root's state folder, never under /usr.
balance-check-demo "$work/root-demo" > /dev/null || fail "root's balance-check-demo failed"
echo "DROP TABLE KAMOKU_SZ; COMMIT;" |
  isql-fb -q -user SYSDBA "$work/root-demo/ProgramData/DADIDEVEVU/ZAIMU/DATA/0001/VOSKEN.fdb" ||
  fail "the dataset could not be broken"
mkdir -p "$work/root-home"
snapshot > "$work/installed"
check_alone "$work/root.err" env -i HOME="$work/root-home" PATH=/usr/bin:/bin \
  PROGRAMDATA="$work/root-demo/ProgramData" balance-check --batch > /dev/null
[ "$status" -eq 4 ] || { cat "$work/root.err" >&2; fail "root's run ended with $status, not 4"; }
grep -q "ErrCode<335544569>" "$work/root-home/.local/state/balance-check/FB_ERROR.LOG" ||
  fail "root's FB_ERROR.LOG is not in its state folder"
snapshot > "$work/after-root"
diff "$work/installed" "$work/after-root" > "$work/root.diff" ||
  { cat "$work/root.diff" >&2; fail "root's run left files behind"; }

userdel -r "$user" > /dev/null 2>&1 || true
rm -rf "/run/user/$uid"
DEBIAN_FRONTEND=noninteractive apt-get purge -y balance-check > "$work/purge.log" 2>&1 ||
  { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
snapshot > "$work/after"
diff "$work/before" "$work/after" > "$work/purge.diff" ||
  { cat "$work/purge.diff" >&2; fail "apt-get purge left files behind"; }
echo "install-test: installed, used by a normal user, by root and from a bare environment, purged"
