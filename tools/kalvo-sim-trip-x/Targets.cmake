# The route-planning provider's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-trip-x for the demo, on cpp-httplib with its OpenSSL support.
kalvo_library(kalvo_sim_trip_x SOURCES ${CMAKE_CURRENT_LIST_DIR}/RouteSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-trip-x SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_trip_x PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
