#!/usr/bin/env bash
# Starts the Firebird server on localhost:3050 unless it already answers, and makes
# sure the product's database user KASTOR (password "tovala") exists. Needs root.
set -euo pipefail

answers() { timeout 1 bash -c '</dev/tcp/127.0.0.1/3050' 2>/dev/null; }

if ! answers; then
  install -d -o firebird -g firebird -m 0770 /run/firebird3.0
  # Its file names are UTF-8 whatever the calling shell's locale.
  runuser -u firebird -- env LC_ALL=C.UTF-8 /usr/sbin/fbguard -daemon -forever
  for _ in $(seq 1 60); do
    answers && break
    sleep 0.5
  done
  answers || { echo "firebird-server: the server did not start on localhost:3050" >&2; exit 1; }
fi

# The Debian package keeps the SYSDBA password here.
# shellcheck disable=SC1091
. /etc/firebird/3.0/SYSDBA.password
security=localhost:/var/lib/firebird/3.0/system/security3.fdb
gsec_() { gsec -user "$ISC_USER" -password "$ISC_PASSWORD" -database "$security" "$@"; }
if gsec_ -display KASTOR | grep -q '^KASTOR'; then
  gsec_ -modify KASTOR -pw tovala
else
  gsec_ -add KASTOR -pw tovala
fi
