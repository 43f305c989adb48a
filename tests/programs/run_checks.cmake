# Helpers for the end-to-end scripts (cmake -P) that run a built program and
# check what it prints. EMULATOR (may be empty) runs Windows programs.

# Runs the command in ARGN, fails unless it exits with `expected_code`, and
# hands back its standard output (CR LF as LF) and standard error.
function(run expected_code output_var error_var)
  execute_process(COMMAND ${EMULATOR} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT code STREQUAL "${expected_code}")
    message(FATAL_ERROR "${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(${output_var} "${out}" PARENT_SCOPE)
  set(${error_var} "${err}" PARENT_SCOPE)
endfunction()

# Fails unless `needle` occurs in `text`.
function(expect_in text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing in output: ${needle}\n--- output:\n${text}")
  endif()
endfunction()
