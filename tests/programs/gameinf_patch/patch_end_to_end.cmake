# gameinf make-patch and gameinf check end to end, on two sample builds of
# the game, with the example definition built into a test installation.
# Natively the player's run (the Linux update) follows and must do what
# check said it would. EMULATOR (may be empty) runs Windows programs.
# Variables: EMULATOR, TOOL, UPDATE, GAME, EXAMPLE, WORK.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include(${CMAKE_CURRENT_LIST_DIR}/../run_checks.cmake)

set(accepted 2703360)  # a game.exe size that the built-in table knows

# A sample build of the game in DIR: the game stand-in as game.exe, marked
# with VERSION and padded to a size the patch run knows, answering the
# version queries with MAJOR.MINOR.0; German as its language.
function(make_build dir version major minor)
  file(MAKE_DIRECTORY "${dir}/Data" "${dir}/Saves")
  file(COPY_FILE "${GAME}" "${dir}/game.exe")
  file(APPEND "${dir}/game.exe" "build ${version}")
  file(SIZE "${dir}/game.exe" size)
  if(size GREATER accepted)
    message(FATAL_ERROR "the game stand-in (${size} bytes) is larger than "
            "the game.exe size the patch run knows (${accepted})")
  endif()
  execute_process(COMMAND truncate -s ${accepted} "${dir}/game.exe")
  file(CHMOD "${dir}/game.exe" PERMISSIONS OWNER_READ OWNER_WRITE
       OWNER_EXECUTE)
  file(WRITE "${dir}/exit_with.txt"
       "-GETMAJORVER ${major}\n-GETMINORVER ${minor}\n-GETBUILDVER 0\n")
  execute_process(COMMAND printf "\\001\\000"
                  OUTPUT_FILE "${dir}/Data/language.def")
  file(WRITE "${dir}/readme.txt" "Brenvick ${version}\n")
  file(WRITE "${dir}/Data/same.dat" "unchanged\n")
endfunction()

