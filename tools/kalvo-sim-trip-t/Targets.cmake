# The trip-monitoring provider's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-trip-t for the demo, on cpp-httplib with its OpenSSL support.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_sim_trip_t SOURCES ${CMAKE_CURRENT_LIST_DIR}/TripSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-trip-t SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_trip_t PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
