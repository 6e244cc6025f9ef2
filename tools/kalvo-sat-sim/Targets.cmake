# The point of sale's local SAT service stand-in: a library for in-process tests and the program
# build/tools/kalvo-sat-sim for the demo, on cpp-httplib.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_sat_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/SatSimulator.cpp LIBS PkgConfig::CPP_HTTPLIB)
kalvo_program(kalvo-sat-sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sat_sim)
