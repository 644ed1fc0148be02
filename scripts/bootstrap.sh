#!/usr/bin/env bash
# Installs every Debian package the project needs that is missing. Idempotent and quiet when
# everything is already there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git
  # libraries
  libsqlite3-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev libfontconfig-dev
  libharfbuzz-dev qt6-base-dev libqt6printsupport6
  # the system MIME table the office exports look extensions up in
  media-types
  # fonts the text layout maps to
  fonts-liberation2 fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpugixml-dev sqlite3
  xvfb xauth poppler-utils qpdf unzip imagemagick cups printer-driver-cups-pdf
  # the yardstick interpreter of the script benchmark (bench only)
  lua5.4 liblua5.4-dev
  # the spreadsheet writer the XLSX export is measured against (bench only)
  libxlsxwriter-dev
  # the office suite that converts exported spreadsheets in the tests
  libreoffice-calc-nogui
  # the word processor that converts exported documents in the tests
  libreoffice-writer-nogui
  python3 python3-olefile python3-fonttools python3-openpyxl python3-xlrd python3-pil
  # readers of the exported word-processing documents and OpenDocument spreadsheets
  python3-docx python3-odf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
