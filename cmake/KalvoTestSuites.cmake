# Run by CTest before the tests (a TEST_INCLUDE_FILES script, see kalvo_test): registers each
# GoogleTest suite of a test program as one test, so that a suite's tests share one process and
# pay its start-up (libraries, application, fonts) once. The list comes from the program's
# --gtest_list_tests and is made again whenever the program is newer than it.
#
# Input: KALVO_TEST_PROGRAM (the executable), KALVO_TEST_TARGET (its target name),
# KALVO_TEST_LIST (the generated file), KALVO_TEST_ENVIRONMENT (NAME=VALUE;...).
if(NOT EXISTS "${KALVO_TEST_PROGRAM}")
  add_test(${KALVO_TEST_TARGET}_NOT_BUILT ${KALVO_TEST_TARGET}_NOT_BUILT)
  return()
endif()
if(NOT EXISTS "${KALVO_TEST_LIST}" OR NOT "${KALVO_TEST_LIST}" IS_NEWER_THAN "${KALVO_TEST_PROGRAM}"
   OR NOT "${KALVO_TEST_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${KALVO_TEST_PROGRAM}" --gtest_list_tests
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    message(WARNING "${KALVO_TEST_PROGRAM} --gtest_list_tests failed (${_rc}):\n${_out}${_err}")
    add_test(${KALVO_TEST_TARGET}_NOT_LISTED ${KALVO_TEST_TARGET}_NOT_LISTED)
    return()
  endif()
  string(REPLACE ";" "\\;" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_script "")
  foreach(_line IN LISTS _lines)
    # A suite line starts at the margin and ends its name with '.'; its tests are indented.
    if(_line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(_suite "${CMAKE_MATCH_1}")
      if(_suite MATCHES "^DISABLED_|/DISABLED_")
        continue()
      endif()
      string(APPEND _script
        "add_test([==[${_suite}]==] [==[${KALVO_TEST_PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_suite}]==] PROPERTIES LABELS [==[${KALVO_TEST_TARGET}]==]"
        " ENVIRONMENT [==[${KALVO_TEST_ENVIRONMENT}]==])\n")
    endif()
  endforeach()
  file(WRITE "${KALVO_TEST_LIST}" "${_script}")
endif()
include("${KALVO_TEST_LIST}")
