# The e-document manager server's stand-in: a library for in-process tests and the program
# build/tools/kalvo-edoc-manager-sim for the demo, on cpp-httplib (its compile definitions come
# with the package). Included from tools/, so that the program lands beside kalvo-sql.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_edoc_manager_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/ManagerSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB)
kalvo_program(kalvo-edoc-manager-sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_edoc_manager_sim)
