# The risk-management SOAP service's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-soap-smp for the demo, on cpp-httplib (with TLS) and libxml2.
pkg_check_modules(SOAP_SIM_XML REQUIRED IMPORTED_TARGET libxml-2.0)
kalvo_library(kalvo_sim_soap_smp SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmpSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB PkgConfig::SOAP_SIM_XML OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-soap-smp SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_soap_smp PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
