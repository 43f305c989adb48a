#!/bin/sh
# Installs what is missing, builds every preset and runs every test.
# This is the command CI runs (.ci/run) and the one a newcomer runs.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

for preset in linux linux-asan win64 win32-release; do
  echo "=== configure and build: $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

for preset in linux linux-asan win64; do
  echo "=== test: $preset"
  ctest --preset "$preset" -j2
done

# Extra checks on the builds (shipping executable, fuzzing) live in their
# own scripts so that each can also be run alone.
for check in scripts/checks/*.sh; do
  [ -f "$check" ] || continue
  echo "=== check: $check"
  sh "$check"
done
echo "=== all builds and tests passed"
