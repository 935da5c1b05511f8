#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Does nothing when they are all there; otherwise runs apt-get update and install.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config
  qt6-base-dev libqt6opengl6-dev
  libicu-dev libjpeg62-turbo-dev libpng-dev
  # the batch check's JSON document
  nlohmann-json3-dev
  # Firebird client library and the embedded engine (LOCAL mode needs no server)
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  # tests: GoogleTest, a Firebird server for the server-mode tests, strace to see that
  # LOCAL mode opens no socket
  libgtest-dev libgmock-dev firebird3.0-server strace
  # benchmarks: pdftoppm is the reference renderer of bench/render_bench
  poppler-utils
  # tests: a CUPS scheduler with a queue that writes PDF files
  cups cups-client cups-filters printer-driver-cups-pdf
  # faces standing in for the Windows Japanese, OCR and Latin faces
  fonts-ipafont fonts-ocr-b fonts-liberation2 fontconfig
  # Qt's own Japanese texts for its standard dialogs; pictures for the preview's buttons
  qt6-translations-l10n adwaita-icon-theme
  # tests: the desktop's own theme (GTK's Adwaita, light and dark) through Qt's GTK theme
  qt6-gtk-platformtheme
  # tests on a real X server: Xvfb, a window manager, and tools to read its windows
  xvfb openbox x11-utils xdotool
  # tests: what a screen reader reads, through the accessibility bus (AT-SPI)
  at-spi2-core dbus python3-pyatspi
  # tests on a headless Wayland compositor
  weston qt6-wayland
  # the package: its desktop entry checked, its manual pages rendered, its libraries found,
  # Debian's checks of it (lintian, hardening-check, appstreamcli)
  desktop-file-utils man-db dpkg-dev file lintian devscripts appstream
  # tests: the JSON document checked against its schema
  python3-jsonschema
  # the message catalogues (msgfmt; xgettext for scripts/update-po.sh), and the C library's
  # own texts (its error messages) in Japanese
  gettext libc-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
