# The slip registration service's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-boleto for the demo, on cpp-httplib with its OpenSSL support.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_sim_boleto SOURCES ${CMAKE_CURRENT_LIST_DIR}/SlipRegistrationSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-boleto SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_boleto PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
