# Makes a company database with kalvo-erpdb (TOOL, WHAT create|demo, OUT). The role's password
# is left out: whoever copies the file sets it from their own environment. The tool's warning
# about it is shown only when the making fails.
unset(ENV{KALVO_ROLE_PASSWORD})
unset(ENV{KALVO_ROLE_PASSWORD_FILE})
set(ENV{HOME} "${OUT}.no-home")
execute_process(COMMAND ${TOOL} ${WHAT} ${OUT}.part --force
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "kalvo-erpdb ${WHAT} failed (${rc}):\n${out}${err}")
endif()
file(RENAME ${OUT}.part ${OUT})
