# The cargo-insurance registration service's stand-in: a library for in-process tests and the
# program build/tools/kalvo-insurer-sim for the demo, on cpp-httplib.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_insurer_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/InsurerSimulator.cpp LIBS PkgConfig::CPP_HTTPLIB)
kalvo_program(kalvo-insurer-sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_insurer_sim)
