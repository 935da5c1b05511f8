#!/usr/bin/env bash
# The version a build takes from its checkout: two commits give two versions, the later one
# greater as dpkg compares them (so apt upgrades one package to the other), and a folder that
# is no checkout gives the project's version alone.
#   version-test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "version-test: $*" >&2; exit 1; }
version_of() { cmake -DBASE=0.1.0 -DSOURCE="$1" -P "$src/cmake/BuildVersion.cmake" 2>&1; }

[ "$(version_of "$work")" = 0.1.0 ] || fail "a folder without git gives $(version_of "$work")"

repo=$work/repo
git init -q "$repo"
commit() {
  echo "$1" > "$repo/file"
  git -C "$repo" add file
  GIT_COMMITTER_DATE=$2 GIT_AUTHOR_DATE=$2 git -C "$repo" -c user.name=t -c user.email=t@t.invalid \
    commit -q -m "$1"
}
# Late evening in Tokyo is the same UTC day: the version's time is UTC's.
commit first "2026-12-14T23:30:05+09:00"
first=$(version_of "$repo")
hash=$(git -C "$repo" rev-parse --short HEAD)
[ "$first" = "0.1.0+git20261214.143005.$hash" ] || fail "the first commit gives $first"
# Ten minutes later, and a hash that may sort before the first one's.
commit second "2026-12-14T23:40:00+09:00"
second=$(version_of "$repo")
[ "$second" != "$first" ] || fail "two commits give one version: $first"
dpkg --compare-versions "$second" gt "$first" || fail "$second does not follow $first for dpkg"
dpkg --compare-versions "$first" gt 0.1.0 || fail "$first does not follow 0.1.0 for dpkg"
echo "version-test: $first, then $second"
