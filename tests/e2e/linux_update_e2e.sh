#!/bin/sh
# The Linux program `update` end to end: a registry file, an installation
# with a game.inf written by GameInfo::Save, a patch folder holding the
# program; checks what it prints, its exit code and the installation tree.
# Usage: linux_update_e2e.sh UPDATE WRITE_GAME_INF WORK_FOLDER
set -u
update=$1
writer=$2
work=$3
failures=0
accepted_size=2703360  # a game.exe size the built-in table accepts

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A fresh scenario: installation (game.inf in LANGUAGE with CLASS, game.exe of
# SIZE), patch folder with the program, registry file naming the
# installation.
setup() {
  language=$1 class=$2 size=$3
  rm -rf "$work"
  mkdir -p "$work/install" "$work/patch"
  "$writer" "$work/install" "$language" "$class" || fail "write_game_inf"
  head -c "$size" /dev/zero > "$work/install/game.exe"
  cp "$update" "$work/patch/update"
  name_in_registry "$work/install"
}

# Writes the registry file with InstallPath naming FOLDER.
name_in_registry() {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\r\n"InstallPath"="%s"\r\n' \
    "$1" > "$work/registry.reg"
}

# Every file below a folder with its checksum, in a stable order.
tree_of() {
  (cd "$1" && find . -type f -exec md5sum {} + | sort -k2)
}

# Runs the program; its output goes to $work/out, its exit code is checked.
run_update() {
  UPDATE_REGISTRY_FILE=$work/registry.reg "$@" "$work/patch/update" > "$work/out" 2>"$work/err"
  code=$?
  [ "$code" = 0 ] || fail "$scenario: exit code $code"
}

expect_output() {
  printf '%s' "$1" > "$work/expected"
  if ! cmp -s "$work/out" "$work/expected"; then
    fail "$scenario: output differs"
    echo "--- expected"; cat "$work/expected"; echo "--- got"; cat "$work/out"
  fi
}

# The English failure outcome.
expect_nothing_copied() {
  expect_output "Error
An error has occurred during the update. No files have been copied.
Please install Brenvick again and then restart the update program.
"
}

# ---------------------------------------------------------------------------
scenario="files replaced, German, a file named update below the root copied"
setup 1 BrenvickGame $accepted_size
head -c $accepted_size /dev/zero | tr '\0' n > "$work/patch/game.exe"
mkdir -p "$work/patch/Data"
printf 'new data' > "$work/patch/Data/x.dat"
printf 'not the tool' > "$work/patch/Data/update"
printf 'hidden' > "$work/patch/.hidden"
run_update
expect_output "Info
Das Update-Programm hat 3 Dateien aktualisiert.
Die Installation des Updates wurde einwandfrei ausgeführt.


"
cmp -s "$work/install/game.exe" "$work/patch/game.exe" || fail "$scenario: game.exe not replaced"
[ "$(cat "$work/install/Data/x.dat" 2>/dev/null)" = "new data" ] || fail "$scenario: Data/x.dat"
[ "$(cat "$work/install/Data/update" 2>/dev/null)" = "not the tool" ] || fail "$scenario: Data/update"
[ ! -e "$work/install/update" ] || fail "$scenario: the program copied itself"
[ ! -e "$work/install/.hidden" ] || fail "$scenario: a dot file was copied"

# ---------------------------------------------------------------------------
scenario="no registry file: English no installation"
setup 2 BrenvickGame $accepted_size
rm "$work/registry.reg"
before=$(tree_of "$work/install")
run_update
expect_output "Error
The update program couldn't find an installation of Brenvick.
Please install Brenvick and then restart the update program.
"
[ "$(tree_of "$work/install")" = "$before" ] || fail "$scenario: installation changed"

# ---------------------------------------------------------------------------
scenario="bad installation, French"
setup 2 BrenvickGame 1000
head -c $accepted_size /dev/zero | tr '\0' n > "$work/patch/game.exe"
before=$(tree_of "$work/install")
run_update
expect_output "Error
Le logiciel de mise à jour n'a pas pu trouver d'installation correcte de Brenvick.
Certains fichiers sont peut-être défectueux.
Veuillez réinstaller Brenvick puis relancer le logiciel de mise à jour.
"
[ "$(tree_of "$work/install")" = "$before" ] || fail "$scenario: installation changed"

# ---------------------------------------------------------------------------
scenario="nothing to copy, language 7 falls back to English"
setup 7 BrenvickGame $accepted_size
run_update
expect_nothing_copied

# ---------------------------------------------------------------------------
scenario="registry names the patch folder: nothing copied, nothing changed"
setup 0 BrenvickGame $accepted_size
head -c $accepted_size /dev/zero | tr '\0' n > "$work/patch/game.exe"
printf 'new data' > "$work/patch/x.dat"
"$writer" "$work/patch" 0 BrenvickGame || fail "write_game_inf"
name_in_registry "$work/patch"
before=$(tree_of "$work/patch")
run_update
expect_nothing_copied
[ "$(tree_of "$work/patch")" = "$before" ] || fail "$scenario: patch folder changed"

# ---------------------------------------------------------------------------
scenario="installation inside the patch folder: nothing copied into itself"
setup 0 BrenvickGame $accepted_size
head -c $accepted_size /dev/zero | tr '\0' n > "$work/patch/game.exe"
mv "$work/install" "$work/patch/Brenvick"
name_in_registry "$work/patch/Brenvick"
before=$(tree_of "$work/patch")
run_update
expect_nothing_copied
[ "$(tree_of "$work/patch")" = "$before" ] || fail "$scenario: folders changed"

# ---------------------------------------------------------------------------
# The game's window: an X11 client whose WM_CLASS names the game's class, on
# a private X server.
if command -v xvfb-run >/dev/null 2>&1 && command -v xclock >/dev/null 2>&1; then
  scenario="game running (X11 window of the game's class)"
  setup 1 BrenvickGame $accepted_size
  head -c $accepted_size /dev/zero | tr '\0' n > "$work/patch/game.exe"
  before=$(tree_of "$work/install")
  cat > "$work/with_game.sh" <<EOF
xclock -name BrenvickGame >/dev/null 2>&1 &
game=\$!
for i in 1 2 3 4 5 6 7 8 9 10; do
  xprop -name xclock >/dev/null 2>&1 && break
  sleep 0.5
done
UPDATE_REGISTRY_FILE="$work/registry.reg" "$work/patch/update" > "$work/out" 2>"$work/err"
code=\$?
kill \$game
exit \$code
EOF
  xvfb-run -a sh "$work/with_game.sh"
  code=$?
  [ "$code" = 0 ] || fail "$scenario: exit code $code"
  expect_output "Error
Sie müssen Brenvick beenden bevor Sie das Update-Programm starten.
Bitte beenden Sie jetzt Brenvick und starten Sie danach das Update-Programm erneut.
"
  [ "$(tree_of "$work/install")" = "$before" ] || fail "$scenario: installation changed"
else
  echo "note: xvfb-run or xclock missing, game window scenario not run"
fi

rm -rf "$work"
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all scenarios passed"
