#!/bin/sh
# Patch apply speed against cp -r, measured in the same run.
#
# Builds in a temporary folder an installation and a patch for two cases:
#   (a) 5,000 files of 1 to 64 KiB in 50 folders,
#   (b) four files of 256 MiB,
# each with a game.exe of an accepted size so that validation does its work.
# For every run, fresh copies of the installation are made and the page
# cache is written back (sync, then a pause) before each timed step so that
# no step pays for the setup or for another; the order of the steps rotates
# from run to run. The timed steps are
#   apply:  copy_bench PATCH COPY1 (recovery + validation + all-or-nothing
#           copy, with its per-phase durability flushes)
#   cp:     cp -r PATCH/. COPY2
# Prints the median of RUNS runs of each and the ratio apply / cp (goals:
# (a) <= 1.2, (b) <= 1.05). For reference it also prints the ratio against
# "cp -r followed by sync", which pays for durability as the apply does.
#
# Usage: bench/copy.sh [RUNS]    (default 5; needs the linux preset built)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
driver=build/linux/tests/programs/copy_bench/copy_bench
if [ ! -x "$driver" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target copy_bench >/dev/null
fi
driver=$(pwd)/$driver

work=$(mktemp -d "${TMPDIR:-/tmp}/copy-bench.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

now() { date +%s.%N; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# make_case NAME: fills $work/NAME/install and $work/NAME/patch.
make_small_case() {
  python3 - "$work/small" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(1)
for side in ("install", "patch"):
    os.makedirs(os.path.join(root, side), exist_ok=True)
with open(os.path.join(root, "install", "game.exe"), "wb") as f:
    f.write(b"g" * 2703360)
with open(os.path.join(root, "patch", "game.exe"), "wb") as f:
    f.write(b"G" * 2800000)
for n in range(5000):
    folder = "folder%02d" % (n % 50)
    size = rng.randint(1024, 65536)
    for side, fill in (("install", b"o"), ("patch", b"n")):
        d = os.path.join(root, side, folder)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "file%04d.dat" % n), "wb") as f:
            f.write(fill * size)
PY
}

make_large_case() {
  mkdir -p "$work/large/install" "$work/large/patch"
  head -c 2703360 /dev/zero > "$work/large/install/game.exe"
  head -c 2800000 /dev/zero | tr '\0' 'G' > "$work/large/patch/game.exe"
  for n in 1 2 3 4; do
    head -c 268435456 /dev/urandom > "$work/large/patch/data$n.pak"
    head -c 268435456 /dev/zero > "$work/large/install/data$n.pak"
  done
}

# settle: writes back the page cache and lets the disk finish its own
# background work (ext4 discards after the deletions) before a timed step.
settle() { sync; sleep 2; }

# timed FILE COMMAND...: appends the seconds COMMAND took to FILE.
timed() {
  file=$1
  shift
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$file"
}

apply_patch() { "$driver" "$1" "$2"; }
copy_patch() { cp -r "$1/." "$2"; }
copy_patch_sync() { cp -r "$1/." "$2" && sync; }

# measure NAME: prints "apply_median cp_median cpsync_median". The order of
# the timed steps rotates from run to run so that none always goes first.
measure() {
  name=$1
  base="$work/$name"
  : > "$base.apply"; : > "$base.cp"; : > "$base.cpsync"
  i=0
  while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    rm -rf "$base/one" "$base/two" "$base/three"
    cp -a "$base/install" "$base/one"
    cp -a "$base/install" "$base/two"
    cp -a "$base/install" "$base/three"
    case $((i % 3)) in
      1) order="apply cp cpsync" ;;
      2) order="cp cpsync apply" ;;
      *) order="cpsync apply cp" ;;
    esac
    for step in $order; do
      settle
      case $step in
        apply) timed "$base.apply" apply_patch "$base/patch" "$base/one" ;;
        cp) timed "$base.cp" copy_patch "$base/patch" "$base/two" ;;
        cpsync) timed "$base.cpsync" copy_patch_sync "$base/patch" "$base/three" ;;
      esac
    done
    # Both sides must have produced the same tree.
    diff -r "$base/one" "$base/two" >/dev/null
  done
  echo "$(median < "$base.apply") $(median < "$base.cp") $(median < "$base.cpsync")"
}

report() {
  label=$1 goal=$2
  set -- $3
  printf '%s: apply %.3f s, cp -r %.3f s, cp -r + sync %.3f s\n' \
    "$label" "$1" "$2" "$3"
  printf '  ratio apply / cp -r = %.2f (goal <= %s); apply / (cp -r + sync) = %.2f\n' \
    "$(echo "$1 / $2" | bc -l)" "$goal" "$(echo "$1 / $3" | bc -l)"
}

echo "copy benchmark: median of $runs runs, in $work"
make_small_case
report "(a) 5,000 files of 1-64 KiB in 50 folders" 1.2 "$(measure small)"
rm -rf "$work/small"
make_large_case
report "(b) four files of 256 MiB" 1.05 "$(measure large)"
