#!/bin/sh
# Runs the patch run on a built-in sample, with the Linux build of `update`:
# a sample installation with its game.inf and its registry file, a sample
# patch folder holding the program, the run, the message it shows, and the
# installation tree before and after.
#
# Builds the `linux` preset first when it is not built yet. The sample lives
# in build/demo and is made afresh on every run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

if [ ! -x build/linux/app/update/update ] ||
   [ ! -x build/linux/tests/programs/write_game_inf/write_game_inf ]; then
  echo "== building the linux preset"
  ./scripts/install-deps.sh
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target update write_game_inf
fi

demo=$root/build/demo
install=$demo/Brenvick
patch=$demo/Patch
rm -rf "$demo"
mkdir -p "$install/Data" "$patch/Data" "$patch/Maps"

# The installation: game.inf (German), a game.exe of a size the built-in table
# knows, one data file.
build/linux/tests/programs/write_game_inf/write_game_inf "$install" 1 BrenvickMainWindow
head -c 2703360 /dev/zero > "$install/game.exe"
printf 'old data\n' > "$install/Data/x.dat"

# The registry file, as `reg export` writes it, naming the installation.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\r\n"InstallPath"="%s"\r\n' \
  "$install" > "$demo/registry.reg"

# The patch: the program itself, a new game.exe, a changed and a new file.
cp build/linux/app/update/update "$patch/update"
head -c 2703360 /dev/zero | tr '\0' 'N' > "$patch/game.exe"
printf 'new data\n' > "$patch/Data/x.dat"
printf 'a new map\n' > "$patch/Maps/harbour.map"

# Every file with its size and the start of its MD5 sum, so that a replaced
# file shows even when its size stays the same.
show_tree() {
  (cd "$1" && find . -type f | sed 's|^\./||' | sort | while read -r file; do
    sum=$(md5sum "$file" | cut -c1-8)
    printf '  %-20s %9s bytes  md5 %s\n' "$file" "$(wc -c < "$file")" "$sum"
  done)
}

echo "== registry file $demo/registry.reg"
cat "$demo/registry.reg" | tr -d '\r' | sed 's/^/  /'
echo "== patch folder $patch"
show_tree "$patch"
echo "== installation before"
show_tree "$install"
echo "== running: UPDATE_REGISTRY_FILE=$demo/registry.reg $patch/update"
echo "-- message box (caption, then text) --"
set +e
UPDATE_REGISTRY_FILE=$demo/registry.reg "$patch/update"
code=$?
set -e
echo "-- exit code $code --"
echo "== installation after"
show_tree "$install"
