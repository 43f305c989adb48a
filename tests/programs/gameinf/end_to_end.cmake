# Runs the built gameinf on a game.inf written by GameInfo::Save and checks
# its output and exit codes. EMULATOR (may be empty) runs Windows programs.
# Variables: EMULATOR, WRITER, TOOL, WORK.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/../run_checks.cmake)

# The sample is written by Save, then shown as text: every field on its line.
run(0 out err "${WRITER}" "${WORK}")
run(0 out err "${TOOL}" show "${WORK}")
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
# Usage errors exit 2.
run(2 out err "${TOOL}")
run(2 out err "${TOOL}" show)
run(2 out err "${TOOL}" show --bogus "${WORK}")
file(REMOVE_RECURSE "${WORK}")
