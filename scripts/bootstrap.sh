#!/usr/bin/env bash
# Installs every Debian package the project needs that is missing. Idempotent and quiet when
# everything is already there.
set -euo pipefail

packages=(
  # toolchain (clang and its runtime for the fuzz targets)
  g++ cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev
  # libraries
  libsqlite3-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev libfontconfig-dev
  libharfbuzz-dev liblcms2-dev libdeflate-dev qt6-base-dev libqt6printsupport6 libcups2-dev
  # opens exported files and links with the desktop's programs ("Открыть после экспорта")
  xdg-utils
  # the system MIME table the office exports look extensions up in
  media-types
  # Qt's own dialogs and buttons in Russian
  qt6-translations-l10n
  # fonts the text layout maps to
  fonts-liberation2 fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpugixml-dev sqlite3
  xvfb xauth poppler-utils qpdf unzip imagemagick cups printer-driver-cups-pdf
  # the PDF export read back by Ghostscript and MuPDF beside poppler, with fonts of every outline
  # format (URW core fonts as OpenType CFF and Type 1: a test fixture only)
  ghostscript mupdf-tools fonts-urw-base35
  # the paper test reads the queue's driver description from the scheduler
  curl
  # the metafile player's tests compare with LibreOffice's rendering of the same files
  libreoffice-draw-nogui
  # the yardstick interpreter of the script benchmark (bench only)
  lua5.4 liblua5.4-dev
  # the spreadsheet writer the XLSX export is measured against (bench only)
  libxlsxwriter-dev
  python3 python3-olefile python3-fonttools python3-openpyxl python3-pypdf python3-xlrd python3-pil
  # pypdf opens AES-encrypted PDF files only with this cipher library
  python3-pycryptodome
  # the workbook export read back: the office suite's converter and the office decryption tool
  libreoffice-calc-nogui python3-msoffcrypto-tool
  # the word processor that converts exported documents in the tests
  libreoffice-writer-nogui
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