# Every file and folder below DIR with the SHA-1 of each file.
function(tree_of dir out_var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(tree "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${dir}/${entry}")
      string(APPEND tree "${entry}/\n")
    else()
      file(SHA1 "${dir}/${entry}" sum)
      string(APPEND tree "${entry} ${sum}\n")
    endif()
  endforeach()
  set(${out_var} "${tree}" PARENT_SCOPE)
endfunction()

# ---- two builds -------------------------------------------------------------
set(old "${WORK}/build-1.0")
set(new "${WORK}/build-1.1")
make_build("${old}" 1.0 1 0)
make_build("${new}" 1.1 1 1)
file(WRITE "${old}/Data/x.dat" "old data\n")
file(WRITE "${new}/Data/x.dat" "new data\n")
file(WRITE "${old}/Data/gone.dat" "dropped in 1.1\n")
file(WRITE "${old}/Saves/slot1.sav" "the developer's save\n")
file(WRITE "${new}/Saves/slot1.sav" "another save\n")
file(WRITE "${old}/Docs" "a file in 1.0\n")
file(MAKE_DIRECTORY "${new}/Docs" "${new}/Empty" "${new}/.git" "${new}/Tools")
file(WRITE "${new}/Docs/manual.txt" "a folder in 1.1\n")
file(WRITE "${new}/.git/HEAD" "ref\n")
file(WRITE "${new}/Maps/harbour.map" "a new map\n")
file(WRITE "${new}/Thumbs.db" "thumbnails\n")
file(WRITE "${new}/Tools/update.exe" "an old updater\n")
file(COPY_FILE "${UPDATE}" "${new}/update-old.exe")

# ---- make-patch -------------------------------------------------------------
set(patch "${WORK}/Patch")
run(0 out err "${TOOL}" make-patch --updater "${UPDATE}" "${old}" "${new}"
    "${patch}")
expect_lines_begin_with("${err}" "gameinf make-patch: warning: ")
# Each warning once: what a patch cannot do or should probably not hold.
foreach(warning
    "left out NEW\\.git\\: the patch run skips names that begin with '.'"
    "left out NEW\\Tools\\update.exe: the patch run never copies anything called update.exe"
    "left out NEW\\Docs\\: a folder where OLD has a file"
    "OLD\\Data\\gone.dat is not in NEW: a patch cannot delete it"
    "NEW\\Saves\\slot1.sav changes a file under Saves\\, a folder the game writes at run time"
    "NEW\\Thumbs.db: a thumbnail cache"
    "NEW\\update-old.exe is a copy of the updater under another name")
  expect_once("${err}" "${warning}")
endforeach()
string(REGEX MATCHALL "warning: " lines "${err}")
list(LENGTH lines count)
if(NOT count EQUAL 7)
  message(FATAL_ERROR "make-patch: ${count} warnings, 7 expected:\n${err}")
endif()
expect_in("${out}" "  changed Data\\x.dat, 9 bytes\n")
expect_in("${out}" "  new     Maps\\harbour.map, 10 bytes\n")
expect_in("${out}" "  folder  Empty\\\n")
expect_in("${out}" "made ${patch}: 8 files (3 new, 5 changed)")
expect_in("${out}" "3 new folders, plus the updater; 2 unchanged; 7 warnings")
# The patch holds exactly the new and changed files, the new folders and the
# updater (as update.exe when its name ends in .exe).
get_filename_component(updaterName "${UPDATE}" NAME)
if(updaterName MATCHES "\\.exe$")
  set(updaterName update.exe)
endif()
tree_of("${patch}" patchTree)
foreach(entry "Data/" "Data/x.dat" "Empty/" "Maps/" "Maps/harbour.map"
        "Saves/" "Saves/slot1.sav" "Thumbs.db" "Tools/" "exit_with.txt"
        "game.exe" "readme.txt" "update-old.exe" "${updaterName}")
  expect_in("\n${patchTree}" "\n${entry}")
endforeach()
string(REGEX MATCHALL "\n" patchLines "${patchTree}")
list(LENGTH patchLines patchCount)
if(NOT patchCount EQUAL 14)
  message(FATAL_ERROR "the patch holds other entries:\n${patchTree}")
endif()
file(SHA1 "${new}/Data/x.dat" newSum)
file(SHA1 "${patch}/Data/x.dat" patchSum)
if(NOT newSum STREQUAL patchSum)
  message(FATAL_ERROR "Data/x.dat is not NEW's")
endif()

# A PATCHDIR that is not empty, or lies inside a build, is refused; usage
# errors exit 2; --strict turns the warnings into exit 3; without --updater
# the build tree's own updater goes in.
run(1 out err "${TOOL}" make-patch --updater "${UPDATE}" "${old}" "${new}"
    "${patch}")
expect_in("${err}" "is not an empty folder")
run(1 out err "${TOOL}" make-patch --updater "${UPDATE}" "${old}" "${new}"
    "${new}/Patch")
expect_in("${err}" "lies inside OLD or NEW")
run(2 out err "${TOOL}" make-patch "${old}" "${new}")
run(3 out err "${TOOL}" make-patch --strict --updater "${UPDATE}" "${old}"
    "${new}" "${WORK}/Patch-strict")
run(0 out err "${TOOL}" make-patch "${old}" "${new}" "${WORK}/Patch-default")
if(NOT EXISTS "${WORK}/Patch-default/${updaterName}")
  message(FATAL_ERROR "no ${updaterName} from the build tree:\n${out}")
endif()

# ---- a test installation of 1.0 with its game.inf ---------------------------
set(install "${WORK}/Brenvick")
file(COPY "${old}/" DESTINATION "${install}")
run(0 out err "${TOOL}" build --strict "${EXAMPLE}" "${install}")
expect_in("${out}" "version 1.0.0, language 1 (German), 2 sets, 2 links, 0 warnings")

# ---- check ------------------------------------------------------------------
tree_of("${install}" before)
run(0 out err "${TOOL}" check "${patch}" "${install}")
expect_in("${out}" "game.inf:     version 1.0.0, language German (wLanguage 1)\n")
expect_in("${out}" "outcome:      files-replaced: the patch would apply\n")
expect_in("${out}" "the player would see (Info):\n  Das Update-Programm hat 8 Dateien aktualisiert.\n  Die Installation des Updates wurde einwandfrei ausgeführt.\n")
expect_in("${out}" "would replace:\n")
expect_in("${out}" "  Data\\x.dat, 9 bytes\n")
expect_in("${out}" "would add:\n")
expect_in("${out}" "  Maps\\harbour.map, 10 bytes\n")
expect_in("${out}" "would create folders:\n")
expect_in("${out}" "to stage:     ")
expect_in("${out}" "free space:   ")
foreach(warning
    "Thumbs.db: a thumbnail cache"
    "update-old.exe is a copy of the updater under another name"
    "Saves\\slot1.sav would replace a file under Saves\\, a folder the game writes at run time")
  expect_once("${err}" "${warning}")
endforeach()
expect_lines_begin_with("${err}" "gameinf check: warning: ")
# Nothing changed in the installation: no journal, no work folder.
tree_of("${install}" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "check changed the installation:\n${before}\n---\n${after}")
endif()
run(3 out err "${TOOL}" check --strict "${patch}" "${install}")

# The same as one JSON object.
run(0 json err "${TOOL}" check --json "${patch}" "${install}")
find_program(PYTHON3 python3)
if(PYTHON3)
  file(WRITE "${WORK}/check.json" "${json}")
  execute_process(
    COMMAND "${PYTHON3}" -c
      "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); assert d['applies'] and d['outcome']=='files-replaced' and d['filesReplaced']==8 and d['message']['caption']=='Info' and d['message']['text'].startswith('Das Update-Programm hat 8 Dateien') and d['gameInfo']['language']=='German' and sorted(f['path'] for f in d['replace'])==['Data\\\\x.dat','Saves\\\\slot1.sav','exit_with.txt','game.exe','readme.txt'] and len(d['add'])==3 and sorted(d['folders'])==['Empty','Maps','Tools'] and len(d['warnings'])==3 and d['refusal']=='none', d"
      "${WORK}/check.json"
    RESULT_VARIABLE code ERROR_VARIABLE pyerr)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "check --json is not the expected object: ${pyerr}\n${json}")
  endif()
