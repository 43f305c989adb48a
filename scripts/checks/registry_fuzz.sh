#!/bin/sh
# Fuzzes the registry export file's reader and writer (read, query, rewrite,
# delete with rewrite; all in memory) for 30 seconds from the linux-asan
# build; a crash, leak, sanitizer report or failed check fails this script.
# Seeds: the export forms the program reads.
set -eu
cd "$(dirname "$0")/../.."
build=build/linux-asan
fuzzer=$build/tests/fuzz/reg_file_fuzzer
seconds=${FUZZ_SECONDS:-30}
if [ ! -x "$fuzzer" ]; then
  echo "registry_fuzz.sh: $fuzzer is missing; build the linux-asan preset first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/fuzz-artifacts"
key='[HKEY_LOCAL_MACHINE\SOFTWARE\Quorvath Software\Brenvick 1.0]'
printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n"InstallPath"="C:\\\\Games"\r\n' "$key" > "$work/corpus/utf8"
printf 'REGEDIT4\n\n%s\n"InstallPath"=hex(2):43,3a,00\n@="x"\n"N"=dword:00000001\n' "$key" > "$work/corpus/regedit4"
printf 'Windows Registry Editor Version 5.00\n[HKLM\\SOFTWARE\\WOW6432Node\\Quorvath Software\\Brenvick 1.0]\n"InstallPath"=hex(2):41,00,\\\n  00,00\n[-HKLM\\SOFTWARE\\X]\n"a"=-\n' > "$work/corpus/wow"
printf 'Windows Registry Editor Version 5.00\n\n%s\n"Data"=hex:%s00\n' "$key" "$(printf '%.0s5a,' $(seq 60))" > "$work/corpus/long-hex"
{ printf '\377\376'; printf 'Windows Registry Editor Version 5.00\r\n%s\r\n"InstallPath"=str(2):"a\\"b"\r\n' "$key" | sed 's/./&\x00/g'; } > "$work/corpus/utf16"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$build/fuzz-artifacts/registry-" "$work/corpus" 2>"$work/log" || {
  tail -40 "$work/log"
  echo "registry_fuzz.sh: the fuzzer found a fault (see $build/fuzz-artifacts)"
  exit 1
}
grep -E '^(#[0-9]+ +DONE|Done)' "$work/log" | tail -1 || true
echo "registry_fuzz.sh: no fault in $seconds s"
