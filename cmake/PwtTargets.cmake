# Helpers shared by every folder's CMakeLists.txt.

# pwt_unit_test(NAME name SOURCES ... LIBS ... [LOCKS lock...])
# A GoogleTest program run under Wine; its cases are listed by the program itself when
# CTest starts (the Wine prefix is initialised by the test command before that).
# Unit tests share one prefix: tests that rewrite a shared registry tree name a lock, so
# CTest never runs two of them at once (user_printer_list: HKCU ...\PWTData\QRLTarget).
function(pwt_unit_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LOCKS" ${ARGN})
  if(NOT PWT_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                       PROPERTIES TIMEOUT 120 LABELS unit RESOURCE_LOCK "${T_LOCKS}")
endfunction()

# pwt_gui_program(target) / pwt_console_program(target): shipped program conventions.
function(pwt_gui_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
