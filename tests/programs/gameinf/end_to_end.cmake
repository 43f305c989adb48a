# Runs the built gameinf on a game.inf written by GameInfo::Save and checks
# its output and exit codes. EMULATOR (may be empty) runs Windows programs.
# Variables: EMULATOR, WRITER, TOOL, WORK.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/../run_checks.cmake)

# The sample is written by Save, then shown as text: every field on its line.
run(0 out err "${WRITER}" "${WORK}")
run(0 out err "${TOOL}" show "${WORK}")
# First the summary a person reads, then the fields.
expect_in("${out}" "game version: 1.2.77\nlanguage:     German (wLanguage 1)\nexecutable:   bin\\brenvick.exe\nwindow class: BrenvickWnd\ntables:       1 set, 2 links\n\ndwSize: 1752\n")
expect_in("${out}" "dwSize: 1752\n")
expect_in("${out}" "szGameClass: \"BrenvickWnd\"\n")
expect_in("${out}" "szReadMeFile: \"Liesmich-\\xE4\\xF6\\xFC.txt\"\n")
expect_in("${out}" "pSets[0].szExclude: \"save\\x00\\x00*.tmp\"\n")
expect_in("${out}" "pLinkInfo[1].bType: 2\n")

# The JSON form: field names as keys, texts decoded from Windows-1252.
run(0 json err "${TOOL}" show --json "${WORK}")
expect_in("${json}" "\"szReadMeFile\": \"Liesmich-äöü.txt\"")
expect_in("${json}" "\"szName\": \"Brenvick €\\u0081\"")
find_program(PYTHON3 python3)
if(PYTHON3)
  file(WRITE "${WORK}/show.json" "${json}")
  execute_process(
    COMMAND "${PYTHON3}" -c
      "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); assert d['wLanguage']==1 and d['pSets'][0]['dwFiles']==2 and len(d['pLinkInfo'])==2, d"
      "${WORK}/show.json"
    RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "show --json is not the expected JSON: ${err}")
  endif()
endif()

# A folder without game.inf: a clear error on stderr and exit 1.
run(1 out err "${TOOL}" show "${WORK}/missing")
expect_in("${err}" "no game.inf header could be read")
# Usage errors exit 2, with the usage on stderr.
run(2 out err "${TOOL}")
expect_in("${err}" "usage: gameinf COMMAND")
run(2 out err "${TOOL}" show)
run(2 out err "${TOOL}" show --bogus "${WORK}")
run(2 out err "${TOOL}" frobnicate)
expect_in("${err}" "unknown command 'frobnicate'")
run(2 out err "${TOOL}" help frobnicate)

# Help: the tool's (with every command and the exit codes) and each
# command's, by -h, --help and "help COMMAND"; the version.
foreach(flag -h --help help)
  run(0 out err "${TOOL}" ${flag})
  foreach(command "make-patch OLD NEW PATCHDIR" "build DEFINITION INSTALLDIR"
          "check PATCHDIR INSTALLDIR" "show DIR")
    expect_in("${out}" "  ${command}")
  endforeach()
  expect_in("${out}" "exit codes:\n  0  done (check: the patch would apply)\n  1  failed")
endforeach()
foreach(command make-patch build check show)
  run(0 viaFlag err "${TOOL}" ${command} -h)
  run(0 viaHelp err "${TOOL}" help ${command})
  expect_in("${viaFlag}" "usage: gameinf ${command} ")
  expect_in("${viaFlag}" "exit codes: 0 ")
  if(NOT viaFlag STREQUAL viaHelp)
    message(FATAL_ERROR "${command} -h and help ${command} differ")
  endif()
endforeach()
run(0 out err "${TOOL}" --version)
if(NOT out MATCHES "^gameinf [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "--version printed: ${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
