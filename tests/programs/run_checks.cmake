# Helpers for the end-to-end scripts (cmake -P) that run a built program and
# check what it prints. EMULATOR (may be empty) runs Windows programs.

# Runs the command in ARGN, fails unless it exits with `expected_code`, and
# hands back its standard output (CR LF as LF) and standard error.
function(run expected_code output_var error_var)
  execute_process(COMMAND ${EMULATOR} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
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

# Fails when `needle` occurs in `text`.
function(expect_not_in text needle)
  string(FIND "${text}" "${needle}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "unexpected in output: ${needle}\n--- output:\n${text}")
  endif()
endfunction()

# Fails unless `needle` occurs in `text` exactly once.
function(expect_once text needle)
  set(rest "${text}")
  set(count 0)
  string(LENGTH "${needle}" needleLength)
  string(FIND "${rest}" "${needle}" at)
  while(NOT at EQUAL -1)
    math(EXPR count "${count} + 1")
    math(EXPR at "${at} + ${needleLength}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" "${needle}" at)
  endwhile()
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected once, found ${count} times: ${needle}\n--- output:\n${text}")
  endif()
endfunction()

# Fails unless every line of `text` begins with `prefix` (one line per
# finding, nothing else on that stream).
function(expect_lines_begin_with text prefix)
  # Line by line with string(FIND): a list would split at ';' and keep
  # "[...]" together.
  set(rest "${text}")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
      set(line "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()
    if(line STREQUAL "")
      continue()
    endif()
    string(FIND "${line}" "${prefix}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "line without '${prefix}': ${line}\n--- output:\n${text}")
    endif()
  endwhile()
endfunction()
