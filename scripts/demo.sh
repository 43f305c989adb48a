#!/bin/sh
# The vendor's flow and the player's run on built-in samples, with the Linux
# builds of `gameinf` and `update`:
#   1. two sample builds of the game (1.0, which players have, and 1.1);
#   2. gameinf make-patch: the patch folder from the two builds;
#   3. gameinf build: game.inf of a test installation of 1.0, from the
#      example definition examples/brenvick.ini;
#   4. gameinf check: what the patch run would do there, changing nothing;
#   5. the player's run of the patch's updater, its message, and the
#      installation before and after.
#
# Builds the `linux` preset first when it is not built yet. Everything lives
# in build/demo and is made afresh on every run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
bin=build/linux
gameinf=$root/$bin/tools/gameinf/gameinf
game_stand_in=$root/$bin/tests/programs/exit_with/exit_with

if [ ! -x "$bin/app/update/update" ] || [ ! -x "$gameinf" ] ||
   [ ! -x "$game_stand_in" ]; then
  echo "== building the linux preset"
  ./scripts/install-deps.sh
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target update gameinf exit_with
fi

demo=$root/build/demo
old=$demo/Brenvick-1.0
new=$demo/Brenvick-1.1
install=$demo/Brenvick
patch=$demo/Patch-1.1
rm -rf "$demo"
mkdir -p "$demo"

# A sample build: the game (a stand-in that answers the version questions
# from exit_with.txt beside it, padded to a game.exe size the patch run
# knows), its German language file, a readme and data.
make_build() {
  dir=$1 version=$2 minor=$3
  mkdir -p "$dir/Data" "$dir/Saves"
  cp "$game_stand_in" "$dir/game.exe"
  printf 'Brenvick %s' "$version" >> "$dir/game.exe"
  truncate -s 2703360 "$dir/game.exe"
  printf -- '-GETMAJORVER 1\n-GETMINORVER %s\n-GETBUILDVER 0\n' "$minor" \
    > "$dir/exit_with.txt"
  printf '\001\000' > "$dir/Data/language.def"
  printf 'Brenvick %s: read me\n' "$version" > "$dir/readme.txt"
  printf 'castle\n' > "$dir/Data/castle.dat"
}
make_build "$old" 1.0 0
make_build "$new" 1.1 1
printf 'old data\n' > "$old/Data/x.dat"
printf 'new data\n' > "$new/Data/x.dat"
mkdir -p "$new/Maps"
printf 'a new map\n' > "$new/Maps/harbour.map"
printf 'notes of the build\n' > "$new/.buildinfo"

# Every file with its size and the start of its MD5 sum, so that a replaced
# file shows even when its size stays the same.
show_tree() {
  (cd "$1" && find . -type f | sed 's|^\./||' | sort | while read -r file; do
    sum=$(md5sum "$file" | cut -c1-8)
    printf '  %-20s %9s bytes  md5 %s\n' "$file" "$(wc -c < "$file")" "$sum"
  done)
}

# Runs a step, showing the command line (paths shortened to build/demo).
step() {
  echo "\$ $*" | sed "s|$root/||g"
  set +e
  "$@" 2>&1 | sed "s|$root/||g; s|^|  |"
  set -e
}

echo "== 1. two builds: $old and $new"
show_tree "$new"

echo
echo "== 2. the patch folder from the two builds"
step "$gameinf" make-patch "$old" "$new" "$patch"

echo
echo "== 3. a test installation of 1.0 and its game.inf, from examples/brenvick.ini"
cp -r "$old" "$install"
# The registry file, as \`reg export\` writes it, naming the installation.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\r\n"InstallPath"="%s"\r\n' \
  "$install" > "$demo/registry.reg"
export UPDATE_REGISTRY_FILE="$demo/registry.reg"
step "$gameinf" build "$root/examples/brenvick.ini" "$install"
"$gameinf" show "$install" | sed -n '1,5p' | sed 's/^/  /'

echo
echo "== 4. the patch checked against it (nothing changes)"
step "$gameinf" check "$patch" "$install"

echo
echo "== 5. the player's run: UPDATE_REGISTRY_FILE=$demo/registry.reg $patch/update" |
  sed "s|$root/||g"
echo "== installation before"
show_tree "$install"
echo "-- message box (caption, then text) --"
set +e
"$patch/update"
code=$?
set -e
echo "-- exit code $code --"
echo "== installation after"
show_tree "$install"
