# The webhook service's stand-in: a library for in-process tests and the program
# build/tools/kalvo-sim-webhook for the demo, on cpp-httplib with its OpenSSL support.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_sim_webhook SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebhookSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
kalvo_program(kalvo-sim-webhook SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sim_webhook PkgConfig::CPP_HTTPLIB OpenSSL::SSL)
