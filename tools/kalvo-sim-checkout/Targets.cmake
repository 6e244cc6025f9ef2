# The card checkout service's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-checkout for the demo, on cpp-httplib with its OpenSSL support.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_sim_checkout SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckoutSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-checkout SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_checkout PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
