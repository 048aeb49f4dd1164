# monitoring_module(DEPS <targets...> [EXTRA_SOURCES <files...>] [TEST_DEPS <targets...>])
#
# Declares the module of the calling folder src/<path>: a library target named
# monitoring_<path with "/" replaced by "_"> built from every .cpp below that
# folder (header-only modules become INTERFACE libraries), and, when
# tests/<path>/ holds .cpp files, a test executable <target>_tests registered
# with CTest under the label "unit".
# monitoring_precompile_test_headers(<target>)
#
# With MONITORING_PCH on, a test program precompiles GoogleTest, GoogleMock,
# nlohmann-json and, when it links it, cpp-httplib: the headers that cost most
# of the compile time of every test file. Off by default (see the README for
# the measured effect); never changes what is compiled, only how fast.
function(monitoring_precompile_test_headers target)
  if(NOT MONITORING_PCH)
    return()
  endif()
  set(headers <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if("httplib::httplib" IN_LIST libs OR "monitoring_sandbox_server" IN_LIST libs OR "monitoring_sandbox_host" IN_LIST libs
     OR "monitoring_e2e_support" IN_LIST libs)
    list(APPEND headers <httplib.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(monitoring_module)
  cmake_parse_arguments(M "" "" "DEPS;EXTRA_SOURCES;TEST_DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" suffix ${rel})
  set(target monitoring_${suffix})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND sources ${M_EXTRA_SOURCES})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  set(MONITORING_MODULE_TARGET ${target} PARENT_SCOPE)

  if(MONITORING_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${rel}/*.cpp)
    if(tests)
      add_executable(${target}_tests ${tests})
      target_include_directories(${target}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${MONITORING_GENERATED_DIR})
      target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      monitoring_precompile_test_headers(${target}_tests)
      add_test(NAME ${target} COMMAND ${target}_tests)
      set_tests_properties(${target} PROPERTIES LABELS unit TIMEOUT 600)
    endif()
  endif()
endfunction()
