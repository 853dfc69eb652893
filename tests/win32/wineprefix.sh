#!/usr/bin/env bash
# Prepares a private Wine prefix for the Win32 serial test, quietly and
# without a display, and leads its COM1 to LINK:
#   wineprefix.sh PREFIX LINK WINE WINESERVER
# The test's simulator re-points LINK at its pseudo-terminal on every run.
# Wine's mount manager makes the COM links from the Ports key at every start
# (else from /dev/ttyS*, which would take COM1 away), so the key holds LINK
# and dosdevices/com1 is set after wineboot. Does nothing once prepared.
set -euo pipefail
prefix=$1 link=$2 wine=$3 server=$4
stamp=$prefix/.com1-link
if [ -f "$prefix/system.reg" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$link" ]; then
  exit 0
fi
export WINEPREFIX=$prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$prefix"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$wine" wineboot -i >"$log" 2>&1 \
   || ! "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$link" /f >>"$log" 2>&1; then
  cat "$log" >&2
  echo "wineprefix.sh: could not prepare the Wine prefix $prefix" >&2
  exit 1
fi
"$server" -w
ln -sfn "$link" "$prefix/dosdevices/com1"
echo "$link" > "$stamp"
echo "Wine prefix ready: $prefix (COM1 -> $link)"
