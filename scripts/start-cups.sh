#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and makes sure a queue printing to PDF files
# exists (the printing acceptance test prints through it). Exits 0 when the queue is ready,
# non-zero with a message otherwise; the tests then skip themselves.
set -uo pipefail

queue=${VEMORA_PDF_QUEUE:-VemoraPDF}

if ! command -v cupsd >/dev/null 2>&1 || ! command -v lpadmin >/dev/null 2>&1; then
  echo "start-cups: cups is not installed" >&2
  exit 1
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo -n"

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $SUDO cupsd >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
  done
fi
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  echo "start-cups: the CUPS scheduler could not be started" >&2
  exit 1
fi

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  ppd=""
  for f in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
           /usr/share/ppd/cups-pdf/CUPS-PDF.ppd; do
    [ -f "$f" ] && { ppd=$f; break; }
  done
  if [ -z "$ppd" ] || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
    echo "start-cups: printer-driver-cups-pdf is not installed" >&2
    exit 1
  fi
  if ! $SUDO lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" >/dev/null 2>&1; then
    echo "start-cups: the PDF queue $queue could not be added" >&2
    exit 1
  fi
fi
# A second queue printing through cups-pdf whose driver also describes input trays and two-sided
# printing: the printer properties dialog is tested on what CUPS reports of it.
trays=${VEMORA_TRAYS_QUEUE:-VemoraTrays}
if ! lpstat -p "$trays" >/dev/null 2>&1; then
  base=""
  for f in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF.ppd; do
    [ -f "$f" ] && { base=$f; break; }
  done
  if [ -n "$base" ]; then
    tmp=$(mktemp /tmp/vemora-trays.XXXXXX.ppd)
    awk '/^\*OpenUI \*Resolution/ && !done {
      print "*OpenUI *InputSlot/Media Source: PickOne"
      print "*OrderDependency: 20 AnySetup *InputSlot"
      print "*DefaultInputSlot: Auto"
      print "*InputSlot Auto/Automatic Selection: \"\""
      print "*InputSlot Tray1/Tray 1: \"\""
      print "*InputSlot Tray2/Tray 2: \"\""
      print "*InputSlot Manual/Manual Feed: \"\""
      print "*CloseUI: *InputSlot"
      print ""
      print "*OpenUI *Duplex/2-Sided Printing: PickOne"
      print "*OrderDependency: 20 AnySetup *Duplex"
      print "*DefaultDuplex: None"
      print "*Duplex None/Off: \"\""
      print "*Duplex DuplexNoTumble/Long Edge: \"\""
      print "*Duplex DuplexTumble/Short Edge: \"\""
      print "*CloseUI: *Duplex"
      print ""
      done = 1
    } { print }' "$base" >"$tmp"
    $SUDO lpadmin -p "$trays" -E -v cups-pdf:/ -P "$tmp" >/dev/null 2>&1 || echo "start-cups: the queue $trays could not be added" >&2
    rm -f "$tmp"
    $SUDO cupsenable "$trays" >/dev/null 2>&1 || true
    $SUDO cupsaccept "$trays" >/dev/null 2>&1 || true
  fi
fi

# Pages reach cups-pdf as PostScript; made by pdftocairo their text stays readable in the PDF
# that comes out (other renderers lose the characters behind the glyphs).
$SUDO lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo >/dev/null 2>&1 || true
$SUDO cupsenable "$queue" >/dev/null 2>&1 || true
$SUDO cupsaccept "$queue" >/dev/null 2>&1 || true
echo "start-cups: queue $queue ready"
