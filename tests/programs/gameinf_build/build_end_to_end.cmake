# Runs `gameinf build` and checks its exit codes, its findings and the
# game.inf it writes. EMULATOR (may be empty) runs Windows programs.
# Variables: EMULATOR, TOOL, GAME, WORK.
file(REMOVE_RECURSE "${WORK}")
set(install "${WORK}/install")
file(MAKE_DIRECTORY "${install}/bin" "${install}/lang")

include(${CMAKE_CURRENT_LIST_DIR}/../run_checks.cmake)

# `run` for gameinf build: the line that says it is still waiting for the
# game (after 3 s, which a slow machine may reach) is progress, not a
# finding, and is left out of what the checks see.
macro(run_build expected_code output_var error_var)
  run(${expected_code} ${output_var} ${error_var} ${ARGN})
  string(REGEX REPLACE "gameinf build: waiting for [^\n]*\n" ""
         ${error_var} "${${error_var}}")
endmacro()

# The installation: the game stand-in answering 3, 14 and 159, a language
# file of the bytes 1 and 0 (German), and some data.
file(COPY_FILE "${GAME}" "${install}/bin/game.exe")
file(CHMOD "${install}/bin/game.exe" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE)
file(WRITE "${install}/bin/exit_with.txt"
     "-GETMAJORVER 3\n-GETMINORVER 14\n-GETBUILDVER 159\n")
execute_process(COMMAND printf "\\001\\000"
                OUTPUT_FILE "${install}/lang/lang.def")
file(WRITE "${WORK}/definition.ini"
     "[Description]\nSets=2\nLinks=1\nVersion=1.0\nGameExe=game.exe\n"
     "GameClass=BrenvickWnd\nRelDir=bin\nLangDir=lang\nLangDef=lang.def\n"
     "Demo=0\n[Set01]\nExlude=bin@@readme.txt@x.dat\n[Set02]\nExlude=\n"
     "[L01]\nTyp=44\nName=Play\n")

# The registry of the Linux build is a file of our own here; under Wine the
# test prefix's registry, through Wine's reg.exe (the 32-bit view that the
# game's installer writes).
set(registry "${WORK}/registry.reg")
if(NOT EMULATOR)
  set(ENV{UPDATE_REGISTRY_FILE} "${registry}")
  file(WRITE "${registry}"
       "Windows Registry Editor Version 5.00\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\1.0]\n"
       "\"Patch\"=\"1\"\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\n"
       "\"InstallPath\"=\"C:\\\\Games\\\\Brenvick\"\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Other]\n"
       "\"Keep\"=\"1\"\n")
else()
  foreach(key "1.0;Patch;1" "Brenvick 1.0;InstallPath;C:\\Games\\Brenvick")
    list(GET key 0 name)
    list(GET key 1 value)
    list(GET key 2 data)
    run(0 out err reg add "HKLM\\SOFTWARE\\Quorvath Software\\${name}"
        /v "${value}" /d "${data}" /f /reg:32)
  endforeach()
endif()

# A good definition builds and exits 0, even under --strict once the key
# it deletes is gone; show gives the fields back.
run_build(0 out err "${TOOL}" build "${WORK}/definition.ini" "${install}")
expect_in("${out}" "wrote game.inf")
expect_in("${out}" "version 3.14.159")
file(READ "${install}/game.inf" cleanBuild HEX)
# Its one finding: the key of version 1.0 that it deleted.
expect_once("${err}" "deleted the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\1.0 (the key named by Version=)")
expect_lines_begin_with("${err}" "gameinf build: warning: ")
run_build(0 out err "${TOOL}" build --strict "${WORK}/definition.ini" "${install}")
if(NOT err STREQUAL "")
  message(FATAL_ERROR "a clean definition gave findings:\n${err}")
endif()
run(0 out err "${TOOL}" show "${install}")
expect_in("${out}" "game version: 3.14.159\n")
expect_in("${out}" "dwMajorVer: 3\n")
expect_in("${out}" "dwMinorVer: 14\n")
expect_in("${out}" "dwBuildVer: 159\n")
expect_in("${out}" "wLanguage: 1\n")
expect_in("${out}" "bFlags: 3\n")
expect_in("${out}" "pSets[0].wFileExclude: 5\n")
expect_in("${out}" "pLinkInfo[0].bType: 44\n")
if(NOT EMULATOR)
  # The version's own key is gone, its neighbour stays.
  file(READ "${registry}" keys)
  string(FIND "${keys}" "Quorvath Software\\1.0]" deleted)
  if(NOT deleted EQUAL -1)
    message(FATAL_ERROR "key of version 1.0 not deleted:\n${keys}")
  endif()
  expect_in("${keys}" "Quorvath Software\\Other]")
