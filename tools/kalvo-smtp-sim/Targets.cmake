# The mail server stand-in: a library for in-process tests and the program
# build/tools/kalvo-smtp-sim for the demo, on plain sockets and OpenSSL.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
kalvo_library(kalvo_smtp_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmtpSimulator.cpp LIBS OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
kalvo_program(kalvo-smtp-sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS kalvo_smtp_sim PkgConfig::CPP_HTTPLIB)
