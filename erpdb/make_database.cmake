# Makes a company database with kalvo-erpdb (TOOL, WHAT create|demo, OUT). The role's password
# is left out (whoever copies the file sets it from their own environment), and so is the demo's
# manager session: the file does not depend on who builds it. The tool's warning about the
# password is shown only when the making fails.
unset(ENV{KALVO_ROLE_PASSWORD})
unset(ENV{KALVO_ROLE_PASSWORD_FILE})
unset(ENV{KALVO_EDOC_SIM_PASSWORD})
unset(ENV{KALVO_EDOC_SIM_PORT})
unset(ENV{KALVO_TRIP_SIM_PASSWORD})
unset(ENV{KALVO_TRIP_SIM_PORT})
unset(ENV{KALVO_SAFETRACE_SIM_PASSWORD})
unset(ENV{XDG_CONFIG_HOME})
set(ENV{HOME} "${OUT}.no-home")
execute_process(COMMAND ${TOOL} ${WHAT} ${OUT}.part --force
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "kalvo-erpdb ${WHAT} failed (${rc}):\n${out}${err}")
endif()
file(RENAME ${OUT}.part ${OUT})
