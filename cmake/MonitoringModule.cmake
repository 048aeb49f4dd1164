# monitoring_module([PUBLIC <targets...>] [PRIVATE <targets...>] [EXTRA_SOURCES <files...>]
#                   [TEST_DEPS <targets...>] [PORTABLE_WINDOWS_SOURCES <files...>])
#
# Declares the module of the calling folder src/<path>: a library target named
# monitoring_<path with "/" replaced by "_"> built from every .cpp below that
# folder (header-only modules become INTERFACE libraries), and, when
# tests/<path>/ holds .cpp files, a test executable <target>_tests registered
# with CTest under the label "unit".
#
# A module links exactly the modules it includes: PUBLIC those a header of its
# own includes (its users need them to compile), PRIVATE those only its .cpp
# files include. Its include directory shows its own headers and nothing else
# (as "<path>/name.hpp"), so including a module it does not link fails to
# compile, and scripts/check-modules finds links that are not needed.
#
# PORTABLE_WINDOWS_SOURCES names x_windows.cpp files of the folder that are
# plain C++ (text conversions the Windows calls need, no system header): the
# Windows build compiles them into the module like every x_windows.cpp, the
# other builds into the module's test program only, so that they are tested
# on every system while the Linux program holds no code it never runs.
# monitoring_precompile_test_headers(<target>)
#
# With MONITORING_PCH on, a test program precompiles GoogleTest, GoogleMock,
# nlohmann-json and, when it links it, cpp-httplib: the headers that cost most
# of the compile time of every test file. Off by default (docs/measurements.md has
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

# monitoring_unshipped_code(<targets...> [SERVICE])
#
# Code that never ships compiles faster in the optimised builds, where the
# objects' debug information and the optimiser cost most of the compile time:
# it carries line tables only (-g1: every backtrace and sanitizer report still
# names file and line, a debugger shows no variables), and the test programs
# are optimised for debugging (-Og) rather than speed. SERVICE code (the
# sandbox platform and the host stand-in) keeps -O2, because the benchmarks
# stream large listings through the sandbox. The modules the plugin is built
# from keep the full debug information that the released .debug file carries,
# and Debug builds (the sanitizer build) are left as they are. The plugin the
# end-to-end tests run is therefore built exactly as it ships; a unit test
# program may still run a header's inline function from its own -Og objects.
function(monitoring_unshipped_code)
  cmake_parse_arguments(U "SERVICE" "" "" ${ARGN})
  set(optimised $<CONFIG:RelWithDebInfo,Release>)
  foreach(target IN LISTS U_UNPARSED_ARGUMENTS)
    if(U_SERVICE)
      target_compile_options(${target} PRIVATE $<${optimised}:-g1>)
    else()
      target_compile_options(${target} PRIVATE $<${optimised}:-Og$<SEMICOLON>-g1>)
    endif()
  endforeach()
endfunction()

function(monitoring_module)
  cmake_parse_arguments(M "" "" "PUBLIC;PRIVATE;EXTRA_SOURCES;TEST_DEPS;PORTABLE_WINDOWS_SOURCES" ${ARGN})
  if(M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "monitoring_module: unknown arguments ${M_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" suffix ${rel})
  set(target monitoring_${suffix})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A folder below with a CMakeLists.txt of its own is a module of its own
  # (os/surface beside os): its files and its tests are not this module's.
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(nested_dirs "")
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir ${nested} DIRECTORY)
    file(RELATIVE_PATH nested_rel ${CMAKE_CURRENT_SOURCE_DIR} ${nested_dir})
    list(APPEND nested_dirs ${nested_rel})
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  # A concept the systems do differently has x_posix.cpp beside x_windows.cpp:
  # the target system's file is built.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  list(APPEND sources ${M_EXTRA_SOURCES})

  # The module's own include directory: one link, <path>, to its folder.
  set(include_root ${CMAKE_BINARY_DIR}/module_include/${target})
  set(include_link ${include_root}/${rel})
  get_filename_component(link_parent ${include_link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT IS_SYMLINK ${include_link})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_link} SYMBOLIC)
  endif()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_root})
    target_link_libraries(${target} INTERFACE ${M_PUBLIC} ${M_PRIVATE})
  endif()
  set(MONITORING_MODULE_TARGET ${target} PARENT_SCOPE)

  if(MONITORING_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${rel}/*.cpp)
    foreach(nested_rel IN LISTS nested_dirs)
      list(FILTER tests EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${rel}/${nested_rel}/")
    endforeach()
    # The Windows test programs run under wine without the Linux test
    # helpers: the loopback servers (cpp-httplib with OpenSSL) and the
    # process runner. Those modules' tests run on Linux only; the Windows
    # program meets the same servers through the end-to-end suite.
    # A test file about a POSIX mechanism (pseudo-terminals, fork, signals,
    # pipes, file modes) includes the POSIX headers it drives: it runs on
    # Linux only.
    if(WIN32)
      foreach(test_file IN LISTS tests)
        file(STRINGS ${test_file} posix_includes REGEX "^#include <(unistd|fcntl|pty|poll|termios|signal|csignal|spawn|pwd|linux/[a-z]+|sys/[a-z]+)\\.?h?>")
        if(posix_includes)
          list(REMOVE_ITEM tests ${test_file})
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${test_file})
          message(STATUS "${shown}: POSIX mechanisms, Linux only")
        endif()
      endforeach()
    endif()
    if(WIN32 AND tests)
      foreach(dep IN LISTS M_TEST_DEPS)
        if(dep MATCHES "^(httplib::|OpenSSL::|monitoring_test_support$)")
          message(STATUS "${target}: tests need ${dep}, which the Windows build has not: Linux only")
          set(tests "")
          break()
        endif()
      endforeach()
    endif()
    if(tests AND NOT WIN32)
      list(TRANSFORM M_PORTABLE_WINDOWS_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
      list(APPEND tests ${M_PORTABLE_WINDOWS_SOURCES})
    endif()
    if(tests)
      add_executable(${target}_tests ${tests})
      target_include_directories(${target}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${MONITORING_GENERATED_DIR})
      # A test also sees what the module uses privately: it checks the module from inside.
      target_link_libraries(${target}_tests PRIVATE ${target} ${M_PRIVATE} ${M_TEST_DEPS} monitoring_test_environment
                                                    GTest::gtest GTest::gmock GTest::gtest_main)
      monitoring_unshipped_code(${target}_tests)
      monitoring_precompile_test_headers(${target}_tests)
      add_test(NAME ${target} COMMAND ${target}_tests)
      set_tests_properties(${target} PROPERTIES LABELS unit TIMEOUT 600)
    endif()
  endif()
endfunction()