endif()

# ---- every finding, each named once ----------------------------------------
# Each scenario is a definition file (and what it needs in the
# installation); the table names each finding once, under the scenario
# that shows it, and the run must print it exactly once.
set(longClass "BrenvickMainWindowClassOfTheGame41chars!!")  # 41 characters
string(REPEAT "abcdefghij@" 19 longExclude)                  # 209 characters
file(WRITE "${WORK}/mistakes.ini"
     "Sets=9\n"
     "[Description]\nSets=3\nLinks=3\nVersion=Brenvick 1.0\nGameExe=gmae.exe\n"
     "GameClass=${longClass}\nRelDir=bin\nLangDir=lang\nLangDef=missing.def\n"
     "DirectX=yes\nDemo\n"
     "[Set1]\nExlude=save\n"
     "[Set02]\nExclude=save\nGameExe=x.exe\nExlude=saves\\*.sav\n"
     "[Set03]\nExlude=${longExclude}\n"
     "[Set04]\nExlude=x\n"
     "[Set02]\nExlude=again\n"
     "[L01]\nType=3\nTyp=300\nName=Play\nName=Again\n"
     "[L02]\nTyp=two\n"
     "[Descripton]\nGameExe=game.exe\n"
     "[Broken\n")
file(WRITE "${WORK}/silent.ini"
     "[Description]\nGameExe=game.exe\nRelDir=bin\nLangDir=lang\n"
     "LangDef=short.def\n")
file(WRITE "${install}/lang/short.def" "A")
file(WRITE "${WORK}/unstartable.ini"
     "[Description]\nGameExe=notes.exe\nRelDir=bin\nLangDir=lang\n"
     "LangDef=seven.def\nSets=1\n[Set01]\nExlude=\n")
file(WRITE "${install}/bin/notes.exe" "not a program\n")
string(ASCII 7 seven)
file(WRITE "${install}/lang/seven.def" "${seven}${seven}")  # 0x0707
file(WRITE "${WORK}/elsewhere.ini"
     "[Description]\nGameExe=game.exe\nRelDir=nothere\nLangDir=lang\n"
     "LangDef=lang.def\nSets=1\n[Set01]\nExlude=\n")

set(findings
  # scenario | finding
  "mistakes|mistakes.ini:1: \"Sets\" lies before the first section and is never read"
  "mistakes|Version=Brenvick 1.0 names the registry key the patch run reads (HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0)"
  "mistakes|[Description] GameClass is 41 characters; szGameClass holds 31: stored as \"BrenvickMainWindowClassOfTheGam\""
  "mistakes|[Description] DirectX=yes: the flag is set only by 1, so it stays clear"
  "mistakes|[Description] \"Demo\" has no '=': it reads as missing"
  "mistakes|[Set1] is not read: set 1's section is [Set01]"
  "mistakes|[Set02] has no key \"Exclude\": did you mean \"Exlude\"?"
  "mistakes|[Set02] has no key \"GameExe\": \"GameExe\" belongs in [Description]"
  "mistakes|[Set02] Exlude name \"saves\\*.sav\" holds a folder or a wildcard"
  "mistakes|[Set03] Exlude is 209 characters; szExclude holds 126"
  "mistakes|[Set04] is not read: Sets=3 (the sections are [Set01] to [Set03])"
  "mistakes|[Set02] appears again (first at line 15): only the first is read"
  "mistakes|[L01] has no key \"Type\": did you mean \"Typ\"?"
  "mistakes|[L01] Typ=300 does not fit bType (0 to 255): 44 is stored"
  "mistakes|[L01] \"Name\" appears again (first at line 28): only the first is read"
  "mistakes|[L02] Typ=two: not a number; 0 is stored"
  "mistakes|[L03] is missing: link 3 is left empty (Links=3)"
  "mistakes|[Descripton] is not read: did you mean [Description]?"
  "mistakes|a '[' without ']' names no section"
  "mistakes|gmae.exe not found (GameExe=gmae.exe, RelDir=bin): did you mean \"game.exe\"?; version 0.0.0 stored"
  "mistakes|missing.def not found (LangDir=lang, LangDef=missing.def); wLanguage 0 (English) stored"
  "mistakes|!!! DELETED the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0, which held InstallPath=\"C:\\Games\\Brenvick\": the patch run on this machine now finds no installation"
  "silent|did not answer -GETMINORVER within 5 s and was ended (--timeout sets the wait); dwMinorVer 0 stored"
  "silent|short.def holds 1 byte, 2 expected; wLanguage 65 stored"
  "unstartable|notes.exe could not be started (-GETMAJORVER, -GETMINORVER, -GETBUILDVER); version 0.0.0 stored"
  "unstartable|seven.def gives wLanguage 1799, which has no messages: the patch run shows English"
  "elsewhere|nothere\\game.exe not found (GameExe=game.exe, RelDir=nothere); version 0.0.0 stored"
  "elsewhere|(RelDir=nothere): every set counts 0 files"
)

