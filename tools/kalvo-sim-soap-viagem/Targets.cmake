# The SOAP trip service's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-soap-viagem for the demo, on cpp-httplib (with TLS) and libxml2.
kalvo_library(kalvo_sim_soap_viagem SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViagemSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB PkgConfig::SOAP_SIM_XML OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-soap-viagem SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_soap_viagem PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
