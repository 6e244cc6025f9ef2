# One wrapper per kind of target, so that every target gets the same
# standard, warnings, precompiled Qt headers and test registration.

set(KALVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Test code (tests/, and test programs) is built lighter in the default build type: optimised less
# and with line tables only, which halves its compile time; what it tests keeps its own flags.
set(KALVO_TEST_FLAGS $<$<CONFIG:RelWithDebInfo>:-O1$<SEMICOLON>-g1>)
# The product's code keeps -O2 but in the default build type carries line tables only (functions,
# lines and inlined frames: backtraces, gdb's bt and perf still resolve file:line; locals and types
# are left out), which saves a quarter of its compile time. A Debug build has the full information.
set(KALVO_DEBUG_FLAGS $<$<CONFIG:RelWithDebInfo>:-g1>)

function(_kalvo_is_test_code out)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/" _at)
  if(_at EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_kalvo_common target)
  target_compile_options(${target} PRIVATE ${KALVO_WARNINGS} ${KALVO_DEBUG_FLAGS})
  _kalvo_is_test_code(_test)
  if(_test)
    set_property(TARGET ${target} PROPERTY KALVO_TEST_CODE TRUE)
    target_compile_options(${target} PRIVATE ${KALVO_TEST_FLAGS})
  elseif(CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/tools" AND target MATCHES "(^|[-_])sim([-_]|$)")
    # The simulators of tools/ serve the tests: built like test code (they use no Qt, so no
    # precompiled header is shared with them).
    target_compile_options(${target} PRIVATE ${KALVO_TEST_FLAGS})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  if(KALVO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Every target is remembered; once all are defined, those that use Qt, directly or through the
# libraries they link, get the precompiled Qt headers (kalvo_apply_qt_pch, called last).
function(_kalvo_qt_pch target)
  set_property(GLOBAL APPEND PROPERTY KALVO_TARGETS ${target})
endfunction()

function(_kalvo_uses_qt target out)
  get_property(_known GLOBAL PROPERTY _KALVO_QT_${target} SET)
  if(_known)
    get_property(_v GLOBAL PROPERTY _KALVO_QT_${target})
    set(${out} ${_v} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _KALVO_QT_${target} FALSE)  # guards against cycles
  set(_uses FALSE)
  get_target_property(_type ${target} TYPE)
  set(_libs)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_direct ${target} LINK_LIBRARIES)
    if(_direct)
      list(APPEND _libs ${_direct})
    endif()
  endif()
  get_target_property(_iface ${target} INTERFACE_LINK_LIBRARIES)
  if(_iface)
    list(APPEND _libs ${_iface})
  endif()
  foreach(_l IN LISTS _libs)
    if(_l MATCHES "^Qt6::")
      set(_uses TRUE)
      break()
    endif()
    if(TARGET ${_l} AND _l MATCHES "^kalvo")
      _kalvo_uses_qt(${_l} _sub)
      if(_sub)
        set(_uses TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _KALVO_QT_${target} ${_uses})
  set(${out} ${_uses} PARENT_SCOPE)
endfunction()

set(KALVO_QT_PCH <QtCore/QString> <QtCore/QVariant> <QtCore/QList> <QtCore/QObject>)
set(KALVO_TEST_PCH ${KALVO_QT_PCH} <QtWidgets/QApplication> <QtWidgets/QWidget> <gtest/gtest.h> <gmock/gmock.h>)

# A target that only builds a precompiled header for others to reuse (same flags as theirs).
function(_kalvo_pch_target name test libs)
  set(_unit ${PROJECT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${_unit} CONTENT "// Builds the shared precompiled header.\n")
  add_library(${name} OBJECT ${_unit})
  target_link_libraries(${name} PRIVATE ${libs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KALVO_WARNINGS} ${KALVO_DEBUG_FLAGS})
  if(test)
    target_compile_options(${name} PRIVATE ${KALVO_TEST_FLAGS})
    target_precompile_headers(${name} PRIVATE ${KALVO_TEST_PCH})
  else()
    target_precompile_headers(${name} PRIVATE ${KALVO_QT_PCH})
  endif()
  if(KALVO_SANITIZE)
    target_compile_options(${name} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
  endif()
endfunction()

# Precompiled headers: one for the product's targets that use Qt and one for the test code (with
# GoogleTest and the widgets), each built once and reused by every target of its kind. A target
# with its own symbol visibility builds its own.
function(kalvo_apply_qt_pch)
  get_property(_targets GLOBAL PROPERTY KALVO_TARGETS)
  _kalvo_pch_target(kalvo_pch_qt FALSE Qt6::Core)
  _kalvo_pch_target(kalvo_pch_tests TRUE "Qt6::Widgets;GTest::gtest;GTest::gmock")
  foreach(_t IN LISTS _targets)
    _kalvo_uses_qt(${_t} _uses)
    get_property(_test TARGET ${_t} PROPERTY KALVO_TEST_CODE)
    get_target_property(_visibility ${_t} CXX_VISIBILITY_PRESET)
    if(_test AND NOT _visibility)
      target_precompile_headers(${_t} REUSE_FROM kalvo_pch_tests)
    elseif(_uses AND NOT _visibility)
      target_precompile_headers(${_t} REUSE_FROM kalvo_pch_qt)
    elseif(_uses)
      target_precompile_headers(${_t} PRIVATE ${KALVO_QT_PCH})
    endif()
  endforeach()
endfunction()

# Unity (jumbo) builds: a target's sources are compiled in batches, one generated unit per batch,
# which parses the shared headers and instantiates the shared templates once instead of once per
# file. A unit includes its sources by their path from the checkout root (found through the root's
# include directory), so its text is the same in every checkout and ccache hits across them. A source
# with SKIP_UNITY_BUILD_INCLUSION, or with compile properties of its own, is compiled on its own.
# The Release build (benchmarks) is left file by file, so that what it measures is compiled as before.
option(KALVO_UNITY "Compile targets' sources in batches (unity builds) outside Release" ON)
set(KALVO_UNITY_BATCH 6 CACHE STRING "Sources per unity unit of the product's code")
set(KALVO_UNITY_TEST_BATCH 10 CACHE STRING "Sources per unity unit of test code")
# Sources compiled on their own, by their path from the checkout root (a folder ends with /): the
# engine sets macros before its includes and shares names between its files; the files of the other
# folders and these tests share file-local helpers (one namespace per folder, or fixtures).
set(KALVO_UNITY_SKIP
  src/engine/
  src/fiscal_components/
  src/fiscal_documents/
  src/trip_monitoring/
  src/bank_slips/U_EdocImpressaoBoletoConsultas.cpp
  src/bank_slips/U_EdocImpressaoBoletoDuplicata.cpp
  src/bank_slips/U_EdocImpressaoBoletoExecucao.cpp
  tests/engine/connection_test.cpp
  tests/engine/row_trigger_test.cpp
  tests/fiscal_components/
  tests/frame/u_kalvo_test.cpp
  tests/invoice_items/motor_imposto_test.cpp
  tests/payables/titulo_pagar_detalhe_test.cpp
  tests/payables/titulo_pagar_valores_test.cpp
  tests/platform_edoc/mdfe_eventos_test.cpp
  tests/platform_edoc/mdfe_test.cpp)

function(_kalvo_unity target)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_bin ${target} BINARY_DIR)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_batch ${target} KALVO_UNITY_BATCH)
  get_target_property(_test ${target} KALVO_TEST_CODE)
  if(NOT _batch AND _test)
    set(_batch ${KALVO_UNITY_TEST_BATCH})
  elseif(NOT _batch)
    set(_batch ${KALVO_UNITY_BATCH})
  endif()
  set(_kept)
  set(_pooled)
  foreach(_s IN LISTS _sources)
    cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _abs)
    set(_own FALSE)
    foreach(_p SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_DEFINITIONS COMPILE_OPTIONS
               INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
      get_source_file_property(_v ${_abs} DIRECTORY ${_dir} ${_p})
      if(_v)
        set(_own TRUE)
      endif()
    endforeach()
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${_abs} NORMALIZE _inside)
    cmake_path(RELATIVE_PATH _abs BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rel)
    foreach(_skip IN LISTS KALVO_UNITY_SKIP)
      string(FIND "${_rel}" "${_skip}" _at)
      if(_rel STREQUAL _skip OR (_skip MATCHES "/$" AND _at EQUAL 0))
        set(_own TRUE)
      endif()
    endforeach()
    if(_abs MATCHES "\\.cpp$" AND _inside AND NOT _own)
      list(APPEND _pooled ${_abs})
    else()
      list(APPEND _kept ${_s})
    endif()
  endforeach()
  list(LENGTH _pooled _n)
  if(_n LESS 2)
    return()
  endif()
  # Batches of even size, none larger than the batch size.
  math(EXPR _units "(${_n} + ${_batch} - 1) / ${_batch}")
  set(_unit 0)
  set(_i 0)
  set(_text "")
  foreach(_abs IN LISTS _pooled)
    cmake_path(RELATIVE_PATH _abs BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rel)
    string(APPEND _text "#include \"${_rel}\"\n")
    math(EXPR _i "${_i} + 1")
    math(EXPR _end "((${_unit} + 1) * ${_n} + ${_units} - 1) / ${_units}")
    if(_i EQUAL _end)
      set(_file ${_bin}/${target}_unity/unity_${_unit}.cpp)
      file(CONFIGURE OUTPUT ${_file} CONTENT "${_text}" @ONLY)
      list(APPEND _kept ${_file})
      set(_text "")
      math(EXPR _unit "${_unit} + 1")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_kept})
