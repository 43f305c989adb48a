#!/bin/sh
# Speed of the builder's set scan against find(1) over the same tree.
#
# Builds a tree of 20,000 files in 500 folders, then times
#   gameinf build DEFINITION TREE        (1, 12 and 100 sets)
#   find TREE -type f -printf '%s\n'     (the reference: every file's size)
# each the best of several runs with a warm cache, and prints the ratio.
# Goal: at most 2.0, and no growth with the number of sets.
#
# Usage: bench/scan/run.sh [GAMEINF]   (default: build/linux/tools/gameinf/gameinf)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
gameinf=${1:-$root/build/linux/tools/gameinf/gameinf}
runs=${RUNS:-5}
[ -x "$gameinf" ] || { echo "no gameinf at $gameinf (build the linux preset)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree

python3 - "$tree" "$work" <<'PY'
import os, sys
tree, work = sys.argv[1], sys.argv[2]
# 25 top folders of 19 subfolders each: 25 + 475 = 500 folders, 40 files each.
names = ["save", "maps", "cache", "data", "sound", "video", "docs", "bin"]
folders = []
for t in range(25):
    top = os.path.join(tree, "%s%02d" % (names[t % len(names)], t))
    folders.append(top)
    for s in range(19):
        folders.append(os.path.join(top, names[s % len(names)] if s < len(names) else "sub%02d" % s))
count = 0
for f, folder in enumerate(folders):
    os.makedirs(folder, exist_ok=True)
    for i in range(40):
        ext = [".dat", ".txt", ".map", ".wav", ".zip", ".bak"][i % 6]
        name = "readme.txt" if i == 0 else "file%03d%s" % (i, ext)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(b"x" * ((f * 40 + i) % 4096))
        count += 1
exclusions = ["save@@readme.txt", "maps", "cache@@x.dat", "@@file001.dat",
              "sound@video", "docs@@file002.txt@file003.map", "", "bin@data",
              "sub03@@readme.txt", "save@maps@cache", "@@file010.wav",
              "data@@file011.bak"]
for sets in (1, 12, 100):
    with open(os.path.join(work, "sets%d.ini" % sets), "w") as out:
        out.write("[Description]\nSets=%d\nGameExe=game.exe\n" % sets)
        for i in range(sets):
            out.write("[Set%02d]\nExlude=%s\n" % (i + 1, exclusions[i % len(exclusions)]))
print("tree: %d files in %d folders" % (count, len(folders)))
PY

# Best wall time of $runs runs of a command, in seconds.
best() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1]); command = sys.argv[2:]
best = None
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print("%.4f" % best)
PY
}

find "$tree" -type f -printf '%s\n' >/dev/null  # warm the cache
reference=$(best find "$tree" -type f -printf '%s\n')
echo "find: ${reference}s"
for sets in 1 12 100; do
  rm -f "$tree/game.inf"
  took=$(best "$gameinf" build "$work/sets$sets.ini" "$tree")
  ratio=$(python3 -c "print('%.2f' % ($took / $reference))")
  echo "sets $sets: gameinf build ${took}s, ratio $ratio (goal <= 2.0)"
done
