#!/bin/sh
# Checks the shipping build of update.exe (preset win32-release): a PE32 GUI
# program that imports only kernel32, user32, advapi32 and msvcrt, at most
# 128 KiB, with the message catalogue under the German resource language, the
# version record and a manifest that asks for administrator rights.
# Usage: scripts/checks/shipping.sh [path/to/update.exe]
set -eu
cd "$(dirname "$0")/../.."
exe=${1:-build/win32-release/app/update/update.exe}
limit=131072
objdump=i686-w64-mingw32-objdump
windres=i686-w64-mingw32-windres
failures=0

fail() {
  echo "shipping: FAIL: $*"
  failures=$((failures + 1))
}

if [ ! -f "$exe" ]; then
  echo "shipping: FAIL: $exe is missing (build the win32-release preset)"
  exit 1
fi

headers=$($objdump -p "$exe")
echo "$headers" | grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' ||
  fail "not a PE32 (32-bit) image"
echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' ||
  fail "not the GUI subsystem"

imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
[ "$imports" = "advapi32.dll kernel32.dll msvcrt.dll user32.dll " ] ||
  fail "imports are: $imports"

size=$(wc -c < "$exe")
[ "$size" -le "$limit" ] || fail "size $size bytes is over $limit"

resources=$($windres -i "$exe" -O rc 2>&1) || fail "windres cannot read the resources"
# The catalogue: the stored language German (7, 1), every identifier of the
# source present.
language=$(echo "$resources" | sed -n '/STRINGTABLE/q;/^LANGUAGE/p' | tail -n 1)
[ "$language" = "LANGUAGE 7, 1" ] ||
  fail "the string table is stored under '$language', not LANGUAGE 7, 1"
for id in $(sed -n 's/^\([0-9][0-9]*\) .*/\1/p' src/update/messages.txt); do
  echo "$resources" | grep -Eq "^  $id, L?\"" || fail "string $id is missing"
done
# The version record.
for line in 'FILEVERSION 1, 0, 0, 1' 'PRODUCTVERSION 1, 0, 0, 1' \
  'VALUE "FileDescription", "Update"' 'VALUE "InternalName", "Update"' \
  'VALUE "OriginalFilename", "Update.exe"' 'VALUE "FileVersion", "1.0.0.1"' \
  'BLOCK "040904B0"' 'VALUE "Translation", 0x409, 1200'; do
  echo "$resources" | grep -Fq "$line" || fail "version record lacks: $line"
done
# The manifest.
echo "$resources" | grep -q 'RT_MANIFEST' || fail "no manifest"
echo "$resources" | grep -q 'requestedExecutionLevel level=""requireAdministrator""' ||
  fail "the manifest does not ask for requireAdministrator"

if [ "$failures" -ne 0 ]; then
  echo "shipping: $failures failure(s)"
  exit 1
fi
echo "shipping: $exe: PE32 GUI, imports $imports, $size bytes (limit $limit), resources as expected"