endif()

# The outcomes that stop the run, each with the player's message and exit 1.
set(other "${WORK}/Other")
file(MAKE_DIRECTORY "${other}")
run(1 out err "${TOOL}" check "${patch}" "${other}")
expect_in("${out}" "outcome:      no-installation: the patch would NOT apply\n")
expect_in("${out}" "  The update program couldn't find an installation of Brenvick.\n")
file(COPY "${install}/" DESTINATION "${other}")
file(WRITE "${other}/game.exe" "a game.exe of another size")
run(1 out err "${TOOL}" check "${patch}" "${other}")
expect_in("${out}" "outcome:      bad-installation: the patch would NOT apply\n")
expect_in("${out}" "why: the installation's game.exe is 26 bytes; this patch is for one of 2703360, 2699264 bytes")
expect_in("${out}" "Eventuell sind Dateien beschädigt.")
file(COPY_FILE "${install}/game.exe" "${other}/game.exe")
file(MAKE_DIRECTORY "${other}/Thumbs.db")
run(1 out err "${TOOL}" check "${patch}" "${other}")
expect_in("${out}" "outcome:      nothing-copied: the patch would NOT apply\n")
expect_in("${out}" "why: the copy would be refused (conflict)")
expect_in("${out}" "Thumbs.db")
file(REMOVE_RECURSE "${other}/Thumbs.db")
file(WRITE "${other}/.update-journal" "UPDATE-JOURNAL 1\n")
run(1 out err "${TOOL}" check "${patch}" "${other}")
expect_in("${out}" "why: the copy would be refused (busy)")
# Usage errors exit 2.
run(2 out err "${TOOL}" check "${patch}")
run(2 out err "${TOOL}" check "${WORK}/no-such-patch" "${install}")
run(0 out err "${TOOL}" check --help)
expect_in("${out}" "exit codes: 0 the patch would apply")

# ---- the player's run (the Linux program) ------------------------------------
if(NOT EMULATOR)
  file(WRITE "${WORK}/registry.reg"
       "Windows Registry Editor Version 5.00\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\n"
       "\"InstallPath\"=\"${install}\"\n")
  set(ENV{UPDATE_REGISTRY_FILE} "${WORK}/registry.reg")
  run(0 out err "${patch}/update")
  # The message check predicted, and the files it listed, in place.
  expect_in("${out}" "Info\nDas Update-Programm hat 8 Dateien aktualisiert.\n")
  foreach(file "Data/x.dat" "Maps/harbour.map" "Saves/slot1.sav" "game.exe")
    file(SHA1 "${new}/${file}" want)
    file(SHA1 "${install}/${file}" got)
    if(NOT want STREQUAL got)
      message(FATAL_ERROR "${file} was not replaced by the patch's")
    endif()
  endforeach()
  if(EXISTS "${install}/update")
    message(FATAL_ERROR "the updater copied itself into the game")
  endif()
  # The new game answers 1.1.0 to a new build of game.inf.
  run(0 out err "${TOOL}" build "${EXAMPLE}" "${install}")
  expect_in("${out}" "version 1.1.0")
endif()
file(REMOVE_RECURSE "${WORK}")
