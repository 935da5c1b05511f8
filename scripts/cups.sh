#!/usr/bin/env bash
# Starts the CUPS scheduler unless it already runs, and adds the queue PDF of
# printer-driver-cups-pdf (jobs land as PDF files in ~/PDF, named after the job title).
# PDF pages go to PostScript through pdftocairo, which keeps the text searchable.
# Needs root.
set -euo pipefail

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

if ! running; then
  cupsd
  for _ in $(seq 1 60); do
    running && break
    sleep 0.5
  done
  running || { echo "cups: the scheduler did not start" >&2; exit 1; }
fi

if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
fi
lpadmin -p PDF -o pdftops-renderer-default=pdftocairo
cupsenable PDF
cupsaccept PDF