file(WRITE "${install}/bin/exit_with.txt"
     "-GETMAJORVER 3\n-GETMINORVER hang\n-GETBUILDVER 159\n")
foreach(scenario mistakes silent unstartable elsewhere)
  # Under --strict the findings give exit 3, and game.inf is written all
  # the same.
  file(REMOVE "${install}/game.inf")
  run_build(3 out err "${TOOL}" build --strict --timeout 5 "${WORK}/${scenario}.ini"
      "${install}")
  expect_in("${out}" "wrote game.inf")
  if(NOT EXISTS "${install}/game.inf")
    message(FATAL_ERROR "${scenario}: game.inf not written under --strict")
  endif()
  expect_lines_begin_with("${err}" "gameinf build: warning: ")
  set(expected 0)
  foreach(row IN LISTS findings)
    string(FIND "${row}" "|" bar)
    string(SUBSTRING "${row}" 0 ${bar} rowScenario)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${row}" ${bar} -1 finding)
    if(rowScenario STREQUAL scenario)
      expect_once("${err}" "${finding}")
      math(EXPR expected "${expected} + 1")
    endif()
  endforeach()
  # Nothing but the findings of the table.
  string(REGEX MATCHALL "gameinf build: warning: " lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${scenario}: ${count} findings, ${expected} in the table:\n${err}")
  endif()
endforeach()

# The good definition, built again over the same installation after all
# that, gives the same game.inf as before.
file(WRITE "${install}/bin/exit_with.txt"
     "-GETMAJORVER 3\n-GETMINORVER 14\n-GETBUILDVER 159\n")
file(REMOVE "${install}/bin/exit_with.log" "${install}/bin/notes.exe")
run_build(0 out err "${TOOL}" build "${WORK}/definition.ini" "${install}")
file(READ "${install}/game.inf" again HEX)
if(NOT again STREQUAL cleanBuild)
  message(FATAL_ERROR "the same definition wrote another game.inf")
endif()

# A missing definition file, and one without GameExe, fail with a message
# on stderr and exit 1; the builder's "Warning" box is printed there, never
# shown (a build script must not wait for a click).
run_build(1 out err "${TOOL}" build "${WORK}/missing.ini" "${install}")
expect_in("${err}" "not found")
file(WRITE "${WORK}/no_exe.ini" "[Description]\nSets=1\n")
run_build(1 out err "${TOOL}" build "${WORK}/no_exe.ini" "${install}")
expect_in("${err}" "gameinf: Warning: The game.inf header is not valid. / Please check the definition file ")
expect_in("${err}" "gives no GameExe in its [Description] section; nothing was written")
# Usage errors exit 2; help exits 0.
run(2 out err "${TOOL}" build "${WORK}/definition.ini")
run(2 out err "${TOOL}" build --timeout 0 "${WORK}/definition.ini" "${install}")
run(2 out err "${TOOL}" build --bogus "${WORK}/definition.ini" "${install}")
run_build(0 out err "${TOOL}" build --help)
expect_in("${out}" "usage: gameinf build [--strict] [--timeout SECONDS] DEFINITION INSTALLDIR")
expect_in("${out}" "exit codes: 0 written")
file(REMOVE_RECURSE "${WORK}")
