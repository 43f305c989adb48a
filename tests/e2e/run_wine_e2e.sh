#!/bin/sh
# Runs the update.exe end-to-end driver under 64-bit Wine on the X display
# that xvfb-run provides, and takes the screenshot the driver asks for.
# Usage (under xvfb-run): run_wine_e2e.sh WINE_RUN PREFIX DRIVER UPDATE_EXE WORK PNG
set -u
wine_run=$1 prefix=$2 driver=$3 update_exe=$4 work=$5 png=$6
markers=$work/markers
rm -rf "$work"
mkdir -p "$markers"

# The screenshot helper: when the driver shows the wanted box it creates
# shot.request and waits for shot.done.
(
  while [ ! -f "$markers/driver.ended" ]; do
    if [ -f "$markers/shot.request" ] && [ ! -f "$markers/shot.done" ]; then
      if import -window root "$png" 2>"$markers/import.log"; then
        echo "screenshot: $png"
      else
        echo "screenshot failed: $(cat "$markers/import.log")"
      fi
      touch "$markers/shot.done"
    fi
    sleep 0.2
  done
) &
helper=$!

"$wine_run" "$prefix" "$driver" "$update_exe" "$work" "$markers"
code=$?
touch "$markers/driver.ended"
wait "$helper"
# This display ends with xvfb-run: stop the prefix's Wine processes with it.
WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
exit $code
