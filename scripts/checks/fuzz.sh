#!/bin/sh
# Fuzzes GameInfo::Load (then Save and a second Load) for 60 seconds from
# the linux-asan build; any crash, leak, sanitizer report or failed check
# fails this script. Seeds are written fresh: the sample game.inf (through
# GameInfo::Save) and a few short files cut from it.
set -eu
cd "$(dirname "$0")/../.."
build=build/linux-asan
fuzzer=$build/tests/fuzz/game_info_fuzzer
writer=$build/tests/programs/gameinf/gameinf_sample_writer
seconds=${FUZZ_SECONDS:-60}
for program in "$fuzzer" "$writer"; do
  if [ ! -x "$program" ]; then
    echo "fuzz.sh: $program is missing; build the linux-asan preset first" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sample" "$work/corpus" "$build/fuzz-artifacts"
"$writer" "$work/sample"
sample=$work/sample/game.inf
cp "$sample" "$work/corpus/sample"
: > "$work/corpus/empty"
head -c 4 "$sample" > "$work/corpus/size-word"
head -c 1496 "$sample" > "$work/corpus/short-header"
head -c 1800 "$sample" > "$work/corpus/inside-set-table"
# The sample with other announced header sizes: 1496, 1753 and 0xFFFFFFFF.
{ printf '\330\005\000\000'; tail -c +5 "$sample"; } > "$work/corpus/size-1496"
{ printf '\331\006\000\000'; tail -c +5 "$sample"; } > "$work/corpus/size-1753"
{ printf '\377\377\377\377'; tail -c +5 "$sample"; } > "$work/corpus/size-max"

echo "fuzz.sh: fuzzing GameInfo::Load for $seconds s"
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" "$work/corpus"
