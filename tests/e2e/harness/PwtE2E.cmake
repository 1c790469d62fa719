# pwt_e2e_test(NAME name SCRIPT file.py [TIMEOUT seconds] [LABELS ...] [ARGS ...])
# An end-to-end test: a Python script using tests/e2e/harness/pwte2e.py, run by the host's
# Python (not under Wine). Each test makes its own prefix, display and ports, so the tests
# run in parallel without resource locks. Exit code 77 marks a skipped test.
find_program(PWT_PYTHON3 NAMES python3 REQUIRED)
set(PWT_E2E_HARNESS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

function(pwt_e2e_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT;TIMEOUT" "LABELS;ARGS" ${ARGN})
  if(NOT PWT_TESTS)
    return()
  endif()
  if(NOT T_NAME OR NOT T_SCRIPT)
    message(FATAL_ERROR "pwt_e2e_test needs NAME and SCRIPT")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  get_filename_component(_script ${T_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${T_NAME}
           COMMAND ${PWT_PYTHON3} ${_script} --build ${CMAKE_BINARY_DIR} --name ${T_NAME} ${T_ARGS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # The harness stops itself a little before CTest would kill it, so that it can still
  # end the programs, the display and the Wine server it started.
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "e2e;${T_LABELS}"
    SKIP_RETURN_CODE 77
    ENVIRONMENT "PYTHONPATH=${PWT_E2E_HARNESS_DIR};PWT_E2E_TIMEOUT=${T_TIMEOUT};PYTHONDONTWRITEBYTECODE=1")
endfunction()
