# The trip-release provider's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-trip-p for the demo, on cpp-httplib with its OpenSSL support.
kalvo_library(kalvo_sim_trip_p SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReleaseSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-trip-p SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_trip_p PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
