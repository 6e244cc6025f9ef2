# One wrapper per kind of target, so that every target gets the same
# standard, warnings, precompiled Qt headers and test registration.

set(KALVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(_kalvo_common target)
  target_compile_options(${target} PRIVATE ${KALVO_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  if(KALVO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

function(_kalvo_qt_pch target)
  get_target_property(_libs ${target} LINK_LIBRARIES)
  if(_libs MATCHES "Qt6::")
    target_precompile_headers(${target} PRIVATE <QtCore/QString> <QtCore/QVariant> <QtCore/QList> <QtCore/QObject>)
  endif()
endfunction()

# kalvo_library(NAME [SHARED] SOURCES ... LIBS ...)
function(kalvo_library name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} PUBLIC ${A_PUBLIC_LIBS})
  _kalvo_common(${name})
  _kalvo_qt_pch(${name})
endfunction()

# kalvo_program(NAME SOURCES ... LIBS ...)
function(kalvo_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _kalvo_common(${name})
  _kalvo_qt_pch(${name})
endfunction()

# kalvo_test(NAME SOURCES ... LIBS ...): a GoogleTest executable registered with CTest, with the
# shared test support (tests/support) and its main.
function(kalvo_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} kalvo_test_support GTest::gtest GTest::gmock)
  _kalvo_common(${name})
  _kalvo_qt_pch(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# kalvo_benchmark(NAME SOURCES ... LIBS ...): a timed program that prints "NAME ratio X.XX" last.
function(kalvo_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _kalvo_common(${name})
endfunction()
