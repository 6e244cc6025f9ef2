# The tax authority's web services stand-in: a library for in-process tests and the program
# build/tools/kalvo-sefaz-sim for the demo, on cpp-httplib (with TLS) and xmlsec1 to check the
# documents' signatures.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SEFAZ_XMLSEC REQUIRED IMPORTED_TARGET xmlsec1-openssl)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
kalvo_library(kalvo_sefaz_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/SefazSimulator.cpp
  LIBS PkgConfig::CPP_HTTPLIB PkgConfig::SEFAZ_XMLSEC OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
kalvo_program(kalvo-sefaz-sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_sefaz_sim)
