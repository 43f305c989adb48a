# Runs `gameinf build` and checks its exit codes, its messages and the
# game.inf it writes. EMULATOR (may be empty) runs Windows programs.
# Variables: EMULATOR, TOOL, GAME, WORK.
file(REMOVE_RECURSE "${WORK}")
set(install "${WORK}/install")
file(MAKE_DIRECTORY "${install}/bin" "${install}/lang")

include(${CMAKE_CURRENT_LIST_DIR}/../run_checks.cmake)

# The installation: the game stand-in answering 3, 14 and 159, a language
# file beginning with "AB" (index 0x4241), and some data.
file(COPY_FILE "${GAME}" "${install}/bin/game.exe")
file(CHMOD "${install}/bin/game.exe" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE)
file(WRITE "${install}/bin/exit_with.txt"
     "-GETMAJORVER 3\n-GETMINORVER 14\n-GETBUILDVER 159\n")
file(WRITE "${install}/lang/lang.def" "AB")
file(WRITE "${WORK}/definition.ini"
     "[Description]\nSets=2\nLinks=1\nVersion=1.0\nGameExe=game.exe\n"
     "GameClass=BrenvickWnd\nRelDir=bin\nLangDir=lang\nLangDef=lang.def\n"
     "Demo=0\n[Set01]\nExlude=bin@@readme.txt@x.dat\n[Set02]\nExlude=\n"
     "[L01]\nTyp=300\nName=Play\n")

# The registry of the Linux build is a file of our own here; under Wine the
# test prefix's registry is used.
set(registry "${WORK}/registry.reg")
if(NOT EMULATOR)
  set(ENV{UPDATE_REGISTRY_FILE} "${registry}")
  file(WRITE "${registry}"
       "Windows Registry Editor Version 5.00\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\1.0]\n"
       "\"Patch\"=\"1\"\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Other]\n"
       "\"Keep\"=\"1\"\n")
endif()

# A good definition builds and exits 0; show gives the fields back.
run(0 out err "${TOOL}" build "${WORK}/definition.ini" "${install}")
expect_in("${out}" "wrote game.inf")
run(0 out err "${TOOL}" show "${install}")
expect_in("${out}" "dwMajorVer: 3\n")
expect_in("${out}" "dwMinorVer: 14\n")
expect_in("${out}" "dwBuildVer: 159\n")
expect_in("${out}" "wLanguage: 16961\n")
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

# A missing definition file, and one without GameExe, fail with a message
# on stderr and exit 1; usage errors exit 2.
run(1 out err "${TOOL}" build "${WORK}/missing.ini" "${install}")
expect_in("${err}" "not found")
file(WRITE "${WORK}/no_exe.ini" "[Description]\nSets=1\n")
run(1 out err "${TOOL}" build "${WORK}/no_exe.ini" "${install}")
expect_in("${err}" "GameExe")
run(2 out err "${TOOL}" build "${WORK}/definition.ini")
file(REMOVE_RECURSE "${WORK}")