endfunction()

# Every remembered target that allows it is built in batches (a target with AUTOMOC is not: moc
# looks for its sources' headers by the sources' names).
function(kalvo_apply_unity)
  if(NOT KALVO_UNITY OR CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  get_property(_targets GLOBAL PROPERTY KALVO_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_moc ${_t} AUTOMOC)
    get_target_property(_off ${_t} KALVO_NO_UNITY)
    if(NOT _moc AND NOT _off)
      _kalvo_unity(${_t})
    endif()
  endforeach()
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

# kalvo_test(NAME [SOURCES ...] LIBS ...): a GoogleTest executable with the shared test support
# (tests/support) and its main, each of its suites registered with CTest as one test. Without
# SOURCES it is every .cpp of the folder; KALVO_TEST_DATA_DIR names the folder's data/ (fixture
# files).
function(kalvo_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_definitions(${name} PRIVATE KALVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  target_link_libraries(${name} PRIVATE ${A_LIBS} kalvo_test_support GTest::gtest GTest::gmock)
  _kalvo_common(${name})
  _kalvo_qt_pch(${name})
  # One CTest test per GoogleTest suite (cmake/KalvoTestSuites.cmake), listed when CTest starts.
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
"set(KALVO_TEST_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(KALVO_TEST_TARGET [==[${name}]==])
set(KALVO_TEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(KALVO_TEST_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;KALVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/KalvoTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# kalvo_benchmark(NAME SOURCES ... LIBS ...): a timed program that prints "NAME ratio X.XX" last.
function(kalvo_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _kalvo_common(${name})
  _kalvo_qt_pch(${name})
endfunction()
