#!/usr/bin/env bash
# Starts the CUPS scheduler unless it already runs, and sets up the queue PDF: each job's PDF
# lands as it is in ~/PDF of the job's user, named after the job's title (the backend
# scripts/cups/pdf-file), with the job's options beside it. Its PPD is the page-size table of
# printer-driver-cups-pdf's, taking PDF and offering two-sided printing.
# Needs root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

if ! running; then
  cupsd
  for _ in $(seq 1 60); do
    running && break
    sleep 0.5
  done
  running || { echo "cups: the scheduler did not start" >&2; exit 1; }
fi

backend=/usr/lib/cups/backend/pdf-file
# 0700: CUPS runs the backend as root, so that it may write into the user's home.
install -m 0700 "$here/cups/pdf-file" "$backend"

ppd=$(mktemp --suffix=.ppd)
trap 'rm -f "$ppd"' EXIT
sed -e 's|^\*% cupsFilter:.*|*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"|' \
    -e 's|^\*NickName:.*|*NickName:      "PDF files (each job as it is)"|' \
    -e '/^\*OpenUI \*Resolution/i\
*OpenUI *Duplex/Two-sided: PickOne\
*OrderDependency: 10 AnySetup *Duplex\
*DefaultDuplex: None\
*Duplex None/Off: "<</Duplex false>>setpagedevice"\
*Duplex DuplexNoTumble/Long edge: "<</Duplex true/Tumble false>>setpagedevice"\
*Duplex DuplexTumble/Short edge: "<</Duplex true/Tumble true>>setpagedevice"\
*CloseUI: *Duplex\
' /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$ppd"

if [ "$(lpstat -v PDF 2>/dev/null | awk '{print $NF}')" != "pdf-file:/" ] ||
   ! lpoptions -p PDF -l 2>/dev/null | grep -q '^Duplex'; then
  lpadmin -x PDF 2>/dev/null || true
  lpadmin -p PDF -v pdf-file:/ -P "$ppd" -E 2>/dev/null
fi
cupsenable PDF
cupsaccept PDF
