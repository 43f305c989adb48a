#!/bin/sh
# Patch apply speed against durable copies by public tools, measured in the
# same run.
#
# Builds in a temporary folder an installation and a patch for two cases:
#   (a) 4,000 files of 1 to 64 KiB in 40 folders,
#   (b) three files of 192 MiB,
# each with a game.exe of an accepted size so that validation does its work.
# For every run, fresh copies of the installation are made and the page
# cache is written back (sync, then a pause) before each timed step so that
# no step pays for the setup or for another; the order of the steps rotates
# from run to run. The timed steps are
#   apply:   copy_bench PATCH COPY (recovery + validation + all-or-nothing
#            copy, with its durability flushes)
#   cp:      cp -r PATCH/. COPY && sync
#   rsync:   rsync -r -I --delay-updates PATCH/ COPY && sync (a staged copy:
#            every file is written under a temporary name first, the nearest
#            peer of the apply)
# Prints the median of RUNS runs of each and the ratios apply / cp and
# apply / rsync (goal: apply / (cp -r && sync) <= 1.0 for both cases).
#
# Then the apply alone over 10,000 and 100,000 files of 1 KiB, so that the
# cost per file and the memory per file show: both must stay flat as the
# patch grows.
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
for n in range(4000):
    folder = "folder%02d" % (n % 40)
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
  for n in 1 2 3; do
    head -c 201326592 /dev/urandom > "$work/large/patch/data$n.pak"
    head -c 201326592 /dev/zero > "$work/large/install/data$n.pak"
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
copy_patch_sync() { cp -r "$1/." "$2" && sync; }
rsync_patch_sync() { rsync -r -I --delay-updates "$1/" "$2" && sync; }

# measure NAME: prints "apply_median cp_median rsync_median". The order of
# the timed steps rotates from run to run so that none always goes first.
measure() {
  name=$1
  base="$work/$name"
  : > "$base.apply"; : > "$base.cp"; : > "$base.rsync"
  i=0
  while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    rm -rf "$base/one" "$base/two" "$base/three"
    cp -a "$base/install" "$base/one"
    cp -a "$base/install" "$base/two"
    cp -a "$base/install" "$base/three"
    case $((i % 3)) in
      1) order="apply cp rsync" ;;
      2) order="cp rsync apply" ;;
      *) order="rsync apply cp" ;;
    esac
    for step in $order; do
      settle
      case $step in
        apply) timed "$base.apply" apply_patch "$base/patch" "$base/one" ;;
        cp) timed "$base.cp" copy_patch_sync "$base/patch" "$base/two" ;;
        rsync) timed "$base.rsync" rsync_patch_sync "$base/patch" "$base/three" ;;
      esac
    done
    # Every step must have produced the same tree.
    diff -r "$base/one" "$base/two" >/dev/null
    diff -r "$base/one" "$base/three" >/dev/null
  done
  echo "$(median < "$base.apply") $(median < "$base.cp") $(median < "$base.rsync")"
}

report() {
  label=$1
  set -- $2
  printf '%s: apply %.3f s, cp -r + sync %.3f s, rsync --delay-updates + sync %.3f s\n' \
    "$label" "$1" "$2" "$3"
  printf '  ratio apply / (cp -r + sync) = %.2f (goal <= 1.0); apply / (rsync + sync) = %.2f\n' \
    "$(echo "$1 / $2" | bc -l)" "$(echo "$1 / $3" | bc -l)"
}

# scale COUNT: the apply over COUNT files of 1 KiB in folders of 1,000;
# prints the seconds and the peak resident memory, each per file.
scale() {
  count=$1
  base="$work/scale$count"
  python3 - "$base" "$count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for side, fill in (("install", b"o"), ("patch", b"n")):
    for n in range(count):
        d = os.path.join(root, side, "folder%03d" % (n // 1000))
        os.makedirs(d, exist_ok=True)
        if side == "install" and n % 2:
            continue  # half the files are new
        with open(os.path.join(d, "file%06d.dat" % n), "wb") as f:
            f.write(fill * 1024)
PY
  settle
  t0=$(now)
  /usr/bin/time -f '%M' -o "$base.rss" "$driver" "$base/patch" "$base/install" >/dev/null
  t1=$(now)
  seconds=$(echo "$t1 - $t0" | bc -l)
  kib=$(cat "$base.rss")
  printf '  %6d files: %.3f s, %.1f us per file; peak memory %d KiB, %.2f KiB per file\n' \
    "$count" "$seconds" "$(echo "$seconds * 1000000 / $count" | bc -l)" \
    "$kib" "$(echo "$kib / $count" | bc -l)"
  rm -rf "$base"
}

echo "copy benchmark: median of $runs runs, in $work"
make_small_case
report "(a) 4,000 files of 1-64 KiB in 40 folders" "$(measure small)"
rm -rf "$work/small"
make_large_case
report "(b) three files of 192 MiB" "$(measure large)"
rm -rf "$work/large"
echo "(c) cost and memory per file as the patch grows (apply alone)"
scale 10000
scale 100000
